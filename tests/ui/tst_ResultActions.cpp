// The result actions of the main window, command by command: what each does
// with nothing checked, the questions it asks and what each answer does,
// the run it hands to the engine, a refusal of the engine shown to the user,
// and every action held back while a scan or a file operation runs.
#include "MainFormFixture.h"
#include "engine/uScanEngine.h"
#include "engine/uSearchFilter.h"
#include "foundation/Common.IniFile.h"
#include "support/DeadlockGuard.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"
#include "ui/uFadeOverlay.h"
#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QTimer>
#include <QToolButton>

using namespace mainformfixture;
using namespace resultsfixture;
using qftest::TDialogAnswer;
using qftest::TDialogDriver;

namespace {

// Every operation progress the engine announces, as it announces it.
struct TProgressRecorder : qftest::TSignalRecorder<TOperationProgress> {
    // The recorder attaches to the engine's shared event object when it is constructed, so a test
    // creates it right before the command it watches. Messages of earlier runs, such as the ones
    // DrainUndo starts, then stay out of Seen.
    TProgressRecorder() : TSignalRecorder(&ScanEngine().Events(), &TScanEngineEvents::operationProgress) {}
};

// The runs the engine started, as "operation:processed/failed" of their
// final messages, in order.
QStringList Runs(const TProgressRecorder &ARecorder)
{
    // One run sends several messages, and just the one with status osDone becomes an entry, so a
    // run that was started but has not ended is missing from this list. Tests that want no run at
    // all therefore check that Count() of the recorder is 0 instead of relying on an empty list.
    QStringList runs;
    for (const auto &m : ARecorder.Seen)
        if (m.Value.Status == osDone)
            runs << QStringLiteral("%1%2:%3/%4")
                        .arg(m.Value.IsUndo ? QStringLiteral("undo ") : QString())
                        .arg(int(m.Value.Operation))
                        .arg(m.Value.TotalCount)
                        .arg(m.Value.ErrorCount);
    return runs;
}

QString Run(TOperation AOperation, int AProcessed, int AFailed, bool AUndo = false)
{
    // Must produce the same format as Runs() above, since the tests compare the two strings
    // directly. Run(opMove, 2, 2) gives the number of opMove followed by ":2/2", and an undone run
    // carries "undo " in front of the same text.
    return QStringLiteral("%1%2:%3/%4")
        .arg(AUndo ? QStringLiteral("undo ") : QString())
        .arg(int(AOperation))
        .arg(AProcessed)
        .arg(AFailed);
}

template <class W>
W *Child(QDialog *ADialog, const char *AName)
{
    // The name is logged before the null pointer goes back: callers use the result at once, so the
    // warning is what tells which control was not found. Calls that pass the window by reference
    // do not use this overload, which takes a dialog pointer.
    W *w = ADialog->findChild<W *>(QString::fromLatin1(AName));
    if (!w)
        qWarning("no %s in %s", AName, qPrintable(ADialog->objectName()));
    return w;
}

// Answers of the delete confirmation.
TDialogAnswer DeleteAnswer(const QString &AOption)
{
    // Button number 0 together with a function means that the function answers the dialog itself.
    // AOption is the object name of the radio button to choose and is captured by value, because
    // the answer runs long after this call has returned.
    return {0, false, [AOption](QDialog *ADialog) {
                ADialog->findChild<QRadioButton *>(AOption)->click();
                Child<QPushButton>(ADialog, "btnYes")->click();
            }};
}

TDialogAnswer MoveAnswer(const QString &AFolder)
{
    // The folder is typed into the edit field before the continue button is clicked, as the click
    // is what ends the dialog. AFolder is copied into the function for the same reason as in
    // DeleteAnswer.
    return {0, false, [AFolder](QDialog *ADialog) {
                Child<QLineEdit>(ADialog, "edMoveDups")->setText(AFolder);
                Child<QPushButton>(ADialog, "btnContinue")->click();
            }};
}

// Closes any dialog the way Escape does.
const TDialogAnswer kEscape{0, false, nullptr};

// A result file whose Trash move waits until the test lets it go on.
class TSlowFile : public TTestFile {
public:
    using TTestFile::TTestFile;
    bool DeleteOrTrash(bool, TTrashFallback) override
    {
        // Released before the wait, so a test that sees a permit in Started knows the operation
        // has reached this file and now stands still. In the opposite order the test and the file
        // would wait for each other.
        Started.release();
        // The wait is bounded, so a test that fails before releasing Proceed does not leave the
        // operation blocked for good: after the scaled 20 seconds the call returns false. Once the
        // test has released a permit it returns true, and the run counts the file as done without
        // a failure.
        return Proceed.tryAcquire(1, qftest::ScaledMs(20000));
    }
    // Both semaphores start without permits. A permit released early is kept until it is taken, so
    // it does not matter whether the test or the operation gets to its side first.
    QSemaphore Started, Proceed;
};

} // namespace

// Drives a real main window against the one engine and the one settings object shared by all the
// tests here. The window is new for each test row, while engine and settings outlive it, so init()
// sets what a test depends on and cleanup() takes back what it left in the engine. File states are
// written as masks of six digits, one per file of the fixture: the first group is files 0 to 2,
// the second 3 to 5, each with its original first.
class TResultActionsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TfmMain> FWindow;
    // Gives the tests direct access to the file objects the engine works on, so checked, resolved
    // and removed marks can be set and read without going through the window.
    TResultsFixture FResults;
    QStringList FPopupItems; // the items of the last popup a command answered

    // The fixture's results in AView, in step 3, with the grid's or the
    // tree's first row current.
    void Show(TCurrentView AView)
    {
        // FResults is replaced here, so marks are applied after Show() and not before it.
        // Deliver() at the end lets the window take what loading and the change of step have
        // queued, and the checks that follow see a settled window.
        FResults = LoadResults(AView);
        FWindow->GoToStep(3);
        Deliver();
    }

    // Runs until the engine's run has ended and the window has taken its
    // final message (its controls are back then).
    void FinishRun()
    {
        // Two waits are needed. The first ends when the engine's run is over, but its final
        // message may still be on the way to the window; the second keeps the event loop turning
        // until the window has taken it. A failing check in this helper leaves just the helper, so
        // the calling test goes on, although it is recorded as failed.
        QVERIFY(ScanEngine().WaitForOperation(qftest::ScaledMs(10000)));
        QTRY_VERIFY_WITH_TIMEOUT(FWindow->ResultActionsAllowed(), qftest::ScaledMs(10000));
        Deliver();
    }

    void DrainUndo()
    {
        // The undo history belongs to the engine and would otherwise reach into the next test.
        // Each step is waited for before the next is asked for, since the engine refuses a run
        // while another is active. The loop ends as soon as no undo starts, and the limit of 100
        // keeps it finite if undoing went on starting runs.
        for (int i = 0; i < 100 && ScanEngine().UndoLastAction().Started(); ++i)
            FinishRun();
    }

    // Calls one command of the window by name.
    void Command(const QString &AName)
    {
        // The handlers are called directly and not through their buttons, so a command also
        // arrives while its button is disabled, which the tests for held back actions rely on. A
        // handler that asks something returns after the answer, so the TDialogDriver has to exist
        // before this call.
        TfmMain &w = *FWindow;
        if (AName == QLatin1String("delete"))
            w.btnDeleteClick();
        else if (AName == QLatin1String("move"))
            w.btnMoveClick();
        else if (AName == QLatin1String("link") || AName == QLatin1String("linkHard")) {
            // The link command first asks for the kind of link.
            const qftest::TPopupChooser chooser(AName == QLatin1String("link") ? Child<QAction>(w, "miSymLink") : Child<QAction>(w, "miHardLink"));
            // The popup opens and is answered inside this call, so the chooser must already exist,
            // and the items it saw can be read just afterwards. Other commands leave FPopupItems
            // as it was.
            w.btnLinkClick();
            FPopupItems = chooser.Shown;
        }
        else if (AName == QLatin1String("removeSelected"))
            w.miRemoveSelectedClick();
        else if (AName == QLatin1String("removeResolved"))
            w.miRemoveResolvedClick();
        else if (AName == QLatin1String("undo"))
            w.btnUndoClick();
        else if (AName == QLatin1String("search"))
            w.btnSearchClick();
        else if (AName == QLatin1String("filterClose"))
            w.imgFilterCloseClick();
        else if (AName == QLatin1String("selectDuplicates"))
            w.AutoSelect(Child<QAction>(w, "miSelectDuplicates"));
        else if (AName == QLatin1String("deleteKey"))
            w.FormKeyDown(Qt::Key_Delete, Qt::NoModifier);
        else
            QFAIL(qPrintable(QStringLiteral("unknown command ") + AName));
        Deliver();
    }

