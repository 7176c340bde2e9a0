// The menu bar and the commands behind it that are not result actions, the
// keys of step 3, the light and dark look, and dimming the window while a
// dialog is open.
#include "ui/MainForm.h"

#include "engine/uAppMessages.h"
#include "engine/uScanEngine.h"
#include "foundation/uAppSettings.h"
#include "ui/uBusyIndicator.h"
#include "ui/uEngineBridge.h"
#include "ui/frSummary.h"
#include "ui/uFadeOverlay.h"
#include "ui/uMultiView.h"
#include "ui/uProgressPie.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uControlUtils.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>

namespace {

// Toolbar pictures: "_w" drawn on the dark toolbar, "_b" on the light one.
const std::pair<const char *, const char *> kToolbarPictures[] = {
    {"btnSearch", "Search"}, {"btnMove", "Move"},     {"btnLink", "Link"},
    {"btnDelete", "Trash"},  {"btnUndo", "Undo"},     {"btnSettings", "Settings"},
    {"txtImportScan", "ImportScan"}, {"imgFilterEdit", "FilterEdit"}};

void SetFontSize(QWidget *AWidget, int APixels, bool ABold = false)
{
    QFont font = AWidget->font();
    font.setPixelSize(APixels);
    font.setBold(ABold);
    AWidget->setFont(font);
}

} // namespace

void TfmMain::ConnectMenus()
{
    connect(miFileScan, &QAction::triggered, this, &TfmMain::miFileScanClick);
    connect(miFileExit, &QAction::triggered, this, &TfmMain::miFileExitClick);
    for (QAction *item : {miViewAsTable, miViewAsTree, miViewAsMulti, miViewAsTheatre})
        connect(item, &QAction::triggered, this, [this, item] { miViewClick(item); });
    connect(miView, &QMenu::aboutToShow, this, [this] { miViewClick(miView->menuAction()); });
    connect(txtImportScan, &QPushButton::clicked, this, &TfmMain::txtImportScanClick);
    connect(FBridge, &TEngineBridge::systemDarkThemeChanged, this, [this] {
        if (AppSettings().AppTheme() == TAppThemeMode::OS)
            ApplyTheme();
    });
    // Commands whose windows are not part of the main window yet.
    for (QAction *item : {miExportAllTxt, miExportAllCsv, miExportAllHtml, miExportAllXls, miExportAllXlsx, miSaveScan,
                          miHelpGuide, miHelpUpdate, miHelpAbout})
        item->setEnabled(false);
}

void TfmMain::miViewClick(QAction *ASender)
{
    const std::pair<QAction *, TCurrentView> items[] = {
        {miViewAsTable, cvGrid}, {miViewAsTree, cvTree}, {miViewAsMulti, cvMulti}, {miViewAsTheatre, cvTheatre}};
    if (!ASender)
        ASender = miViewAsTable->isChecked() ? miViewAsTable : miViewAsTree;
    const bool fromMenu = ASender == miView->menuAction();
    for (const auto &[item, view] : items) {
        item->setChecked(item == ASender || (fromMenu && view == CurrentView()));
        if (item->isChecked())
            SetCurrentView(view);
    }
}

void TfmMain::txtImportScanClick() { TMessageManager::DefaultManager().SendMessage(TImportScanMessage()); }

bool TfmMain::FormKeyDown(int AKey, Qt::KeyboardModifiers AShift)
{
    if (FCurrentStep != 3)
        return false;
    switch (AKey) {
    case Qt::Key_Space:
        CheckCurrentItem(caToggle, AShift);
        return true;
    case Qt::Key_Delete:
        btnDeleteClick();
        return true;
    case Qt::Key_L:
    case Qt::Key_S: {
        if (!(AShift & (Qt::ControlModifier | Qt::MetaModifier)))
            return false;
        TAppSettings &settings = AppSettings();
        const int size = settings.MVThumbnailSize() + (AKey == Qt::Key_L ? 64 : -64);
        if (size < 128 || size > 1024)
            return true;
        settings.SetMVThumbnailSize(size);
        MultiView->ClearLoaderQueue();
        ApplyThumbnailSize();
        return true;
    }
    default:
        return false;
    }
}

void TfmMain::ApplyTheme()
{
    TAppTheme::Instance().Apply();
    LoadThemePictures();
}

void TfmMain::LoadThemePictures()
{
    const TThemeColors &colors = ThemeColors();
    const QString suffix = colors.Dark ? QStringLiteral("_w") : QStringLiteral("_b");
    for (const auto &[name, picture] : kToolbarPictures)
        if (auto *button = findChild<QAbstractButton *>(QString::fromLatin1(name))) {
            button->setIcon(TBitmapHelper::LoadIcon(QString::fromLatin1(picture) + suffix));
            if (auto *tool = qobject_cast<QToolButton *>(button))
                tool->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        }
    elSwap->setIcon(TBitmapHelper::LoadIcon(QStringLiteral("Swap")));
    btnOperMove->setIcon(TBitmapHelper::LoadIcon(QStringLiteral("OperMove")));
    btnOperDelete->setIcon(TBitmapHelper::LoadIcon(QStringLiteral("OperDelete")));
    btnOperShow->setIcon(TBitmapHelper::LoadIcon(QStringLiteral("OperShow")));
    ProgressPie->SetColors(colors.SummaryCount, colors.Dark ? QColor(0xFF, 0xFF, 0xFF, 0x20) : QColor(0, 0, 0, 0x18));
    AniIndicator->SetColor(colors.SummaryCount);
    txtProgressInfo->setStyleSheet(QStringLiteral("color: %1;").arg(colors.SummaryText.name()));
    for (QLabel *label : {txtTimer, txtStatus}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colors.StatusText);
        label->setPalette(palette);
    }
    if (FCurrentStep == 3)
        UpdateCurrentView();
    if (FSummary && FSummary->isVisible())
        FSummary->ShowInfo();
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
    SetThemeRole(btnStartScan, TThemeRole::StartButton);
    for (QWidget *button : {btnStop, btnPause, btnGoBack, btnGoFixThem})
        SetThemeRole(button, TThemeRole::StepButton);
    SetThemeRole(txtStatsTotal, TThemeRole::StatsTotal);
    SetThemeRole(txtStatsDups, TThemeRole::StatsDuplicates);
    ltToolbar->setAttribute(Qt::WA_StyledBackground);
    rcStatusPanel->setAttribute(Qt::WA_StyledBackground);
    SetFontSize(btnStartScan, 20, true);
    SetFontSize(btnGoBack, 17, true);
    SetFontSize(btnGoFixThem, 17, true);
    SetFontSize(btnStop, 19);
    SetFontSize(txtProgress, 48, true);
    SetFontSize(txtProgressInfo, 15, true);
    SetFontSize(PauseProgress, 28, true);
    SetFontSize(PauseButtons, 16, true);
    SetFontSize(txtStatsTotal, 14, true);
    SetFontSize(txtStatsDups, 14, true);
    SetFontSize(txtSimilarityValue, 16, true);
    connect(&TAppTheme::Instance(), &TAppTheme::ThemeChanged, this, &TfmMain::LoadThemePictures);
    LoadThemePictures();
}

void TfmMain::Fade(bool AFade)
{
    if (FDisableFade)
        return;
    FFade->Fade(AFade);
}
