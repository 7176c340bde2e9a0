// Screenshots of the result actions as a user meets them, in the light and
// the dark theme: each question and dialog opened from the main window (the
// window dimmed behind it) and the filter bar (<build>/screenshots/actions-*).
// On a real display (xvfb-run, xcb) the whole screen is shot as well. The
// checks are what a user would notice first: the window dimmed behind a
// dialog, never the dialog itself, and a filter bar that names the filter.
#include "MainFormFixture.h"
#include "engine/uScanEngine.h"
#include "engine/uSearchFilter.h"
#include "foundation/Common.IniFile.h"
#include "foundation/widgets/uAppTheme.h"
#include "support/DialogDriver.h"
#include "support/ModalDriver.h"
#include "support/Screenshot.h"
#include "ui/uFadeOverlay.h"
#include "ui/uResultsView.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace mainformfixture;
using namespace resultsfixture;
using qftest::TDialogAnswer;
using qftest::TDialogDriver;

namespace {

bool OnRealDisplay() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

QString ThemeName(bool ADark) { return ADark ? QStringLiteral("dark") : QStringLiteral("light"); }

} // namespace

// One window and one set of results serve all the tests, in both themes. They are built in
// initTestCase, so each test has to hand them on as it found them: dialogsFromTheWindow ends by
// clearing the marks, filterBar by closing the bar.
class TResultActionShotsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TfmMain> FWindow;
    TResultsFixture FResults;

    // Both the stored setting and the applied palette are switched, so that code asking either of
    // them sees the same theme. Call it before opening a dialog to be shot.
    void UseTheme(bool ADark)
    {
        AppSettings().SetAppTheme(ADark ? TAppThemeMode::Dark : TAppThemeMode::Light);
        TAppTheme::Instance().Apply(ADark);
        Deliver();
    }

    // Shoots the dialog that is up, with the window behind it; then closes
    // it. The veil must lie on the main window, not on the dialog.
    TDialogAnswer Shoot(const QString &AName, std::function<void(QDialog *)> AThen = nullptr)
    {
        // Nothing is shot here. The lambda runs later, when the driver meets the dialog, so the
        // name and AThen are captured by value. A QVERIFY that fails in it leaves only the lambda,
        // not the test function that opened the dialog.
        return {0, false, [this, AName, AThen](QDialog *ADialog) {
                    // Whatever fails below, the dialog closes.
                    const auto close = qScopeGuard([ADialog] {
                        // A button pressed by AThen may have closed the dialog already. Rejecting
                        // it again would replace the result of that button with Rejected before
                        // exec() returns to its caller.
                        if (ADialog->isVisible())
                            ADialog->reject();
                    });
                    // The wait runs the event loop, which lets the dialog and the veil paint
                    // before they are grabbed. A real display gets longer, 400 ms instead of 50.
                    QTest::qWait(OnRealDisplay() ? 400 : 50);
                    // Stays null when no overlay exists. That passes for the search dialog and
                    // fails for the others.
                    TFadeOverlay *veil = nullptr;
                    for (QWidget *w : QApplication::allWidgets())
                        if (auto *o = qobject_cast<TFadeOverlay *>(w))
                            veil = o;
                    const bool searchDialog = ADialog->objectName() == QLatin1String("fmSearchFilterDlg");
                    // The search dialog keeps the window undimmed: the rows it
                    // finds show behind it.
                    if (searchDialog)
                        QVERIFY2(!veil || !veil->isVisible(), qPrintable(AName));
                    else
                        QVERIFY2(veil && veil->isVisible() && veil->Target() == FWindow.get(),
                                 qPrintable(AName + QStringLiteral(": veil %1 visible %2 on %3")
                                                        .arg(veil != nullptr)
                                                        .arg(veil && veil->isVisible())
                                                        .arg(veil && veil->Target() ? veil->Target()->objectName()
                                                                                    : QStringLiteral("nothing"))));
                    // The shots come before AThen, which may close the dialog. An empty return
                    // value counts as a shot not saved.
                    QVERIFY(!qftest::SaveWidgetShot(ADialog, AName).isEmpty());
                    QVERIFY(!qftest::SaveWidgetShot(FWindow.get(), AName + QStringLiteral("-window")).isEmpty());
                    // The two shots above grab one widget each; this one has the dialog and the
                    // dimmed window together in one picture.
                    if (OnRealDisplay())
                        QVERIFY(!qftest::SaveScreenShot(AName + QStringLiteral("-screen")).isEmpty());
                    if (AThen)
                        AThen(ADialog);
                }};
    }

    // The lambda writes v either way, so a file handed false also loses a mark left by an earlier
    // mask.
    void Check(const QString &AMask)
    {
        FResults.Apply(AMask, [](IFile &f, bool v) { f.SetIsChecked(v); });
        Deliver();
    }

