/*
 * Holds the application's settings behind one property table, which ties names, sections and keys
 * to fields or to getter and setter pairs. Values owned by the scan engine, the language
 * controller or the main window are reached through the functions in AppSettingsLinks(). A full
 * load reads the table's values first, then the window geometry, the scan settings and the search
 * filter; a save writes the same groups back. While a load or reset applies values, SaveSettings
 * returns at once, so a setter with side effects cannot write a half-applied state.
 */
#include "foundation/uAppSettings.h"

#include "foundation/Common.AppRuntime.h"
#include "foundation/uAppRuntime.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Load and save share this name, so the geometry is read from the section it was written to.
const QString kUiSection = QStringLiteral("UI");

// Makes a property that goes through a getter and setter pair. It is for values whose setter
// checks, resolves or announces something, or whose owner is another object; Field and Enum take a
// pointer to the member instead, so the public setter is not run for them. V is named by the
// caller, and the lambdas convert to and from it.
template <class V, class G, class S>
TSettingsProperty Prop(const char *AName, const char *ASection, const char *AKey, G AGet, S ASet, V ADefault)
{
    return SettingsProp::Accessor<TAppSettings, V>(
        QString::fromLatin1(AName), QString::fromLatin1(ASection), QString::fromLatin1(AKey),
        [AGet](const TAppSettings &s) { return V((s.*AGet)()); }, [ASet](TAppSettings &s, const V &v) { (s.*ASet)(v); },
        ADefault);
}

} // namespace

// Created on the first call, so a module can install its links at any point of start-up. Until
// then every link is empty and has to be tested before it is called.
TAppSettingsLinks &AppSettingsLinks()
{
    static TAppSettingsLinks links;
    return links;
}

TAppSettings &AppSettings() { return TAppSettings::Current(); }

