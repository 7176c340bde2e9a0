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
//   AppSettingsForm.Bindings.cpp   the one list binding each shown setting to
//                                  its control, and the copying it drives
//   AppSettingsForm.Pages.h        the tabs, one class each:
//     AppSettingsForm.General.cpp, .Scan.cpp, .Logging.cpp, .IgnoreList.cpp,
//     .Sounds.cpp, .Support.cpp (the support archive task)
//   AppSettingsForm.Widgets.cpp    small widgets the tabs share
//
// A new setting shown in the window is one entry in the binding list and
// its control on a tab.
//
// Threads: main thread only, and not while a scan runs: the window reads and
// writes the current scanner's settings, which a running scan reads (the
// window is modal, so no scan can start while it is open). The support
// archive is written on a pool thread that never touches the window; its
// result comes back by a queued signal, so the window may close (and be
// freed) while an archive is written.

#include "dialogs/AppSettingsForm.Pages.h"
#include "dialogs/uDialogFrame.h"
#include "dialogs/uSupportArchive.h"
#include "foundation/uAppSettings.h"

#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class IScanner;
class QPushButton;
class QTabWidget;
class TScanSettings;

// Every value the window shows, as plain data, by the name of the setting
// it edits (the names of the binding list).
class TSettingsFormValues {
public:
    // Invalid for a setting the window does not show.
    QVariant Value(const QString &ASetting) const { return FValues.value(ASetting); }
    void SetValue(const QString &ASetting, const QVariant &AValue) { FValues.insert(ASetting, AValue); }
    QStringList Settings() const { return FValues.keys(); }

    static TSettingsFormValues FromSettings(const TAppSettings &ASettings, const TScanSettings &AScan);
    // The defaults of the application settings and of the scanner's scan
    // settings. Changes nothing: the scanner's settings are put back as
    // they were.
    static TSettingsFormValues Defaults(IScanner &AScanner);
    // Through the setters, so the sound and log-folder checks and the
    // thumbnail-size message apply. A value that is missing or invalid
    // leaves its setting as it is.
    void ApplyTo(TAppSettings &ASettings, TScanSettings &AScan) const;

private:
    QVariantMap FValues;
};

// The settings the window shows, each with the object name of its control,
// in the order OK applies them.
QList<std::pair<QString, QString>> SettingsFormBindings();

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

    // Fills every bound control, then lets the tabs catch up.
    void LoadSettingsToControls(const TSettingsFormValues &AValues);
    TSettingsFormValues ControlsToValues() const;
    void SaveControlsToSettings();

    QTabWidget *Pages = nullptr;
    TSettingsGeneralPage *General = nullptr;
    TSettingsScanPage *ScanOptions = nullptr;
    TSettingsLoggingPage *Logging = nullptr;
    TSettingsIgnoreListPage *IgnoreList = nullptr;
    TSettingsSoundsPage *Sounds = nullptr;
    TSettingsSupportPage *Support = nullptr;
    QPushButton *btnDefaults = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

Q_SIGNALS:
    // The support task ended; the window has shown the result.
    void supportDataPrepared(const TSupportArchiveResult &AResult);

private:
    void CreateControls();
    QWidget *CreateButtonPanel();
    QList<TSettingsPage *> AllPages() const;
    void FormCreate();
    void ApplyVisibility();
    void ApplyTheme();
    void Retranslate();
    void LanguageChosen(const QString &ACode);
    void btnDefaultsClick();
    void SelectTab(int AIndex);
    void ApplyDefaultsPending();

    QString FLanguageAtOpen;
    bool FDefaultsPending = false;
    bool FLoading = false;
};
