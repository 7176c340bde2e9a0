#pragma once
// The settings window: the application settings and the current scan mode's
// scan settings on six tabs (General, Scan settings, Logging, Ignore list,
// Sounds, Support).
//
// The window edits copies: the settings object changes only when OK is
// pressed (then the settings are saved, the log is re-initialised and
// TSettingsChangedMessage goes out). The one live change is the language,
// which re-translates the interface at once and is switched back on Cancel.
// "Restore Defaults" only fills the controls; OK applies the defaults.
//
// The module is split by concern:
//   AppSettingsForm.cpp            showing, OK/Cancel/defaults, language, theme
//   AppSettingsForm.Layout.cpp     the six tabs' controls
//   AppSettingsForm.Values.cpp     the values the window edits, their defaults,
//                                  copying between settings, values and controls
//   AppSettingsForm.IgnoreList.cpp the ignore-list tab
//   AppSettingsForm.Sounds.cpp     the sounds tab and playback
//   AppSettingsForm.Support.cpp    the support tab and its archive task
//
// Threads: main thread only, and not while a scan runs: the window reads and
// writes the current scanner's settings, which a running scan reads (the
// window is modal, so no scan can start while it is open). The support
// archive is written on a pool thread that never touches the window; its
// result comes back by a queued signal, so the window may close (and be
// freed) while an archive is written.

#include "dialogs/uDialogFrame.h"
#include "dialogs/uSupportArchive.h"
#include "foundation/Common.AppLog.h"
#include "foundation/uAppSettings.h"

#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>

class IScanner;
class QAudioOutput;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMediaPlayer;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class TScanSettings;

// A path as typed into AEdit: surrounding blanks dropped, and "~" standing
// for the home folder as in a shell.
QString TypedPath(const QLineEdit *AEdit);

// Every value the window shows, as plain data.
struct TSettingsFormValues {
    // General
    QString Language; // a language code
    bool CheckUpdatesOnStartup = true;
    bool MaximizeOnStartup = false;
    TFileSizeUnits FileSizeUnits = TFileSizeUnits::Bytes;
    bool DisableProtection = false;
    bool PreventLogoff = false;
    bool SafeSelection = false;
    bool CumulativeSelection = false;
    TAppThemeMode AppTheme = TAppThemeMode::Dark;
    int ThumbnailSize = 128;
    bool EnableMediaDetection = true;
    bool ProtectPhotosLibrary = true;
    bool RemoveResolved = false;
    // Scan settings of the current scan mode
    int ImageSize = 128;
    int Accuracy = 3;
    int SimilarityThreshold = 75;
    bool ScanSubfolders = true;
    bool SkipHidden = true;
    bool UseEmbeddedThumbnails = true;
    bool UseGrayscale = true;
    bool RemoveEmptyFolders = false;
    bool EnableRotation = false;
    bool SkipCloudSynced = true;
    QStringList IncludeFileTypes;
    // Logging
    TLogLevel LoggingLevel = TLogLevel::All;
    int LoggingMaxDays = 7;
    QString LogDirectory;
    // Ignore list
    QStringList IgnoreList;
    // Sounds
    QString SoundPathsScanned;
    QString SoundAllProcessed;
    QString SoundScanComplete;

    static TSettingsFormValues FromSettings(const TAppSettings &ASettings, const TScanSettings &AScan);
    // The defaults of the application settings and of the scanner's scan
    // settings. Changes nothing: the scanner's settings are put back as
    // they were.
    static TSettingsFormValues Defaults(IScanner &AScanner);
    // Through the setters, so the sound and log-folder checks and the
    // thumbnail-size message apply.
    void ApplyTo(TAppSettings &ASettings, TScanSettings &AScan) const;
};

// Services the window hands work to; tests replace them. Each defaults to
// the real thing.
struct TSettingsFormServices {
    // Folder choices; false when cancelled.
    std::function<bool(const QString &ACaption, const QString &AStart, QString &AFolder)> SelectFolder;
    std::function<bool(const QString &ACaption, QStringList &AFolders)> SelectFolders;
    // A sound file; empty when cancelled.
    std::function<QString(const QString &ACaption, const QString &AStart)> ChooseSoundFile;
    // Shows a folder, or a file selected in its folder, in the file manager.
    std::function<void(const QString &AFolder)> ShowFolder;
    std::function<void(const QString &AFile)> RevealFile;
    // Where support archives go.
    std::function<QString()> DocumentsFolder;
    std::function<QDate()> Today;
};
TSettingsFormServices &SettingsFormServices();

