// Ending by signal, as the program runs: SIGTERM in the middle of moving
// 2,000 files. The program under test is this test's own executable started
// a second time with "--move-child": it starts up and runs the main window
// exactly as the program does (StartApplication, RunMainWindow), with the
// results of a scan of 2,000 pairs and every duplicate moved. The 500th file
// waits in its move until the window starts to close, so the signal lands
// in the middle of the move on every run. Afterwards every file must be
// whole in exactly one place, the log's last line must say why the program
// ended, and the real program must start again (and end by signal too).
#include "app/uStartup.h"
#include "engine/scanners/uScanners.Standard.h"
#include "engine/uScanEngine.h"
#include "foundation/Common.AppRuntime.h"
#include "foundation/Common.TerminationSignals.h"
#include "foundation/uAppSettings.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "ui/MainForm.h"
#include "ui/uApplication.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStyleFactory>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kPairs = 2000;
constexpr int kHalfway = 500;

QString OriginalName(int AIndex) { return QStringLiteral("/o%1.jpg").arg(AIndex, 4, 10, QLatin1Char('0')); }
QString DuplicateName(int AIndex) { return QStringLiteral("/d%1.jpg").arg(AIndex, 4, 10, QLatin1Char('0')); }
QByteArray ContentOf(const QString &AName) { return AName.toUtf8().repeated(300); }

// --- the program under test ----------------------------------------------------

// Set when the window starts to close. Not a QSemaphore: its futex wait is
// out of ThreadSanitizer's sight.
struct TClosing {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Started = false;

    void Set()
    {
        std::lock_guard lock(Lock);
        Started = true;
        Changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(Lock);
        Changed.wait_for(lock, std::chrono::seconds(60), [this] { return Started; });
    }
} gClosing;

// A duplicate whose move is the 500th of the run waits there until the
// window starts to close: by then the signal has been handled.
class TPacedFile : public TLocalFile {
public:
    using TLocalFile::TLocalFile;
    bool MoveToFolder(const QString &AFolder, bool AKeepFolderStructure) override
    {
        const bool moved = TLocalFile::MoveToFolder(AFolder, AKeepFolderStructure);
        static std::atomic<int> count{0};
        if (++count == kHalfway) {
            std::fputs("halfway\n", stdout);
            std::fflush(stdout);
            gClosing.Wait();
        }
        return moved;
    }
};

class TCloseWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Close)
            gClosing.Set();
        return false;
    }
};

void StartMove(const QString &AFolder, const QString &ATarget)
{
    TFileList files;
    TFilePairs pairs;
    for (int i = 0; i < kPairs; ++i) {
        auto original = std::make_shared<TLocalFile>(AFolder + OriginalName(i));
        auto duplicate = std::make_shared<TPacedFile>(AFolder + DuplicateName(i));
        duplicate->SetOriginal(original);
        original->GetSimilarImages().AddOrSetValue(duplicate, 100);
        duplicate->SetIsChecked(true);
        files.push_back(original);
        files.push_back(duplicate);
        pairs.push_back({original, duplicate});
    }
    TScanEngine &engine = ScanEngine();
    engine.SetResults(std::move(files), std::move(pairs));
    MainWindow()->installEventFilter(new TCloseWatch(MainWindow()));
    if (!engine.MoveSelected(ATarget).Started())
        QCoreApplication::exit(3);
}

// Started as "<test> --move-child <folder> <target>".
int RunMoveChild(int argc, char **argv)
{
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString target = QString::fromLocal8Bit(argv[3]);
    TQuillfenApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillfen"));
    QApplication::setApplicationVersion(GetAppVersion());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    StartApplication();
    QTimer::singleShot(0, [folder, target] { StartMove(folder, target); });
    return RunMainWindow();
}

// --- the test ------------------------------------------------------------------

