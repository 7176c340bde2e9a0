/*
 * Builds and runs the modal settings window: six tab pages above a row of buttons, filled from
 * copies of the stored values. ShowSettings drives one session: it creates the window, saves the
 * settings, runs the window and hands the outcome to Finish. Finish either writes the controls
 * back through SaveControlsToSettings or takes back a language chosen meanwhile. Restore Defaults
 * refills the controls and sets FDefaultsPending, which makes OK reset the values without a
 * control as well. Retranslate runs at creation and again after a language choice, so it has to be
 * repeatable on a finished window.
 */
#include "dialogs/AppSettingsForm.h"

#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.AppMessages.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/Common.PlatformUtils.Dialogs.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uTranslationSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int ClientWidth = 740;
constexpr int ClientHeight = 480;

// Indexed by tab position in Retranslate, so order and number must match the addTab calls in
// CreateControls; a tab without an entry here would read past the end. The texts stay in English
// because they are the keys passed to Translate.
const char *const TabTexts[] = {"General", "Scan settings", "Logging", "Ignore list", "Sounds", "Support"};

// Properties the window leaves alone even when it restores the defaults:
// the scan mode and the view belong to the main window, the language is
// one of the window's own values.
bool KeptOnRestore(const QString &AName)
{
    return AName == QLatin1String("ScanMode") || AName == QLatin1String("ViewMode") ||
           AName == QLatin1String("CurrentLanguage");
}

} // namespace

TSettingsFormServices &SettingsFormServices()
{
    // Filled on the first call and shared from then on. Callers get a reference to this one
    // object, so a function replaced in it stays replaced for later callers.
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
    // QStringLiteral needs string literals, so both macros must be defined as quoted text when
    // this is compiled.
    static TSupportContacts contacts{QStringLiteral(QF_SUPPORT_MAIL), QStringLiteral(QF_FILE_TRANSFER_HOST)};
    return contacts;
}

// --- showing ------------------------------------------------------------------

bool TSettingsForm::ShowSettings(int ATabIndex)
{
    // The QPointer turns null if the window is destroyed during its modal loop, so neither the
    // check before Finish nor the deleter below touches a freed object; deleting null does
    // nothing.
    QPointer<TSettingsForm> form = new TSettingsForm;
    // The window frees itself however it ends, also when its parent goes first.
    const std::unique_ptr<QPointer<TSettingsForm>, void (*)(QPointer<TSettingsForm> *)> freeForm(
        &form, [](QPointer<TSettingsForm> *f) { delete f->data(); });
    // Declared after freeForm and therefore destroyed before it: the dimming ends before the
    // window is deleted.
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
    // Must come first, since the connections and all later steps use the widgets it creates.
    CreateControls();
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TSettingsForm::reject);
    connect(btnDefaults, &QPushButton::clicked, this, &TSettingsForm::btnDefaultsClick);
    connect(General, &TSettingsGeneralPage::languageChosen, this, &TSettingsForm::LanguageChosen);
    connect(Support, &TSettingsSupportPage::supportDataPrepared, this, &TSettingsForm::supportDataPrepared);

    // Finish compares against this value, so it is read before a choice in the window can change
    // the setting.
    FLanguageAtOpen = AppSettings().CurrentLanguage();
    SelectTab(tsGeneral);
    LoadSettingsToControls(
        TSettingsFormValues::FromSettings(AppSettings(), ScanEngine().CurrentScanner().GetScannerSettings()));
    ApplyVisibility();
    Retranslate();
    ApplyTheme();
}

