// The Scan settings tab: the current scan mode's comparison settings, its
// switches and the file types it looks at.
#include "dialogs/AppSettingsForm.Pages.h"

#include "engine/uImageTypes.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppTheme.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace SettingsWidgets;

// --- TFileTypeChecklist -------------------------------------------------------

TFileTypeChecklist::TFileTypeChecklist(QWidget *AParent) : QScrollArea(AParent)
{
    setObjectName(QStringLiteral("sbFileTypes"));
    setWidgetResizable(true);
    setFrameShape(QFrame::StyledPanel);
    // The canvas needs its QVBoxLayout before Fill runs, because Fill fetches it back through
    // widget()->layout() and casts it without a check.
    auto *canvas = Named(new QWidget(this), "sbFileTypesContent");
    auto *boxes = new QVBoxLayout(canvas);
    boxes->setContentsMargins(6, 1, 6, 4);
    boxes->setSpacing(1);
    // This stretch has to be the layout's first item: Fill inserts every box at count() - 1, which
    // is the place just before it.
    boxes->addStretch(1);
    setWidget(canvas);
    // The boxes sit on the tab's own background, where their indicators
    // stand out in either theme.
    viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns the background fill of its widget on, so this has to come after
    // that call to have an effect.
    canvas->setAutoFillBackground(false);
    Fill();
}

// Runs once, from the constructor. It appends to Boxes and to the layout without emptying either,
// so a second call would list every type twice.
void TFileTypeChecklist::Fill()
{
    QVector<TSupportedImageType> types;
    for (const TSupportedImageType &t : GetSupportedImageTypes())
        if (t.Supported())
            types << t;
    // Lower-casing both sides keeps capitals from splitting the order, and the stable sort leaves
    // types with equal descriptions in the order GetSupportedImageTypes gave them.
    std::stable_sort(types.begin(), types.end(), [](const TSupportedImageType &a, const TSupportedImageType &b) {
        return a.Description.toLower() < b.Description.toLower();
    });
    QWidget *canvas = widget();
    auto *column = static_cast<QVBoxLayout *>(canvas->layout());
    for (const TSupportedImageType &t : types) {
        const QString ext = t.Extension.toLower();
        // The caption is also where the box's extension is kept: CheckedTypes and SetCheckedTypes
        // read it back with ExtensionFromTypeCaption. A type "Sample" with extension "ABC" becomes
        // "Sample (*.abc)"; a change to this form has to suit that function too.
        auto *box = new QCheckBox(t.Description + QStringLiteral(" (*.") + ext + QStringLiteral(")"), canvas);
        box->setObjectName(QStringLiteral("chkType_") + ext);
        box->setAccessibleName(box->text());
        // Before the stretch that keeps the boxes at the top.
        column->insertWidget(column->count() - 1, box);
        Boxes << box;
    }
}

// The result follows the order of the boxes, by description, and not the order in which
// SetCheckedTypes received the extensions. With nothing ticked it is an empty list.
QStringList TFileTypeChecklist::CheckedTypes() const
{
    QStringList types;
    for (QCheckBox *box : Boxes)
        if (box->isChecked())
            types << ExtensionFromTypeCaption(box->text());
    return types;
}

// Sets every box, ticked or not, so the old state never shines through and an empty list unticks
// them all. Case is ignored; an extension without a box changes nothing and will not come back
// from CheckedTypes.
void TFileTypeChecklist::SetCheckedTypes(const QStringList &AExtensions)
{
    for (QCheckBox *box : Boxes)
        box->setChecked(AExtensions.contains(ExtensionFromTypeCaption(box->text()), Qt::CaseInsensitive));
}

void TFileTypeChecklist::SetAll(bool AChecked)
{
    for (QCheckBox *box : Boxes)
        box->setChecked(AChecked);
}

void TFileTypeChecklist::Reverse()
{
    for (QCheckBox *box : Boxes)
        box->setChecked(!box->isChecked());
}

// --- TSettingsScanPage --------------------------------------------------------

