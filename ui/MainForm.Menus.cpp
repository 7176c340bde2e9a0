// The menu bar and the commands behind it that are not result actions, the
// keys of step 3, the light and dark look, and dimming the window while a
// dialog is open.
#include "ui/MainForm.h"

#include "dialogs/About.h"
#include "dialogs/Update.h"
#include "dialogs/uExportDialogs.h"
#include "dialogs/uUserGuide.h"
#include "engine/uScanEngine.h"
#include "foundation/Common.AppLog.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uControlUtils.h"
#include "ui/frFolderComparison.h"
#include "ui/frFragment.h"
#include "ui/frLibrary.h"
#include "ui/frStandard.h"
#include "ui/uEngineBridge.h"
#include "ui/uFadeOverlay.h"
#include "ui/uProgressPage.h"
#include "ui/uResultsPage.h"
#include "ui/uSetupPage.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

// Toolbar pictures: "_w" drawn on the dark toolbar, "_b" on the light one.
const std::pair<const char *, const char *> kToolbarPictures[] = {
    {"btnSearch", "Search"}, {"btnMove", "Move"},     {"btnLink", "Link"},
    {"btnDelete", "Trash"},  {"btnUndo", "Undo"},     {"btnSettings", "Settings"},
    {"txtImportScan", "ImportScan"}, {"imgFilterEdit", "FilterEdit"}};

// The menu bar's captions and what they must fit in for the wide margins.
const char *const kMenuBarCaptions[] = {"File", "View", "Select", "Export", "Clear", "Help"};
constexpr int kMenuBarRoomForWideMargins = 400;

// Menus and their items: the font family of the menus, the bar's and the
// menus' text sizes.
const QString kMenuFontFamily = QStringLiteral("Arial");
constexpr int kMenuBarFontPx = 17;
constexpr int kMenuItemFontPx = 14;

// Thumbnail sizes reachable with Ctrl+L and Ctrl+S.
constexpr int kThumbStep = 64;
constexpr int kThumbMin = 128;
constexpr int kThumbMax = 1024;

QFont MenuFont(int APixels)
{
    QFont font(kMenuFontFamily);
    font.setPixelSize(APixels);
    return font;
}

} // namespace

void TfmMain::ConnectMenus()
{
    // Items that open a dialog (or ask before closing) run queued, so that
    // choosing them from a screen reader returns at once.
    const auto queued = Qt::QueuedConnection;
    connect(miFileScan, &QAction::triggered, this, &TfmMain::miFileScanClick, queued);
    connect(miFileExit, &QAction::triggered, this, &TfmMain::miFileExitClick, queued);
    for (QAction *item : {miViewAsTable, miViewAsTree, miViewAsMulti, miViewAsTheatre})
        connect(item, &QAction::triggered, this, [this, item] { miViewClick(item); });
    connect(miView, &QMenu::aboutToShow, this, [this] { miViewClick(miView->menuAction()); });
    for (QAction *item : {miExportAllTxt, miExportAllCsv, miExportAllHtml, miExportAllXls, miExportAllXlsx})
        connect(item, &QAction::triggered, this, [this, item] { miExportDataClick(item); }, queued);
    connect(miSaveScan, &QAction::triggered, this, &TfmMain::miSaveScanClick, queued);
    connect(miHelpGuide, &QAction::triggered, this, &TfmMain::miHelpGuideClick, queued);
    connect(miHelpUpdate, &QAction::triggered, this, &TfmMain::miHelpUpdateClick, queued);
    connect(miHelpAbout, &QAction::triggered, this, &TfmMain::miHelpAboutClick, queued);
    connect(txtImportScan, &QPushButton::clicked, this, &TfmMain::txtImportScanClick, queued);

    // The system's appearance: the portal's change arrives as a signal; the
    // timer only repeats a check that had to wait for other windows.
    connect(FBridge, &TEngineBridge::systemDarkThemeChanged, this, &TfmMain::ThemeTimerTimer);
    connect(ThemeTimer, &QTimer::timeout, this, &TfmMain::ThemeTimerTimer);
    // After the window's own captions are translated.
    connect(FBridge, &TEngineBridge::translationsUpdated, this, [this] {
        ApplyMenuLook();
        FSetupPage->LayOutStartButton();
    });

    // Keys the result views would take for themselves, and keys no control
    // took, reach the window's key handler.
    FResultsPage->SetKeyHandler(
        [this](int AKey, Qt::KeyboardModifiers AShift) { return FormKeyDown(AKey, AShift); });
    installEventFilter(this);

    if (!SilentUpdateCheck())
        SilentUpdateCheck() = [] { CheckForUpdatesSilently(); };
    FResultsPage->ConnectPreview(*FBridge);
}

