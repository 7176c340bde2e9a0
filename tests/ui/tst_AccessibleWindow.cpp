// The main window as a screen reader or desktop automation meets it:
// every control named in words, the texts that carry results readable and
// following their changes, the drop areas as buttons, and presses that
// return before the dialog they open is answered.
#include "MainFormFixture.h"
#include "dialogs/uFolderChoice.h"
#include "engine/scanners/uScanners.Standard.h"
#include "engine/uScanSettings.h"
#include "support/Accessibility.h"
#include "support/DialogDriver.h"
#include "support/ModalDriver.h"
#include "ui/frStandard.h"
#include "ui/frSummary.h"
#include "ui/uFolderListPanel.h"
#include "ui/uResultsView.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace mainformfixture;
using namespace resultsfixture;

namespace {

QString Value(QObject *AObject) { return qftest::AccessibleText(AObject, QAccessible::Value); }

// The scan modes whose frames step 1 can show.
const TScanMode kModes[] = {smStandard, smFolderComparison, smLightroomClassic, smFragmentSearch};

} // namespace

class TAccessibleWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir FRoot;
    TFolderDialogHook FFolderDialog; // the program's own

private Q_SLOTS:
    void initTestCase()
    {
        qftest::ActivateAccessibility();
        FFolderDialog = FolderDialogHook();
    }

    void cleanup()
    {
        ScanEngine().SetResults({}, {});
        AppSettings().SetScanMode(smStandard);
        FolderDialogHook() = FFolderDialog;
    }

    // Every control shown in each step (and each setup frame) has a role and
    // a name in words.
    void everyShownControlIsNamedInWords()
    {
        auto window = NewWindow();
        for (const TScanMode mode : kModes) {
            AppSettings().SetScanMode(mode);
            Deliver();
            const QStringList faults = qftest::UnnamedControls(window.get());
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("mode %1: ").arg(int(mode)) + faults.join(QStringLiteral("; "))));
        }
        AppSettings().SetScanMode(smStandard);
        LoadResults(cvGrid);
        SetStatus(ssScanning);
        QCOMPARE(window->CurrentStep(), 2);
        QStringList faults = qftest::UnnamedControls(window.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        ShowResultsOfFinishedScan(*window);
        for (const TCurrentView view : {cvGrid, cvTree, cvMulti}) {
            window->SetCurrentView(view);
            Deliver();
            faults = qftest::UnnamedControls(window.get());
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("view %1: ").arg(int(view)) + faults.join(QStringLiteral("; "))));
        }
    }

    // The texts that carry the scan's progress and results are read by their
    // name, give their present text as value, description and text, and each
    // change of them is announced.
    void textsThatCarryResultsAreReadAndFollowChanges()
    {
        auto window = NewWindow();
        LoadResults(cvGrid);
        SetStatus(ssScanning);
        QCOMPARE(qftest::AccessibleText(Child<QLabel>(*window, "txtProgressInfo"), QAccessible::Name), QStringLiteral("Scan stage"));
        QCOMPARE(Value(Child<QLabel>(*window, "txtProgressInfo")), QStringLiteral("SCANNING"));
        QCOMPARE(Value(Child<QLabel>(*window, "txtProgress")), QStringLiteral("0%"));

        qftest::AccessibleEvents().clear();
        ShowResultsOfFinishedScan(*window);
        // The status line and the summary say that the scan finished and
        // what it found.
        QCOMPARE(qftest::AccessibleText(Child<TInfoLabel>(*window, "txtStatus"), QAccessible::Name), QStringLiteral("Status"));
        QCOMPARE(Value(Child<TInfoLabel>(*window, "txtStatus")), Child<TInfoLabel>(*window, "txtStatus")->text());
        QCOMPARE(qftest::AccessibleText(Child<TInfoLabel>(*window, "txtStatus"), QAccessible::Description), Child<TInfoLabel>(*window, "txtStatus")->text());
        QCOMPARE(qftest::TextInterfaceText(Child<TInfoLabel>(*window, "txtStatus")), Child<TInfoLabel>(*window, "txtStatus")->text());
        QVERIFY(qftest::CountAccessibleEvents(QAccessible::TextUpdated, Child<TInfoLabel>(*window, "txtStatus")) > 0);
        QVERIFY(qftest::CountAccessibleEvents(QAccessible::DescriptionChanged, Child<TInfoLabel>(*window, "txtStatus")) > 0);
        QCOMPARE(Value(Child<QLabel>(*window, "txtProgress")), QStringLiteral("100%"));
        auto *summary = window->findChild<TfrScanSummary *>();
        QVERIFY(summary);
        QCOMPARE(Value(summary->CountLabel()), QStringLiteral("4"));
        QCOMPARE(Value(summary->MatchesFoundLabel()), QStringLiteral("Matches found"));
        // The paragraph is read as plain text, not as its markup.
        const QString totals = qftest::TextInterfaceText(summary->InfoLabel());
        QVERIFY2(totals.startsWith(QStringLiteral("A total of")) && !totals.contains(QLatin1Char('<')), qPrintable(totals));
        QCOMPARE(Value(summary->InfoLabel()), totals);
        // The way on, which takes the keyboard when the scan ends, tells what
        // was found when a reader speaks it.
        const QString found = qftest::AccessibleText(Child<QPushButton>(*window, "btnGoFixThem"), QAccessible::Description);
        QVERIFY2(found.startsWith(QStringLiteral("4 Matches found. A total of")), qPrintable(found));

        // Step 3: the statistics, the pair in the preview and its similarity.
        QCOMPARE(Value(Child<TInfoLabel>(*window, "txtStatsTotal")), QStringLiteral("Total files: 6"));
        QCOMPARE(Value(Child<TInfoLabel>(*window, "txtStatsDups")), QStringLiteral("Duplicates: 4"));
        QTRY_COMPARE(Value(Child<TInfoLabel>(*window, "txtPreviewFileNameRight")), QStringLiteral("/b/IMG_0001 (1).jpg"));
        QCOMPARE(Value(Child<TInfoLabel>(*window, "txtPreviewFileNameLeft")), QStringLiteral("/a/IMG_0001.jpg"));
        QCOMPARE(Value(Child<TInfoLabel>(*window, "txtSimilarityValue")), QStringLiteral("100%"));
        qftest::AccessibleEvents().clear();
        Child<TResultsView>(*window, "ResultsGrid")->SelectRow(3);
        QTRY_COMPARE(Value(Child<TInfoLabel>(*window, "txtPreviewFileNameRight")), QStringLiteral("/b/sunset-2.jpg"));
        QCOMPARE(Value(Child<TInfoLabel>(*window, "txtPreviewFileNameLeft")), QStringLiteral("/a/sunset.jpg"));
        QCOMPARE(Value(Child<TInfoLabel>(*window, "txtSimilarityValue")), QStringLiteral("80%"));
        QVERIFY(qftest::CountAccessibleEvents(QAccessible::TextUpdated, Child<TInfoLabel>(*window, "txtPreviewFileNameRight")) > 0);
        // The details are read whole, also where the label shortens them.
        window->resize(window->minimumSize());
        Deliver();
        QTRY_VERIFY(!Value(Child<TInfoLabel>(*window, "txtPreviewInfoRight")).isEmpty());
        QCOMPARE(Value(Child<TInfoLabel>(*window, "txtPreviewInfoRight")), Child<TInfoLabel>(*window, "txtPreviewInfoRight")->text());

        // The keys of the results are told where they act.
        QVERIFY(qftest::AccessibleText(Child<TResultsView>(*window, "ResultsGrid"), QAccessible::Description).contains(QStringLiteral("Space")));
        QVERIFY(Child<QToolButton>(*window, "btnDelete")->toolTip().contains(QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText)));

        // A check changes the selection line, which is read too.
        ResultsPage(*window).CheckCurrentItem(caToggle, Qt::NoModifier);
        QVERIFY2(Value(Child<TInfoLabel>(*window, "txtStatus")).contains(QStringLiteral("1 items")), qPrintable(Value(Child<TInfoLabel>(*window, "txtStatus"))));
    }

    void filterConditionIsRead()
    {
        auto window = NewWindow();
        LoadResults(cvGrid);
        ShowResultsOfFinishedScan(*window);
        qftest::TDialogDriver driver(QList<qftest::TDialogAnswer>{{0, false, [](QDialog *ADialog) {
                                                                       ADialog->findChild<QCheckBox *>(QStringLiteral("chkFileName"))
                                                                           ->setChecked(true);
                                                                       ADialog->findChild<QLineEdit *>(QStringLiteral("edtFileNamePattern"))
                                                                           ->setText(QStringLiteral("*sunset*"));
                                                                       ADialog->findChild<QPushButton *>(QStringLiteral("btnFilter"))
                                                                           ->click();
                                                                   }}});
        window->btnSearchClick();
        QCOMPARE(driver.Count(), 1);
        QCOMPARE(qftest::AccessibleText(Child<TInfoLabel>(*window, "txtFilterCondition"), QAccessible::Name), QStringLiteral("Filter condition"));
        QVERIFY2(Value(Child<TInfoLabel>(*window, "txtFilterCondition")).contains(QStringLiteral("*sunset*")),
                 qPrintable(Value(Child<TInfoLabel>(*window, "txtFilterCondition"))));
        window->imgFilterCloseClick();
    }

    // The empty folder list is a button that says what it does and opens
    // the folder choice when pressed - from the event loop, so the press
    // itself returns at once.
    void emptyDropAreaIsAButtonThatOpensTheFolderChoice()
    {
        auto window = NewWindow();
        ScanEngine().CurrentScanner().GetScannerSettings().IncludeList.Clear();
        AppSettings().SetScanMode(smStandard);
        Deliver();
        auto *frame = window->findChild<TfrStandardScan *>();
        QVERIFY(frame);
        QWidget *area = frame->Panel()->Area();
        QAccessibleInterface *iface = qftest::Accessible(area);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Add folder..."));
        QVERIFY2(iface->text(QAccessible::Description).startsWith(QStringLiteral("Drag and Drop folder(s) here")),
                 qPrintable(iface->text(QAccessible::Description)));
        QVERIFY(iface->state().focusable);
        QCOMPARE(qftest::AccessibleText(frame->Panel()->List(), QAccessible::Name), QStringLiteral("Folders to scan"));

        QDir().mkpath(FRoot.filePath(QStringLiteral("photos")));
        int asked = 0;
        bool pressReturned = false;
        bool returnedBeforeAsked = false;
        FolderDialogHook() = [&](const TFolderChoice &) {
            ++asked;
            returnedBeforeAsked = pressReturned;
            return QStringList{FRoot.filePath(QStringLiteral("photos"))};
        };
        QCOMPARE(iface->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        pressReturned = true;
        QCOMPARE(asked, 0);
        QTRY_COMPARE(asked, 1);
        QVERIFY(returnedBeforeAsked);
        QTRY_COMPARE(frame->Panel()->Folders(), QStringList{FRoot.filePath(QStringLiteral("photos"))});
        // Listed, the area is no button any more: the list and its row take
        // over, and the keyboard passes the area by.
        QCOMPARE(iface->role(), QAccessible::Grouping);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Folders to scan"));
        QVERIFY(!iface->state().focusable);
        ScanEngine().CurrentScanner().GetScannerSettings().IncludeList.Clear();
    }

    // A screen reader's press on a command that asks in a dialog returns
    // before the dialog is answered (the reader waits for it, and gives up).
    void pressesReturnBeforeTheirDialogIsAnswered_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("menuItem");
        QTest::newRow("delete") << "btnDelete" << false;
        QTest::newRow("move") << "btnMove" << false;
        QTest::newRow("link") << "btnLink" << false;
        QTest::newRow("search") << "btnSearch" << false;
        QTest::newRow("undo") << "btnUndo" << false;
        QTest::newRow("settings") << "btnSettings" << false;
        QTest::newRow("remove selected") << "miRemoveSelected" << true;
        QTest::newRow("about") << "miHelpAbout" << true;
        QTest::newRow("export") << "miExportAllTxt" << true;
    }
    void pressesReturnBeforeTheirDialogIsAnswered()
    {
        QFETCH(QString, control);
        QFETCH(bool, menuItem);
        auto window = NewWindow();
        TResultsFixture results = LoadResults(cvGrid);
        ShowResultsOfFinishedScan(*window);
        // Something to undo.
        results[D1].GetUndoList().push(TUndoInformation{opTrash, results[D1].GetFileName(), {}});
        ScanEngine().PushUndo({results.Ptr(D1)});
        Deliver();
        QVERIFY(Child<QToolButton>(*window, "btnUndo")->isEnabled());
        QAccessibleInterface *iface = nullptr;
        if (menuItem) {
            auto *action = window->findChild<QAction *>(control);
            QVERIFY(action);
            QMenu *menu = qobject_cast<QMenu *>(action->parent());
            QVERIFY(menu);
            QAccessibleInterface *menuFace = qftest::Accessible(menu);
            for (int i = 0; i < menuFace->childCount() && !iface; ++i)
                if (menuFace->child(i)->object() == action)
                    iface = menuFace->child(i);
        } else {
            iface = qftest::Accessible(window->findChild<QWidget *>(control));
        }
        QVERIFY(iface && iface->actionInterface());
        qftest::TModalWatchdog watchdog;
        bool pressReturned = false;
        bool answeredAfterReturn = false;
        QString seen;
        // What opens first: a dialog, or the link kind's popup.
        QTimer opened;
        QObject::connect(&opened, &QTimer::timeout, [&] {
            QWidget *shown = QApplication::activePopupWidget();
            if (!shown)
                shown = QApplication::activeModalWidget();
            if (!shown || !shown->isVisible() || !seen.isEmpty())
                return;
            seen = shown->objectName().isEmpty() ? QString::fromLatin1(shown->metaObject()->className())
                                                 : shown->objectName();
            answeredAfterReturn = pressReturned;
            QTest::keyClick(shown, Qt::Key_Escape);
        });
        opened.start(10);
        const QString press = QAccessibleActionInterface::pressAction();
        QVERIFY2(iface->actionInterface()->actionNames().contains(press),
                 qPrintable(iface->actionInterface()->actionNames().join(QLatin1Char(','))));
        iface->actionInterface()->doAction(press);
        pressReturned = true;
        QTRY_VERIFY(!seen.isEmpty());
        QVERIFY2(answeredAfterReturn, qPrintable(seen));
        QTRY_VERIFY(!QApplication::activeModalWidget() && !QApplication::activePopupWidget());
        QVERIFY(!watchdog.Fired());
    }
};

QF_TEST_WIDGETS_MAIN(TAccessibleWindowTest)
#include "tst_AccessibleWindow.moc"