private Q_SLOTS:
    void initTestCase()
    {
        StartEngineOnce();
        FWindow = NewWindow();
        FWindow->resize(1100, 720);
        FWindow->move(80, 60);
        FResults = LoadResults(cvGrid);
        ShowResultsOfFinishedScan(*FWindow);
        // The delete scenes count on the confirmation coming up; with a choice stored in the
        // settings the number of dialogs could differ.
        AppSettings().SetDeleteChoice(dcAsk);
        Deliver();
        // The counters over the results are part of every shot of the window.
        const TFileStats stats = ScanEngine().FileStats();
        // Zero counts would let the label checks below pass on a window without results.
        QVERIFY(stats.TotalFiles > 0 && stats.Duplicates > 0);
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatsTotal")->text(), QStringLiteral("Total files: %1").arg(stats.TotalFiles));
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatsDups")->text(), QStringLiteral("Duplicates: %1").arg(stats.Duplicates));
    }
    // The window goes before the results it shows are emptied.
    void cleanupTestCase()
    {
        ScanEngine().SearchFilter().FActive = false;
        FWindow.reset();
        ScanEngine().SetResults({}, {});
    }

    // One row for each theme; filterBar uses the same rows.
    void dialogsFromTheWindow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void dialogsFromTheWindow()
    {
        QFETCH(bool, dark);
        const qftest::TModalWatchdog watchdog(30000);
        UseTheme(dark);
        const QString theme = ThemeName(dark);
        if (OnRealDisplay())
            QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));

        // These marks bring up two dialogs, so two answers are queued. The mask "010000" further
        // down raises the confirmation alone and needs one.
        Check(QStringLiteral("111000"));
        {
            // The group warning, then the delete confirmation after "Continue anyway".
            const auto continueAnyway = [](QDialog *ADialog) {
                qobject_cast<TAppDialog *>(ADialog)->Buttons().value(1)->click();
            };
            // The driver must exist before the click, which returns only when its dialogs are
            // closed. Answers are used in order: the first presses the second button of the
            // warning, the second has no AThen, so Shoot rejects the confirmation and the later
            // scenes still have their files.
            TDialogDriver driver(QList<TDialogAnswer>{
                Shoot(QStringLiteral("actions-groupwarning-") + theme, continueAnyway),
                Shoot(QStringLiteral("actions-delete-") + theme)});
            FWindow->btnDeleteClick();
            QCOMPARE(driver.Count(), 2);
        }
        Check(QStringLiteral("010000"));
        {
            TDialogDriver driver(QList<TDialogAnswer>{Shoot(QStringLiteral("actions-delete-one-") + theme)});
            FWindow->btnDeleteClick();
            QCOMPARE(driver.Count(), 1);
        }
        // These two marks stay set for the move, link and search scenes.
        Check(QStringLiteral("010010"));
        {
            TDialogDriver driver(QList<TDialogAnswer>{Shoot(QStringLiteral("actions-move-") + theme)});
            FWindow->btnMoveClick();
            QCOMPARE(driver.Count(), 1);
        }
        {
            // First the choice of link kind, then the question.
            TDialogDriver driver(QList<TDialogAnswer>{Shoot(QStringLiteral("actions-link-") + theme)});
            // Filled by the chooser's callback while the menu is open, so it is declared before
            // the chooser and outlives it.
            QString menuShot;
            const qftest::TPopupChooser chooser(Child<QAction>(*FWindow, "miSymLink"), [&](QMenu *AMenu) {
                menuShot = qftest::SaveWidgetShot(AMenu, QStringLiteral("actions-linkmenu-") + theme);
            });
            // This one call runs through the menu and then the dialog, so both helpers have to be
            // in place by now.
            FWindow->btnLinkClick();
            QCOMPARE(chooser.Shown.size(), 2);
            QVERIFY(!menuShot.isEmpty());
            QCOMPARE(driver.Count(), 1);
        }
        {
            TDialogDriver driver(QList<TDialogAnswer>{Shoot(QStringLiteral("actions-search-") + theme)});
            FWindow->btnSearchClick();
            QCOMPARE(driver.Count(), 1);
        }
        // The next theme row and filterBar start without marks.
        Check(QStringLiteral("000000"));
    }

    void filterBar_data() { dialogsFromTheWindow_data(); }
    void filterBar()
    {
        QFETCH(bool, dark);
        const qftest::TModalWatchdog watchdog(30000);
        UseTheme(dark);
        // An ini without entries, so that the filter does not start from a pattern read from
        // stored settings.
        ScanEngine().SearchFilter().LoadFromIniFile(TMemIniFile());
        {
            // Shoot would reject the dialog, and here the filter has to be applied. The click on
            // btnFilter ends the dialog and lets btnSearchClick return.
            TDialogDriver driver(QList<TDialogAnswer>{{0, false, [](QDialog *ADialog) {
                                                           ADialog->findChild<QCheckBox *>(QStringLiteral("chkFileName"))
                                                               ->setChecked(true);
                                                           ADialog
                                                               ->findChild<QLineEdit *>(
                                                                   QStringLiteral("edtFileNamePattern"))
                                                               ->setText(QStringLiteral("*sunset*"));
                                                           ADialog->findChild<QPushButton *>(QStringLiteral("btnFilter"))
                                                               ->click();
                                                       }}});
            FWindow->btnSearchClick();
            QCOMPARE(driver.Count(), 1);
        }
        Deliver();
        // isVisible() is true only if every parent is visible too, so this also needs the main
        // window to be shown.
        QVERIFY(Child<QFrame>(*FWindow, "rcFilter")->isVisible());
        QVERIFY(Child<QToolButton>(*FWindow, "imgFilterClose")->isVisible());
        // A button whose icon failed to load still counts as visible, hence the separate icon
        // checks in each theme.
        QVERIFY(!Child<QToolButton>(*FWindow, "imgFilterClose")->icon().isNull());
        QVERIFY(!Child<QToolButton>(*FWindow, "imgFilterEdit")->icon().isNull());
        QVERIFY(!qftest::SaveWidgetShot(FWindow.get(), QStringLiteral("actions-filterbar-") + ThemeName(dark)).isEmpty());
        QVERIFY(!qftest::SaveWidgetShot(Child<QFrame>(*FWindow, "rcFilter"), QStringLiteral("actions-filterbar-only-") + ThemeName(dark))
                     .isEmpty());
        // Closing the bar by its own button is the last check, and it also leaves the window
        // without a bar for the next row.
        Child<QToolButton>(*FWindow, "imgFilterClose")->click();
        Deliver();
        QVERIFY(!Child<QFrame>(*FWindow, "rcFilter")->isVisible());
    }
};

QF_TEST_WIDGETS_MAIN(TResultActionShotsTest)
#include "tst_ResultActionShots.moc"
