// The setup step: its layout, the setup frames, and the scan options with
// the size limits' presets.
#include "ui/uSetupPage.h"

#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppTheme.h"
#include "ui/frFolderComparison.h"
#include "ui/frFragment.h"
#include "ui/frLibrary.h"
#include "ui/frStandard.h"
#include "ui/uFormBuild.h"
#include "ui/uImageSelector.h"
#include "ui/uSizeSpinBox.h"
#include "ui/uSliderTickLabels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>

using namespace formbuild;

namespace {

// What changes the value of a number box: the wheel over it (no click
// needed) or the arrow keys once it has the focus.
const char *const kNumberBoxHint = "Turn the mouse wheel over the box, or press the Up and Down keys, to change the value";
const char *const kOperationRunning = "A scan cannot start while files are being processed. Please wait until the "
                                      "file operation has finished.";

// START SCAN: at least this wide, and its caption plus this much.
constexpr int kStartMinWidth = 330;
constexpr int kStartTextRoom = 40;

// Sets the number boxes' hint in the current language whenever the mouse
// enters one, so a language switch needs no bookkeeping.
class TNumberBoxHint : public QObject {
public:
    using QObject::QObject;
    // Enter comes before Qt shows the tool tip, so the text is already translated when it appears.
    // Returning false lets the box handle the event as usual.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Enter)
            if (auto *widget = qobject_cast<QWidget *>(AWatched))
                widget->setToolTip(Translate(QString::fromLatin1(kNumberBoxHint)));
        return false;
    }
};

// Looks the current scanner up on each call, so an edit lands in the settings of the scanner that
// is current at that moment. Use the reference within one function and don't store it.
TScanSettings &ScanSettings() { return ScanEngine().CurrentScanner().GetScannerSettings(); }

} // namespace

// Builds the empty folders area, the options and START. The setup frames come later through
// CreateFrames, and LoadSettings needs them. CreateControls runs last because it ends by
// connecting START's signal, so the button must already exist.
TSetupPage::TSetupPage(QWidget *AParent) : QWidget(AParent)
{
    Named(this, "tiStep1", QStringLiteral("Set up a scan"));
    auto *column = VBox(this, 16, 12);
    FFolders = Named(new QWidget(this), "ltStep1Folders", QStringLiteral("Folders"));
    VBox(FFolders);
    FFolders->setMinimumHeight(200);
    // The stretch of 1 gives the folders all spare height; the options and START keep the height
    // they need.
    column->addWidget(FFolders, 1);
    FOptions = Named(new QWidget(this), "ltStep1Options", QStringLiteral("Scan options"));
    column->addWidget(FOptions);
    FStart = Named(new QPushButton(QStringLiteral("START SCAN"), this), "btnStartScan", QStringLiteral("Start scan"));
    FStart->setMinimumSize(330, 52);
    FStart->setDefault(true);
    column->addWidget(FStart, 0, Qt::AlignHCenter);
    CreateControls(FOptions);
}

// --- the setup frames ---------------------------------------------------------------

void TSetupPage::CreateFrames(TEngineBridge &ABridge)
{
    // Every frame lives as long as the window and keeps following the
    // settings and the language; only the current mode's is in the layout.
    TScanEngine &engine = ScanEngine();
    // FFolders must be the direct parent: PlaceSetupFrame and TabOrder find the frames by
    // searching its direct children.
    FStandardScanFrame = new TfrStandardScan(engine, FFolders);
    FFolderComparisonFrame = new TfrFolderComparison(engine, FFolders);
    FLibraryScanFrame = new TfrLibraryScan(engine, FFolders);
    FFragmentSearchFrame = new TfrFragmentSearch(engine, FFolders);
    for (TfrSetupFrame *frame : std::initializer_list<TfrSetupFrame *>{FStandardScanFrame, FFolderComparisonFrame,
                                                                       FLibraryScanFrame, FFragmentSearchFrame}) {
        // A child outside the layout would lie over its siblings once the page is shown, so each
        // frame stays hidden until PlaceSetupFrame picks it.
        frame->hide();
        frame->ConnectTo(ABridge);
        // Pictures and item colours belong to the theme.
        connect(&TAppTheme::Instance(), &TAppTheme::ThemeChanged, frame, &TfrSetupFrame::UpdateTranslations);
    }
    // The threshold slider follows the fragment frame's selection from here on; LoadSettings sets
    // the same state through ThresholdAllowed when the step is filled.
    connect(FFragmentSearchFrame, &TfrFragmentSearch::wholeImageSelected, this, &TSetupPage::WholeImageSelected);
}

