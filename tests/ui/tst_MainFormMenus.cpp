// The main window's menus and keys, its theme following the system, and the
// dimming behind real dialogs opened over it and over each other.
#include "MainFormFixture.h"
#include "dialogs/AppSettingsForm.h"
#include "dialogs/Delete.h"
#include "dialogs/MoveTo.h"
#include "dialogs/uExportDialogs.h"
#include "engine/uScanSettings.h"
#include "export/uExportData.h"
#include "foundation/Common.AppRuntime.h"
#include "foundation/uPlatformUtils.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uControlUtils.h"
#include "support/DialogDriver.h"
#include "support/FakePortal.h"
#include "support/ModalDriver.h"
#include "support/PhotoFixture.h"
#include "ui/uEngineBridge.h"
#include "ui/uFadeOverlay.h"
#include "ui/uResultsView.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QLabel>
#include <QDialog>
#include <QTemporaryDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace mainformfixture;
using namespace resultsfixture;

namespace {

// The dialogs the commands asked for, answered "cancel".
struct TFileDialogs {
    QList<TFileDialogRequest> Asked;
    TFileDialogHook Previous;
    TFileDialogs()
    {
        Previous = FileDialogHook();
        FileDialogHook() = [this](const TFileDialogRequest &ARequest) {
            Asked << ARequest;
            return QString();
        };
    }
    ~TFileDialogs() { FileDialogHook() = Previous; }
};

QWidget *VeilTarget(TfmMain &AWindow)
{
    const TFadeOverlay *veil = AWindow.FadeController()->Overlay();
    return veil && veil->isVisible() ? veil->Target() : nullptr;
}

} // namespace

class TMainFormMenusTest : public QObject {
    Q_OBJECT
    qftest::TFakePortal FPortal;
    bool FPortalRunning = false;
    QString FPortalProblem;

private Q_SLOTS:
    void initTestCase()
    {
        // Before anything asks the session bus for the desktop's appearance.
        FPortalRunning = FPortal.Start(FPortalProblem);
        AppSettings().SetAppTheme(TAppThemeMode::Light);
    }
    void init() { AppSettings().SetConfirmAppExit(false); }
    void cleanup()
    {
        ScanEngine().SetResults({}, {});
        AppSettings().SetAppTheme(TAppThemeMode::Light);
        TAppTheme::Instance().Apply();
    }

