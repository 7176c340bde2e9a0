#include "ui/uImageLoader.h"

#include "engine/uScanner.h"
#include "ui/uProcessorLoad.h"
#include "foundation/Common.MainThread.h"

#include <QFileInfo>
#include <QRunnable>
#include <QThread>

#include <algorithm>
#include <chrono>


namespace {

QString LowerSuffix(const QString &AFileName) { return QFileInfo(AFileName).suffix().toLower(); }

// Held while a decoder outside the freely decodable types runs.
std::mutex &SerialDecodeLock()
{
    static std::mutex lock;
    return lock;
}

// How long the dispatcher rests while the processor is busy before it looks
// at the load again (the sampler has no newer figure before then).
constexpr auto kBusyRecheck = std::chrono::milliseconds(TProcessorLoad::kMinSampleIntervalMs);

} // namespace

// One decode on the loader's pool; owns its request until it ends.
class TThumbnailTask : public QRunnable {
public:
    TThumbnailTask(TImageLoader *ALoader, TThumbnailRequest ARequest)
        : FLoader(ALoader), FRequest(std::move(ARequest))
    {
    }
    void run() override
    {
        TakeOverFromThread(this);
        FLoader->Decode(FRequest);
        FRequest = TThumbnailRequest(); // the file and scanner go before the loader hears the end
        FLoader->DecodeFinished();
    }

private:
    TImageLoader *FLoader;
    TThumbnailRequest FRequest;
};

bool TThumbnailRequest::ScaledFor(const QString &AFileName) { return LowerSuffix(AFileName) != QLatin1String("ico"); }

bool TThumbnailRequest::IsFreelyDecodable(const QString &AFileName)
{
    static const QStringList types = {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("png"), QStringLiteral("tif"), QStringLiteral("tiff"),
                                      QStringLiteral("gif"), QStringLiteral("ico")};
    return types.contains(LowerSuffix(AFileName));
}

TThumbnailRequest TThumbnailRequest::Make(quint64 AGeneration, int ARow, IFilePtr AFile, IScannerPtr AScanner,
                                          QSize ASize)
{
    TThumbnailRequest r;
    const QString name = AFile ? AFile->GetFileName() : QString();
    r.Generation = AGeneration;
    r.Row = ARow;
    r.File = std::move(AFile);
    r.Scanner = std::move(AScanner);
    r.Size = ASize;
    r.Scaled = ScaledFor(name);
    r.Serial = !IsFreelyDecodable(name);
    return r;
}

bool DecodeThumbnailWithScanner(const TThumbnailRequest &ARequest, QImage &AImage)
{
    if (!ARequest.Scanner || !ARequest.File || ARequest.Size.isEmpty())
        return false;
    // The scanner fits the picture into the surface's size; the surface's
    // pixels are replaced, so they are never touched here.
    QImage surface(ARequest.Size, QImage::Format_ARGB32_Premultiplied);
    if (!ARequest.Scanner->LoadThumbnail(ARequest.File, surface, ARequest.Scaled) || surface.isNull())
        return false;
    AImage = surface;
    return true;
}

TImageLoader::TImageLoader(QObject *AParent, TThumbnailDecoder ADecoder, std::function<int()> ALoadPercent,
                           int AMaxThreads)
    : QObject(AParent),
      FDecoder(ADecoder ? std::move(ADecoder) : TThumbnailDecoder(DecodeThumbnailWithScanner)),
      FLoadPercent(ALoadPercent ? std::move(ALoadPercent)
                                : std::function<int()>([load = std::make_shared<TProcessorLoad>()] {
                                      return load->Percent();
                                  })),
      FMaxThreads(AMaxThreads > 0 ? AMaxThreads : std::max(1, QThread::idealThreadCount() - 1))
{
    FPool.setMaxThreadCount(FMaxThreads);
    FPool.setObjectName(QStringLiteral("Thumbnails"));
    FDispatcher = QThread::create([this] { Dispatch(); });
    FDispatcher->setObjectName(QStringLiteral("ThumbnailDispatcher"));
    FDispatcher->start();
}

TImageLoader::~TImageLoader()
{
    Stop();
    delete FDispatcher;
}

void TImageLoader::Enqueue(TThumbnailRequest ARequest)
{
    std::vector<TThumbnailRequest> one;
    one.push_back(std::move(ARequest));
    Enqueue(std::move(one));
}