// The support contacts named and linked in the Support tab: deployment
// values of the build, empty when not configured.
struct TSupportContacts {
    QString MailAddress;
    QString TransferHost;
};
TSupportContacts &SupportContacts();

class TSettingsForm : public TCaptionDialog {
    Q_OBJECT
public:
    enum TTab { tsGeneral, tsScanOptions, tsLogging, tsIgnoreList, tsSounds, tsSupport };

    // Opens the window on the tab (0 General, 1 Scan settings, ...) over
    // the active window, dimming it meanwhile, and applies the settings when
    // OK is pressed. Answers whether OK was pressed.
    static bool ShowSettings(int ATabIndex);

    explicit TSettingsForm(QWidget *AParent = nullptr);
    ~TSettingsForm() override;

    // What ShowSettings does once the window is closed: OK applies and
    // announces the settings, anything else takes back the live language.
    void Finish(bool AAccepted);

    void LoadSettingsToControls(const TSettingsFormValues &AValues);
    TSettingsFormValues ControlsToValues() const;
    void SaveControlsToSettings();
    void FillSupportedImageTypes();
    // The accuracy a track position stands for and its word ("precise" ..
    // "acceptable"); the bar runs from acceptable (left) to precise (right).
    static int AccuracyOfTrackValue(int AValue) { return 6 - AValue; }
    static QString AccuracyWord(int AAccuracy);

    // Controls, named as the window's parts are known.
    QTabWidget *Pages = nullptr;
    QPushButton *btnDefaults = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    // General
    QComboBox *cbLanguage = nullptr;
    QCheckBox *chkCheckUpdates = nullptr;
    QCheckBox *chkMaximizeOnStartup = nullptr;
    QComboBox *cbFileSizeUnit = nullptr;
    QCheckBox *chkDisableProtection = nullptr;
    QCheckBox *chkPreventLogoff = nullptr;
    QCheckBox *chkSafeSelection = nullptr;
    QCheckBox *chkCumulativeSelection = nullptr;
    QRadioButton *rbLight = nullptr;
    QRadioButton *rbDark = nullptr;
    QRadioButton *rbOsTheme = nullptr;
    QSlider *trkThumbSize = nullptr;
    QLabel *lbThumbSizePx = nullptr;
    QCheckBox *chkEnableMediaDetection = nullptr;
    QCheckBox *chkProtectPhotosLibrary = nullptr;
    QCheckBox *chkRemoveResolved = nullptr;
    // Scan settings
    QSlider *trkCompareImageSize = nullptr;
    QLabel *txtBitmapSize = nullptr;
    QSlider *trkAnalysisDepth = nullptr;
    QLabel *txtAnalysisDepth = nullptr;
    QSlider *trkSimilarityThreshold = nullptr;
    QLabel *txtSimilarityThreshold = nullptr;
    QCheckBox *chkScanSubfolders = nullptr;
    QCheckBox *chkSkipHidden = nullptr;
    QCheckBox *chkUseEmbeddedThumbnails = nullptr;
    QCheckBox *chkUseGrayscale = nullptr;
    QCheckBox *chkRemoveEmptyFolders = nullptr;
    QCheckBox *chkEnableRotation = nullptr;
    QCheckBox *chkSkipCloudSynced = nullptr;
    QScrollArea *sbFileTypes = nullptr;
    QList<QCheckBox *> FileTypeBoxes;
    QPushButton *lnkSelectAll = nullptr;
    QPushButton *lnkReverseSelection = nullptr;
    QPushButton *lnkUnselectAll = nullptr;
    // Logging
    QSlider *trkLogLevel = nullptr;
    std::array<QLabel *, 4> lbLogLevels{};
    QLineEdit *edLogDir = nullptr;
    QToolButton *sbLogDir = nullptr;
    QPushButton *btnOpenLogs = nullptr;
    QCheckBox *chkAutoDelete = nullptr;
    QSpinBox *DaysSpin = nullptr;
    QLabel *lbDays = nullptr;
    // Ignore list
    QLabel *lbIgnoreInfo = nullptr;
    QLabel *lbIgnoreWarning = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnAddMask = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnClear = nullptr;
    QListWidget *lbIgnoreList = nullptr;
    // Sounds: directory scanning, file processing, scan complete
    std::array<QLineEdit *, 3> edSounds{};
    std::array<QToolButton *, 3> btnSoundClear{};
    std::array<QToolButton *, 3> btnSoundBrowse{};
    std::array<QToolButton *, 3> lblPlay{};
    std::array<QToolButton *, 3> lblStop{};
    QLabel *txtPlayError = nullptr;
    // Support
    QProgressBar *AniIndicator = nullptr;
    QPushButton *btnPrepareData = nullptr;
    QLabel *lbSupport = nullptr;
    QLabel *txtFileName = nullptr;

