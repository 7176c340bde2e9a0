#include "ui/uSourceImageLoader.h"

#include "foundation/Common.ImageDecoding.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

TSourceImageLoader::TSourceImageLoader(QObject *AParent) : QObject(AParent) {}

TSourceImageLoader::~TSourceImageLoader() { Cancel(); }

quint64 TSourceImageLoader::Request(const QString &APath, const QSize &ASize)
{
    Cancel();
    const quint64 generation = FGeneration;
    const int w = std::max(1, ASize.width());
    const int h = std::max(1, ASize.height());
    auto *watcher = new QFutureWatcher<TAnswer>(this);
    FWatcher = watcher;
    connect(watcher, &QFutureWatcher<TAnswer>::finished, this, [this, watcher] { Finished(watcher); });
    watcher->setFuture(QtConcurrent::run([APath, w, h, generation] {
        TAnswer answer;
        answer.Generation = generation;
        answer.Path = APath;
        if (!DecodeImage(APath, w, h, true, answer.Image))
            answer.Image = QImage();
        return answer;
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

void TSourceImageLoader::Finished(QFutureWatcher<TAnswer> *AWatcher)
{
    const TAnswer answer = AWatcher->result();
    AWatcher->deleteLater();
    if (AWatcher != FWatcher || answer.Generation != FGeneration)
        return;
    FWatcher = nullptr;
    if (answer.Image.isNull())
        Q_EMIT failed(answer.Generation, answer.Path, QStringLiteral("The file is missing, unreadable or no image"));
    else
        Q_EMIT loaded(answer.Generation, answer.Path, answer.Image);
}

#include "moc_uSourceImageLoader.cpp"
