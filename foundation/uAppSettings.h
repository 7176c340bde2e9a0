#pragma once
// The application settings: one object, reached through AppSettings(), kept in
// the settings file next to the window geometry, the current scan mode's scan
// settings and the search filter.

#include "foundation/Common.AppLog.h"
#include "foundation/Common.Settings.h"

#include <QRect>

#include <functional>
#include <optional>

enum class TFileSizeUnits { Bytes, Kilobytes, Megabytes };
enum class TAppThemeMode { Light, Dark, OS };
enum TDeleteChoice { dcAsk, dcTrash, dcDelete };

// The scan mode and the result view belong to the scan engine, which this
// library must not depend on; the settings keep them as the ordinals of the
// engine's TScanMode and TCurrentView.
constexpr int kScanModeHigh = 7;     // smFragmentSearch
constexpr int kDefaultScanMode = 0;  // smStandard
constexpr int kCurrentViewHigh = 4;  // cvTheatre
constexpr int kDefaultViewMode = 1;  // cvGrid

class TSettingsChangedMessage : public TSettingsMessage {
public:
    using TSettingsMessage::TSettingsMessage;
};

class TThumbnailSizeChangedMessage : public TSettingsMessage {
public:
    using TSettingsMessage::TSettingsMessage;
};

// The window geometry kept in section "UI".
struct TWindowGeometry {
    int State = 0;
    int PosX = -1;
    int PosY = -1;
    int Width = 827;
    int Height = 620;
};

// What the settings reach in other single instances. The scan engine, the
// language controller and the main window install these when they come up;
// an empty link falls back to a value kept in the settings object itself, so
// the settings work without them (tools, tests).
struct TAppSettingsLinks {
    std::function<int()> GetViewMode;
    std::function<void(int)> SetViewMode;
    std::function<int()> GetScanMode;
    // Expected to ignore a mode without a registered scanner.
    std::function<void(int)> SetScanMode;
    std::function<QString()> GetLanguage;
    std::function<void(const QString &)> SetLanguage;
    // The current scanner's scan settings and the search filter, read from
    // and written to the open settings file.
    std::function<void(const TMemIniFile &)> LoadScanSettings;
    std::function<void(TMemIniFile &)> SaveScanSettings;
    std::function<void()> ResetScanSettings;
    std::function<void(const TMemIniFile &)> LoadSearchFilter;
    std::function<void(TMemIniFile &)> SaveSearchFilter;
    std::function<void()> ResetSearchFilter;
    // The main window's frame while it is the main form in the normal window
    // state; nothing otherwise (maximized, minimized, no main window).
    std::function<std::optional<QRect>()> NormalWindowGeometry;
};
TAppSettingsLinks &AppSettingsLinks();

class TAppSettings : public TSettings<TAppSettings, TSettingsChangedMessage> {
    friend class TSettings<TAppSettings, TSettingsChangedMessage>;

public:
    const TSettingsProperties &Properties() const override;
    QString ClassName() const override { return QStringLiteral("TAppSettings"); }

    void ResetToDefaults(bool AIsUserAction = false) override;
    // Failures are logged, never raised; the values read so far stay.
    void LoadSettings(const QStringList &AOnlyValues = {}) override;
    // Failures are logged, never raised. Skipped while a load, reset or import
    // is applying values: a scan-mode change inside it asks for a save, which
    // would write half-applied settings.
    void SaveSettings() override;
    // Reloads only the current scanner's scan settings.
    void LoadScanSettings();
    // Writes only the current scanner's scan settings into the settings file;
    // failures are logged. Unlike SaveSettings it also works while values are
    // being applied: the scan settings are not part of what is applied.
    void SaveScanSettings();
    // An import (a scan file's settings block) that switches the scan mode
    // first saves the scan settings of the mode it leaves: the mode change
    // inside the import cannot save them (SaveSettings is skipped then), and
    // the user's edits of that mode would be lost.
    void LoadFromStream(QIODevice *AStream, const QStringList &AOnlyValues = {}) override;
    using TSettingsBase::NotifyChange;

    // The settings a scan file brings along: those that describe the scan
    // (marked OfScan in the property table).
    QStringList ScanFileSettings() const;
    // Puts the settings block of a scan file in force: only the settings
    // that describe the scan, however the file came to be. The log names
    // what was applied and what the file held that was left as it is.
    void LoadScanFileBlock(const QByteArray &ABlock);

