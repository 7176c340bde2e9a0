#pragma once
// Records (or only counts) every message of one kind sent on the default
// message bus while the recorder lives.

#include "foundation/Common.MessageBus.h"

#include <vector>

namespace qftest {

template <class M>
struct TMessageRecorder {
    std::vector<M> Seen;
    quint64 Id;
    TMessageRecorder()
    {
        Id = TMessageManager::DefaultManager().Subscribe<M>([this](const M &m) { Seen.push_back(m); });
    }
    ~TMessageRecorder() { TMessageManager::DefaultManager().Unsubscribe(Id); }
    TMessageRecorder(const TMessageRecorder &) = delete;
    TMessageRecorder &operator=(const TMessageRecorder &) = delete;
    int Count() const { return int(Seen.size()); }
};

template <class M>
struct TMessageCounter {
    int Count = 0;
    TMessageManager::SubscriptionId Id;
    TMessageCounter() { Id = TMessageManager::DefaultManager().Subscribe<M>([this](const M &) { ++Count; }); }
    ~TMessageCounter() { TMessageManager::DefaultManager().Unsubscribe(Id); }
    TMessageCounter(const TMessageCounter &) = delete;
    TMessageCounter &operator=(const TMessageCounter &) = delete;
};

} // namespace qftest
