#include "foundation/Common.MainThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace {

// One call a worker hands to the main thread; lives on the worker's stack
// until Done.
struct TCall {
    const std::function<void()> *Function = nullptr;
    bool Done = false;
    std::exception_ptr Error;
};

// One lock and one condition for everything: pending calls, finished calls
// and the conditions of the waits. Waiters are few (the main thread and the
// workers blocked in a call), so waking all of them costs nothing.
struct TMainThreadQueue {
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TCall *> Pending;
};

// A call queued by PostToMainThread, run when the main thread's event loop
// delivers it to TPostedCallReceiver. Events posted to one receiver arrive
// in their order.
class TPostedCall : public QEvent {
public:
    static QEvent::Type EventType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    explicit TPostedCall(std::function<void()> AFunction) : QEvent(EventType()), Function(std::move(AFunction)) {}
    std::function<void()> Function;
};

const char PostedCallHandOff = 0;

class TPostedCallReceiver : public QObject {
public:
    bool event(QEvent *AEvent) override
    {
        // Before the event is read at all: it was made on the posting thread.
        TakeOverFromThread(&PostedCallHandOff);
        if (AEvent->type() != TPostedCall::EventType())
            return QObject::event(AEvent);
        static_cast<TPostedCall *>(AEvent)->Function();
        return true;
    }
};

// Lives on the application object's thread; never destroyed, as workers may
// still post calls while statics die.
QObject &PostedCallReceiver()
{
    static QObject *receiver = [] {
        auto *r = new TPostedCallReceiver;
        r->moveToThread(QCoreApplication::instance()->thread());
        return r;
    }();
    return *receiver;
}

TMainThreadQueue &Queue()
{
    // Never destroyed: workers may still hand over calls while statics die.
    static auto *queue = new TMainThreadQueue;
    return *queue;
}

// Runs the pending calls in order. Entered and left with the lock held; each
// call runs without it, so a call may hand over or wait again.
void RunPending(std::unique_lock<std::mutex> &ALock)
{
    TMainThreadQueue &q = Queue();
    while (!q.Pending.empty()) {
        TCall *call = q.Pending.front();
        q.Pending.pop_front();
        ALock.unlock();
        try {
            (*call->Function)();
        } catch (...) {
            call->Error = std::current_exception();
        }
        ALock.lock();
        call->Done = true;
        q.Changed.notify_all();
    }
}

#if defined(__SANITIZE_THREAD__)
// Recursive: a receiver connected directly to an emission on the main
// thread may open a dialog, whose event loop delivers queued calls.
std::recursive_mutex &QueuedEmissionLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Before the main thread delivers a queued call, it meets every emission
// in progress: their argument copies are then ordered before the receiver.
class TQueuedCallGate : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        // The event may be one of PostToMainThread's, made on a worker.
        TakeOverFromThread(&PostedCallHandOff);
        if (AEvent->type() == QEvent::MetaCall) {
            std::lock_guard lock(QueuedEmissionLock());
        }
        return false;
    }
};

// An application-wide filter sees every event of the main thread's objects.
void InstallQueuedCallGate()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new TQueuedCallGate(app));
}
Q_COREAPP_STARTUP_FUNCTION(InstallQueuedCallGate)
#endif

} // namespace

#if defined(__SANITIZE_THREAD__)
TQueuedEmission::TQueuedEmission() { QueuedEmissionLock().lock(); }
TQueuedEmission::~TQueuedEmission() { QueuedEmissionLock().unlock(); }
#endif

bool IsMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void RunOnMainThread(const std::function<void()> &AFunction)
{
    if (IsMainThread()) {
        AFunction();
        return;
    }
    TMainThreadQueue &q = Queue();
    TCall call;
    call.Function = &AFunction;
    {
        std::lock_guard lock(q.Lock);
        q.Pending.push_back(&call);
    }
    // A main thread inside WaitOnMainThread picks the call up at once; one
    // in its event loop through the posted event. Whichever comes first runs
    // it, the other finds nothing left.
    q.Changed.notify_all();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            std::unique_lock lock(Queue().Lock);
            RunPending(lock);
        },
        Qt::QueuedConnection);
    std::unique_lock lock(q.Lock);
    q.Changed.wait(lock, [&] { return call.Done; });
    if (call.Error)
        std::rethrow_exception(call.Error);
}

bool WaitOnMainThread(const std::function<bool()> &ADone, int ATimeoutMs)
{
    TMainThreadQueue &q = Queue();
    // Without an application object calls run on their callers' threads:
    // there is never anything to run here.
    const bool runCalls = QCoreApplication::instance() && IsMainThread();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ATimeoutMs, 0));
    std::unique_lock lock(q.Lock);
    for (;;) {
        if (runCalls)
            RunPending(lock);
        if (ADone())
            return true;
        if (ATimeoutMs < 0) {
            q.Changed.wait(lock);
        } else if (q.Changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            if (runCalls)
                RunPending(lock);
            return ADone();
        }
    }
}

void WakeMainThreadWaiters()
{
    TMainThreadQueue &q = Queue();
    {
        // Taking the lock orders this wake after any waiter's check of its
        // condition, so the wake cannot fall between check and wait.
        std::lock_guard lock(q.Lock);
    }
    q.Changed.notify_all();
}

void PostToMainThread(std::function<void()> AFunction)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        AFunction();
        return;
    }
    // The event is made before the hand-over, so everything it holds was
    // written before the main thread takes it over (a queued functor call
    // would be made inside Qt, after any hand-over of ours).
    auto *call = new TPostedCall(std::move(AFunction));
    HandOverToThread(&PostedCallHandOff);
    QCoreApplication::postEvent(&PostedCallReceiver(), call);
}

void PostToMainThread(const QObject *AContext, std::function<void()> AFunction)
{
    // Made here, while AContext is alive; read on the main thread, where
    // AContext is destroyed, so the check and the call cannot be split.
    QPointer<const QObject> context(AContext);
    PostToMainThread([context, function = std::move(AFunction)] {
        if (context)
            function();
    });
}

QFuture<void> RunOnThreadPool(std::function<void()> AWork, QThreadPool *APool)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // The task is made before the hand-over: whatever the pool thread reads
    // of it must have been written by then.
    static const char handOff = 0;
    QRunnable *task = QRunnable::create([promise, work = std::move(AWork)] {
        TakeOverFromThread(&handOff);
        try {
            work();
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    HandOverToThread(&handOff);
    (APool ? APool : QThreadPool::globalInstance())->start(task);
    return future;
}
