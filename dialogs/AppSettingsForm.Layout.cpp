// The settings window's controls, tab by tab. Texts are set in English and
// translated with the whole form afterwards.
#include "dialogs/AppSettingsForm.h"


#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer with its own type, so a control can be
// created, named and assigned in one expression. Ownership is not affected; it stays with the
// parent given to the constructor.
template <class W>
W *Named(W *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}

// The caption is read as UTF-8, while Named reads the object name as Latin-1, so names should keep
// to plain ASCII.
QCheckBox *CheckBox(const char *AName, const char *AText, QWidget *AParent)
{
    return Named(new QCheckBox(QString::fromUtf8(AText), AParent), AName);
}

QLabel *Label(const char *AName, const QString &AText, QWidget *AParent)
{
    return Named(new QLabel(AText, AParent), AName);
}

// Builds a horizontal slider that moves by one position for both arrow keys and page steps, with a
// tick at each position. A slider with a wide range has to override the page step and tick
// interval afterwards, as the similarity threshold does.
QSlider *TrackBar(const char *AName, int AMin, int AMax, QWidget *AParent)
{
    auto *slider = Named(new QSlider(Qt::Horizontal, AParent), AName);
    slider->setRange(AMin, AMax);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    return slider;
}

// A flat button that reads as a link ("Select all", ...).
QPushButton *LinkButton(const char *AName, const char *AText, QWidget *AParent)
{
    auto *button = Named(new QPushButton(QString::fromUtf8(AText), AParent), AName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // A dynamic property distinguishes these from ordinary push buttons, since the class is the
    // same and only the appearance differs.
    button->setProperty("link", true);
    // The underline is added to a copy of the button's current font, which keeps its family and
    // size.
    QFont font = button->font();
    font.setUnderline(true);
    button->setFont(font);
    return button;
}

// Takes QString arguments, unlike the other helpers, because the Sounds tab composes its object
// names at run time and the captions are symbols outside Latin-1. The fixed size suits a single
// character.
QToolButton *SmallButton(const QString &AName, const QString &AText, QWidget *AParent)
{
    auto *button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setText(AText);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(26, 24);
    return button;
}

// Returns an empty named page without adding it to the tab widget. CreateControls does that once
// the page has been filled, and the order of the addTab calls there sets the order of the tabs.
QWidget *Page(const char *AName, QTabWidget *APages)
{
    auto *page = Named(new QWidget(APages), AName);
    return page;
}

} // namespace

// Builds the whole window once: the tab widget on top and the button panel beneath it. Each Create
// method fills the form's member pointers as it goes, so code that reads or sizes those controls
// may run only after this method.
void TSettingsForm::CreateControls()
{
    auto *root = new QVBoxLayout(Body());
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Pages has to exist before the first Create call, because every page is constructed as its
    // child.
    Pages = Named(new QTabWidget(Body()), "Pages");
    Pages->setDocumentMode(false);
    Pages->addTab(CreateGeneralTab(), QStringLiteral("General"));
    Pages->addTab(CreateScanTab(), QStringLiteral("Scan settings"));
    Pages->addTab(CreateLoggingTab(), QStringLiteral("Logging"));
    Pages->addTab(CreateIgnoreListTab(), QStringLiteral("Ignore list"));
    Pages->addTab(CreateSoundsTab(), QStringLiteral("Sounds"));
    Pages->addTab(CreateSupportTab(), QStringLiteral("Support"));
    auto *pagesBox = new QVBoxLayout;
    // There is no bottom margin because the button panel brings its own 10 pixels at the top;
    // adding one here would double the gap.
    pagesBox->setContentsMargins(10, 10, 10, 0);
    pagesBox->addWidget(Pages);
    // The stretch gives extra height to the tabs, while the panel added next keeps its natural
    // height at the bottom edge.
    root->addLayout(pagesBox, 1);
    root->addWidget(CreateButtonPanel());
}