    // Export, save and the help items each reach their command; the export
    // items choose the format by their tag.
    void exportItemsChooseTheirFormat_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("TXT") << "miExportAllTxt" << "dlgExport" << "txt";
        QTest::newRow("CSV") << "miExportAllCsv" << "dlgExport" << "csv";
        QTest::newRow("HTML") << "miExportAllHtml" << "dlgExport" << "html";
        QTest::newRow("XLS") << "miExportAllXls" << "dlgExport" << "xls";
        QTest::newRow("XLSX") << "miExportAllXlsx" << "dlgExport" << "xlsx";
        QTest::newRow("save scan") << "miSaveScan" << "dlgSaveScan" << "scandata";
    }
    void exportItemsChooseTheirFormat()
    {
        QFETCH(QString, item);
        QFETCH(QString, dialog);
        QFETCH(QString, suffix);
        auto window = NewWindow();
        LoadResults(cvGrid);
        window->GoToStep(3);
        TFileDialogs dialogs;
        auto *action = window->findChild<QAction *>(item);
        QVERIFY(action);
        QVERIFY(action->isEnabled());
        action->trigger();
        QTRY_COMPARE(dialogs.Asked.size(), 1);
        QCOMPARE(dialogs.Asked[0].ObjectName, dialog);
        QCOMPARE(dialogs.Asked[0].DefaultSuffix, suffix);
        QVERIFY2(dialogs.Asked[0].ProposedName.endsWith(QLatin1Char('.') + suffix),
                 qPrintable(dialogs.Asked[0].ProposedName));
    }

    // While a file operation runs the commands refuse and say why, without
    // asking for a file.
    void exportIsRefusedDuringAnOperation()
    {
        auto window = NewWindow();
        LoadResults(cvGrid);
        window->GoToStep(3);
        TFileDialogs dialogs;
        qftest::TDialogDriver driver({qftest::TDialogAnswer{1, false}});
        SetStatus(ssProcessing);
        // The item is held back with every command; called all the same (a
        // stale click), the export refuses and says why. It runs from the
        // event loop, as the item's does, while the scan still runs.
        QVERIFY(!Child<QAction>(*window, "miExportAllCsv")->isEnabled());
        QMetaObject::invokeMethod(
            window.get(), [&window] { window->miExportDataClick(Child<QAction>(*window, "miExportAllCsv")); }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
        SetStatus(ssFinished);
        QCOMPARE(dialogs.Asked.size(), 0);
        QTRY_COMPARE(driver.Count(), 1);
        QVERIFY2(driver.Texts[0].contains(QStringLiteral("not possible while a scan")), qPrintable(driver.Texts[0]));
    }

    // "Import scan" shows in step 1 only and asks for a scan file.
    void importScanAsksForAScanFile()
    {
        auto window = NewWindow();
        QVERIFY(Child<QPushButton>(*window, "txtImportScan")->isVisible());
        TFileDialogs dialogs;
        QTest::mouseClick(Child<QPushButton>(*window, "txtImportScan"), Qt::LeftButton);
        Deliver();
        QTRY_COMPARE(dialogs.Asked.size(), 1);
        QCOMPARE(dialogs.Asked[0].ObjectName, QStringLiteral("dlgImportScan"));
        QCOMPARE(dialogs.Asked[0].Save, false);
        window->GoToStep(3);
        QVERIFY(!Child<QPushButton>(*window, "txtImportScan")->isVisible());
    }

    // A scan file whose settings switch the scan mode: the folders the user
    // had set up for the mode left are still there when coming back to it.
    void importThatSwitchesTheModeKeepsTheFoldersOfTheModeLeft()
    {
        auto window = NewWindow();
        ScanEngine().SetScanMode(smStandard);
        Deliver();
        QTemporaryDir dir;
        const QString kept = dir.filePath(QStringLiteral("kept"));
        QDir().mkpath(kept);
        ScanEngine().CurrentScanner().GetScannerSettings().IncludeList.Add(kept); // not saved yet

        QBuffer block;
        block.open(QIODevice::WriteOnly);
        AppSettings().SaveToStream(&block, TTextEncoding::Utf8);
        QString ini = QString::fromUtf8(block.data());
        QVERIFY(ini.contains(QStringLiteral("ScanMode=0")));
        ini.replace(QStringLiteral("ScanMode=0"), QStringLiteral("ScanMode=%1").arg(int(smFolderComparison)));
        const QString photo = qftest::SavePhoto(qftest::GeneratedPhoto(QSize(64, 48), 3), dir.filePath(QStringLiteral("a.jpg")));
        const QString file = dir.filePath(QStringLiteral("other.scandata"));
        WriteScanData(file, ini.toUtf8(), {photo});

        const TFileDialogHook previous = FileDialogHook();
        FileDialogHook() = [&](const TFileDialogRequest &) { return file; };
        {
            // Whatever the scan of the imported list says (a folder
            // comparison without target folders may refuse), it is answered.
            qftest::TDialogDriver driver;
            window->txtImportScanClick();
            Deliver();
            QTRY_COMPARE(ScanEngine().ScanMode(), smFolderComparison);
            QVERIFY(ScanEngine().WaitForScan(20000));
            Deliver();
        }
        FileDialogHook() = previous;
        ScanEngine().SetScanMode(smStandard);
        Deliver();
        TSortedStringList &include = ScanEngine().CurrentScanner().GetScannerSettings().IncludeList;
        QVERIFY2(include.IndexOf(kept) >= 0, qPrintable(include.Items().join(QLatin1Char(','))));
        include.Clear();
        AppSettings().SaveSettings();
    }

    // Every dialog the window opens dims it while open and closes with
    // Escape as cancelled; the help items open theirs.
    void dialogsDimAndEscapeCancels_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("window");
        QTest::newRow("about") << "miHelpAbout" << "fmAbout";
        QTest::newRow("update") << "miHelpUpdate" << "fmUpdate";
        QTest::newRow("settings") << "settings" << "SettingsForm";
        QTest::newRow("move to") << "move" << "fmMoveTo";
        QTest::newRow("delete") << "delete" << "fmDeleteSelected";
        QTest::newRow("message") << "message" << "AppDialog";
    }
    void dialogsDimAndEscapeCancels()
    {
        QFETCH(QString, opener);
        QFETCH(QString, window);
        auto main = NewWindow();
        qftest::TModalWatchdog watchdog;
        QString seen = QStringLiteral("none");
        QWidget *dimmed = nullptr;
        qftest::WhenModal([&](QWidget *AModal) {
            seen = AModal->objectName();
            dimmed = VeilTarget(*main);
            QTest::keyClick(AModal, Qt::Key_Escape);
        });
        bool cancelled = true;
        if (opener == QLatin1String("settings"))
            cancelled = !TSettingsForm::ShowSettings(0);
        else if (opener == QLatin1String("move"))
            cancelled = TfmMoveTo::GetDestinationFolder(TSelectionInfo{}).isEmpty();
        else if (opener == QLatin1String("delete"))
            cancelled = TfmDeleteSelected::ConfirmDelete(1, QString()) == cdrCancel;
        else if (opener == QLatin1String("message"))
            cancelled = TAppDialog::ShowMsgDialog(mtConfirmation, QStringLiteral("Sure?"),
                                                  {QStringLiteral("Yes"), QStringLiteral("No")}, 1, false) != 1;
        else
            main->findChild<QAction *>(opener)->trigger();
        // The items open their dialogs from the event loop.
        QTRY_COMPARE(seen, window);
        QTRY_COMPARE(VeilTarget(*main), nullptr);
        QVERIFY(!watchdog.Fired());
        QVERIFY(cancelled);
        // The window is dimmed while the dialog is open, and not afterwards.
        QCOMPARE(dimmed, static_cast<QWidget *>(main.get()));
        QCOMPARE(VeilTarget(*main), nullptr);
    }

    void userGuideOpensTheBundledGuide()
    {
        auto window = NewWindow();
        QList<QUrl> opened;
        const TUrlOpener previous = SetUrlOpener([&](const QUrl &AUrl) {
            opened << AUrl;
            return true;
        });
        qftest::TDialogDriver driver;
        Child<QAction>(*window, "miHelpGuide")->trigger();
        QCoreApplication::processEvents();
        SetUrlOpener(previous);
        // Built with the program: the English guide, or a warning when the
        // build carries none; never nothing.
        if (opened.isEmpty()) {
            QTRY_COMPARE(driver.Count(), 1);
        } else {
            QCOMPARE(opened.size(), 1);
            QVERIFY2(opened[0].toLocalFile().endsWith(QStringLiteral("/Quillfen.pdf")), qPrintable(opened[0].toString()));
        }
    }

    // Opening the View menu only re-checks the current view; choosing an
    // item switches to it.
    void viewMenuFollowsTheCurrentView()
    {
        auto window = NewWindow();
        LoadResults(cvTree);
        window->GoToStep(3);
        Child<QAction>(*window, "miViewAsTable")->setChecked(true); // left behind by hand
        Q_EMIT Child<QMenu>(*window, "miView")->aboutToShow();
        QVERIFY(Child<QAction>(*window, "miViewAsTree")->isChecked());
        QVERIFY(!Child<QAction>(*window, "miViewAsTable")->isChecked());
        QCOMPARE(window->CurrentView(), cvTree);
        Child<QAction>(*window, "miViewAsTheatre")->trigger();
        Deliver();
        QCOMPARE(window->CurrentView(), cvTheatre);
        QVERIFY(Child<QAction>(*window, "miViewAsTheatre")->isChecked());
        QCOMPARE(Child<QTabWidget>(*window, "tcViewMode")->currentWidget(), Child<QWidget>(*window, "tiMulti"));
        window->miViewClick(nullptr); // the checked of table or tree: neither, so the tree
        Deliver();
        QCOMPARE(window->CurrentView(), cvTree);
    }

    // The key handler: nothing in steps 1 and 2; in step 3 Space toggles
    // the current item's check and the size keys step the thumbnail size
    // by 64 within 128..1024 (Meta works like Control).
    void keysPerStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("sizeBefore");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("sizeAfter");
        QTest::addColumn<bool>("toggles");
        const int ctrl = Qt::ControlModifier, meta = Qt::MetaModifier, none = Qt::NoModifier;
        for (int step : {1, 2}) {
            const QByteArray s = QByteArray::number(step);
            QTest::newRow("step " + s + " space") << step << int(Qt::Key_Space) << none << 256 << false << 256 << false;
            QTest::newRow("step " + s + " delete") << step << int(Qt::Key_Delete) << none << 256 << false << 256 << false;
            QTest::newRow("step " + s + " ctrl+L") << step << int(Qt::Key_L) << ctrl << 256 << false << 256 << false;
        }
        QTest::newRow("space") << 3 << int(Qt::Key_Space) << none << 256 << true << 256 << true;
        QTest::newRow("delete is taken") << 3 << int(Qt::Key_Delete) << none << 256 << true << 256 << false;
        QTest::newRow("ctrl+L grows") << 3 << int(Qt::Key_L) << ctrl << 256 << true << 320 << false;
        QTest::newRow("meta+L grows") << 3 << int(Qt::Key_L) << meta << 256 << true << 320 << false;
        QTest::newRow("ctrl+S shrinks") << 3 << int(Qt::Key_S) << ctrl << 256 << true << 192 << false;
        QTest::newRow("ctrl+L at 1024") << 3 << int(Qt::Key_L) << ctrl << 1024 << true << 1024 << false;
        QTest::newRow("ctrl+L at 960") << 3 << int(Qt::Key_L) << ctrl << 960 << true << 1024 << false;
        QTest::newRow("ctrl+S at 128") << 3 << int(Qt::Key_S) << ctrl << 128 << true << 128 << false;
        QTest::newRow("plain L") << 3 << int(Qt::Key_L) << none << 256 << false << 256 << false;
    }
    void keysPerStep()
    {
        QFETCH(int, step);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, sizeBefore);
        QFETCH(bool, handled);
        QFETCH(int, sizeAfter);
        QFETCH(bool, toggles);
        auto window = NewWindow();
        TResultsFixture results = LoadResults(cvGrid);
        window->GoToStep(3);
        Child<TResultsView>(*window, "ResultsGrid")->SelectRow(0);
        window->GoToStep(step);
        AppSettings().SetMVThumbnailSize(sizeBefore);
        const QString checks = results.Checked();
        // Delete in step 3 asks first; the question is cancelled, which
        // leaves every check as it was.
        qftest::TDialogDriver driver(QList<qftest::TDialogAnswer>{{0}});
        QCOMPARE(window->FormKeyDown(key, Qt::KeyboardModifiers(modifiers)), handled);
        QCOMPARE(AppSettings().MVThumbnailSize(), sizeAfter);
        QCOMPARE(results.Checked() != checks, toggles);
        QCOMPARE(driver.Count(), step == 3 && key == Qt::Key_Delete ? 1 : 0);
    }

    // Keys reach the handler from the focused grid and from the window.
    void keysReachTheHandlerFromTheViews()
    {
        auto window = NewWindow();
        TResultsFixture results = LoadResults(cvGrid);
        window->GoToStep(3);
        AppSettings().SetMVThumbnailSize(256);
        Child<TResultsView>(*window, "ResultsGrid")->setFocus();
        QTest::keyClick(Child<TResultsView>(*window, "ResultsGrid"), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(AppSettings().MVThumbnailSize(), 320);
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(AppSettings().MVThumbnailSize(), 256);
        const QString checks = results.Checked();
        QTest::keyClick(Child<TResultsView>(*window, "ResultsGrid"), Qt::Key_Space);
        QVERIFY(results.Checked() != checks);
    }

    // START SCAN is at least 330 wide and always 40 wider than its caption.
    void startButtonFitsItsCaption()
    {
        auto window = NewWindow();
        auto *start = Child<QPushButton>(*window, "btnStartScan");
        QCOMPARE(start->minimumWidth(), 330);
        start->setText(QStringLiteral("EINEN SEHR GRÜNDLICHEN SCAN JETZT STARTEN"));
        Q_EMIT window->findChild<TEngineBridge *>()->translationsUpdated();
        const int text = QFontMetrics(start->font()).horizontalAdvance(start->text());
        QVERIFY(text + 40 > 330);
        QCOMPARE(start->minimumWidth(), text + 40);
    }

    // The bar's and the menus' text sizes.
    void menuFonts()
    {
        auto window = NewWindow();
        QCOMPARE(Child<QMenuBar>(*window, "MainMenu")->font().pixelSize(), 17);
        for (QMenu *menu : {Child<QMenu>(*window, "miFile"), Child<QMenu>(*window, "miView"), Child<QMenu>(*window, "miExport"), Child<QMenu>(*window, "miHelp")})
            QCOMPARE(menu->font().pixelSize(), 14);
    }

    // A switch reloads every picture drawn in the theme's ink: the toolbar's,
    // the ones over a preview and the similarity's; a window made in one
    // theme and switched to the other shows only the other's.
    void picturesFollowTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light to dark") << true;
        QTest::newRow("dark to light") << false;
    }
    void picturesFollowTheTheme()
    {
        QFETCH(bool, dark);
        AppSettings().SetAppTheme(dark ? TAppThemeMode::Light : TAppThemeMode::Dark);
        TAppTheme::Instance().Apply();
        auto window = NewWindow();
        AppSettings().SetAppTheme(dark ? TAppThemeMode::Dark : TAppThemeMode::Light);
        window->ApplyTheme();
        Deliver();
        auto image = [](const QIcon &AIcon) { return AIcon.pixmap(QSize(24, 24)).toImage(); };
        const QString suffix = dark ? QStringLiteral("_w") : QStringLiteral("_b");
        const QString otherSuffix = dark ? QStringLiteral("_b") : QStringLiteral("_w");
        const std::pair<QAbstractButton *, const char *> buttons[] = {
            {Child<QToolButton>(*window, "btnSearch"), "Search"}, {Child<QToolButton>(*window, "btnDelete"), "Trash"}, {Child<QToolButton>(*window, "btnUndo"), "Undo"},
            {Child<QToolButton>(*window, "btnSettings"), "Settings"}};
        for (const auto &[button, picture] : buttons) {
            const QString name = QString::fromLatin1(picture);
            QVERIFY2(image(button->icon()) == image(TBitmapHelper::LoadIcon(name + suffix)), picture);
            QVERIFY2(image(button->icon()) != image(TBitmapHelper::LoadIcon(name + otherSuffix)), picture);
        }
        QPixmap expected, other;
        QVERIFY(TBitmapHelper::LoadFromResource(expected, dark ? QStringLiteral("SimilarityProgress_b")
                                                               : QStringLiteral("SimilarityProgress_w")));
        QVERIFY(TBitmapHelper::LoadFromResource(other, dark ? QStringLiteral("SimilarityProgress_w")
                                                            : QStringLiteral("SimilarityProgress_b")));
        QVERIFY(Child<QLabel>(*window, "imgSimilarity"));
        const QImage shown = Child<QLabel>(*window, "imgSimilarity")->pixmap().toImage();
        QCOMPARE(shown, expected.toImage());
        QVERIFY(shown != other.toImage());
    }

    // Dimming with real dialogs: the settings window dims the main window; a
    // message over it moves the veil onto the settings window; closing the
    // message moves it back; closing the settings window removes it.
    void veilFollowsNestedDialogs()
    {
        auto window = NewWindow();
        TScanSettings &settings = ScanEngine().CurrentScanner().GetScannerSettings();
        settings.IgnoreList.Add(QStringLiteral("/nowhere/to/be/found"));
        qftest::TModalWatchdog watchdog;
        QWidget *duringSettings = nullptr, *afterMessage = nullptr; // the main window or none
        QString settingsName, duringMessage;
        qftest::WhenModal([&](QWidget *ASettings) {
            settingsName = ASettings->objectName();
            duringSettings = VeilTarget(*window);
            qftest::WhenModal(
                [&](QWidget *AMessage) {
                    if (QWidget *target = VeilTarget(*window))
                        duringMessage = target->objectName();
                    QTest::keyClick(AMessage, Qt::Key_Escape);
                    QTimer::singleShot(50, ASettings, [&, ASettings] {
                        afterMessage = VeilTarget(*window);
                        QTest::keyClick(ASettings, Qt::Key_Escape);
                    });
                },
                ASettings);
            ASettings->findChild<QTabWidget *>()->setCurrentIndex(3);
            ASettings->findChild<QPushButton *>(QStringLiteral("btnClear"))->click();
        });
        TSettingsForm::ShowSettings(0);
        settings.IgnoreList.Clear();
        QVERIFY(!watchdog.Fired());
        QCOMPARE(settingsName, QStringLiteral("SettingsForm"));
        QCOMPARE(duringSettings, static_cast<QWidget *>(window.get()));
        QCOMPARE(duringMessage, settingsName);
        QCOMPARE(afterMessage, static_cast<QWidget *>(window.get()));
        QCOMPARE(VeilTarget(*window), nullptr);
        QCOMPARE(window->FadeController()->Logic().Requests(), 0);
    }

    // While fading is off (the search dialog) requests and releases change
    // nothing; on again, the count is where it was.
    void disabledFadingIgnoresDialogs()
    {
        auto window = NewWindow();
        window->SetDisableFade(true);
        qftest::TDialogDriver driver({qftest::TDialogAnswer{1, false}});
        TAppDialog::ShowMsgDialog(mtInformation, QStringLiteral("Nothing dims"), {QStringLiteral("OK")}, 1, false);
        QCOMPARE(driver.Count(), 1);
        QCOMPARE(window->FadeController()->Logic().Requests(), 0);
        window->SetDisableFade(false);
        window->Fade(true);
        QCOMPARE(VeilTarget(*window), static_cast<QWidget *>(window.get()));
        window->Fade(false);
        QCOMPARE(VeilTarget(*window), nullptr);
    }

    // The theme follows the desktop only while the setting says "OS", and
    // only while no other window is open: a switch waits for the dialog to
    // close.
    void themeFollowsTheSystemOnlyWhenAlone()
    {
        if (!FPortalRunning)
            QSKIP(qPrintable(FPortalProblem));
        auto window = NewWindow();
        TAppTheme &theme = TAppTheme::Instance();
        AppSettings().SetAppTheme(TAppThemeMode::OS);
        FPortal.SetScheme(2);
        QTRY_VERIFY_WITH_TIMEOUT(!IsSystemDarkTheme(), 10000);
        window->ApplyTheme();
        QVERIFY(!theme.AppliedDark());

        FPortal.SetScheme(1);
        QTRY_VERIFY_WITH_TIMEOUT(theme.AppliedDark(), 10000);
        QCOMPARE(QApplication::palette().color(QPalette::Window), TAppTheme::Colors(true).Window);

        // A window of its own is open: the switch waits for it.
        QDialog other(window.get());
        other.show();
        FPortal.SetScheme(2);
        QTRY_VERIFY_WITH_TIMEOUT(!IsSystemDarkTheme(), 10000);
        QTest::qWait(300);
        QVERIFY(theme.AppliedDark());
        other.hide();
        QTRY_VERIFY_WITH_TIMEOUT(!theme.AppliedDark(), 5000);

        // A fixed theme stays whatever the desktop does.
        AppSettings().SetAppTheme(TAppThemeMode::Light);
        FPortal.SetScheme(1);
        QTRY_VERIFY_WITH_TIMEOUT(IsSystemDarkTheme(), 10000);
        QTest::qWait(300);
        QVERIFY(!theme.AppliedDark());
    }
};

QF_TEST_WIDGETS_MAIN(TMainFormMenusTest)
#include "tst_MainFormMenus.moc"