// The English captions given here are placeholders until FormCreate calls Retranslate. The tabs
// must be added in the order of TTab, since SelectTab and TabTexts go by position: tsLogging is 2,
// and Logging is the page at index 2.
void TSettingsForm::CreateControls()
{
    auto *root = new QVBoxLayout(Body());
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    Pages = new QTabWidget(Body());
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->setDocumentMode(false);
    General = new TSettingsGeneralPage(Pages);
    Pages->addTab(General, QStringLiteral("General"));
    ScanOptions = new TSettingsScanPage(Pages);
    Pages->addTab(ScanOptions, QStringLiteral("Scan settings"));
    Logging = new TSettingsLoggingPage(Pages);
    Pages->addTab(Logging, QStringLiteral("Logging"));
    IgnoreList = new TSettingsIgnoreListPage(Pages);
    Pages->addTab(IgnoreList, QStringLiteral("Ignore list"));
    Sounds = new TSettingsSoundsPage(Pages);
    Pages->addTab(Sounds, QStringLiteral("Sounds"));
    Support = new TSettingsSupportPage(Pages);
    Pages->addTab(Support, QStringLiteral("Support"));
    auto *pagesBox = new QVBoxLayout;
    pagesBox->setContentsMargins(10, 10, 10, 0);
    pagesBox->addWidget(Pages);
    root->addLayout(pagesBox, 1);
    root->addWidget(CreateButtonPanel());
}

