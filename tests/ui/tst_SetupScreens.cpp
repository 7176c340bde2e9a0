// Pictures of the setup frames and the folder tree dialog as a user sees
// them, light and dark, written to the screenshot folder for looking at.
// Each picture must show something (not one flat colour).
#include "engine/uEngineStartup.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/uAppSettings.h"
#include "foundation/widgets/uAppTheme.h"
#include "support/PhotoFixture.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "ui/frFolderComparison.h"
#include "ui/frFragment.h"
#include "ui/frLibrary.h"
#include "ui/frStandard.h"
#include "ui/uFolderTree.h"
#include "ui/uImageSelector.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QTreeView>

#include <memory>

namespace {

const QSize FrameSize(860, 340);

} // namespace

// Each test builds its widget on the stack, fills the shared scanner settings beforehand and hands
// the widget to Shoot, which does the checks. The settings outlive a test, so a value left behind
// is seen by the next test and by the second theme run.
class TestSetupScreens : public QObject {
    Q_OBJECT
    QTemporaryDir FRoot;

    QString P(const QString &ARel) const { return FRoot.filePath(ARel); }
    // Looked up anew on each call, so a write goes to whichever scanner is current at that moment.
    // Set the scan mode first and the settings after it.
    static TScanSettings &Settings() { return ScanEngine().CurrentScanner().GetScannerSettings(); }

    // A failing QVERIFY in here leaves only this helper, not the test that called it. The caller
    // goes on, so the lines after a failed picture still run.
    void Shoot(QWidget *AWidget, const QString &AName)
    {
        AWidget->show();
        QVERIFY(QTest::qWaitForWindowExposed(AWidget));
        // Exposure only says that the window is on screen. The extra 50 ms keep the event loop
        // running so that pending layout and paint events are handled before the picture is taken.
        QTest::qWait(50);
        const QString path = qftest::SaveWidgetShot(AWidget, AName);
        QVERIFY2(!path.isEmpty(), qPrintable(AName));
        QVERIFY2(qftest::ShowsSomething(path), qPrintable(path));
    }

private Q_SLOTS:
    // Runs once for both themes. The engine is initialised before any frame is built on
    // ScanEngine(), and Fusion is set so that the look does not depend on the platform's default
    // style.
    void initTestCase()
    {
        InitializeEngine();
        QApplication::setStyle(QStringLiteral("Fusion"));
        qftest::SavePhoto(qftest::GeneratedPhoto(QSize(1200, 800), 11), P("Pictures/Holiday 2023/beach.jpg"));
        // These folders are really created because the frames are given their paths. mkpath also
        // succeeds for a folder that already exists.
        for (const char *folder : {"Pictures/Holiday 2023", "Pictures/Family", "Pictures/Scans/1998",
                                   "Backup/Phone/DCIM", "Backup/Old laptop/Photos"})
            QVERIFY(QDir().mkpath(P(folder)));
    }

    // Runs before each test in each theme. The theme belongs to the application, so it is in place
    // before the test constructs its widget.
    void init()
    {
        QFETCH_GLOBAL(bool, dark);
        AppSettings().SetAppTheme(dark ? TAppThemeMode::Dark : TAppThemeMode::Light);
        TAppTheme::Instance().Apply(dark);
    }

    // Global data: QTest runs each test function once per row. Five functions with seven pictures
    // between them give 14 pictures, and the theme at the end of the name keeps light and dark
    // from overwriting each other.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void standardFrame()
    {
        QFETCH_GLOBAL(bool, dark);
        const QString theme = dark ? "dark" : "light";
        AppSettings().SetScanMode(smStandard);
        Settings().IncludeList.Clear();
        TfrStandardScan empty(ScanEngine());
        empty.resize(FrameSize);
        Shoot(&empty, "setup-standard-empty-" + theme);

        // The list is filled before the second frame is constructed, so that frame starts with
        // three folders. The first frame was built on an empty list and stays alive until the test
        // returns.
        Settings().IncludeList.Assign({P("Pictures/Holiday 2023"), P("Pictures/Family"), P("Pictures/Scans/1998")});
        TfrStandardScan listed(ScanEngine());
        listed.resize(FrameSize);
        QListView *list = listed.Panel()->List();
        // Row 0 exists because three folders were just assigned. Selecting it puts a selected row
        // in the picture.
        list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
        Shoot(&listed, "setup-standard-listed-" + theme);
        Settings().IncludeList.Clear();
    }

