#pragma once
// The main window: a three-step wizard. Step 1 sets up a scan, step 2 shows
// the running scan, step 3 shows the results and the actions on them.
//
// The window hears the engine through the queued signals of its events object
// (engine/uScanEngineEvents.h), and the settings and the language controller
// through TEngineBridge's signals (never by subscribing to the bus).
//
// Sources, one per concern (members below are grouped the same way):
//   MainForm.cpp           construction order, steps, geometry, close
//   MainForm.Create.cpp    the widgets and their layout
//   MainForm.Messages.cpp  reactions to messages, scan status, timers, sounds
//   MainForm.Setup.cpp     step 1: the setup page, scan-mode menu, StartScan
//   MainForm.Actions.cpp   step 3: result actions, the selection line
//   MainForm.Commands.cpp  the commands as actions, their keys, when they run
//   MainForm.Menus.cpp     menus, commands, keys, theme, fading
// and the pages the window composes, each keeping its controls to itself:
//   uSetupPage.h           step 1: the setup frames and the scan options
//   uProgressPage.h        step 2: the progress pie, the scan's summary
//   uResultsPage.h         step 3: the result views, the preview, the filter bar
//
// Threads: everything here runs on the main thread.

#include "engine/uScanTypes.h"
#include "foundation/Common.Jobs.h"
#include "foundation/widgets/uInfoLabel.h"
#include "ui/uFileSizeLimits.h"
#include "ui/uResultColumns.h"
#include "ui/uResultSorting.h"

#include <QMainWindow>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>

class QAction;
class QAudioOutput;
class QFrame;
class QMediaPlayer;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class TEngineBridge;
class TFadeController;
class TProgressPage;
class TResultsPage;
class TSetupPage;
class TfrFragmentSearch;
class TfrSetupFrame;
struct TOperationProgress;
struct TStartResult;

