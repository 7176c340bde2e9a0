// Pictures of what a keyboard or a screen-reader user meets, light and
// dark, written to the screenshot folder for looking at: the empty folder
// lists as buttons (one with the keyboard on it), a listed folder, the
// statistics and similarity badges with their texts, START, and the
// finished scan with the way on taking the keyboard.
#include "MainFormFixture.h"
#include "engine/uScanSettings.h"
#include "foundation/widgets/uAppTheme.h"
#include "support/Screenshot.h"
#include "ui/frFolderComparison.h"
#include "ui/frStandard.h"

#include <QDir>
#include <QPushButton>

using namespace mainformfixture;
using namespace resultsfixture;

namespace {

// Runs the event loop for AMs milliseconds instead of blocking, so pending paints and timers are
// served before a picture is taken.
void Settle(int AMs = 150) { QTest::qWait(AMs); }

} // namespace

// Each test builds its own window through Window(), brings it to a state and saves it with Shot().
// The global rows run every test twice, light and dark, and the helpers read the current row
// themselves, so the tests never pass the theme along.
class TAccessibleShotsTest : public QObject {
    Q_OBJECT
    QTemporaryDir FRoot;

    static QString Theme()
    {
        QFETCH_GLOBAL(bool, dark);
        return dark ? QStringLiteral("dark") : QStringLiteral("light");
    }
    // The theme is set and applied before the window is built, so the window starts in the colours
    // of the current row. The caller owns the window, which closes when the test returns.
    static std::unique_ptr<TfmMain> Window()
    {
        QFETCH_GLOBAL(bool, dark);
        AppSettings().SetAppTheme(dark ? TAppThemeMode::Dark : TAppThemeMode::Light);
        TAppTheme::Instance().Apply();
        auto window = NewWindow();
        window->resize(1000, 700);
        window->activateWindow();
        QTest::qWaitForWindowActive(window.get());
        Settle();
        return window;
    }
    // The theme ends the name, so the two runs don't overwrite each other: "start" in the dark row
    // becomes "a11y-start-dark". A failed check leaves only this helper; the test is marked failed
    // but goes on to its next picture.
    static void Shot(QWidget *AWidget, const QString &AName)
    {
        const QString path = qftest::SaveWidgetShot(AWidget, QStringLiteral("a11y-") + AName + QLatin1Char('-') + Theme());
        QVERIFY(!path.isEmpty());
        QVERIFY(qftest::ShowsSomething(path));
    }

private Q_SLOTS:
    void initTestCase_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Runs after each row of each test, because the engine and the settings outlive the window.
    // The folder list is not reset here.
    void cleanup()
    {
        ScanEngine().SetResults({}, {});
        AppSettings().SetScanMode(smStandard);
        Deliver();
    }

    void emptyFolderListsAreButtons()
    {
        auto window = Window();
        ScanEngine().CurrentScanner().GetScannerSettings().IncludeList.Clear();
        AppSettings().SetScanMode(smStandard);
        Deliver();
        window->GoToStep(1);
        Settle();
        Shot(window.get(), QStringLiteral("standard-empty-focused"));
        AppSettings().SetScanMode(smFolderComparison);
        Deliver();
        auto *frame = window->findChild<TfrFolderComparison *>();
        QVERIFY(frame);
        // The Tab reason makes the focus arrive as if by keyboard.
        frame->TargetPanel()->Area()->setFocus(Qt::TabFocusReason);
        Settle();
        Shot(Child(*window, "ltStep1Folders"), QStringLiteral("comparison-target-focused"));
    }

    void listedFolderShowsItsAddRow()
    {
        auto window = Window();
        // FRoot is shared by both rows; mkpath also succeeds when the folder already exists.
        QDir().mkpath(FRoot.filePath(QStringLiteral("photos")));
        ScanEngine().CurrentScanner().GetScannerSettings().IncludeList.Assign({FRoot.filePath(QStringLiteral("photos"))});
        AppSettings().SetScanMode(smFolderComparison);
        AppSettings().SetScanMode(smStandard);
        Deliver();
        Settle();
        Shot(Child(*window, "ltStep1Folders"), QStringLiteral("standard-listed"));
        Shot(Child<QPushButton>(*window, "btnStartScan"), QStringLiteral("start"));
        // Emptied here because cleanup() leaves the list alone.
        ScanEngine().CurrentScanner().GetScannerSettings().IncludeList.Clear();
    }

    void finishedScanAndResults()
    {
        auto window = Window();
        TResultsFixture results = LoadResults(cvGrid);
        SetStatus(ssScanning);
        SetStatus(ssFinished);
        QCOMPARE(window->CurrentStep(), 2);
        Settle();
        Shot(window.get(), QStringLiteral("finished"));
        window->btnGoFixThemClick();
        Deliver();
        // The flag is set directly on the file, so the grid is then told to update.
        results[D2].SetResolved(true);
        ResultsPage(*window).UpdateGrid();
        Settle(400);
        Shot(window.get(), QStringLiteral("results"));
    }
};

QF_TEST_WIDGETS_MAIN(TAccessibleShotsTest)
#include "tst_AccessibleShots.moc"
