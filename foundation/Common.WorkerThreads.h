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
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class TWorkerThreads {
public:
    TWorkerThreads() = default;
    ~TWorkerThreads();
    TWorkerThreads(const TWorkerThreads &) = delete;
    TWorkerThreads &operator=(const TWorkerThreads &) = delete;

    // Runs AFunction on a new thread. An exception that escapes it is logged.
    // Throws std::system_error when no thread can be created.
    void Start(std::function<void()> AFunction);

    // Threads started and not yet ended.
    int Running() const;

    // Joins the threads that have ended.
    void ReapFinished();

    // Waits until every thread started so far has ended, then joins them;
    // false when ATimeoutMs (-1: no limit) passed first. On the main thread
    // the calls that workers hand to it keep running meanwhile
    // (WaitOnMainThread), so a worker waiting for the main thread still ends.
    bool WaitAll(int ATimeoutMs = -1);

private:
    struct TEntry {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Ended;
    };
    mutable std::mutex FLock;
    std::list<TEntry> FEntries;
};
