#pragma once
// Pixel sizes of result files for the views. Asking a file for its size may
// open the file (when the scan kept no metadata size), so the window never
// asks on the main thread: a pool task looks the sizes up and hands them back
// by queued call; until then a size reads as unknown.
//
// A size belongs to the file on disk, so it is kept under the file's name,
// not under the file object: swapping an original and its duplicate
// exchanges the two objects' data, names included, and each object then
// reads the size of the file it now stands for.
//
// Threads: construct, use and destroy on the main thread. The destructor
// stops the lookup and waits for it.

#include "engine/uScanner.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSize>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class TImageSizeCache : public QObject {
    Q_OBJECT
public:
    explicit TImageSizeCache(QObject *AParent = nullptr);
    ~TImageSizeCache() override;

    // Forgets every size and starts looking up the sizes of AFiles.
    void Fill(TFileList AFiles);
    // Forgets every size and drops the answers of lookups still running.
    void Clear();
    // The size when it is known. Otherwise false, and the file is looked up
    // soon (its answer raises sizesArrived).
    bool Lookup(const IFilePtr &AFile, QSize &ASize);
    // The known size, or 0x0.
    QSize SizeOf(const IFilePtr &AFile);
    bool IsBusy() const { return FRunning > 0; }
    // Waits (delivering the answers) until no lookup runs; false on timeout.
    bool WaitForIdle(int ATimeoutMs);

Q_SIGNALS:
    // Some sizes became known; views repaint their size cells.
    void sizesArrived();

private Q_SLOTS:
    void ReceiveInbox();

private:
    using TAnswer = std::vector<std::pair<QString, QSize>>;
    void Start(TFileList AFiles);
    void Receive(quint64 AGeneration, const TAnswer &AAnswer);
    void StartMissing();

    QHash<QString, QSize> FSizes; // by file name
    // Names asked for while unknown; each is looked up once per generation.
    QHash<QString, IFilePtr> FAsked;
    TFileList FMissing;
    bool FMissingScheduled = false;
    quint64 FGeneration = 0;
    std::shared_ptr<std::atomic<quint64>> FCurrent = std::make_shared<std::atomic<quint64>>(0);
    QList<QFuture<void>> FTasks;
    int FRunning = 0;
    // Batches on their way from the workers: they cross under this lock,
    // which ThreadSanitizer sees, rather than inside Qt's event queue.
    std::mutex FInboxLock;
    std::vector<std::pair<quint64, TAnswer>> FInbox;
};
