// How the main window follows the rest of the program: one reaction per
// message (heard through the engine bridge), the scan-progress display of
// step 2, the finish screen, the statistics and the window's timers.
#include "ui/MainForm.h"

#include "dialogs/uExportDialogs.h"
#include "engine/uScanEngine.h"
#include "export/uExportData.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCodeUtils.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"
#include "foundation/widgets/uTranslationSupport.h"
#include "ui/uEngineBridge.h"
#include "ui/uImageSizeCache.h"
#include "ui/uOperationResult.h"
#include "ui/uProgressPage.h"
#include "ui/uResultLists.h"
#include "ui/uResultsPage.h"
#include "ui/uTextFormat.h"

#include <QAction>
#include <QApplication>
#include <QActionGroup>
#include <QFile>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>
#include <tuple>

namespace {

bool IsActiveScanStatus(TScannerStatus AStatus) { return AStatus >= ssScanning && AStatus <= ssGrouping; }

QString StatusCaption(TScannerStatus AStatus)
{
    switch (AStatus) {
    case ssScanning:
        return QStringLiteral("SCANNING");
    case ssProcessing:
        return QStringLiteral("PROCESSING");
    case ssMatching:
        return QStringLiteral("ANALYZING");
    case ssGrouping:
        return QStringLiteral("GROUPING");
    case ssCanceled:
        return QStringLiteral("STOPPING");
    case ssPaused:
        return QStringLiteral("PAUSED");
    case ssFinished:
        return QStringLiteral("FINISHED");
    case ssIdle:
        break;
    }
    return {};
}

} // namespace

std::function<void()> &TfmMain::SilentUpdateCheck()
{
    static std::function<void()> check;
    return check;
}

std::function<QString(QWidget *)> &TfmMain::ImportFileDialog()
{
    // Refused while a scan or a file operation runs.
    static std::function<QString(QWidget *)> dialog = [](QWidget *) { return AskImportScanFile(); };
    return dialog;
}

// --- subscriptions -----------------------------------------------------------------

void TfmMain::SubscribeMessages()
{
    TEngineBridge *b = FBridge;
    const TScanEngineEvents *e = &ScanEngine().Events();
    const TResultLists *lists = FResultsPage->Lists();
    // Every notification of the engine comes queued, also one emitted on
    // this thread: a direct call would overtake what a worker posted before.
    constexpr auto queued = Qt::QueuedConnection;
    FBridgeConnections = {
        connect(b, &TEngineBridge::thumbnailSizeChanged, this, &TfmMain::HandleThumbnailSizeChanged),
        connect(b, &TEngineBridge::settingsChanged, this, &TfmMain::HandleSettingsChanged),
        connect(b, &TEngineBridge::translationsUpdated, this, &TfmMain::HandleTranslationsUpdated),
        connect(b, &TEngineBridge::fadeRequested, this, &TfmMain::HandleFadeRequest),
        connect(e, &TScanEngineEvents::scanStatusChanged, this, &TfmMain::HandleScanStatus, queued),
        connect(e, &TScanEngineEvents::autoSelected, this, &TfmMain::HandleAutoSelect, queued),
        connect(e, &TScanEngineEvents::operationProgress, this, &TfmMain::HandleOperationProgress, queued),
        connect(e, &TScanEngineEvents::operationQuestion, this, &TfmMain::HandleOperationQuestion, queued),
        connect(e, &TScanEngineEvents::undoAvailableChanged, this, &TfmMain::HandleUndoAvailable, queued),
        connect(e, &TScanEngineEvents::resultsChanged, this, &TfmMain::HandleResultsChanged, queued),
        connect(lists, &TResultLists::treeExpansionChanged, this, &TfmMain::HandleTreeExpansionChanged, queued),
        connect(e, &TScanEngineEvents::viewChanged, this, &TfmMain::HandleViewChanged, queued),
        connect(e, &TScanEngineEvents::photosLibraryDetected, this, &TfmMain::HandlePhotosLibraryDetected, queued),
        // Inside the change: the settings follow a mode switch, and the
        // models reset around every rebuild of the views' lists.
        connect(e, &TScanEngineEvents::scanModeChanging, this, &TfmMain::HandleChangeScanMode, Qt::DirectConnection),
        connect(
            lists, &TResultLists::aboutToRebuild, this,
            [this] { FResultsPage->BeginRebuild(); },
            Qt::DirectConnection),
        connect(
            lists, &TResultLists::rebuilt, this,
            [this] { FResultsPage->EndRebuild(); },
            Qt::DirectConnection),
    };
}

void TfmMain::UnsubscribeMessages()
{
    for (auto it = FBridgeConnections.rbegin(); it != FBridgeConnections.rend(); ++it)
        disconnect(*it);
    FBridgeConnections.clear();
}

