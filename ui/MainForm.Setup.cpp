// Step 1: the setup frame of the current scan mode, the scan setup controls
// (size limits with their presets, file types, similarity threshold), the
// scan-mode menu, and StartScan.
#include "ui/MainForm.h"

#include "dialogs/AppSettingsForm.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uInfoLabel.h"
#include "foundation/widgets/uTranslationSupport.h"
#include "ui/frFolderComparison.h"
#include "ui/frFragment.h"
#include "ui/frLibrary.h"
#include "ui/frStandard.h"
#include "ui/uProgressPage.h"
#include "ui/uEngineBridge.h"
#include "ui/uImageSelector.h"
#include "ui/uResultsModels.h"
#include "ui/uSizeSpinBox.h"
#include "ui/uSliderTickLabels.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

namespace {

// What changes the value of a number box: the wheel over it (no click
// needed) or the arrow keys once it has the focus.
const char *const kNumberBoxHint = "Turn the mouse wheel over the box, or press the Up and Down keys, to change the value";
const char *const kOperationRunning = "A scan cannot start while files are being processed. Please wait until the "
                                      "file operation has finished.";

// Sets the number boxes' hint in the current language whenever the mouse
// enters one, so a language switch needs no bookkeeping.
class TNumberBoxHint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Enter)
            if (auto *widget = qobject_cast<QWidget *>(AWatched))
                widget->setToolTip(Translate(QString::fromLatin1(kNumberBoxHint)));
        return false;
    }
};

void NameWidget(QWidget *AWidget, const char *AName, const QString &AAccessible)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    AWidget->setAccessibleName(AAccessible);
}

TScanSettings &ScanSettings() { return ScanEngine().CurrentScanner().GetScannerSettings(); }

} // namespace

std::function<void(int)> &TfmMain::SettingsWindow()
{
    static std::function<void(int)> window = [](int APage) { TSettingsForm::ShowSettings(APage); };
    return window;
}

// --- the setup frames ---------------------------------------------------------------

void TfmMain::CreateSetupFrames()
{
    // Every frame lives as long as the window and keeps following the
    // settings and the language; only the current mode's is in the layout.
    TScanEngine &engine = ScanEngine();
    FStandardScanFrame = new TfrStandardScan(engine, ltStep1Folders);
    FFolderComparisonFrame = new TfrFolderComparison(engine, ltStep1Folders);
    FLibraryScanFrame = new TfrLibraryScan(engine, ltStep1Folders);
    FFragmentSearchFrame = new TfrFragmentSearch(engine, ltStep1Folders);
    for (TfrSetupFrame *frame : std::initializer_list<TfrSetupFrame *>{FStandardScanFrame, FFolderComparisonFrame,
                                                                       FLibraryScanFrame, FFragmentSearchFrame}) {
        frame->hide();
        frame->ConnectTo(*FBridge);
        // Pictures and item colours belong to the theme.
        connect(&TAppTheme::Instance(), &TAppTheme::ThemeChanged, frame, &TfrSetupFrame::UpdateTranslations);
    }
    connect(FFragmentSearchFrame, &TfrFragmentSearch::wholeImageSelected, this,
            &TfmMain::HandleSelectorWholeImageSelected);
}

TfrSetupFrame *TfmMain::SetupFrame(int AScanMode) const
{
    for (TfrSetupFrame *frame : std::initializer_list<TfrSetupFrame *>{
             FStandardScanFrame, FMobileScanFrame, FFolderComparisonFrame, FLibraryScanFrame, FFragmentSearchFrame})
        if (frame && frame->ServesMode(AScanMode))
            return frame;
    return nullptr;
}

TfrSetupFrame *TfmMain::CurrentSetupFrame() const
{
    TfrSetupFrame *frame = SetupFrame(AppSettings().ScanMode());
    return frame ? frame : FStandardScanFrame;
}

void TfmMain::PlaceSetupFrame()
{
    TfrSetupFrame *current = CurrentSetupFrame();
    QLayout *layout = ltStep1Folders->layout();
    for (TfrSetupFrame *frame : ltStep1Folders->findChildren<TfrSetupFrame *>(Qt::FindDirectChildrenOnly))
        if (frame != current) {
            layout->removeWidget(frame);
            frame->hide();
        }
    if (layout->indexOf(current) < 0)
        layout->addWidget(current);
    current->show();
}

bool TfmMain::ThresholdAllowed() const
{
    // A fragment is compared by its own measure unless it is the whole image.
    if (ScanEngine().ScanMode() != smFragmentSearch)
        return true;
    const TImageSelector *selector = FFragmentSearchFrame ? FFragmentSearchFrame->Selector() : nullptr;
    return selector && selector->WholeImageSelected();
}