private Q_SLOTS:
    void init()
    {
        FWindow = NewWindow();
        // With the completion popup off, the dialogs a driver counts are the questions and reports
        // under test. dcAsk makes the delete command ask, and leaving protection on makes the
        // whole group warning possible; tests that need something else change it after this point.
        AppSettings().SetSuccessfulCompletionPopup(false);
        AppSettings().SetDeleteChoice(dcAsk);
        AppSettings().SetDisableProtection(false);
        // Every criterion off: every item matches.
        ScanEngine().SearchFilter().LoadFromIniFile(TMemIniFile());
    }
    void cleanup()
    {
        // The order matters: a run that is still going is waited for and its messages are
        // delivered while the window exists. The status goes back to idle because
        // actionsHeldBackWhileAScanRuns leaves another one behind.
        QVERIFY(ScanEngine().WaitForOperation(qftest::ScaledMs(10000)));
        Deliver();
        SetStatus(ssIdle);
        // The filter is engine state too. Left active, it would hide rows from the next test,
        // which counts on the full grid.
        ScanEngine().SearchFilter().FActive = false;
        FWindow.reset();
        // The results are emptied after the window is gone, so no view of it has to follow the
        // change. FResults gives up its own hold on the files last.
        ScanEngine().SetResults({}, {});
        FResults = {};
    }

    // --- nothing checked -------------------------------------------------------------

    void nothingCheckedAndNoCurrentItemTellsSo_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *c : {"delete", "move", "link", "removeSelected", "deleteKey"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void nothingCheckedAndNoCurrentItemTellsSo()
    {
        QFETCH(QString, command);
        Show(cvGrid);
        // No current item, and the keyboard elsewhere: a view that gets the
        // keyboard back (after the link kind's popup) picks a current item.
        Child<TResultsView>(*FWindow, "ResultsGrid")->clearFocus();
        // Clearing the current index is what makes this case different from the next test: with a
        // current row the command would check that row's duplicate and go on to its question.
        // SelectedRow() reports the missing row as -1.
        Child<TResultsView>(*FWindow, "ResultsGrid")->selectionModel()->clearCurrentIndex();
        QCOMPARE(Child<TResultsView>(*FWindow, "ResultsGrid")->SelectedRow(), -1);
        TProgressRecorder runs;
        // One answer that presses the first button. The driver must have seen exactly one dialog,
        // so a command that told the user and then still opened its own question would fail the
        // count below.
        TDialogDriver driver(QList<TDialogAnswer>{{1}});
        Command(command);
        QCOMPARE(driver.Count(), 1);
        QCOMPARE(driver.Texts[0], QStringLiteral("Nothing is selected. Please select at least one item and try again."));
        QCOMPARE(driver.Buttons[0], QStringList{QStringLiteral("OK")});
        QCOMPARE(FResults.Checked(), QStringLiteral("000000"));
        QCOMPARE(runs.Count(), 0);
    }

    // With nothing checked the current row's duplicate is checked for the
    // command; a command that does not run unchecks it again and shows the
    // selection rule as it was.
    void currentItemCheckedForTheCommandAndUncheckedOnCancel_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");
        // A grid row is one pair of original and duplicate. Rows 0 and 1 belong to the first
        // group, rows 2 and 3 to the second, which is why row 2 asks about sunset.jpg and row 3
        // about sunset-2.jpg.
        QTest::newRow("delete, No") << "delete" << 0 << "Delete IMG_0001 (1).jpg";
        QTest::newRow("delete key, No") << "deleteKey" << 2 << "Delete sunset.jpg";
        QTest::newRow("move, Cancel") << "move" << 1 << "Move Copy of IMG_0001.jpg to folder";
        QTest::newRow("link, Cancel") << "link" << 3
                                      << "Replace file sunset-2.jpg with a symbolic link to the original?";
    }
    void currentItemCheckedForTheCommandAndUncheckedOnCancel()
    {
        QFETCH(QString, command);
        QFETCH(int, row);
        QFETCH(QString, title);
        Show(cvGrid);
        // Selecting and then clearing leaves nothing checked but gives the status line a known
        // rule to show. Without it there would be no rule text that the cancelled command could be
        // seen to restore.
        Child<QAction>(*FWindow, "miSelectDuplicates")->trigger();
        Child<QAction>(*FWindow, "miClearSelection")->trigger();
        Deliver();
        const QString modeBefore = Child<TInfoLabel>(*FWindow, "txtStatus")->text();
        QVERIFY(modeBefore.contains(QStringLiteral("Clear selection")));
        Child<TResultsView>(*FWindow, "ResultsGrid")->SelectRow(row);
        TProgressRecorder runs;
        QString checkedWhileAsked;
        TDialogDriver driver(QList<TDialogAnswer>{{0, false, [&](QDialog *ADialog) {
                                   checkedWhileAsked = FResults.Checked();
                                   // The delete confirmation has a No button, while the move
                                   // dialog and the link question are closed by reject(). One
                                   // function can so cancel each of the commands in the table.
                                   if (auto *no = ADialog->findChild<QPushButton *>(QStringLiteral("btnNo")))
                                       no->click();
                                   else
                                       ADialog->reject();
                               }}});
        Command(command);
        QCOMPARE(driver.Count(), 1);
        QVERIFY2(driver.Texts[0].contains(title), qPrintable(driver.Texts[0]));
        // The row's duplicate was the one checked while the question was open.
        const int duplicate = int(std::find(FResults.Files.begin(), FResults.Files.end(),
                                            ResultsPage(*FWindow).GridModel()->PairAt(row)->second) -
                                  FResults.Files.begin());
        // Builds the mask from the model and not from a fixed number: for row 2 the duplicate is
        // file 4, so the mask is 000010. It is compared with the marks read while the dialog was
        // open, because they are gone again once the command has been cancelled.
        QString expected(6, QLatin1Char('0'));
        expected[duplicate] = QLatin1Char('1');
        QCOMPARE(checkedWhileAsked, expected);
        QCOMPARE(FResults.Checked(), QStringLiteral("000000"));
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatus")->text(), modeBefore);
        QCOMPARE(runs.Count(), 0);
    }

    void checkedCurrentItemIsWhatTheRunTakes()
    {
        Show(cvGrid);
        // With a remembered choice the confirmation is left out, so the single dialog of this test
        // is the report at the end of the run.
        AppSettings().SetDeleteChoice(dcTrash);
        Child<TResultsView>(*FWindow, "ResultsGrid")->SelectRow(2); // O2 > D3
        TProgressRecorder runs;
        // The test files are not on disk: the run takes the current item,
        // finds it missing, and the window says so.
        TDialogDriver driver(QList<TDialogAnswer>{{1}});
        Command(QStringLiteral("delete"));
        FinishRun();
        // A file that is not found counts as processed and not as failed, hence 1 and 0. The
        // report speaks of a skipped file for the same reason.
        QCOMPARE(Runs(runs), QStringList{Run(opTrash, 1, 0)});
        QCOMPARE(driver.Count(), 1);
        QVERIFY2(driver.Texts[0].startsWith(QStringLiteral("1 file was skipped: it was not found.")),
                 qPrintable(driver.Texts[0]));
    }

    // --- delete ------------------------------------------------------------------------

    void deleteAsksThenRunsTheChosenMode_data()
    {
        QTest::addColumn<QString>("checked");
        QTest::addColumn<int>("choice"); // TDeleteChoice remembered before
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("title"); // "" when no dialog shows
        QTest::addColumn<QString>("run");   // "" when nothing runs
        // The test files are not on disk: each run finds them missing.
        const QString trash = Run(opTrash, 1, 0), trash2 = Run(opTrash, 2, 0), del = Run(opDelete, 2, 0);
        // The mask 010000 checks file 1 alone, so the title carries its name. With 010010, which
        // is files 1 and 4, the title gives the count instead.
        QTest::newRow("one file, Trash") << "010000" << int(dcAsk) << "rbRecycle" << "Delete IMG_0001 (1).jpg" << trash;
        QTest::newRow("two files, permanently") << "010010" << int(dcAsk) << "rbDelete" << "Delete selected (2 files)"
                                                << del;
        QTest::newRow("two files, No") << "010010" << int(dcAsk) << "No" << "Delete selected (2 files)" << "";
        QTest::newRow("two files, Escape") << "010010" << int(dcAsk) << "Escape" << "Delete selected (2 files)" << "";
        // In the remembered rows title and answer are empty: no confirmation is expected, and the
        // first dialog to appear is the report of the run.
        QTest::newRow("remembered Trash") << "010010" << int(dcTrash) << "" << "" << trash2;
        QTest::newRow("remembered permanently") << "010010" << int(dcDelete) << "" << "" << del;
    }
    void deleteAsksThenRunsTheChosenMode()
    {
        QFETCH(QString, checked);
        QFETCH(int, choice);
        QFETCH(QString, answer);
        QFETCH(QString, title);
        QFETCH(QString, run);
        Show(cvGrid);
        // Position i of the mask is handed to the setter of file i, as true for a 1 and false for
        // a 0.
        FResults.Apply(checked, [](IFile &f, bool v) { f.SetIsChecked(v); });
        AppSettings().SetDeleteChoice(TDeleteChoice(choice));
        TProgressRecorder runs;
        // The driver uses the answers in the order in which dialogs appear, so the confirmation
        // comes before the report. Apart from "No" and "Escape", the answer column holds the
        // object name of the radio button to click. Rows in which nothing runs leave the last
        // answer unused.
        QList<TDialogAnswer> answers;
        if (answer == QLatin1String("No"))
            answers << TDialogAnswer{0, false, [](QDialog *d) { Child<QPushButton>(d, "btnNo")->click(); }};
        else if (answer == QLatin1String("Escape"))
            answers << kEscape;
        else if (!answer.isEmpty())
            answers << DeleteAnswer(answer);
        answers << TDialogAnswer{1}; // the report of the missing test files
        TDialogDriver driver(answers);
        Command(QStringLiteral("delete"));
        // FinishRun() belongs just to the rows that start a run; in the others the list of runs
        // has to stay empty.
        if (!run.isEmpty())
            FinishRun();
        QCOMPARE(Runs(runs), run.isEmpty() ? QStringList{} : QStringList{run});
        if (!title.isEmpty()) {
            QVERIFY(driver.Count() >= 1);
            QVERIFY2(driver.Texts[0].contains(title), qPrintable(driver.Texts[0]));
        }
        // Neither "No" nor Escape stores a choice.
        QCOMPARE(int(AppSettings().DeleteChoice()), choice);
        // A refused delete leaves the user's own checks alone. That differs from the current item,
        // which the command checks by itself and therefore unchecks again.
        if (run.isEmpty())
            QCOMPARE(FResults.Checked(), checked);
    }

    void veryLongSingleNameIsShortenedInTheTitle()
    {
        // The pair is built by hand because the fixture has no name this long: 300 letters and the
        // extension, too wide for the caption of the dialog.
        auto original = std::make_shared<TTestFile>(QStringLiteral("/a/short.jpg"));
        auto duplicate = std::make_shared<TTestFile>(QStringLiteral("/b/") + QString(300, QLatin1Char('x')) +
                                                     QStringLiteral(".jpg"));
        // The relation is set in both directions, the duplicate knowing its original and the
        // original listing the duplicate as similar. The group passed to SetResults below holds
        // the same two files with the original first.
        duplicate->SetOriginal(original);
        original->GetSimilarImages().AddOrSetValue(duplicate, 90);
        ScanEngine().SetResults({original, duplicate}, {{original, duplicate}});
        // Going through cvUnknown makes the step to cvGrid a real change of view, even if the
        // engine was already on the grid from an earlier test.
        ScanEngine().SetCurrentView(cvUnknown);
        ScanEngine().SetCurrentView(cvGrid);
        FWindow->GoToStep(3);
        Deliver();
        duplicate->SetIsChecked(true);
        QString caption;
        int room = 0, width = 0;
        TDialogDriver driver(QList<TDialogAnswer>{{0, false, [&](QDialog *ADialog) {
                                   // Text and widths are read while the dialog is open, since the
                                   // label is gone after reject(). The width comes from the
                                   // label's own font, so the comparison below holds for whatever
                                   // font the platform uses.
                                   auto *label = Child<QLabel>(ADialog, "lbCaption");
                                   caption = label->text();
                                   room = label->contentsRect().width();
                                   width = label->fontMetrics().horizontalAdvance(caption);
                                   ADialog->reject();
                               }}});
        // Shortening a text until it fits is work that could go on without end, so the command
        // runs under a time limit with a name that tells where it got stuck.
        const qftest::TDeadlockGuard guard("delete dialog with a very long name", 20000);
        Command(QStringLiteral("delete"));
        QCOMPARE(driver.Count(), 1);
        QVERIFY2(caption.startsWith(QStringLiteral("Delete xxx")), qPrintable(caption));
        // The three checks together show that the name is cut in its middle: the start stays, an
        // ellipsis follows, and the end with its extension remains readable. Three dots and the
        // single ellipsis character are both accepted.
        QVERIFY2(caption.contains(QStringLiteral("...")) || caption.contains(QChar(0x2026)), qPrintable(caption));
        QVERIFY2(caption.endsWith(QStringLiteral("xxx.jpg")), qPrintable(caption));
        QVERIFY2(width <= room, qPrintable(QStringLiteral("%1 > %2").arg(width).arg(room)));
    }

    // A question or dialog of a command dims the window behind it, never
    // itself, and the window is clear again once it has closed.
    void questionsDimTheWindowBehindThem_data()
    {
        QTest::addColumn<QString>("checked");
        // The mask 111000 checks the whole first group, so the warning comes before the delete
        // confirmation and is the dialog that gets measured here. In the other row one file is
        // checked and the confirmation comes first.
        QTest::newRow("message box") << "111000";  // the group warning
        QTest::newRow("delete confirmation") << "010000";
    }
    void questionsDimTheWindowBehindThem()
    {
        QFETCH(QString, checked);
        Show(cvGrid);
        FResults.Apply(checked, [](IFile &f, bool v) { f.SetIsChecked(v); });
        // Looks through the widgets of the whole application, because the overlay is not reached
        // by a name. It returns null when there is none.
        const auto veil = [] {
            for (QWidget *w : QApplication::allWidgets())
                if (auto *overlay = qobject_cast<TFadeOverlay *>(w))
                    return overlay;
            return static_cast<TFadeOverlay *>(nullptr);
        };
        QWidget *target = nullptr;
        bool shown = false;
        // The overlay is examined inside the answer, the one moment at which the dialog is known
        // to be open. Rejecting the dialog ends the command in both rows, so no run follows.
        TDialogDriver driver(QList<TDialogAnswer>{{0, false, [&](QDialog *ADialog) {
                                                       if (TFadeOverlay *o = veil()) {
                                                           target = o->Target();
                                                           shown = o->isVisible();
                                                       }
                                                       ADialog->reject();
                                                   }}});
        Command(QStringLiteral("delete"));
        QCOMPARE(driver.Count(), 1);
        // shown stays false when no overlay was found, so this check ends the test before the
        // result of veil() is used below. The overlay is expected to be hidden after the dialog
        // has closed.
        QVERIFY(shown);
        QCOMPARE(target, FWindow.get());
        QVERIFY(!veil()->isVisible());
    }

    // --- the group warning -------------------------------------------------------------

    void wholeGroupWarning_data()
    {
        QTest::addColumn<int>("button"); // 0: Escape
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QString>("checkedAfter");
        QTest::addColumn<QString>("deleteTitle"); // "" when the command ends at the warning
        // The fix unchecks the original of the group that was checked as a whole: 111100 becomes
        // 011100, which leaves three files. File 3 is an original too but stays checked, because
        // files 4 and 5 of its group are unchecked.
        QTest::newRow("Fix selection and continue")
            << 1 << "User requested automatic fix of selection and proceed" << "011100" << "Delete selected (3 files)";
        QTest::newRow("Continue anyway") << 2 << "User confirmed deleting ALL files in some group(s)" << "111100"
                                         << "Delete selected (4 files)";
        QTest::newRow("Cancel") << 3 << "User rejected deleting ALL files in some group(s)" << "111100" << "";
        QTest::newRow("Escape") << 0 << "User rejected deleting ALL files in some group(s)" << "111100" << "";
    }
    void wholeGroupWarning()
    {
        QFETCH(int, button);
        QFETCH(QString, logLine);
        QFETCH(QString, checkedAfter);
        QFETCH(QString, deleteTitle);
        qftest::TLogCapture log;
        // The capture starts before the results are shown and the command is called, so the line
        // written by the answer to the warning is sure to fall into it.
        log.Start(qftest::HomeDir() + QStringLiteral("/logs-warning/"));
        Show(cvGrid);
        // The whole first group, and one file of the second.
        FResults.Apply(QStringLiteral("111100"), [](IFile &f, bool v) { f.SetIsChecked(v); });
        TProgressRecorder runs;
        // The first answer goes to the warning, with button 0 standing for Escape. The second
        // closes the delete confirmation, so even the rows that continue end without a run; the
        // rows that cancel do not use it.
        TDialogDriver driver(QList<TDialogAnswer>{button > 0 ? TDialogAnswer{button} : kEscape, kEscape});
        Command(QStringLiteral("delete"));
        QVERIFY(driver.Count() >= 1);
        QCOMPARE(driver.Texts[0],
                 QStringLiteral("You have selected ALL items in some duplicate groups. At least ONE item in each group "
                                "should remain unselected - otherwise all photos, including the original, will be "
                                "deleted.\n\nAre you sure you want to continue?"));
        QCOMPARE(driver.Buttons[0], QStringList({QStringLiteral("Fix selection and continue"),
                                                 QStringLiteral("Continue anyway"), QStringLiteral("Cancel")}));
        QCOMPARE(driver.Defaults[0], 1);
        // Two dialogs when the command goes on to its confirmation, one when the warning ended it.
        QCOMPARE(driver.Count(), deleteTitle.isEmpty() ? 1 : 2);
        if (!deleteTitle.isEmpty())
            QVERIFY2(driver.Texts[1].contains(deleteTitle), qPrintable(driver.Texts[1]));
        // The fixed selection outlasts the confirmation being closed by Escape: it stays 011100
        // and does not go back to 111100.
        QCOMPARE(FResults.Checked(), checkedAfter);
        QVERIFY2(log.Lines().contains(QStringLiteral("[Warning]: ") + logLine), qPrintable(log.Lines().join('\n')));
        QCOMPARE(runs.Count(), 0);
    }

    void noWarningWithProtectionOff()
    {
        Show(cvGrid);
        AppSettings().SetDisableProtection(true);
        FResults.Apply(QStringLiteral("111000"), [](IFile &f, bool v) { f.SetIsChecked(v); });
        // With a single answer, a warning that still appeared would use it up, and the check of
        // the first dialog's text would fail.
        TDialogDriver driver(QList<TDialogAnswer>{kEscape});
        Command(QStringLiteral("delete"));
        QCOMPARE(driver.Count(), 1);
        QVERIFY2(driver.Texts[0].contains(QStringLiteral("Delete selected (3 files)")), qPrintable(driver.Texts[0]));
        // init() sets the same value again, so the following test starts with protection on even
        // when a check above has ended this one early.
        AppSettings().SetDisableProtection(false);
    }

    // --- move --------------------------------------------------------------------------

    void moveRunsWithTheChosenFolder()
    {
        Show(cvGrid);
        FResults.Apply(QStringLiteral("010010"), [](IFile &f, bool v) { f.SetIsChecked(v); });
        TProgressRecorder runs;
        // The first answer fills in the folder and continues, the second confirms the report that
        // follows the run.
        TDialogDriver driver(QList<TDialogAnswer>{MoveAnswer(qftest::HomeDir()), TDialogAnswer{1}});
        Command(QStringLiteral("move"));
        FinishRun();
        QVERIFY2(driver.Texts[0].contains(QStringLiteral("Move 2 files ...")), qPrintable(driver.Texts[0]));
        // A move counts files that are not on disk as failed, so both processed files are failures
        // here. The delete runs treat the same situation as skipped and report 0 failures.
        QCOMPARE(Runs(runs), QStringList{Run(opMove, 2, 2)});
        // value(1) yields an empty string when there was no second dialog, so the check fails with
        // a message where an index out of range would stop the program.
        QVERIFY2(driver.Texts.value(1).startsWith(QStringLiteral("2 of 2 items were not moved.")),
                 qPrintable(driver.Texts.value(1)));
    }

    // --- link --------------------------------------------------------------------------

    void linkRefusedWhileAnOriginalIsChecked_data()
    {
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("treeRow"); // -1: grid view
        // One checked original is enough for the refusal, with or without duplicates next to it:
        // in 110011 it is file 0 that matters.
        QTest::newRow("original only") << "100000" << "link" << -1;
        QTest::newRow("original and duplicates") << "110011" << "link" << -1;
        // Nothing checked: the tree's current item, an original, would be
        // checked for the command.
        QTest::newRow("current tree item is an original") << "000000" << "link" << 0;
    }
    void linkRefusedWhileAnOriginalIsChecked()
    {
        QFETCH(QString, checked);
        QFETCH(QString, command);
        QFETCH(int, treeRow);
        // The third row needs the tree, where an original has a row of its own and can be the
        // current item. In the grid the current row stands for a duplicate.
        Show(treeRow < 0 ? cvGrid : cvTree);
        if (treeRow >= 0)
            Child<TResultsView>(*FWindow, "ResultsTree")->SelectRow(treeRow);
        FResults.Apply(checked, [](IFile &f, bool v) { f.SetIsChecked(v); });
        TProgressRecorder runs;
        TDialogDriver driver(QList<TDialogAnswer>{{1}});
        Command(command);
        QCOMPARE(driver.Count(), 1);
        QCOMPARE(driver.Texts[0],
                 QStringLiteral("You have selected original items in some duplicate groups. An original item in each "
                                "group must remain unselected - it will be referenced by the links being created."));
        QCOMPARE(driver.Buttons[0], QStringList{QStringLiteral("Cancel")});
        // For the tree row this also shows that the refused command did not leave the current
        // original checked: the mask is 000000 before and after.
        QCOMPARE(FResults.Checked(), checked);
        QCOMPARE(runs.Count(), 0);
    }

    void linkAsksThenRuns_data()
    {
        QTest::addColumn<bool>("hard");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("run");
        // A single file is named in the question, several are counted. The runs end with as many
        // failures as files, 1 of 1 and 2 of 2, because the test files do not exist on disk.
        QTest::newRow("one, OK") << false << "000010" << 1
                                 << "Replace file sunset.jpg with a symbolic link to the original?"
                                 << Run(opSymLink, 1, 1);
        QTest::newRow("two, OK") << false << "011000" << 1
                                 << "Replace 2 items with a symbolic link to the original?" << Run(opSymLink, 2, 2);
        QTest::newRow("two, Cancel") << false << "011000" << 2
                                     << "Replace 2 items with a symbolic link to the original?" << "";
        QTest::newRow("two, Escape") << false << "011000" << 0
                                     << "Replace 2 items with a symbolic link to the original?" << "";
        QTest::newRow("hard, one, OK") << true << "000010" << 1
                                       << "Replace file sunset.jpg with NTFS hard link to the original?"
                                       << Run(opHardLink, 1, 1);
        QTest::newRow("hard, two, Cancel") << true << "011000" << 2
                                           << "Replace 2 items with NTFS hard link to the original?" << "";
    }
    void linkAsksThenRuns()
    {
        QFETCH(bool, hard);
        QFETCH(QString, checked);
        QFETCH(int, button);
        QFETCH(QString, question);
        QFETCH(QString, run);
        Show(cvGrid);
        FResults.Apply(checked, [](IFile &f, bool v) { f.SetIsChecked(v); });
        TProgressRecorder runs;
        // The first answer is for the question, the second for the report of the failed links. A
        // cancelled row has no run and so no report, and leaves the second unused.
        TDialogDriver driver(QList<TDialogAnswer>{button > 0 ? TDialogAnswer{button} : kEscape, TDialogAnswer{1}});
        // Hard links are offered on Linux: the link command lets the user
        // choose the kind first.
        Command(hard ? QStringLiteral("linkHard") : QStringLiteral("link"));
        QCOMPARE(FPopupItems, QStringList({QStringLiteral("Symbolic link"), QStringLiteral("NTFS hard link")}));
        if (!run.isEmpty())
            FinishRun();
        // The dialog texts are compared after the run has ended, so a command that asked nothing
        // shows up as an empty text in the comparison.
        QCOMPARE(driver.Texts.value(0), question);
        QCOMPARE(driver.Buttons.value(0), QStringList({QStringLiteral("OK"), QStringLiteral("Cancel")}));
        QCOMPARE(driver.Defaults.value(0), 1);
        QCOMPARE(Runs(runs), run.isEmpty() ? QStringList{} : QStringList{run});
        if (run.isEmpty())
            QCOMPARE(FResults.Checked(), checked);
    }

    // --- undo ----------------------------------------------------------------------------

    void undoAsksWithTheDescriptionAndCancelAsDefault()
    {
        Show(cvGrid);
        // The history must be empty first, as an action left by an earlier test would enable the
        // button and bring up a question.
        DrainUndo();
        QVERIFY(!Child<QToolButton>(*FWindow, "btnUndo")->isEnabled());
        {
            // Nothing recorded: no question at all.
            TDialogDriver driver;
            Command(QStringLiteral("undo"));
            QCOMPARE(driver.Count(), 0);
        }
        FResults.Apply(QStringLiteral("010010"), [](IFile &f, bool v) { f.SetIsChecked(v); });
        TProgressRecorder runs;
        // No driver is alive at this point, because removing checked items from the list starts
        // without a question.
        Command(QStringLiteral("removeSelected"));
        FinishRun();
        QVERIFY(Child<QToolButton>(*FWindow, "btnUndo")->isEnabled());
        QCOMPARE(FResults.Mask([](IFile &f) { return f.GetRemoved(); }), QStringLiteral("010010"));
        const QString question = QStringLiteral("Are you sure you want to UNDO the following action?\n \u25CF Remove 2 "
                                                "selected items from the results list");
        {
            // Button 2 is Cancel, which is also the default here. Pressing Enter without reading
            // therefore does not undo anything, unlike the link question, where OK is the default.
            TDialogDriver driver(QList<TDialogAnswer>{{2}});
            Command(QStringLiteral("undo"));
            QCOMPARE(driver.Texts.value(0), question);
            QCOMPARE(driver.Buttons.value(0), QStringList({QStringLiteral("Yes"), QStringLiteral("Cancel")}));
            QCOMPARE(driver.Defaults.value(0), 2);
        }
        QCOMPARE(Runs(runs), QStringList{Run(opRemoveSelected, 2, 0)});
        {
            TDialogDriver driver(QList<TDialogAnswer>{kEscape});
            Command(QStringLiteral("undo"));
            QCOMPARE(driver.Count(), 1);
        }
        // Count() counts messages and not runs. The removal alone accounts for both of them, so
        // neither the cancelled question nor the one closed by Escape has announced anything.
        QCOMPARE(runs.Count(), 2);
        {
            TDialogDriver driver(QList<TDialogAnswer>{{1}});
            Command(QStringLiteral("undo"));
            FinishRun();
            QCOMPARE(driver.Count(), 1);
        }
        // The undo run reports the same operation and count as the action it takes back, and just
        // its undo flag tells the two apart.
        QCOMPARE(Runs(runs), QStringList({Run(opRemoveSelected, 2, 0), Run(opRemoveSelected, 2, 0, true)}));
        QCOMPARE(FResults.Mask([](IFile &f) { return f.GetRemoved(); }), QStringLiteral("000000"));
        // The undo run is not recorded as a new action, so after it there is nothing left to take
        // back and the button is disabled again.
        QVERIFY(!Child<QToolButton>(*FWindow, "btnUndo")->isEnabled());
    }

    // --- selection rules and removal ---------------------------------------------------

    // Each Select item carries its own rule (itself, not a number that has
    // to equal the rule's place in its enumeration) and its key, shown in the
    // menu. The item, or its key in the results, applies the rule with the
    // settings' safe and cumulative switches, exactly as the engine does when
    // asked directly, and the selection line names it.
    void selectItemsApplyTheirRules_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("safe");
        QTest::addColumn<bool>("cumulative");
        QTest::addColumn<bool>("byKey");
        // The table ties each menu item to its rule and key in one place. A new Select item needs
        // one line here and then gets the three rows built below.
        const struct {
            const char *Item;
            TAutoSelectMode Rule;
            QKeySequence Key;
        } items[] = {
            {"miSelectDuplicates", asmDuplicates, Qt::CTRL | Qt::Key_D},
            {"miSelectOriginals", asmOriginals, Qt::CTRL | Qt::SHIFT | Qt::Key_D},
            {"miClearSelection", asmClear, Qt::CTRL | Qt::SHIFT | Qt::Key_A},
            {"miReverseSelection", asmReverse, Qt::CTRL | Qt::Key_I},
            {"miSelectHiRes", asmHiRes, Qt::ALT | Qt::Key_1},
            {"miSelectLowRes", asmLoRes, Qt::ALT | Qt::Key_2},
            {"miSelectLargest", asmLargest, Qt::ALT | Qt::Key_3},
            {"miSelectSmallest", asmSmallest, Qt::ALT | Qt::Key_4},
            {"miSelectAllButOldest", asmKeepOldest, Qt::ALT | Qt::Key_5},
            {"miSelectAllButNewest", asmKeepNewest, Qt::ALT | Qt::Key_6},
            {"miSelectWithTags", asmWithTags, Qt::ALT | Qt::Key_7},
            {"miSelectWithoutTags", asmWithoutTags, Qt::ALT | Qt::Key_8},
            {"miSelectOriginalNames", asmOriginalName, Qt::ALT | Qt::Key_9},
        };
        // Each of the 13 items gets three rows: triggered plainly, triggered with both switches
        // on, and called by its key. With the additional reverse row that makes 40.
        for (const auto &[item, rule, key] : items) {
            const auto row = [&](const char *AHow, bool ASafe, bool ACumulative, bool AByKey) {
                QTest::addRow("%s%s", item, AHow)
                    << QString::fromLatin1(item) << int(rule) << key << ASafe << ACumulative << AByKey;
            };
            row("", false, false, false);
            row(" safe cumulative", true, true, false);
            row(" by key", false, false, true);
        }
        // The loop turns both switches on together, so this row is the one in which the safe
        // switch works without the cumulative one.
        QTest::newRow("reverse, safe only")
            << "miReverseSelection" << int(asmReverse) << QKeySequence(Qt::CTRL | Qt::Key_I) << true << false << false;
    }
    void selectItemsApplyTheirRules()
    {
        QFETCH(QString, item);
        QFETCH(int, rule);
        QFETCH(QKeySequence, key);
        QFETCH(bool, safe);
        QFETCH(bool, cumulative);
        QFETCH(bool, byKey);
        auto *action = FWindow->findChild<QAction *>(item);
        QVERIFY(action);
        QVERIFY(Child<QMenu>(*FWindow, "miSelect")->actions().contains(action));
        // The stored type is checked before the value, because value() would also convert a plain
        // integer and so hide an item that carries a number instead of the rule.
        QCOMPARE(action->data().metaType(), QMetaType::fromType<TAutoSelectMode>());
        QCOMPARE(int(action->data().value<TAutoSelectMode>()), rule);
        QCOMPARE(action->shortcut(), key);
        QCOMPARE(MenuItemText(Child<QMenu>(*FWindow, "miSelect"), action), action->text() + QLatin1Char('\t') + KeyText(key));

        Show(cvGrid);
        AppSettings().SetSafeSelection(safe);
        AppSettings().SetCumulativeSelection(cumulative);
        // Files 2 and 4 start out checked, one duplicate in each group. The starting point is
        // neither empty nor full, so a rule that adds to the present checks can differ from one
        // that replaces them.
        const QString start = QStringLiteral("001010");
        const auto reset = [&] { FResults.Apply(start, [](IFile &f, bool v) { f.SetIsChecked(v); }); };
        reset();
        ScanEngine().AutoSelect(TAutoSelectMode(rule), safe, cumulative);
        const QString expected = FResults.Checked();
        // The direct call to the engine has changed the marks, so the starting mask is put back
        // before the menu item acts. Without this, reversing would run twice and end at 001010,
        // not at the expected result.
        reset();
        if (byKey) {
            // The key, where the keyboard is in the results.
            FWindow->activateWindow();
            // Key presses reach the shortcut just when the window is active and the grid has the
            // keyboard, so both are waited for before the key is sent.
            QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
            Child<TResultsView>(*FWindow, "ResultsGrid")->setFocus();
            QTRY_VERIFY(Child<TResultsView>(*FWindow, "ResultsGrid")->hasFocus());
            PressKey(Child<TResultsView>(*FWindow, "ResultsGrid"), key);
        } else {
            action->trigger();
        }
        Deliver();
        QCOMPARE(FResults.Checked(), expected);
        // The expected text ends with the opening bracket, so what the line puts inside the
        // brackets is left open and may change without breaking this check.
        QVERIFY2(Child<TInfoLabel>(*FWindow, "txtStatus")->text().startsWith(QStringLiteral("Current selection mode: ") + action->text() +
                                                       QStringLiteral(" (")),
                 qPrintable(Child<TInfoLabel>(*FWindow, "txtStatus")->text()));
    }

    void removeResolvedLooksOnlyAtTheCurrentView_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<bool>("runs");
        QTest::newRow("grid, none") << int(cvGrid) << "000000" << false;
        // File 5 is the duplicate of grid row 3. File 3 in the next row is the original of rows 2
        // and 3, and being shown as the original is enough for it to count.
        QTest::newRow("grid, a duplicate") << int(cvGrid) << "000001" << true;
        QTest::newRow("grid, an original") << int(cvGrid) << "000100" << true;
        // The tree shows the second group collapsed: its resolved duplicate
        // is not in the view, although the grid would show it.
        QTest::newRow("tree, in a closed group") << int(cvTree) << "000001" << false;
        QTest::newRow("tree, in the open group") << int(cvTree) << "010000" << true;
    }
    void removeResolvedLooksOnlyAtTheCurrentView()
    {
        QFETCH(int, view);
        QFETCH(QString, resolved);
        QFETCH(bool, runs);
        Show(TCurrentView(view));
        FResults.Apply(resolved, [](IFile &f, bool v) { f.SetResolved(v); });
        TProgressRecorder recorder;
        TDialogDriver driver(QList<TDialogAnswer>{{1}});
        Command(QStringLiteral("removeResolved"));
        // The two outcomes exclude each other: either a run starts without any dialog, or one
        // message says there is nothing to remove and no run is announced.
        if (runs) {
            FinishRun();
            QCOMPARE(Runs(recorder), QStringList{Run(opRemoveResolved, 1, 0)});
            QCOMPARE(FResults.Mask([](IFile &f) { return f.GetRemoved(); }), resolved);
            QCOMPARE(driver.Count(), 0);
        } else {
            QCOMPARE(recorder.Count(), 0);
            QCOMPARE(driver.Texts.value(0),
                     QStringLiteral("There are no resolved items, so there is nothing to remove from the results list."));
        }
        // Undoing puts the removed items back and leaves the engine without a recorded action.
        // Rows that started no run pass through without effect.
        DrainUndo();
    }

    // --- search and filter -----------------------------------------------------------

    void searchGoesOnAfterTheCurrentItemOfTheView_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("current");
        QTest::newRow("grid") << int(cvGrid) << 1;
        QTest::newRow("tree") << int(cvTree) << 2;
        QTest::newRow("grid, no current row") << int(cvGrid) << -1;
    }
    void searchGoesOnAfterTheCurrentItemOfTheView()
    {
        QFETCH(int, view);
        QFETCH(int, current);
        Show(TCurrentView(view));
        TResultsView *table = view == cvGrid ? Child<TResultsView>(*FWindow, "ResultsGrid") : Child<TResultsView>(*FWindow, "ResultsTree");
        if (current < 0)
            table->selectionModel()->clearCurrentIndex();
        else
            table->SelectRow(current);
        // -2 is a value that SelectedRow() does not use for a missing row, which is -1. If the
        // answer function did not run, the comparison below fails with a number that shows it.
        int found = -2;
        TDialogDriver driver(QList<TDialogAnswer>{{0, false, [&](QDialog *ADialog) {
                                   Child<QPushButton>(ADialog, "btnSearch")->click();
                                   // The row is read before the dialog closes, because the search
                                   // moves the current item while its dialog stays open.
                                   found = table->SelectedRow();
                                   ADialog->reject();
                               }}});
        Command(QStringLiteral("search"));
        // With the criteria cleared in init(), the landing row depends on the starting row alone:
        // from 1 to 2 in the grid, from 2 to 3 in the tree, and from no row, which is -1, to 0.
        QCOMPARE(driver.Count(), 1);
        // Every item matches: the search lands on the item after the current one.
        QCOMPARE(found, current + 1);
        QVERIFY(!Child<QFrame>(*FWindow, "rcFilter")->isVisibleTo(FWindow.get()));
        // A search moves the current item but does not switch the filter on, so the filter bar
        // stays hidden as well.
        QVERIFY(!ScanEngine().SearchFilter().FActive);
    }

    void filterBarShowsTheFilterAndItsCloseTurnsItOff()
    {
        Show(cvGrid);
        QCOMPARE(ResultsPage(*FWindow).GridModel()->rowCount(), 4);
        {
            // The same dialog serves searching and filtering, and the button decides which of them
            // happens. The pattern counts once its check box is set, so both are filled in before
            // the filter button is clicked.
            TDialogDriver driver(QList<TDialogAnswer>{{0, false, [](QDialog *ADialog) {
                                       Child<QCheckBox>(ADialog, "chkFileName")->setChecked(true);
                                       Child<QLineEdit>(ADialog, "edtFileNamePattern")
                                           ->setText(QStringLiteral("*sunset*"));
                                       Child<QPushButton>(ADialog, "btnFilter")->click();
                                   }}});
            Command(QStringLiteral("search"));
            QCOMPARE(driver.Count(), 1);
        }
        QVERIFY(ScanEngine().SearchFilter().FActive);
        QVERIFY(Child<QFrame>(*FWindow, "rcFilter")->isVisibleTo(FWindow.get()));
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtFilterCondition")->text(), ScanEngine().SearchFilter().SearchFilterToText());
        QVERIFY2(Child<TInfoLabel>(*FWindow, "txtFilterCondition")->text().contains(QStringLiteral("*sunset*")),
                 qPrintable(Child<TInfoLabel>(*FWindow, "txtFilterCondition")->text()));
        // Of the four pairs, the two of the second group remain, the ones with sunset.jpg and
        // sunset-2.jpg.
        QCOMPARE(ResultsPage(*FWindow).GridModel()->rowCount(), 2);
        QVERIFY(!Child<QToolButton>(*FWindow, "imgFilterClose")->icon().isNull());

        // The edit picture opens the dialog again; Cancel changes nothing.
        {
            TDialogDriver again(QList<TDialogAnswer>{kEscape});
            Child<QToolButton>(*FWindow, "imgFilterEdit")->click();
            Deliver();
            QCOMPARE(again.Count(), 1);
        }
        QVERIFY(ScanEngine().SearchFilter().FActive);
        QCOMPARE(ResultsPage(*FWindow).GridModel()->rowCount(), 2);

        // This goes through the button itself, so it also covers the connection from the click to
        // the command, which a direct call to the handler would leave out.
        Child<QToolButton>(*FWindow, "imgFilterClose")->click();
        Deliver();
        QVERIFY(!ScanEngine().SearchFilter().FActive);
        QVERIFY(!Child<QFrame>(*FWindow, "rcFilter")->isVisibleTo(FWindow.get()));
        QCOMPARE(ResultsPage(*FWindow).GridModel()->rowCount(), 4);
    }

    // --- while something runs -----------------------------------------------------------

    // A slow Trash move: from its start until its final message every
    // action is held back; the final message gives them back.
    void actionsHeldBackWhileAnOperationRuns()
    {
        auto original = std::make_shared<TTestFile>(QStringLiteral("/a/o.jpg"));
        auto slow = std::make_shared<TSlowFile>(QStringLiteral("/a/slow.jpg"));
        slow->SetOriginal(original);
        original->GetSimilarImages().AddOrSetValue(slow, 90);
        ScanEngine().SetResults({original, slow}, {{original, slow}});
        ScanEngine().SetCurrentView(cvUnknown);
        ScanEngine().SetCurrentView(cvGrid);
        FWindow->GoToStep(3);
        Deliver();
        // The bar is shown by hand, with no filter active, so that its close button can be checked
        // as well. Its still being visible later proves that the filterClose command was ignored.
        Child<QFrame>(*FWindow, "rcFilter")->show();
        slow->SetIsChecked(true);
        // The remembered choice lets the delete start without a question. The driver below has no
        // answers, so its count must stay at 0 during the whole operation.
        AppSettings().SetDeleteChoice(dcTrash);

        const qftest::TDeadlockGuard guard("actions during a slow operation", 60000);
        TProgressRecorder runs;
        TDialogDriver driver;
        Command(QStringLiteral("delete"));
        // Waited for with the event loop turning: the operation's thread
        // hands calls to the main thread before it reaches the file.
        QTRY_VERIFY_WITH_TIMEOUT(slow->Started.available() > 0, qftest::ScaledMs(10000));
        // Takes the permit that was just seen, which returns at once. From here on the operation
        // stands inside DeleteOrTrash until Proceed is released.
        slow->Started.acquire();
        Deliver();
        QVERIFY(!FWindow->ResultActionsAllowed());
        for (QWidget *w : std::initializer_list<QWidget *>{Child<QToolButton>(*FWindow, "btnDelete"), Child<QToolButton>(*FWindow, "btnMove"), Child<QToolButton>(*FWindow, "btnLink"),
                                                           Child<QToolButton>(*FWindow, "btnSearch"), Child<QToolButton>(*FWindow, "btnUndo"), Child<QMenuBar>(*FWindow, "MainMenu"),
                                                           Child<QToolButton>(*FWindow, "imgFilterEdit"), Child<QToolButton>(*FWindow, "imgFilterClose")})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        // Called all the same (a key, a stale click): nothing happens.
        slow->SetIsChecked(false);
        for (const char *command : {"delete", "deleteKey", "move", "link", "undo", "search", "removeSelected",
                                    "removeResolved", "selectDuplicates", "filterClose"})
            Command(QString::fromLatin1(command));
        QCOMPARE(driver.Count(), 0);
        QVERIFY(!slow->GetIsChecked());
        QVERIFY(Child<QFrame>(*FWindow, "rcFilter")->isVisibleTo(FWindow.get()));

        // Now DeleteOrTrash returns true, which gives a run of one file without failures.
        // FinishRun() then waits until the window has its controls back, before they are checked
        // one by one.
        slow->Proceed.release();
        FinishRun();
        QCOMPARE(Runs(runs), QStringList{Run(opTrash, 1, 0)});
        // The undo button is part of the list because the finished Trash move is recorded and can
        // be undone; with an empty history it would stay disabled even when idle.
        for (QWidget *w : std::initializer_list<QWidget *>{Child<QToolButton>(*FWindow, "btnDelete"), Child<QToolButton>(*FWindow, "btnMove"), Child<QToolButton>(*FWindow, "btnLink"),
                                                           Child<QToolButton>(*FWindow, "btnSearch"), Child<QToolButton>(*FWindow, "btnUndo"), Child<QMenuBar>(*FWindow, "MainMenu"),
                                                           Child<QToolButton>(*FWindow, "imgFilterEdit"), Child<QToolButton>(*FWindow, "imgFilterClose")})
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        DrainUndo();
    }

    void actionsHeldBackWhileAScanRuns_data()
    {
        QTest::addColumn<int>("status");
        // Paused and canceled are included: as long as the engine has not returned to idle the
        // results may still change, so the actions stay held back.
        for (TScannerStatus s : {ssScanning, ssProcessing, ssMatching, ssGrouping, ssPaused, ssCanceled})
            QTest::addRow("%d", int(s)) << int(s);
    }
    void actionsHeldBackWhileAScanRuns()
    {
        QFETCH(int, status);
        Show(cvGrid);
        // One file is checked so that each command would have something to work on. With an empty
        // selection a command could stop for that reason, and the test would prove nothing.
        FResults.Apply(QStringLiteral("010000"), [](IFile &f, bool v) { f.SetIsChecked(v); });
        // The status is set directly, without a scan running, so the window is tested for each
        // status on its own. cleanup() sets it back to idle.
        TScanEngineTest::SetStatus(ScanEngine(), TScannerStatus(status));
        TProgressRecorder runs;
        TDialogDriver driver;
        for (const char *command : {"delete", "move", "link", "removeSelected", "search", "selectDuplicates"})
            Command(QString::fromLatin1(command));
        QCOMPARE(driver.Count(), 0);
        QCOMPARE(runs.Count(), 0);
        // selectDuplicates would have checked files 2, 4 and 5 as well, and removeSelected would
        // have started a run, so the unchanged mask and the empty recorder cover both.
        QCOMPARE(FResults.Checked(), QStringLiteral("010000"));
    }

    // The engine may still refuse (another run started meanwhile, e.g. from
    // the preview pane): the user is told, and the selection is as it was.
    void refusalOfTheEngineIsShown()
    {
        auto original = std::make_shared<TTestFile>(QStringLiteral("/a/o.jpg"));
        auto slow = std::make_shared<TSlowFile>(QStringLiteral("/a/slow.jpg"));
        slow->SetOriginal(original);
        original->GetSimilarImages().AddOrSetValue(slow, 90);
        ScanEngine().SetResults({original, slow}, {{original, slow}});
        ScanEngine().SetCurrentView(cvUnknown);
        ScanEngine().SetCurrentView(cvGrid);
        FWindow->GoToStep(3);
        Deliver();
        // Nothing is checked by hand: the delete command checks the duplicate of this row itself,
        // and it has to take that back after the refusal.
        Child<TResultsView>(*FWindow, "ResultsGrid")->SelectRow(0);

        const qftest::TDeadlockGuard guard("refused delete", 60000);
        TProgressRecorder runs;
        bool otherStarted = false;
        TDialogDriver driver(QList<TDialogAnswer>{{0, false,
                               [&](QDialog *ADialog) {
                                   // A run of its own while the user decides.
                                   otherStarted = ScanEngine().DeleteSelected(false).Started();
                                   Child<QRadioButton>(ADialog, "rbDelete")->click();
                                   Child<QPushButton>(ADialog, "btnYes")->click();
                               }},
                              {1}});
        Command(QStringLiteral("delete"));
        // Exactly two dialogs are expected, the confirmation and the refusal. The wait lets the
        // second one arrive through the event loop if the command has returned before it.
        QTRY_COMPARE_WITH_TIMEOUT(driver.Count(), 2, qftest::ScaledMs(10000));
        QVERIFY(otherStarted);
        QCOMPARE(driver.Texts[1],
                 QStringLiteral("Another file operation is still running. Please wait until it has finished."));
        // The file checked for the refused command is unchecked again.
        slow->Proceed.release();
        QVERIFY(ScanEngine().WaitForOperation(qftest::ScaledMs(10000)));
        Deliver();
        // Just the run started from within the dialog appears, as opTrash. The permanent delete
        // chosen in the confirmation was refused and left no entry.
        QCOMPARE(Runs(runs), QStringList{Run(opTrash, 1, 0)});
        QVERIFY(!slow->GetIsChecked());
        DrainUndo();
    }
};

QF_TEST_WIDGETS_MAIN(TResultActionsTest)
#include "tst_ResultActions.moc"
