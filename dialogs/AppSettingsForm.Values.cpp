// The values the settings window edits: read from the settings, their
// defaults, written back, and copied to and from the controls.
#include "dialogs/AppSettingsForm.h"

#include "engine/uImageTypes.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppRuntime.h"
#include "foundation/uAppRuntime.h"
#include "foundation/uTranslationSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The track bars of the thumbnail and analysis sizes move in steps; their
// positions count the steps from the smallest size.
constexpr int ThumbSizeMin = 128, ThumbSizeStep = 64, ThumbSizeSteps = 14;
// With these numbers the analysis size runs from 32 to 32 + 16 * 6 = 128 pixels, and the thumbnail
// size from 128 to 128 + 64 * 14 = 1024. Loading, reading back and the captions all use them, so
// the sliders' ranges must agree with the step counts.
constexpr int ImageSizeMin = 32, ImageSizeStep = 16, ImageSizeSteps = 6;

int SizeToTrack(int ASize, int AMin, int AStep, int ASteps)
{
    // Rounds to the nearest step and holds the result within the track. For the analysis size, 60
    // gives 28 / 16 = 1.75 and so position 2, where a division of integers would give 1. A size of
    // 20 lands on 0 and one of 500 on 6.
    return std::clamp(int(std::lround(double(ASize - AMin) / AStep)), 0, ASteps);
}

// Properties the window leaves alone even when it restores the defaults:
// the scan mode and the view belong to the main window, the language is
// one of the window's own values.
bool KeptOnRestore(const QString &AName)
{
    // ApplyDefaultsPending() asks this for each property, so a further setting that must survive a
    // restore is added here by its property name.
    return AName == QLatin1String("ScanMode") || AName == QLatin1String("ViewMode") ||
           AName == QLatin1String("CurrentLanguage");
}

// Searches the property list by name. A name that is not found gives an invalid QVariant, which
// reads as false, 0 or an empty string without any error, so the names passed in must match the
// properties exactly.
QVariant DefaultOf(const TAppSettings &ASettings, const char *AName)
{
    for (const TSettingsProperty &p : ASettings.Properties())
        if (p.Name == QLatin1String(AName))
            return p.Default;
    return {};
}

// Shared by FromSettings() and Defaults(), so both fill the same scan fields. A new scan value
// belongs here and in ApplyTo(), or it would be read but not saved.
void ReadScanValues(const TScanSettings &AScan, TSettingsFormValues &AValues)
{
    AValues.ImageSize = AScan.ImageSize;
    AValues.Accuracy = AScan.Accuracy;
    AValues.SimilarityThreshold = AScan.SimilarityThreshold;
    AValues.ScanSubfolders = AScan.ScanSubfolders;
    AValues.SkipHidden = AScan.SkipHidden;
    AValues.UseEmbeddedThumbnails = AScan.UseEmbeddedThumbnails;
    AValues.UseGrayscale = AScan.UseGrayscale;
    AValues.RemoveEmptyFolders = AScan.RemoveEmptyFolders;
    AValues.EnableRotation = AScan.EnableRotation;
    AValues.SkipCloudSynced = AScan.SkipCloudSynced;
    AValues.IncludeFileTypes = AScan.IncludeFileTypes.Items();
    AValues.IgnoreList = AScan.IgnoreList.Items();
}

} // namespace

// --- TSettingsFormValues ----------------------------------------------------

