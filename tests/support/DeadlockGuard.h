#pragma once
// Turns a deadlock into a failure: while a guard lives, a watchdog thread
// waits; when the guarded code has not finished in time, the test process
// aborts with a message naming what hung, instead of blocking CI until its
// overall timeout.

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qftest {

class TDeadlockGuard {
public:
    TDeadlockGuard(int ATimeoutMs, std::string AWhat) : FWhat(std::move(AWhat))
    {
        FWatchdog = std::thread([this, ATimeoutMs] {
            std::unique_lock<std::mutex> lock(FLock);
            if (!FDone.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), [this] { return FFinished; }))
                qFatal("Deadlock: %s did not finish within %d ms", FWhat.c_str(), ATimeoutMs);
        });
    }
    ~TDeadlockGuard()
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FFinished = true;
        }
        FDone.notify_all();
        FWatchdog.join();
    }
    TDeadlockGuard(const TDeadlockGuard &) = delete;
    TDeadlockGuard &operator=(const TDeadlockGuard &) = delete;

private:
    std::string FWhat;
    std::mutex FLock;
    std::condition_variable FDone;
    bool FFinished = false;
    std::thread FWatchdog;
};

} // namespace qftest