// --- commands ----------------------------------------------------------------------

void TfmMain::miViewClick(QAction *ASender)
{
    const std::pair<QAction *, TCurrentView> items[] = {
        {miViewAsTable, cvGrid}, {miViewAsTree, cvTree}, {miViewAsMulti, cvMulti}, {miViewAsTheatre, cvTheatre}};
    if (!ASender)
        ASender = miViewAsTable->isChecked() ? miViewAsTable : miViewAsTree;
    const bool fromMenu = ASender == miView->menuAction();
    const TCurrentView current = CurrentView();
    for (const auto &[item, view] : items) {
        const bool checked = item == ASender || (fromMenu && view == current);
        item->setChecked(checked);
        // Opening the menu only re-checks; a view that is already current
        // is not switched to again.
        if (checked && view != current)
            SetCurrentView(view);
    }
}

void TfmMain::miExportDataClick(QAction *ASender)
{
    if (!ASender)
        return;
    const int tag = ASender->data().toInt();
    ExportResults(FCommandJobs, TExportDataFormat(((tag % 5) + 5) % 5));
}

void TfmMain::miSaveScanClick() { SaveScan(FCommandJobs); }

// From the event loop, after the menu has closed: the import opens a dialog.
void TfmMain::txtImportScanClick() { QMetaObject::invokeMethod(this, &TfmMain::HandleImportScan, Qt::QueuedConnection); }

void TfmMain::miHelpGuideClick() { ShowUserGuide(); }

void TfmMain::miHelpUpdateClick() { CheckForUpdates(); }

void TfmMain::miHelpAboutClick() { TfmAbout::ShowForm(); }

// --- keys --------------------------------------------------------------------------

bool TfmMain::FormKeyDown(int AKey, Qt::KeyboardModifiers AShift)
{
    if (FCurrentStep != 3)
        return false;
    switch (AKey) {
    case Qt::Key_Space:
        FResultsPage->CheckCurrentItem(caToggle, AShift);
        return true;
    case Qt::Key_Delete:
        btnDeleteClick();
        return true;
    case Qt::Key_L:
    case Qt::Key_S: {
        if (!(AShift & (Qt::ControlModifier | Qt::MetaModifier)))
            return false;
        TAppSettings &settings = AppSettings();
        const int size = settings.MVThumbnailSize() + (AKey == Qt::Key_L ? kThumbStep : -kThumbStep);
        if (size < kThumbMin || size > kThumbMax)
            return true;
        settings.SetMVThumbnailSize(size);
        // Requests of the old size are of no use any more.
        FResultsPage->ClearThumbnailRequests();
        FResultsPage->ApplyThumbnailSize();
        return true;
    }
    default:
        return false;
    }
}

bool TfmMain::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::KeyPress && AWatched == this) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        if (FormKeyDown(key->key(), key->modifiers())) {
            key->accept();
            return true;
        }
    }
    return QMainWindow::eventFilter(AWatched, AEvent);
}

// --- theme -------------------------------------------------------------------------

bool TfmMain::MayFollowSystemTheme() const
{
    if (AppSettings().AppTheme() != TAppThemeMode::OS)
        return false;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == this || !window->isVisible())
            continue;
        // Menus and tool tips are not windows of their own to the user.
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        return false;
    }
    return true;
}

void TfmMain::ThemeTimerTimer()
{
    if (AppSettings().AppTheme() != TAppThemeMode::OS)
        return;
    const TAppTheme &theme = TAppTheme::Instance();
    // The cached answer of the desktop: this never waits for it.
    const bool dark = AppSettings().UseDarkTheme();
    if (theme.IsApplied() && theme.AppliedDark() == dark)
        return;
    if (!MayFollowSystemTheme()) {
        // A dialog is open: switching under it would restyle it half-way.
        // Look again every second until only this window is left.
        if (!ThemeTimer->isActive())
            ThemeTimer->start();
        return;
    }
    ApplyTheme();
}