TSettingsFormValues TSettingsFormValues::FromSettings(const TAppSettings &ASettings, const TScanSettings &AScan)
{
    // Takes a copy of the values, so later edits in the window leave the settings alone until
    // ApplyTo() writes them.
    TSettingsFormValues v;
    v.Language = ASettings.CurrentLanguage();
    v.CheckUpdatesOnStartup = ASettings.CheckUpdatesOnStartup();
    v.MaximizeOnStartup = ASettings.MaximizeOnStartup();
    v.FileSizeUnits = ASettings.FileSizeUnits();
    v.DisableProtection = ASettings.DisableProtection();
    v.PreventLogoff = ASettings.PreventLogoff();
    v.SafeSelection = ASettings.SafeSelection();
    v.CumulativeSelection = ASettings.CumulativeSelection();
    v.AppTheme = ASettings.AppTheme();
    v.ThumbnailSize = ASettings.MVThumbnailSize();
    v.EnableMediaDetection = ASettings.EnableMediaDetection();
    v.ProtectPhotosLibrary = ASettings.ProtectPhotosLibrary();
    v.RemoveResolved = ASettings.RemoveResolved();
    ReadScanValues(AScan, v);
    v.LoggingLevel = ASettings.LoggingLevel();
    v.LoggingMaxDays = ASettings.LoggingMaxDays();
    v.LogDirectory = ASettings.LogDirectory();
    v.SoundPathsScanned = ASettings.SoundPathsScanned();
    v.SoundAllProcessed = ASettings.SoundAllProcessed();
    v.SoundScanComplete = ASettings.SoundScanComplete();
    return v;
}

// Only collects the defaults; nothing is stored in the application settings. The scanner's own
// settings are changed for a moment and put back before the return.
TSettingsFormValues TSettingsFormValues::Defaults(IScanner &AScanner)
{
    const TAppSettings &s = AppSettings();
    TSettingsFormValues v;
    // An empty language and an empty log folder stand for the system
    // language and the default folder; the setters resolve them the same way.
    v.Language = GetSystemLanguage();
    v.CheckUpdatesOnStartup = DefaultOf(s, "CheckUpdatesOnStartup").toBool();
    v.MaximizeOnStartup = DefaultOf(s, "MaximizeOnStartup").toBool();
    // The default is kept as a number and cast to the enum unchecked, as with the theme and the
    // logging level below.
    v.FileSizeUnits = TFileSizeUnits(DefaultOf(s, "FileSizeUnits").toInt());
    v.DisableProtection = DefaultOf(s, "DisableProtection").toBool();
    v.PreventLogoff = DefaultOf(s, "PreventLogoff").toBool();
    v.SafeSelection = DefaultOf(s, "SafeSelection").toBool();
    v.CumulativeSelection = DefaultOf(s, "CumulativeSelection").toBool();
    v.AppTheme = TAppThemeMode(DefaultOf(s, "AppTheme").toInt());
    v.ThumbnailSize = DefaultOf(s, "MVThumbnailSize").toInt();
    v.EnableMediaDetection = DefaultOf(s, "EnableMediaDetection").toBool();
    v.ProtectPhotosLibrary = DefaultOf(s, "ProtectPhotosLibrary").toBool();
    v.RemoveResolved = DefaultOf(s, "RemoveResolved").toBool();
    v.LoggingLevel = TLogLevel(DefaultOf(s, "LoggingLevel").toInt());
    v.LoggingMaxDays = DefaultOf(s, "LoggingMaxDays").toInt();
    v.LogDirectory = GetDefaultLogDirectory();
    v.SoundPathsScanned = DefaultOf(s, "SoundPathsScanned").toString();
    v.SoundAllProcessed = DefaultOf(s, "SoundAllProcessed").toString();
    v.SoundScanComplete = DefaultOf(s, "SoundScanComplete").toString();

    // The scanner writes its defaults into its own settings object: take
    // them from there and put the user's values back at once.
    TScanSettings &live = AScanner.GetScannerSettings();
    // This has to be a full copy. A reference would follow the reset in the next line and the
    // user's scan settings would be gone.
    const TScanSettings kept = live;
    live.ResetToDefaults();
    ReadScanValues(live, v);
    // Must come after ReadScanValues(), which needs the defaults still in place.
    live = kept;
    return v;
}