// --- the reactions -----------------------------------------------------------------

void TfmMain::HandleThumbnailSizeChanged() { FResultsPage->ClearImageCache(); }

void TfmMain::HandleSettingsChanged() { LoadSettingsToControls(); }

void TfmMain::HandleTranslationsUpdated() { TranslateCaptions(); }

void TfmMain::HandleFadeRequest(bool AFade) { Fade(AFade); }

void TfmMain::HandleAutoSelect(TAutoSelectMode AMode)
{
    FCurrentSelMode = AMode;
    ShowSelectionMode();
}

void TfmMain::HandleUndoAvailable(bool AAvailable)
{
    FUndoAvailable = AAvailable;
    UpdateCommandStates();
}

void TfmMain::HandleViewChanged(TCurrentView AView)
{
    UpdateViewMode();
    if (FCurrentStep == 3)
        FResultsPage->ViewChanged(AView);
}

void TfmMain::HandlePhotosLibraryDetected()
{
    // This system has no scan of its own for photo libraries: the text says
    // what happened here and what the user can do about it.
    const QString text =
        Translate(QStringLiteral("Quillfen has detected and excluded the Photos library from this scan.")) +
        QLatin1Char('\n') +
        Translate(QStringLiteral("Its folder was skipped so that the files of the library stay untouched.")) +
        QLatin1Char('\n') +
        Translate(QStringLiteral("To scan it as an ordinary folder, turn off \"Protect the Photos Library\" in the "
                                 "settings."));
    TAppDialog::ShowMsgDialog(mtWarning, text, {Translate(QStringLiteral("OK"))}, 1, true);
}

void TfmMain::HandleChangeScanMode(TChangeScanModeEvent AEvent)
{
    TScanEngine &engine = ScanEngine();
    if (AEvent == csmBefore) {
        AppSettings().SaveSettings();
        FPrevScanMode = engine.ScanMode();
        return;
    }
    if (engine.IsAvailableScanMode(engine.ScanMode())) {
        AppSettings().LoadScanSettings();
        UpdateScanModeButton();
    } else {
        engine.SetScanMode(smStandard);
    }
    if (engine.ScanMode() != FPrevScanMode)
        GoToStep(1);
}

void TfmMain::HandleResultsChanged()
{
    FResultsPage->UpdateCurrentView();
    ShowSelectionMode();
    FResultsPage->UpdatePreview();
    if (FCurrentStep == 2 || FCurrentStep == 3)
        UpdateTopStats();
}

void TfmMain::HandleTreeExpansionChanged(const IFile *AGroup)
{
    // Only groups of the tree opened or closed: no check, file or filter
    // changed, so the selection line and the statistics stand (each is a
    // pass over every file). The tree's model sorted the new rows already.
    Q_UNUSED(AGroup);
    FResultsPage->UpdateCurrentView();
    FResultsPage->UpdatePreview();
}

void TfmMain::HandleImportScan()
{
    const QString fileName = ImportFileDialog()(this);
    if (fileName.isEmpty())
        return;
    // Tells the user itself when the file cannot be read or holds nothing.
    // A window that is closing starts no scan.
    ImportScanFile(FCommandJobs, fileName, [this](const QStringList &APaths) {
        if (!FClosing && !APaths.isEmpty())
            StartScan(APaths);
    });
}

// --- scan status -------------------------------------------------------------------

void TfmMain::HandleScanStatus(TScannerStatus AValue)
{
    TScanEngine &engine = ScanEngine();
    const TScannerStatus status = engine.Status();
    UpdateCommandStates();
    const bool paused = status == ssPaused;
    if (IsActiveScanStatus(status))
        StatusTimer->start();
    else
        StatusTimer->stop();
    StatusTimerTimer();
    FProgressPage->ShowPaused(paused);

    switch (AValue) {
    case ssScanning:
        StopSound();
        FResultsPage->ImageSizes()->Clear();
        FProgressPage->BeginScan();
        GoToStep(2);
        FProgressPage->ShowScanButtons();
        ShowScanStatus(false, 0);
        StatusTimer->setInterval(100);
        break;
    case ssProcessing:
    case ssMatching:
    case ssGrouping:
        StatusTimer->setInterval(1000);
        StopSound();
        PlayStatusSound(AValue);
        break;
    case ssCanceled:
        StatusTimer->setInterval(500);
        StopSound();
        break;
    case ssFinished:
        StopSound();
        FProgressPage->ResetPause();
        PlayStatusSound(AValue);
        FResultsPage->ImageSizes()->Fill(engine.Files());
        ShowScanFinished();
        break;
    case ssIdle:
    case ssPaused:
        break;
    }
}

