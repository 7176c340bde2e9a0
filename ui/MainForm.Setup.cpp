// Step 1: the scan setup controls, the scan-mode menu, and StartScan.
#include "ui/MainForm.h"

#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "ui/frSummary.h"
#include "ui/uResultsModels.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

void TfmMain::CreateSetupFrames()
{
    // The five setup frames (standard, mobile, folder comparison, library,
    // fragment search) are created here and placed into ltStep1Folders by
    // LoadSettingsToControls.
}

void TfmMain::CreateSetupControls(QWidget *AParent)
{
    auto *grid = new QGridLayout(AParent);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    auto named = [](QWidget *AWidget, const char *AName, const QString &AAccessible) {
        AWidget->setObjectName(QString::fromLatin1(AName));
        AWidget->setAccessibleName(AAccessible);
    };
    auto sizeRow = [&](int ARow, QCheckBox *&ACheck, const char *ACheckName, const QString &ACaption,
                       QDoubleSpinBox *&ANumber, const char *ANumberName, QComboBox *&AUnit, const char *AUnitName) {
        ACheck = new QCheckBox(ACaption, AParent);
        named(ACheck, ACheckName, ACaption);
        ANumber = new QDoubleSpinBox(AParent);
        named(ANumber, ANumberName, ACaption);
        ANumber->setRange(0, 1e15);
        ANumber->setDecimals(0);
        ANumber->setToolTip(QStringLiteral("Hold the left-click button and scroll up/down to change value"));
        ANumber->setEnabled(false);
        AUnit = new QComboBox(AParent);
        named(AUnit, AUnitName, ACaption + QStringLiteral(" unit"));
        AUnit->addItems({QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
        AUnit->setCurrentIndex(1);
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
    named(trkFileSizeLimit, "trkFileSizeLimit", QStringLiteral("File size limit"));
    trkFileSizeLimit->setRange(0, 5);
    trkFileSizeLimit->setPageStep(1);
    trkFileSizeLimit->setTickPosition(QSlider::TicksBelow);
    auto *limitLabels = new QWidget(AParent);
    auto *labels = new QHBoxLayout(limitLabels);
    labels->setContentsMargins(0, 0, 0, 0);
    for (const char *text : {"Off", "Tiny", "Small", "Medium", "Large", "Huge"}) {
        auto *label = new QLabel(QString::fromLatin1(text), limitLabels);
        label->setAlignment(Qt::AlignCenter);
        labels->addWidget(label, 1);
    }
    auto *limits = new QWidget(AParent);
    auto *limitsColumn = new QVBoxLayout(limits);
    limitsColumn->setContentsMargins(0, 0, 0, 0);
    limitsColumn->setSpacing(0);
    limitsColumn->addWidget(trkFileSizeLimit);
    limitsColumn->addWidget(limitLabels);
    grid->addWidget(limits, 0, 3, 2, 2);

    auto *includeLabel = new QLabel(QStringLiteral("Include:"), AParent);
    edFileTypes = new QLineEdit(AParent);
    named(edFileTypes, "edFileTypes", QStringLiteral("Included file types"));
    edFileTypes->setReadOnly(true);
    includeLabel->setBuddy(edFileTypes);
    btnPreScanSelect = new QPushButton(QStringLiteral("Select..."), AParent);
    named(btnPreScanSelect, "btnPreScanSelect", QStringLiteral("Select file types"));
    grid->addWidget(includeLabel, 2, 0);
    grid->addWidget(edFileTypes, 2, 1, 1, 3);
    grid->addWidget(btnPreScanSelect, 2, 4);

    auto *thresholdLabel = new QLabel(QStringLiteral("Similarity threshold"), AParent);
    trkSimilarityThreshold = new QSlider(Qt::Horizontal, AParent);
    named(trkSimilarityThreshold, "trkSimilarityThreshold", QStringLiteral("Similarity threshold"));
    trkSimilarityThreshold->setRange(20, 100);
    trkSimilarityThreshold->setValue(75);
    thresholdLabel->setBuddy(trkSimilarityThreshold);
    lbSimilarityThreshold = new QLabel(QStringLiteral("75%"), AParent);
    named(lbSimilarityThreshold, "lbSimilarityThreshold", QStringLiteral("Similarity threshold value"));
    grid->addWidget(thresholdLabel, 3, 0);
    grid->addWidget(trkSimilarityThreshold, 3, 1, 1, 3);
    grid->addWidget(lbSimilarityThreshold, 3, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);

    connect(trkSimilarityThreshold, &QSlider::valueChanged, this, [this](int AValue) {
        ScanEngine().CurrentScanner().GetScannerSettings().SimilarityThreshold = AValue;
        lbSimilarityThreshold->setText(QString::number(AValue) + QLatin1Char('%'));
    });
    connect(btnStartScan, &QPushButton::clicked, this, &TfmMain::btnStartScanClick);
}

QString TfmMain::GetScanModeCaption() const { return Translate(ScanEngine().CurrentScanner().GetName()); }

void TfmMain::UpdateScanModeButton()
{
    btnScanMode->setText(Translate(QStringLiteral("Scan Mode")) + QStringLiteral(": ") + GetScanModeCaption());
    btnScanMode->setAccessibleName(btnScanMode->text());
    for (QAction *item : pmScanMode->actions()) {
        item->setVisible(ScanEngine().IsAvailableScanMode(TScanMode(item->data().toInt())));
        item->setChecked(item->data().toInt() == AppSettings().ScanMode());
    }
}

void TfmMain::LoadSettingsToControls()
{
    TScanEngine &engine = ScanEngine();
    TAppSettings &settings = AppSettings();
    TScanSettings &scan = engine.CurrentScanner().GetScannerSettings();
    const bool fragment = engine.ScanMode() == smFragmentSearch;
    trkSimilarityThreshold->setEnabled(!fragment);
    const TSupportedOperations operations = engine.CurrentScanner().GetSupportedOperations();
    btnLink->setVisible(operations.Contains(opSymLink) || operations.Contains(opHardLink));
    btnMove->setVisible(operations.Contains(opMove));
    ApplyTheme();
    if (settings.AppTheme() == TAppThemeMode::OS)
        ThemeTimer->start();
    else
        ThemeTimer->stop();
    trkSimilarityThreshold->setValue(scan.SimilarityThreshold);
    lbSimilarityThreshold->setText(QString::number(trkSimilarityThreshold->value()) + QLatin1Char('%'));
    ApplyThumbnailSize();
    QString types;
    for (const QString &extension : scan.IncludeFileTypes)
        types += QStringLiteral(" *.") + extension + QLatin1Char(';');
    edFileTypes->setText(types);
    edFileTypes->setCursorPosition(0);
    UpdateScanModeButton();
}

void TfmMain::btnStartScanClick() { StartScan(); }

void TfmMain::StartScan(const QStringList &AFilesToScan)
{
    // A new result tree comes sorted by file size, largest first.
    FGridLastSort = -1;
    FTreeLastSort = colFileSize;
    FGridModel->ResetSortTags();
    FTreeModel->ResetSortTags();
    ClearResults();
    rcFilter->hide();
    FSummary->hide();
    AppSettings().SetDeleteChoice(dcAsk);

    // The settings of this scan, between two rulers, in the log.
    TAppLog &log = AppLog();
    const QString ruler(36, QLatin1Char('='));
    log.AppendToLogStream(ruler + QStringLiteral(" Settings ") + ruler + QStringLiteral("\r\n"));
    log.Commit();
    QBuffer block;
    block.open(QIODevice::WriteOnly);
    AppSettings().SaveToStream(&block, TTextEncoding::Utf8);
    QString text = QString::fromUtf8(block.data());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    log.AppendToLogStream(text);
    log.AppendToLogStream(QString(82, QLatin1Char('=')) + QStringLiteral("\r\n"));
    log.Commit();

    ScanEngine().Start(AFilesToScan);
    StatusTimer->start();
}
