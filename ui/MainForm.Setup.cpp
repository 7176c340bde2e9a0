// Step 1 as the window drives it: the setup page filled from the settings,
// the scan-mode menu, the settings window, and StartScan.
#include "ui/MainForm.h"

#include "dialogs/AppSettingsForm.h"
#include "engine/uScanEngine.h"
#include "foundation/Common.AppLog.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uTranslationSupport.h"
#include "ui/uProgressPage.h"
#include "ui/uResultsPage.h"
#include "ui/uSetupPage.h"

#include <QAction>
#include <QBuffer>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

std::function<void(int)> &TfmMain::SettingsWindow()
{
    static std::function<void(int)> window = [](int APage) { TSettingsForm::ShowSettings(APage); };
    return window;
}

void TfmMain::ConnectSetupControls()
{
    // Queued: they may open a dialog (the settings window, a refusal), and a
    // press from a screen reader must not wait for it.
    connect(FSetupPage, &TSetupPage::startClicked, this, &TfmMain::btnStartScanClick, Qt::QueuedConnection);
    connect(FSetupPage, &TSetupPage::selectTypesClicked, this, &TfmMain::btnPreScanSelectClick, Qt::QueuedConnection);
    connect(btnSettings, &QToolButton::clicked, this, &TfmMain::btnSettingsClick, Qt::QueuedConnection);
    connect(pmScanMode, &QMenu::aboutToShow, this, &TfmMain::pmScanModePopup);
    connect(pmScanMode, &QMenu::triggered, this, &TfmMain::pmScanModeItemClick);
    // A scan must not clear the results a file operation is working on.
    connect(&ScanEngine().Events(), &TScanEngineEvents::operationProgress, FSetupPage, &TSetupPage::UpdateStartButton,
            Qt::QueuedConnection);
}

void TfmMain::LoadSettingsToControls()
{
    TScanEngine &engine = ScanEngine();
    TAppSettings &settings = AppSettings();
    const bool settingsWindow = bool(SettingsWindow());
    FSetupPage->LoadSettings(settingsWindow);
    const TSupportedOperations operations = engine.CurrentScanner().GetSupportedOperations();
    btnLink->setVisible(operations.Contains(opSymLink) || operations.Contains(opHardLink));
    btnMove->setVisible(operations.Contains(opMove));
    ApplyTheme();
    if (settings.AppTheme() == TAppThemeMode::OS)
        ThemeTimer->start();
    else
        ThemeTimer->stop();
    FResultsPage->ApplyThumbnailSize();
    btnSettings->setEnabled(settingsWindow);
    UpdateScanModeButton();
    FSetupPage->UpdateStartButton();
}

// --- what the setup page holds ------------------------------------------------------

qint64 TfmMain::MinFileSize() const { return FSetupPage->MinFileSize(); }

qint64 TfmMain::MaxFileSize() const { return FSetupPage->MaxFileSize(); }

void TfmMain::SetMinFileSize(qint64 AValue) { FSetupPage->SetMinFileSize(AValue); }

void TfmMain::SetMaxFileSize(qint64 AValue) { FSetupPage->SetMaxFileSize(AValue); }

const TFileSizeLimits &TfmMain::SizeLimits() const { return FSetupPage->SizeLimits(); }

TfrSetupFrame *TfmMain::SetupFrame(int AScanMode) const { return FSetupPage->SetupFrame(AScanMode); }

TfrSetupFrame *TfmMain::CurrentSetupFrame() const { return FSetupPage->CurrentSetupFrame(); }

TfrFragmentSearch *TfmMain::FragmentSearchFrame() const { return FSetupPage->FragmentSearchFrame(); }

// --- scan mode ----------------------------------------------------------------------

QString TfmMain::GetScanModeCaption() const { return Translate(ScanEngine().CurrentScanner().GetName()); }

void TfmMain::UpdateScanModeButton()
{
    btnScanMode->setText(Translate(QStringLiteral("Scan Mode")) + QStringLiteral(": ") + GetScanModeCaption());
    btnScanMode->setAccessibleName(btnScanMode->text());
    btnScanMode->setToolTip(btnScanMode->text());
    pmScanModePopup();
}

void TfmMain::pmScanModePopup()
{
    TranslateMenuItems(pmScanMode);
    const int current = AppSettings().ScanMode();
    for (QAction *item : pmScanMode->actions()) {
        const int mode = item->data().toInt();
        item->setVisible(ScanEngine().IsAvailableScanMode(TScanMode(mode)));
        item->setChecked(mode == current);
    }
}

void TfmMain::pmScanModeItemClick(QAction *AItem)
{
    if (!AItem)
        return;
    // The engine announces the change; the window saves the old mode's
    // settings and loads the new one's (HandleChangeScanMode).
    AppSettings().SetScanMode(AItem->data().toInt());
    LoadSettingsToControls();
}

// --- settings window ----------------------------------------------------------------

void TfmMain::btnSettingsClick()
{
    if (SettingsWindow())
        SettingsWindow()(TSettingsForm::tsGeneral);
}

void TfmMain::btnPreScanSelectClick()
{
    if (SettingsWindow())
        SettingsWindow()(TSettingsForm::tsScanOptions);
}

// --- start --------------------------------------------------------------------------

void TfmMain::btnStartScanClick() { StartScan(); }

void TfmMain::LogScanSettings()
{
    // The application settings of this scan between two rulers of 82
    // characters, as plain lines of the log (which ends lines with LF).
    TAppLog &log = AppLog();
    const QString ruler(36, QLatin1Char('='));
    log.AppendToLogStream(ruler + QStringLiteral(" Settings ") + ruler + QLatin1Char('\n'));
    log.Commit();
    QBuffer block;
    block.open(QIODevice::WriteOnly);
    AppSettings().SaveToStream(&block, TTextEncoding::Utf8);
    QString text = QString::fromUtf8(block.data());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    log.AppendToLogStream(text);
    log.AppendToLogStream(QString(82, QLatin1Char('=')) + QLatin1Char('\n'));
    log.Commit();
}

// "Continue" or "Cancel", Cancel the default: nobody confirming means no scan.
bool TfmMain::ConfirmStart(const QString &AQuestion)
{
    const QStringList buttons = {Translate(QStringLiteral("Continue")), Translate(QStringLiteral("Cancel"))};
    return TAppDialog::ShowMsgDialog(mtConfirmation, Translate(AQuestion), buttons, 2, false) == 1;
}

void TfmMain::StartScan(const QStringList &AFilesToScan)
{
    LogScanSettings();
    TScanEngine &engine = ScanEngine();
    TStartResult result = engine.Start(AFilesToScan);
    // A risky setting is the user's to confirm, before anything starts.
    if (result.Refusal == TStartRefusal::srNeedsConfirmation && ConfirmStart(result.Reason))
        result = engine.Start(AFilesToScan, TStartOptions{true});
    if (!result.Started()) {
        // The results on screen stay as they are; say why nothing happened
        // (an unconfirmed setting has had its question).
        if (!result.Reason.isEmpty() && result.Refusal != TStartRefusal::srNeedsConfirmation)
            TAppDialog::ShowMsgDialog(mtWarning, Translate(result.Reason), {Translate(QStringLiteral("OK"))}, 1,
                                      false);
        FSetupPage->UpdateStartButton();
        return;
    }
    // The results of another scan.
    FResultsPage->ResetForNewScan();
    FProgressPage->HideSummary();
    // The remembered delete answer belonged to the results just cleared.
    AppSettings().SetDeleteChoice(dcAsk);
    StatusTimer->start();
}
