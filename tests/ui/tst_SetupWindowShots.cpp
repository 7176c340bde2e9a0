// Pictures of the main window's step 1 in every scan mode the program
// offers, light and dark, and of the scan-mode menu, written to the
// screenshot folder for looking at. On a real display (xcb under xvfb-run)
// the menu is shot with the screen behind it.
#include "MainFormFixture.h"
#include "engine/uSQLite.h"
#include "engine/uScanSettings.h"
#include "foundation/widgets/uAppTheme.h"
#include "support/PhotoFixture.h"
#include "support/Screenshot.h"
#include "ui/frFragment.h"

#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

using namespace mainformfixture;

namespace {

TScanSettings &Settings() { return ScanEngine().CurrentScanner().GetScannerSettings(); }

} // namespace

// Works on the whole main window instead of single frames. A test selects a mode, writes the
// settings directly, announces the change and then calls Shoot; cleanup puts the shared settings
// back for the next test.
class TestSetupWindowShots : public QObject {
    Q_OBJECT
    QTemporaryDir FRoot;
    // Created in init and destroyed in cleanup, so each test and each theme gets a new window.
    std::unique_ptr<TfmMain> FWindow;

    QString P(const QString &ARel) const { return FRoot.filePath(ARel); }
    // Used as the end of the picture names, so the dark row gives for example step1-standard-dark.
    // It reads the global data row and so works only while a test is running.
    static QString Theme()
    {
        QFETCH_GLOBAL(bool, dark);
        return dark ? QStringLiteral("dark") : QStringLiteral("light");
    }

    void SetMode(TScanMode AMode)
    {
        AppSettings().SetScanMode(AMode);
        Deliver();
    }

    // The tests write to the settings behind the window's back, so the controls are loaded from
    // them first. As QVERIFY returns only from this helper, the calling test continues after a
    // failure here.
    void Shoot(const QString &AName)
    {
        FWindow->LoadSettingsToControls();
        FWindow->raise();
        FWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        QTest::qWait(150);
        const QString path = qftest::SaveWidgetShot(FWindow.get(), AName);
        QVERIFY2(!path.isEmpty(), qPrintable(AName));
        QVERIFY2(qftest::ShowsSomething(path), qPrintable(path));
    }

private Q_SLOTS:
    // Two rows, so the six tests, with one picture each, run 12 times in all.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void initTestCase()
    {
        StartEngineOnce();
        qftest::SavePhoto(qftest::GeneratedPhoto(QSize(1200, 800), 11), P("Pictures/Holiday 2023/beach.jpg"));
        for (const char *folder : {"Pictures/Holiday 2023", "Pictures/Family", "Pictures/Scans/1998",
                                   "Backup/Phone/DCIM", "Backup/Old laptop/Photos", "Lightroom"})
            QVERIFY(QDir().mkpath(P(folder)));
        // SQLite creates a database file but not its folder, so this comes after the loop that
        // makes the Lightroom folder. The catalog is a real database with one empty table, enough
        // to have a file to list in libraryScan.
        TSQLiteConnection db(P("Lightroom/Lightroom Catalog.lrcat"), TSQLiteOpenMode::omCreate);
        db.Execute("create table AgLibraryFile (id_local integer primary key)");
    }

    // The theme setting is stored before the window is created, and ApplyTheme is called on the
    // finished window.
    void init()
    {
        QFETCH_GLOBAL(bool, dark);
        AppSettings().SetAppTheme(dark ? TAppThemeMode::Dark : TAppThemeMode::Light);
        FWindow = NewWindow();
        FWindow->resize(1100, 760);
        FWindow->ApplyTheme();
    }

    // QTest calls this after a failed test too. The window goes first, so it does not see the mode
    // changes that follow.
    void cleanup()
    {
        FWindow.reset();
        // Settings() reaches only the current scanner, so each mode is made current in turn and
        // emptied. smStandard comes last and is therefore the mode in which the next test starts.
        for (TScanMode mode : {smFolderComparison, smLightroomClassic, smFragmentSearch, smStandard}) {
            SetMode(mode);
            Settings().IncludeList.Clear();
            Settings().TargetList.Clear();
            Settings().MinFileSize = -1;
            Settings().MaxFileSize = -1;
        }
    }