    bool CheckUpdatesOnStartup() const { return FCheckUpdatesOnStartup; }
    void SetCheckUpdatesOnStartup(bool AValue) { FCheckUpdatesOnStartup = AValue; }
    bool EnableMediaDetection() const { return FEnableMediaDetection; }
    void SetEnableMediaDetection(bool AValue) { FEnableMediaDetection = AValue; }
    bool MaximizeOnStartup() const { return FMaximizeOnStartup; }
    void SetMaximizeOnStartup(bool AValue) { FMaximizeOnStartup = AValue; }
    bool ConfirmAppExit() const { return FConfirmAppExit; }
    void SetConfirmAppExit(bool AValue) { FConfirmAppExit = AValue; }
    bool SuccessfulCompletionPopup() const { return FSuccessfulCompletionPopup; }
    void SetSuccessfulCompletionPopup(bool AValue) { FSuccessfulCompletionPopup = AValue; }
    bool DisableProtection() const { return FDisableProtection; }
    void SetDisableProtection(bool AValue) { FDisableProtection = AValue; }
    bool ProtectPhotosLibrary() const { return FProtectPhotosLibrary; }
    void SetProtectPhotosLibrary(bool AValue) { FProtectPhotosLibrary = AValue; }
    bool SafeSelection() const { return FSafeSelection; }
    void SetSafeSelection(bool AValue) { FSafeSelection = AValue; }
    bool CumulativeSelection() const { return FCumulativeSelection; }
    void SetCumulativeSelection(bool AValue) { FCumulativeSelection = AValue; }
    bool PreventLogoff() const { return FPreventLogoff; }
    void SetPreventLogoff(bool AValue) { FPreventLogoff = AValue; }
    TFileSizeUnits FileSizeUnits() const { return FFileSizeUnits; }
    void SetFileSizeUnits(TFileSizeUnits AValue) { FFileSizeUnits = AValue; }
    TAppThemeMode AppTheme() const { return FAppTheme; }
    void SetAppTheme(TAppThemeMode AValue) { FAppTheme = AValue; }
    int ViewMode() const;
    void SetViewMode(int AValue);
    int MVThumbnailSize() const { return FMVThumbnailSize; }
    void SetMVThumbnailSize(int AValue);
    int ScanMode() const;
    void SetScanMode(int AValue);
    bool RemoveResolved() const { return FRemoveResolved; }
    void SetRemoveResolved(bool AValue) { FRemoveResolved = AValue; }
    QString CurrentLanguage() const;
    void SetCurrentLanguage(const QString &AValue);
    QString SoundPathsScanned() const { return FSoundPathsScanned; }
    void SetSoundPathsScanned(const QString &AValue) { FSoundPathsScanned = ExistingFile(AValue); }
    QString SoundAllProcessed() const { return FSoundAllProcessed; }
    void SetSoundAllProcessed(const QString &AValue) { FSoundAllProcessed = ExistingFile(AValue); }
    QString SoundScanComplete() const { return FSoundScanComplete; }
    void SetSoundScanComplete(const QString &AValue) { FSoundScanComplete = ExistingFile(AValue); }
    TLogLevel LoggingLevel() const { return FLoggingLevel; }
    void SetLoggingLevel(TLogLevel AValue) { FLoggingLevel = AValue; }
    int LoggingMaxDays() const { return FLoggingMaxDays; }
    void SetLoggingMaxDays(int AValue) { FLoggingMaxDays = AValue; }
    QString LogDirectory() const { return FLogDirectory; }
    void SetLogDirectory(const QString &AValue);
    QString SettingsVersion() const { return FSettingsVersion; }
    void SetSettingsVersion(const QString &AValue) { FSettingsVersion = AValue; }

    TDeleteChoice DeleteChoice() const { return FDeleteChoice; }
    void SetDeleteChoice(TDeleteChoice AValue) { FDeleteChoice = AValue; }
    bool UseDarkTheme() const;

    // The geometry held in RawValues, with the defaults for missing keys.
    TWindowGeometry WindowGeometry() const;
    static TRawValues DefaultWindowGeometry();

protected:
    TAppSettings() = default;

private:
    static QString ExistingFile(const QString &APath);

    bool FCheckUpdatesOnStartup = true;
    bool FEnableMediaDetection = true;
    bool FMaximizeOnStartup = false;
    bool FConfirmAppExit = true;
    bool FSuccessfulCompletionPopup = true;
    bool FDisableProtection = false;
    bool FProtectPhotosLibrary = true;
    bool FSafeSelection = false;
    bool FCumulativeSelection = false;
    bool FPreventLogoff = false;
    TFileSizeUnits FFileSizeUnits = TFileSizeUnits::Bytes;
    TAppThemeMode FAppTheme = TAppThemeMode::Dark;
    int FViewMode = kDefaultViewMode;
    int FMVThumbnailSize = 0;
    int FScanMode = kDefaultScanMode;
    bool FRemoveResolved = false;
    QString FLanguage;
    QString FSoundPathsScanned;
    QString FSoundAllProcessed;
    QString FSoundScanComplete;
    TLogLevel FLoggingLevel = TLogLevel::All;
    int FLoggingMaxDays = 7;
    QString FLogDirectory;
    QString FSettingsVersion;
    TDeleteChoice FDeleteChoice = dcAsk;
};

// The application's settings object, created on first use.
TAppSettings &AppSettings();