// Lays out a row with language and unit, the checkboxes, and two group boxes of equal width. The
// language list stays empty and no value is set here, so both have to be supplied after the
// controls exist.
QWidget *TSettingsForm::CreateGeneralTab()
{
    QWidget *page = Page("tsGeneral", Pages);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(14, 12, 14, 10);
    column->setSpacing(5);

    auto *top = new QHBoxLayout;
    auto *lbLanguage = Label("lbLanguage", QStringLiteral("Language"), page);
    cbLanguage = Named(new QComboBox(page), "cbLanguage");
    cbLanguage->setMinimumWidth(160);
    // The buddy link passes keyboard focus from the label to the list when the label's text has a
    // mnemonic.
    lbLanguage->setBuddy(cbLanguage);
    auto *lbFileSizeUnit = Label("lbFileSizeUnit", QStringLiteral("Display file size in"), page);
    cbFileSizeUnit = Named(new QComboBox(page), "cbFileSizeUnit");
    // The position in this list is the only thing that tells the units apart, as the items carry
    // no data. Index 0 is bytes, 1 kilobytes and 2 megabytes.
    cbFileSizeUnit->addItems({QStringLiteral("Bytes (B)"), QStringLiteral("Kilobytes (Kb)"),
                              QStringLiteral("Megabytes (Mb)")});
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

    chkCheckUpdates = CheckBox("chkCheckUpdates", "Check for updates on startup", page);
    chkMaximizeOnStartup = CheckBox("chkMaximizeOnStartup", "Maximize window on startup", page);
    chkDisableProtection = CheckBox(
        "chkDisableProtection",
        "Disable protection against accidental deletion of all files in a group of duplicates", page);
    chkPreventLogoff =
        CheckBox("chkPreventLogoff", "Prevent logging off Windows while Quillfen application is running", page);
    chkSafeSelection =
        CheckBox("chkSafeSelection", "Safe reverse selection (avoid selecting all elements in a group)", page);
    chkCumulativeSelection = CheckBox("chkCumulativeSelection", "Cumulative selection", page);
    chkEnableMediaDetection = CheckBox("chkEnableMediaDetection", "Enable removable media detection", page);
    chkProtectPhotosLibrary = CheckBox(
        "chkProtectPhotosLibrary",
        "Protect the Photos Library (skip its folder when scanning)", page);
    chkRemoveResolved =
        CheckBox("chkRemoveResolved", "Automatically remove resolved items from results list", page);
    // This sequence alone decides the order from top to bottom; the order of creation above
    // affects just the default tab order.
    for (QCheckBox *box : {chkCheckUpdates, chkMaximizeOnStartup, chkDisableProtection, chkPreventLogoff,
                           chkSafeSelection, chkCumulativeSelection, chkEnableMediaDetection,
                           chkProtectPhotosLibrary, chkRemoveResolved})
        column->addWidget(box);
    column->addSpacing(8);

    auto *groups = new QHBoxLayout;
    auto *appearance = Named(new QGroupBox(QStringLiteral("Appearance"), page), "grpAppearance");
    auto *themeRow = new QHBoxLayout(appearance);
    rbLight = Named(new QRadioButton(QStringLiteral("Light"), appearance), "rbLight");
    rbDark = Named(new QRadioButton(QStringLiteral("Dark"), appearance), "rbDark");
    rbOsTheme = Named(new QRadioButton(QStringLiteral("OS theme"), appearance), "rbOsTheme");
    auto *themes = new QButtonGroup(appearance);
    for (QRadioButton *rb : {rbLight, rbDark, rbOsTheme}) {
        // The buttons join the group without explicit ids, so Qt assigns negative ones. The chosen
        // theme has to be read from the buttons themselves, not from the group's checked id.
        themes->addButton(rb);
        themeRow->addWidget(rb);
    }
    themeRow->addStretch(1);
    auto *multiView = Named(new QGroupBox(QStringLiteral("MultiView"), page), "grpMultiView");
    auto *thumbRow = new QHBoxLayout(multiView);
    auto *lbThumbSize = Label("lbThumbSize", QStringLiteral("Thumbnail size:"), multiView);
    // Positions 0..14 stand for 128..1024 pixels in steps of 64.
    trkThumbSize = TrackBar("trkThumbSize", 0, 14, multiView);
    lbThumbSize->setBuddy(trkThumbSize);
    lbThumbSizePx = Label("lbThumbSizePx", QString(), multiView);
    // Sized for the text at the last position, 14, where 128 + 14 * 64 gives 1024. With that room
    // reserved, the slider does not change length while it is dragged.
    lbThumbSizePx->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("1024x1024 px")) + 6);
    thumbRow->addWidget(lbThumbSize);
    thumbRow->addWidget(trkThumbSize, 1);
    thumbRow->addWidget(lbThumbSizePx);
    groups->addWidget(appearance, 1);
    groups->addWidget(multiView, 1);
    column->addLayout(groups);
    column->addStretch(1);
    return page;
}