const TSettingsProperties &TAppSettings::Properties() const
{
    using namespace SettingsProp;
    using C = TAppSettings;
    // The table is built once and shared by later calls. Name identifies a setting in code, as in
    // AOnlyValues and ScanFileSettings, while section and key locate it in the file. The two can
    // differ: CurrentLanguage is stored as Language in section Preferences. Changing a section or
    // key leaves values already stored under the old one unread.
    static const TSettingsProperties props = [] {
        const QString general = QStringLiteral("General");
        // Uses one text as both property name and key, in section General. A flag that needs
        // another key or section cannot be added through this helper.
        auto flag = [&](const char *name, bool C::*field, bool def) {
            return Field<C, bool>(QString::fromLatin1(name), general, QString::fromLatin1(name), field, def);
        };
        // OfScan marks what describes a scan: its mode, how its results were
        // shown and how selections and removals treat them. A scan file
        // brings these along. Everything else is a safeguard (the deletion
        // protections, the safe selection), a remembered answer to a question,
        // or belongs to this user and this computer (update check, theme,
        // language, window, sounds, log): a scan file never changes it.
        TSettingsProperties p;
        p.push_back(flag("CheckUpdatesOnStartup", &C::FCheckUpdatesOnStartup, true));
        p.push_back(flag("EnableMediaDetection", &C::FEnableMediaDetection, true));
        p.push_back(flag("MaximizeOnStartup", &C::FMaximizeOnStartup, false));
        p.push_back(flag("ConfirmAppExit", &C::FConfirmAppExit, true));
        p.push_back(flag("SuccessfulCompletionPopup", &C::FSuccessfulCompletionPopup, true));
        p.push_back(flag("DisableProtection", &C::FDisableProtection, false));
        p.push_back(flag("ProtectPhotosLibrary", &C::FProtectPhotosLibrary, true));
        p.push_back(flag("SafeSelection", &C::FSafeSelection, false));
        p.push_back(flag("CumulativeSelection", &C::FCumulativeSelection, false).OfScan());
        p.push_back(flag("PreventLogoff", &C::FPreventLogoff, false));
        // The last two arguments are the default and the highest member of the enum, so a member
        // appended to the enum has to be named here as well.
        p.push_back(Enum<C, TFileSizeUnits>("FileSizeUnits", general, "FileSizeUnits", &C::FFileSizeUnits,
                                             TFileSizeUnits::Bytes, TFileSizeUnits::Megabytes)
                        .OfScan());
        p.push_back(Enum<C, TAppThemeMode>("AppTheme", general, "AppTheme", &C::FAppTheme, TAppThemeMode::Dark,
                                            TAppThemeMode::OS));
        // The view is an int here because its enum belongs to the engine; AsEnum gives the highest
        // ordinal, 4. The constant in the header must follow when the engine's enum grows.
        p.push_back(Prop<int>("ViewMode", "General", "ViewMode", &C::ViewMode, &C::SetViewMode, kDefaultViewMode)
                        .AsEnum(kCurrentViewHigh)
                        .OfScan());
        p.push_back(Prop<int>("MVThumbnailSize", "General", "MVThumbnailSize", &C::MVThumbnailSize,
                                  &C::SetMVThumbnailSize, 128)
                        .OfScan());
        // The scan mode goes last: changing it switches the engine's scanner,
        // which must see the other settings already in place.
        p.push_back(Prop<int>("ScanMode", "General", "ScanMode", &C::ScanMode, &C::SetScanMode, kDefaultScanMode)
                        .AsEnum(kScanModeHigh)
                        .Last()
                        .OfScan());
        p.push_back(flag("RemoveResolved", &C::FRemoveResolved, false).OfScan());
        // Empty text means the system language for the language and the
        // default folder for the log; the setters resolve both.
        p.push_back(Prop<QString>("CurrentLanguage", "Preferences", "Language", &C::CurrentLanguage,
                                      &C::SetCurrentLanguage, QString()));
        p.push_back(Prop<QString>("SoundPathsScanned", "Sounds", "PathsScanned", &C::SoundPathsScanned,
                                      &C::SetSoundPathsScanned, QString()));
        p.push_back(Prop<QString>("SoundAllProcessed", "Sounds", "AllProcessed", &C::SoundAllProcessed,
                                      &C::SetSoundAllProcessed, QString()));
        p.push_back(Prop<QString>("SoundScanComplete", "Sounds", "ScanComplete", &C::SoundScanComplete,
                                      &C::SetSoundScanComplete, QString()));
        p.push_back(Enum<C, TLogLevel>("LoggingLevel", QStringLiteral("Logging"), "Level", &C::FLoggingLevel,
                                       TLogLevel::All, TLogLevel::All));
        p.push_back(Field<C, int>("LoggingMaxDays", QStringLiteral("Logging"), "MaxDays", &C::FLoggingMaxDays, 7));
        p.push_back(Prop<QString>("LogDirectory", "Logging", "Directory", &C::LogDirectory, &C::SetLogDirectory,
                                      QString()));
        p.push_back(Field<C, QString>("SettingsVersion", QStringLiteral("Other"), "AppVersion", &C::FSettingsVersion,
                                      GetProductVersion()));
        // Has no section or key and is not stored, so the choice lasts for one run and the next
        // starts at dcAsk again.
        p.push_back(Enum<C, TDeleteChoice>("DeleteChoice", {}, {}, &C::FDeleteChoice, dcAsk, dcDelete).NotStored());
        return p;
    }();
    return props;
}

// --- accessors ------------------------------------------------------------

int TAppSettings::ViewMode() const
{
    const auto &link = AppSettingsLinks().GetViewMode;
    return link ? link() : FViewMode;
}

// With a link installed the value goes to its owner and FViewMode is left alone. A value set
// earlier is not handed over: after SetViewMode(3) without links, installing them makes ViewMode()
// answer the owner's view, not 3. The getter and setter links belong together, or writes and reads
// would go to different places.
void TAppSettings::SetViewMode(int AValue)
{
    if (const auto &link = AppSettingsLinks().SetViewMode)
        link(AValue);
    else
        FViewMode = AValue;
}

