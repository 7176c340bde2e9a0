#pragma once
// Long work off the main thread: one job type for every run that takes a
// while (a scan, a file operation, an export, an archive).
//
// A job is a piece of work on a thread of its own plus an optional finish
// step. The work runs on the job's thread and may report progress and look
// whether it was cancelled; it never waits for the main thread. The finish
// step runs on the owner's thread (the main thread) after the work has
// returned, exactly once: from the event loop, or inline in Wait/WaitAll,
// whichever comes first. Whatever the work produced for the main thread
// (result lists, an undo entry) is applied there, so no worker ever hands a
// call to the main thread and waits for it.
//
// Order: the work's queued signals are posted before the finish is, so a
// main-thread receiver sees them before anything the finish step emits.
//
// A wait for a job is a plain wait: nothing a job's work does waits for
// the main thread (a bus message sent from a worker is queued).
//
// Threads are owned: none is detached, and the destructor cancels and joins
// every job (running pending finish steps), so nothing outlives the owner.
//
// Threads: construct, Start, Wait, WaitAll and the destructor on the owner's
// thread (the main thread); Cancel, CancelAll, IsRunning and Running on any
// thread. TJobControl belongs to the work's thread.

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// How far a job has come; Total 0 when unknown.
struct TJobProgress {
    qint64 Done = 0;
    qint64 Total = 0;
    QString Text;
};

enum class TJobEnd : quint8 {
    Finished, // the work returned
    Canceled, // the work returned after the job was cancelled
    Failed,   // the work raised an exception (logged)
};

class TJobs;

// What the work sees of its job.
class TJobControl {
public:
    // The owner asked the job to end early. The work decides what that
    // means; work that must not be cut short ignores it.
    bool IsCanceled() const;
    // Keeps the latest value; at most one progress event per job is on its
    // way to the owner at a time, so a tight loop never floods the main
    // thread's queue.
    void ReportProgress(const TJobProgress &AProgress);

private:
    friend class TJobs;
    struct TState;
    explicit TJobControl(TJobs &AJobs, std::shared_ptr<TState> AState);
    TJobs &FJobs;
    std::shared_ptr<TState> FState;
};

class TJobs : public QObject {
    Q_OBJECT
public:
    using TWork = std::function<void(TJobControl &)>;
    // Runs on the owner's thread after the work returned, with how it ended.
    using TFinish = std::function<void(TJobEnd)>;

    explicit TJobs(QObject *AParent = nullptr);
    ~TJobs() override;
    TJobs(const TJobs &) = delete;
    TJobs &operator=(const TJobs &) = delete;

    // Starts AWork on a new thread; returns the job's number (never 0).
    // Throws std::system_error when no thread can be created (nothing is
    // started then and AFinish never runs). AName names the job in the log.
    quint64 Start(const QString &AName, TWork AWork, TFinish AFinish = {});

    void Cancel(quint64 AJob);
    void CancelAll();

    // Waits until the job's work has returned, joins its thread and runs
    // its finish step here if it has not run yet. False when ATimeoutMs
    // (-1: no limit) passed first. An unknown or ended job: true at once.
    bool Wait(quint64 AJob, int ATimeoutMs = -1);
    // Wait for every job, including jobs that finish steps start meanwhile.
    bool WaitAll(int ATimeoutMs = -1);

    // Started and its finish step not yet run.
    bool IsRunning(quint64 AJob) const;
    int Running() const;
    // Started and the work not yet returned: its thread is still busy (a
    // job whose finish step waits for the owner's event loop does not count).
    int Working() const;

Q_SIGNALS:
    // Queued from the work; the latest value when it arrives.
    void progress(quint64 AJob, const TJobProgress &AProgress);
    // After the job's finish step ran.
    void finished(quint64 AJob, TJobEnd AEnd);

private:
    friend class TJobControl;
    using TStatePtr = std::shared_ptr<TJobControl::TState>;

    void RunWork(const TStatePtr &AState);
    void PostProgress(const TStatePtr &AState);
    // Queues ACall for the owner's thread, dropped if the owner is gone.
    void PostToOwner(std::function<void()> ACall);
    void DeliverProgress(const TStatePtr &AState);
    void RunFinish(const TStatePtr &AState);
    TStatePtr Find(quint64 AJob) const;
    bool WaitForWork(const TStatePtr &AState, int ATimeoutMs);

    mutable std::mutex FLock;
    std::condition_variable FWorkEnded;
    std::vector<TStatePtr> FJobs; // started, finish not yet run
    quint64 FNext = 0;
};

Q_DECLARE_METATYPE(TJobProgress)
Q_DECLARE_METATYPE(TJobEnd)
