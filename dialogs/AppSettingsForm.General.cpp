// The General tab: language, units, the safeguards and selection rules,
// the theme and the thumbnail size.
#include "dialogs/AppSettingsForm.Pages.h"

#include "dialogs/uUpdateClient.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/uAppSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace SettingsWidgets;

namespace {

// In the order of TFileSizeUnits: the list's index is the unit.
const char *const FileSizeUnitTexts[] = {"Bytes (B)", "Kilobytes (Kb)", "Megabytes (Mb)"};

} // namespace

// Builds the tab from top to bottom: a row with language and unit, the column of checkboxes, then
// two group boxes side by side. The controls start without stored settings; ValuesLoaded and
// Retranslate later refresh the texts that depend on a value or on the language.
TSettingsGeneralPage::TSettingsGeneralPage(QWidget *AParent) : TSettingsPage(AParent)
{
    setObjectName(QStringLiteral("tsGeneral"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 10);
    column->setSpacing(5);

    auto *top = new QHBoxLayout;
    auto *lbLanguage = Label("lbLanguage", QStringLiteral("Language"), this);
    cbLanguage = Named(new QComboBox(this), "cbLanguage");
    cbLanguage->setMinimumWidth(160);
    lbLanguage->setBuddy(cbLanguage);
    auto *lbFileSizeUnit = Label("lbFileSizeUnit", QStringLiteral("Display file size in"), this);
    cbFileSizeUnit = Named(new QComboBox(this), "cbFileSizeUnit");
    // Items go in by array order and carry no data of their own, so the current index is what
    // identifies the unit. Sorting the list or inserting an entry in the middle would change the
    // meaning of an index.
    for (const char *unit : FileSizeUnitTexts)
        cbFileSizeUnit->addItem(QString::fromLatin1(unit));
    cbFileSizeUnit->setMinimumWidth(150);
    lbFileSizeUnit->setBuddy(cbFileSizeUnit);
    top->addWidget(lbLanguage);
    top->addWidget(cbLanguage);
    top->addSpacing(30);
    top->addWidget(lbFileSizeUnit);
    top->addWidget(cbFileSizeUnit);
    top->addStretch(1);
    column->addLayout(top);
    column->addSpacing(6);

    chkCheckUpdates = CheckBox("chkCheckUpdates", "Check for updates on startup", this);
    chkMaximizeOnStartup = CheckBox("chkMaximizeOnStartup", "Maximize window on startup", this);
    chkDisableProtection = CheckBox(
        "chkDisableProtection",
        "Disable protection against accidental deletion of all files in a group of duplicates", this);
    chkPreventLogoff =
        CheckBox("chkPreventLogoff", "Prevent logging off Windows while Quillfen application is running", this);
    chkSafeSelection =
        CheckBox("chkSafeSelection", "Safe reverse selection (avoid selecting all elements in a group)", this);
    chkCumulativeSelection = CheckBox("chkCumulativeSelection", "Cumulative selection", this);
    chkEnableMediaDetection = CheckBox("chkEnableMediaDetection", "Enable removable media detection", this);
    chkProtectPhotosLibrary = CheckBox(
        "chkProtectPhotosLibrary",
        "Protect the Photos Library (skip its folder when scanning)", this);
    chkRemoveResolved =
        CheckBox("chkRemoveResolved", "Automatically remove resolved items from results list", this);
    // The order of this list is the order on screen. The checkboxes that ApplyVisibility hides are
    // still created and laid out here, and a hidden widget takes no room in the column.
    for (QCheckBox *box : {chkCheckUpdates, chkMaximizeOnStartup, chkDisableProtection, chkPreventLogoff,
                           chkSafeSelection, chkCumulativeSelection, chkEnableMediaDetection,
                           chkProtectPhotosLibrary, chkRemoveResolved})
        column->addWidget(box);
    column->addSpacing(8);

    auto *groups = new QHBoxLayout;
    auto *appearance = Named(new QGroupBox(QStringLiteral("Appearance"), this), "grpAppearance");
    auto *themeRow = new QHBoxLayout(appearance);
    rbLight = Named(new QRadioButton(QStringLiteral("Light"), appearance), "rbLight");
    rbDark = Named(new QRadioButton(QStringLiteral("Dark"), appearance), "rbDark");
    rbOsTheme = Named(new QRadioButton(QStringLiteral("OS theme"), appearance), "rbOsTheme");
    grpTheme = Named(new QButtonGroup(appearance), "grpTheme");
    // Each button's id is the numeric value of its theme mode, so the group's checked id converts
    // straight to TAppThemeMode and back without comparing buttons.
    grpTheme->addButton(rbLight, int(TAppThemeMode::Light));
    grpTheme->addButton(rbDark, int(TAppThemeMode::Dark));
    grpTheme->addButton(rbOsTheme, int(TAppThemeMode::OS));
    for (QRadioButton *rb : {rbLight, rbDark, rbOsTheme})
        themeRow->addWidget(rb);
    themeRow->addStretch(1);
    auto *multiView = Named(new QGroupBox(QStringLiteral("MultiView"), this), "grpMultiView");
    auto *thumbRow = new QHBoxLayout(multiView);
    auto *lbThumbSize = Label("lbThumbSize", QStringLiteral("Thumbnail size:"), multiView);
    trkThumbSize = TrackBar("trkThumbSize", SettingsTracks::ThumbSize, multiView);
    lbThumbSize->setBuddy(trkThumbSize);
    lbThumbSizePx = Label("lbThumbSizePx", QString(), multiView);
    // Reserves room for the widest text, plus 6 pixels, so the slider beside the label keeps its
    // length when the text grows from three digits to four.
    lbThumbSizePx->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("1024x1024 px")) + 6);
    thumbRow->addWidget(lbThumbSize);
    thumbRow->addWidget(trkThumbSize, 1);
    thumbRow->addWidget(lbThumbSizePx);
    groups->addWidget(appearance, 1);
    groups->addWidget(multiView, 1);
    column->addLayout(groups);
    column->addStretch(1);

    // The list is filled before the connection is made. The signal used is activated, which Qt
    // emits for a choice made by the user and not for a change made by code, so selecting the
    // stored language does not emit languageChosen.
    FillLanguages();
    connect(cbLanguage, &QComboBox::activated, this, [this](int AIndex) {
        if (AIndex >= 0)
            Q_EMIT languageChosen(cbLanguage->itemData(AIndex).toString());
    });
    connect(trkThumbSize, &QSlider::valueChanged, this, &TSettingsGeneralPage::UpdateThumbText);
}