void TfmMain::ApplyTheme()
{
    // Emits ThemeChanged on a switch, which LoadThemePictures follows.
    TAppTheme::Instance().Apply();
}

void TfmMain::LoadThemePictures()
{
    const TThemeColors &colors = ThemeColors();
    FThemeDark = colors.Dark;
    const QString suffix = colors.Dark ? QStringLiteral("_w") : QStringLiteral("_b");
    for (const auto &[name, picture] : kToolbarPictures)
        if (auto *button = findChild<QAbstractButton *>(QString::fromLatin1(name))) {
            button->setIcon(TBitmapHelper::LoadIcon(QString::fromLatin1(picture) + suffix));
            if (auto *tool = qobject_cast<QToolButton *>(button))
                tool->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        }
    FResultsPage->LoadThemePictures();
    for (QLabel *label : {txtTimer, txtStatus}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colors.StatusText);
        label->setPalette(palette);
    }
    ApplyMenuLook();
    // The setup frames carry pictures and colours of the theme with their
    // texts.
    FSetupPage->UpdateFrameTranslations();
    FResultsPage->RepaintForTheme();
    // Its summary in the theme's colours too.
    FProgressPage->ApplyThemeColors();
}

void TfmMain::ApplyMenuLook()
{
    const TThemeColors &colors = ThemeColors();
    MainMenu->setFont(MenuFont(kMenuBarFontPx));
    // The six captions decide whether the bar has room for wide margins.
    const QFontMetrics metrics(MainMenu->font());
    int captions = 0;
    for (const char *caption : kMenuBarCaptions)
        captions += metrics.horizontalAdvance(Translate(QString::fromLatin1(caption)));
    const bool wide = captions <= kMenuBarRoomForWideMargins;
    // The role's sheet (re-applied by the theme on a switch) plus the
    // margins of the bar's items.
    MainMenu->setStyleSheet(ThemeRoleStyleSheet(TThemeRole::MenuBar, colors.Dark) +
                            QStringLiteral("\nQMenuBar[qfRole=\"menuBar\"]::item { padding: 4px %1px; }")
                                .arg(wide ? 10 : 7));
    for (QMenu *menu : {miFile, miView, miSelect, miExport, miClear, miHelp})
        menu->setFont(MenuFont(kMenuItemFontPx));
    for (QMenu *menu : {pmScanMode, pmLink})
        menu->setFont(MenuFont(kMenuItemFontPx));
    if (QLayout *buttons = ltManageDups->layout())
        buttons->setSpacing(wide ? 4 : 2);
}

void TfmMain::SetUpStyle()
{
    SetThemeRole(MainMenu, TThemeRole::MenuBar);
    SetThemeRole(pmScanMode, TThemeRole::Menu);
    SetThemeRole(pmLink, TThemeRole::Menu);
    SetThemeRole(ltToolbar, TThemeRole::Toolbar);
    for (QWidget *button : ltToolbar->findChildren<QAbstractButton *>())
        SetThemeRole(button, TThemeRole::ToolbarButton);
    SetThemeRole(rcStatusPanel, TThemeRole::StatusPanel);
    FSetupPage->SetUpStyle();
    FResultsPage->SetUpStyle();
    ltToolbar->setAttribute(Qt::WA_StyledBackground);
    rcStatusPanel->setAttribute(Qt::WA_StyledBackground);
    FProgressPage->SetUpStyle();
    FSetupPage->LayOutStartButton();
    connect(&TAppTheme::Instance(), &TAppTheme::ThemeChanged, this, &TfmMain::LoadThemePictures);
    const TAppTheme &theme = TAppTheme::Instance();
    const bool applied = theme.IsApplied() && theme.AppliedDark() == TAppTheme::IsDark();
    ApplyTheme();
    // Applied before this window existed: no switch tells the window.
    if (applied)
        LoadThemePictures();
}

// --- fading ------------------------------------------------------------------------

void TfmMain::Fade(bool AFade)
{
    if (FDisableFade)
        return;
    FFade->Fade(AFade);
}

void TfmMain::SetDisableFade(bool ADisable)
{
    FDisableFade = ADisable;
    FFade->SetDisableFade(ADisable);
}
