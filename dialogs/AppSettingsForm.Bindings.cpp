// The one list of what the settings window shows: each entry binds a setting
// - a property of the application settings' own table, found by its name,
// or a field of the current scanner's scan settings - to the control that
// shows it, found by its object name. Reading the settings, their defaults,
// writing them back and copying to and from the controls all walk this list.
#include "dialogs/AppSettingsForm.h"

#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppRuntime.h"
#include "foundation/uAppRuntime.h"
#include "foundation/uTranslationSupport.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaProperty>
#include <QSpinBox>

#include <optional>

namespace {

struct TSettingBinding {
    const char *Setting = nullptr; // the property's name in the settings' table, or the scan setting's
    const char *Control = nullptr; // the object name of the control that shows it
    // Set for a scan setting; empty for an application setting.
    std::function<QVariant(const TScanSettings &)> ReadScan;
    std::function<void(TScanSettings &, const QVariant &)> WriteScan;
    // A track bar whose positions stand for values.
    std::optional<TTrackScale> Track;
    // For an application setting whose default in the table means "resolve
    // me" (an empty language, an empty log folder).
    QVariant (*Default)() = nullptr;
    // Set only when the value differs from the setting's.
    bool OnlyWhenChanged = false;

    TSettingBinding &Scaled(const TTrackScale &AScale)
    {
        Track = AScale;
        return *this;
    }
    TSettingBinding &DefaultFrom(QVariant (*ADefault)())
    {
        Default = ADefault;
        return *this;
    }
    TSettingBinding &WhenChanged()
    {
        OnlyWhenChanged = true;
        return *this;
    }
    QVariant ToControl(const QVariant &AValue) const { return Track ? Track->Position(AValue.toInt()) : AValue; }
    QVariant FromControl(const QVariant &AValue) const
    {
        return Track && AValue.isValid() ? QVariant(Track->Value(AValue.toInt())) : AValue;
    }
};

TSettingBinding App(const char *ASetting, const char *AControl)
{
    TSettingBinding b;
    b.Setting = ASetting;
    b.Control = AControl;
    return b;
}

template <class V>
TSettingBinding Scan(const char *ASetting, const char *AControl, V TScanSettings::*AField)
{
    TSettingBinding b = App(ASetting, AControl);
    b.ReadScan = [AField](const TScanSettings &s) { return QVariant::fromValue(s.*AField); };
    b.WriteScan = [AField](TScanSettings &s, const QVariant &v) { s.*AField = v.value<V>(); };
    return b;
}

template <>
TSettingBinding Scan(const char *ASetting, const char *AControl, TSortedStringList TScanSettings::*AField)
{
    TSettingBinding b = App(ASetting, AControl);
    b.ReadScan = [AField](const TScanSettings &s) { return QVariant((s.*AField).Items()); };
    b.WriteScan = [AField](TScanSettings &s, const QVariant &v) { (s.*AField).Assign(v.toStringList()); };
    return b;
}

// Tab by tab; the language first, so the settings applied after it are
// announced in the language chosen.
const std::vector<TSettingBinding> &Bindings()
{
    using S = TScanSettings;
    static const std::vector<TSettingBinding> bindings = {
        // General
        App("CurrentLanguage", "cbLanguage")
            .DefaultFrom([] { return QVariant(GetSystemLanguage()); })
            // Switching to the language already shown would only reload its file.
            .WhenChanged(),
        App("CheckUpdatesOnStartup", "chkCheckUpdates"),
        App("MaximizeOnStartup", "chkMaximizeOnStartup"),
        App("FileSizeUnits", "cbFileSizeUnit"),
        App("DisableProtection", "chkDisableProtection"),
        App("PreventLogoff", "chkPreventLogoff"),
        App("SafeSelection", "chkSafeSelection"),
        App("CumulativeSelection", "chkCumulativeSelection"),
        App("EnableMediaDetection", "chkEnableMediaDetection"),
        App("ProtectPhotosLibrary", "chkProtectPhotosLibrary"),
        App("RemoveResolved", "chkRemoveResolved"),
        App("AppTheme", "grpTheme"),
        App("MVThumbnailSize", "trkThumbSize").Scaled(SettingsTracks::ThumbSize),
        // Scan settings
        Scan("ImageSize", "trkCompareImageSize", &S::ImageSize).Scaled(SettingsTracks::ImageSize),
        Scan("Accuracy", "trkAnalysisDepth", &S::Accuracy).Scaled(SettingsTracks::Accuracy),
        Scan("SimilarityThreshold", "trkSimilarityThreshold", &S::SimilarityThreshold),
        Scan("ScanSubfolders", "chkScanSubfolders", &S::ScanSubfolders),
        Scan("SkipHidden", "chkSkipHidden", &S::SkipHidden),
        Scan("UseEmbeddedThumbnails", "chkUseEmbeddedThumbnails", &S::UseEmbeddedThumbnails),
        Scan("UseGrayscale", "chkUseGrayscale", &S::UseGrayscale),
        Scan("RemoveEmptyFolders", "chkRemoveEmptyFolders", &S::RemoveEmptyFolders),
        Scan("EnableRotation", "chkEnableRotation", &S::EnableRotation),
        Scan("SkipCloudSynced", "chkSkipCloudSynced", &S::SkipCloudSynced),
        Scan("IncludeFileTypes", "sbFileTypes", &S::IncludeFileTypes),
        // Logging
        App("LoggingLevel", "trkLogLevel"),
        App("LoggingMaxDays", "DaysSpin"),
        App("LogDirectory", "edLogDir").DefaultFrom([] { return QVariant(GetDefaultLogDirectory()); }),
        // Ignore list
        Scan("IgnoreList", "lbIgnoreList", &S::IgnoreList),
        // Sounds
        App("SoundPathsScanned", "edDirScan"),
        App("SoundAllProcessed", "edProcessing"),
        App("SoundScanComplete", "edScanDone"),
    };
    return bindings;
}

const TSettingsProperty *PropertyOf(const TSettingsBase &ASettings, const char *AName)
{
    for (const TSettingsProperty &p : ASettings.Properties())
        if (p.Name == QLatin1String(AName))
            return &p;
    qWarning("the settings window binds \"%s\", which the settings do not have", AName);
    return nullptr;
}

// --- the controls' values ---------------------------------------------------

// A list whose items carry data (the languages) holds the chosen item's
// data; other lists hold the chosen index.
bool HoldsData(const QComboBox *ACombo) { return ACombo->count() > 0 && ACombo->itemData(0).isValid(); }

void WriteControl(QObject *AControl, const QVariant &AValue)
{
    if (auto *group = qobject_cast<QButtonGroup *>(AControl)) {
        if (QAbstractButton *button = group->button(AValue.toInt()))
            button->setChecked(true);
    } else if (auto *combo = qobject_cast<QComboBox *>(AControl)) {
        const int index = HoldsData(combo) ? combo->findData(AValue) : AValue.toInt();
        // A value the list does not offer (an unknown language) shows the first.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : 0);
    } else if (auto *button = qobject_cast<QAbstractButton *>(AControl)) {
        button->setChecked(AValue.toBool());
    } else if (auto *slider = qobject_cast<QAbstractSlider *>(AControl)) {
        slider->setValue(AValue.toInt());
    } else if (auto *spin = qobject_cast<QSpinBox *>(AControl)) {
        spin->setValue(AValue.toInt());
    } else if (auto *edit = qobject_cast<QLineEdit *>(AControl)) {
        edit->setText(AValue.toString());
    } else {
        AControl->metaObject()->userProperty().write(AControl, AValue);
    }
}

// Invalid when the control holds no value (an empty language list, no theme
// button checked).
QVariant ReadControl(const QObject *AControl)
{
    if (auto *group = qobject_cast<const QButtonGroup *>(AControl))
        return group->checkedId() >= 0 ? QVariant(group->checkedId()) : QVariant();
    if (auto *combo = qobject_cast<const QComboBox *>(AControl)) {
        const int index = std::max(0, combo->currentIndex());
        if (combo->count() == 0)
            return {};
        return HoldsData(combo) ? combo->itemData(index) : QVariant(index);
    }
    if (auto *button = qobject_cast<const QAbstractButton *>(AControl))
        return button->isChecked();
    if (auto *slider = qobject_cast<const QAbstractSlider *>(AControl))
        return slider->value();
    if (auto *spin = qobject_cast<const QSpinBox *>(AControl))
        return spin->value();
    if (auto *edit = qobject_cast<const QLineEdit *>(AControl))
        return TypedPath(edit);
    return AControl->metaObject()->userProperty().read(AControl);
}

QObject *ControlOf(const QObject *AForm, const TSettingBinding &ABinding)
{
    QObject *control = AForm->findChild<QObject *>(QString::fromLatin1(ABinding.Control));
    if (!control)
        qWarning("the settings window has no control \"%s\" for \"%s\"", ABinding.Control, ABinding.Setting);
    return control;
}

} // namespace