// The counterpart of FromSettings(). Application settings go through their setters, while most
// scan settings are plain fields written straight into the scanner's object.
void TSettingsFormValues::ApplyTo(TAppSettings &ASettings, TScanSettings &AScan) const
{
    // Switching to the language already shown would only reload its file.
    if (ASettings.CurrentLanguage() != Language)
        ASettings.SetCurrentLanguage(Language);
    ASettings.SetCheckUpdatesOnStartup(CheckUpdatesOnStartup);
    ASettings.SetFileSizeUnits(FileSizeUnits);
    ASettings.SetMaximizeOnStartup(MaximizeOnStartup);
    ASettings.SetAppTheme(AppTheme);
    ASettings.SetDisableProtection(DisableProtection);
    ASettings.SetSafeSelection(SafeSelection);
    ASettings.SetCumulativeSelection(CumulativeSelection);
    ASettings.SetPreventLogoff(PreventLogoff);
    ASettings.SetEnableMediaDetection(EnableMediaDetection);
    ASettings.SetProtectPhotosLibrary(ProtectPhotosLibrary);
    ASettings.SetRemoveResolved(RemoveResolved);
    AScan.RemoveEmptyFolders = RemoveEmptyFolders;
    AScan.ScanSubfolders = ScanSubfolders;
    AScan.SkipHidden = SkipHidden;
    AScan.SkipCloudSynced = SkipCloudSynced;
    AScan.UseEmbeddedThumbnails = UseEmbeddedThumbnails;
    AScan.ImageSize = ImageSize;
    AScan.UseGrayscale = UseGrayscale;
    AScan.EnableRotation = EnableRotation;
    AScan.SimilarityThreshold = SimilarityThreshold;
    AScan.Accuracy = Accuracy;
    ASettings.SetMVThumbnailSize(ThumbnailSize);
    ASettings.SetLoggingLevel(LoggingLevel);
    ASettings.SetLoggingMaxDays(LoggingMaxDays);
    ASettings.SetLogDirectory(LogDirectory);
    AScan.IgnoreList.Assign(IgnoreList);
    ASettings.SetSoundPathsScanned(SoundPathsScanned);
    ASettings.SetSoundAllProcessed(SoundAllProcessed);
    ASettings.SetSoundScanComplete(SoundScanComplete);
    AScan.IncludeFileTypes.Assign(IncludeFileTypes);
}

// --- controls ---------------------------------------------------------------

void TSettingsForm::FillSupportedImageTypes()
{
    QVector<TSupportedImageType> types;
    for (const TSupportedImageType &t : GetSupportedImageTypes())
        if (t.Supported())
            types << t;
    // Sorted without regard to case. The sort is stable, so types with equal descriptions stay in
    // the order GetSupportedImageTypes() gave them.
    std::stable_sort(types.begin(), types.end(), [](const TSupportedImageType &a, const TSupportedImageType &b) {
        return a.Description.toLower() < b.Description.toLower();
    });
    QWidget *canvas = sbFileTypes->widget();
    // The cast is unchecked: the canvas must already have a QVBoxLayout, and its last item must be
    // the stretch.
    auto *column = static_cast<QVBoxLayout *>(canvas->layout());
    // Deleting a box also takes it out of the layout, so the list can be filled again. The check
    // marks go with the boxes and have to be loaded afresh.
    qDeleteAll(FileTypeBoxes);
    FileTypeBoxes.clear();
    for (const TSupportedImageType &t : types) {
        const QString ext = t.Extension.toLower();
        // The caption is more than a label: loading and reading back both get the extension from
        // it through ExtensionFromTypeCaption(). A type "PNG image" with "PNG" becomes "PNG image
        // (*.png)". A change of this form has to be matched there.
        auto *box = new QCheckBox(t.Description + QStringLiteral(" (*.") + ext + QStringLiteral(")"), canvas);
        box->setObjectName(QStringLiteral("chkType_") + ext);
        box->setAccessibleName(box->text());
        // Before the stretch that keeps the boxes at the top.
        column->insertWidget(column->count() - 1, box);
        FileTypeBoxes << box;
    }
}

// The rule gets a box's present state and returns the new one, so a rule that ignores its argument
// sets all boxes alike and one that negates it inverts the choice.
void TSettingsForm::SetFileTypesChecked(const std::function<bool(bool)> &ARule)
{
    for (QCheckBox *box : FileTypeBoxes)
        box->setChecked(ARule(box->isChecked()));
}

