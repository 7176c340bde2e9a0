#pragma once
// Work handed from one thread to another: a call run on the main thread
// while the calling worker waits, a call queued for the main thread, and a
// task queued for a thread pool.
//
// The main-thread calls travel as events of their own and the waiting is
// done with standard-library primitives, not with Qt's blocking queued
// connection: Qt hands such calls over behind futex-based locks inside its
// libraries, which ThreadSanitizer cannot see in Debian's Qt (not built with
// it), so every value handed over that way was reported as a race
// (scripts/sanitize.sh thread). HandOverToThread/TakeOverFromThread state
// the order for the remaining hand-overs Qt makes itself (QThreadPool); in
// every build but a ThreadSanitizer one they compile to nothing.
//
// Any thread may call these.

#include <functional>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

// What the calling thread did so far happens before whatever a thread that
// then calls TakeOverFromThread with the same key does after that call.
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

// Runs AFunction on the main thread and waits until it has run; on the main
// thread itself, or without an application object, it runs at once. The
// main thread must keep delivering events meanwhile (never wait on it for a
// worker that calls this). Returns false when the call was dropped unrun
// because the application ended first. An exception AFunction throws on the
// main thread is logged there and not passed back.
bool RunOnMainThreadAndWait(const std::function<void()> &AFunction);

// Queues AFunction to run on the main thread and returns at once; without
// an application object it runs at once.
void PostToMainThread(std::function<void()> AFunction);
