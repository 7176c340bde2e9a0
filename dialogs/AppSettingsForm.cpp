#include "dialogs/AppSettingsForm.h"

#include "dialogs/uUpdateClient.h"
#include "engine/uScanEngine.h"
#include "foundation/Common.AppMessages.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/Common.PlatformUtils.Dialogs.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uTranslationSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

namespace {

constexpr int ClientWidth = 740;
constexpr int ClientHeight = 480;

const char *const TabTexts[] = {"General", "Scan settings", "Logging", "Ignore list", "Sounds", "Support"};
const char *const FileSizeUnitTexts[] = {"Bytes (B)", "Kilobytes (Kb)", "Megabytes (Mb)"};

void SetTextColor(QWidget *AWidget, const QColor &AColor)
{
    AWidget->setStyleSheet(QStringLiteral("color: %1;").arg(AColor.name()));
}

} // namespace

TSettingsFormServices &SettingsFormServices()
{
    static TSettingsFormServices services = [] {
        TSettingsFormServices s;
        s.SelectFolder = [](const QString &ACaption, const QString &AStart, QString &AFolder) {
            return SelectDirectory(ACaption, AStart, AFolder);
        };
        s.SelectFolders = [](const QString &ACaption, QStringList &AFolders) {
            return SelectDirectories(ACaption, QString(), &AFolders, true);
        };
        s.ChooseSoundFile = [](const QString &ACaption, const QString &AStart) {
            const QString filter =
                Translate(QStringLiteral("Sound files")) + QStringLiteral(" (*.mp3 *.ogg *.oga *.opus *.wav *.flac)");
            return QFileDialog::getOpenFileName(QApplication::activeWindow(), ACaption, AStart, filter);
        };
        s.ShowFolder = [](const QString &AFolder) { ShowFolderLocation(AFolder); };
        s.RevealFile = [](const QString &AFile) { ShowFileLocation(AFile); };
        s.DocumentsFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); };
        s.Today = [] { return QDate::currentDate(); };
        return s;
    }();
    return services;
}

TSupportContacts &SupportContacts()
{
    static TSupportContacts contacts{QStringLiteral(QF_SUPPORT_MAIL), QStringLiteral(QF_FILE_TRANSFER_HOST)};
    return contacts;
}

// --- showing ------------------------------------------------------------------

bool TSettingsForm::ShowSettings(int ATabIndex)
{
    QPointer<TSettingsForm> form = new TSettingsForm;
    // The window frees itself however it ends, also when its parent goes first.
    const std::unique_ptr<QPointer<TSettingsForm>, void (*)(QPointer<TSettingsForm> *)> freeForm(
        &form, [](QPointer<TSettingsForm> *f) { delete f->data(); });
    const TFadeScope fade;
    form->SelectTab(ATabIndex);
    // What Cancel must leave in place is what the file holds now.
    AppSettings().SaveSettings();
    const bool accepted = form->ExecCentred() == QDialog::Accepted;
    if (form)
        form->Finish(accepted);
    return accepted;
}

TSettingsForm::TSettingsForm(QWidget *AParent)
    : TCaptionDialog(QStringLiteral("SettingsForm"), QSize(ClientWidth, ClientHeight), AParent)
{
    FormCreate();
}

TSettingsForm::~TSettingsForm() = default;

void TSettingsForm::FormCreate()
{
    CreateControls();
    ConnectControls();

    FLanguageAtOpen = AppSettings().CurrentLanguage();
    SelectTab(tsGeneral);
    FillSupportedImageTypes();
    LoadSettingsToControls(
        TSettingsFormValues::FromSettings(AppSettings(), ScanEngine().CurrentScanner().GetScannerSettings()));
    ApplyVisibility();
    Retranslate();
    ApplyTheme();
}

void TSettingsForm::SelectTab(int AIndex)
{
    Pages->setCurrentIndex(std::clamp(AIndex, 0, Pages->count() - 1));
}

// Switches without meaning on Linux are hidden, not shown disabled: there
// is no session log-off to prevent, no removable-media detection of the
// Windows kind and no cloud placeholder files.
void TSettingsForm::ApplyVisibility()
{
    // An installation without an update list has nothing to check.
    chkCheckUpdates->setVisible(UpdatesConfigured());
    chkPreventLogoff->setVisible(IsShutdownPreventionSupported());
    chkEnableMediaDetection->setVisible(false);
    chkProtectPhotosLibrary->setVisible(chkEnableMediaDetection->isHidden());
    chkSkipCloudSynced->setVisible(false);
    chkRemoveEmptyFolders->setVisible(
        ScanEngine().CurrentScanner().GetFeatures().Contains(sfRemoveEmptyFolders));
}