// Puts the three comparison sliders in a box across the top, with the scan switches on the left
// below it and the file type list on the right. The slider captions start empty because they are
// to show values, and the list starts without any type boxes.
QWidget *TSettingsForm::CreateScanTab()
{
    QWidget *page = Page("tsScanOptions", Pages);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(8);

    auto *comparison = Named(
        new QGroupBox(QStringLiteral("Image Comparison: Fine-tune the scan algorithm to get better scan results"), page),
        "grpImageComparison");
    auto *tracks = new QGridLayout(comparison);
    tracks->setHorizontalSpacing(18);
    txtBitmapSize = Label("txtBitmapSize", QString(), comparison);
    // Positions 0..6 stand for 32..128 pixels in steps of 16.
    trkCompareImageSize = TrackBar("trkCompareImageSize", 0, 6, comparison);
    txtAnalysisDepth = Label("txtAnalysisDepth", QString(), comparison);
    trkAnalysisDepth = TrackBar("trkAnalysisDepth", 1, 5, comparison);
    txtSimilarityThreshold = Label("txtSimilarityThreshold", QString(), comparison);
    trkSimilarityThreshold = TrackBar("trkSimilarityThreshold", 20, 100, comparison);
    // The range of 20 to 100 has 81 positions, so the defaults of TrackBar would be too fine. A
    // page step moves by 5, and ticks at every tenth value leave nine marks, from 20 to 100.
    trkSimilarityThreshold->setPageStep(5);
    trkSimilarityThreshold->setTickInterval(10);
    // Pairs each caption with its slider so that one loop can place both: pair i goes to column i,
    // with the caption in row 0 and the slider in row 1. Equal column stretch makes the three
    // sliders the same width.
    const std::pair<QLabel *, QSlider *> bars[] = {{txtBitmapSize, trkCompareImageSize},
                                                   {txtAnalysisDepth, trkAnalysisDepth},
                                                   {txtSimilarityThreshold, trkSimilarityThreshold}};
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
    chkScanSubfolders = CheckBox("chkScanSubfolders", "Scan subfolders", page);
    chkSkipHidden = CheckBox("chkSkipHidden", "Skip hidden objects", page);
    chkUseEmbeddedThumbnails = CheckBox("chkUseEmbeddedThumbnails", "Analyze embedded thumbnails", page);
    chkUseGrayscale = CheckBox("chkUseGrayscale", "Use grayscale comparison", page);
    chkRemoveEmptyFolders = CheckBox("chkRemoveEmptyFolders", "Remove empty folders", page);
    chkEnableRotation = CheckBox("chkEnableRotation", "Analyze image rotation (ignore EXIF)", page);
    chkSkipCloudSynced = CheckBox("chkSkipCloudSynced", "Skip cloud-synced files (don't download on access)", page);
    for (QCheckBox *box : {chkScanSubfolders, chkSkipHidden, chkUseEmbeddedThumbnails, chkUseGrayscale,
                           chkRemoveEmptyFolders, chkEnableRotation, chkSkipCloudSynced})
        switches->addWidget(box);
    // Takes up the spare height below the switches, which would otherwise be spread between them
    // when the file type box is taller.
    switches->addStretch(1);
    lower->addLayout(switches);

    auto *types = Named(new QGroupBox(QStringLiteral("Search for duplicate images of the following types:"), page),
                        "grpFileTypes");
    auto *typesColumn = new QVBoxLayout(types);
    sbFileTypes = Named(new QScrollArea(types), "sbFileTypes");
    // Lets the scroll area resize its content to the viewport width and to the height its layout
    // needs, so boxes added later become visible without resizing the canvas by hand.
    sbFileTypes->setWidgetResizable(true);
    sbFileTypes->setFrameShape(QFrame::StyledPanel);
    auto *canvas = Named(new QWidget(sbFileTypes), "sbFileTypesContent");
    auto *boxes = new QVBoxLayout(canvas);
    boxes->setContentsMargins(6, 1, 6, 4);
    boxes->setSpacing(1);
    // The stretch is the layout's first item and pushes the boxes upwards. A type box therefore
    // has to be inserted before it; one appended after it would land at the bottom.
    boxes->addStretch(1);
    sbFileTypes->setWidget(canvas);
    // The boxes sit on the tab's own background, where their indicators
    // stand out in either theme.
    sbFileTypes->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, because QScrollArea switches automatic background filling on
    // for the widget it receives. Called earlier, this setting would be lost.
    canvas->setAutoFillBackground(false);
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
    // The type box gets the spare width, while the column of switches stays as wide as its longest
    // caption.
    lower->addWidget(types, 1);
    column->addLayout(lower, 1);
    return page;
}