int TAppSettings::ScanMode() const
{
    const auto &link = AppSettingsLinks().GetScanMode;
    return link ? link() : FScanMode;
}

// The link may ignore a mode that has no scanner, so a caller that needs the mode in force has to
// ask ScanMode() afterwards.
void TAppSettings::SetScanMode(int AValue)
{
    if (const auto &link = AppSettingsLinks().SetScanMode)
        link(AValue);
    else
        FScanMode = AValue;
}

void TAppSettings::SetMVThumbnailSize(int AValue)
{
    // Setting the size already in use sends nothing, so applying an unchanged value does not make
    // listeners rebuild anything.
    if (AValue != FMVThumbnailSize)
        TMessageManager::DefaultManager().SendMessage(TThumbnailSizeChangedMessage(this));
    FMVThumbnailSize = AValue;
}

QString TAppSettings::CurrentLanguage() const
{
    const auto &link = AppSettingsLinks().GetLanguage;
    return link ? link() : FLanguage;
}

void TAppSettings::SetCurrentLanguage(const QString &AValue)
{
    // Resolved before the value is passed on, so neither the link nor FLanguage has to know that
    // empty text stands for the system language.
    const QString code = AValue.isEmpty() ? GetSystemLanguage() : AValue;
    if (const auto &link = AppSettingsLinks().SetLanguage)
        link(code);
    else
        FLanguage = code;
}

// Filter for the three sound settings: a path that is empty, missing or a folder becomes empty
// text. A sound file deleted since the last run therefore clears its setting on load, and the next
// save writes it empty.
QString TAppSettings::ExistingFile(const QString &APath)
{
    return !APath.isEmpty() && QFileInfo(APath).isFile() ? APath : QString();
}

// Setting the folder also creates it on disk. A folder that neither exists nor can be created, for
// example below a path where a plain file stands, is replaced by the default one, so
// LogDirectory() can differ from the value passed in.
void TAppSettings::SetLogDirectory(const QString &AValue)
{
    const QString fallback = GetDefaultLogDirectory();
    QString folder = AValue.isEmpty() ? fallback : AValue;
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        folder = fallback;
        QDir().mkpath(folder);
    }
    FLogDirectory = folder;
}

bool TAppSettings::UseDarkTheme() const
{
    switch (FAppTheme) {
    case TAppThemeMode::Light:
        return false;
    case TAppThemeMode::Dark:
        return true;
    // Asked anew on each call, so the answer can change while the program runs.
    case TAppThemeMode::OS:
        return IsSystemDarkTheme();
    }
    // Reached only when the field holds a number outside the enum; dark agrees with the setting's
    // initial value.
    return true;
}

// Takes the numbers from the member initializers of TWindowGeometry, so they are written down
// once. The key names must match those in WindowGeometry and SaveSettings, since the three meet
// only through these texts.
TRawValues TAppSettings::DefaultWindowGeometry()
{
    const TWindowGeometry g;
    return {{QStringLiteral("WindowState"), g.State},
            {QStringLiteral("WindowPosX"), g.PosX},
            {QStringLiteral("WindowPosY"), g.PosY},
            {QStringLiteral("WindowWidth"), g.Width},
            {QStringLiteral("WindowHeight"), g.Height}};
}

TWindowGeometry TAppSettings::WindowGeometry() const
{
    const TRawValues defaults = DefaultWindowGeometry();
    auto value = [&](const char *key) {
        const QString name = QString::fromLatin1(key);
        // The flag separates a stored 0 from a value that is missing or not a number. With no
        // WindowWidth, or with "abc" in its place, the result is 827; "900" gives 900.
        bool ok = false;
        const int v = RawValues().value(name).toInt(&ok);
        return ok ? v : defaults.value(name).toInt();
    };
    return {value("WindowState"), value("WindowPosX"), value("WindowPosY"), value("WindowWidth"),
            value("WindowHeight")};
}

