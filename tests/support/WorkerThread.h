#pragma once
// A test's worker thread, met again with a time limit.
//
// QThread::wait meets the ended thread inside Qt, out of ThreadSanitizer's
// sight, so whatever the test does after the wait (reading what the worker
// wrote, destroying what it used) would look unordered with the worker's
// last steps. These two state that hand-over; outside a ThreadSanitizer
// build they are a plain start and wait.

#include "foundation/Common.MainThread.h"
#include "support/DeadlockGuard.h"

#include <QThread>

#include <functional>
#include <memory>

namespace qftest {

inline constexpr char WorkerEndKey = 0;

// Starts AWork on a thread of its own. Main thread.
inline std::unique_ptr<QThread> StartWorker(std::function<void()> AWork)
{
    std::unique_ptr<QThread> worker(QThread::create([work = std::move(AWork)] {
        work();
        HandOverToThread(&WorkerEndKey);
    }));
    worker->start();
    return worker;
}

// Waits until AWorker has ended, true, or ATimeoutMs (scaled for slow
// builds) has passed, false. Main thread.
inline bool WaitForWorker(QThread &AWorker, int ATimeoutMs = 5000)
{
    if (!AWorker.wait(ScaledMs(ATimeoutMs)))
        return false;
    TakeOverFromThread(&WorkerEndKey);
    return true;
}

} // namespace qftest