    void standardScan()
    {
        SetMode(smStandard);
        Settings().IncludeList.Assign({P("Pictures/Holiday 2023"), P("Pictures/Family"), P("Pictures/Scans/1998")});
        // The limits become 102400 and 1048576, so the picture shows size limits that are filled
        // in. cleanup sets both back to -1.
        Settings().MinFileSize = 100 * 1024;
        Settings().MaxFileSize = 1024 * 1024;
        // Writing through the settings reference announces nothing by itself, so the change is
        // notified by hand once all values are in, and delivered before the picture is taken.
        AppSettings().NotifyChange();
        Deliver();
        Shoot(QStringLiteral("step1-standard-") + Theme());
    }

    // Clears nothing itself: the empty lists and the -1 limits come from the cleanup of the test
    // before.
    void standardScanEmpty()
    {
        SetMode(smStandard);
        AppSettings().NotifyChange();
        Deliver();
        Shoot(QStringLiteral("step1-standard-empty-") + Theme());
    }

    void folderComparison()
    {
        SetMode(smFolderComparison);
        Settings().IncludeList.Assign({P("Pictures/Holiday 2023"), P("Pictures/Family")});
        Settings().TargetList.Assign({P("Backup/Phone/DCIM")});
        AppSettings().NotifyChange();
        Deliver();
        Shoot(QStringLiteral("step1-comparison-") + Theme());
    }

    void fragmentSearch()
    {
        SetMode(smFragmentSearch);
        Settings().SourceImageFileName = P("Pictures/Holiday 2023/beach.jpg");
        Settings().RawSettings = QStringLiteral("600x400;180x120;300:150;");
        Settings().IncludeList.Assign({P("Backup/Phone/DCIM"), P("Backup/Old laptop/Photos")});
        AppSettings().NotifyChange();
        Deliver();
        TfrFragmentSearch *frame = FWindow->FragmentSearchFrame();
        // Loading the image needs the running event loop, so this polls for up to 10 seconds until
        // the image and its selection are there.
        QTRY_VERIFY_WITH_TIMEOUT(!frame->IsLoading() && frame->SelectionLoaded(), 10000);
        // In fragment search the similarity slider must be disabled; this is checked on the
        // control itself, as the picture check would not notice.
        QVERIFY(!Child<QSlider>(*FWindow, "trkSimilarityThreshold")->isEnabled());
        Shoot(QStringLiteral("step1-fragment-") + Theme());
        // cleanup does not touch these two values, so they are cleared here while fragment search
        // is still the current mode.
        Settings().SourceImageFileName.clear();
        Settings().RawSettings.clear();
    }

    void libraryScan()
    {
        SetMode(smLightroomClassic);
        // In this mode the list holds the catalog file, not a folder.
        Settings().IncludeList.Assign({P("Lightroom/Lightroom Catalog.lrcat")});
        AppSettings().NotifyChange();
        Deliver();
        Shoot(QStringLiteral("step1-library-") + Theme());
    }

    // Takes its picture without Shoot, because the menu is open only while showMenu blocks. The
    // exposure wait and the picture checks are therefore repeated here.
    void scanModeMenu()
    {
        SetMode(smFolderComparison);
        FWindow->raise();
        FWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        const bool display = QGuiApplication::platformName() == QLatin1String("xcb");
        const QString name = QStringLiteral("step1-scan-mode-menu-") + Theme();
        QString path;
        // Must be started before showMenu, whose own event loop then fires it after 400 ms with
        // the menu open. Capturing the locals by reference works because the test is still inside
        // showMenu at that time. On xcb the whole screen is taken, elsewhere the menu widget
        // alone.
        QTimer::singleShot(400, this, [&] {
            path = display ? qftest::SaveScreenShot(name) : qftest::SaveWidgetShot(Child<QMenu>(*FWindow, "pmScanMode"), name);
            // Closing the menu is what lets showMenu return; without it the test would hang there.
            Child<QMenu>(*FWindow, "pmScanMode")->close();
        });
        Child<QToolButton>(*FWindow, "btnScanMode")->showMenu(); // returns once the menu closed
        QVERIFY2(!path.isEmpty(), qPrintable(name));
        QVERIFY2(qftest::ShowsSomething(path), qPrintable(path));
    }
};

QF_TEST_WIDGETS_MAIN(TestSetupWindowShots)
#include "tst_SetupWindowShots.moc"