void TfmMain::StatusTimerTimer()
{
    TScanEngine &engine = ScanEngine();
    const bool wasActive = IsActiveScanStatus(engine.Status());
    StatusTimer->stop();
    const auto restart = qScopeGuard([&] {
        if (wasActive && engine.Status() != ssFinished)
            StatusTimer->start();
    });
    const TProgressInfo progress = engine.CurrentProgress();
    txtStatus->setText(progress.StatusText);
    txtTimer->setText(progress.TimeElapsed);
    // While a stop takes effect the counters start over for what is left to
    // do; the pie keeps the point at which the user stopped.
    if (engine.Status() == ssCanceled)
        ShowScanStatus(false, std::max(PieProgress(), 0));
    else if (engine.Status() != ssFinished)
        ShowScanStatus(false, progress.PercentDone);
}

void TfmMain::ShowScanStatus(bool AKeepCaption, double APercent)
{
    const TScannerStatus status = ScanEngine().Status();
    std::optional<QString> caption;
    if (!AKeepCaption)
        caption = Translate(StatusCaption(status));
    if (FProgressPage->ShowProgress(caption, APercent) && caption && status == ssPaused)
        txtStatus->setText(Translate(QStringLiteral("Scan paused")));
}

int TfmMain::PieProgress() const { return FProgressPage->PieProgress(); }

void TfmMain::ShowScanFinished()
{
    // A stopped scan ends too, but is not finished: the pie stays where the
    // stop found it and says so.
    const bool stopped = ScanEngine().FileStats().Stopped;
    if (stopped) {
        ShowScanStatus(true, std::max(PieProgress(), 0));
        txtStatus->setText(Translate(QStringLiteral("Scan stopped")));
        FProgressPage->SetCaption(Translate(QStringLiteral("STOPPED")));
    } else {
        ShowScanStatus(false, 100);
        txtStatus->setText(Translate(QStringLiteral("Scan finished")));
        FProgressPage->SetCaption(Translate(QStringLiteral("FINISHED")));
    }
    FProgressPage->ShowFinished(ScanEngine().FileStats().Duplicates > 0);
    UpdateTopStats();
}

void TfmMain::UpdateTopStats()
{
    FResultsPage->UpdateStats();
}

// --- pause and stop ----------------------------------------------------------------

void TfmMain::btnStopClick() { ScanEngine().Stop(); }

void TfmMain::btnPauseClick(bool APaused)
{
    if (APaused)
        ScanEngine().Pause();
    else
        ScanEngine().Resume();
}

// --- sounds ------------------------------------------------------------------------

void TfmMain::PlayStatusSound(TScannerStatus AValue)
{
    const TAppSettings &settings = AppSettings();
    QString path;
    switch (AValue) {
    case ssProcessing:
        path = settings.SoundPathsScanned();
        break;
    case ssMatching:
        path = settings.SoundAllProcessed();
        break;
    case ssFinished:
        path = settings.SoundScanComplete();
        break;
    default:
        return;
    }
    if (path.isEmpty() || !QFile::exists(path))
        return;
    QMediaPlayer *player = Player();
    player->setSource(QUrl::fromLocalFile(path));
    player->play();
}

QMediaPlayer *TfmMain::Player()
{
    // Made on first use: the audio back end takes a while to come up and
    // most scans play no sound.
    if (!MediaPlayer) {
        MediaPlayer = new QMediaPlayer(this);
        MediaPlayer->setObjectName(QStringLiteral("MediaPlayer"));
        FAudioOutput = new QAudioOutput(this);
        MediaPlayer->setAudioOutput(FAudioOutput);
        connect(MediaPlayer, &QMediaPlayer::errorOccurred, this, &TfmMain::MediaPlayerError);
    }
    return MediaPlayer;
}

void TfmMain::StopSound()
{
    if (MediaPlayer)
        MediaPlayer->stop();
}

void TfmMain::MediaPlayerError()
{
    // Playback fails asynchronously; the file that failed is the source.
    const QString path = MediaPlayer->source().toLocalFile();
    WriteLogException(QStringLiteral("Failed to play sound: ") + ToDisplayPath(path),
                      std::runtime_error(MediaPlayer->errorString().toStdString()));
    MediaPlayer->stop();
}

// --- operations --------------------------------------------------------------------

// The run waits, untouched, for this answer. Losing files for good is never
// the default: Escape, the close box and Enter all keep them.
void TfmMain::HandleOperationQuestion(const TOperationQuestion &AQuestion)
{
    const QStringList buttons = {Translate(QStringLiteral("Yes")), Translate(QStringLiteral("No"))};
    const bool yes = TAppDialog::ShowMsgDialog(mtWarning, AQuestion.Text, buttons, 2, true) == 1;
    ScanEngine().AnswerOperationQuestion(AQuestion.Run, yes);
}

