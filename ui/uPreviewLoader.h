#pragma once
// The pictures of the preview pane and of the theatre view, decoded off the
// main thread by ONE worker that coalesces requests.
//
// The window asks with Request() on every selection change. At most two
// requests are ever in flight: the one being decoded and one waiting; a new
// request replaces the waiting one. Holding the down arrow over a thousand
// rows therefore decodes the row the worker was busy with and the last one,
// not a thousand rows, and memory stays flat.
//
// A request carries plain values resolved on the main thread: the files (two
// for a pair, the same file twice for an original previewed on both sides,
// one for the theatre view), the scanner that was current, the size of the
// picture control in device pixels and a generation. The worker decodes each
// file into a QImage fitted into that size and reads the file's short info
// and detail texts there too (they may open the file), and hands everything
// back by previewReady. An answer of a generation older than the last
// request is dropped by the worker; the receiver checks again, since a new
// request may come while the answer is queued.
//
// Generations start at 1 and grow with every request.
//
// Threads: construct, Request, Cancel, Stop and destroy on the main thread;
// previewReady is emitted on the worker, previewDelivered on the main
// thread. Stop() and the destructor wait for
// the decode in progress.

#include "engine/uScanner.h"

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <optional>
#include <vector>

struct TPreviewRequest {
    quint64 Generation = 0;
    QSize Size;                 // device pixels; the picture is fitted into it
    std::vector<IFilePtr> Files;
    IScannerPtr Scanner;
};

// One decoded file of a request, in request order.
struct TPreviewPicture {
    quintptr FileId = 0;        // the IFile it was decoded from
    QImage Image;               // null when the file could not be decoded
    QString ShortInfo;          // IFile::GetShortInfo
    QString Details;            // IFile::GetDetails (the picture's tooltip)
};
using TPreviewPictures = QList<TPreviewPicture>;
Q_DECLARE_METATYPE(TPreviewPictures)

// Decodes AFile fitted into ASize; false when it cannot be read. Runs on the
// worker; must not touch widgets.
using TPreviewDecoder =
    std::function<bool(const IFilePtr &AFile, const IScannerPtr &AScanner, const QSize &ASize, QImage &AImage)>;

// The decoder of the application: the scanner loads the file into the
// control's size. The decoder reduces while decoding only as far as the
// control's size still covers, so the picture is as sharp as a full decode.
bool DecodePreviewWithScanner(const IFilePtr &AFile, const IScannerPtr &AScanner, const QSize &ASize,
                              QImage &AImage);

class TPreviewLoader : public QObject {
    Q_OBJECT
public:
    // ADecoder defaults to DecodePreviewWithScanner.
    explicit TPreviewLoader(QObject *AParent = nullptr, TPreviewDecoder ADecoder = {});
    ~TPreviewLoader() override;

    // Starts decoding ARequest, or makes it the waiting request (replacing
    // the one waiting) while another decodes. Ignored after Stop.
    void Request(TPreviewRequest ARequest);
    // Forgets the waiting request; a decode in progress ends unseen.
    void Cancel();
    // Forgets the waiting request and waits for the decode in progress.
    // Idempotent.
    void Stop();
    // Waits (delivering nothing) until the worker is idle; false on timeout.
    bool WaitForIdle(int ATimeoutMs);

    // For tests and measurements: decodes started (files, not requests) and
    // requests begun by the worker.
    int DecodesStarted() const { return FDecodes.load(); }
    int RequestsStarted() const { return FStarted.load(); }
    bool IsBusy() const;

Q_SIGNALS:
    // On the worker, for receivers that take their own copy there.
    void previewReady(quint64 AGeneration, const TPreviewPictures &APictures);
    // The same answer on the main thread. Main-thread receivers connect here
    // rather than queued to previewReady: the answer crosses over under the
    // loader's lock, where ThreadSanitizer sees the hand-over, not as a
    // queued copy inside Qt's event queue.
    void previewDelivered(quint64 AGeneration, const TPreviewPictures &APictures);

private Q_SLOTS:
    void DeliverAnswer();

private:
    void Run();
    bool IsStale(quint64 AGeneration) const;
    TPreviewPictures Decode(const TPreviewRequest &ARequest);

    const TPreviewDecoder FDecoder;
    mutable QMutex FLock; // the fields up to FStopping
    // A standard condition rather than QWaitCondition: its wait releases the
    // mutex where ThreadSanitizer sees it.
    std::condition_variable_any FIdle;
    std::optional<TPreviewRequest> FWaiting;
    std::optional<std::pair<quint64, TPreviewPictures>> FAnswer; // the latest, for DeliverAnswer
    quint64 FLatest = 0;  // the generation of the last request; 0 after Cancel
    bool FRunning = false;
    bool FStopping = false;
    std::atomic<int> FDecodes{0};
    std::atomic<int> FStarted{0};
    QThreadPool FPool;
};
