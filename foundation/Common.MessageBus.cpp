/*
 * Keeps handlers per message class and calls them in the order they subscribed. Sent messages go
 * straight to DeliverHere on the delivery thread; those from other threads pass through PostRaw
 * first. One lock guards both maps, which must change together, but it is not held while handlers
 * run.
 */
#include "foundation/Common.MessageBus.h"

#include "foundation/Common.MainThread.h"

#include <QCoreApplication>
#include <QThread>

TMessageManager &TMessageManager::DefaultManager()
{
    // Never deleted, so a queued call can hold a plain pointer to it. The first caller may be a
    // worker, hence the move to the application's thread.
    static TMessageManager *instance = [] {
        auto *m = new TMessageManager;
        if (auto *app = QCoreApplication::instance())
            m->moveToThread(app->thread());
        return m;
    }();
    return *instance;
}

TMessageManager::SubscriptionId
TMessageManager::SubscribeRaw(std::type_index type, std::function<void(const TMessageBase &)> handler)
{
    QMutexLocker lock(&FLock);
    auto entry = std::make_shared<Entry>();
    entry->id = FNextId++;
    entry->handler = std::move(handler);
    FSubscribers[type].push_back(entry);
    FTypeOf.emplace(entry->id, type);
    return entry->id;
}

void TMessageManager::Unsubscribe(SubscriptionId id)
{
    QMutexLocker lock(&FLock);
    auto t = FTypeOf.find(id);
    if (t == FTypeOf.end())
        return;
    auto &list = FSubscribers[t->second];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->id == id) {
            (*it)->alive = false;
            list.erase(it);
            break;
        }
    }
    FTypeOf.erase(t);
}

void TMessageManager::UnsubscribeType(std::type_index type)
{
    QMutexLocker lock(&FLock);
    auto found = FSubscribers.find(type);
    if (found == FSubscribers.end())
        return;
    for (auto &e : found->second) {
        e->alive = false;
        // A later Unsubscribe with this id then finds nothing and returns.
        FTypeOf.erase(e->id);
    }
    FSubscribers.erase(found);
}

int TMessageManager::SubscriberCount(std::type_index type) const
{
    QMutexLocker lock(&FLock);
    auto found = FSubscribers.find(type);
    return found == FSubscribers.end() ? 0 : int(found->second.size());
}

bool TMessageManager::OnDeliveryThread() const
{
    // Without an application object there is no event loop to hand over to:
    // deliver on the caller's thread (headless tools).
    if (!QCoreApplication::instance())
        return true;
    return QThread::currentThread() == thread();
}

void TMessageManager::DeliverHere(std::type_index type, const TMessageBase &message)
{
    std::vector<EntryPtr> snapshot;
    {
        QMutexLocker lock(&FLock);
        auto found = FSubscribers.find(type);
        if (found == FSubscribers.end())
            return;
        // Copies pointers, not handlers. A handler subscribed during delivery first sees the next
        // message.
        snapshot = found->second;
    }
    // Handlers run outside the lock so they may subscribe, unsubscribe or
    // publish; an entry removed meanwhile is skipped.
    for (auto &e : snapshot)
        if (e->alive)
            e->handler(message);
}

void TMessageManager::PostRaw(std::type_index type, std::shared_ptr<TMessageBase> message)
{
    // Subscribers are looked up when the call runs, so one added after posting can still receive
    // the message.
    PostToMainThread([this, type, message] { DeliverHere(type, *message); });
}