// --- load, save, reset ----------------------------------------------------

void TAppSettings::ResetToDefaults(bool AIsUserAction)
{
    TApplyGuard applying(*this);
    // Held back until everything is reset, so listeners do not see a mix of old and default
    // values. Both ways out must restore them, which is why the handler below catches everything
    // and raises it again.
    DisableNotifications();
    try {
        TSettingsBase::ResetToDefaults(AIsUserAction);
        FSettingsVersion = GetProductVersion();
        if (const auto &link = AppSettingsLinks().ResetScanSettings)
            link();
        // The search filter is saved with the settings: a reset that left it
        // as it was before any load would write an empty pattern and zero
        // similarity bounds instead of its defaults.
        if (const auto &link = AppSettingsLinks().ResetSearchFilter)
            link();
    } catch (...) {
        RestoreNotifications();
        throw;
    }
    RestoreNotifications();
    // Comes after notifications are restored, so that listeners hear of the reset once. The guard
    // is still in force here: a listener that answers with SaveSettings writes nothing.
    NotifyChange();
}

void TAppSettings::LoadSettings(const QStringList &AOnlyValues)
{
    TApplyGuard applying(*this);
    try {
        TSettingsBase::LoadSettings(AOnlyValues);
        // A load of named settings ends here and leaves the window geometry, the scan settings and
        // the search filter as they are.
        if (!AOnlyValues.isEmpty())
            return;
        auto session = OpenIni();
        // The geometry keys are set to their defaults before the file is read, so a position from
        // an earlier load does not survive when the file has none.
        const TRawValues defaults = DefaultWindowGeometry();
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
            RawValues().insert(it.key(), it.value());
        LoadDictionary(kUiSection, RawValues(), &session->Ini);
        // Must follow the load of the table's values: the scan mode is set by then, so the link
        // reads the settings of the scanner now current and not of the one before.
        const TAppSettingsLinks &links = AppSettingsLinks();
        if (links.LoadScanSettings)
            links.LoadScanSettings(session->Ini);
        if (links.LoadSearchFilter)
            links.LoadSearchFilter(session->Ini);
        session->Close();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to load settings"), e);
    }
}

void TAppSettings::SaveSettings()
{
    if (IsApplying())
        return;
    try {
        // Set before the values are written, so the file carries the version that wrote it.
        FSettingsVersion = GetProductVersion();
        auto session = OpenIni();
        SaveToIni(session->Ini);
        const TAppSettingsLinks &links = AppSettingsLinks();
        // When the window is maximized or minimized the link gives nothing and RawValues keep what
        // they hold. The file then keeps the last known normal frame instead of the size of the
        // full screen.
        if (links.NormalWindowGeometry)
            if (const auto frame = links.NormalWindowGeometry()) {
                RawValues().insert(QStringLiteral("WindowState"), 0);
                RawValues().insert(QStringLiteral("WindowPosX"), frame->x());
                RawValues().insert(QStringLiteral("WindowPosY"), frame->y());
                RawValues().insert(QStringLiteral("WindowWidth"), frame->width());
                RawValues().insert(QStringLiteral("WindowHeight"), frame->height());
            }
        SaveDictionary(kUiSection, RawValues(), &session->Ini);
        if (links.SaveSearchFilter)
            links.SaveSearchFilter(session->Ini);
        if (links.SaveScanSettings)
            links.SaveScanSettings(session->Ini);
        session->Close();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to save settings: "), e);
    }
}

void TAppSettings::SaveScanSettings()
{
    try {
        const auto &link = AppSettingsLinks().SaveScanSettings;
        // Tested before the file is opened, so without a scan engine the settings file is not
        // touched.
        if (!link)
            return;
        auto session = OpenIni();
        link(session->Ini);
        session->Close();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to save scan settings"), e);
    }
}

