#include "foundation/Common.WorkerThreads.h"

#include "foundation/Common.AppLog.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <vector>

TWorkerThreads::~TWorkerThreads() { WaitAll(); }

TThreadEnd TWorkerThreads::Start(std::function<void()> AFunction)
{
    ReapFinished();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(FLock);
    // The thread may end before it is listed: it only touches its own flag.
    std::thread thread([function = std::move(AFunction), ended, ends = FEnds]() mutable {
        try {
            function();
        } catch (const std::exception &e) {
            WriteLogException(QStringLiteral("Worker thread failed"), e);
        } catch (...) {
            WriteLog(QStringLiteral("Worker thread failed"), ltError);
        }
        // What the function holds goes before the owner may go.
        function = nullptr;
        {
            // Under the lock the waiters check with, so no end falls
            // between a check and its wait.
            std::lock_guard lock(ends->Lock);
            ended->store(true);
        }
        ends->Changed.notify_all();
    });
    FEntries.push_back(TEntry{std::move(thread), ended});
    return ended;
}

int TWorkerThreads::Running() const
{
    std::lock_guard lock(FLock);
    int running = 0;
    for (const TEntry &e : FEntries)
        running += e.Ended->load() ? 0 : 1;
    return running;
}

void TWorkerThreads::ReapFinished()
{
    std::vector<std::thread> done;
    {
        std::lock_guard lock(FLock);
        for (auto it = FEntries.begin(); it != FEntries.end();) {
            if (it->Ended->load()) {
                done.push_back(std::move(it->Thread));
                it = FEntries.erase(it);
            } else {
                ++it;
            }
        }
    }
    // An ended thread only has its last instructions left: joining is quick.
    for (std::thread &t : done)
        t.join();
}

bool TWorkerThreads::WaitAll(int ATimeoutMs)
{
    std::vector<std::shared_ptr<std::atomic<bool>>> flags;
    {
        std::lock_guard lock(FLock);
        for (const TEntry &e : FEntries)
            flags.push_back(e.Ended);
    }
    const auto allEnded = [&flags] {
        for (const auto &f : flags)
            if (!f->load())
                return false;
        return true;
    };
    bool ended = true;
    {
        std::unique_lock lock(FEnds->Lock);
        if (ATimeoutMs < 0)
            FEnds->Changed.wait(lock, allEnded);
        else
            ended = FEnds->Changed.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), allEnded);
    }
    ReapFinished();
    return ended;
}
