#pragma once
// Thumbnails of the thumbnail view, decoded off the main thread.
//
// The view asks for a tile's picture with Enqueue. A dispatcher thread takes
// the requests first in, first out and hands each to a decoding task of the
// loader's own thread pool, at most one task per processor core (a 4 x cores
// pool of full-size decodes could hold gigabytes), and only while
//  - the tile is still in view (the view reports its generation and the rows
//    in view with SetVisibleRange), and
//  - other programs leave the processor at most 60 % busy (TProcessorLoad);
//    one decode always runs, so thumbnails keep coming on a busy machine.
// An empty queue, a full pool or a busy processor make the dispatcher wait on
// a condition; it never spins.
//
// A task decodes into a QImage and nothing else and hands back plain values
// by the signal thumbnailReady: the generation and row it was asked for, the
// file's identity and the picture (null when the file cannot be read). It
// holds no widget, tile or model index; pixmaps are the receiver's business
// on the main thread. Work for a tile that left the view, or for an older
// generation, is dropped before and after decoding; the receiver checks the
// generation again, since a rebuild may happen while the answer is queued.
//
// Decoders of types outside the freely decodable ones (BMP, JPEG, PNG, TIFF,
// GIF, ICO) run one at a time: camera RAW and similar decoders need much
// memory and are not all known to be thread-safe.
//
// Threads: construct, Enqueue, Clear, SetVisibleRange, Stop and destroy on
// the main thread (the dispatcher's lock is only ever held for moments, so
// these never wait on a decode). thumbnailReady is emitted on a decoding
// thread; connect main-thread receivers queued (the default across threads).

#include "engine/uScanTypes.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

// One thumbnail asked for. Plain values only: the file and the scanner are
// counted references that keep their objects alive while a task runs.
struct TThumbnailRequest {
    quint64 Generation = 0;
    int Row = -1;
    IFilePtr File;
    IScannerPtr Scanner; // the scanner that was current when asked
    QSize Size;          // the picture is fitted into this (device pixels)
    bool Scaled = true;  // the decoder may reduce while decoding
    bool Serial = false; // decoded one at a time (not freely decodable)

    // A request with Scaled and Serial set from the file's type (main thread:
    // reads the file's name).
    static TThumbnailRequest Make(quint64 AGeneration, int ARow, IFilePtr AFile, IScannerPtr AScanner,
                                  QSize ASize);
    // The identity that travels back with the answer.
    quintptr FileId() const { return quintptr(File.get()); }
    // Scaled decoding for every type but icons: an icon file holds several
    // pictures and reducing picks a poor one.
    static bool ScaledFor(const QString &AFileName);
    // Types every decoder handles on any thread at once.
    static bool IsFreelyDecodable(const QString &AFileName);
};

// Decodes a request into the image; false when the file cannot be read.
// Called on decoding threads; must not touch widgets.
using TThumbnailDecoder = std::function<bool(const TThumbnailRequest &ARequest, QImage &AImage)>;

// The decoder of the application: the request's scanner loads the file
// fitted into the request's size.
bool DecodeThumbnailWithScanner(const TThumbnailRequest &ARequest, QImage &AImage);

class TImageLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLoadPercent = 60;

    // ADecoder defaults to DecodeThumbnailWithScanner; ALoadPercent to the
    // load of other programs from /proc (TProcessorLoad). AMaxThreads <= 0
    // means one per processor core but one: that core stays free for the
    // window's own thread, which otherwise waits for a decoder's time slice
    // before it can paint.
    explicit TImageLoader(QObject *AParent = nullptr, TThumbnailDecoder ADecoder = {},
                          std::function<int()> ALoadPercent = {}, int AMaxThreads = 0);
    ~TImageLoader() override;

    // Appends a request; ignored after Stop.
    void Enqueue(TThumbnailRequest ARequest);
    // Appends requests in one step. The dispatcher is woken only when the
    // queue was empty: a screen of new tiles asks for dozens at once, and
    // every wake-up may hand the caller's processor to the dispatcher.
    void Enqueue(std::vector<TThumbnailRequest> ARequests);
    // Drops every queued request (running decodes finish and are judged by
    // the range test).
    void Clear();
    // The view's generation and its rows in view, inclusive; AFirst < 0 means
    // nothing is in view. Queued requests outside it are dropped at once.
    void SetVisibleRange(quint64 AGeneration, int AFirst, int ALast);
    // Ends the dispatcher and waits for every running decode. Idempotent.
    void Stop();

    int MaxThreads() const { return FMaxThreads; }
    // Snapshot values for tests and measurements.
    int QueuedCount() const;
    int RunningCount() const;
    int Wakeups() const; // of the dispatcher by Enqueue

Q_SIGNALS:
    // AImage is null when the file could not be decoded.
    void thumbnailReady(quint64 AGeneration, int ARow, quintptr AFileId, const QImage &AImage);

private:
    friend class TThumbnailTask;
    void Dispatch();
    void Decode(const TThumbnailRequest &ARequest);
    void DecodeFinished();
    bool InViewLocked(const TThumbnailRequest &ARequest) const;
    bool InView(const TThumbnailRequest &ARequest) const;

    const TThumbnailDecoder FDecoder;
    const std::function<int()> FLoadPercent;
    const int FMaxThreads;

    // The standard library's lock and condition, not Qt's: their waits are
    // visible to the thread sanitizer, which cannot look into Qt.
    mutable std::mutex FLock; // everything below
    std::condition_variable FWake;
    std::deque<TThumbnailRequest> FQueue;
    quint64 FGeneration = 0;
    int FFirst = -1;
    int FLast = -1;
    int FRunning = 0;
    int FWakeups = 0;
    bool FStopping = false;

    QThreadPool FPool;
    QThread *FDispatcher = nullptr;
};
