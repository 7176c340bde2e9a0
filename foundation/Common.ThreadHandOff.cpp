#include "foundation/Common.ThreadHandOff.h"

#include "foundation/Common.AppLog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// The one ordering point of the calls sent to the main thread.
const char gHandOff = 0;

struct TCompletion {
    std::mutex Lock;
    std::condition_variable Signal;
    bool Done = false;
    bool Ran = false;
};

class TCallEvent final : public QEvent {
public:
    static QEvent::Type Kind()
    {
        static const auto kind = QEvent::Type(QEvent::registerEventType());
        return kind;
    }

    TCallEvent(std::function<void()> AFunction, std::shared_ptr<TCompletion> ACompletion)
        : QEvent(Kind()), FFunction(std::move(AFunction)), FCompletion(std::move(ACompletion))
    {
    }
    // An event the application drops unrun (it ended first) still wakes
    // the thread that waits for it.
    ~TCallEvent() override { Complete(false); }

    void Run()
    {
        try {
            FFunction();
        } catch (const std::exception &e) {
            WriteLogException(QStringLiteral("Failed to run a call on the main thread"), e);
        } catch (...) {
            WriteLog(QStringLiteral("Failed to run a call on the main thread"), ltError);
        }
        // The waiting caller's stack may hold what the function refers to:
        // it is released only now.
        FFunction = nullptr;
        Complete(true);
    }

private:
    void Complete(bool ARan)
    {
        if (!FCompletion)
            return;
        {
            std::lock_guard lock(FCompletion->Lock);
            FCompletion->Done = true;
            FCompletion->Ran = ARan;
        }
        FCompletion->Signal.notify_all();
        FCompletion.reset();
    }

    std::function<void()> FFunction;
    std::shared_ptr<TCompletion> FCompletion;
};

class TCallReceiver final : public QObject {
public:
    bool event(QEvent *AEvent) override
    {
        // Only calls are sent here; what their senders did before posting
        // them, the event itself included, comes first.
        TakeOverFromThread(&gHandOff);
        if (AEvent->type() != TCallEvent::Kind())
            return QObject::event(AEvent);
        static_cast<TCallEvent *>(AEvent)->Run();
        return true;
    }
};

// Lives in the main thread; never destroyed, as workers may post to it
// while the program ends.
QObject *Receiver(QCoreApplication *AApplication)
{
    static QObject *receiver = [AApplication] {
        auto *object = new TCallReceiver;
        object->moveToThread(AApplication->thread());
        return object;
    }();
    return receiver;
}

bool OnMainThread(QCoreApplication *AApplication)
{
    return !AApplication || QThread::currentThread() == AApplication->thread();
}

} // namespace

bool RunOnMainThreadAndWait(const std::function<void()> &AFunction)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (OnMainThread(app)) {
        AFunction();
        return true;
    }
    auto completion = std::make_shared<TCompletion>();
    // The caller waits here until the function has run, so the function may
    // refer to the caller's stack.
    auto *call = new TCallEvent([&AFunction] { AFunction(); }, completion);
    HandOverToThread(&gHandOff);
    QCoreApplication::postEvent(Receiver(app), call);
    std::unique_lock lock(completion->Lock);
    completion->Signal.wait(lock, [&] { return completion->Done; });
    return completion->Ran;
}

void PostToMainThread(std::function<void()> AFunction)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        AFunction();
        return;
    }
    auto *call = new TCallEvent(std::move(AFunction), nullptr);
    HandOverToThread(&gHandOff);
    QCoreApplication::postEvent(Receiver(app), call);
}
