#pragma once
// Indexed matching: for every image, the earlier images of the list whose
// score reaches the threshold, with the very scores that scoring every pair
// through TScanner::CompareImages gives, at a fraction of the cost.
//
// The score of image A (sign matrix, orientation a) against image B
// (coefficient lists, orientation b) counts the tokens (cell, sign) that A's
// matrix and B's lists share, out of B's list length c; reaching the
// threshold t means sharing at least RequiredMatches(c, t) tokens. Three
// steps find the pairs that do:
// - candidates: every token set is ordered by how rarely the scan's lists
//   hold each token, and only a prefix of each is indexed, as one bitmap
//   over the images per token. Two sets that share enough tokens share at
//   least Overlap tokens of their prefixes (the proof is in the source), so
//   only images whose prefixes meet the query's that often are candidates;
//   counting that is a few bit operations per 64 images and token.
// - a bound: per bucket of tokens, the smaller of the two sets' counts,
//   summed, bounds what they share from above, for a few vector
//   instructions.
// - the exact count, against the query's tokens held as bits.
// With AllPairs every earlier image is a candidate: the all-pairs reference
// the filter is checked against.
//
// Workers compute the matches of the images from the last to the first on
// their own threads; the caller takes them in that order.

#include "engine/uPrefixCounter.h"
#include "engine/uScanner.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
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
    bool AllPairs = false;    // every earlier image is a candidate
};

// The smallest number of shared tokens that scores at least AThreshold
// against lists of length ACount; -1 when no number does.
int RequiredMatches(int ACount, int AThreshold);

class TSignatureIndex {
public:
    // Asked before each block of images and while waiting; true ends the
    // work (a cancelled scan). May block while the scan is paused.
    using TStopCheck = std::function<bool()>;

    // Null when these signatures cannot be indexed exactly (a threshold of
    // 0 or less, where every pair reaches it, or more than 255 tokens of
    // one set in one bucket); the caller then scores every pair.
    // Reads the list's signatures; the list and its signatures must not
    // change until the index is gone (FreeMatrix may be called).
    static std::unique_ptr<TSignatureIndex> Build(const TImageDataList &AList, const TMatchOptions &AOptions,
                                                  const TStopCheck &AStop);
    ~TSignatureIndex();
    TSignatureIndex(const TSignatureIndex &) = delete;
    TSignatureIndex &operator=(const TSignatureIndex &) = delete;

    // Starts the workers, from the last image down.
    void Start();
    // The matches of image AIndex with the images before it, waiting for
    // them. Rethrows what failed for that image. Empty once the work was
    // stopped before reaching it.
    TMatchHits Take(int AIndex);

    // The number of prefix tokens two sets that can match share at least.
    // A larger overlap lengthens both prefixes by as many tokens but lets
    // far fewer images through to the bound and the exact count. With
    // rotation an image's bits stand for all four orientations, and a turn
    // flips the signs of most coarse cells, so the union holds the common
    // tokens of both signs and little but the whole sets (the overlap is
    // never more than the smallest need) keeps the candidates few.
    static constexpr int Overlap = 48;
    static constexpr int RotationOverlap = kMaxPrefixOverlap;
    // Buckets of the bound: the more, the closer the bound and the fewer
    // exact counts, at a byte per bucket, image and orientation. With
    // rotation the candidates that reach the count are few anyway.
    static constexpr int BucketCount = 256;
    static constexpr int RotationBucketCount = 128;