void TSettingsForm::FillLanguages(const QString &ACode)
{
    // Clearing and filling the list moves its current index, and without the blocker that would be
    // signalled like a choice by the user. It holds to the end of the function, so the final
    // selection is silent too.
    const QSignalBlocker quiet(cbLanguage);
    cbLanguage->clear();
    for (const QString &pair : LanguageController().SupportedLanguages()) {
        // An entry has the form code=name: "de=Deutsch" shows "Deutsch" and keeps "de" as its
        // data. Entries with no "=" or nothing before it are left out.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq > 0)
            cbLanguage->addItem(pair.mid(eq + 1), pair.left(eq));
    }
    // An unknown code selects the first language; with an empty list the call has no effect.
    const int found = cbLanguage->findData(ACode);
    cbLanguage->setCurrentIndex(found >= 0 ? found : 0);
}

QString TSettingsForm::ChosenLanguage() const
{
    // With no languages to choose from, the current one is returned, so ApplyTo() sees no
    // difference and does not switch.
    if (cbLanguage->count() == 0)
        return AppSettings().CurrentLanguage();
    // The index is -1 when nothing is selected; the first entry is then taken.
    return cbLanguage->itemData(std::max(0, cbLanguage->currentIndex())).toString();
}

void TSettingsForm::LoadSettingsToControls(const TSettingsFormValues &AValues)
{
    // Filling the controls sets off their change signals, so the flag stays up until the last of
    // them is set.
    FLoading = true;
    FillLanguages(AValues.Language);
    chkCheckUpdates->setChecked(AValues.CheckUpdatesOnStartup);
    // The index is the enum's number, so the entries of the box must stand in the order of
    // TFileSizeUnits. ControlsToValues() relies on the same order.
    cbFileSizeUnit->setCurrentIndex(int(AValues.FileSizeUnits));
    chkMaximizeOnStartup->setChecked(AValues.MaximizeOnStartup);
    rbLight->setChecked(AValues.AppTheme == TAppThemeMode::Light);
    rbDark->setChecked(AValues.AppTheme == TAppThemeMode::Dark);
    rbOsTheme->setChecked(AValues.AppTheme == TAppThemeMode::OS);
    chkDisableProtection->setChecked(AValues.DisableProtection);
    chkSafeSelection->setChecked(AValues.SafeSelection);
    chkCumulativeSelection->setChecked(AValues.CumulativeSelection);
    chkPreventLogoff->setChecked(AValues.PreventLogoff);
    chkEnableMediaDetection->setChecked(AValues.EnableMediaDetection);
    chkRemoveEmptyFolders->setChecked(AValues.RemoveEmptyFolders);
    chkProtectPhotosLibrary->setChecked(AValues.ProtectPhotosLibrary);
    chkRemoveResolved->setChecked(AValues.RemoveResolved);
    chkScanSubfolders->setChecked(AValues.ScanSubfolders);
    chkSkipHidden->setChecked(AValues.SkipHidden);
    chkSkipCloudSynced->setChecked(AValues.SkipCloudSynced);
    chkUseEmbeddedThumbnails->setChecked(AValues.UseEmbeddedThumbnails);
    trkCompareImageSize->setValue(SizeToTrack(AValues.ImageSize, ImageSizeMin, ImageSizeStep, ImageSizeSteps));
    chkUseGrayscale->setChecked(AValues.UseGrayscale);
    chkEnableRotation->setChecked(AValues.EnableRotation);
    trkSimilarityThreshold->setValue(AValues.SimilarityThreshold);
    // The slider runs against the accuracy number: accuracy 1, "precise", sits at position 5, and
    // accuracy 5 at position 1. A stored value out of range is clamped first, so 0 also gives
    // position 5.
    trkAnalysisDepth->setValue(6 - std::clamp(AValues.Accuracy, 1, 5));
    trkThumbSize->setValue(SizeToTrack(AValues.ThumbnailSize, ThumbSizeMin, ThumbSizeStep, ThumbSizeSteps));
    // Called directly because a slider set to the value it already has sends no signal, and its
    // caption would stay as it was.
    UpdateTrackTexts();
    trkLogLevel->setValue(int(AValues.LoggingLevel));
    DaysSpin->setValue(AValues.LoggingMaxDays);
    edLogDir->setText(AValues.LogDirectory);
    // A limit of 0 days means that automatic deletion is off. The handler is called by hand since
    // setChecked() signals only a real change.
    chkAutoDelete->setChecked(AValues.LoggingMaxDays > 0);
    chkAutoDeleteChange(chkAutoDelete->isChecked());
    // The order must match the rows of edSounds and the three indexes in ControlsToValues(). A
    // row's handler is run by hand because setText() is silent when the text stays the same.
    const QString sounds[] = {AValues.SoundPathsScanned, AValues.SoundAllProcessed, AValues.SoundScanComplete};
    for (int r = 0; r < 3; ++r) {
        edSounds[r]->setText(sounds[r]);
        SoundEditChange(r);
    }
    SetIgnoreList(AValues.IgnoreList);
    // Compared without regard to case, as the captions carry lower-case extensions whatever the
    // stored list uses.
    for (QCheckBox *box : FileTypeBoxes)
        box->setChecked(AValues.IncludeFileTypes.contains(ExtensionFromTypeCaption(box->text()), Qt::CaseInsensitive));
    FLoading = false;
}

