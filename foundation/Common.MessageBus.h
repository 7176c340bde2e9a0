#pragma once
// A small typed message bus: components publish messages of their own classes
// and subscribers receive them on the main thread. A message sent on the
// main thread is delivered before SendMessage returns; one sent from any
// other thread is queued for the main thread and the sender goes on at once
// (workers never wait for the main thread).

#include <QMutex>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

// Base of every message class. Messages travel by reference; receivers must
// not keep a reference beyond the handler call.
class TMessageBase {
public:
    virtual ~TMessageBase() = default;
};

// A message that carries one value (the common case: a status, a flag, a view).
template <typename T>
class TValueMessage : public TMessageBase {
public:
    explicit TValueMessage(T value) : Value(std::move(value)) {}
    T Value;
};

class TMessageManager : public QObject {
    Q_OBJECT
public:
    using SubscriptionId = quint64;

    // The application's one bus. Lives on the thread that first asks for it
    // once a QCoreApplication exists; that thread is the delivery thread.
    static TMessageManager &DefaultManager();

    template <class M>
    SubscriptionId Subscribe(std::function<void(const M &)> handler)
    {
        return SubscribeRaw(std::type_index(typeid(M)),
                            [h = std::move(handler)](const TMessageBase &m) {
                                h(static_cast<const M &>(m));
                            });
    }

    // Removes one subscription. Safe inside a handler: a removed handler is
    // never called again, not even for the message being delivered.
    void Unsubscribe(SubscriptionId id);

    // Removes every subscription of one message class.
    template <class M>
    void UnsubscribeAll() { UnsubscribeType(std::type_index(typeid(M))); }

    // Delivers on the main thread. From the main thread (or when no event loop
    // owner exists) delivery happens at once; from another thread a copy is
    // queued as PostMessage does.
    template <class M>
    void SendMessage(const M &message)
    {
        if (OnDeliveryThread())
            DeliverHere(std::type_index(typeid(M)), message);
        else
            PostMessage(M(message));
    }

    // Queues delivery on the main thread and returns at once.
    template <class M>
    void PostMessage(M message)
    {
        auto held = std::make_shared<M>(std::move(message));
        PostRaw(std::type_index(typeid(M)), held);
    }

    int SubscriberCount(std::type_index type) const;
    template <class M>
    int SubscriberCount() const { return SubscriberCount(std::type_index(typeid(M))); }

private:
    struct Entry {
        SubscriptionId id;
        std::function<void(const TMessageBase &)> handler;
        std::atomic<bool> alive{true};
    };
    using EntryPtr = std::shared_ptr<Entry>;

    TMessageManager() = default;
    SubscriptionId SubscribeRaw(std::type_index type, std::function<void(const TMessageBase &)> handler);
    void UnsubscribeType(std::type_index type);
    void DeliverHere(std::type_index type, const TMessageBase &message);
    void PostRaw(std::type_index type, std::shared_ptr<TMessageBase> message);
    bool OnDeliveryThread() const;

    mutable QMutex FLock;
    std::unordered_map<std::type_index, std::vector<EntryPtr>> FSubscribers;
    std::unordered_map<SubscriptionId, std::type_index> FTypeOf;
    SubscriptionId FNextId = 1;
};
