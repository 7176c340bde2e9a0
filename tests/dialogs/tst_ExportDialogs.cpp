// The Export menu's commands and the scan-file import as the main window
// calls them: the file dialogs' proposals, writing as a job and opening the
// result in its finish step, failures shown with the log link, the refusal
// during a scan, and an import that switches the scan mode.
#include "dialogs/uExportDialogs.h"
#include "engine/ResultsFixture.h"
#include "engine/uSettingsLinks.h"
#include "foundation/Common.Jobs.h"
#include "foundation/uAppSettings.h"
#include "foundation/widgets/uAppDialog.h"
#include "support/LogCapture.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "support/UpdateSigning.h"
#include "dialogs/ResultDialogFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThread>

#include <optional>

namespace {

// What a message dialog showed; it is closed with its first button.
struct TShownMessage {
    // The text of the dialog's txtBody label. It stays empty when no dialog was answered, so
    // comparing it with the expected text also fails when the message never came.
    QString Text;
    // Filled by AnswerNextMessage only; AnswerNextAppDialog leaves it false, whatever the dialog
    // showed.
    bool ViewLog = false;
    bool Shown = false;
};

// Has to be called before the command that shows the message, because a modal dialog holds the
// caller until it is closed. AShown is captured by reference and must still exist when the dialog
// comes up.
void AnswerNextMessage(TShownMessage &AShown)
{
    qftest::WhenModal([&AShown](QWidget *AModal) {
        auto *dialog = qobject_cast<TAppDialog *>(AModal);
        // A failed check leaves only this lambda, not the test function. AShown then keeps its
        // initial values and the dialog is not clicked.
        QVERIFY2(dialog, AModal->metaObject()->className());
        AShown.Shown = true;
        AShown.Text = dialog->findChild<QLabel *>(QStringLiteral("txtBody"))->text();
        // Visibility is read before the click below, since a closed dialog has no visible children
        // and the answer would be false for every message.
        AShown.ViewLog = dialog->findChild<QPushButton *>(QStringLiteral("txtViewLog"))->isVisible();
        dialog->Buttons().first()->click();
    });
}

// Like AnswerNextMessage, for a message that may show under the busy window.
void AnswerNextAppDialog(TShownMessage &AShown)
{
    // Polls all top-level widgets instead of asking for the active modal one, which may be the
    // busy window. The timer has no parent and goes away only after it has answered a dialog, so
    // AShown must live until then.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, &AShown] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<TAppDialog *>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            // Stopped before the click, so that no later tick handles the same dialog again. The
            // timer is inside its own timeout signal here, hence deleteLater and not delete.
            timer->stop();
            timer->deleteLater();
            AShown.Shown = true;
            AShown.Text = dialog->findChild<QLabel *>(QStringLiteral("txtBody"))->text();
            dialog->Buttons().first()->click();
            return;
        }
    });
    timer->start(10);
}

// What a command hands its completion; empty until it ran.
template <typename T>
struct TDone {
    // The optional tells "not completed yet" from a completion with false or with an empty list,
    // which are both valid results of a refused or failed command.
    std::optional<T> Value;
    std::function<void(T)> Hook()
    {
        // The returned function keeps the address of this object, so a TDone must neither be moved
        // nor go out of scope before the command has completed.
        return [this](T AValue) { Value = std::move(AValue); };
    }
};

// Long enough for a loaded machine; a deadlock fails instead of hanging.
constexpr int DoneTimeoutMs = 20000;

QString FormatRow(TExportDataFormat AFormat)
{
    // The extension comes without its dot: the callers put the dot in themselves, as in "results."
    // + "csv". It serves both to build file names and as the expected suffix.
    return ExportDefaultExtension(AFormat);
}

// A second mode's scanner, so that a scan file can switch modes.
qftest::TDialogScanner &ComparisonScanner()
{
    // The static initialiser runs once, so the mode is registered with the engine a single time
    // however often this is called. The factory returns the same shared scanner each time, which
    // lets a test and the engine work on one object.
    static const std::shared_ptr<qftest::TDialogScanner> scanner = [] {
        auto made = std::make_shared<qftest::TDialogScanner>();
        made->Name = QStringLiteral("FolderComparison");
        ScanEngine().AddScanner(smFolderComparison, [made] { return made; });
        return made;
    }();
    return *scanner;
}

} // namespace