void TAppSettings::LoadFromStream(QIODevice *AStream, const QStringList &AOnlyValues)
{
    // A null stream goes straight to the base class, because the read below would dereference it.
    if (!AStream) {
        TSettingsBase::LoadFromStream(AStream, AOnlyValues);
        return;
    }
    // The block is needed twice, once to look at the scan mode and once for the load itself, and a
    // stream may not allow going back. The caller's stream is read to its end.
    QByteArray block = AStream->readAll();
    // Only an import that can change the mode matters here: an empty list means no restriction,
    // and a list without ScanMode leaves the mode alone. With mode 0 in force and ScanMode=3 in
    // the block, the settings of mode 0 are saved first; after the load the link would save those
    // of mode 3. A missing or unreadable number saves nothing.
    if (!IsApplying() && (AOnlyValues.isEmpty() || AOnlyValues.contains(QStringLiteral("ScanMode")))) {
        const auto mode = TMemIniFile::FromBytes(block).Value(QStringLiteral("General"), QStringLiteral("ScanMode"));
        const auto ordinal = mode ? ParseIniInteger(*mode) : std::nullopt;
        if (ordinal && *ordinal != ScanMode())
            SaveScanSettings();
    }
    // The buffer works on the block itself, so the block has to outlive it.
    QBuffer rest(&block);
    rest.open(QIODevice::ReadOnly);
    TSettingsBase::LoadFromStream(&rest, AOnlyValues);
}

// Derived from the table on each call, so marking a setting OfScan is enough to let scan files
// bring it; there is no second list to maintain.
QStringList TAppSettings::ScanFileSettings() const
{
    QStringList names;
    for (const TSettingsProperty &p : Properties())
        if (p.DescribesScan && p.Persistent && p.Writable())
            names << p.Name;
    return names;
}

void TAppSettings::LoadScanFileBlock(const QByteArray &ABlock)
{
    // This list is the filter that keeps a scan file away from the other settings. It must not
    // become empty, because LoadFromStream takes an empty list as no restriction.
    const QStringList taken = ScanFileSettings();
    // QBuffer needs an array it may write to, so it gets a copy of the constant argument.
    QByteArray block = ABlock;
    QBuffer stream(&block);
    stream.open(QIODevice::ReadOnly);
    LoadFromStream(&stream, taken);

    // What the file held, key by key: applied (with the value now in force)
    // or left as this computer has it.
    const TMemIniFile ini = TMemIniFile::FromBytes(ABlock);
    const TSettingsProperties &properties = Properties();
    QStringList applied;
    QStringList left;
    for (const QString &section : ini.ReadSections())
        for (const QString &key : ini.ReadSection(section)) {
            // Section and key are compared without regard to case, so "general/viewmode" in the
            // file still finds ViewMode. A key the table does not know ends up in the second list,
            // together with known settings that do not describe a scan.
            const auto property = std::find_if(properties.begin(), properties.end(), [&](const TSettingsProperty &p) {
                return p.Persistent && p.Section.compare(section, Qt::CaseInsensitive) == 0 &&
                       p.Key.compare(key, Qt::CaseInsensitive) == 0;
            });
            if (property != properties.end() && taken.contains(property->Name))
                applied << section + QLatin1Char('/') + key + QLatin1Char('=') +
                               SettingTextOf(property->Kind, property->Get(*this));
            else
                left << section + QLatin1Char('/') + key;
        }
    WriteLog(QStringLiteral("Settings applied from the scan file: ") +
             (applied.isEmpty() ? QStringLiteral("none") : applied.join(QStringLiteral(", "))));
    if (!left.isEmpty())
        WriteLog(QStringLiteral("Settings of the scan file left as they are on this computer: ") +
                 left.join(QStringLiteral(", ")));
}

void TAppSettings::LoadScanSettings()
{
    try {
        auto session = OpenIni();
        if (const auto &link = AppSettingsLinks().LoadScanSettings)
            link(session->Ini);
        // Sent even when no link is installed; if reading fails, the exception skips it.
        NotifyChange();
        session->Close();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to load scan settings"), e);
    }
}