void TSetupPage::UpdateFrameTranslations()
{
    // The null test below covers the mobile frame and also a call made before CreateFrames.
    for (TfrSetupFrame *frame : std::initializer_list<TfrSetupFrame *>{
             FStandardScanFrame, FMobileScanFrame, FFolderComparisonFrame, FLibraryScanFrame, FFragmentSearchFrame})
        if (frame)
            frame->UpdateTranslations();
}

// The first frame that says it serves the mode wins, so if two frames claimed one mode, the order
// of this list would decide.
TfrSetupFrame *TSetupPage::SetupFrame(int AScanMode) const
{
    for (TfrSetupFrame *frame : std::initializer_list<TfrSetupFrame *>{
             FStandardScanFrame, FMobileScanFrame, FFolderComparisonFrame, FLibraryScanFrame, FFragmentSearchFrame})
        if (frame && frame->ServesMode(AScanMode))
            return frame;
    return nullptr;
}

TfrSetupFrame *TSetupPage::CurrentSetupFrame() const
{
    // The mode is taken from the application settings. A mode without a frame falls back to the
    // standard one, which is itself null until CreateFrames has run.
    TfrSetupFrame *frame = SetupFrame(AppSettings().ScanMode());
    return frame ? frame : FStandardScanFrame;
}

void TSetupPage::PlaceSetupFrame()
{
    // Needs CreateFrames to have run, since the chosen frame is used without a null test.
    TfrSetupFrame *current = CurrentSetupFrame();
    QLayout *layout = FFolders->layout();
    for (TfrSetupFrame *frame : FFolders->findChildren<TfrSetupFrame *>(Qt::FindDirectChildrenOnly))
        if (frame != current) {
            // The others leave first, so the layout never holds two frames. Removing a widget that
            // isn't in the layout does nothing, which makes repeated calls harmless.
            layout->removeWidget(frame);
            frame->hide();
        }
    // LoadSettings may run again in the same mode; the test keeps the frame from being added
    // twice.
    if (layout->indexOf(current) < 0)
        layout->addWidget(current);
    current->show();
}

bool TSetupPage::ThresholdAllowed() const
{
    // A fragment is compared by its own measure unless it is the whole image.
    if (ScanEngine().ScanMode() != smFragmentSearch)
        return true;
    // In a fragment search a frame or selector that doesn't exist yet counts as "not the whole
    // image", so the threshold stays off.
    const TImageSelector *selector = FFragmentSearchFrame ? FFragmentSearchFrame->Selector() : nullptr;
    return selector && selector->WholeImageSelected();
}

void TSetupPage::WholeImageSelected(bool AWholeImage)
{
    // The signal matters in a fragment search alone; in the other modes the right-hand test keeps
    // the slider enabled whatever the selector reports.
    FThreshold->setEnabled(AWholeImage || ScanEngine().ScanMode() != smFragmentSearch);
}

// --- the controls -------------------------------------------------------------------

