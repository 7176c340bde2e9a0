// quillfen-bench fragment: the window search of a fragment search on
// generated pictures that do not hold the region (the whole image is
// searched, the slowest case).
//
//   fragment [--size WxH] [--region WxH] [--targets N] [--threads N] [--column-pause]
//       fragment_search<TAB>target=WxH<TAB>region=WxH<TAB>threads=N
//           <TAB>single_core_targets_per_s=X<TAB>all_cores_targets_per_s=Y
//           <TAB>cpu_s_per_target=C<TAB>literal_s_per_target=Z
//           <TAB>main_thread_max_delay_ms=D
//
// single_core: targets searched one after another on one thread; all_cores:
// the targets spread over N worker threads (default: all processors).
// cpu_s_per_target is the processor time of one search on one thread, which
// other load on the machine disturbs less than the wall-clock rates.
// literal_s_per_target extrapolates a per-window copy, smooth rescale to
// 32 x 32 and DCT hash from a sample of windows. main_thread_max_delay_ms is
// the largest lateness of a 10 ms timer on the main thread while all cores
// search; --column-pause adds a 1 ms sleep after every column, to compare.

#include "BenchCommand.h"
#include "BenchSupport.h"

#include "engine/uFragmentSearch.h"
#include "engine/uImageSignature.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <ctime>
#include <optional>
#include <thread>

namespace {

struct TOptions {
    QSize Target{800, 600};
    QSize Region{200, 150};
    int Targets = 0; // 0: one per thread, at least 4
    int Threads = 0; // 0: all processors
    bool ColumnPause = false;
};

QTextStream &Err()
{
    static QTextStream err(stderr);
    return err;
}

std::optional<QSize> ParseSize(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool okW = false, okH = false;
    if (parts.size() != 2)
        return std::nullopt;
    const QSize s(parts[0].toInt(&okW), parts[1].toInt(&okH));
    if (!okW || !okH || s.width() <= 0 || s.height() <= 0)
        return std::nullopt;
    return s;
}

std::optional<TOptions> ParseOptions(QStringList args)
{
    TOptions o;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        const QString value = (a == "--column-pause" || args.isEmpty()) ? QString() : args.first();
        if (a == "--size" || a == "--region") {
            const auto s = ParseSize(value);
            if (!s) {
                Err() << a << " needs WIDTHxHEIGHT\n";
                return std::nullopt;
            }
            (a == "--size" ? o.Target : o.Region) = *s;
            args.removeFirst();
        } else if (a == "--targets" || a == "--threads") {
            bool ok = false;
            const int n = value.toInt(&ok);
            if (!ok || n < 1) {
                Err() << a << " needs a positive number\n";
                return std::nullopt;
            }
            (a == "--targets" ? o.Targets : o.Threads) = n;
            args.removeFirst();
        } else if (a == "--column-pause") {
            o.ColumnPause = true;
        } else {
            Err() << "unknown option " << a << "\n";
            return std::nullopt;
        }
    }
    if (o.Region.width() > o.Target.width() || o.Region.height() > o.Target.height()) {
        Err() << "the region must fit into the target\n";
        return std::nullopt;
    }
    return o;
}

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Searches one target for the hash; true when the region was found.
bool SearchOne(const QImage &target, const QSize &region, uint64_t hash, bool columnPause)
{
    TFragmentWindowSearch search(target, region.width(), region.height());
    std::function<void()> pause;
    if (columnPause)
        pause = [] { QThread::msleep(1); };
    return search.FindFirstHit(hash, [] { return true; }, pause).value_or(0) > 0;
}

// Targets per second with the targets spread over the given threads.
double TargetsPerSecond(const std::vector<QImage> &targets, const QSize &region, uint64_t hash, int threads,
                        bool columnPause, std::atomic<int> &hits)
{
    std::atomic<size_t> next{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (size_t i = next++; i < targets.size(); i = next++)
                if (SearchOne(targets[i], region, hash, columnPause))
                    ++hits;
        });
    for (auto &w : workers)
        w.join();
    return double(targets.size()) / (double(timer.nsecsElapsed()) / 1e9);
}

