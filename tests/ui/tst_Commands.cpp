// The window's commands as actions: the menus and the toolbar's tips show
// their keys, the keys act in the results only, and every command is enabled
// and disabled as one group while a scan or a file operation runs. (Each
// Select item's rule and key: tst_ResultActions.)
#include "MainFormFixture.h"
#include "support/DialogDriver.h"
#include "ui/uResultsView.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace mainformfixture;
using namespace resultsfixture;

namespace {

const QString kStart = QStringLiteral("001010");

} // namespace

class TCommandsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TfmMain> FWindow;
    TResultsFixture FResults;

    // The fixture's results in the grid of step 3, the grid holding the
    // keyboard of the active window.
    void ShowGrid()
    {
        FResults = LoadResults(cvGrid);
        FWindow->GoToStep(3);
        Deliver();
        FWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
        Child<TResultsView>(*FWindow, "ResultsGrid")->setFocus();
        QTRY_VERIFY(Child<TResultsView>(*FWindow, "ResultsGrid")->hasFocus());
    }

    void ResetChecks() const
    {
        FResults.Apply(kStart, [](IFile &f, bool v) { f.SetIsChecked(v); });
    }

    QAction *Command(const char *AName) const { return FWindow->findChild<QAction *>(QString::fromLatin1(AName)); }

