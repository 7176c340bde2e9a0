/*
 * Turns SIGTERM, SIGINT and SIGHUP into bytes in a pipe and those bytes back into Received
 * emissions. A handler gets no object pointer, so the pipe ends and the previous signal actions
 * are file-wide state that one object at a time owns. The constructor makes the pipe and its
 * notifier before installing handlers; the destructor starts by restoring the old ones.
 */
#include "foundation/Common.TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's ends; -1 while no object exists. The handler reads the write
// end through a lock-free atomic, which is async-signal-safe.
std::atomic<int> gWriteEnd{-1};
int gReadEnd = -1;
// Parallel to kSignals: entry i holds what signal i had before.
struct sigaction gPrevious[sizeof(kSignals) / sizeof(kSignals[0])];

extern "C" void OnTerminationSignal(int ASignal)
{
    // The write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const int fd = gWriteEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(ASignal);
        // A full pipe drops the byte: enough signals are already waiting.
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = saved;
}

} // namespace

TTerminationSignals::TTerminationSignals(QObject *AParent) : QObject(AParent)
{
    static_assert(std::atomic<int>::is_always_lock_free);
    int ends[2];
    // A second object or a failed pipe leaves FNotifier null, so the destructor then leaves the
    // shared state alone.
    if (gReadEnd >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    gReadEnd = ends[0];
    gWriteEnd.store(ends[1]);
    FNotifier = new QSocketNotifier(gReadEnd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TTerminationSignals::ReadPipe);
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls of other threads carry on.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &gPrevious[i]);
}

TTerminationSignals::~TTerminationSignals()
{
    if (!FNotifier)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    // A handler that loads the descriptor after this sees -1 and skips its write.
    const int writeEnd = gWriteEnd.exchange(-1);
    ::close(writeEnd);
    delete FNotifier;
    FNotifier = nullptr;
    ::close(gReadEnd);
    gReadEnd = -1;
}

QString TTerminationSignals::SignalName(int ASignal)
{
    switch (ASignal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(ASignal);
    }
}

void TTerminationSignals::ReadPipe()
{
    unsigned char numbers[16];
    for (;;) {
        // With 20 bytes waiting, the reads return 16, 4, then -1, as the empty pipe does not
        // block.
        const ssize_t n = ::read(gReadEnd, numbers, sizeof(numbers));
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            Q_EMIT Received(int(numbers[i]));
    }
}