// The files under the test's home (its hidden folders too) named so.
QStringList FilesUnderHome(const QString &APattern)
{
    QStringList files;
    QDirIterator it(qftest::HomeDir(), {APattern}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// The program's one log file, empty when there is none or more than one.
QString LogFile()
{
    const QStringList logs = FilesUnderHome(QStringLiteral("qfn*.log"));
    return logs.size() == 1 ? logs.first() : QString();
}

QStringList LogLines() { return qftest::LogFileLines(LogFile()); }

QStringList SettingsFiles() { return FilesUnderHome(QStringLiteral("*.appsettings")); }

// This executable under the program's own name, so that the program under
// test keeps its settings (named after the executable) where the program
// does: a hard link where the folders share a file system, else a copy.
QString ProgramUnderTest()
{
    const QString folder = qftest::HomeDir() + QStringLiteral("/bin");
    const QString path = folder + QStringLiteral("/quillfen");
    QDir().mkpath(folder);
    const QString self = QCoreApplication::applicationFilePath();
    if (!QFileInfo::exists(path) &&
        ::link(QFile::encodeName(self).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::copy(self, path);
    return path;
}

// Waits until the process has ended, up to ATimeoutMs; kills it otherwise.
bool Ended(QProcess &AProcess, int ATimeoutMs)
{
    if (AProcess.waitForFinished(ATimeoutMs))
        return true;
    AProcess.kill();
    AProcess.waitForFinished(5000);
    return false;
}

} // namespace

class TEndBySignalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void handlerOnlyQueuesTheSignal()
    {
        TTerminationSignals termination;
        QVERIFY(termination.IsActive());
        QList<int> received;
        connect(&termination, &TTerminationSignals::Received, this, [&](int ASignal) { received << ASignal; });
        ::raise(SIGTERM);
        ::raise(SIGHUP);
        ::raise(SIGINT);
        // Nothing happens inside the handler: the signals arrive from the
        // event loop, in order.
        QVERIFY(received.isEmpty());
        QTRY_COMPARE(received, (QList<int>{SIGTERM, SIGHUP, SIGINT}));
        QCOMPARE(TTerminationSignals::SignalName(SIGTERM), QStringLiteral("SIGTERM"));
    }

    void sigtermDuringAMoveLosesNothing()
    {
        const QString folder = qftest::HomeDir() + QStringLiteral("/photos");
        const QString target = qftest::HomeDir() + QStringLiteral("/moved");
        for (int i = 0; i < kPairs; ++i) {
            qftest::WriteFile(folder + OriginalName(i), ContentOf(OriginalName(i)));
            qftest::WriteFile(folder + DuplicateName(i), ContentOf(DuplicateName(i)));
        }

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(ProgramUnderTest(), {QStringLiteral("--move-child"), folder, target});
        QVERIFY(child.waitForStarted(10000));
        QElapsedTimer wait;
        wait.start();
        while (!child.canReadLine() && child.state() == QProcess::Running && wait.elapsed() < 120000)
            child.waitForReadyRead(1000);
        QCOMPARE(child.readLine().trimmed(), QByteArray("halfway"));
        ::kill(pid_t(child.processId()), SIGTERM);
        QVERIFY2(Ended(child, 120000), "the program did not end after SIGTERM");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        // Every file whole, in exactly one place: the file in hand moved, the
        // rest where they were.
        int moved = 0;
        for (int i = 0; i < kPairs; ++i) {
            QCOMPARE(qftest::ReadFile(folder + OriginalName(i)), ContentOf(OriginalName(i)));
            const bool there = QFileInfo::exists(folder + DuplicateName(i));
            const bool here = QFileInfo::exists(target + DuplicateName(i));
            QVERIFY2(there != here, qPrintable(DuplicateName(i)));
            QCOMPARE(qftest::ReadFile((here ? target : folder) + DuplicateName(i)), ContentOf(DuplicateName(i)));
            moved += here ? 1 : 0;
        }
        QCOMPARE(moved, kHalfway);
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden).size(), kHalfway);

        const QStringList lines = LogLines();
        QVERIFY2(!lines.isEmpty(), qPrintable(LogFile()));
        QCOMPARE(lines.last(), QStringLiteral("[Info]: Application closed (ended by SIGTERM)"));
        QVERIFY(lines.contains(QStringLiteral("[Warning]: SIGTERM received: closing the application")));
        QVERIFY(lines.contains(QStringLiteral("[Warning]: File operation stopped after %1 files; the other files "
                                              "were left as they are")
                                   .arg(kHalfway)));
        // The settings were saved on the way out, by this version.
        const QStringList settings = SettingsFiles();
        QCOMPARE(settings.size(), 1);
        QVERIFY(qftest::ReadFile(settings[0]).contains(("AppVersion=" + GetAppVersion()).toUtf8()));

        // The program itself starts again (no question, no repair) and ends
        // by signal the same way.
        const qsizetype before = lines.size();
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(qEnvironmentVariable("QF_BINARY_DIR") + QStringLiteral("/quillfen"), {});
        QVERIFY(program.waitForStarted(10000));
        const QString started = QStringLiteral("[Info]: Starting application (normal)");
        QTRY_VERIFY_WITH_TIMEOUT(LogLines().mid(before).contains(started), 60000);
        // Up to the event loop: the window's title line follows the start line.
        QTRY_VERIFY_WITH_TIMEOUT(LogLines().size() > before + 1, 60000);
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY2(Ended(program, 60000), "the program did not end after SIGTERM");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(LogLines().last(), QStringLiteral("[Info]: Application closed (ended by SIGTERM)"));
        // It read the settings the interrupted run saved, and kept them.
        QCOMPARE(SettingsFiles(), settings);
    }
};

int main(int argc, char **argv)
{
    // The program under test lives in the test's own home and folders.
    if (argc == 4 && qstrcmp(argv[1], "--move-child") == 0)
        return RunMoveChild(argc, argv);
    qftest::IsolateEnvironment();
    QApplication app(argc, argv);
    TEndBySignalTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_EndBySignal.moc"
