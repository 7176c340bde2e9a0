/*
 * Decodes previews on one worker thread, where the newest request wins. Request puts its work into
 * a single waiting slot and starts Run if it is not running; Run empties the slot until nothing
 * waits. Each finished answer goes out twice: as previewReady from the worker, and as
 * previewDelivered from this object's own thread through DeliverAnswer. FLock guards the slot, the
 * flags, the current generation and the stored answer.
 */
#include "ui/uPreviewLoader.h"

#include "foundation/Common.AppLog.h"
#include "foundation/Common.MainThread.h"

#include <QMutexLocker>
#include <QRunnable>

#include <chrono>
#include <exception>

bool DecodePreviewWithScanner(const IFilePtr &AFile, const IScannerPtr &AScanner, const QSize &ASize,
                              QImage &AImage)
{
    if (!AFile || !AScanner || ASize.isEmpty())
        return false;
    return AScanner->LoadPreview(AFile, ASize, AImage, true) && !AImage.isNull();
}

TPreviewLoader::TPreviewLoader(QObject *AParent, TPreviewDecoder ADecoder)
    : QObject(AParent), FDecoder(ADecoder ? std::move(ADecoder) : TPreviewDecoder(DecodePreviewWithScanner))
{
    // Queued signals can carry the type only once it is registered.
    qRegisterMetaType<TPreviewPictures>();
    FPool.setMaxThreadCount(1);
    FPool.setObjectName(QStringLiteral("PreviewLoader"));
}

// The worker uses this object's members, so it must have ended before they are destroyed.
TPreviewLoader::~TPreviewLoader() { Stop(); }

void TPreviewLoader::Request(TPreviewRequest ARequest)
{
    QMutexLocker lock(&FLock);
    if (FStopping)
        return;
    // While 5 decodes and 6 waits, a request 7 replaces 6 and makes 5 stale, so 7 is decoded next.
    FLatest = ARequest.Generation;
    FWaiting = std::move(ARequest);
    if (FRunning)
        return;
    // Set under the same lock as the test above, so two requests cannot both start a Run.
    FRunning = true;
    FPool.start([this] { Run(); });
}

void TPreviewLoader::Cancel()
{
    // Generation 0 stands for no request, so callers must not number a request 0.
    QMutexLocker lock(&FLock);
    FWaiting.reset();
    // No request is current now: whatever decodes ends unseen.
    FLatest = 0;
}

void TPreviewLoader::Stop()
{
    {
        // The lock ends before the wait: Run needs it to see FStopping, and holding it here would
        // block both threads for good.
        QMutexLocker lock(&FLock);
        FStopping = true;
        FWaiting.reset();
    }
    FPool.waitForDone();
    TakeOverFromThread(this);
}

bool TPreviewLoader::WaitForIdle(int ATimeoutMs)
{
    QMutexLocker lock(&FLock);
    // A negative timeout waits without limit. The wait gives up FLock meanwhile, so the worker can
    // finish.
    if (ATimeoutMs < 0) {
        FIdle.wait(FLock, [this] { return !FRunning; });
        return true;
    }
    return FIdle.wait_for(FLock, std::chrono::milliseconds(ATimeoutMs), [this] { return !FRunning; });
}

bool TPreviewLoader::IsBusy() const
{
    QMutexLocker lock(&FLock);
    return FRunning;
}

bool TPreviewLoader::IsStale(quint64 AGeneration) const
{
    QMutexLocker lock(&FLock);
    // Takes FLock itself, so Run and DeliverAnswer call it outside their locked blocks.
    return FStopping || AGeneration != FLatest;
}

void TPreviewLoader::Run()
{
    for (;;) {
        TPreviewRequest request;
        {
            QMutexLocker lock(&FLock);
            // Finding the slot empty and clearing FRunning happen under one lock. Otherwise a
            // request arriving in between would see a running worker and never be served.
            if (!FWaiting || FStopping) {
                FWaiting.reset();
                FRunning = false;
                FIdle.notify_all();
                // Stop() meets this end through the pool's wait, which
                // ThreadSanitizer cannot see.
                HandOverToThread(this);
                return;
            }
            request = std::move(*FWaiting);
            FWaiting.reset();
        }
        ++FStarted;
        TPreviewPictures pictures;
        try {
            pictures = Decode(request);
        } catch (const std::exception &e) {
            WriteLogException(QStringLiteral("Failed to update preview for selected file"), e);
            // An empty list means no answer, so a failed decode announces nothing.
            pictures.clear();
        }
        // Freed here, on the worker: the last reference to a file may be
        // this request's once the results changed.
        request.Files.clear();
        request.Scanner.reset();
        if (!pictures.isEmpty() && !IsStale(request.Generation)) {
            {
                // Queued to its receivers: the argument copies are made inside Qt.
                const TQueuedEmission emission;
                Q_EMIT previewReady(request.Generation, pictures);
            }
            {
                QMutexLocker lock(&FLock);
                // Replaces an answer not yet delivered. The pictures are moved away here, so
                // previewReady has to be emitted first.
                FAnswer.emplace(request.Generation, std::move(pictures));
            }
            QMetaObject::invokeMethod(this, "DeliverAnswer", Qt::QueuedConnection);
        }
    }
}

void TPreviewLoader::DeliverAnswer()
{
    std::optional<std::pair<quint64, TPreviewPictures>> answer;
    {
        QMutexLocker lock(&FLock);
        // Taking the answer empties the slot, so a second queued call finds nothing. The signal
        // goes out after the lock is released, which lets a receiver call Request at once.
        answer.swap(FAnswer);
    }
    // Answers replaced before their turn came were stale anyway.
    if (answer && !IsStale(answer->first))
        Q_EMIT previewDelivered(answer->first, answer->second);
}

TPreviewPictures TPreviewLoader::Decode(const TPreviewRequest &ARequest)
{
    TPreviewPictures pictures;
    for (size_t i = 0; i < ARequest.Files.size(); ++i) {
        const IFilePtr &file = ARequest.Files[i];
        // A newer request makes the rest of this one pointless.
        if (IsStale(ARequest.Generation))
            return {};
        TPreviewPicture picture;
        // The address serves only as an identity; a null file gives 0.
        picture.FileId = quintptr(file.get());
        // The same file on both sides (an original in the tree) is read once.
        if (i > 0 && file == ARequest.Files[i - 1]) {
            // Every earlier index has added one entry, so the last entry belongs to the file just
            // before this one.
            pictures.append(pictures.constLast());
            continue;
        }
        if (file) {
            ++FDecodes;
            QImage image;
            // If decoding fails the image stays null, but the texts below are still filled in.
            if (FDecoder(file, ARequest.Scanner, ARequest.Size, image))
                picture.Image = std::move(image);
            picture.ShortInfo = file->GetShortInfo();
            picture.Details = file->GetDetails();
        }
        // Null files get an empty entry too, so entry i answers file i of the request.
        pictures.append(std::move(picture));
    }
    return pictures;
}
