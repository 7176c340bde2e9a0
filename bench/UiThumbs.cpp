// quillfen-bench ui-thumbs [--make N] [--tiles N] [--size S] [--no-load-gate] FOLDER
// Scans FOLDER (meant for 12-megapixel JPEGs; --make N first writes N
// generated 4000 x 3000 pictures into an empty FOLDER, each saved twice so
// that they group) and opens the thumbnail view over the result, headless.
// One line per figure:
//   ui-thumbs<TAB>first_screen_s=X<TAB>tiles=N<TAB>target_s=1<TAB>load_average=L<TAB>load_gate=on|off
//       time from the rebuild until every tile of the first screen (about 60
//       tiles of 128 px) shows its thumbnail; L is the machine's load
//       average, since other programs keeping the processor busy hold the
//       loader to one decode (--no-load-gate measures without that limit)
//   ui-thumbs<TAB>memory_growth_mb=X<TAB>tiles=N<TAB>size=S<TAB>before_mb=B<TAB>after_mb=A<TAB>target_mb=300
//       resident memory after scrolling from the first to the last of N
//       tiles of S px (default 20,000 tiles at 1024 px; the list repeats the
//       scanned files) in a 1920 x 1160 window, minus the memory before
//       scrolling
//   ui-thumbs<TAB>longest_stall_ms=X<TAB>longest_busy_ms=Y<TAB>turns=T<TAB>busy_over_16ms=N<TAB>target_ms=16
//       the longest gap between two turns of the main thread's event loop
//       while thumbnails load (the first screen, and every twentieth screen
//       while scrolling): X on the clock, Y in the main thread's own
//       processor time (on a busy machine X also holds time spent waiting
//       for a processor); N of the T turns took more than 16 ms of it
//   ui-thumbs<TAB>idle_cpu_percent=X<TAB>target_percent=1
//       processor use of the whole program over 2 s with the loaded view
//       shown and nothing to do
//   ui-thumbs<TAB>paused_cpu_percent=X<TAB>target_percent=1
//       the same while a scan of FOLDER is paused and the progress frame
//       watches it
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "engine/scanners/uScannerRegistry.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/uAppSettings.h"
#include "foundation/widgets/uAppTheme.h"
#include "ui/frScanThumbnails.h"
#include "ui/uMultiView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr int kFirstScreenSize = 128;
constexpr int kFirstScreenColumns = 10;
constexpr int kFirstScreenRows = 6;
// A maximised window on a 1920 x 1200 screen.
constexpr QSize kScrollWindow(1920, 1160);
constexpr int kTileGap = 12; // the view's spacing on both sides
constexpr int kLoadTimeoutMs = 120000;

struct TOptions {
    int Make = 0;
    int Tiles = 20000;
    int Size = 1024;
    bool LoadGate = true;
    QString Folder;
};

QTextStream &Err()
{
    static QTextStream err(stderr);
    return err;
}

bool ParseOptions(QStringList AArgs, TOptions &AOptions)
{
    while (!AArgs.isEmpty()) {
        const QString a = AArgs.takeFirst();
        auto number = [&](int &ATarget) {
            bool ok = false;
            ATarget = AArgs.isEmpty() ? 0 : AArgs.takeFirst().toInt(&ok);
            return ok && ATarget > 0;
        };
        if (a == QLatin1String("--make")) {
            if (!number(AOptions.Make))
                return false;
        } else if (a == QLatin1String("--tiles")) {
            if (!number(AOptions.Tiles))
                return false;
        } else if (a == QLatin1String("--size")) {
            if (!number(AOptions.Size))
                return false;
        } else if (a == QLatin1String("--no-load-gate")) {
            AOptions.LoadGate = false;
        } else if (a.startsWith(QLatin1String("--")) || !AOptions.Folder.isEmpty()) {
            return false;
        } else {
            AOptions.Folder = QDir(a).absolutePath();
        }
    }
    return !AOptions.Folder.isEmpty();
}

// Writes N pictures, each as two JPEGs of different quality, on all cores.
void MakePhotos(const QString &AFolder, int ACount)
{
    QDir().mkpath(AFolder);
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < ACount; i = next++) {
                const QImage photo = PhotoLikePicture(QSize(4000, 3000), 5000 + quint32(i))
                                         .convertToFormat(QImage::Format_RGB32);
                photo.save(QStringLiteral("%1/photo_%2.jpg").arg(AFolder).arg(i, 4, 10, QLatin1Char('0')), "JPG",
                           92);
                photo.save(QStringLiteral("%1/photo_%2_copy.jpg").arg(AFolder).arg(i, 4, 10, QLatin1Char('0')),
                           "JPG", 80);
            }
        });
    for (std::thread &t : threads)
        t.join();
}

