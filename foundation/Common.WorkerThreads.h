#pragma once
// Threads that a component starts and must not outlive. Each thread stays
// tracked until it has ended and been joined, so the owner can always tell
// which of its threads are running and wait for them at shutdown: nothing is
// left detached to touch the owner after it is gone, and no work is cut
// short by the process ending.
//
// Threads: Start, Running, ReapFinished and WaitAll may be called from any
// thread except one of the set's own threads (a thread cannot wait for
// itself). The destructor waits for every thread without a time limit.

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// Becomes true when a thread has ended (its function returned and released
// what it held); it may then be joined at once.
using TThreadEnd = std::shared_ptr<const std::atomic<bool>>;

class TWorkerThreads {
public:
    TWorkerThreads() = default;
    ~TWorkerThreads();
    TWorkerThreads(const TWorkerThreads &) = delete;
    TWorkerThreads &operator=(const TWorkerThreads &) = delete;

    // Runs AFunction on a new thread. An exception that escapes it is logged.
    // Throws std::system_error when no thread can be created. The returned
    // end tells when this one thread has ended.
    TThreadEnd Start(std::function<void()> AFunction);

    // Threads started and not yet ended.
    int Running() const;

    // Joins the threads that have ended.
    void ReapFinished();

    // Waits until every thread started so far has ended, then joins them;
    // false when ATimeoutMs (-1: no limit) passed first. A plain wait: no
    // thread of the set ever waits for the one that waits here.
    bool WaitAll(int ATimeoutMs = -1);

private:
    struct TEntry {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Ended;
    };
    // Each thread's end is announced here; shared, so a thread never
    // touches the set itself.
    struct TEndSignal {
        std::mutex Lock;
        std::condition_variable Changed;
    };
    mutable std::mutex FLock;
    std::list<TEntry> FEntries;
    const std::shared_ptr<TEndSignal> FEnds = std::make_shared<TEndSignal>();
};