void TImageLoader::Enqueue(std::vector<TThumbnailRequest> ARequests)
{
    std::lock_guard lock(FLock);
    if (FStopping || ARequests.empty())
        return;
    // With work already queued the dispatcher is taking it or waiting for a
    // decode to end; more work changes neither.
    const bool wasEmpty = FQueue.empty();
    for (TThumbnailRequest &r : ARequests)
        FQueue.push_back(std::move(r));
    if (wasEmpty) {
        ++FWakeups;
        FWake.notify_all();
    }
}

void TImageLoader::Clear()
{
    std::lock_guard lock(FLock);
    FQueue.clear();
}

void TImageLoader::SetVisibleRange(quint64 AGeneration, int AFirst, int ALast)
{
    std::lock_guard lock(FLock);
    FGeneration = AGeneration;
    FFirst = AFirst;
    FLast = ALast;
    // Requests for tiles that left the view would only be dropped later.
    FQueue.erase(std::remove_if(FQueue.begin(), FQueue.end(),
                                [this](const TThumbnailRequest &r) { return !InViewLocked(r); }),
                 FQueue.end());
}

void TImageLoader::Stop()
{
    {
        std::lock_guard lock(FLock);
        FStopping = true;
        FQueue.clear();
        FWake.notify_all();
    }
    // Neither the dispatcher nor a decode ever waits for the main thread.
    if (FDispatcher)
        FDispatcher->wait();
    FPool.waitForDone();
    // Both ended with the lock; taking it once more makes their last steps
    // happen before whatever follows here, for every observer.
    std::lock_guard lock(FLock);
}

int TImageLoader::QueuedCount() const
{
    std::lock_guard lock(FLock);
    return int(FQueue.size());
}

int TImageLoader::RunningCount() const
{
    std::lock_guard lock(FLock);
    return FRunning;
}

int TImageLoader::Wakeups() const
{
    std::lock_guard lock(FLock);
    return FWakeups;
}

bool TImageLoader::InViewLocked(const TThumbnailRequest &ARequest) const
{
    return ARequest.Generation == FGeneration && FFirst >= 0 && ARequest.Row >= FFirst && ARequest.Row <= FLast;
}

bool TImageLoader::InView(const TThumbnailRequest &ARequest) const
{
    std::lock_guard lock(FLock);
    return InViewLocked(ARequest);
}

void TImageLoader::Dispatch()
{
    std::unique_lock lock(FLock);
    while (!FStopping) {
        if (FQueue.empty() || FRunning >= FMaxThreads) {
            FWake.wait(lock);
            continue;
        }
        if (FRunning > 0) {
            lock.unlock();
            const int load = FLoadPercent();
            lock.lock();
            if (load > kMaxLoadPercent && FRunning > 0 && !FStopping) {
                // Woken early when a decode ends (then one may start anyway)
                // or new work arrives.
                FWake.wait_for(lock, kBusyRecheck);
                continue;
            }
            if (FStopping || FQueue.empty())
                continue;
        }
        TThumbnailRequest request = std::move(FQueue.front());
        FQueue.pop_front();
        if (!InViewLocked(request))
            continue;
        ++FRunning;
        lock.unlock();
        auto *task = new TThumbnailTask(this, std::move(request));
        HandOverToThread(task);
        FPool.start(task);
        lock.lock();
    }
}

void TImageLoader::Decode(const TThumbnailRequest &ARequest)
{
    QImage image;
    bool decoded = false;
    if (InView(ARequest)) {
        const bool serial = ARequest.Serial;
        if (serial)
            SerialDecodeLock().lock();
        // Waiting for the serial decoder may take long: look again.
        if (InView(ARequest)) {
            decoded = true;
            try {
                if (!FDecoder(ARequest, image))
                    image = QImage();
            } catch (...) {
                image = QImage(); // shown as unavailable, like any unreadable file
            }
        }
        if (serial)
            SerialDecodeLock().unlock();
    }
    if (decoded && InView(ARequest)) {
        // Queued to the view: the argument copies are made inside Qt.
        const TQueuedEmission emission;
        Q_EMIT thumbnailReady(ARequest.Generation, ARequest.Row, ARequest.FileId(), image);
    }
}

void TImageLoader::DecodeFinished()
{
    std::lock_guard lock(FLock);
    --FRunning;
    FWake.notify_all();
}

#include "moc_uImageLoader.cpp"
