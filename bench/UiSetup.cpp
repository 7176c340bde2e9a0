// quillfen-bench ui-setup [--steps N] [--folders N] [--megapixels N]
// The setup step's responsiveness, measured on the offscreen platform with
// the real widgets and engine, one line per figure:
//   selector_drag_step<TAB>steps=N<TAB>mean_ms=X<TAB>p95_ms=P<TAB>max_ms=Y<TAB>goal_ms=4
//   folder_refill<TAB>folders=N<TAB>median_ms=X<TAB>max_ms=Y<TAB>goal_ms=100
//   source_shown<TAB>pixels=N<TAB>screen=WxH<TAB>ms=X<TAB>main_thread_max_delay_ms=D<TAB>goal_ms=300
//   source_decode<TAB>pixels=N<TAB>screen=3840x2160<TAB>target=WxH<TAB>ms=X
//
// selector_drag_step: one pointer move over the fragment selector while its
// sector is dragged, handled and painted. folder_refill: the standard
// frame refilled from a scan settings list of N folders and painted.
// source_shown: from choosing an N-megapixel JPEG as the fragment search's
// source to the picture shown with its selection (decoded off the main
// thread for the screen); main_thread_max_delay_ms is the largest lateness
// of a 5 ms timer meanwhile. source_decode: the decoding alone, at the size
// the frame decodes for on a 4K screen.
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "engine/uEngineStartup.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/uAppSettings.h"
#include "ui/frFragment.h"
#include "ui/frStandard.h"
#include "ui/uImageSelector.h"
#include "ui/uSourceImageLoader.h"
#include "ui/uSourceImageView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Defaults for a run without arguments. ParseOptions replaces them with positive numbers only,
// which the measurements count on: DragSteps, for one, reads the last element of a list holding
// one entry per step.
struct TOptions {
    int Steps = 400;
    int Folders = 1000;
    int Megapixels = 24;
};

// One static stream for all the figures, so their lines share a buffer and keep their order;
// UiSetupCommand flushes it at the end.
QTextStream &Out()
{
    static QTextStream out(stdout);
    return out;
}

QString Ms(double AValue) { return QString::number(AValue, 'f', 2); }

// Reads the arguments as pairs of name and number. The number is checked before the name, so --foo
// alone gets the usage line, while --foo 5 gets the unknown option line. A repeated option takes
// its last value.
bool ParseOptions(const QStringList &AArgs, TOptions &AOptions)
{
    for (int i = 0; i < AArgs.size(); ++i) {
        const QString &a = AArgs[i];
        bool ok = false;
        const int value = i + 1 < AArgs.size() ? AArgs[i + 1].toInt(&ok) : 0;
        if (!ok || value <= 0) {
            QTextStream(stderr) << "usage: quillfen-bench ui-setup [--steps N] [--folders N] [--megapixels N]\n";
            return false;
        }
        if (a == QLatin1String("--steps"))
            AOptions.Steps = value;
        else if (a == QLatin1String("--folders"))
            AOptions.Folders = value;
        else if (a == QLatin1String("--megapixels"))
            AOptions.Megapixels = value;
        else {
            QTextStream(stderr) << "unknown option " << a << "\n";
            return false;
        }
        ++i;
    }
    return true;
}

// Turns the event loop by hand, in slices of up to about 5 ms, so that timers and finished loads
// can reach the main thread. It returns the same way when ADone holds and when the time is up, so
// a figure of about 30000 ms means the wait ran out.
void WaitUntil(const std::function<bool()> &ADone, int ATimeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!ADone() && clock.elapsed() < ATimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A photo-like picture of about AMegapixels (3:2), written as JPEG.
QString WriteLargePhoto(const QString &AFolder, int AMegapixels)
{
    // Solves height * 1.5 * height = pixels: 24 megapixels give sqrt(16,000,000) = 4000, hence
    // 6000 x 4000. Both sides are cut to whole numbers, so 1 megapixel gives 1224 x 816, or
    // 998,784 pixels.
    const int height = int(std::sqrt(AMegapixels * 1e6 / 1.5));
    const QSize size(height * 3 / 2, height);
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(90, 120, 160));
    // The fixed seed repeats the same shapes on each run, so timings at one size are taken on the
    // same picture.
    QRandomGenerator rng(24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 400; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(int(rng.bounded(256)), int(rng.bounded(256)), int(rng.bounded(256))));
        const int w = int(rng.bounded(size.width() / 4)) + 20;
        const int h = int(rng.bounded(size.height() / 4)) + 20;
        p.drawEllipse(int(rng.bounded(size.width())) - w / 2, int(rng.bounded(size.height())) - h / 2, w, h);
    }
    p.end();
    const QString path = AFolder + QStringLiteral("/large.jpg");
    image.save(path, "JPEG", 90);
    return path;
}