// The reverse of LoadSettingsToControls(). It changes nothing, so the controls can be read without
// saving them.
TSettingsFormValues TSettingsForm::ControlsToValues() const
{
    TSettingsFormValues v;
    v.Language = ChosenLanguage();
    v.CheckUpdatesOnStartup = chkCheckUpdates->isChecked();
    v.FileSizeUnits = TFileSizeUnits(std::max(0, cbFileSizeUnit->currentIndex()));
    v.MaximizeOnStartup = chkMaximizeOnStartup->isChecked();
    // The system theme is also the answer when none of the buttons is checked.
    v.AppTheme = rbLight->isChecked() ? TAppThemeMode::Light
                 : rbDark->isChecked() ? TAppThemeMode::Dark
                                       : TAppThemeMode::OS;
    v.DisableProtection = chkDisableProtection->isChecked();
    v.SafeSelection = chkSafeSelection->isChecked();
    v.CumulativeSelection = chkCumulativeSelection->isChecked();
    v.PreventLogoff = chkPreventLogoff->isChecked();
    v.EnableMediaDetection = chkEnableMediaDetection->isChecked();
    v.ProtectPhotosLibrary = chkProtectPhotosLibrary->isChecked();
    v.RemoveResolved = chkRemoveResolved->isChecked();
    v.RemoveEmptyFolders = chkRemoveEmptyFolders->isChecked();
    v.ScanSubfolders = chkScanSubfolders->isChecked();
    v.SkipHidden = chkSkipHidden->isChecked();
    v.SkipCloudSynced = chkSkipCloudSynced->isChecked();
    v.UseEmbeddedThumbnails = chkUseEmbeddedThumbnails->isChecked();
    // Position 2 gives 32 + 16 * 2 = 64. A size between two steps does not survive the round trip:
    // 100 is loaded as position 4 and read back as 96.
    v.ImageSize = ImageSizeMin + ImageSizeStep * trkCompareImageSize->value();
    v.UseGrayscale = chkUseGrayscale->isChecked();
    v.EnableRotation = chkEnableRotation->isChecked();
    v.SimilarityThreshold = trkSimilarityThreshold->value();
    v.Accuracy = AccuracyOfTrackValue(trkAnalysisDepth->value());
    v.ThumbnailSize = ThumbSizeMin + ThumbSizeStep * trkThumbSize->value();
    v.LoggingLevel = TLogLevel(trkLogLevel->value());
    v.LoggingMaxDays = DaysSpin->value();
    v.LogDirectory = TypedPath(edLogDir);
    // The ignore list is taken from the member that holds the items, not from the text of a
    // control.
    v.IgnoreList = FIgnoreItems;
    v.SoundPathsScanned = TypedPath(edSounds[0]);
    v.SoundAllProcessed = TypedPath(edSounds[1]);
    v.SoundScanComplete = TypedPath(edSounds[2]);
    // The list is built anew from the boxes, so it holds only extensions that have a box and are
    // checked.
    for (QCheckBox *box : FileTypeBoxes)
        if (box->isChecked())
            v.IncludeFileTypes << ExtensionFromTypeCaption(box->text());
    return v;
}

