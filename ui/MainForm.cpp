// The main window's life: what it creates and in which order, the switch
// between the wizard's steps, the stored geometry, and closing.
#include "ui/MainForm.h"

#include "engine/uScanEngine.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uAppRuntime.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAccessible.h"
#include "foundation/widgets/uAppDialog.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uTranslationSupport.h"
#include "ui/uApplication.h"
#include "ui/uEngineBridge.h"
#include "ui/uFadeOverlay.h"
#include "ui/uProgressPage.h"
#include "ui/uResultsPage.h"
#include "ui/uSetupPage.h"
#include "ui/uTextFormat.h"
#include "ui/uWindowGeometry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMediaPlayer>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
TfmMain *gMainWindow = nullptr;
} // namespace

TfmMain *MainWindow() { return gMainWindow; }

TfmMain::TfmMain(TEngineBridge *ABridge, QWidget *AParent) : QMainWindow(AParent), FBridge(ABridge)
{
    InstallAccessibleInterfaces();
    setObjectName(QStringLiteral("fmMain"));
    setAccessibleName(QStringLiteral("Quillfen"));
    if (!FBridge)
        FBridge = new TEngineBridge(this);
    FormCreate();
}

TfmMain::~TfmMain()
{
    // A command still writing finishes first (its file is not cut off), and
    // its finish step meets a window that is whole.
    FClosing = true;
    FCommandJobs.WaitAll();
    FormDestroy();
}

void TfmMain::FormCreate()
{
    gMainWindow = this;
    // 1-4: title in the log, exception hook, minimum size, platform hook
    // (nothing to do on this platform).
    WriteLog(GetAppTitle());
    AppExceptionHook() = &TfmMain::AppException;
    // A reveal that no file manager answered says so, and where the file
    // is, instead of doing nothing.
    RevealFailedHandler() = [](const QString &APath) {
        TAppDialog::ShowMsgDialog(
            mtWarning,
            FillPlaceholders(Translate(QStringLiteral("No file manager answered to show this location:")) +
                                 QStringLiteral("\n%s"),
                             {ToDisplayPath(APath)}),
            {Translate(QStringLiteral("OK"))}, 1, false);
    };
    setMinimumSize(827, 620);
    resize(800, 540);
    // The theme before any widget exists: widgets made under one theme and
    // switched before they first show can keep parts of the old look.
    TAppTheme::Instance().Apply();

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ltClient"));
    setCentralWidget(client);
    auto *column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    CreateMenus();
    CreateToolbar(client);
    CreateSteps(client);
    CreateStatusPanel(client);
    CreateCommands();
    column->addWidget(ltToolbar);
    column->addWidget(tcMain, 1);
    column->addWidget(rcStatusPanel);
    FFade = new TFadeController(this);
    CreateTimers();
    FResultsPage->CreateResultViews();
    // 5: the wizard buttons' outline.
    SetUpStyle();
    // 6: messages, in the order the reactions expect.
    SubscribeMessages();
    // 7-8: thumbnail cache and loader, the progress and summary frames.
    FResultsPage->ClearImageCache();
    FProgressPage->CreateFrames();
    // 9: caption.
    setWindowTitle(GetAppTitle());
    // 10: the setup frames (placed by LoadSettingsToControls).
    FSetupPage->CreateFrames(*FBridge);
    SetTabOrder();
    // 11
    if (AppSettings().MaximizeOnStartup())
        setWindowState(windowState() | Qt::WindowMaximized);
    // 12-13: the key handler of both result views, set in ConnectControls.
    ConnectControls();
    // 14-17
    TranslateCaptions();
    LoadSettingsToControls();
    UpdateViewMode();
    FResultsPage->ShowFilterBar(false);
    GoToStep(1);
    RestoreWindowPosition();
    AppSettingsLinks().NormalWindowGeometry = [this] { return NormalWindowGeometry(); };
    CheckUpdateTimer->start();
}