private Q_SLOTS:
    void init()
    {
        FWindow = NewWindow();
        AppSettings().SetSafeSelection(false);
        AppSettings().SetCumulativeSelection(false);
    }
    void cleanup()
    {
        SetStatus(ssIdle);
        FWindow.reset();
        ScanEngine().SetResults({}, {});
        Deliver();
    }

    // The other commands with a key: the View menu shows its keys, the
    // toolbar's buttons name theirs in their tips.
    void otherCommandsShowTheirKeys_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("button"); // empty for a menu item
        QTest::newRow("as Table") << "miViewAsTable" << QKeySequence(Qt::CTRL | Qt::Key_1) << QString();
        QTest::newRow("as Tree") << "miViewAsTree" << QKeySequence(Qt::CTRL | Qt::Key_2) << QString();
        QTest::newRow("as MultiView") << "miViewAsMulti" << QKeySequence(Qt::CTRL | Qt::Key_3) << QString();
        QTest::newRow("as Theatre") << "miViewAsTheatre" << QKeySequence(Qt::CTRL | Qt::Key_4) << QString();
        QTest::newRow("delete") << "acDelete" << QKeySequence(Qt::Key_Delete) << "btnDelete";
        QTest::newRow("undo") << "acUndo" << QKeySequence(QKeySequence::Undo) << "btnUndo";
        QTest::newRow("search") << "acSearch" << QKeySequence(QKeySequence::Find) << "btnSearch";
    }
    void otherCommandsShowTheirKeys()
    {
        QFETCH(QString, command);
        QFETCH(QKeySequence, key);
        QFETCH(QString, button);
        auto *action = FWindow->findChild<QAction *>(command);
        QVERIFY(action);
        QVERIFY(FWindow->Commands().contains(action));
        QCOMPARE(action->shortcut(), key);
        if (button.isEmpty()) {
            QCOMPARE(MenuItemText(Child<QMenu>(*FWindow, "miView"), action), action->text() + QLatin1Char('\t') + KeyText(key));
            return;
        }
        auto *tool = FWindow->findChild<QToolButton *>(button);
        QVERIFY(tool);
        QCOMPARE(tool->toolTip(), action->text() + QStringLiteral(" (") + KeyText(key) + QLatin1Char(')'));
        QCOMPARE(tool->accessibleDescription(), tool->toolTip());
    }

    // The View keys switch the view from the results.
    void viewKeysSwitchTheView()
    {
        ShowGrid();
        const std::pair<Qt::Key, TCurrentView> keys[] = {
            {Qt::Key_2, cvTree}, {Qt::Key_3, cvMulti}, {Qt::Key_4, cvTheatre}, {Qt::Key_1, cvGrid}};
        for (const auto &[key, view] : keys) {
            // Wherever the keyboard is in the results page.
            Child<QWidget>(*FWindow, "tiStep3")->setFocus();
            QTest::keyClick(Child<QWidget>(*FWindow, "tiStep3"), key, Qt::ControlModifier);
            Deliver();
            QCOMPARE(FWindow->CurrentView(), view);
        }
    }

    // A key of the results does nothing in step 1: Delete there belongs to
    // the folder list, and no rule or view changes behind the setup.
    void keysActOnlyInTheResults()
    {
        ShowGrid();
        ResetChecks();
        FWindow->GoToStep(1);
        Deliver();
        QWidget *start = Child<QPushButton>(*FWindow, "btnStartScan");
        start->setFocus();
        QTRY_VERIFY(start->hasFocus());
        qftest::TDialogDriver driver;
        for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_D), QKeySequence(Qt::CTRL | Qt::Key_2),
                                        QKeySequence(Qt::Key_Delete), QKeySequence(QKeySequence::Find)})
            PressKey(start, key);
        Deliver();
        QTest::qWait(50);
        QCOMPARE(driver.Count(), 0);
        QCOMPARE(FResults.Checked(), kStart);
        QCOMPARE(FWindow->CurrentView(), cvGrid);
    }

    // Every command is in the one group: the toolbar's and the filter bar's
    // commands by name, and every item of the result menus.
    void everyCommandIsInTheGroup()
    {
        const QList<QAction *> commands = FWindow->Commands();
        for (const char *name : {"acDelete", "acMove", "acLink", "acUndo", "acSearch", "acFilterClose"}) {
            QVERIFY2(Command(name), name);
            QVERIFY2(commands.contains(Command(name)), name);
        }
        for (QMenu *menu : {Child<QMenu>(*FWindow, "miView"), Child<QMenu>(*FWindow, "miSelect"), Child<QMenu>(*FWindow, "miExport"), Child<QMenu>(*FWindow, "miClear"), Child<QMenu>(*FWindow, "pmLink")})
            for (QAction *item : menu->actions())
                QVERIFY2(item->isSeparator() || commands.contains(item), qPrintable(item->objectName()));
        QVERIFY(!commands.contains(Child<QAction>(*FWindow, "miFileExit")));
        QVERIFY(!commands.contains(Child<QAction>(*FWindow, "miHelpAbout")));
    }

    // While a scan runs (any state but idle and finished) or a file
    // operation runs, every command is disabled, with its buttons; after it,
    // all are enabled again, Undo only while there is something to undo.
    void commandsAreHeldBackAsOneGroup_data()
    {
        QTest::addColumn<int>("status"); // -1: a file operation
        for (TScannerStatus s : {ssScanning, ssProcessing, ssMatching, ssGrouping, ssPaused, ssCanceled})
            QTest::addRow("scan %d", int(s)) << int(s);
        QTest::newRow("file operation") << -1;
    }
    void commandsAreHeldBackAsOneGroup()
    {
        QFETCH(int, status);
        ShowGrid();
        const QList<QToolButton *> buttons{Child<QToolButton>(*FWindow, "btnDelete"),     Child<QToolButton>(*FWindow, "btnMove"),       Child<QToolButton>(*FWindow, "btnLink"),
                                           Child<QToolButton>(*FWindow, "btnUndo"),       Child<QToolButton>(*FWindow, "btnSearch"),     Child<QToolButton>(*FWindow, "imgFilterEdit"),
                                           Child<QToolButton>(*FWindow, "imgFilterClose")};
        const auto expectEnabled = [&](bool AEnabled, bool AUndo) {
            for (QAction *command : FWindow->Commands()) {
                const bool expected = command == Command("acUndo") ? AEnabled && AUndo : AEnabled;
                QVERIFY2(command->isEnabled() == expected, qPrintable(command->objectName()));
            }
            for (QToolButton *button : buttons) {
                const bool expected = button == Child<QToolButton>(*FWindow, "btnUndo") ? AEnabled && AUndo : AEnabled;
                QVERIFY2(button->isEnabledTo(button->parentWidget()) == expected,
                         qPrintable(button->objectName()));
            }
            QCOMPARE(Child<QMenuBar>(*FWindow, "MainMenu")->isEnabled(), AEnabled);
            QCOMPARE(Child<QWidget>(*FWindow, "ltManageDups")->isEnabled(), AEnabled || status >= 0);
        };
        expectEnabled(true, false);
        // Something to undo.
        FResults[D1].GetUndoList().push(TUndoInformation{opTrash, FResults[D1].GetFileName(), {}});
        ScanEngine().PushUndo({FResults.Ptr(D1)});
        Deliver();
        expectEnabled(true, true);

        TOperationProgress run;
        run.Operation = opTrash;
        if (status < 0) {
            run.Status = osPrepare;
            Q_EMIT ScanEngine().Events().operationProgress(run);
        } else {
            TScanEngineTest::SetStatus(ScanEngine(), TScannerStatus(status));
        }
        Deliver();
        expectEnabled(false, true);
        // A key of a disabled command does nothing.
        ResetChecks();
        FWindow->GoToStep(3);
        Child<TResultsView>(*FWindow, "ResultsGrid")->setFocus();
        PressKey(Child<TResultsView>(*FWindow, "ResultsGrid"), QKeySequence(Qt::CTRL | Qt::Key_D));
        Deliver();
        QCOMPARE(FResults.Checked(), kStart);

        qftest::TDialogDriver driver; // a completion message, if any
        if (status < 0) {
            AppSettings().SetSuccessfulCompletionPopup(false);
            run.Status = osDone;
            Q_EMIT ScanEngine().Events().operationProgress(run);
        } else {
            TScanEngineTest::SetStatus(ScanEngine(), ssFinished);
        }
        Deliver();
        expectEnabled(true, true);
    }
};

QTEST_MAIN(TCommandsTest)
#include "tst_Commands.moc"