// Computes the sizes with the same formulas as ControlsToValues(), so the captions show what would
// be saved. At position 1 the bitmap text reads "48x48", as one arg() call fills both places.
void TSettingsForm::UpdateTrackTexts()
{
    const int imageSize = ImageSizeMin + ImageSizeStep * trkCompareImageSize->value();
    txtBitmapSize->setText(Translate(QStringLiteral("Bitmap size: %s pixels"))
                               .replace(QStringLiteral("%s"), QStringLiteral("%1x%1").arg(imageSize)));
    txtAnalysisDepth->setText(Translate(QStringLiteral("Analysis accuracy:")) + QStringLiteral(" ") +
                              Translate(AccuracyWord(AccuracyOfTrackValue(trkAnalysisDepth->value()))));
    txtSimilarityThreshold->setText(Translate(QStringLiteral("Similarity threshold: %d"))
                                        .replace(QStringLiteral("%d"),
                                                 QString::number(trkSimilarityThreshold->value())) +
                                    QStringLiteral("%"));
    const int thumb = ThumbSizeMin + ThumbSizeStep * trkThumbSize->value();
    lbThumbSizePx->setText(QStringLiteral("%1x%1 ").arg(thumb) + Translate(QStringLiteral("px")));
}

QString TSettingsForm::AccuracyWord(int AAccuracy)
{
    // Ordered by accuracy from 1 to 5, so the index is one less. The clamp keeps a stray number
    // inside the table: 9 gives "acceptable".
    static const char *const words[] = {"precise", "accurate", "balanced", "medium", "acceptable"};
    return QString::fromLatin1(words[std::clamp(AAccuracy, 1, 5) - 1]);
}

int TSettingsForm::DefaultLoggingMaxDays()
{
    return DefaultOf(AppSettings(), "LoggingMaxDays").toInt();
}

void TSettingsForm::SaveControlsToSettings()
{
    TAppSettings &settings = AppSettings();
    // A reference to the current scanner's live settings, so what is written here takes effect in
    // that scanner without a further step.
    TScanSettings &scan = ScanEngine().CurrentScanner().GetScannerSettings();
    // The defaults go in first and the controls' values over them. The other way round, anything
    // the user changed after asking for the defaults would be lost.
    if (FDefaultsPending)
        ApplyDefaultsPending();
    ControlsToValues().ApplyTo(settings, scan);
    // The log is set up last, with the folder, days and level read back from the settings, so that
    // it gets the values as the setters left them.
    AppLog().Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), settings.LogDirectory(),
                        settings.LoggingMaxDays(), settings.LoggingLevel());
}

// After "Restore Defaults", OK restores what the window does not show too
// (the silenced questions, the move options of the scan settings), as the
// user asked; the scan mode, the view and the language stay.
void TSettingsForm::ApplyDefaultsPending()
{
    TAppSettings &settings = AppSettings();
    // Holds back the notifications while the properties are written one after another. Each way
    // out of this function must call RestoreNotifications(), which is why the catch block does so
    // before it rethrows.
    settings.DisableNotifications();
    try {
        // Properties that are not stored or cannot be written are passed over, besides the ones
        // KeptOnRestore() names.
        for (const TSettingsProperty &p : settings.Properties())
            if (p.Persistent && p.Writable() && !KeptOnRestore(p.Name))
                p.Set(settings, p.Default);
        // Resets the scan settings as a whole; ApplyTo() then puts back the ones the window shows.
        ScanEngine().CurrentScanner().GetScannerSettings().ResetToDefaults();
    } catch (...) {
        settings.RestoreNotifications();
        throw;
    }
    settings.RestoreNotifications();
    // Cleared only once everything has worked. After an exception the flag is still set, and the
    // next save tries the restore again.
    FDefaultsPending = false;
}