TSettingsScanPage::TSettingsScanPage(QWidget *AParent) : TSettingsPage(AParent)
{
    setObjectName(QStringLiteral("tsScanOptions"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(8);

    auto *comparison = Named(
        new QGroupBox(QStringLiteral("Image Comparison: Fine-tune the scan algorithm to get better scan results"), this),
        "grpImageComparison");
    auto *tracks = new QGridLayout(comparison);
    tracks->setHorizontalSpacing(18);
    // The three labels above the bars start empty because their text depends on the bar positions;
    // UpdateTrackTexts writes them.
    txtBitmapSize = Label("txtBitmapSize", QString(), comparison);
    // This bar and the accuracy bar hold positions, not values, and SettingsTracks converts
    // between the two. The similarity bar further down has no scale: its position is the
    // percentage itself, 20 to 100.
    trkCompareImageSize = TrackBar("trkCompareImageSize", SettingsTracks::ImageSize, comparison);
    txtAnalysisDepth = Label("txtAnalysisDepth", QString(), comparison);
    trkAnalysisDepth = TrackBar("trkAnalysisDepth", SettingsTracks::Accuracy, comparison);
    txtSimilarityThreshold = Label("txtSimilarityThreshold", QString(), comparison);
    trkSimilarityThreshold = TrackBar("trkSimilarityThreshold", 20, 100, comparison);
    trkSimilarityThreshold->setPageStep(5);
    trkSimilarityThreshold->setTickInterval(10);
    const std::pair<QLabel *, QSlider *> bars[] = {{txtBitmapSize, trkCompareImageSize},
                                                   {txtAnalysisDepth, trkAnalysisDepth},
                                                   {txtSimilarityThreshold, trkSimilarityThreshold}};
    // Each pair takes one column, label above bar, and the equal stretch keeps the columns growing
    // alike when the label texts change in length.
    for (int i = 0; i < 3; ++i) {
        tracks->addWidget(bars[i].first, 0, i);
        tracks->addWidget(bars[i].second, 1, i);
        tracks->setColumnStretch(i, 1);
    }
    column->addWidget(comparison);

    auto *lower = new QHBoxLayout;
    lower->setSpacing(16);
    auto *switches = new QVBoxLayout;
    switches->setSpacing(5);
    chkScanSubfolders = CheckBox("chkScanSubfolders", "Scan subfolders", this);
    chkSkipHidden = CheckBox("chkSkipHidden", "Skip hidden objects", this);
    chkUseEmbeddedThumbnails = CheckBox("chkUseEmbeddedThumbnails", "Analyze embedded thumbnails", this);
    chkUseGrayscale = CheckBox("chkUseGrayscale", "Use grayscale comparison", this);
    chkRemoveEmptyFolders = CheckBox("chkRemoveEmptyFolders", "Remove empty folders", this);
    chkEnableRotation = CheckBox("chkEnableRotation", "Analyze image rotation (ignore EXIF)", this);
    chkSkipCloudSynced = CheckBox("chkSkipCloudSynced", "Skip cloud-synced files (don't download on access)", this);
    for (QCheckBox *box : {chkScanSubfolders, chkSkipHidden, chkUseEmbeddedThumbnails, chkUseGrayscale,
                           chkRemoveEmptyFolders, chkEnableRotation, chkSkipCloudSynced})
        switches->addWidget(box);
    switches->addStretch(1);
    lower->addLayout(switches);

    auto *types = Named(new QGroupBox(QStringLiteral("Search for duplicate images of the following types:"), this),
                        "grpFileTypes");
    auto *typesColumn = new QVBoxLayout(types);
    sbFileTypes = new TFileTypeChecklist(types);
    typesColumn->addWidget(sbFileTypes, 1);
    auto *links = new QHBoxLayout;
    lnkSelectAll = LinkButton("lnkSelectAll", "Select all", types);
    lnkReverseSelection = LinkButton("lnkReverseSelection", "Reverse selection", types);
    lnkUnselectAll = LinkButton("lnkUnselectAll", "Unselect all", types);
    links->addWidget(lnkSelectAll);
    links->addWidget(lnkReverseSelection);
    links->addWidget(lnkUnselectAll);
    links->addStretch(1);
    typesColumn->addLayout(links);
    lower->addWidget(types, 1);
    column->addLayout(lower, 1);

    // One slot serves all three bars and rewrites all three labels, so it needs no argument
    // telling which bar moved.
    for (QSlider *track : {trkCompareImageSize, trkAnalysisDepth, trkSimilarityThreshold})
        connect(track, &QSlider::valueChanged, this, &TSettingsScanPage::UpdateTrackTexts);
    connect(lnkSelectAll, &QPushButton::clicked, this, [this] { sbFileTypes->SetAll(true); });
    connect(lnkUnselectAll, &QPushButton::clicked, this, [this] { sbFileTypes->SetAll(false); });
    connect(lnkReverseSelection, &QPushButton::clicked, this, [this] { sbFileTypes->Reverse(); });
}

// Hiding a box leaves its tick as it was, so a hidden switch still holds the value it was given.
void TSettingsScanPage::ApplyVisibility(bool ARemoveEmptyFolders)
{
    chkSkipCloudSynced->setVisible(false);
    chkRemoveEmptyFolders->setVisible(ARemoveEmptyFolders);
}

void TSettingsScanPage::ValuesLoaded() { UpdateTrackTexts(); }

// The labels mix translated words with current numbers, so they are built anew from the bar
// positions and not translated as they stand.
void TSettingsScanPage::Retranslate() { UpdateTrackTexts(); }

void TSettingsScanPage::NameControls()
{
    // These names leave out the current value, unlike the labels above the bars, so they stay
    // right while a bar moves. The strings are translation keys: "Analysis accuracy:" is the same
    // key, colon included, that UpdateTrackTexts uses.
    NameInWords({{trkCompareImageSize, "Bitmap size"},
                 {trkAnalysisDepth, "Analysis accuracy:"},
                 {trkSimilarityThreshold, "Similarity threshold"},
                 {sbFileTypes, "Search for duplicate images of the following types:"}});
}

void TSettingsScanPage::ApplyTheme(bool ADark)
{
    TSettingsPage::ApplyTheme(ADark);
    for (QPushButton *b : {lnkSelectAll, lnkReverseSelection, lnkUnselectAll})
        SetThemeRole(b, TThemeRole::LinkText);
}

void TSettingsScanPage::UpdateTrackTexts()
{
    // Position 3 gives 32 + 16 * 3 = 80 pixels, and since arg() fills both %1 marks at once the
    // label reads "80x80".
    const int imageSize = SettingsTracks::ImageSize.Value(trkCompareImageSize->value());
    // The %s here and the %d below are plain text swapped by replace(), not format codes. A
    // translation has to keep them, or the label shows no number.
    txtBitmapSize->setText(Translate(QStringLiteral("Bitmap size: %s pixels"))
                               .replace(QStringLiteral("%s"), QStringLiteral("%1x%1").arg(imageSize)));
    // The scale runs backwards: position 1 gives 6 - 1 = 5, "acceptable", and position 5 gives 6 -
    // 5 = 1, "precise". The word is translated separately from the caption.
    txtAnalysisDepth->setText(Translate(QStringLiteral("Analysis accuracy:")) + QStringLiteral(" ") +
                              Translate(AccuracyWord(SettingsTracks::Accuracy.Value(trkAnalysisDepth->value()))));
    // The percent sign is added after the translation, so translated texts must not bring their
    // own.
    txtSimilarityThreshold->setText(Translate(QStringLiteral("Similarity threshold: %d"))
                                        .replace(QStringLiteral("%d"),
                                                 QString::number(trkSimilarityThreshold->value())) +
                                    QStringLiteral("%"));
}

// Returns the English word, which is also the translation key; the caller translates it. Values
// outside 1 to 5 are clamped so the index stays within the table: 0 gives "precise" and 9 gives
// "acceptable".
QString TSettingsScanPage::AccuracyWord(int AAccuracy)
{
    static const char *const words[] = {"precise", "accurate", "balanced", "medium", "acceptable"};
    return QString::fromLatin1(words[std::clamp(AAccuracy, 1, 5) - 1]);
}