// A per-window copy, smooth rescale and hash, timed on a sample of windows.
double LiteralSecondsPerTarget(const QImage &target, const QSize &region)
{
    const int columns = target.width() - region.width() + 1, rows = target.height() - region.height() + 1;
    const int sample = 1500;
    QElapsedTimer timer;
    timer.start();
    static volatile uint64_t sink = 0; // keeps the hashes from being optimised away
    for (int s = 0; s < sample; ++s) {
        const int x = (s * 7919) % columns, y = (s * 104729) % rows;
        const QImage window = target.copy(QRect(QPoint(x, y), region));
        sink = sink ^ ComputeDctHash(window.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    const double perWindow = double(timer.nsecsElapsed()) / 1e9 / sample;
    return perWindow * double(columns) * rows;
}

int FragmentCommand(const QStringList &args)
{
    const auto parsed = ParseOptions(args);
    if (!parsed)
        return 2;
    const TOptions o = *parsed;
    const int threads = o.Threads > 0 ? o.Threads : std::max(1, QThread::idealThreadCount());
    const int count = o.Targets > 0 ? o.Targets : std::max(4, threads);

    std::vector<QImage> targets;
    for (int i = 0; i < count; ++i)
        targets.push_back(PhotoLikePicture(o.Target, 1000 + quint32(i)));
    // The region comes from a picture none of the targets shows.
    const QImage source = PhotoLikePicture(o.Target, 7);
    const uint64_t hash = ComputeRegionHash(source.copy(QRect(QPoint(o.Target.width() / 4, o.Target.height() / 4),
                                                              o.Region)));

    std::atomic<int> hits{0};
    const std::vector<QImage> single(targets.begin(), targets.begin() + std::min<size_t>(targets.size(), 3));
    const double singleRate = TargetsPerSecond(single, o.Region, hash, 1, o.ColumnPause, hits);
    double cpuPerTarget = 0;
    {
        const double start = ThreadCpuSeconds();
        for (const QImage &target : single)
            hits += SearchOne(target, o.Region, hash, false) ? 1 : 0;
        cpuPerTarget = (ThreadCpuSeconds() - start) / double(single.size());
    }

    // All cores, with the main thread's event loop timed meanwhile.
    double allRate = 0;
    qint64 maxDelayMs = 0;
    {
        QElapsedTimer since;
        since.start();
        QTimer tick;
        tick.setInterval(10);
        tick.setTimerType(Qt::PreciseTimer);
        qint64 last = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = since.elapsed();
            maxDelayMs = std::max(maxDelayMs, now - last - 10);
            last = now;
        });
        std::atomic<bool> done{false};
        std::thread runner([&] {
            allRate = TargetsPerSecond(targets, o.Region, hash, threads, o.ColumnPause, hits);
            done = true;
        });
        last = since.elapsed();
        tick.start();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        runner.join();
    }
    const double literal = LiteralSecondsPerTarget(targets.front(), o.Region);

    QTextStream out(stdout);
    out << "fragment_search\ttarget=" << o.Target.width() << 'x' << o.Target.height() << "\tregion="
        << o.Region.width() << 'x' << o.Region.height() << "\tthreads=" << threads
        << "\tsingle_core_targets_per_s=" << QString::number(singleRate, 'f', 2)
        << "\tall_cores_targets_per_s=" << QString::number(allRate, 'f', 2)
        << "\tcpu_s_per_target=" << QString::number(cpuPerTarget, 'f', 3)
        << "\tliteral_s_per_target=" << QString::number(literal, 'f', 2)
        << "\tmain_thread_max_delay_ms=" << maxDelayMs << "\n";
    if (hits > 0)
        Err() << "warning: " << hits.load() << " targets held the region; the figures are too good\n";
    return 0;
}

} // namespace

QF_BENCH_COMMAND("fragment", FragmentCommand);