void TSettingsForm::ConnectControls()
{
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TSettingsForm::reject);
    connect(btnDefaults, &QPushButton::clicked, this, &TSettingsForm::btnDefaultsClick);
    connect(cbLanguage, &QComboBox::activated, this, &TSettingsForm::cbLanguageChange);
    for (QSlider *track : {trkCompareImageSize, trkAnalysisDepth, trkSimilarityThreshold, trkThumbSize})
        connect(track, &QSlider::valueChanged, this, &TSettingsForm::UpdateTrackTexts);
    connect(lnkSelectAll, &QPushButton::clicked, this, [this] { SetFileTypesChecked([](bool) { return true; }); });
    connect(lnkUnselectAll, &QPushButton::clicked, this,
            [this] { SetFileTypesChecked([](bool) { return false; }); });
    connect(lnkReverseSelection, &QPushButton::clicked, this,
            [this] { SetFileTypesChecked([](bool checked) { return !checked; }); });
    connect(sbLogDir, &QToolButton::clicked, this, &TSettingsForm::sbLogDirClick);
    connect(btnOpenLogs, &QPushButton::clicked, this, &TSettingsForm::btnOpenLogsClick);
    connect(chkAutoDelete, &QCheckBox::toggled, this, &TSettingsForm::chkAutoDeleteChange);
    connect(btnAdd, &QPushButton::clicked, this, &TSettingsForm::btnAddClick);
    connect(btnAddMask, &QPushButton::clicked, this, &TSettingsForm::btnAddMaskClick);
    connect(btnRemove, &QPushButton::clicked, this, &TSettingsForm::btnRemoveClick);
    connect(btnClear, &QPushButton::clicked, this, &TSettingsForm::btnClearClick);
    for (int r = 0; r < 3; ++r) {
        connect(edSounds[r], &QLineEdit::textChanged, this, [this, r] { SoundEditChange(r); });
        connect(btnSoundClear[r], &QToolButton::clicked, edSounds[r], &QLineEdit::clear);
        connect(btnSoundBrowse[r], &QToolButton::clicked, this, [this, r] { SoundBrowseClick(r); });
        connect(lblPlay[r], &QToolButton::clicked, this, [this, r] { StartPlayerClick(r); });
        connect(lblStop[r], &QToolButton::clicked, this, &TSettingsForm::StopPlayerClick);
    }
    connect(btnPrepareData, &QPushButton::clicked, this, &TSettingsForm::btnPrepareDataClick);
    connect(lbSupport, &QLabel::linkActivated, this, &TSettingsForm::lbSupportLinkActivated);
}

// --- OK, Cancel, Restore Defaults ---------------------------------------------

void TSettingsForm::Finish(bool AAccepted)
{
    StopPlayerClick();
    TAppSettings &settings = AppSettings();
    if (AAccepted) {
        SaveControlsToSettings();
        settings.SaveSettings();
        settings.NotifyChange();
        return;
    }
    // Nothing else reached the settings while the window was open.
    if (settings.CurrentLanguage() != FLanguageAtOpen)
        settings.SetCurrentLanguage(FLanguageAtOpen);
}

void TSettingsForm::btnDefaultsClick()
{
    LoadSettingsToControls(TSettingsFormValues::Defaults(ScanEngine().CurrentScanner()));
    FDefaultsPending = true;
}

// --- language -------------------------------------------------------------------

void TSettingsForm::cbLanguageChange(int AIndex)
{
    if (FLoading || AIndex < 0)
        return;
    AppSettings().SetCurrentLanguage(cbLanguage->itemData(AIndex).toString());
    Retranslate();
}