QList<std::pair<QString, QString>> SettingsFormBindings()
{
    QList<std::pair<QString, QString>> names;
    for (const TSettingBinding &b : Bindings())
        names.append({QString::fromLatin1(b.Setting), QString::fromLatin1(b.Control)});
    return names;
}

// --- TSettingsFormValues ----------------------------------------------------

TSettingsFormValues TSettingsFormValues::FromSettings(const TAppSettings &ASettings, const TScanSettings &AScan)
{
    TSettingsFormValues v;
    for (const TSettingBinding &b : Bindings()) {
        const QString name = QString::fromLatin1(b.Setting);
        if (b.ReadScan)
            v.SetValue(name, b.ReadScan(AScan));
        else if (const TSettingsProperty *p = PropertyOf(ASettings, b.Setting))
            v.SetValue(name, p->Get(ASettings));
    }
    return v;
}

TSettingsFormValues TSettingsFormValues::Defaults(IScanner &AScanner)
{
    // The scanner writes its defaults into its own settings object: take
    // them from there and put the user's values back at once.
    TScanSettings &live = AScanner.GetScannerSettings();
    const TScanSettings kept = live;
    live.ResetToDefaults();
    const TScanSettings defaults = live;
    live = kept;

    const TAppSettings &settings = AppSettings();
    TSettingsFormValues v;
    for (const TSettingBinding &b : Bindings()) {
        const QString name = QString::fromLatin1(b.Setting);
        if (b.ReadScan)
            v.SetValue(name, b.ReadScan(defaults));
        else if (b.Default)
            v.SetValue(name, b.Default());
        else if (const TSettingsProperty *p = PropertyOf(settings, b.Setting))
            v.SetValue(name, p->Default);
    }
    return v;
}