// Lets the enum travel through QVariant, which the test tables need for a column of this type and
// for QFETCH. The macro has to stand at global scope, before the first use of the type.
Q_DECLARE_METATYPE(TExportDataFormat)

class TestExportDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<QMainWindow> FMain;
    qftest::TLogCapture FLog;
    // Shared by all tests and removed with this object. Tests that need a blocking file therefore
    // use names of their own, such as "plain" and "plain2".
    QTemporaryDir FTemp;
    // Kept because the handler is a lambda connected without a context object: nothing but an
    // explicit disconnect ends that connection while the engine lives.
    QMetaObject::Connection FModeFollower;
    resultsfixture::TResultsFixture FResults;
    // Every request the file dialog hook received since the last init, in order. Tests use its
    // size to prove how often a dialog was asked for.
    QList<TFileDialogRequest> FRequests;
    QString FAnswer; // what the file dialog answers
    TJobs FJobs;     // the commands' jobs, as the main window owns them

    QString Temp(const QString &AName) const { return FTemp.filePath(AName); }

private Q_SLOTS:
    void initTestCase()
    {
        // As the application starts: the settings follow the engine.
        LinkSettingsToEngine(ScanEngine());
        // Called for its side effect: the second mode must be registered before a scan file can
        // switch to it.
        ComparisonScanner();
        qftest::DialogScanner().Reset();
        // The main window's handler of scan-mode changes.
        FModeFollower = QObject::connect(&ScanEngine().Events(), &TScanEngineEvents::scanModeChanging,
                                         [](TChangeScanModeEvent AEvent) { FollowScanModeChange(AEvent); });
        FLog.Start(qftest::HomeDir() + QStringLiteral("/logs/"));
        FMain = qftest::ShowMainWindow();
        // Replaces the real file dialogs for all tests here. The request is recorded first and
        // FAnswer is read at the time of the call, so a test can change the answer between two
        // commands.
        FileDialogHook() = [this](const TFileDialogRequest &ARequest) {
            FRequests << ARequest;
            return FAnswer;
        };
        FResults = resultsfixture::MakeResults();
        // The export tests need results in the engine. Tests that replace them load this same
        // fixture again at their end.
        resultsfixture::Load(ScanEngine(), FResults);
    }
    void cleanupTestCase()
    {
        QObject::disconnect(FModeFollower);
        ScanEngine().SetResults({}, {});
        FMain.reset();
    }
    void init()
    {
        // Without this the checks for exactly one request would also count those of earlier tests.
        // The empty FAnswer makes a cancelled dialog the default for each test.
        FRequests.clear();
        FAnswer.clear();
        FLog.Mark();
    }

    void exportProposal_data()
    {
        QTest::addColumn<TExportDataFormat>("format");
        QTest::addColumn<QString>("filter");
        QTest::newRow("txt") << TExportDataFormat::dfTXT << "Text files (*.txt)";
        QTest::newRow("csv") << TExportDataFormat::dfCSV << "Comma separated values (*.csv)";
        QTest::newRow("html") << TExportDataFormat::dfHTML << "HTML files (*.html)";
        QTest::newRow("xls") << TExportDataFormat::dfXLS << "Excel worksheets (*.xls)";
        QTest::newRow("xlsx") << TExportDataFormat::dfXLSX << "Excel 2007+ worksheets (*.xlsx)";
    }
    // The dialog proposes "exportYYYYMMDD-HHMMSS.ext" of now; cancelling
    // writes and opens nothing.
    void exportProposal()
    {
        QFETCH(TExportDataFormat, format);
        // Must exist before the command starts, as it collects in Opened what the command would
        // otherwise hand to the desktop.
        qftest::TRecordingOpener opener;
        // One second of margin on either side keeps the time check from depending on when exactly
        // the name was made.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        TDone<bool> done;
        ExportResults(FJobs, format, done.Hook());
        QTRY_VERIFY_WITH_TIMEOUT(done.Value.has_value(), DoneTimeoutMs);
        // The completion runs for a cancelled dialog too, with false. Waiting for a value first is
        // what separates this from a command that never answered.
        QVERIFY(!*done.Value);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        QCOMPARE(FRequests.size(), 1);
        const TFileDialogRequest &request = FRequests.first();
        QVERIFY(request.Save);
        QCOMPARE(request.ObjectName, QStringLiteral("dlgExport"));
        QTEST(request.Filter, "filter");
        QCOMPARE(request.DefaultSuffix, FormatRow(format));
        const QRegularExpression name(QStringLiteral("^export(\\d{8}-\\d{6})\\.") + FormatRow(format) +
                                      QLatin1Char('$'));
        const QRegularExpressionMatch match = name.match(request.ProposedName);
        QVERIFY2(match.hasMatch(), qPrintable(request.ProposedName));
        const QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        // The name holds whole seconds only, so the milliseconds are taken off the lower bound.
        // Started at 12:00:05.700, before is 12:00:04.700 and the bound 12:00:04.000; a stamp of
        // 12:00:05 lies between it and after.
        QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);
        QVERIFY(opener.Opened.isEmpty());
    }

    // The same five formats; the filter column is simply not fetched here.
    void exportWritesAndOpens_data() { exportProposal_data(); }
    void exportWritesAndOpens()
    {
        QFETCH(TExportDataFormat, format);
        qftest::TRecordingOpener opener;
        FAnswer = Temp(QStringLiteral("results.") + FormatRow(format));
        TDone<bool> done;
        ExportResults(FJobs, format, done.Hook());
        QTRY_VERIFY_WITH_TIMEOUT(done.Value.has_value(), DoneTimeoutMs);
        QVERIFY(*done.Value);
        QVERIFY(QFileInfo(FAnswer).size() > 0);
        QCOMPARE(opener.Opened, QList<QUrl>{QUrl::fromLocalFile(FAnswer)});
        // Only CSV is searched for a file name of the fixture. For the other formats the test is
        // content with a file that is not empty.
        if (format == TExportDataFormat::dfCSV)
            QVERIFY(qftest::ReadFile(FAnswer).contains("IMG_0001 (1).jpg"));
    }

    // A failed export is shown with the log link and nothing is opened.
    void exportFailureIsShown()
    {
        // A path below a regular file cannot be created, whatever rights the user has, so the
        // export fails on every machine without touching permissions.
        qftest::WriteFile(Temp(QStringLiteral("plain")), "a file, not a folder");
        FAnswer = Temp(QStringLiteral("plain/out.txt"));
        qftest::TRecordingOpener opener;
        TShownMessage shown;
        // Armed before the export, since the message comes up while the event loop is waiting for
        // done below.
        AnswerNextMessage(shown);
        TDone<bool> done;
        ExportResults(FJobs, TExportDataFormat::dfTXT, done.Hook());
        QTRY_VERIFY_WITH_TIMEOUT(done.Value.has_value(), DoneTimeoutMs);
        QVERIFY(!*done.Value);
        QVERIFY(shown.Shown);
        QCOMPARE(shown.Text, QStringLiteral("The results could not be exported to %1.").arg(FAnswer));
        QVERIFY(shown.ViewLog);
        QVERIFY(opener.Opened.isEmpty());
        QCOMPARE(FLog.Count(QStringLiteral("[Error]: Failed to export data to TXT: ") + FAnswer), 1);
    }

    // Saved and imported again, every path comes back as it was.
    void saveAndImport()
    {
        // Letters outside ASCII test the encoding on the way through the file; the blank,
        // semicolon and equals sign test that characters common as separators are not taken for
        // such.
        const QStringList paths{QStringLiteral("/Bilder/Ölgemälde.jpg"), QStringLiteral("/写真/猫.png"),
                                QStringLiteral("/a b/c;d=e.jpg")};
        TFileList files;
        for (const QString &path : paths)
            files.push_back(std::make_shared<TTestFile>(path));
        // Replaces the fixture's results, so the saved file holds just these three paths. The last
        // line of the test puts the fixture back for those that follow.
        ScanEngine().SetResults(files, {});

        // No test creates the folder "kept", so saving has to make it before it can write.
        FAnswer = Temp(QStringLiteral("kept/scan.scandata"));
        TDone<bool> saved;
        SaveScan(FJobs, saved.Hook());
        QTRY_VERIFY_WITH_TIMEOUT(saved.Value.has_value(), DoneTimeoutMs);
        QVERIFY(*saved.Value);
        QCOMPARE(FRequests.size(), 1);
        QCOMPARE(FRequests[0].ObjectName, QStringLiteral("dlgSaveScan"));
        QCOMPARE(FRequests[0].Filter, QStringLiteral("QFN scan data (*.scandata)"));
        QCOMPARE(FRequests[0].DefaultSuffix, QStringLiteral("scandata"));
        QVERIFY2(QRegularExpression(QStringLiteral("^qfn\\d{8}-\\d{6}\\.scandata$")).match(FRequests[0].ProposedName).hasMatch(),
                 qPrintable(FRequests[0].ProposedName));

        FAnswer = Temp(QStringLiteral("kept/scan.scandata"));
        // Asking for the file and importing it are two steps: this call returns the chosen path
        // directly, and only ImportScanFile below runs as a job. The request is the second one,
        // hence index 1.
        QCOMPARE(AskImportScanFile(), FAnswer);
        QVERIFY(!FRequests[1].Save);
        QCOMPARE(FRequests[1].ObjectName, QStringLiteral("dlgImportScan"));
        QCOMPARE(FRequests[1].Caption, QStringLiteral("Import..."));
        TDone<QStringList> imported;
        ImportScanFile(FJobs, FAnswer, imported.Hook());
        QTRY_VERIFY_WITH_TIMEOUT(imported.Value.has_value(), DoneTimeoutMs);
        // Compares the order of the paths as well as their spelling.
        QCOMPARE(*imported.Value, paths);
        resultsfixture::Load(ScanEngine(), FResults);
    }

    void saveFailureIsShown()
    {
        // Again a file where a folder is needed, so neither creating the folder nor writing can
        // succeed.
        qftest::WriteFile(Temp(QStringLiteral("plain2")), "a file, not a folder");
        FAnswer = Temp(QStringLiteral("plain2/scan.scandata"));
        TShownMessage shown;
        AnswerNextMessage(shown);
        TDone<bool> saved;
        SaveScan(FJobs, saved.Hook());
        QTRY_VERIFY_WITH_TIMEOUT(saved.Value.has_value(), DoneTimeoutMs);
        QVERIFY(!*saved.Value);
        QCOMPARE(shown.Text, QStringLiteral("The scan could not be saved to %1.").arg(FAnswer));
        QVERIFY(shown.ViewLog);
        QCOMPARE(FLog.Count(QStringLiteral("[Error]: Failed to save scan")), 1);
    }

    void importProblems_data()
    {
        QTest::addColumn<QByteArray>("content"); // "" for a scan file without paths
        QTest::addColumn<QString>("message");
        QTest::newRow("no paths") << QByteArray() << "There is nothing to import from the selected file";
        QTest::newRow("not a scan file") << QByteArray("PK\x03\x04 certainly not zlib")
                                         << "The selected file could not be read as a scan file.";
    }
    void importProblems()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString file = Temp(QStringLiteral("problem.scandata"));
        // An empty content selects a well-formed scan file with a settings block but no paths; any
        // other content is written raw. The two rows thus reach different messages: readable but
        // empty, and unreadable.
        if (content.isEmpty())
            WriteScanData(file, QByteArray("[General]\nSettingsVersion=7.0.0\n"), {});
        else
            qftest::WriteFile(file, content);
        TShownMessage shown;
        AnswerNextMessage(shown);
        TDone<QStringList> imported;
        ImportScanFile(FJobs, file, imported.Hook());
        QTRY_VERIFY_WITH_TIMEOUT(imported.Value.has_value(), DoneTimeoutMs);
        // A failed import completes with an empty list, the same value as a refused one. Only the
        // message tells the cases apart.
        QCOMPARE(*imported.Value, QStringList());
        QCOMPARE(shown.Text, message);
        QVERIFY(shown.ViewLog);
    }

    // A scan file of another mode switches to that mode; the folders of the
    // mode left, never saved before, are still there when the user returns.
    void importSwitchingModeKeepsFoldersOfModeLeft()
    {
        // A precondition: the switch is only proven when the import starts from the standard mode.
        QCOMPARE(ScanEngine().ScanMode(), smStandard);
        // A reference into the scanner's own settings, so the check at the end reads what the
        // scanner holds after both mode changes, not a copy made now.
        TScanSettings &standard = qftest::DialogScanner().GetScannerSettings();
        standard.IncludeList.Assign({QStringLiteral("/kept/one"), QStringLiteral("/kept/two")});

        QBuffer block;
        block.open(QIODevice::ReadWrite);
        // The scan file is built from the current settings, so the mode is all that differs from
        // what the application has now.
        AppSettings().SaveToStream(&block, TTextEncoding::Utf8);
        QByteArray settings = block.data();
        // QByteArray::replace does nothing when the text is absent. Without this check the file
        // would keep the old mode and the test would fail later for an unclear reason.
        QVERIFY(settings.contains("ScanMode=0"));
        settings.replace("ScanMode=0", "ScanMode=2");
        const QString file = Temp(QStringLiteral("comparison.scandata"));
        WriteScanData(file, settings, {QStringLiteral("/x/a.jpg")});

        TDone<QStringList> imported;
        ImportScanFile(FJobs, file, imported.Hook());
        QTRY_VERIFY_WITH_TIMEOUT(imported.Value.has_value(), DoneTimeoutMs);
        QCOMPARE(*imported.Value, QStringList{QStringLiteral("/x/a.jpg")});
        QCOMPARE(ScanEngine().ScanMode(), smFolderComparison);
        // Going back is what brings the folders into question. They were set directly on the
        // scanner and never saved by the test, so it depends on the handler connected in
        // initTestCase to keep them through the change.
        ScanEngine().SetScanMode(smStandard);
        QCOMPARE(standard.IncludeList.Items(), (QStringList{QStringLiteral("/kept/one"), QStringLiteral("/kept/two")}));
        standard.IncludeList.Clear();
    }

    // While a scan runs, every command says why it does nothing.
    void refusedWhileScanning()
    {
        // Starts at zero, so each image load blocks in acquire. That holds the scan in its
        // processing state for as long as the refusals are checked.
        QSemaphore latch;
        qftest::TDialogScanner &scanner = qftest::DialogScanner();
        scanner.FilesOf[QStringLiteral("/photos")] = {QStringLiteral("/photos/a.jpg"), QStringLiteral("/photos/b.jpg")};
        scanner.Loader = [&latch](const IFilePtr &, QImage &) {
            latch.acquire();
            return false;
        };
        scanner.GetScannerSettings().IncludeList.Assign({QStringLiteral("/photos")});
        ScanEngine().Start();
        // The start does not have to reach this state at once. Commands given earlier might meet
        // another status and prove nothing about a running scan.
        QTRY_VERIFY(ScanEngine().Status() == ssProcessing);

        // A refused command completes at once.
        const std::function<void()> commands[] = {
            [this] {
                TDone<bool> done;
                ExportResults(FJobs, TExportDataFormat::dfCSV, done.Hook());
                // Checked without waiting for the event loop: the completion has to have run by
                // the time the command returns.
                QVERIFY(done.Value.has_value() && !*done.Value);
            },
            [this] {
                TDone<bool> done;
                SaveScan(FJobs, done.Hook());
                QVERIFY(done.Value.has_value() && !*done.Value);
            },
            [] { QVERIFY(AskImportScanFile().isEmpty()); },
            [this] {
                TDone<QStringList> done;
                ImportScanFile(FJobs, Temp("any.scandata"), done.Hook());
                QVERIFY(done.Value.has_value() && done.Value->isEmpty());
            }};
        for (const auto &command : commands) {
            // Each command gets a fresh record and its own answer, so a command that stays silent
            // cannot pass on the text of the one before.
            TShownMessage shown;
            AnswerNextMessage(shown);
            command();
            QCOMPARE(shown.Text, QStringLiteral("This is not possible while a scan or a file operation is running."));
        }
        QVERIFY(FRequests.isEmpty()); // no file dialog was shown

        // One permit for each of the two files. With fewer, a loader would stay blocked and the
        // wait below would run out.
        latch.release(2);
        QVERIFY(ScanEngine().WaitForScan(10000));
        // The loader refers to the local latch and must be gone before this function returns; it
        // is taken away only after the scan has ended, when no load can be using it.
        scanner.Loader = nullptr;
        scanner.GetScannerSettings().IncludeList.Clear();
        resultsfixture::Load(ScanEngine(), FResults);
    }

    // The event loop runs while the job's worker writes; a busy window shows
    // when it takes a while, and it cannot be closed before the work is done.
    void busyIndicator()
    {
        // Counts on the main thread. Work of 800 ms leaves room for about 80 ticks of 10 ms, and
        // the test asks for 30, so a slow machine passes while a blocked event loop does not.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(10);
        QString busyWindow;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&busyWindow] {
            // Only the first modal window is noted and sent Escape; the check for an empty name
            // keeps later ticks from doing it again.
            if (QWidget *modal = QApplication::activeModalWidget(); modal && busyWindow.isEmpty()) {
                busyWindow = modal->objectName();
                QTest::keyClick(modal, Qt::Key_Escape); // refused
            }
        });
        probe.start(20);
        // Atomic because the worker writes it and the test thread reads it. Both flags are shared
        // with the lambdas, so they stay valid if a failed check ends the test before the job.
        auto onWorker = std::make_shared<std::atomic<bool>>(false);
        auto finished = std::make_shared<bool>(false);
        RunWithBusyIndicator(
            FJobs, QStringLiteral("Export to TXT"), QStringLiteral("Exporting ..."),
            [onWorker] {
                *onWorker = QThread::currentThread() != qApp->thread();
                // Long enough for the busy window to appear and for the probe, which looks every
                // 20 ms, to find it.
                QThread::msleep(800);
            },
            [finished] { *finished = true; });
        QTRY_VERIFY_WITH_TIMEOUT(*finished, DoneTimeoutMs);
        QVERIFY(*onWorker);
        QCOMPARE(busyWindow, QStringLiteral("fmBusy"));
        QVERIFY2(ticks >= 30, qPrintable(QString::number(ticks)));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // No nested event loop: the command returns while its work is held, the
    // caller's event loop goes on, and until the finish step the input is
    // blocked and a second command refused.
    void commandReturnsBeforeItsWorkEnds()
    {
        // A window of its own that takes typed text. It shows from the outside whether input is
        // blocked, as its text changes only when key presses get through.
        QLineEdit probe;
        probe.setObjectName(QStringLiteral("edtProbe"));
        probe.setAccessibleName(QStringLiteral("Probe"));
        probe.show();
        // Shared with the job, which may outlive a failed check.
        auto latch = std::make_shared<QSemaphore>();
        auto finished = std::make_shared<bool>(false);
        auto workEnded = std::make_shared<std::atomic<bool>>(false);
        RunWithBusyIndicator(
            FJobs, QStringLiteral("Export to TXT"), QStringLiteral("Exporting ..."),
            [latch, workEnded] {
                // Bounded by the same timeout as the checks, so the worker is not stuck forever
                // when a check fails before the latch is released.
                latch->tryAcquire(1, DoneTimeoutMs);
                *workEnded = true;
            },
            [finished] { *finished = true; });
        // Read right after the call, before any event is handled. A command that waited for its
        // work inside would have ended it by now.
        QVERIFY(!*workEnded);
        QVERIFY(!*finished);

        bool ticked = false;
        // A zero timer fires only when events are processed, so ticked becomes true only if the
        // event loop runs while the work is still held.
        QTimer::singleShot(0, this, [&ticked] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, DoneTimeoutMs);
        QTest::keyClicks(&probe, QStringLiteral("ab"));
        QCOMPARE(probe.text(), QString());
        TShownMessage shown;
        AnswerNextAppDialog(shown);
        // The check itself shows the refusal and returns false. Its dialog is answered by the
        // polling helper armed just before.
        QVERIFY(!ResultCommandsAllowed());
        QCOMPARE(shown.Text, QStringLiteral("This is not possible while a scan or a file operation is running."));
        // Checked again after the refusal: the earlier results count only if the work was still
        // held all that time.
        QVERIFY(!*workEnded);
        QVERIFY(!*finished);

        latch->release();
        QTRY_VERIFY_WITH_TIMEOUT(*finished, DoneTimeoutMs);
        QVERIFY(*workEnded);
        // The same keys now arrive. This also proves that the empty text before came from the
        // blocked input and not from a probe that takes no keys.
        QTest::keyClicks(&probe, QStringLiteral("ab"));
        QCOMPARE(probe.text(), QStringLiteral("ab"));
        // Waited for instead of compared at once, since the busy window may close a little after
        // the finish step has run.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeModalWidget(), nullptr, DoneTimeoutMs);
    }
};

// Provides the main function for the test. The moc include after it is needed because a class with
// Q_OBJECT is defined in a source file and not in a header.
QF_TEST_WIDGETS_MAIN(TestExportDialogs)
#include "tst_ExportDialogs.moc"