void TSettingsForm::Retranslate()
{
    TranslateComponent(Body());
    SetCaption(Translate(QStringLiteral("Settings")));
    for (int i = 0; i < Pages->count(); ++i)
        Pages->setTabText(i, Translate(QString::fromLatin1(TabTexts[i])));
    for (int i = 0; i < cbFileSizeUnit->count(); ++i)
        cbFileSizeUnit->setItemText(i, Translate(QString::fromLatin1(FileSizeUnitTexts[i])));
    UpdateTrackTexts();
    SizeButtonsToCaptions();

    // Screen readers and UI automation find each control by these names.
    for (QAbstractButton *button : findChildren<QAbstractButton *>())
        if (!button->text().isEmpty() && button->parent() != Pages)
            button->setAccessibleName(button->text());
    for (QGroupBox *group : findChildren<QGroupBox *>())
        group->setAccessibleName(group->title());
    for (QLabel *label : findChildren<QLabel *>())
        label->setAccessibleName(label->text());
    const std::pair<QWidget *, const char *> named[] = {
        {Pages, "Settings"},
        {cbLanguage, "Language"},
        {cbFileSizeUnit, "Display file size in"},
        {trkThumbSize, "Thumbnail size:"},
        {trkCompareImageSize, "Bitmap size"},
        {trkAnalysisDepth, "Analysis accuracy:"},
        {trkSimilarityThreshold, "Similarity threshold"},
        {sbFileTypes, "Search for duplicate images of the following types:"},
        {trkLogLevel, "Logging level:"},
        {edLogDir, "Log directory"},
        {sbLogDir, "Log directory"},
        {DaysSpin, "days"},
        {lbIgnoreList, "Ignore list"},
        {edSounds[0], "Directory scanning"},
        {edSounds[1], "File processing"},
        {edSounds[2], "Scan complete"},
        {AniIndicator, "Prepare data"},
        {CloseButton(), "Close"},
    };
    for (const auto &[widget, name] : named)
        widget->setAccessibleName(Translate(QString::fromLatin1(name)));
    for (int r = 0; r < 3; ++r) {
        const QString row = edSounds[r]->accessibleName() + QStringLiteral(": ");
        btnSoundClear[r]->setAccessibleName(row + Translate(QStringLiteral("Clear")));
        btnSoundBrowse[r]->setAccessibleName(row + Translate(QStringLiteral("Browse")));
        lblPlay[r]->setAccessibleName(row + Translate(QStringLiteral("Play")));
        lblStop[r]->setAccessibleName(row + Translate(QStringLiteral("Stop")));
    }
    // Last: it names the support text by its words, not its markup.
    UpdateSupportText();
}

// --- theme ------------------------------------------------------------------------

// The window follows the application's theme; only the texts that carry
// meaning get the theme's named colours.
void TSettingsForm::ApplyTheme()
{
    const TThemeColors &colors = TAppTheme::Colors(IsDark());
    SetThemeRole(lbIgnoreWarning, TThemeRole::WarningText);
    SetThemeRole(lbLogLevels[1], TThemeRole::WarningText);
    SetTextColor(lbLogLevels[0], colors.MutedLabel);
    SetTextColor(txtPlayError, colors.ErrorText);
    SetTextColor(txtFileName, colors.SupportLink);
    for (QPushButton *b : {lnkSelectAll, lnkReverseSelection, lnkUnselectAll})
        SetThemeRole(b, TThemeRole::LinkText);
    const QString listButtonHover = QStringLiteral("QPushButton:hover { background: %1; }").arg(colors.ListButtonHover.name());
    SetDialogStyle(QStringLiteral("#pnlIgnoreButtons ") + listButtonHover,
                   QStringLiteral("#pnlIgnoreButtons ") + listButtonHover +
                       QStringLiteral(" #txtBitmapSize, #txtAnalysisDepth, #txtSimilarityThreshold { color: #FFFFFF; }"));
    UpdateSupportText();
}

QString TypedPath(const QLineEdit *AEdit) { return ExpandHomeFolder(AEdit->text().trimmed()); }

// --- logging tab ------------------------------------------------------------------

void TSettingsForm::sbLogDirClick()
{
    QString folder;
    const QString caption = QStringLiteral(" ") + Translate(QStringLiteral("Log directory")) + QStringLiteral(" ");
    if (!SettingsFormServices().SelectFolder(caption, TypedPath(edLogDir), folder) || folder.isEmpty())
        return;
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    edLogDir->setText(folder);
}

void TSettingsForm::btnOpenLogsClick()
{
    SettingsFormServices().ShowFolder(TypedPath(edLogDir));
}

void TSettingsForm::chkAutoDeleteChange(bool AChecked)
{
    if (!AChecked)
        DaysSpin->setValue(0);
    // A ticked box with 0 days would store "never delete" and show up
    // unticked next time; ticking it offers the default age instead.
    else if (!FLoading && DaysSpin->value() == 0)
        DaysSpin->setValue(DefaultLoggingMaxDays());
    DaysSpin->setEnabled(AChecked);
}