void TSettingsFormValues::ApplyTo(TAppSettings &ASettings, TScanSettings &AScan) const
{
    for (const TSettingBinding &b : Bindings()) {
        const QVariant value = Value(QString::fromLatin1(b.Setting));
        if (!value.isValid())
            continue;
        if (b.WriteScan) {
            b.WriteScan(AScan, value);
            continue;
        }
        const TSettingsProperty *p = PropertyOf(ASettings, b.Setting);
        if (p && p->Writable() && !(b.OnlyWhenChanged && p->Get(ASettings) == value))
            p->Set(ASettings, value);
    }
}

// --- the window ---------------------------------------------------------------

void TSettingsForm::LoadSettingsToControls(const TSettingsFormValues &AValues)
{
    FLoading = true;
    for (const TSettingBinding &b : Bindings()) {
        const QVariant value = AValues.Value(QString::fromLatin1(b.Setting));
        if (QObject *control = ControlOf(this, b); control && value.isValid())
            WriteControl(control, b.ToControl(value));
    }
    for (TSettingsPage *page : AllPages())
        page->ValuesLoaded();
    FLoading = false;
}

TSettingsFormValues TSettingsForm::ControlsToValues() const
{
    TSettingsFormValues v;
    for (const TSettingBinding &b : Bindings())
        if (const QObject *control = ControlOf(this, b))
            v.SetValue(QString::fromLatin1(b.Setting), b.FromControl(ReadControl(control)));
    return v;
}