QWidget *TSettingsForm::CreateButtonPanel()
{
    auto *panel = new QWidget(Body());
    panel->setObjectName(QStringLiteral("pnlButtons"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(10, 10, 10, 10);
    btnDefaults = new QPushButton(QStringLiteral("Restore Defaults"), panel);
    btnDefaults->setObjectName(QStringLiteral("btnDefaults"));
    btnOK = new QPushButton(QStringLiteral("OK"), panel);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), panel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOK->setDefault(true);
    for (QPushButton *b : {btnOK, btnCancel})
        b->setMinimumWidth(90);
    row->addWidget(btnDefaults);
    row->addStretch(1);
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    return panel;
}

QList<TSettingsPage *> TSettingsForm::AllPages() const
{
    return {General, ScanOptions, Logging, IgnoreList, Sounds, Support};
}

void TSettingsForm::SelectTab(int AIndex)
{
    // Out-of-range requests land on the nearest tab: with six tabs, -1 becomes 0 and 9 becomes 5.
    // Without tabs the upper bound would be below the lower one, which std::clamp does not allow,
    // so the tabs must exist before this is called.
    Pages->setCurrentIndex(std::clamp(AIndex, 0, Pages->count() - 1));
}

// Switches without meaning on Linux are hidden, not shown disabled: there
// is no session log-off to prevent, no removable-media detection of the
// Windows kind and no cloud placeholder files.
void TSettingsForm::ApplyVisibility()
{
    General->ApplyVisibility();
    ScanOptions->ApplyVisibility(ScanEngine().CurrentScanner().GetFeatures().Contains(sfRemoveEmptyFolders));
}

// --- OK, Cancel, Restore Defaults ---------------------------------------------

void TSettingsForm::Finish(bool AAccepted)
{
    // Placed before the branch so that it happens on OK and Cancel alike.
    Sounds->StopPlayerClick();
    TAppSettings &settings = AppSettings();
    if (AAccepted) {
        // Save first, announce last: a listener that reads the settings when notified finds the
        // new values, already written out.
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
    // Stays set through later edits. OK resets the settings first and lays the controls over them,
    // so an edit made after the click still wins; Cancel drops the flag together with the window.
    // It is set last, so nothing is pending if fetching the defaults throws.
    FDefaultsPending = true;
}

// --- language -------------------------------------------------------------------

void TSettingsForm::LanguageChosen(const QString &ACode)
{
    if (FLoading)
        return;
    // The setting changes before Retranslate, which fetches its texts for the language then in
    // force.
    AppSettings().SetCurrentLanguage(ACode);
    Retranslate();
}

void TSettingsForm::Retranslate()
{
    // Comes first because the button width and the accessible names below are taken from the texts
    // on the controls. NameControls of the pages comes last, so that names set there are not
    // overwritten by names derived from texts.
    TranslateComponent(Body());
    SetCaption(Translate(QStringLiteral("Settings")));
    for (int i = 0; i < Pages->count(); ++i)
        Pages->setTabText(i, Translate(QString::fromLatin1(TabTexts[i])));
    for (TSettingsPage *page : AllPages())
        page->Retranslate();
    // "Restore Defaults" is at least 124 wide.
    btnDefaults->setFixedWidth(
        std::max(124, QFontMetrics(btnDefaults->font()).horizontalAdvance(btnDefaults->text()) + 20));

    // Screen readers and UI automation find each control by these names.
    for (QAbstractButton *button : findChildren<QAbstractButton *>())
        if (!button->text().isEmpty() && button->parent() != Pages)
            button->setAccessibleName(button->text());
    for (QGroupBox *group : findChildren<QGroupBox *>())
        group->setAccessibleName(group->title());
    for (QLabel *label : findChildren<QLabel *>())
        label->setAccessibleName(label->text());
    SettingsWidgets::NameInWords({{Pages, "Settings"}, {CloseButton(), "Close"}});
    for (TSettingsPage *page : AllPages())
        page->NameControls();
}

// --- theme ------------------------------------------------------------------------

// The window follows the application's theme; only the texts that carry
// meaning get the theme's named colours.
void TSettingsForm::ApplyTheme()
{
    for (TSettingsPage *page : AllPages())
        page->ApplyTheme(IsDark());
    const TThemeColors &colors = TAppTheme::Colors(IsDark());
    const QString listButtonHover = QStringLiteral("QPushButton:hover { background: %1; }").arg(colors.ListButtonHover.name());
    // Both styles get the hover colour of the theme in force at this call. The second one, for the
    // dark theme, also turns three value labels white.
    SetDialogStyle(QStringLiteral("#pnlIgnoreButtons ") + listButtonHover,
                   QStringLiteral("#pnlIgnoreButtons ") + listButtonHover +
                       QStringLiteral(" #txtBitmapSize, #txtAnalysisDepth, #txtSimilarityThreshold { color: #FFFFFF; }"));
}

// --- OK after the edits -----------------------------------------------------------

void TSettingsForm::SaveControlsToSettings()
{
    TAppSettings &settings = AppSettings();
    TScanSettings &scan = ScanEngine().CurrentScanner().GetScannerSettings();
    // Defaults go in before the controls, so that a value shown in the window overrides its
    // default. In reverse order the reset would wipe out what the user sees and confirmed.
    if (FDefaultsPending)
        ApplyDefaultsPending();
    ControlsToValues().ApplyTo(settings, scan);
    // Follows ApplyTo so that the log starts with the folder, day limit and level just applied.
    AppLog().Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), settings.LogDirectory(),
                        settings.LoggingMaxDays(), settings.LoggingLevel());
}

// After "Restore Defaults", OK restores what the window does not show too
// (the silenced questions, the move options of the scan settings), as the
// user asked; the scan mode, the view and the language stay.
void TSettingsForm::ApplyDefaultsPending()
{
    TAppSettings &settings = AppSettings();
    // Held back while the properties change one by one; Finish announces the finished result with
    // NotifyChange. Both the normal path and the catch must restore notifications, or they would
    // stay off after a failed reset.
    settings.DisableNotifications();
    try {
        // Properties that are not persistent or cannot be written keep their values, as do the
        // three that KeptOnRestore names.
        for (const TSettingsProperty &p : settings.Properties())
            if (p.Persistent && p.Writable() && !KeptOnRestore(p.Name))
                p.Set(settings, p.Default);
        ScanEngine().CurrentScanner().GetScannerSettings().ResetToDefaults();
    } catch (...) {
        settings.RestoreNotifications();
        throw;
    }
    settings.RestoreNotifications();
    // Reached only when nothing was thrown, so a failed reset remains pending.
    FDefaultsPending = false;
}