void TfmMain::FormDestroy()
{
    FResultsPage->StopPreview();
    UnsubscribeMessages();
    if (AppSettingsLinks().NormalWindowGeometry)
        AppSettingsLinks().NormalWindowGeometry = nullptr;
    StatusTimer->stop();
    if (gMainWindow == this) {
        gMainWindow = nullptr;
        RevealFailedHandler() = nullptr;
    }
}

std::optional<QRect> TfmMain::NormalWindowGeometry() const
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return std::nullopt;
    return QRect(pos(), size());
}

void TfmMain::showEvent(QShowEvent *AEvent)
{
    QMainWindow::showEvent(AEvent);
    if (!AEvent->spontaneous())
        FormShow();
}

void TfmMain::FormShow()
{
    if (std::exchange(FShown, true))
        return;
    const TRawValues &raw = AppSettings().RawValues();
    const auto state = raw.constFind(QStringLiteral("WindowState"));
    if (state != raw.constEnd()) {
        // A value of the wrong kind counts as the normal state.
        bool ok = false;
        const int value = state->toInt(&ok);
        if (ok && value == 2)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    if (!(windowState() & Qt::WindowMaximized))
        RestoreWindowPosition();
}

void TfmMain::RestoreWindowPosition()
{
    QList<QRect> screens;
    int primary = 0;
    for (QScreen *s : QGuiApplication::screens()) {
        if (s == QGuiApplication::primaryScreen())
            primary = int(screens.size());
        screens.append(s->availableGeometry());
    }
    const QRect placed = PlaceWindow(AppSettings().WindowGeometry(), screens, primary);
    resize(placed.size());
    move(placed.topLeft());
    if (AppSettings().MaximizeOnStartup())
        setWindowState(windowState() | Qt::WindowMaximized);
}

TCurrentView TfmMain::CurrentView() const { return ScanEngine().CurrentView(); }

void TfmMain::SetCurrentView(TCurrentView AValue)
{
    AppSettings().SetViewMode(AValue);
    ScanEngine().SetCurrentView(AValue);
}

void TfmMain::AppException(const std::exception &AException)
{
    WriteLogException(QStringLiteral("An unhandled exception occured"), AException);
}

void TfmMain::ConnectControls()
{
    connect(FProgressPage, &TProgressPage::goBackClicked, this, &TfmMain::btnGoBackClick);
    connect(FProgressPage, &TProgressPage::goFixThemClicked, this, &TfmMain::btnGoFixThemClick);
    connect(FProgressPage, &TProgressPage::stopClicked, this, &TfmMain::btnStopClick);
    connect(FProgressPage, &TProgressPage::pauseClicked, this, &TfmMain::btnPauseClick);
    connect(StatusTimer, &QTimer::timeout, this, &TfmMain::StatusTimerTimer);
    connect(CheckUpdateTimer, &QTimer::timeout, this, &TfmMain::CheckUpdateTimerTimer);
    // The selection line follows the checks made in the results.
    connect(FResultsPage, &TResultsPage::checksChanged, this, [this](bool AByHand) {
        if (AByHand)
            FCurrentSelMode = asmCustom;
        ShowSelectionMode();
    });
    ConnectMenus();
    ConnectActions();
    FResultsPage->ConnectThumbnails();
}

// --- steps -------------------------------------------------------------------------

void TfmMain::GoToStep(int AStep)
{
    if (AStep != 2)
        StopSound();
    if (AStep == FCurrentStep)
        return;
    FCurrentStep = AStep;
    FResultsPage->StepChanged(AStep);
    txtImportScan->setVisible(AStep == 1);
    btnScanMode->setVisible(AStep == 1);
    for (QMenu *menu : {miSelect, miExport, miClear})
        menu->menuAction()->setVisible(AStep == 3);
    ltManageDups->setVisible(AStep == 3);
    miFileScan->setProperty(EnglishTextProperty, AStep == 1 ? QStringLiteral("Start scan") : QStringLiteral("New scan"));
    miFileScan->setText(Translate(miFileScan->property(EnglishTextProperty).toString()));
    switch (AStep) {
    case 1:
        tcMain->setCurrentWidget(FSetupPage);
        break;
    case 2:
        tcMain->setCurrentWidget(FProgressPage);
        FResultsPage->HideFileActions();
        break;
    case 3:
        tcMain->setCurrentWidget(FResultsPage);
        FResultsPage->Enter();
        break;
    default:
        break;
    }
    FocusStep();
}

void TfmMain::FocusStep()
{
    QWidget *target = nullptr;
    switch (FCurrentStep) {
    case 1:
        target = FSetupPage->FocusTarget();
        break;
    case 3:
        target = FResultsPage->FocusTarget(CurrentView());
        break;
    default:
        break;
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void TfmMain::miFileExitClick() { close(); }

void TfmMain::CloseBySignal()
{
    if (FEndingBySignal || FClosing)
        return;
    FEndingBySignal = true;
    ScanEngine().StopOperation();
    // A question left open would keep its own event loop running under the
    // close; each is answered as if cancelled.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    // From the main loop, once the dialogs' loops have returned.
    QTimer::singleShot(0, this, [this] { close(); });
}

void TfmMain::miFileScanClick()
{
    if (FCurrentStep == 1)
        FSetupPage->ClickStart();
    else
        GoToStep(1);
}

void TfmMain::btnGoBackClick() { GoToStep(1); }

void TfmMain::btnGoFixThemClick() { GoToStep(3); }

// --- closing -----------------------------------------------------------------------

bool TfmMain::FormCloseQuery()
{
    bool canClose = true;
    TAppSettings &settings = AppSettings();
    try {
        if (!FEndingBySignal && !IsSetupRunning() && settings.ConfirmAppExit()) {
            TAppDialogCheckState check = dcsUnchecked;
            const int answer = TAppDialog::ShowDialogEx(
                mtConfirmation, QString(), Translate(QStringLiteral("Are you sure you want to close the application?")),
                {Translate(QStringLiteral("Yes")), Translate(QStringLiteral("No"))}, 2,
                Translate(QStringLiteral("Do not ask again")), check, false);
            canClose = answer == 1;
            settings.SetConfirmAppExit(check != dcsChecked);
        }
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to ask before closing"), e);
        canClose = false;
    }
    settings.SaveSettings();
    return canClose;
}

void TfmMain::closeEvent(QCloseEvent *AEvent)
{
    if (FClosing) {
        AEvent->accept();
        return;
    }
    if (!FormCloseQuery()) {
        AEvent->ignore();
        return;
    }
    FClosing = true;
    FinishWorkBeforeClose();
    // What the engine announced before its connections went (a run that
    // ended just now, too) is still posted to the window and would be
    // delivered after it closed: a closing window shows none of it.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    AEvent->accept();
}

void TfmMain::FinishWorkBeforeClose()
{
    // Nothing the window does may run while it goes: the engine's last
    // messages would reach a closing window.
    UnsubscribeMessages();
    StatusTimer->stop();
    FProgressPage->StopThumbnails();
    FResultsPage->StopThumbnails();
    // An export or a save under way ends with its file written whole; its
    // finish step still tells the user of a failure.
    FCommandJobs.WaitAll();
    TScanEngine &engine = ScanEngine();
    const TScannerStatus status = engine.Status();
    const bool scanning = status != ssIdle && status != ssFinished;
    if (!scanning && !engine.IsOperationRunning())
        return;
    // A move or a catalog change cut in half loses files: wait for it, and
    // say why the window does not go away at once.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (scanning) {
        txtStatus->setText(Translate(QStringLiteral("Stopping scan ...")));
        engine.Stop();
        engine.WaitForScan();
    }
    if (engine.IsOperationRunning()) {
        txtStatus->setText(Translate(QStringLiteral("Finishing the current operation ...")));
        engine.WaitForOperation();
    }
    QApplication::restoreOverrideCursor();
}
