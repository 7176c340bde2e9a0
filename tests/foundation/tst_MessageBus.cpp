/*
 * Subscribes handlers to the default message manager by message class, sends or posts messages,
 * and checks which handlers ran, when and on which thread. A send on the main thread has called
 * the handlers by the time it returns; a send from another thread, or a post, waits until the main
 * thread's event loop runs. The tests share that one manager, so each takes its own subscriptions
 * off at its end, as the handlers hold references to its local variables.
 */
#include "foundation/Common.MessageBus.h"
#include "support/DeadlockGuard.h"
#include "support/TestSupport.h"

#include <QThread>

#include <thread>

namespace {
class TPingMessage : public TValueMessage<int> {
public:
    using TValueMessage::TValueMessage;
};
// A second class beside the ping, to tell delivery by class from delivery to everybody.
class TOtherMessage : public TMessageBase {};
} // namespace

class TestMessageBus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deliversOnlyToSubscribersOfTheClass()
    {
        auto &bus = TMessageManager::DefaultManager();
        int pings = 0, others = 0;
        auto a = bus.Subscribe<TPingMessage>([&](const TPingMessage &m) { pings += m.Value; });
        auto b = bus.Subscribe<TOtherMessage>([&](const TOtherMessage &) { ++others; });
        bus.SendMessage(TPingMessage(5));
        bus.SendMessage(TOtherMessage());
        QCOMPARE(pings, 5);
        QCOMPARE(others, 1);
        bus.Unsubscribe(a);
        // Without its subscription the sum stays at 5; one more delivery would make it 10.
        bus.SendMessage(TPingMessage(5));
        QCOMPARE(pings, 5);
        bus.Unsubscribe(b);
    }

    // A worker's message is queued: the worker goes on at once, even while
    // the main thread does not run its event loop, and the message arrives
    // later on the main thread, messages of one worker in their order.
    void workerMessageArrivesLaterOnMainThread()
    {
        // A sender that waited for the delivery would never be joined.
        qftest::TDeadlockGuard guard("worker message");
        auto &bus = TMessageManager::DefaultManager();
        QList<QThread *> deliveredOn;
        QList<int> values;
        auto id = bus.Subscribe<TPingMessage>([&](const TPingMessage &m) {
            deliveredOn << QThread::currentThread();
            values << m.Value;
        });
        std::thread worker([&] {
            bus.SendMessage(TPingMessage(42));
            bus.SendMessage(TPingMessage(43));
        });
        worker.join();
        // The join blocked the main thread, which has not been back in its event loop since the
        // worker sent.
        QVERIFY(values.isEmpty());
        QTRY_COMPARE(values, QList<int>({42, 43}));
        for (QThread *t : std::as_const(deliveredOn))
            QCOMPARE(t, QThread::currentThread());
        bus.Unsubscribe(id);
    }

    void postedMessageArrivesLaterOnMainThread()
    {
        auto &bus = TMessageManager::DefaultManager();
        int value = 0;
        auto id = bus.Subscribe<TPingMessage>([&](const TPingMessage &m) { value = m.Value; });
        bus.PostMessage(TPingMessage(7));
        QCOMPARE(value, 0);
        QTRY_COMPARE(value, 7);
        bus.Unsubscribe(id);
    }

    void unsubscribeDuringDelivery()
    {
        auto &bus = TMessageManager::DefaultManager();
        int first = 0, second = 0;
        // Declared ahead of the first handler, which captures it by reference and reads the id
        // only during a send, when it has been filled in.
        TMessageManager::SubscriptionId secondId = 0;
        TMessageManager::SubscriptionId firstId = bus.Subscribe<TPingMessage>([&](const TPingMessage &) {
            ++first;
            bus.Unsubscribe(firstId);  // itself
            bus.Unsubscribe(secondId); // a later one: must not be called now
        });
        secondId = bus.Subscribe<TPingMessage>([&](const TPingMessage &) { ++second; });
        bus.SendMessage(TPingMessage(1));
        // The second send finds no subscriber left, so the first count stays at 1.
        bus.SendMessage(TPingMessage(1));
        QCOMPARE(first, 1);
        QCOMPARE(second, 0);
        QCOMPARE(bus.SubscriberCount<TPingMessage>(), 0);
    }

    void subscribeDuringDeliveryTakesEffectNextTime()
    {
        auto &bus = TMessageManager::DefaultManager();
        int late = 0;
        std::vector<TMessageManager::SubscriptionId> ids;
        ids.push_back(bus.Subscribe<TPingMessage>([&](const TPingMessage &) {
            // Only the first delivery subscribes; at the second send there are two ids, so the
            // late handler exists once and counts 1.
            if (ids.size() == 1)
                ids.push_back(bus.Subscribe<TPingMessage>([&](const TPingMessage &) { ++late; }));
        }));
        bus.SendMessage(TPingMessage(1));
        QCOMPARE(late, 0);
        bus.SendMessage(TPingMessage(1));
        QCOMPARE(late, 1);
        bus.UnsubscribeAll<TPingMessage>();
        QCOMPARE(bus.SubscriberCount<TPingMessage>(), 0);
    }
};

QF_TEST_GUILESS_MAIN(TestMessageBus)
#include "tst_MessageBus.moc"