// --- the controls -------------------------------------------------------------------

void TfmMain::CreateSetupControls(QWidget *AParent)
{
    auto *grid = new QGridLayout(AParent);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    auto *hint = new TNumberBoxHint(this);
    auto sizeRow = [&](int ARow, QCheckBox *&ACheck, const char *ACheckName, const QString &ACaption,
                       QDoubleSpinBox *&ANumber, const char *ANumberName, QComboBox *&AUnit, const char *AUnitName) {
        ACheck = new QCheckBox(ACaption, AParent);
        NameWidget(ACheck, ACheckName, ACaption);
        ANumber = new TSizeSpinBox(AParent);
        NameWidget(ANumber, ANumberName, ACaption);
        ANumber->setRange(0, TFileSizeLimits::NumberLimit);
        ANumber->setDecimals(TFileSizeLimits::Decimals(TFileSizeLimits::suKilobytes));
        ANumber->setToolTip(QString::fromLatin1(kNumberBoxHint));
        ANumber->installEventFilter(hint);
        ANumber->setEnabled(false);
        ANumber->setMinimumWidth(120);
        ANumber->setMaximumWidth(180);
        AUnit = new QComboBox(AParent);
        NameWidget(AUnit, AUnitName, ACaption + QStringLiteral(" unit"));
        AUnit->addItems({QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
        AUnit->setCurrentIndex(TFileSizeLimits::suKilobytes);
        AUnit->setEnabled(false);
        grid->addWidget(ACheck, ARow, 0);
        grid->addWidget(ANumber, ARow, 1);
        grid->addWidget(AUnit, ARow, 2);
    };
    sizeRow(0, chkMinFileSize, "chkMinFileSize", QStringLiteral("Minimum File Size"), nbMinFileSize, "nbMinFileSize",
            cbMinFileSize, "cbMinFileSize");
    sizeRow(1, chkMaxFileSize, "chkMaxFileSize", QStringLiteral("Maximum File Size"), nbMaxFileSize, "nbMaxFileSize",
            cbMaxFileSize, "cbMaxFileSize");

    trkFileSizeLimit = new QSlider(Qt::Horizontal, AParent);
    NameWidget(trkFileSizeLimit, "trkFileSizeLimit", QStringLiteral("File size limit"));
    trkFileSizeLimit->setRange(0, TFileSizeLimits::PositionCount - 1);
    trkFileSizeLimit->setPageStep(1);
    // The ticks are drawn with the words under them, each under its stop.
    trkFileSizeLimit->setTickPosition(QSlider::NoTicks);
    auto *limitLabels = new TSliderTickLabels(
        trkFileSizeLimit, {QStringLiteral("Off"), QStringLiteral("Tiny"), QStringLiteral("Small"),
                           QStringLiteral("Medium"), QStringLiteral("Large"), QStringLiteral("Huge")},
        AParent);
    NameWidget(limitLabels, "lbFileSizeLimits", QStringLiteral("File size limit presets"));
    auto *limits = new QWidget(AParent);
    auto *limitsColumn = new QVBoxLayout(limits);
    limitsColumn->setContentsMargins(0, 0, 0, 0);
    limitsColumn->setSpacing(0);
    // Room at both ends for half of the first and of the last word.
    auto *sliderRow = new QHBoxLayout;
    sliderRow->setContentsMargins(0, 0, 0, 0);
    sliderRow->addStretch(1);
    sliderRow->addWidget(trkFileSizeLimit, 2 * (TFileSizeLimits::PositionCount - 1));
    sliderRow->addStretch(1);
    limitsColumn->addLayout(sliderRow);
    limitsColumn->addWidget(limitLabels);
    grid->addWidget(limits, 0, 3, 2, 2);

    auto *includeLabel = new QLabel(QStringLiteral("Include:"), AParent);
    edFileTypes = new QLineEdit(AParent);
    NameWidget(edFileTypes, "edFileTypes", QStringLiteral("Included file types"));
    edFileTypes->setReadOnly(true);
    includeLabel->setBuddy(edFileTypes);
    btnPreScanSelect = new QPushButton(QStringLiteral("Select..."), AParent);
    NameWidget(btnPreScanSelect, "btnPreScanSelect", QStringLiteral("Select file types"));
    grid->addWidget(includeLabel, 2, 0);
    grid->addWidget(edFileTypes, 2, 1, 1, 3);
    grid->addWidget(btnPreScanSelect, 2, 4);

    auto *thresholdLabel = new QLabel(QStringLiteral("Similarity threshold"), AParent);
    trkSimilarityThreshold = new QSlider(Qt::Horizontal, AParent);
    NameWidget(trkSimilarityThreshold, "trkSimilarityThreshold", QStringLiteral("Similarity threshold"));
    trkSimilarityThreshold->setRange(20, 100);
    trkSimilarityThreshold->setValue(75);
    thresholdLabel->setBuddy(trkSimilarityThreshold);
    lbSimilarityThreshold = new TInfoLabel(QStringLiteral("75%"), AParent);
    NameWidget(lbSimilarityThreshold, "lbSimilarityThreshold", QStringLiteral("Similarity threshold value"));
    grid->addWidget(thresholdLabel, 3, 0);
    grid->addWidget(trkSimilarityThreshold, 3, 1, 1, 3);
    grid->addWidget(lbSimilarityThreshold, 3, 4);
    grid->setColumnStretch(3, 1);
    ConnectSetupControls();
}

void TfmMain::ConnectSetupControls()
{
    for (const bool minimum : {true, false}) {
        QCheckBox *check = minimum ? chkMinFileSize : chkMaxFileSize;
        QDoubleSpinBox *number = minimum ? nbMinFileSize : nbMaxFileSize;
        QComboBox *unit = minimum ? cbMinFileSize : cbMaxFileSize;
        connect(check, &QCheckBox::toggled, this, [this, minimum] { SizeControlsEdited(minimum); });
        connect(number, &QDoubleSpinBox::valueChanged, this, [this, minimum] { SizeControlsEdited(minimum); });
        connect(unit, &QComboBox::currentIndexChanged, this, [this, minimum] { SizeControlsEdited(minimum); });
    }
    connect(trkFileSizeLimit, &QSlider::valueChanged, this, &TfmMain::trkFileSizeLimitChange);
    connect(trkSimilarityThreshold, &QSlider::valueChanged, this, &TfmMain::trkSimilarityThresholdChange);
    // Queued: they may open a dialog (the settings window, a refusal), and a
    // press from a screen reader must not wait for it.
    connect(btnStartScan, &QPushButton::clicked, this, &TfmMain::btnStartScanClick, Qt::QueuedConnection);
    connect(btnPreScanSelect, &QPushButton::clicked, this, &TfmMain::btnPreScanSelectClick, Qt::QueuedConnection);
    connect(btnSettings, &QToolButton::clicked, this, &TfmMain::btnSettingsClick, Qt::QueuedConnection);
    connect(pmScanMode, &QMenu::aboutToShow, this, &TfmMain::pmScanModePopup);
    connect(pmScanMode, &QMenu::triggered, this, &TfmMain::pmScanModeItemClick);
    // A scan must not clear the results a file operation is working on.
    connect(&ScanEngine().Events(), &TScanEngineEvents::operationProgress, this, &TfmMain::UpdateStartButton,
            Qt::QueuedConnection);
}

void TfmMain::LoadSettingsToControls()
{
    TScanEngine &engine = ScanEngine();
    TAppSettings &settings = AppSettings();
    TScanSettings &scan = ScanSettings();
    PlaceSetupFrame();
    trkSimilarityThreshold->setEnabled(ThresholdAllowed());
    const TSupportedOperations operations = engine.CurrentScanner().GetSupportedOperations();
    btnLink->setVisible(operations.Contains(opSymLink) || operations.Contains(opHardLink));
    btnMove->setVisible(operations.Contains(opMove));
    ApplyTheme();
    if (settings.AppTheme() == TAppThemeMode::OS)
        ThemeTimer->start();
    else
        ThemeTimer->stop();
    trkSimilarityThreshold->setValue(scan.SimilarityThreshold);
    trkSimilarityThresholdChange(trkSimilarityThreshold->value());
    FSizeLimits.Load(scan.MinFileSize, scan.MaxFileSize);
    ShowSizeLimits();
    ApplyThumbnailSize();
    QString types;
    for (const QString &extension : scan.IncludeFileTypes)
        types += QStringLiteral(" *.") + extension + QLatin1Char(';');
    edFileTypes->setText(types);
    edFileTypes->setCursorPosition(0);
    edFileTypes->setToolTip(types.trimmed());
    const bool settingsWindow = bool(SettingsWindow());
    btnSettings->setEnabled(settingsWindow);
    btnPreScanSelect->setEnabled(settingsWindow);
    UpdateScanModeButton();
    UpdateStartButton();
}

// --- size limits --------------------------------------------------------------------

qint64 TfmMain::MinFileSize() const { return FSizeLimits.Min(); }

qint64 TfmMain::MaxFileSize() const { return FSizeLimits.Max(); }

void TfmMain::SetMinFileSize(qint64 AValue)
{
    FSizeLimits.Load(AValue, FSizeLimits.Max());
    ShowSizeLimits();
}

void TfmMain::SetMaxFileSize(qint64 AValue)
{
    FSizeLimits.Load(FSizeLimits.Min(), AValue);
    ShowSizeLimits();
}

void TfmMain::ShowSizeLimits()
{
    FTrackBarChanging = true;
    const auto done = qScopeGuard([this] { FTrackBarChanging = false; });
    auto show = [](QCheckBox *ACheck, QDoubleSpinBox *ANumber, QComboBox *AUnit, const TSizeBox &ABox) {
        ACheck->setChecked(ABox.Checked);
        AUnit->setCurrentIndex(ABox.Unit);
        ANumber->setDecimals(TFileSizeLimits::Decimals(ABox.Unit));
        ANumber->setMaximum(TFileSizeLimits::NumberMaximum(ABox.Unit));
        ANumber->setValue(ABox.Number);
        ANumber->setEnabled(ABox.Checked);
        AUnit->setEnabled(ABox.Checked);
    };
    show(chkMinFileSize, nbMinFileSize, cbMinFileSize, FSizeLimits.MinBox());
    show(chkMaxFileSize, nbMaxFileSize, cbMaxFileSize, FSizeLimits.MaxBox());
    trkFileSizeLimit->setValue(FSizeLimits.Position());
}

void TfmMain::SizeControlsEdited(bool AMinimum)
{
    if (FTrackBarChanging)
        return;
    QCheckBox *check = AMinimum ? chkMinFileSize : chkMaxFileSize;
    QDoubleSpinBox *number = AMinimum ? nbMinFileSize : nbMaxFileSize;
    QComboBox *unit = AMinimum ? cbMinFileSize : cbMaxFileSize;
    {
        // The number box follows its unit (whole bytes, the unit's cap).
        FTrackBarChanging = true;
        const auto done = qScopeGuard([this] { FTrackBarChanging = false; });
        number->setDecimals(TFileSizeLimits::Decimals(unit->currentIndex()));
        number->setMaximum(TFileSizeLimits::NumberMaximum(unit->currentIndex()));
        number->setEnabled(check->isChecked());
        unit->setEnabled(check->isChecked());
    }
    const TSizeBox box{check->isChecked(), number->value(), unit->currentIndex()};
    TScanSettings &scan = ScanSettings();
    if (AMinimum) {
        FSizeLimits.EditMin(box);
        scan.MinFileSize = FSizeLimits.Min();
    } else {
        FSizeLimits.EditMax(box);
        scan.MaxFileSize = FSizeLimits.Max();
    }
    SyncTrackbarValue();
}

void TfmMain::SyncTrackbarValue()
{
    if (FTrackBarChanging)
        return;
    FTrackBarUpdating = true;
    const auto done = qScopeGuard([this] { FTrackBarUpdating = false; });
    trkFileSizeLimit->setValue(FSizeLimits.Position());
}

void TfmMain::trkFileSizeLimitChange(int APosition)
{
    if (FTrackBarUpdating || FTrackBarChanging)
        return;
    FSizeLimits.ChoosePreset(APosition);
    StoreSizeLimits();
    ShowSizeLimits();
}

void TfmMain::StoreSizeLimits()
{
    TScanSettings &scan = ScanSettings();
    scan.MinFileSize = FSizeLimits.Min();
    scan.MaxFileSize = FSizeLimits.Max();
}

void TfmMain::trkSimilarityThresholdChange(int AValue)
{
    TScanSettings &scan = ScanSettings();
    scan.SimilarityThreshold = AValue;
    lbSimilarityThreshold->setText(QString::number(scan.SimilarityThreshold) + QLatin1Char('%'));
}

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

void TfmMain::UpdateStartButton()
{
    const bool busy = ScanEngine().IsOperationRunning();
    btnStartScan->setEnabled(!busy);
    btnStartScan->setToolTip(busy ? Translate(QString::fromLatin1(kOperationRunning)) : QString());
}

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
        UpdateStartButton();
        return;
    }
    // A new result tree comes sorted by file size, largest first.
    FGridLastSort = -1;
    FTreeLastSort = colFileSize;
    FGridModel->ResetSortTags();
    FTreeModel->ResetSortTags();
    ClearResults();
    rcFilter->hide();
    FProgressPage->HideSummary();
    // The remembered delete answer belonged to the results just cleared.
    AppSettings().SetDeleteChoice(dcAsk);
    StatusTimer->start();
}