void StartScan(const QString &AFolder)
{
    TScanEngine &engine = ScanEngine();
    IScanner &scanner = engine.CurrentScanner();
    scanner.SetScannerDefaults();
    TScanSettings &settings = scanner.GetScannerSettings();
    settings.IncludeList.Clear();
    settings.IncludeList.Add(AFolder);
    engine.Start();
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop until ADone holds or the time is up.
bool RunUntil(const std::function<bool()> &ADone, int ATimeoutMs)
{
    if (ADone())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ADone())
            loop.quit();
    });
    poll.start();
    QTimer::singleShot(ATimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return ADone();
}

// Runs the event loop for a while with no timer of its own in between, so
// that the program's own idle activity is what gets measured.
void RunFor(int AMs)
{
    QEventLoop loop;
    QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
    loop.exec();
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// How long the main thread stays away from its event loop: a 1 ms timer
// notes the gap between its turns, both on the clock and in processor time
// the main thread spent meanwhile. On a busy machine the clock also counts
// time the thread waited for a processor; the processor time is our own.
class TStallProbe {
public:
    TStallProbe()
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(1);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            const qint64 now = FClock.nsecsElapsed();
            const double cpu = ThreadCpuMs();
            FLongestMs = std::max(FLongestMs, double(now - FLast) / 1e6 - 1.0);
            FLongestBusyMs = std::max(FLongestBusyMs, cpu - FLastCpu);
            ++FTurns;
            FBusyOver16 += cpu - FLastCpu > 16 ? 1 : 0;
            FLast = now;
            FLastCpu = cpu;
        });
    }
    // The first turn counts from here, so work done right after Start (a
    // rebuild, a scroll) and the paint that follows it are measured too.
    void Start()
    {
        FClock.start();
        FLast = 0;
        FLastCpu = ThreadCpuMs();
        FTimer.start();
    }
    void Stop() { FTimer.stop(); }
    double LongestMs() const { return FLongestMs; }
    double LongestBusyMs() const { return FLongestBusyMs; }
    int Turns() const { return FTurns; }
    int BusyOver16() const { return FBusyOver16; }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0;
    double FLastCpu = 0;
    double FLongestMs = 0;
    double FLongestBusyMs = 0;
    int FTurns = 0;
    int FBusyOver16 = 0;
};

// The machine's load average over the last minute, for reading the figures.
QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').value(0)) : QString();
}

bool ScreenLoaded(TMultiView &AView)
{
    AView.UpdateVisibleRange();
    return AView.FirstVisibleItem() >= 0 && AView.PendingCount() == 0 &&
           AView.CachedCount() == AView.LastVisibleItem() - AView.FirstVisibleItem() + 1;
}

QSize ViewSizeFor(int ATileSize, int AColumns, int ARows)
{
    // Columns and rows of whole tiles, plus the frame and the scroll bar.
    return QSize(AColumns * (ATileSize + kTileGap) + 24, ARows * (ATileSize + 56 + kTileGap) + 4);
}

// The scanned files again and again: ATiles files in groups of two.
void LoadRepeatedResults(int ATiles)
{
    TScanEngine &engine = ScanEngine();
    QStringList paths;
    for (const IFilePtr &f : engine.Files())
        paths << f->GetFileName();
    if (paths.isEmpty())
        return;
    TFileList files;
    TFilePairs pairs;
    IScanner &scanner = engine.CurrentScanner();
    for (int i = 0; i < ATiles; i += 2) {
        IFilePtr original = scanner.CreateFileObject(paths[i % paths.size()]);
        IFilePtr duplicate = scanner.CreateFileObject(paths[(i + 1) % paths.size()]);
        duplicate->SetOriginal(original);
        original->GetSimilarImages().AddOrSetValue(duplicate, 95);
        files.push_back(original);
        files.push_back(duplicate);
        pairs.push_back({original, duplicate});
    }
    engine.SetResults(std::move(files), std::move(pairs));
    engine.UpdateFilter(false);
}

