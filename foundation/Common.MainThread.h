#pragma once
// Handing work to the main thread without waiting for it.
//
// Workers never wait for the main thread: what they hand over is queued
// (PostToMainThread, queued signals) and runs later from the main thread's
// event loop, in the order it was queued. Hand-overs Qt makes out of
// ThreadSanitizer's sight are stated with the helpers below.
//
// The main thread is the application object's thread; without an application
// object (headless tools) every thread counts as the main thread and calls
// run at once on the caller's thread.

#include <QFuture>

#include <functional>

class QObject;
class QThreadPool;

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

// True on the thread that runs the main thread's calls.
bool IsMainThread();

// Queues AFunction to run on the main thread and returns at once; calls
// queued by one thread run in their order. Without an application object it
// runs at once. Any thread.
void PostToMainThread(std::function<void()> AFunction);

// The same for a call that belongs to AContext, an object of the main
// thread that is alive when the call is queued: the call is dropped when
// AContext is destroyed before it runs. Use it instead of a queued
// QMetaObject::invokeMethod with a functor, whose copy of the functor Qt
// makes after any hand-over of ours, so ThreadSanitizer sees the main
// thread read what the worker wrote unordered. Any thread.
void PostToMainThread(const QObject *AContext, std::function<void()> AFunction);

// For an application-wide event filter installed after start-up: such a
// filter sees an event before the race checker's own gate does, and the
// event may be a call a worker posted, so a filter that reads its events
// calls this first. Does nothing outside a ThreadSanitizer build. Main
// thread.
void TakeOverPostedCalls();

// Hand-overs Qt makes out of ThreadSanitizer's sight (Debian's Qt is not
// built with it), such as a QThreadPool task start: what the calling thread
// did before HandOverToThread(key) happens before whatever a thread does
// after TakeOverFromThread(key). Outside a ThreadSanitizer build they
// compile to nothing. Any thread.
inline void HandOverToThread(const void *AKey)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void *>(AKey));
#else
    (void)AKey;
#endif
}

inline void TakeOverFromThread(const void *AKey)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void *>(AKey));
#else
    (void)AKey;
#endif
}

// Held by a worker while it emits a signal with arguments to receivers
// queued on the main thread. Qt copies the arguments and posts the call
// inside QtCore, out of ThreadSanitizer's sight, so the receiver's reads of
// the copy would look unordered with the copy. In a ThreadSanitizer build
// the emission holds a lock that the main thread also takes before it
// delivers any queued call (a wait no longer than a post); elsewhere it is
// empty. A receiver connected directly to such an emission runs under the
// lock and must not wait for the main thread. Any thread.
class TQueuedEmission {
public:
#if defined(__SANITIZE_THREAD__)
    TQueuedEmission();
    ~TQueuedEmission();
#else
    TQueuedEmission() = default;
#endif
    TQueuedEmission(const TQueuedEmission &) = delete;
    TQueuedEmission &operator=(const TQueuedEmission &) = delete;
};

// Runs AWork on APool (null: Qt's global pool) and returns a future that
// finishes when AWork has returned, holding the exception it raised, if any.
// Unlike QtConcurrent::run, whose task object is read by the pool thread
// before any code of ours runs, the start is handed over in
// ThreadSanitizer's sight. A value AWork leaves for the caller still needs
// its own HandOverToThread/TakeOverFromThread pair. Any thread.
QFuture<void> RunOnThreadPool(std::function<void()> AWork, QThreadPool *APool = nullptr);
