#pragma once
// Records every emission of one signal while the recorder lives, on the
// emitting thread (a direct connection): a test needs no event loop to see
// what a worker announced, and the entries keep the order of emission.
// Entries read as Seen[i].Value; a signal without arguments is counted.
//
// Read the entries after the threads that emit have been waited for.

#include <QObject>

#include <mutex>
#include <tuple>
#include <vector>

namespace qftest {

template <class T>
class TSignalRecorder {
public:
    struct TEntry {
        T Value;
    };

    template <class Sender, class... Args>
    TSignalRecorder(const Sender *ASender, void (Sender::*ASignal)(Args...))
    {
        FConnection = QObject::connect(ASender, ASignal, [this](Args... AArgs) {
            std::lock_guard lock(FLock);
            Seen.push_back(TEntry{T(std::get<0>(std::forward_as_tuple(AArgs...)))});
        });
    }
    ~TSignalRecorder() { QObject::disconnect(FConnection); }
    TSignalRecorder(const TSignalRecorder &) = delete;
    TSignalRecorder &operator=(const TSignalRecorder &) = delete;

    int Count() const
    {
        std::lock_guard lock(FLock);
        return int(Seen.size());
    }

    std::vector<TEntry> Seen;

private:
    mutable std::mutex FLock;
    QMetaObject::Connection FConnection;
};

class TSignalCounter {
public:
    template <class Sender, class... Args>
    TSignalCounter(const Sender *ASender, void (Sender::*ASignal)(Args...))
    {
        FConnection = QObject::connect(ASender, ASignal, [this] {
            std::lock_guard lock(FLock);
            ++FCount;
        });
    }
    ~TSignalCounter() { QObject::disconnect(FConnection); }
    TSignalCounter(const TSignalCounter &) = delete;
    TSignalCounter &operator=(const TSignalCounter &) = delete;

    int Count() const
    {
        std::lock_guard lock(FLock);
        return FCount;
    }

private:
    mutable std::mutex FLock;
    int FCount = 0;
    QMetaObject::Connection FConnection;
};

} // namespace qftest
