// quillfen-bench ui-settings-window [--runs N]
// Opens the settings window N times (default 20) as the main window does
// (settings saved, window built, shown and painted) and reports the time
// from the call to the first paint:
//   settings_window<TAB>runs=N<TAB>first_ms=X<TAB>median_ms=X<TAB>max_ms=X
//
// quillfen-bench ui-support-archive [--mb N]
// Writes N MB (default 200) of log files, presses "Prepare data" in the
// settings window and keeps the main thread's event loop running with a
// 1 ms timer until the archive is done; the largest gap between two ticks
// is the longest the window stood still, and the gaps over 50 ms are
// counted. The same is then measured for as long with nothing to do: on a
// shared machine the idle figures show what the scheduler alone costs.
//   support_archive<TAB>log_mb=N<TAB>files=F<TAB>seconds=X<TAB>archive_mb=Y<TAB>max_stall_ms=Z
//          <TAB>stalls_over_50ms=K<TAB>idle_max_stall_ms=Z<TAB>idle_stalls_over_50ms=K
//
// Both run on the offscreen platform (unless a display is there) with HOME and the XDG folders in a
// temporary folder, so the user's settings and logs are never touched.
#include "BenchCommand.h"

#include "dialogs/AppSettingsForm.h"
#include "engine/uEngineStartup.h"
#include "foundation/Common.AppLog.h"
#include "foundation/uAppSettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

void IsolateHome(const QString &ARoot)
{
    const QByteArray base = QFile::encodeName(ARoot);
    const std::pair<const char *, const char *> dirs[] = {
        {"HOME", ""}, {"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_STATE_HOME", "/.local/state"}, {"XDG_CACHE_HOME", "/.cache"},
    };
    for (const auto &[name, sub] : dirs) {
        const QByteArray value = base + sub;
        QDir().mkpath(QFile::decodeName(value));
        setenv(name, value.constData(), 1);
    }
}

int OptionValue(const QStringList &AArgs, const QString &AName, int ADefault)
{
    const qsizetype at = AArgs.indexOf(AName);
    return at >= 0 && at + 1 < AArgs.size() ? AArgs[at + 1].toInt() : ADefault;
}

int SettingsWindow(const QStringList &AArgs)
{
    QTemporaryDir temp;
    IsolateHome(temp.path());
    AppLog().Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), temp.path() + QStringLiteral("/logs"), 0,
                        TLogLevel::All);
    InitializeEngine();
    AppSettings();
    const int runs = std::max(1, OptionValue(AArgs, QStringLiteral("--runs"), 20));
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        AppSettings().SaveSettings();
        auto form = std::make_unique<TSettingsForm>();
        form->show();
        QCoreApplication::processEvents();
        form->repaint();
        times.push_back(clock.nsecsElapsed() / 1e6);
        form.reset();
        QCoreApplication::processEvents();
    }
    const double first = times.front();
    std::sort(times.begin(), times.end());
    QTextStream(stdout) << "settings_window\truns=" << runs << "\tfirst_ms=" << QString::number(first, 'f', 1)
                        << "\tmedian_ms=" << QString::number(times[times.size() / 2], 'f', 1)
                        << "\tmax_ms=" << QString::number(times.back(), 'f', 1) << "\n";
    return 0;
}

// Watches the main thread's event loop through a 1 ms timer: the largest
// gap between two ticks and the number of gaps over 50 ms.
struct TStallMeter {
    QTimer Ticker;
    QElapsedTimer SinceTick;
    qint64 MaxNs = 0;
    int Over50 = 0;
    TStallMeter()
    {
        Ticker.setTimerType(Qt::PreciseTimer);
        Ticker.setInterval(1);
        QObject::connect(&Ticker, &QTimer::timeout, [this] {
            const qint64 gap = SinceTick.nsecsElapsed();
            MaxNs = std::max(MaxNs, gap);
            Over50 += gap > 50000000;
            SinceTick.restart();
        });
        SinceTick.start();
        Ticker.start();
    }
    void Stop() { Ticker.stop(); }
};

