// The menu bar and the commands behind it that are not result actions, the
// keys of step 3, the light and dark look, and dimming the window while a
// dialog is open.
#include "ui/MainForm.h"

#include "engine/uAppMessages.h"
#include "engine/uScanEngine.h"
#include "foundation/uAppSettings.h"
#include "ui/uBusyIndicator.h"
#include "ui/uEngineBridge.h"
#include "ui/uProgressPie.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>

namespace {

QPalette ThemePalette(bool ADark)
{
    QPalette p = QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette();
    if (!ADark)
        return p;
    const QColor window(0x22, 0x22, 0x22), base(0x1A, 0x1B, 0x1E), text(0xC0, 0xC0, 0xC0);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x28, 0x2C));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x29, 0x2C, 0x32));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, QColor(0x33, 0x33, 0x33));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(0x18, 0x56, 0x8F));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Light, QColor(0x3A, 0x3D, 0x44));
    p.setColor(QPalette::Midlight, QColor(0x33, 0x36, 0x3C));
    p.setColor(QPalette::Mid, QColor(0x2A, 0x2C, 0x30));
    p.setColor(QPalette::Dark, QColor(0x15, 0x15, 0x15));
    p.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x70, 0x70, 0x70));
    return p;
}

QString ThemeStyleSheet(bool ADark)
{
    const QString toolbar = ADark ? QStringLiteral("#292C32") : QStringLiteral("#DEDEDE");
    const QString status = ADark ? QStringLiteral("#292C32") : QStringLiteral("#333333");
    const QString dups = ADark ? QStringLiteral("#FE9900") : QStringLiteral("#00AD44");
    const QString box = ADark ? QStringLiteral("#33363C") : QStringLiteral("#E4E4E4");
    const QString start = ADark ? QStringLiteral("stop:0 #00A010, stop:1 #00C723")
                                : QStringLiteral("stop:0 #2DDE33, stop:0.5 #2AE12E, stop:1 #24E72B");
    const QString round = ADark ? QStringLiteral("stop:0 #3A3D44, stop:1 #23252A")
                                : QStringLiteral("stop:0 #FFFFFF, stop:1 #D8D8D8");
    const QString ink = ADark ? QStringLiteral("#C6C6C6") : QStringLiteral("#3B3B3B");
    return QStringLiteral(R"(
#ltToolbar { background: %1; }
#ltToolbar QToolButton, #ltToolbar QPushButton { color: %7; padding: 4px 8px; }
#MainMenu { background: %1; color: %7; }
#rcStatusPanel { background: %2; }
#rcStatusPanel QLabel { color: #E0E0E0; }
#btnStartScan { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, %5); color: white;
  font-size: 20px; font-weight: bold; border: none; border-radius: 26px; padding: 0 40px; }
#btnStartScan:hover { background: #00B81B; }
#btnStop, #btnPause { border: 2px solid #18568F; border-radius: 32px; color: #18568F;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, %6); }
#btnStop[paused="true"], #btnPause[paused="true"] { border: none; background: transparent; }
#btnGoBack, #btnGoFixThem { border: 2px solid #18568F; border-radius: 26px; font-size: 18px; font-weight: bold;
  padding: 0 32px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, %6); }
#btnGoFixThem { background: #18568F; color: white; }
#txtProgress { font-size: 48px; font-weight: bold; }
#txtProgressInfo { font-size: 16px; font-weight: bold; letter-spacing: 2px; }
#PauseProgress { font-size: 28px; color: #18568F; }
#PauseButtons { font-size: 16px; font-weight: bold; color: #18568F; }
#txtStatsTotal, #txtStatsDups { padding: 6px 14px; border-radius: 4px; font-weight: bold; }
#txtStatsTotal { background: %4; }
#txtStatsDups { background: %3; color: white; }
#rcFilter { background: %4; border-radius: 4px; }
#txtSimilarityValue { font-size: 18px; font-weight: bold; }
#elSwap { border-radius: 20px; border: 1px solid #18568F; }
#txtSummary { font-size: 16px; }
#FadeRect { background: rgba(0, 0, 0, 166); }
)")
        .arg(toolbar, status, dups, box, start, round, ink);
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
    btnSettings->setEnabled(false);
    btnPreScanSelect->setEnabled(false);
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
        ApplyThumbnailSize();
        return true;
    }
    default:
        return false;
    }
}

void TfmMain::ApplyTheme()
{
    const bool dark = AppSettings().UseDarkTheme();
    // The whole application follows, so dialogs match the window.
    QApplication::setPalette(ThemePalette(dark));
    setStyleSheet(ThemeStyleSheet(dark));
    ProgressPie->SetColors(QColor(0x3F, 0x83, 0xF6), dark ? QColor(0xFF, 0xFF, 0xFF, 0x20) : QColor(0, 0, 0, 0x18));
    if (FCurrentStep == 3)
        UpdateCurrentView();
}

void TfmMain::SetUpStyle()
{
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        setStyle(fusion);
    ApplyTheme();
}

void TfmMain::Fade(bool AFade)
{
    if (FDisableFade)
        return;
    QWidget *target = this;
    QWidget *active = QApplication::activeWindow();
    if (AFade) {
        target = active ? active : this;
        if (FFadeStack.isEmpty() || FFadeStack.last() != target)
            FFadeStack.append(target);
        ++FFadeRequests;
    } else {
        --FFadeRequests;
        while (!FFadeStack.isEmpty() && FFadeStack.last() == active)
            FFadeStack.removeLast();
        if (!FFadeStack.isEmpty() && FFadeStack.last())
            target = FFadeStack.takeLast();
    }
    FFadeRequests = std::max(0, FFadeRequests);
    if (FFadeRequests > 0) {
        QWidget *host = target == this ? centralWidget() : target;
        FadeRect->setParent(host);
        FadeRect->setGeometry(host->rect());
        FadeRect->show();
        FadeRect->raise();
    } else {
        FadeRect->hide();
        FadeRect->setParent(centralWidget());
    }
}