void TfmMain::HandleOperationProgress(const TOperationProgress &AProgress)
{
    switch (AProgress.Status) {
    case osPrepare:
        // The views hide while the run shows its progress; the keyboard
        // comes back to where it was.
        FFocusBeforeRun = QApplication::focusWidget();
        FRunPending = true;
        UpdateCommandStates();
        ShowScanStatus(false, 0);
        break;
    case osInProgress:
        FResultsPage->HideViews();
        ltManageDups->hide();
        // The pie borrows the results step while the operation runs.
        FResultsPage->HoldPie(FProgressPage->PieCell());
        FProgressPage->SetCaption(Translate(QStringLiteral("PROCESSING")));
        ShowScanStatus(true, AProgress.Progress);
        break;
    case osDone:
        ShowScanStatus(false, 100);
        FProgressPage->TakeBackPieCell();
        ltManageDups->setVisible(FCurrentStep == 3);
        FResultsPage->ShowViews();
        FRunPending = false;
        UpdateCommandStates();
        FResultsPage->UpdateCurrentView();
        ShowSelectionMode();
        FResultsPage->UpdatePreview();
        // A run may have removed files from the lists (a removal, resolved
        // files taken out by the setting) or brought them back (an undo).
        if (FCurrentStep == 2 || FCurrentStep == 3)
            UpdateTopStats();
        if (FFocusBeforeRun && FFocusBeforeRun->isVisible() && FFocusBeforeRun->isEnabled())
            FFocusBeforeRun->setFocus(Qt::OtherFocusReason);
        else if (FCurrentStep == 3)
            FocusStep();
        ShowOperationResult(AProgress);
        break;
    }
}

void TfmMain::ShowOperationResult(const TOperationProgress &AProgress)
{
    TAppSettings &settings = AppSettings();
    const TOperationResultText result = OperationResultText(AProgress);
    switch (result.Kind) {
    case TOperationResultText::rkSuccess: {
        if (!settings.SuccessfulCompletionPopup())
            return;
        TAppDialogCheckState check = dcsUnchecked;
        TAppDialog::ShowDialogEx(mtInformation, QString(), Translate(QStringLiteral("Operation completed successfully")),
                                 {Translate(QStringLiteral("OK"))}, 1, Translate(QStringLiteral("Don't show again")),
                                 check, false);
        settings.SetSuccessfulCompletionPopup(check != dcsChecked);
        return;
    }
    case TOperationResultText::rkNotice:
        TAppDialog::ShowMsgDialog(mtInformation, result.Text, {Translate(QStringLiteral("OK"))}, 1, true);
        return;
    case TOperationResultText::rkFailure:
        TAppDialog::ShowMsgDialog(mtWarning, result.Text, {Translate(QStringLiteral("OK"))}, 1, true);
        return;
    }
}

// --- captions, views, timers -------------------------------------------------------

void TfmMain::TranslateCaptions()
{
    TranslateComponent(this);
    TranslateMenuItems(MainMenu);
    TranslateMenuItems(pmLink);
    FResultsPage->TranslateCaptions();
    DescribeKeys();
    UpdateScanModeButton();
    if (FCurrentStep == 2 || FCurrentStep == 3) {
        UpdateTopStats();
        FResultsPage->UpdatePreview();
    }
}

void TfmMain::DescribeKeys()
{
    // A toolbar command with a key names it in its tip, which a screen
    // reader reads as the button's description.
    const std::tuple<QToolButton *, const char *, QAction *> tips[] = {
        {btnSettings, "Settings", nullptr}, {btnUndo, "Undo", FUndoCommand}, {btnDelete, "Delete", FDeleteCommand},
        {btnLink, "Link", FLinkCommand},    {btnMove, "Move", FMoveCommand}, {btnSearch, "Search", FSearchCommand}};
    for (const auto &[button, tip, command] : tips) {
        QString text = Translate(tip);
        if (command && !command->shortcut().isEmpty()) {
            text += QStringLiteral(" (") + command->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')');
            button->setAccessibleDescription(text);
        }
        button->setToolTip(text);
    }
    FResultsPage->DescribeKeys();
}

void TfmMain::UpdateViewMode()
{
    const TCurrentView view = CurrentView();
    miViewAsTable->setChecked(view == cvGrid);
    miViewAsTree->setChecked(view == cvTree);
    miViewAsMulti->setChecked(view == cvMulti);
    miViewAsTheatre->setChecked(view == cvTheatre);
    FResultsPage->UpdateViewMode();
}

void TfmMain::CheckUpdateTimerTimer()
{
    CheckUpdateTimer->stop();
    if (AppSettings().CheckUpdatesOnStartup() && SilentUpdateCheck())
        SilentUpdateCheck()();
}