// Log-like UTF-16LE text that compresses about as well as real logs.
QByteArray LogText(qint64 ABytes, int ASeed)
{
    QString text;
    text.reserve(int(ABytes / 2) + 200);
    quint32 state = 2463534242u + quint32(ASeed);
    while (text.size() * 2 < ABytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        text += QStringLiteral("12:%1:%2   #%3    [Info]: Analyzing /home/anna/Pictures/%4/IMG_%5.jpg\n")
                    .arg(state % 60, 2, 10, QLatin1Char('0'))
                    .arg((state >> 6) % 60, 2, 10, QLatin1Char('0'))
                    .arg(140000 + (state >> 12) % 16, -10)
                    .arg(2010 + (state >> 16) % 15)
                    .arg((state >> 3) % 100000, 5, 10, QLatin1Char('0'));
    }
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2).left(ABytes & ~qint64(1));
}

int SupportArchive(const QStringList &AArgs)
{
    QTemporaryDir temp;
    IsolateHome(temp.path());
    const QString logs = temp.path() + QStringLiteral("/logs");
    AppLog().Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), logs, 0, TLogLevel::All);
    InitializeEngine();
    AppSettings().SaveSettings();

    const int megabytes = std::max(1, OptionValue(AArgs, QStringLiteral("--mb"), 200));
    constexpr qint64 FileBytes = 5 * 1024 * 1024;
    const int files = int((qint64(megabytes) * 1024 * 1024 + FileBytes - 1) / FileBytes);
    for (int i = 0; i < files; ++i) {
        QFile file(logs + QStringLiteral("/%1qfn2025-%2-%3.log")
                              .arg(i % 3 == 0 ? QStringLiteral("old/") : QString())
                              .arg(1 + i / 28, 2, 10, QLatin1Char('0'))
                              .arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (!file.open(QIODevice::WriteOnly) || file.write(LogText(FileBytes, i)) != FileBytes)
            return 1;
    }

    const QString documents = temp.path() + QStringLiteral("/Documents");
    SettingsFormServices().DocumentsFolder = [documents] { return documents; };
    SettingsFormServices().RevealFile = [](const QString &) {};
    TSettingsForm form;
    form.show();
    QCoreApplication::processEvents();

    TSupportArchiveResult result;
    QEventLoop loop;
    QObject::connect(&form, &TSettingsForm::supportDataPrepared, &loop, [&](const TSupportArchiveResult &r) {
        result = r;
        loop.quit();
        // A failure opens a message box; close it so the run ends.
        QTimer::singleShot(0, [] {
            if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                modal->reject();
        });
    });
    QElapsedTimer clock;
    clock.start();
    TStallMeter busy;
    // The click itself runs on the main thread too and is part of the stall.
    form.Support->btnPrepareData->click();
    loop.exec();
    busy.Stop();
    const qint64 busyMs = clock.elapsed();
    TStallMeter idle;
    QTimer::singleShot(int(busyMs), &loop, &QEventLoop::quit);
    loop.exec();
    idle.Stop();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!result.Ok) {
        QTextStream(stderr) << "support archive failed: " << result.Error << "\n";
        return 1;
    }
    QTextStream(stdout) << "support_archive\tlog_mb=" << megabytes << "\tfiles=" << files
                        << "\tseconds=" << QString::number(seconds, 'f', 2) << "\tarchive_mb="
                        << QString::number(QFileInfo(result.ArchivePath).size() / 1048576.0, 'f', 1)
                        << "\tmax_stall_ms=" << QString::number(busy.MaxNs / 1e6, 'f', 1)
                        << "\tstalls_over_50ms=" << busy.Over50 << "\tidle_max_stall_ms="
                        << QString::number(idle.MaxNs / 1e6, 'f', 1) << "\tidle_stalls_over_50ms=" << idle.Over50
                        << "\n";
    return 0;
}

} // namespace

QF_BENCH_COMMAND("ui-settings-window", SettingsWindow);
QF_BENCH_COMMAND("ui-support-archive", SupportArchive);