// The list holds the languages' own names; each item's data is its code.
void TSettingsGeneralPage::FillLanguages()
{
    // Each entry has the form code=name and is split at its first equals sign: "de=Deutsch" gives
    // the text "Deutsch" with the data "de". An entry without the sign (index -1) or with nothing
    // before it (index 0) is skipped.
    for (const QString &pair : LanguageController().SupportedLanguages()) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq > 0)
            cbLanguage->addItem(pair.mid(eq + 1), pair.left(eq));
    }
}

void TSettingsGeneralPage::ApplyVisibility()
{
    // An installation without an update list has nothing to check.
    chkCheckUpdates->setVisible(UpdatesConfigured());
    chkPreventLogoff->setVisible(IsShutdownPreventionSupported());
    chkEnableMediaDetection->setVisible(false);
    // isHidden reports the explicit hide on the line above, even while the window itself is not
    // yet shown. This line therefore has to follow that one: the Photos Library box appears
    // exactly when the media detection box is hidden.
    chkProtectPhotosLibrary->setVisible(chkEnableMediaDetection->isHidden());
}

// Needed even though the slider is connected: valueChanged stays silent when the loaded value
// equals the current one, which would leave the pixel label blank.
void TSettingsGeneralPage::ValuesLoaded() { UpdateThumbText(); }

void TSettingsGeneralPage::Retranslate()
{
    // Translates from the English source texts rather than from what is displayed, so the language
    // can be switched repeatedly. Replacing the text in place keeps the selected unit. The index
    // fits the array because the constructor adds one item per text.
    for (int i = 0; i < cbFileSizeUnit->count(); ++i)
        cbFileSizeUnit->setItemText(i, Translate(QString::fromLatin1(FileSizeUnitTexts[i])));
    UpdateThumbText();
}

void TSettingsGeneralPage::NameControls()
{
    NameInWords({{cbLanguage, "Language"}, {cbFileSizeUnit, "Display file size in"}, {trkThumbSize, "Thumbnail size:"}});
}

void TSettingsGeneralPage::UpdateThumbText()
{
    // The slider holds a position, not pixels, and ThumbSize converts it. Both %1 markers take the
    // same number, so 256 reads "256x256 px"; only the unit goes through translation.
    const int thumb = SettingsTracks::ThumbSize.Value(trkThumbSize->value());
    lbThumbSizePx->setText(QStringLiteral("%1x%1 ").arg(thumb) + Translate(QStringLiteral("px")));
}
