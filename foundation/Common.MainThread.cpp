#include "foundation/Common.MainThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QPromise>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <memory>
#include <mutex>

namespace {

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

void TakeOverPostedCalls()
{
#if defined(__SANITIZE_THREAD__)
    TakeOverFromThread(&PostedCallHandOff);
#endif
}

bool IsMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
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
