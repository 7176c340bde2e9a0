/*
 * Each request gets a number and a watcher of its own: the pool thread fills a shared answer, and
 * the watcher's signal brings it to Finished, which emits the result. FWatcher and FGeneration
 * together mark the current request, and both must match there. The shared pointer keeps the
 * answer alive for the worker even when the loader is gone.
 */
#include "ui/uSourceImageLoader.h"

#include "foundation/Common.ImageDecoding.h"
#include "foundation/Common.MainThread.h"

#include <algorithm>

TSourceImageLoader::TSourceImageLoader(QObject *AParent) : QObject(AParent) {}

TSourceImageLoader::~TSourceImageLoader() { Cancel(); }

quint64 TSourceImageLoader::Request(const QString &APath, const QSize &ASize)
{
    Cancel();
    const quint64 generation = FGeneration;
    // An empty size still asks for at least 1 x 1.
    const int w = std::max(1, ASize.width());
    const int h = std::max(1, ASize.height());
    auto *watcher = new QFutureWatcher<void>(this);
    FWatcher = watcher;
    // Filled on the pool thread and read here once the task finished: the
    // answer crosses out of ThreadSanitizer's sight, hence the hand-over.
    auto answer = std::make_shared<TAnswer>();
    // Connected before setFuture, so that a task ending at once is not missed.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, answer] {
        TakeOverFromThread(answer.get());
        Finished(watcher, *answer);
    });
    watcher->setFuture(RunOnThreadPool([answer, APath, w, h, generation] {
        answer->Generation = generation;
        answer->Path = APath;
        if (!DecodeImage(APath, w, h, true, answer->Image))
            answer->Image = QImage();
        HandOverToThread(answer.get());
    }));
    return generation;
}

void TSourceImageLoader::Cancel()
{
    ++FGeneration;
    if (FWatcher) {
        // Disconnected and deleted: its answer can no longer arrive.
        FWatcher->disconnect(this);
        FWatcher->deleteLater();
        FWatcher = nullptr;
    }
}

void TSourceImageLoader::Finished(QFutureWatcher<void> *AWatcher, const TAnswer &AAnswer)
{
    AWatcher->deleteLater();
    if (AWatcher != FWatcher || AAnswer.Generation != FGeneration)
        return;
    // Cleared before emitting, so a slot sees nothing pending and may call Request again.
    FWatcher = nullptr;
    if (AAnswer.Image.isNull())
        Q_EMIT failed(AAnswer.Generation, AAnswer.Path, QStringLiteral("The file is missing, unreadable or no image"));
    else
        Q_EMIT loaded(AAnswer.Generation, AAnswer.Path, AAnswer.Image);
}

#include "moc_uSourceImageLoader.cpp"
