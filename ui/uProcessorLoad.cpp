#include "ui/uProcessorLoad.h"

#include <QFile>
#include <QList>

#include <algorithm>

namespace {

QByteArray ReadProcFile(const QString &APath)
{
    // Proc files report a size of 0: read until the end instead.
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool ToTicks(const QByteArray &AField, quint64 &AValue)
{
    bool ok = false;
    AValue = AField.toULongLong(&ok);
    return ok;
}

} // namespace

bool ParseProcStat(const QByteArray &AText, TCpuTicks &ATicks)
{
    ATicks = TCpuTicks();
    for (const QByteArray &line : AText.split('\n')) {
        if (!line.startsWith("cpu "))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        // cpu user nice system idle [iowait irq softirq steal guest guest_nice]
        if (fields.size() < 5)
            return false;
        quint64 values[10] = {};
        const int count = int(std::min<qsizetype>(fields.size() - 1, 10));
        for (int i = 0; i < count; ++i)
            if (!ToTicks(fields[i + 1], values[i]))
                return false;
        // Guest time is already counted in user and nice time.
        for (int i = 0; i < std::min(count, 8); ++i)
            ATicks.Total += values[i];
        ATicks.Busy = ATicks.Total - values[3] - values[4];
        ATicks.Valid = true;
        return true;
    }
    return false;
}

bool ParseProcSelfStat(const QByteArray &AText, quint64 &ATicks)
{
    ATicks = 0;
    const qsizetype close = AText.lastIndexOf(')');
    if (close < 0)
        return false;
    // After ")": field 3 (state) onwards; utime and stime are fields 14, 15.
    const QList<QByteArray> fields = AText.mid(close + 1).simplified().split(' ');
    constexpr int kUtime = 14 - 3, kStime = 15 - 3;
    if (fields.size() <= kStime)
        return false;
    quint64 user = 0, system = 0;
    if (!ToTicks(fields[kUtime], user) || !ToTicks(fields[kStime], system))
        return false;
    ATicks = user + system;
    return true;
}

int OthersLoadPercent(const TCpuTicks &ABefore, const TCpuTicks &AAfter)
{
    if (!ABefore.Valid || !AAfter.Valid || AAfter.Total <= ABefore.Total || AAfter.Busy < ABefore.Busy)
        return 0;
    const quint64 total = AAfter.Total - ABefore.Total;
    const quint64 busy = AAfter.Busy - ABefore.Busy;
    // Our own ticks are counted per process and the machine's per processor;
    // both tick at the same rate, but rounding can make ours the larger.
    const quint64 self = AAfter.Self >= ABefore.Self ? AAfter.Self - ABefore.Self : 0;
    const quint64 others = busy > self ? busy - self : 0;
    return int(std::min<quint64>(100, (others * 100 + total / 2) / total));
}

TProcessorLoad::TProcessorLoad(TReader AReader) : FReader(AReader ? std::move(AReader) : TReader(ReadProcFile)) {}

TCpuTicks TProcessorLoad::Sample() const
{
    TCpuTicks ticks;
    if (!ParseProcStat(FReader(QStringLiteral("/proc/stat")), ticks))
        return TCpuTicks();
    if (!ParseProcSelfStat(FReader(QStringLiteral("/proc/self/stat")), ticks.Self))
        return TCpuTicks();
    return ticks;
}

int TProcessorLoad::Percent()
{
    if (FSinceLast.isValid() && FSinceLast.elapsed() < kMinSampleIntervalMs)
        return FPercent;
    const TCpuTicks now = Sample();
    FPercent = OthersLoadPercent(FLast, now);
    FLast = now;
    FSinceLast.start();
    return FPercent;
}