    // Heap bytes of the index, and candidates counted so far, for measuring.
    size_t MemoryBytes() const;
    int64_t CandidateCount() const { return FCandidates.load(); }

private:
    static constexpr int kMaxOrientations = 4;
    struct TEntry {
        int16_t Need[kMaxOrientations] = {};     // shared tokens needed; -1: never reaches the threshold
        uint16_t Listed[kMaxOrientations] = {};  // tokens the lists count
        uint16_t Count[kMaxOrientations] = {};   // list length c
        uint16_t Side = 0;
        uint8_t IndexCount = 0;  // orientations whose lists are indexed
        uint8_t QueryCount = 0;  // orientations whose matrix is a query
        uint8_t Truncated = 0;   // per orientation: the lists leave cells out
        bool Master = false;
    };
    struct TSlot {
        TMatchHits Hits;
        std::exception_ptr Error;
        bool Ready = false;
    };
    struct TScratch;

    TSignatureIndex(const TImageDataList &AList) : FList(AList) {}
    bool Prepare();
    void BuildPrefixBits(const std::vector<std::vector<uint16_t>> &ARanks, int AMinNeed);
    void Work();
    void MatchBlock(int AHigh, int ALow, std::vector<TScratch> &AScratch, std::vector<TSlot> &ASlots) const;
    // Where the slab of the images 512 * AGroup onwards starts in FRows.
    size_t Slab(size_t AGroup) const { return AGroup * size_t(FRowCount) * 8; }
    bool LoadQuery(int AIndex, TScratch &AScratch) const;
    void ClearQuery(int AIndex, TScratch &AScratch) const;
    int PairScore(int AOrientation, int AOther, const TScratch &AScratch) const;
    int Shared(int AOrientation, int AOther, int AOtherOrientation, int ANeed, const TScratch &AScratch) const;

    const TImageDataList &FList;
    TMatchOptions FOptions;
    TStopCheck FStop;
    int FThreads = 1;
    int FDistinct = 0;
    std::vector<TEntry> FEntries;
    // Token numbers: a key per (cell position, sign), its rank by rarity
    // (0xFFFF for a key no list holds) and its bucket.
    std::vector<uint16_t> FRankOfKey;
    int FCommonSide = 0;
    std::vector<uint16_t> FRankOfCell;  // for cells of FCommonSide
    uint16_t RankOf(uint16_t ACell, int ASide) const;
    int FBuckets = BucketCount;
    std::vector<uint8_t> FBucketOfRank;
    // Per image and indexed orientation, the tokens of its lists per bucket.
    std::vector<uint8_t> FIndexBuckets;
    // The prefix bitmaps: per token row, one bit per image; rows only for
    // the tokens some prefix holds.
    int FOverlap = 0;  // shared prefix tokens the candidates need
    int FMinNeed = 0;  // the smallest need of any indexed set
    size_t FWords = 0; // 64-bit words of a bitmap over the images, a multiple of 8
    std::vector<int32_t> FRowOfRank;
    int FRowCount = 0;
    // Slab after slab, one per 512 images: every row's 8 words for them, on
    // cache lines of their own: a row that straddles two lines costs the
    // counting two reads where it needs one.
    template <class T>
    struct TCacheLineAllocator {
        using value_type = T;
        TCacheLineAllocator() = default;
        template <class U>
        TCacheLineAllocator(const TCacheLineAllocator<U> &) {}
        T *allocate(size_t ACount) { return static_cast<T *>(::operator new(ACount * sizeof(T), std::align_val_t(64))); }
        void deallocate(T *AData, size_t) { ::operator delete(AData, std::align_val_t(64)); }
        bool operator==(const TCacheLineAllocator &) const = default;
    };
    std::vector<uint64_t, TCacheLineAllocator<uint64_t>> FRows;
    std::vector<uint64_t> FMasterBits;   // master images
    std::vector<uint64_t> FIndexedBits;  // images with indexed lists (all-pairs mode)

    std::vector<TSlot> FSlots;
    std::mutex FSlotLock;
    std::condition_variable FSlotReady;
    std::atomic<int> FNext{-1};
    std::atomic<bool> FQuit{false};
    mutable std::atomic<int64_t> FCandidates{0};
    bool FStopped = false;  // guarded by FSlotLock
    std::vector<std::thread> FWorkers;
};
