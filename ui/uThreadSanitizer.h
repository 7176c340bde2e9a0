#pragma once
// Hand-overs the thread sanitizer cannot see. Qt is not built with the
// sanitizer, so when Qt's thread pool or event queue passes an object from
// one thread to another, the sanitizer misses the order and would report
// the new thread's reads as races. Release on the sending side and acquire
// on the receiving side, with the same address, make the order visible.
// Without the sanitizer both do nothing.

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define QF_TSAN_RELEASE(AObject) __tsan_release(AObject)
#define QF_TSAN_ACQUIRE(AObject) __tsan_acquire(AObject)
#else
#define QF_TSAN_RELEASE(AObject) ((void)(AObject))
#define QF_TSAN_ACQUIRE(AObject) ((void)(AObject))
#endif