    QLineEdit *edDirScan() const { return edSounds[0]; }
    QLineEdit *edProcessing() const { return edSounds[1]; }
    QLineEdit *edScanDone() const { return edSounds[2]; }
    // The ignore list as the window holds it.
    QStringList IgnoreListItems() const;
    // True while a support archive is being written.
    bool IsPreparingData() const;

Q_SIGNALS:
    // The support task ended; the window has shown the result.
    void supportDataPrepared(const TSupportArchiveResult &AResult);

private:
    // Layout (AppSettingsForm.Layout.cpp)
    void CreateControls();
    QWidget *CreateGeneralTab();
    QWidget *CreateScanTab();
    QWidget *CreateLoggingTab();
    QWidget *CreateIgnoreListTab();
    QWidget *CreateSoundsTab();
    QWidget *CreateSupportTab();
    QWidget *CreateButtonPanel();
    void ConnectControls();
    void LayoutAutoDeleteRow();
    void SizeButtonsToCaptions();

    // Showing, language, theme (AppSettingsForm.cpp)
    void FormCreate();
    void ApplyVisibility();
    void ApplyTheme();
    void Retranslate();
    void UpdateTrackTexts();
    void cbLanguageChange(int AIndex);
    void btnDefaultsClick();
    void SelectTab(int AIndex);

    // Values (AppSettingsForm.Values.cpp)
    void FillLanguages(const QString &ACode);
    QString ChosenLanguage() const;
    void SetFileTypesChecked(const std::function<bool(bool)> &ARule);
    void ApplyDefaultsPending();
    static int DefaultLoggingMaxDays();

    // Logging tab
    void sbLogDirClick();
    void btnOpenLogsClick();
    void chkAutoDeleteChange(bool AChecked);

    // Ignore list (AppSettingsForm.IgnoreList.cpp)
    void btnAddClick();
    void btnAddMaskClick();
    void btnRemoveClick();
    void btnClearClick();
    void SetIgnoreList(const QStringList &AItems);
    bool AddIgnoreItem(const QString &AItem);
    static bool ConfirmIgnoreListChange(const QString &AQuestion);

    // Sounds (AppSettingsForm.Sounds.cpp)
    void SoundEditChange(int ARow);
    void SoundBrowseClick(int ARow);
    void StartPlayerClick(int ARow);
    void StopPlayerClick();
    void StopRule();
    void PlayerError(const QString &AMessage);
    void EnsurePlayer();

    // Support (AppSettingsForm.Support.cpp)
    void btnPrepareDataClick();
    void SupportDataDone(const TSupportArchiveResult &AResult);
    void UpdateSupportText();
    void lbSupportLinkActivated(const QString &AHref);

    QString FLanguageAtOpen;
    bool FDefaultsPending = false;
    bool FLoading = false;
    QStringList FIgnoreItems;
    QMediaPlayer *FMediaPlayer = nullptr;
    QAudioOutput *FAudioOutput = nullptr;
    int FPlayingRow = -1;
    QString FSupportResultText;
    bool FSupportFailed = false;
    bool FPreparing = false;
};