// Stacks the level slider with its four captions, the log directory row and the automatic deletion
// row. The slider position doubles as the index into lbLogLevels, so position 0 belongs to
// "Disable logging" and 3 to "All messages".
QWidget *TSettingsForm::CreateLoggingTab()
{
    QWidget *page = Page("tsLogging", Pages);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(14, 12, 14, 10);
    column->setSpacing(8);

    auto *lbLogLevel = Label("lbLogLevel", QStringLiteral("Logging level:"), page);
    trkLogLevel = TrackBar("trkLogLevel", 0, 3, page);
    lbLogLevel->setBuddy(trkLogLevel);
    column->addWidget(lbLogLevel);
    // Six equal columns put the middle labels' centres under the ticks at
    // one and two thirds; the end labels keep to the bar's ends.
    auto *levels = new QGridLayout;
    levels->setContentsMargins(0, 0, 0, 0);
    levels->setHorizontalSpacing(0);
    // The slider spans all six columns, so fractions of its length can be matched to column
    // borders in the row below.
    levels->addWidget(trkLogLevel, 0, 0, 1, 6);
    const char *names[] = {"lbLogNone", "lbLogErrors", "lbLogWarnings", "lbLogAll"};
    const char *texts[] = {"Disable logging", "Error messages only", "Warnings + Error messages", "All messages"};
    // Each pair is the first column and the number of columns spanned. {1, 2} covers columns 1 and
    // 2, whose centre is at 2/6, or one third, matching position 1 of 3; {3, 2} is centred at 4/6,
    // matching position 2.
    const int columns[][2] = {{0, 1}, {1, 2}, {3, 2}, {5, 1}};
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignRight};
    for (int i = 0; i < 4; ++i) {
        lbLogLevels[i] = Label(names[i], QString::fromLatin1(texts[i]), page);
        levels->addWidget(lbLogLevels[i], 1, columns[i][0], 1, columns[i][1], aligns[i]);
    }
    // Equal stretch is what keeps the columns the same width. Without it they would follow the
    // caption lengths and the middle labels would drift away from their ticks.
    for (int c = 0; c < 6; ++c)
        levels->setColumnStretch(c, 1);
    column->addLayout(levels);
    column->addSpacing(10);

    auto *logDir = Named(new QGroupBox(QStringLiteral(" Log directory "), page), "grpLogDirectory");
    auto *dirRow = new QHBoxLayout(logDir);
    edLogDir = Named(new QLineEdit(logDir), "edLogDir");
    sbLogDir = SmallButton(QStringLiteral("sbLogDir"), QStringLiteral("\u2026"), logDir);
    btnOpenLogs = Named(new QPushButton(QStringLiteral("Open Logs"), logDir), "btnOpenLogs");
    dirRow->addWidget(edLogDir, 1);
    dirRow->addWidget(sbLogDir);
    dirRow->addSpacing(8);
    dirRow->addWidget(btnOpenLogs);
    column->addWidget(logDir);

    auto *autoDelete = new QHBoxLayout;
    // With no spacing of its own, the row takes the gap between the checkbox and the spin box from
    // the fixed width set in LayoutAutoDeleteRow.
    autoDelete->setSpacing(0);
    chkAutoDelete = CheckBox("chkAutoDelete", "Automatically delete log files older than", page);
    DaysSpin = Named(new QSpinBox(page), "DaysSpin");
    // QSpinBox limits values to its range, so a stored number above 365 would show as 365 and a
    // negative one as 0.
    DaysSpin->setRange(0, 365);
    DaysSpin->setMinimumWidth(70);
    lbDays = Label("lbDays", QStringLiteral("days"), page);
    autoDelete->addWidget(chkAutoDelete);
    autoDelete->addWidget(DaysSpin);
    autoDelete->addSpacing(10);
    autoDelete->addWidget(lbDays);
    autoDelete->addStretch(1);
    column->addLayout(autoDelete);
    column->addStretch(1);
    return page;
}