    void folderComparisonFrame()
    {
        QFETCH_GLOBAL(bool, dark);
        AppSettings().SetScanMode(smFolderComparison);
        Settings().IncludeList.Assign({P("Pictures/Holiday 2023")});
        Settings().TargetList.Clear();
        TfrFolderComparison frame(ScanEngine());
        frame.resize(FrameSize);
        Shoot(&frame, QStringLiteral("setup-comparison-") + (dark ? "dark" : "light"));
        Settings().IncludeList.Clear();
    }

    void libraryFrame()
    {
        QFETCH_GLOBAL(bool, dark);
        AppSettings().SetScanMode(smLightroomClassic);
        Settings().IncludeList.Clear();
        TfrLibraryScan frame(ScanEngine());
        frame.resize(FrameSize);
        Shoot(&frame, QStringLiteral("setup-library-") + (dark ? "dark" : "light"));
    }

    void fragmentFrame()
    {
        QFETCH_GLOBAL(bool, dark);
        const QString theme = dark ? "dark" : "light";
        AppSettings().SetScanMode(smFragmentSearch);
        // The end of this test leaves the source image set, so the dark run has to clear it again
        // to get its empty picture.
        Settings().SourceImageFileName.clear();
        Settings().IncludeList.Clear();
        TfrFragmentSearch empty(ScanEngine());
        empty.resize(FrameSize);
        Shoot(&empty, "setup-fragment-empty-" + theme);

        Settings().SourceImageFileName = P("Pictures/Holiday 2023/beach.jpg");
        Settings().RawSettings = QStringLiteral("600x400;180x120;300:150;");
        Settings().IncludeList.Assign({P("Backup/Phone/DCIM"), P("Backup/Old laptop/Photos")});
        TfrFragmentSearch frame(ScanEngine());
        frame.resize(FrameSize);
        frame.show();
        // The image is loaded while the event loop runs, so the frame is shown first and polled
        // for up to 10 seconds. A picture taken earlier could miss the image or its selection.
        QTRY_VERIFY_WITH_TIMEOUT(!frame.IsLoading() && frame.SelectionLoaded(), 10000);
        Shoot(&frame, "setup-fragment-" + theme);
    }

    void folderTreeDialog()
    {
        QFETCH_GLOBAL(bool, dark);
        TFolderTreeCallbacks c;
        // A made-up device tree stands in for real storage. Phone has four folders, every other
        // path has one child called Camera, and a path ending in Camera has none, so the tree ends
        // there.
        c.GetRoots = [] { return QStringList{"SD card", "Phone"}; };
        c.HasChildren = [](const QString &APath) { return !APath.endsWith(QLatin1String("Camera")); };
        c.GetChildren = [](const QString &APath, QStringList &AList) {
            if (APath == QLatin1String("Phone"))
                AList = {"Pictures", "DCIM", "Download", "Movies"};
            else
                AList = {"Camera"};
        };
        TfmFolderTree dialog(c, isMobile);
        dialog.SetPrompt(QStringLiteral("Select a folder of the phone"));
        // The rows looked up next come from the roots, so the roots are loaded first.
        dialog.LoadRoots();
        const QModelIndex phone = dialog.Model()->index(1, 0);
        const QModelIndex dcim = dialog.Model()->index(0, 0, phone);
        dialog.Tree()->setCurrentIndex(dcim);
        Shoot(&dialog, QStringLiteral("folder-tree-") + (dark ? "dark" : "light"));
    }
};

QF_TEST_WIDGETS_MAIN(TestSetupScreens)
#include "tst_SetupScreens.moc"
