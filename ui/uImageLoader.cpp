#include "ui/uImageLoader.h"

#include "engine/uScanner.h"
#include "ui/uProcessorLoad.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

QString LowerSuffix(const QString &AFileName) { return QFileInfo(AFileName).suffix().toLower(); }

// Held while a decoder outside the freely decodable types runs.
QMutex &SerialDecodeLock()
{
    static QMutex lock;
    return lock;
}

// How long the dispatcher rests while the processor is busy before it looks
// at the load again (the sampler has no newer figure before then).
constexpr int kBusyRecheckMs = TProcessorLoad::kMinSampleIntervalMs;

} // namespace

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
      FMaxThreads(AMaxThreads > 0 ? AMaxThreads : std::max(1, QThread::idealThreadCount()))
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
    QMutexLocker lock(&FLock);
    if (FStopping)
        return;
    FQueue.push_back(std::move(ARequest));
    FWake.wakeAll();
}

void TImageLoader::Clear()
{
    QMutexLocker lock(&FLock);
    FQueue.clear();
}

void TImageLoader::SetVisibleRange(quint64 AGeneration, int AFirst, int ALast)
{
    QMutexLocker lock(&FLock);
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
        QMutexLocker lock(&FLock);
        FStopping = true;
        FQueue.clear();
        FWake.wakeAll();
    }
    // Neither the dispatcher nor a decode ever waits for the main thread.
    if (FDispatcher)
        FDispatcher->wait();
    FPool.waitForDone();
}

int TImageLoader::QueuedCount() const
{
    QMutexLocker lock(&FLock);
    return int(FQueue.size());
}

int TImageLoader::RunningCount() const
{
    QMutexLocker lock(&FLock);
    return FRunning;
}

bool TImageLoader::InViewLocked(const TThumbnailRequest &ARequest) const
{
    return ARequest.Generation == FGeneration && FFirst >= 0 && ARequest.Row >= FFirst && ARequest.Row <= FLast;
}

bool TImageLoader::InView(const TThumbnailRequest &ARequest) const
{
    QMutexLocker lock(&FLock);
    return InViewLocked(ARequest);
}

void TImageLoader::Dispatch()
{
    QMutexLocker lock(&FLock);
    while (!FStopping) {
        if (FQueue.empty() || FRunning >= FMaxThreads) {
            FWake.wait(&FLock);
            continue;
        }
        if (FRunning > 0) {
            lock.unlock();
            const int load = FLoadPercent();
            lock.relock();
            if (load > kMaxLoadPercent && FRunning > 0 && !FStopping) {
                // Woken early when a decode ends (then one may start anyway)
                // or new work arrives.
                FWake.wait(&FLock, kBusyRecheckMs);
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
        FPool.start([this, request = std::move(request)] { Decode(request); });
        lock.relock();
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
    if (decoded && InView(ARequest))
        Q_EMIT thumbnailReady(ARequest.Generation, ARequest.Row, ARequest.FileId(), image);
    QMutexLocker lock(&FLock);
    --FRunning;
    FWake.wakeAll();
}

#include "moc_uImageLoader.cpp"