int UiThumbsCommand(const QStringList &AArgs)
{
    TOptions o;
    if (!ParseOptions(AArgs, o)) {
        Err() << "usage: quillfen-bench ui-thumbs [--make N] [--tiles N] [--size S] [--no-load-gate] FOLDER\n";
        return 2;
    }
    QTemporaryDir temp;
    IsolateBenchEnvironment(temp.path());
    if (o.Make > 0 && QDir(o.Folder).isEmpty()) {
        Err() << "ui-thumbs: writing " << o.Make * 2 << " pictures into " << o.Folder << '\n';
        Err().flush();
        MakePhotos(o.Folder, o.Make);
    }

    TScanEngine &engine = ScanEngine();
    RegisterScanners(engine);
    engine.SetScanMode(smStandard);
    StartScan(o.Folder);
    engine.WaitForScan();
    if (engine.Status() != ssFinished || engine.Files().empty()) {
        Err() << "ui-thumbs: the scan of " << o.Folder << " found no duplicates to show\n";
        return 1;
    }
    QTextStream out(stdout);
    TStallProbe stalls;
    // The view as the application shows it, in the application's style.
    AppSettings().SetAppTheme(TAppThemeMode::Light);
    TAppTheme::Instance().Apply();

    // First screen: the results arrive in a window that is already shown.
    AppSettings().SetMVThumbnailSize(kFirstScreenSize);
    TMultiView view(nullptr, {}, o.LoadGate ? std::function<int()>() : [] { return 0; });
    view.resize(ViewSizeFor(kFirstScreenSize, kFirstScreenColumns, kFirstScreenRows));
    view.UpdateMultiLayout(cvMulti);
    view.show();
    RunFor(300);
    engine.SetCurrentView(cvMulti);
    stalls.Start();
    QElapsedTimer clock;
    clock.start();
    view.UpdateMulti(true);
    const bool loaded = RunUntil([&] { return ScreenLoaded(view); }, kLoadTimeoutMs);
    QCoreApplication::processEvents(); // paints the last tiles
    const double firstScreen = double(clock.nsecsElapsed()) / 1e9;
    out << "ui-thumbs\tfirst_screen_s=" << (loaded ? QString::number(firstScreen, 'f', 3) : QStringLiteral("timeout"))
        << "\ttiles=" << (view.LastVisibleItem() - view.FirstVisibleItem() + 1) << "\ttarget_s=1\tload_average="
        << LoadAverage() << "\tload_gate=" << (o.LoadGate ? "on" : "off") << '\n';
    out.flush();
    stalls.Stop();

    // Idle.
    RunFor(300);
    double cpu = ProcessCpuSeconds();
    clock.restart();
    RunFor(2000);
    const double idle = (ProcessCpuSeconds() - cpu) / (double(clock.nsecsElapsed()) / 1e9) * 100;

    // Memory while scrolling through many large tiles.
    LoadRepeatedResults(o.Tiles);
    AppSettings().SetMVThumbnailSize(o.Size);
    view.resize(kScrollWindow);
    view.ApplyThumbnailSize();
    view.UpdateMulti(true);
    RunUntil([&] { return ScreenLoaded(view); }, kLoadTimeoutMs);
    RunFor(200);
    const double before = ResidentMb();
    QScrollBar *bar = view.verticalScrollBar();
    const int page = std::max(1, view.viewport()->height());
    int pages = 0;
    for (int value = 0; value < bar->maximum(); value += page, ++pages) {
        // A quick fling most of the way; every twentieth screen is loaded
        // fully, which is when the stalls are watched (from the scroll on).
        const bool watched = pages % 20 == 0;
        if (watched)
            stalls.Start();
        bar->setValue(value);
        if (watched) {
            RunUntil([&] { return ScreenLoaded(view); }, kLoadTimeoutMs);
            stalls.Stop();
        } else {
            RunFor(4);
        }
    }
    bar->setValue(bar->maximum());
    RunUntil([&] { return ScreenLoaded(view); }, kLoadTimeoutMs);
    RunFor(500);
    const double after = ResidentMb();
    out << "ui-thumbs\tmemory_growth_mb=" << QString::number(after - before, 'f', 1)
        << "\ttiles=" << (view.LastVisibleItem() + 1) << "\tsize=" << o.Size << "\tbefore_mb="
        << QString::number(before, 'f', 1) << "\tafter_mb=" << QString::number(after, 'f', 1)
        << "\ttarget_mb=300\n";
    out << "ui-thumbs\tlongest_stall_ms=" << QString::number(stalls.LongestMs(), 'f', 1)
        << "\tlongest_busy_ms=" << QString::number(stalls.LongestBusyMs(), 'f', 1) << "\tturns=" << stalls.Turns()
        << "\tbusy_over_16ms=" << stalls.BusyOver16() << "\ttarget_ms=16\n";
    out << "ui-thumbs\tidle_cpu_percent=" << QString::number(idle, 'f', 2) << "\ttarget_percent=1\n";
    out.flush();
    view.StopLoader();
    view.hide();

    // A paused scan watched by the progress frame.
    TfrAppScanThumbnails progress;
    StartScan(o.Folder);
    engine.Pause();
    progress.show();
    progress.Start();
    RunFor(500);
    cpu = ProcessCpuSeconds();
    clock.restart();
    RunFor(2000);
    const double paused = (ProcessCpuSeconds() - cpu) / (double(clock.nsecsElapsed()) / 1e9) * 100;
    progress.Stop();
    engine.Stop();
    engine.WaitForScan();
    out << "ui-thumbs\tpaused_cpu_percent=" << QString::number(paused, 'f', 2) << "\ttarget_percent=1\n";
    out.flush();
    AppLog().Commit();
    return 0;
}

} // namespace

QF_BENCH_COMMAND("ui-thumbs", UiThumbsCommand);