// Stacks the explanation, the warning, the row of buttons and the list. The four buttons receive
// their widths later, in SizeButtonsToCaptions, since those depend on the translated captions.
QWidget *TSettingsForm::CreateIgnoreListTab()
{
    QWidget *page = Page("tsIgnoreList", Pages);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(14, 12, 14, 10);
    column->setSpacing(8);
    lbIgnoreInfo = Label("lbIgnoreInfo",
                         QStringLiteral("This exclusion list overrides any other options and is intended to prevent "
                                        "Quillfen from performing any operations inside the folders (scan, rename, "
                                        "move or delete files, etc.)"),
                         page);
    lbIgnoreWarning = Label(
        "lbIgnoreWarning",
        QStringLiteral("WARNING: Do NOT modify this list until you are 100% sure you know what you are doing."), page);
    for (QLabel *text : {lbIgnoreInfo, lbIgnoreWarning}) {
        // Wrapping lets these long sentences break within the page; unwrapped, they would force
        // the whole window to be at least as wide as the longest one.
        text->setWordWrap(true);
        column->addWidget(text);
    }
    QFont bold = lbIgnoreWarning->font();
    bold.setBold(true);
    lbIgnoreWarning->setFont(bold);

    // The buttons sit in a widget of their own with zero margins, so they line up with the left
    // edge of the texts above and the list below.
    auto *buttonPanel = Named(new QWidget(page), "pnlIgnoreButtons");
    auto *buttons = new QHBoxLayout(buttonPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    btnAdd = Named(new QPushButton(QStringLiteral("Add"), buttonPanel), "btnAdd");
    btnAddMask = Named(new QPushButton(QStringLiteral("Add mask"), buttonPanel), "btnAddMask");
    btnRemove = Named(new QPushButton(QStringLiteral("Remove"), buttonPanel), "btnRemove");
    btnClear = Named(new QPushButton(QStringLiteral("Clear"), buttonPanel), "btnClear");
    for (QPushButton *b : {btnAdd, btnAddMask, btnRemove, btnClear})
        buttons->addWidget(b);
    buttons->addStretch(1);
    column->addWidget(buttonPanel);
    lbIgnoreList = Named(new QListWidget(page), "lbIgnoreList");
    // At most one row can be selected, which matches a Remove button that speaks of a single
    // folder.
    lbIgnoreList->setSelectionMode(QAbstractItemView::SingleSelection);
    lbIgnoreList->setSpacing(1);
    column->addWidget(lbIgnoreList, 1);
    return page;
}

// Builds three identical rows, one for each scan step, followed by a line for playback errors. The
// row number is the common index: edSounds, btnSoundClear, btnSoundBrowse, lblPlay and lblStop
// with the same index belong to the same step.
QWidget *TSettingsForm::CreateSoundsTab()
{
    QWidget *page = Page("tsSounds", Pages);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(14, 12, 14, 10);
    auto *group = Named(new QGroupBox(QStringLiteral("Sound notifications"), page), "grpSounds");
    auto *groupColumn = new QVBoxLayout(group);
    groupColumn->setSpacing(10);
    auto *intro = Label("lbSoundsInfo",
                        QStringLiteral("Please specify the music files to be played when the steps below are completed"),
                        group);
    intro->setWordWrap(true);
    groupColumn->addWidget(intro);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    // Both arrays run in parallel, so a caption and its edit name must stay at the same position.
    const char *rows[] = {"Directory scanning", "File processing", "Scan complete"};
    const char *edits[] = {"edDirScan", "edProcessing", "edScanDone"};
    for (int r = 0; r < 3; ++r) {
        // Dropping the leading "ed" leaves a base for the other names in the row: "edDirScan"
        // gives "DirScan", and from it "lbDirScan", "btnClearDirScan" and "lblPlayDirScan". A new
        // edit name needs that two-letter prefix too.
        const QString base = QString::fromLatin1(edits[r]).mid(2);
        auto *label = new QLabel(QString::fromLatin1(rows[r]), group);
        label->setObjectName(QStringLiteral("lb") + base);
        edSounds[r] = Named(new QLineEdit(group), edits[r]);
        label->setBuddy(edSounds[r]);
        btnSoundClear[r] = SmallButton(QStringLiteral("btnClear") + base, QStringLiteral("\u2715"), group);
        btnSoundBrowse[r] = SmallButton(QStringLiteral("btnBrowse") + base, QStringLiteral("\u2026"), group);
        lblPlay[r] = SmallButton(QStringLiteral("lblPlay") + base, QStringLiteral("\u25BA"), group);
        lblStop[r] = SmallButton(QStringLiteral("lblStop") + base, QStringLiteral("\u25A0"), group);
        lblPlay[r]->setAutoRaise(true);
        lblStop[r]->setAutoRaise(true);
        // Nothing is playing when the form is built, so Stop starts disabled and has to be enabled
        // when playback begins.
        lblStop[r]->setEnabled(false);
        grid->addWidget(label, r, 0);
        grid->addWidget(edSounds[r], r, 1);
        grid->addWidget(btnSoundClear[r], r, 2);
        grid->addWidget(btnSoundBrowse[r], r, 3);
        grid->addWidget(lblPlay[r], r, 4);
        grid->addWidget(lblStop[r], r, 5);
    }
    // Only the column with the edits stretches, so long paths get the spare width and the small
    // buttons stay together at the right.
    grid->setColumnStretch(1, 1);
    groupColumn->addLayout(grid);
    txtPlayError = Label("txtPlayError", QString(), group);
    txtPlayError->setWordWrap(true);
    // Shows the message literally. With automatic detection, a text containing angle brackets
    // could be taken for markup and displayed wrongly.
    txtPlayError->setTextFormat(Qt::PlainText);
    groupColumn->addWidget(txtPlayError);
    groupColumn->addStretch(1);
    column->addWidget(group, 1);
    return page;
}

// Holds a text with links, a button with a busy bar beside it, and a label for a file name. Both
// labels start empty and the bar starts hidden, so the tab depends on later code to fill and show
// them.
QWidget *TSettingsForm::CreateSupportTab()
{
    QWidget *page = Page("tsSupport", Pages);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(14, 14, 14, 10);
    column->setSpacing(12);
    lbSupport = Label("lbSupport", QString(), page);
    lbSupport->setWordWrap(true);
    lbSupport->setTextFormat(Qt::RichText);
    lbSupport->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label does not open links by itself; a click or key press emits linkActivated instead,
    // which leaves the response to the form.
    lbSupport->setOpenExternalLinks(false);
    column->addWidget(lbSupport);
    auto *row = new QHBoxLayout;
    btnPrepareData = Named(new QPushButton(QStringLiteral("Prepare data"), page), "btnPrepareData");
    btnPrepareData->setMinimumWidth(140);
    AniIndicator = Named(new QProgressBar(page), "AniIndicator");
    // A range from 0 to 0 puts the bar in Qt's busy mode, which shows movement without a
    // percentage. It suits work whose length is not known beforehand.
    AniIndicator->setRange(0, 0);
    AniIndicator->setTextVisible(false);
    AniIndicator->setFixedWidth(160);
    // An explicitly hidden widget stays hidden when its window is shown, and the row leaves no
    // space for it until it is made visible.
    AniIndicator->hide();
    row->addWidget(btnPrepareData);
    row->addSpacing(10);
    row->addWidget(AniIndicator);
    row->addStretch(1);
    column->addLayout(row);
    txtFileName = Label("txtFileName", QString(), page);
    txtFileName->setWordWrap(true);
    // Plain text keeps special characters in a file name as they are, and the selection flag set
    // next lets the user copy the name.
    txtFileName->setTextFormat(Qt::PlainText);
    txtFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(txtFileName);
    column->addStretch(1);
    return page;
}

// Keeps Restore Defaults at the left and OK and Cancel at the right, with the stretch between
// them. The panel lies outside the tab widget, so the buttons remain in view whichever tab is
// open.
QWidget *TSettingsForm::CreateButtonPanel()
{
    auto *panel = Named(new QWidget(Body()), "pnlButtons");
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(10, 10, 10, 10);
    btnDefaults = Named(new QPushButton(QStringLiteral("Restore Defaults"), panel), "btnDefaults");
    btnOK = Named(new QPushButton(QStringLiteral("OK"), panel), "btnOK");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), panel), "btnCancel");
    // As the default button, OK is pressed by Enter when the focused control does not use that key
    // itself.
    btnOK->setDefault(true);
    for (QPushButton *b : {btnOK, btnCancel})
        b->setMinimumWidth(90);
    row->addWidget(btnDefaults);
    row->addStretch(1);
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    return panel;
}