class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    // Without a bridge the window makes its own.
    explicit TfmMain(TEngineBridge *ABridge = nullptr, QWidget *AParent = nullptr);
    ~TfmMain() override;

    // ===== Creation, steps, geometry, close (MainForm.cpp) =====================
    void GoToStep(int AStep);
    int CurrentStep() const { return FCurrentStep; }
    // Applies the geometry stored in the settings' "UI" values.
    void RestoreWindowPosition();
    TCurrentView CurrentView() const;
    void SetCurrentView(TCurrentView AValue);
    // The application's exception hook: logs, shows nothing.
    static void AppException(const std::exception &AException);
    void miFileExitClick();
    // Ending by signal (a logout, kill, Ctrl+C): closes as the close button
    // does, without the question; dialogs left open are cancelled, a running
    // scan stops and a running file operation finishes the file in hand.
    void CloseBySignal();
    void miFileScanClick();
    void btnGoBackClick();
    void btnGoFixThemClick();

    // ===== Messages, status display, timers (MainForm.Messages.cpp) ============
    void ShowScanStatus(bool AKeepCaption, double APercent);
    void ShowScanFinished();
    void UpdateTopStats();
    void TranslateCaptions();
    // The keys of the results, in the tool tip and descriptions of what
    // they act on.
    void DescribeKeys();
    void UpdateViewMode();
    void StatusTimerTimer();
    void btnStopClick();
    // The pause button was toggled to APaused.
    void btnPauseClick(bool APaused);
    void CheckUpdateTimerTimer();
    int PieProgress() const;
    // The silent update check run one second after start when the setting
    // asks for it; installed by whoever provides the updater.
    static std::function<void()> &SilentUpdateCheck();
    // The file dialog of the import command; tests replace it.
    static std::function<QString(QWidget *)> &ImportFileDialog();

    // ===== Scan setup, step 1 (MainForm.Setup.cpp) =============================
    // Fills step 1 from the settings and places the current mode's setup
    // frame; runs at creation and after every settings change.
    void LoadSettingsToControls();
    // Starts a scan over the current settings' folders or over AFilesToScan.
    // The views are cleared only once the engine has really started; a
    // refused start shows why and leaves everything as it was.
    void StartScan(const QStringList &AFilesToScan = {});
    void btnStartScanClick();
    // The scan-mode popup: only modes with a scanner, the current one
    // checked; a choice switches the mode.
    void pmScanModePopup();
    void pmScanModeItemClick(QAction *AItem);
    QString GetScanModeCaption() const;
    // The settings window on its General (0) or Scan settings (1) page.
    void btnSettingsClick();
    void btnPreScanSelectClick();
    // Opens the settings window on a page (the settings window itself
    // unless replaced, e.g. by a test); the buttons that open it are
    // disabled while it is empty.
    static std::function<void(int APage)> &SettingsWindow();
    // The size limits in bytes, -1 for none. Setting one shows it and
    // stores nothing; only the user's edits reach the scan settings.
    qint64 MinFileSize() const;
    qint64 MaxFileSize() const;
    void SetMinFileSize(qint64 AValue);
    void SetMaxFileSize(qint64 AValue);
    const TFileSizeLimits &SizeLimits() const;
    // The setup frame that serves a scan mode (null for a mode without one),
    // and the one step 1 shows.
    TfrSetupFrame *SetupFrame(int AScanMode) const;
    TfrSetupFrame *CurrentSetupFrame() const;
    TfrFragmentSearch *FragmentSearchFrame() const;

    // ===== Result actions, step 3 (MainForm.Actions.cpp) =======================
    // Each command acts on the checked files through the engine, which runs
    // the operation on a thread of its own and reports by progress messages.
    // None of them runs while a scan or a file operation runs: their controls
    // are disabled from the start of a run until its final progress message.
    void btnDeleteClick();
    void btnMoveClick();
    void btnLinkClick();
    // The click of both link kinds; ASender (miSymLink or miHardLink) tells which.
    void ReplaceWithLink(QAction *ASender);
    void pmLinkPopup();
    void btnUndoClick();
    // Also the filter bar's edit picture.
    void btnSearchClick();
    void AutoSelect(QAction *ASender);
    void miRemoveSelectedClick();
    void miRemoveResolvedClick();
    void imgFilterCloseClick();
    // The selection line of the status panel: the rule that made the
    // selection and what is checked.
    void ShowSelectionMode();
    // False while a scan or a file operation runs (or a run has started and
    // its final progress message has not arrived yet).
    bool ResultActionsAllowed() const;
    // Every command of the window as an action, in one group that is enabled
    // and disabled as a whole: the result actions (found by their object
    // names acDelete, acMove, acLink, acUndo, acSearch, acFilterClose) and
    // the items of the View, Select, Export and Clear menus and the link
    // popup. A Select item carries its TAutoSelectMode as its data.
    QList<QAction *> Commands() const;

    // ===== Menus, commands, keys, theme, fading (MainForm.Menus.cpp) ===========
    // Choosing a view item switches the view; the View menu itself (sent as
    // its menu action when it opens) only re-checks the item of the current
    // view; nullptr stands for the checked one of "as Table" / "as Tree".
    void miViewClick(QAction *ASender);
    // The export item's tag (0 TXT ... 4 XLSX) chooses the format.
    void miExportDataClick(QAction *ASender);
    void miSaveScanClick();
    void txtImportScanClick();
    void miHelpGuideClick();
    void miHelpUpdateClick();
    void miHelpAboutClick();
    // Step 3 only: Space, Delete, Ctrl+L / Ctrl+S (Meta works like Ctrl).
    // True when the key was handled (and must not reach the focused control).
    bool FormKeyDown(int AKey, Qt::KeyboardModifiers AShift);
    // Follows the system's appearance: applies the theme when the setting
    // is "OS", no other window is open and the darkness changed. While
    // another window is open the check is repeated every second (a cached
    // flag, never a call to the desktop) until it can apply.
    void ThemeTimerTimer();
    bool MayFollowSystemTheme() const;
    // The theme of the settings: style, palette, pictures, the frames'
    // texts and pictures, and the views repainted.
    void ApplyTheme();
    // One dimming request (true) or release (false); nested requests are
    // counted. Nothing happens while fading is disabled.
    void Fade(bool AFade);
    // Fading off (the search dialog and the dialogs it opens) and on again.
    void SetDisableFade(bool ADisable);
    TFadeController *FadeController() const { return FFade; }

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    // ===== Components ==========================================================
    // Private to the window: each carries its member name as its object
    // name, which is how UI automation and the tests find it.
    QMenuBar *MainMenu = nullptr;
    QMenu *miFile = nullptr, *miView = nullptr, *miSelect = nullptr, *miExport = nullptr, *miClear = nullptr,
          *miHelp = nullptr;
    QAction *miFileScan = nullptr, *miFileExit = nullptr;
    QAction *miViewAsTable = nullptr, *miViewAsTree = nullptr, *miViewAsMulti = nullptr, *miViewAsTheatre = nullptr;
    QAction *miSelectDuplicates = nullptr, *miSelectOriginals = nullptr, *miClearSelection = nullptr,
            *miReverseSelection = nullptr, *miSelSeparator = nullptr, *miSelectHiRes = nullptr,
            *miSelectLowRes = nullptr, *miSelectLargest = nullptr, *miSelectSmallest = nullptr,
            *miSelectAllButOldest = nullptr, *miSelectAllButNewest = nullptr, *miSelectWithTags = nullptr,
            *miSelectWithoutTags = nullptr, *miSelectOriginalNames = nullptr;
    QAction *miExportAllTxt = nullptr, *miExportAllCsv = nullptr, *miExportAllHtml = nullptr,
            *miExportAllXls = nullptr, *miExportAllXlsx = nullptr, *miSaveScan = nullptr;
    QAction *miRemoveSelected = nullptr, *miRemoveResolved = nullptr;
    QAction *miHelpGuide = nullptr, *miHelpUpdate = nullptr, *miHelpAbout = nullptr;
    QMenu *pmScanMode = nullptr, *pmLink = nullptr;
    QAction *miSymLink = nullptr, *miHardLink = nullptr;

    // toolbar
    QWidget *ltToolbar = nullptr;
    QToolButton *btnSettings = nullptr, *btnScanMode = nullptr;
    QPushButton *txtImportScan = nullptr;
    QWidget *ltManageDups = nullptr;
    QToolButton *btnUndo = nullptr, *btnDelete = nullptr, *btnLink = nullptr, *btnMove = nullptr,
                *btnSearch = nullptr;
    // status panel
    QFrame *rcStatusPanel = nullptr;
    TInfoLabel *txtTimer = nullptr, *txtStatus = nullptr;
    // steps
    QTabWidget *tcMain = nullptr;
    // timers and sound
    QTimer *CheckUpdateTimer = nullptr, *StatusTimer = nullptr, *ThemeTimer = nullptr;
    QMediaPlayer *MediaPlayer = nullptr; // made when the first sound plays

    // ----- creation (MainForm.cpp, MainForm.Create.cpp)
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormDestroy();
    void CreateMenus();
    void CreateToolbar(QWidget *AParent);
    void CreateStatusPanel(QWidget *AParent);
    void CreateSteps(QWidget *AParent);
    void CreateTimers();
    // The Tab key follows the layout, step by step.
    void SetTabOrder();
    // The keyboard's place when a step is entered: what the step is for.
    void FocusStep();
    void ConnectControls();
    void ConnectActions();
    void ConnectMenus();
    void SetUpStyle();
    void LoadThemePictures();
    // Waits for a running scan and file operation before the window goes.
    void FinishWorkBeforeClose();
    std::optional<QRect> NormalWindowGeometry() const;

    // ----- messages (MainForm.Messages.cpp)
    void SubscribeMessages();
    void UnsubscribeMessages();
    void HandleThumbnailSizeChanged();
    void HandleSettingsChanged();
    void HandleTranslationsUpdated();
    void HandleFadeRequest(bool AFade);
    void HandleScanStatus(TScannerStatus AValue);
    void HandleAutoSelect(TAutoSelectMode AMode);
    void HandleOperationProgress(const TOperationProgress &AProgress);
    void HandleOperationQuestion(const TOperationQuestion &AQuestion);
    void HandleUndoAvailable(bool AAvailable);
    void HandleResultsChanged();
    void HandleTreeExpansionChanged(const IFile *AGroup);
    void HandleImportScan();
    void HandleViewChanged(TCurrentView AView);
    void HandleChangeScanMode(TChangeScanModeEvent AEvent);
    void HandlePhotosLibraryDetected();
    void PlayStatusSound(TScannerStatus AValue);
    void ShowOperationResult(const TOperationProgress &AProgress);
    void MediaPlayerError();
    QMediaPlayer *Player();
    void StopSound();

    // ----- menus, theme (MainForm.Menus.cpp)
    void ApplyMenuLook();
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

    // ----- commands (MainForm.Commands.cpp)
    void CreateCommands();
    void ConnectCommands();
    // No scan holds the results and no run is on its way or running, as the
    // window has heard it.
    bool CommandsAllowed() const;
    // The one place that enables and disables the commands, their buttons
    // and what holds them; after every change of the scan status, of a run
    // and of the undo list.
    void UpdateCommandStates();

    // ----- result actions (MainForm.Actions.cpp)
    // The checked files to act on. With nothing checked the current item is
    // checked for the command and returned in AAutoChecked, so that a command
    // that does not run unchecks it again. False, after telling the user,
    // when there is nothing to act on.
    bool TakeSelection(TSelectionInfo &AInfo, IFilePtr &AAutoChecked);
    void UndoAutoCheck(const IFilePtr &AAutoChecked);
    // The question before deleting every file of some group. False when the
    // command must end.
    bool ConfirmWholeGroups(TSelectionInfo &AInfo, const IFilePtr &AAutoChecked);
    void RefuseLinkOfOriginals();
    void ShowNothingSelected();
    // True when the engine started the run; a refusal is shown.
    bool StartedOrShown(const TStartResult &AResult);
    // The views after checks changed without a manual click.
    void RefreshChecks();

    // ----- step 1 (MainForm.Setup.cpp)
    void ConnectSetupControls();
    void UpdateScanModeButton();
    void LogScanSettings();
    bool ConfirmStart(const QString &AQuestion);

    TEngineBridge *FBridge = nullptr;
    QList<QMetaObject::Connection> FBridgeConnections;
    QAudioOutput *FAudioOutput = nullptr;

    // Step 1 with the setup frames and the scan options.
    TSetupPage *FSetupPage = nullptr;
    // Step 2; its pie is borrowed by step 3 while a file operation runs.
    TProgressPage *FProgressPage = nullptr;
    // Step 3 with the result views and the preview.
    TResultsPage *FResultsPage = nullptr;

    TFadeController *FFade = nullptr;
    bool FThemeDark = false;        // the darkness the window last applied
    int FCurrentStep = 0;
    TAutoSelectMode FCurrentSelMode = asmCustom;
    bool FDisableFade = false;
    TScanMode FPrevScanMode = smStandard;
    bool FClosing = false;
    // The export, "Save scan" and the import of a scan file; waited for
    // before the window goes.
    TJobs FCommandJobs;
    bool FEndingBySignal = false;
    bool FShown = false;
    // The selection rule shown before a command checked the current item
    // for itself; shown again when that check is undone.
    TAutoSelectMode FModeBeforeAutoCheck = asmCustom;
    // From the start of a run the window asked for (or heard of) until its
    // final message.
    bool FRunPending = false;
    bool FUndoAvailable = false;
    QAction *FDeleteCommand = nullptr, *FMoveCommand = nullptr, *FLinkCommand = nullptr, *FUndoCommand = nullptr,
            *FSearchCommand = nullptr, *FFilterCloseCommand = nullptr;
    // The keyboard's place when a file operation started.
    QPointer<QWidget> FFocusBeforeRun;
};

// The main window, once it exists (for dialogs that dim it).
TfmMain *MainWindow();
