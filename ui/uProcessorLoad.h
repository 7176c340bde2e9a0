#pragma once
// How busy other programs keep the processor, for background work that must
// not starve them (the thumbnail loader).
//
// The kernel counts processor time in clock ticks (/proc/stat for the whole
// machine, /proc/self/stat for this process). The load is the share of
// ticks between two samples that were busy and not spent by this process,
// so the loader's own decoding never throttles itself. Samples are taken at
// least 250 ms apart: at 100 ticks a second a shorter interval mostly shows
// no new tick at all and the share is noise.
//
// Threads: one TProcessorLoad belongs to one thread at a time (the loader's
// dispatcher); the parse functions are free of state.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <functional>

// Tick counters of one sample.
struct TCpuTicks {
    quint64 Total = 0; // every state of every processor
    quint64 Busy = 0;  // Total without idle and waiting for input/output
    quint64 Self = 0;  // this process: user and system time
    bool Valid = false;
};

// The "cpu " line of /proc/stat: Total and Busy; false when it is missing
// or malformed.
bool ParseProcStat(const QByteArray &AText, TCpuTicks &ATicks);
// Fields 14 and 15 (utime, stime) of /proc/<pid>/stat; the command name in
// field 2 may hold blanks and parentheses, so fields count from the last ")".
bool ParseProcSelfStat(const QByteArray &AText, quint64 &ATicks);
// Busy ticks of other programs between two samples in percent of all ticks
// (0-100); 0 when no tick passed or the counters went backwards.
int OthersLoadPercent(const TCpuTicks &ABefore, const TCpuTicks &AAfter);

class TProcessorLoad {
public:
    static constexpr int kMinSampleIntervalMs = 250;

    // AReader returns the contents of a proc file ("/proc/stat",
    // "/proc/self/stat"); tests hand in their own.
    using TReader = std::function<QByteArray(const QString &APath)>;
    explicit TProcessorLoad(TReader AReader = {});

    // The load over the last completed interval. Takes a new sample only
    // when the previous one is at least kMinSampleIntervalMs old; otherwise
    // answers the figure from the last interval (0 before the first one).
    int Percent();

private:
    TCpuTicks Sample() const;

    TReader FReader;
    TCpuTicks FLast;
    QElapsedTimer FSinceLast;
    int FPercent = 0;
};
