/*
 * Answers size questions from FSizes on the main thread and fills that table from pool tasks. Fill
 * starts a lookup for a whole list; Lookup gathers unknown files in FMissing until a zero timer
 * starts one for them together. Tasks put batches into FInbox and queue ReceiveInbox, which drains
 * them on the main thread. The generation number lets Receive discard batches asked for before a
 * Clear.
 */
#include "ui/uImageSizeCache.h"

#include "foundation/Common.MainThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QTimer>

namespace {
// Answers travel in batches: one queued call per file would flood the
// event queue after a scan of 100,000 files.
constexpr size_t kBatchSize = 1024;
} // namespace

TImageSizeCache::TImageSizeCache(QObject *AParent) : QObject(AParent) {}

TImageSizeCache::~TImageSizeCache()
{
    FCurrent->store(0);
    // Tasks use this object and its inbox, so they must end before the members go.
    for (QFuture<void> &task : FTasks)
        task.waitForFinished();
    std::lock_guard lock(FInboxLock);
    FInbox.clear();
}

void TImageSizeCache::Clear()
{
    FSizes.clear();
    FAsked.clear();
    FMissing.clear();
    FCurrent->store(++FGeneration);
}

void TImageSizeCache::Fill(TFileList AFiles)
{
    Clear();
    // Marked as asked up front, so a Lookup while the task runs does not start a second one.
    for (const IFilePtr &f : AFiles)
        FAsked.insert(f->GetFileName(), f);
    Start(std::move(AFiles));
}

bool TImageSizeCache::Lookup(const IFilePtr &AFile, QSize &ASize)
{
    if (!AFile)
        return false;
    const QString name = AFile->GetFileName();
    const auto it = FSizes.constFind(name);
    if (it != FSizes.constEnd()) {
        ASize = *it;
        return true;
    }
    if (!FAsked.contains(name)) {
        FAsked.insert(name, AFile);
        FMissing.push_back(AFile);
        if (!FMissingScheduled) {
            // Painting asks cell by cell; one lookup serves a whole screen.
            FMissingScheduled = true;
            QTimer::singleShot(0, this, &TImageSizeCache::StartMissing);
        }
    }
    return false;
}

QSize TImageSizeCache::SizeOf(const IFilePtr &AFile)
{
    QSize size(0, 0);
    Lookup(AFile, size);
    return size;
}

void TImageSizeCache::StartMissing()
{
    FMissingScheduled = false;
    if (!FMissing.empty())
        Start(std::exchange(FMissing, {}));
}

void TImageSizeCache::Start(TFileList AFiles)
{
    FTasks.removeIf([](const QFuture<void> &t) { return t.isFinished(); });
    ++FRunning;
    // Copied here because FGeneration belongs to the main thread; the task compares the copy with
    // the shared atomic.
    const quint64 generation = FGeneration;
    auto current = FCurrent;
    FTasks.append(RunOnThreadPool([this, generation, current, files = std::move(AFiles)] {
        TAnswer batch;
        auto send = [&] {
            {
                std::lock_guard lock(FInboxLock);
                FInbox.emplace_back(generation, std::move(batch));
            }
            QMetaObject::invokeMethod(this, "ReceiveInbox", Qt::QueuedConnection);
            batch = {};
        };
        for (const IFilePtr &f : files) {
            if (current->load() != generation)
                break;
            // The name is read again after the size: a swap on the main
            // thread in between exchanges both, and the pair is read anew.
            QString name;
            QSize size;
            for (int attempt = 0; attempt < 3; ++attempt) {
                name = f->GetFileName();
                size = f->GetImageSize();
                if (f->GetFileName() == name)
                    break;
            }
            batch.emplace_back(std::move(name), size);
            if (batch.size() >= kBatchSize)
                send();
        }
        send(); // also the empty last batch: it tells the main thread this task ended
    }));
}

void TImageSizeCache::ReceiveInbox()
{
    std::vector<std::pair<quint64, TAnswer>> inbox;
    {
        std::lock_guard lock(FInboxLock);
        // Swapped out so that sizesArrived is emitted without the lock. One call may take several
        // batches; later calls then find the inbox empty.
        inbox.swap(FInbox);
    }
    for (const auto &[generation, answer] : inbox)
        Receive(generation, answer);
}

void TImageSizeCache::Receive(quint64 AGeneration, const TAnswer &AAnswer)
{
    // Only a task's last batch is short: 2,500 files give 1024, 1024 and 452, and 2,048 give two
    // full ones and an empty one. This comes before the generation test, since an outdated task
    // must also leave FRunning.
    if (AAnswer.size() < kBatchSize)
        --FRunning;
    if (AGeneration != FGeneration || AAnswer.empty())
        return;
    for (const auto &[name, size] : AAnswer)
        FSizes.insert(name, size);
    Q_EMIT sizesArrived();
}

bool TImageSizeCache::WaitForIdle(int ATimeoutMs)
{
    QDeadlineTimer deadline(ATimeoutMs);
    // A scheduled timer counts as pending, because FRunning rises only once it fires. Without
    // processing events here, neither the timer nor the queued answers would arrive.
    while (FRunning > 0 || FMissingScheduled) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
