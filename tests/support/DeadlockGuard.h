#pragma once
// Timeout guards for tests that wait on threads: a deadlock makes the test
// fail at once instead of hanging CI until its global timeout.

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace qftest {

// Time limits of tests scaled for slow builds: sanitizer runs set
// QF_TEST_TIMEOUT_SCALE (e.g. 5) in the environment.
inline int ScaledMs(int AMilliseconds)
{
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("QF_TEST_TIMEOUT_SCALE", &ok);
    return ok && scale > 1 ? AMilliseconds * scale : AMilliseconds;
}

// While it lives, a watchdog thread waits; if the scope has not ended within
// the limit, it names the scope on stderr and aborts the test process.
class TDeadlockGuard {
public:
    explicit TDeadlockGuard(const char *AWhat, int ATimeoutMs = 30000)
        : FWhat(AWhat), FWatch([this, limit = ScaledMs(ATimeoutMs)] {
              std::unique_lock lock(FLock);
              if (!FDone.wait_for(lock, std::chrono::milliseconds(limit), [this] { return FEnded; })) {
                  std::fprintf(stderr, "DEADLOCK: '%s' did not end within %d ms\n", FWhat.c_str(), limit);
                  std::fflush(stderr);
                  std::abort();
              }
          })
    {
    }
    // The same with the limit first (the form the thumbnail tests use).
    TDeadlockGuard(int ATimeoutMs, const std::string &AWhat) : TDeadlockGuard(AWhat.c_str(), ATimeoutMs) {}
    ~TDeadlockGuard()
    {
        {
            std::lock_guard lock(FLock);
            FEnded = true;
        }
        FDone.notify_all();
        FWatch.join();
    }
    TDeadlockGuard(const TDeadlockGuard &) = delete;
    TDeadlockGuard &operator=(const TDeadlockGuard &) = delete;

private:
    std::string FWhat;
    std::mutex FLock;
    std::condition_variable FDone;
    bool FEnded = false;
    std::thread FWatch; // last: starts once the members above exist
};

} // namespace qftest