void TSetupPage::CreateControls(QWidget *AParent)
{
    // The grid has five columns: caption, number, unit, a stretching column and a last one for the
    // button and the percentage. Rows 0 and 1 hold the size limits, row 2 the file types, row 3
    // the threshold.
    auto *grid = new QGridLayout(AParent);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    auto *hint = new TNumberBoxHint(this);
    // The control parameters are references to pointers, so the call for row 0 fills FMinCheck,
    // FMinNumber and FMinUnit themselves, and the call for row 1 their maximum counterparts.
    auto sizeRow = [&](int ARow, QCheckBox *&ACheck, const char *ACheckName, const QString &ACaption,
                       QDoubleSpinBox *&ANumber, const char *ANumberName, QComboBox *&AUnit, const char *AUnitName) {
        ACheck = new QCheckBox(ACaption, AParent);
        Named(ACheck, ACheckName, ACaption);
        ANumber = new TSizeSpinBox(AParent);
        Named(ANumber, ANumberName, ACaption);
        ANumber->setRange(0, TFileSizeLimits::NumberLimit);
        ANumber->setDecimals(TFileSizeLimits::Decimals(TFileSizeLimits::suKilobytes));
        ANumber->setToolTip(QString::fromLatin1(kNumberBoxHint));
        ANumber->installEventFilter(hint);
        ANumber->setEnabled(false);
        ANumber->setMinimumWidth(120);
        ANumber->setMaximumWidth(180);
        AUnit = new QComboBox(AParent);
        Named(AUnit, AUnitName, ACaption + QStringLiteral(" unit"));
        // The item's index is used directly as the unit when the box is read and when it is shown,
        // so the order here must match the units of TFileSizeLimits.
        AUnit->addItems({QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
        AUnit->setCurrentIndex(TFileSizeLimits::suKilobytes);
        AUnit->setEnabled(false);
        grid->addWidget(ACheck, ARow, 0);
        grid->addWidget(ANumber, ARow, 1);
        grid->addWidget(AUnit, ARow, 2);
    };
    sizeRow(0, FMinCheck, "chkMinFileSize", QStringLiteral("Minimum File Size"), FMinNumber, "nbMinFileSize",
            FMinUnit, "cbMinFileSize");
    sizeRow(1, FMaxCheck, "chkMaxFileSize", QStringLiteral("Maximum File Size"), FMaxNumber, "nbMaxFileSize",
            FMaxUnit, "cbMaxFileSize");
    CreateSizeLimitSlider(AParent, grid);

    auto *includeLabel = new QLabel(QStringLiteral("Include:"), AParent);
    FFileTypes = new QLineEdit(AParent);
    Named(FFileTypes, "edFileTypes", QStringLiteral("Included file types"));
    FFileTypes->setReadOnly(true);
    includeLabel->setBuddy(FFileTypes);
    FSelectTypes = new QPushButton(QStringLiteral("Select..."), AParent);
    Named(FSelectTypes, "btnPreScanSelect", QStringLiteral("Select file types"));
    grid->addWidget(includeLabel, 2, 0);
    grid->addWidget(FFileTypes, 2, 1, 1, 3);
    grid->addWidget(FSelectTypes, 2, 4);

    auto *thresholdLabel = new QLabel(QStringLiteral("Similarity threshold"), AParent);
    FThreshold = new QSlider(Qt::Horizontal, AParent);
    Named(FThreshold, "trkSimilarityThreshold", QStringLiteral("Similarity threshold"));
    FThreshold->setRange(20, 100);
    FThreshold->setValue(75);
    thresholdLabel->setBuddy(FThreshold);
    FThresholdValue = new TInfoLabel(QStringLiteral("75%"), AParent);
    Named(FThresholdValue, "lbSimilarityThreshold", QStringLiteral("Similarity threshold value"));
    grid->addWidget(thresholdLabel, 3, 0);
    grid->addWidget(FThreshold, 3, 1, 1, 3);
    grid->addWidget(FThresholdValue, 3, 4);
    grid->setColumnStretch(3, 1);
    // Connected last on purpose: the starting values set above, such as the threshold's 75, then
    // reach no handler and can't overwrite the scanner's settings.
    ConnectControls();
}

void TSetupPage::CreateSizeLimitSlider(QWidget *AParent, QGridLayout *AGrid)
{
    FSizeLimit = new QSlider(Qt::Horizontal, AParent);
    Named(FSizeLimit, "trkFileSizeLimit", QStringLiteral("File size limit"));
    FSizeLimit->setRange(0, TFileSizeLimits::PositionCount - 1);
    // One Page key press or click beside the handle moves one preset. Qt's default step of 10
    // would run from one end to the other.
    FSizeLimit->setPageStep(1);
    // The ticks are drawn with the words under them, each under its stop.
    FSizeLimit->setTickPosition(QSlider::NoTicks);
    // The words are matched to the slider's stops, so a change to PositionCount needs a change to
    // this list too.
    auto *limitLabels = new TSliderTickLabels(
        FSizeLimit, {QStringLiteral("Off"), QStringLiteral("Tiny"), QStringLiteral("Small"),
                     QStringLiteral("Medium"), QStringLiteral("Large"), QStringLiteral("Huge")},
        AParent);
    Named(limitLabels, "lbFileSizeLimits", QStringLiteral("File size limit presets"));
    auto *limits = new QWidget(AParent);
    auto *limitsColumn = new QVBoxLayout(limits);
    limitsColumn->setContentsMargins(0, 0, 0, 0);
    limitsColumn->setSpacing(0);
    // Room at both ends for half of the first and of the last word.
    auto *sliderRow = new QHBoxLayout;
    sliderRow->setContentsMargins(0, 0, 0, 0);
    sliderRow->addStretch(1);
    // Six stops have five gaps. The slider gets 2 * 5 = 10 parts and each end 1 part, half a gap,
    // so the row divides into six equal cells of 2 parts with a stop near the middle of each.
    sliderRow->addWidget(FSizeLimit, 2 * (TFileSizeLimits::PositionCount - 1));
    sliderRow->addStretch(1);
    limitsColumn->addLayout(sliderRow);
    limitsColumn->addWidget(limitLabels);
    AGrid->addWidget(limits, 0, 3, 2, 2);
}

void TSetupPage::ConnectControls()
{
    // All three controls of a limit lead to the same handler, which reads them together. The flag
    // is captured by value, so each connection keeps its own side after the loop has moved on.
    for (const bool minimum : {true, false}) {
        QCheckBox *check = minimum ? FMinCheck : FMaxCheck;
        QDoubleSpinBox *number = minimum ? FMinNumber : FMaxNumber;
        QComboBox *unit = minimum ? FMinUnit : FMaxUnit;
        connect(check, &QCheckBox::toggled, this, [this, minimum] { SizeControlsEdited(minimum); });
        connect(number, &QDoubleSpinBox::valueChanged, this, [this, minimum] { SizeControlsEdited(minimum); });
        connect(unit, &QComboBox::currentIndexChanged, this, [this, minimum] { SizeControlsEdited(minimum); });
    }
    connect(FSizeLimit, &QSlider::valueChanged, this, &TSetupPage::FileSizeLimitChanged);
    connect(FThreshold, &QSlider::valueChanged, this, &TSetupPage::SimilarityThresholdChanged);
    connect(FStart, &QPushButton::clicked, this, &TSetupPage::startClicked);
    connect(FSelectTypes, &QPushButton::clicked, this, &TSetupPage::selectTypesClicked);
}

void TSetupPage::SetUpStyle()
{
    SetThemeRole(FStart, TThemeRole::StartButton);
    SetFontSize(FStart, 20, true);
}

void TSetupPage::LayOutStartButton()
{
    // Measures with the button's present font, so call it after SetUpStyle has set the size and
    // again when the caption changes. A caption 310 wide gives 350; one 200 wide stays at the
    // minimum of 330.
    const QFontMetrics metrics(FStart->font());
    FStart->setMinimumWidth(std::max(kStartMinWidth, metrics.horizontalAdvance(FStart->text()) + kStartTextRoom));
}

QList<QWidget *> TSetupPage::TabOrder() const
{
    // The steps were made before the setup frames, and the options before
    // START's row was laid out: the order of making is not the order seen.
    QList<QWidget *> order;
    // Walks each frame's part of the focus chain and stops at the first widget outside the frame.
    // Frames of other modes are listed too; Qt skips hidden widgets when Tab is pressed. Testing
    // the TabFocus bit accepts StrongFocus, which contains it, and leaves out ClickFocus, which
    // doesn't.
    for (TfrSetupFrame *frame : FFolders->findChildren<TfrSetupFrame *>(Qt::FindDirectChildrenOnly))
        for (QWidget *w = frame->nextInFocusChain(); frame->isAncestorOf(w); w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                order << w;
    order << QList<QWidget *>{FMinCheck, FMinNumber,   FMinUnit,     FMaxCheck, FMaxNumber, FMaxUnit,
                              FSizeLimit, FFileTypes, FSelectTypes, FThreshold, FStart};
    return order;
}

// Goes once round the window's focus chain, passing over widgets outside the folders area, and
// gives null if none qualifies. isVisibleTo(window()) also holds before the window itself is
// shown, so the answer can be used while it is still opening.
QWidget *TSetupPage::FocusTarget() const
{
    // The folders first: what a scan needs before it can start.
    for (QWidget *w = FFolders->nextInFocusChain(); w != FFolders; w = w->nextInFocusChain())
        if (FFolders->isAncestorOf(w) && w->isVisibleTo(window()) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

void TSetupPage::LoadSettings(bool AMaySelectTypes)
{
    // The frame is placed first. Filling the controls below changes no size limit in the settings,
    // because ShowSizeLimits silences their handlers.
    PlaceSetupFrame();
    FThreshold->setEnabled(ThresholdAllowed());
    const TScanSettings &scan = ScanSettings();
    FThreshold->setValue(scan.SimilarityThreshold);
    // setValue sends no signal when the value stays the same, so the handler is called directly to
    // refresh the percentage. The slider clamps to 20..100, and the clamped value is stored: a
    // setting of 10 becomes 20.
    SimilarityThresholdChanged(FThreshold->value());
    FSizeLimits.Load(scan.MinFileSize, scan.MaxFileSize);
    ShowSizeLimits();
    QString types;
    // "jpg" and "png" give " *.jpg; *.png;". The leading space is trimmed for the tool tip.
    for (const QString &extension : scan.IncludeFileTypes)
        types += QStringLiteral(" *.") + extension + QLatin1Char(';');
    FFileTypes->setText(types);
    // setText leaves the cursor at the end, which would scroll a long list to its last types.
    FFileTypes->setCursorPosition(0);
    FFileTypes->setToolTip(types.trimmed());
    FSelectTypes->setEnabled(AMaySelectTypes);
}

// --- size limits --------------------------------------------------------------------

void TSetupPage::SetMinFileSize(qint64 AValue)
{
    // The limits are loaded as a pair, so the other one is passed back in unchanged.
    FSizeLimits.Load(AValue, FSizeLimits.Max());
    ShowSizeLimits();
}

void TSetupPage::SetMaxFileSize(qint64 AValue)
{
    FSizeLimits.Load(FSizeLimits.Min(), AValue);
    ShowSizeLimits();
}

void TSetupPage::ShowSizeLimits()
{
    // Each setter below can send a change signal at once. With the flag up SizeControlsEdited and
    // FileSizeLimitChanged ignore them; otherwise the first changed check box would be read as an
    // edit together with a number and unit not yet updated. The scope guard lowers the flag
    // however the function is left.
    FTrackBarChanging = true;
    const auto done = qScopeGuard([this] { FTrackBarChanging = false; });
    auto show = [](QCheckBox *ACheck, QDoubleSpinBox *ANumber, QComboBox *AUnit, const TSizeBox &ABox) {
        ACheck->setChecked(ABox.Checked);
        AUnit->setCurrentIndex(ABox.Unit);
        // Decimals and maximum come before the value, which would otherwise be rounded and cut by
        // the rules of the unit shown before.
        ANumber->setDecimals(TFileSizeLimits::Decimals(ABox.Unit));
        ANumber->setMaximum(TFileSizeLimits::NumberMaximum(ABox.Unit));
        ANumber->setValue(ABox.Number);
        ANumber->setEnabled(ABox.Checked);
        AUnit->setEnabled(ABox.Checked);
    };
    show(FMinCheck, FMinNumber, FMinUnit, FSizeLimits.MinBox());
    show(FMaxCheck, FMaxNumber, FMaxUnit, FSizeLimits.MaxBox());
    FSizeLimit->setValue(FSizeLimits.Position());
}

// Takes an edit from the controls to FSizeLimits, from there to the scan settings, and last to the
// slider. Calls caused by the page's own updates end at the first test.
void TSetupPage::SizeControlsEdited(bool AMinimum)
{
    if (FTrackBarChanging)
        return;
    QCheckBox *check = AMinimum ? FMinCheck : FMaxCheck;
    QDoubleSpinBox *number = AMinimum ? FMinNumber : FMaxNumber;
    QComboBox *unit = AMinimum ? FMinUnit : FMaxUnit;
    {
        // The number box follows its unit (whole bytes, the unit's cap).
        FTrackBarChanging = true;
        // This guard must end with the inner block: SyncTrackbarValue below returns at once while
        // the flag is up, and the slider would keep its old position.
        const auto done = qScopeGuard([this] { FTrackBarChanging = false; });
        number->setDecimals(TFileSizeLimits::Decimals(unit->currentIndex()));
        number->setMaximum(TFileSizeLimits::NumberMaximum(unit->currentIndex()));
        number->setEnabled(check->isChecked());
        unit->setEnabled(check->isChecked());
    }
    // Read after the unit's rules were applied, so a fraction entered in KB is already rounded
    // when the unit changes to bytes.
    const TSizeBox box{check->isChecked(), number->value(), unit->currentIndex()};
    TScanSettings &scan = ScanSettings();
    // An edit writes just its own limit to the settings; a preset writes both through
    // StoreSizeLimits.
    if (AMinimum) {
        FSizeLimits.EditMin(box);
        scan.MinFileSize = FSizeLimits.Min();
    } else {
        FSizeLimits.EditMax(box);
        scan.MaxFileSize = FSizeLimits.Max();
    }
    SyncTrackbarValue();
}

void TSetupPage::SyncTrackbarValue()
{
    if (FTrackBarChanging)
        return;
    // Silences FileSizeLimitChanged alone. Without it the moved slider would count as a chosen
    // preset, and the preset's sizes would replace the ones just typed.
    FTrackBarUpdating = true;
    const auto done = qScopeGuard([this] { FTrackBarUpdating = false; });
    FSizeLimit->setValue(FSizeLimits.Position());
}

void TSetupPage::FileSizeLimitChanged(int APosition)
{
    if (FTrackBarUpdating || FTrackBarChanging)
        return;
    // Moving the slider to stop 2 chooses preset 2, stores both its limits and then shows them.
    // Storing is done here because the boxes' handlers are silent during ShowSizeLimits, which
    // also keeps its own setValue on the slider from coming back here.
    FSizeLimits.ChoosePreset(APosition);
    StoreSizeLimits();
    ShowSizeLimits();
}

void TSetupPage::StoreSizeLimits()
{
    TScanSettings &scan = ScanSettings();
    scan.MinFileSize = FSizeLimits.Min();
    scan.MaxFileSize = FSizeLimits.Max();
}

void TSetupPage::SimilarityThresholdChanged(int AValue)
{
    TScanSettings &scan = ScanSettings();
    scan.SimilarityThreshold = AValue;
    FThresholdValue->setText(QString::number(scan.SimilarityThreshold) + QLatin1Char('%'));
}

// --- start --------------------------------------------------------------------------

void TSetupPage::UpdateStartButton()
{
    // Nothing in this class calls this, so the caller must repeat it when a file operation starts
    // or ends, and after a language change, since the tool tip is translated at the time of the
    // call.
    const bool busy = ScanEngine().IsOperationRunning();
    FStart->setEnabled(!busy);
    FStart->setToolTip(busy ? Translate(QString::fromLatin1(kOperationRunning)) : QString());
}

// click() does nothing on a disabled button, so a start from code is refused in the same way as
// one by mouse.
void TSetupPage::ClickStart() { FStart->click(); }