// "Restore Defaults" is at least 124 wide; each ignore-list button is as
// wide as its caption and 30 more; the auto-delete box as wide as its text
// and 34 more (the indicator and its gap), so "days" follows the spin box.
void TSettingsForm::SizeButtonsToCaptions()
{
    // Measures with the widget's own font, since a style or theme may give a button another font
    // than the form has.
    const auto textWidth = [](const QWidget *w, const QString &text) {
        return QFontMetrics(w->font()).horizontalAdvance(text);
    };
    // A caption 90 pixels wide needs 110 with its padding and so gets 124, while one of 150 gets
    // 170. The widths are fixed, so this method has to run again after a change of language or
    // font.
    btnDefaults->setFixedWidth(std::max(124, textWidth(btnDefaults, btnDefaults->text()) + 20));
    for (QPushButton *b : {btnAdd, btnAddMask, btnRemove, btnClear})
        b->setFixedWidth(textWidth(b, b->text()) + 30);
    LayoutAutoDeleteRow();
}

// Recomputes the width of the automatic deletion box from its current caption. It can be called by
// itself, but the caption must already be in its final language.
void TSettingsForm::LayoutAutoDeleteRow()
{
    const int width = QFontMetrics(chkAutoDelete->font()).horizontalAdvance(chkAutoDelete->text()) + 34;
    // The style's own minimum wins when it needs more than the 34 pixels allowed. A caption of 250
    // gives 284; if the style asks for 290, the box gets 290 and its text is not clipped.
    chkAutoDelete->setFixedWidth(std::max(width, chkAutoDelete->minimumSizeHint().width()));
}
