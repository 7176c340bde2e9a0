#include "foundation/Common.Jobs.h"

#include "foundation/Common.AppLog.h"
#include "foundation/Common.MainThread.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

// One job. The work and the finish are set before the thread starts; the
// fields below them change under the owner's lock (ProgressLock for the
// progress pair).
struct TJobControl::TState {
    quint64 Id = 0;
    QString Name;
    TJobs::TWork Work;
    TJobs::TFinish Finish;
    std::thread Thread;
    std::atomic<bool> Canceled{false};

    bool WorkEnded = false; // under TJobs::FLock
    bool FinishRun = false; // under TJobs::FLock
    TJobEnd End = TJobEnd::Finished;

    std::mutex ProgressLock;
    TJobProgress Latest;
    bool ProgressPending = false;
};

namespace {
const int kMetaTypes = [] {
    qRegisterMetaType<TJobProgress>();
    qRegisterMetaType<TJobEnd>();
    return 0;
}();
} // namespace

// --- TJobControl ---------------------------------------------------------------

TJobControl::TJobControl(TJobs &AJobs, std::shared_ptr<TState> AState) : FJobs(AJobs), FState(std::move(AState)) {}

bool TJobControl::IsCanceled() const { return FState->Canceled.load(); }

void TJobControl::ReportProgress(const TJobProgress &AProgress)
{
    bool post;
    {
        std::lock_guard lock(FState->ProgressLock);
        FState->Latest = AProgress;
        post = !FState->ProgressPending;
        FState->ProgressPending = true;
    }
    if (post)
        FJobs.PostProgress(FState);
}

// --- TJobs ---------------------------------------------------------------------

TJobs::TJobs(QObject *AParent) : QObject(AParent) { (void)kMetaTypes; }

TJobs::~TJobs()
{
    CancelAll();
    WaitAll();
}

quint64 TJobs::Start(const QString &AName, TWork AWork, TFinish AFinish)
{
    auto state = std::make_shared<TJobControl::TState>();
    state->Name = AName;
    state->Work = std::move(AWork);
    state->Finish = std::move(AFinish);
    {
        std::lock_guard lock(FLock);
        state->Id = ++FNext;
        FJobs.push_back(state);
    }
    try {
        state->Thread = std::thread([this, state] { RunWork(state); });
    } catch (...) {
        std::lock_guard lock(FLock);
        FJobs.erase(std::find(FJobs.begin(), FJobs.end(), state));
        throw;
    }
    return state->Id;
}

void TJobs::RunWork(const TStatePtr &AState)
{
    TJobControl control(*this, AState);
    TJobEnd end = TJobEnd::Finished;
    try {
        AState->Work(control);
        if (AState->Canceled.load())
            end = TJobEnd::Canceled;
    } catch (const std::exception &e) {
        WriteLogException(AState->Name + QStringLiteral(" failed"), e);
        end = TJobEnd::Failed;
    } catch (...) {
        WriteLog(AState->Name + QStringLiteral(" failed"), ltError);
        end = TJobEnd::Failed;
    }
    // What the work holds goes on its own thread, before the owner may go.
    AState->Work = nullptr;
    {
        std::lock_guard lock(FLock);
        AState->End = end;
        AState->WorkEnded = true;
    }
    FWorkEnded.notify_all();
    // The last act: a join of this thread waits for the post, so the owner
    // is still there.
    PostToOwner([this, AState] { RunFinish(AState); });
}

void TJobs::PostProgress(const TStatePtr &AState)
{
    PostToOwner([this, AState] { DeliverProgress(AState); });
}

void TJobs::PostToOwner(std::function<void()> ACall)
{
    // Without an application object no event loop would ever run the call
    // (PostToMainThread would run it here, on the job's thread): finish
    // steps then run in Wait and WaitAll, and progress goes unreported.
    if (QCoreApplication::instance())
        PostToMainThread(this, std::move(ACall));
}

void TJobs::DeliverProgress(const TStatePtr &AState)
{
    TJobProgress latest;
    {
        std::lock_guard lock(AState->ProgressLock);
        latest = AState->Latest;
        AState->ProgressPending = false;
    }
    {
        // A job whose finish already ran has nothing more to say.
        std::lock_guard lock(FLock);
        if (AState->FinishRun)
            return;
    }
    Q_EMIT progress(AState->Id, latest);
}

void TJobs::RunFinish(const TStatePtr &AState)
{
    {
        std::lock_guard lock(FLock);
        if (AState->FinishRun || !AState->WorkEnded)
            return;
        AState->FinishRun = true;
        FJobs.erase(std::find(FJobs.begin(), FJobs.end(), AState));
    }
    // The thread has only its last instructions left.
    if (AState->Thread.joinable())
        AState->Thread.join();
    const TFinish finish = std::move(AState->Finish);
    AState->Finish = nullptr;
    if (finish) {
        try {
            finish(AState->End);
        } catch (const std::exception &e) {
            WriteLogException(AState->Name + QStringLiteral(" failed to finish"), e);
        } catch (...) {
            WriteLog(AState->Name + QStringLiteral(" failed to finish"), ltError);
        }
    }
    Q_EMIT finished(AState->Id, AState->End);
}

TJobs::TStatePtr TJobs::Find(quint64 AJob) const
{
    std::lock_guard lock(FLock);
    const auto found =
        std::find_if(FJobs.begin(), FJobs.end(), [AJob](const TStatePtr &AState) { return AState->Id == AJob; });
    return found == FJobs.end() ? nullptr : *found;
}

void TJobs::Cancel(quint64 AJob)
{
    if (const TStatePtr state = Find(AJob))
        state->Canceled = true;
}

void TJobs::CancelAll()
{
    std::lock_guard lock(FLock);
    for (const TStatePtr &state : FJobs)
        state->Canceled = true;
}

bool TJobs::WaitForWork(const TStatePtr &AState, int ATimeoutMs)
{
    // A plain wait: a job's work never waits for the main thread (the bus
    // queues what a worker sends).
    std::unique_lock lock(FLock);
    const auto ended = [&] { return AState->WorkEnded; };
    if (ATimeoutMs < 0) {
        FWorkEnded.wait(lock, ended);
        return true;
    }
    return FWorkEnded.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), ended);
}

bool TJobs::Wait(quint64 AJob, int ATimeoutMs)
{
    const TStatePtr state = Find(AJob);
    if (!state)
        return true;
    if (!WaitForWork(state, ATimeoutMs))
        return false;
    RunFinish(state);
    return true;
}

bool TJobs::WaitAll(int ATimeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ATimeoutMs, 0));
    for (;;) {
        TStatePtr next;
        {
            std::lock_guard lock(FLock);
            if (FJobs.empty())
                return true;
            next = FJobs.front();
        }
        int left = -1;
        if (ATimeoutMs >= 0) {
            const auto now = std::chrono::steady_clock::now();
            left = now >= deadline ? 0
                                   : int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        }
        if (!Wait(next->Id, left))
            return false;
    }
}

bool TJobs::IsRunning(quint64 AJob) const { return Find(AJob) != nullptr; }

int TJobs::Running() const
{
    std::lock_guard lock(FLock);
    return int(FJobs.size());
}

int TJobs::Working() const
{
    std::lock_guard lock(FLock);
    return int(std::count_if(FJobs.begin(), FJobs.end(), [](const TStatePtr &AState) { return !AState->WorkEnded; }));
}

