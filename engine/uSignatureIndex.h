#pragma once
// Indexed matching: for every image, the earlier images of the list whose
// score reaches the threshold, with the very scores that scoring every pair
// through TScanner::CompareImages gives, at a fraction of the cost.
//
// The score of image A (sign matrix, orientation a) against image B
// (coefficient lists, orientation b) counts the tokens (cell, sign) that A's
// matrix and B's lists share, out of B's list length c; reaching the
// threshold t means sharing at least RequiredMatches(c, t) tokens. Every
// token set is kept as sorted 16-bit token numbers, and as the counts of its
// tokens in a fixed number of buckets: the sum over the buckets of the
// smaller count of two sets bounds what they share from above, and costs a
// few vector instructions. Only pairs whose bound reaches the need are
// counted exactly, against the query's tokens held as bits.
//
// Workers compute the matches of the images from the last to the first on
// their own threads; the caller takes them in that order.

#include "engine/uScanner.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Worker threads of matching; 0 means one per processor.
extern int MatchingThreadCount;

// One earlier image whose score reached the threshold.
struct TMatchHit {
    int Index = 0;
    int Score = 0;
    bool operator==(const TMatchHit &) const = default;
};
// In the order they are recorded: descending Index.
using TMatchHits = std::vector<TMatchHit>;

struct TMatchOptions {
    int Threshold = 75;
    int MaxOrientation = 0;   // 0, or 3 with rotation
    bool MasterOnly = false;  // only pairs of one master and one other file
    int Threads = 0;          // 0: MatchingThreadCount
};

// The smallest number of shared tokens that scores at least AThreshold
// against lists of length ACount; -1 when no number does.
int RequiredMatches(int ACount, int AThreshold);

class TSignatureIndex {
public:
    // Asked before each image and while waiting; true ends the work (a
    // cancelled scan). May block while the scan is paused.
    using TStopCheck = std::function<bool()>;

    // Null when these signatures cannot be indexed exactly (a threshold of 0
    // or less, a coefficient list holding a cell twice, cells beyond 256 a
    // side, too many distinct cells, more than 255 tokens of one set in one
    // bucket); the caller then scores every pair.
    // Reads the list's signatures and decompresses every sign matrix; the
    // list must not change until the index is gone.
    static std::unique_ptr<TSignatureIndex> Build(const TImageDataList &AList, const TMatchOptions &AOptions,
                                                  const TStopCheck &AStop);
    ~TSignatureIndex();
    TSignatureIndex(const TSignatureIndex &) = delete;
    TSignatureIndex &operator=(const TSignatureIndex &) = delete;

    // Starts the workers, from the last image down.
    void Start();
    // The matches of image AIndex with the images before it, waiting for
    // them. Rethrows what failed for that image (a sign matrix that does not
    // decompress). Empty once the work was stopped before reaching it.
    TMatchHits Take(int AIndex);

    static constexpr int BucketCount = 128;

private:
    struct TSet {
        uint32_t Offset = 0;  // into the image's tokens
        uint32_t Size = 0;
    };
    struct TImage {
        std::vector<uint16_t> Tokens;  // the sets below, back to back, each rarest first
        TSet Index[4];                  // per orientation, from the coefficient lists
        TSet Query[4];                  // per orientation, from the sign matrix
        int32_t Count[4] = {};          // list length c per orientation
        int32_t Need[4] = {};           // shared tokens needed; -1: never reaches the threshold
        uint8_t IndexCount = 0;
        uint8_t QueryCount = 0;
        bool Master = false;
        std::exception_ptr QueryError;  // the sign matrix failed to decompress
    };
    struct TSlot {
        TMatchHits Hits;
        std::exception_ptr Error;
        bool Ready = false;
    };
    struct TScratch;

    TSignatureIndex() = default;
    bool Prepare(const TImageDataList &AList);
    void Work();
    bool LoadQuery(int AIndex, TScratch &AScratch, TSlot &ASlot) const;
    void ClearQuery(int AIndex, TScratch &AScratch) const;
    int PairScore(int AIndex, int AOther, const TScratch &AScratch) const;
    void MatchBlock(int AHigh, int ALow, std::vector<TScratch> &AScratch, std::vector<TSlot> &ASlots) const;

    TMatchOptions FOptions;
    TStopCheck FStop;
    int FThreads = 1;
    std::vector<TImage> FImages;
    int FDistinct = 0;
    // Per image and orientation, how many tokens of its index set and of its
    // query set fall into each bucket (BucketCount bytes each).
    std::vector<uint8_t> FIndexBuckets;
    std::vector<uint8_t> FQueryBuckets;

    std::vector<TSlot> FSlots;
    std::mutex FSlotLock;
    std::condition_variable FSlotReady;
    std::atomic<int> FNext{-1};
    std::atomic<bool> FQuit{false};
    bool FStopped = false;  // guarded by FSlotLock
    std::vector<std::thread> FWorkers;
};