void DragSteps(int ASteps)
{
    TSourceImageView view;
    QImage picture(1200, 800, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 80));
    view.SetPicture(picture);
    view.resize(900, 600);
    view.show();
    QCoreApplication::processEvents();
    view.ResizeSelector();
    TImageSelector *selector = view.Selector();
    selector->SetSectorRect(QRectF(100, 100, 200, 150));
    selector->repaint();

    // Delivers the event synchronously: when send returns, the selector has handled it, so a clock
    // around the call covers the handling. The event can live on the stack because sendEvent takes
    // no ownership.
    auto send = [&](QEvent::Type AType, QPointF APos) {
        QMouseEvent event(AType, APos, selector->mapToGlobal(APos), Qt::LeftButton,
                          AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(selector, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(150, 150));
    std::vector<double> steps;
    steps.reserve(size_t(ASteps));
    QElapsedTimer clock;
    for (int i = 1; i <= ASteps; ++i) {
        // Back and forth across the picture, against its edges now and then.
        const double phase = (i % 200) / 200.0;
        // x swings from 100 to 800 and back every 200 steps: step 50 has phase 0.25 and lands at
        // 450, step 100 lands at 800, step 200 is back at 100. y climbs from 150 to 330 and
        // restarts every 37 steps, so one swing differs from the next.
        const QPointF pos(150 + 700 * (phase < 0.5 ? phase : 1 - phase) * 2 - 50, 150 + (i % 37) * 5);
        clock.start();
        send(QEvent::MouseMove, pos);
        // Paints what the move made dirty, as the event loop would.
        QCoreApplication::sendPostedEvents(view.window(), QEvent::UpdateRequest);
        steps.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    send(QEvent::MouseButtonRelease, QPointF(150, 150));
    double sum = 0;
    for (double s : steps)
        sum += s;
    std::vector<double> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    // With 400 steps the 95th percentile is element 380 of the ascending list; the index stays
    // below the size for any count from 1 up.
    Out() << "selector_drag_step\tsteps=" << ASteps << "\tmean_ms=" << Ms(sum / steps.size())
          << "\tp95_ms=" << Ms(sorted[sorted.size() * 95 / 100]) << "\tmax_ms=" << Ms(sorted.back())
          << "\tgoal_ms=4\n";
}

void FolderRefill(int AFolders)
{
    AppSettings().SetScanMode(smStandard);
    // A reference to the scanner's own settings, not a copy, so the list set below outlives this
    // function unless it is emptied at the end.
    TScanSettings &settings = ScanEngine().CurrentScanner().GetScannerSettings();
    QStringList folders;
    for (int i = 0; i < AFolders; ++i)
        folders << QStringLiteral("/home/someone/Pictures/%1/Holiday %2").arg(i / 50).arg(i, 4, 10, QLatin1Char('0'));
    settings.IncludeList.Assign(folders);
    TfrStandardScan frame(ScanEngine());
    frame.resize(860, 340);
    frame.show();
    QCoreApplication::processEvents();
    std::vector<double> runs;
    QElapsedTimer clock;
    // An odd number of runs, so element 3 of the sorted seven is the true middle one.
    for (int run = 0; run < 7; ++run) {
        clock.start();
        frame.SettingsChanged();
        // repaint paints at once where update would only post a request, so the painting falls
        // inside the measured time.
        frame.repaint();
        runs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    Out() << "folder_refill\tfolders=" << AFolders << "\tmedian_ms=" << Ms(sorted[sorted.size() / 2])
          << "\tmax_ms=" << Ms(sorted.back()) << "\tgoal_ms=100\n";
    settings.IncludeList.Clear();
}

void SourceShown(const QString &APhoto, int APixels)
{
    AppSettings().SetScanMode(smFragmentSearch);
    TScanSettings &settings = ScanEngine().CurrentScanner().GetScannerSettings();
    settings.SourceImageFileName.clear();
    TfrFragmentSearch frame(ScanEngine());
    frame.resize(860, 340);
    frame.show();
    WaitUntil([&] { return !frame.IsLoading(); });

    QElapsedTimer since;
    since.start();
    qint64 last = 0, maxDelay = 0;
    QTimer tick;
    tick.setInterval(5);
    tick.setTimerType(Qt::PreciseTimer);
    // Each tick compares its distance from the one before with the 5 ms asked for: ticks at 5 and
    // 42 ms give 42 - 5 - 5 = 32 ms of lateness. The timer fires only when the event loop turns,
    // so a blocked main thread shows up in the next tick.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = since.elapsed();
        maxDelay = std::max(maxDelay, now - last - 5);
        last = now;
    });
    QElapsedTimer clock;
    clock.start();
    tick.start();
    // Called with the timer already running, so time the call itself holds the main thread counts
    // as lateness too.
    frame.ChooseSourceImage(APhoto);
    WaitUntil([&] { return !frame.IsLoading() && !frame.ImageView()->IsEmpty(); });
    // Painted before the clock is read, so ms includes it; the timer gets no turn between here and
    // its stop, so the delay figure does not.
    frame.repaint();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    tick.stop();
    const QSize screen = frame.screen() ? frame.screen()->size() : QSize();
    Out() << "source_shown\tpixels=" << APixels << "\tscreen=" << screen.width() << 'x' << screen.height()
          << "\tms=" << Ms(ms) << "\tmain_thread_max_delay_ms=" << maxDelay << "\tgoal_ms=300\n";
    settings.SourceImageFileName.clear();
}

void SourceDecode(const QString &APhoto, int APixels)
{
    TSourceImageLoader loader;
    bool done = false;
    // Success and failure both end the wait, so a failed decode does not hold it to the time
    // limit.
    QObject::connect(&loader, &TSourceImageLoader::loaded, [&] { done = true; });
    QObject::connect(&loader, &TSourceImageLoader::failed, [&] { done = true; });
    const QSize target = TfrFragmentSearch::DecodeSizeFor(QSize(3840, 2160), 1.0);
    QElapsedTimer clock;
    clock.start();
    loader.Request(APhoto, target);
    WaitUntil([&] { return done; });
    Out() << "source_decode\tpixels=" << APixels << "\tscreen=3840x2160\ttarget=" << target.width() << 'x'
          << target.height() << "\tms=" << Ms(double(clock.nsecsElapsed()) / 1e6) << "\n";
}

int UiSetupCommand(const QStringList &AArgs)
{
    TOptions o;
    if (!ParseOptions(AArgs, o))
        return 2;
    QTemporaryDir temp;
    // Comes before InitializeEngine so that the engine starts in the isolated environment. temp
    // has to outlive the measurements below, since its folder holds the photo and is removed with
    // it.
    IsolateBenchEnvironment(temp.path());
    InitializeEngine();
    const QString photo = WriteLargePhoto(temp.path(), o.Megapixels);
    // Takes the size from the file without decoding the whole picture; the figures then give the
    // real pixel count, not the megapixels asked for.
    const QSize size = QImageReader(photo).size();
    const int pixels = size.width() * size.height();

    DragSteps(o.Steps);
    FolderRefill(o.Folders);
    SourceShown(photo, pixels);
    SourceDecode(photo, pixels);
    Out().flush();
    return 0;
}

} // namespace

QF_BENCH_COMMAND("ui-setup", UiSetupCommand);
