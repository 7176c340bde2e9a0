/*
 * Lays out a two-column setup page and keeps its left half, a picture with a selection over it, in
 * step with the scan settings of the current mode. Work starts in two places: SettingsChanged arms
 * FDelayedLoad, whose timeout may request a decode, while ChooseSourceImage requests one at once.
 * Both end in SourceLoaded or SourceFailed, where FLoadKind tells them apart, and a decoded
 * picture goes on through the FLoadSelector timer to LoadSelector. FApplyPending holds back
 * storing while a picture waits for its selection. FShownPath and FShownRaw mirror what was last
 * read from or written to the settings, so the frame's own writes do not set off a reload.
 */
#include "ui/frFragment.h"

#include "engine/uImageTypes.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/Common.PlatformUtils.Dialogs.h"
#include "foundation/widgets/uAppDialog.h"
#include "ui/uImageSelector.h"
#include "ui/uRoundedArea.h"
#include "ui/uSetupIcons.h"
#include "ui/uSourceImageView.h"
#include "ui/uTextFormat.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

constexpr int FragmentHintPixelSize = 25;
// Dynamic property holding the unshortened text of a label. The label's own text is the elided
// one, so without this copy a label that was once narrow could not get its missing characters back
// when it widens.
const char *const FullTextProperty = "qfFullText";

// Leaves the text empty: UpdateTranslations sets it, so a change of language reaches the button
// too. The icon size is a default that the caller may replace, as BuildSource does for FAddImage.
QPushButton *RowButton(const QString &AName, const QIcon &AIcon, QWidget *AParent)
{
    auto *button = new QPushButton(AParent);
    button->setObjectName(AName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(AIcon);
    button->setIconSize(QSize(20, 20));
    return button;
}

void SetButtonText(QPushButton *AButton, const QString &AText)
{
    AButton->setText(AText);
    AButton->setAccessibleName(AText);
}

void ElideLabel(QLabel *ALabel)
{
    const QString full = ALabel->property(FullTextProperty).toString();
    // Starts from the full text each time and keeps 8 pixels free: a label 200 wide elides to 192,
    // and one narrower than 8 is clamped to 0 instead of going negative. Eliding in the middle
    // keeps the end of a path, and so the file name, readable.
    ALabel->setText(ALabel->fontMetrics().elidedText(full, Qt::ElideMiddle, std::max(0, ALabel->width() - 8)));
}

} // namespace

// BuildSource has to run before the menu and selector connections, because Selector() goes through
// FView, which is made there. Initialize comes last, when the widgets, timers and connections are
// in place.
TfrFragmentSearch::TfrFragmentSearch(IScanFolders &AFolders, QWidget *AParent)
    : TfrSetupFrame(AFolders, AParent), FLoader(this)
{
    setObjectName(QStringLiteral("frFragmentSearch"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("GridPanelLayout"));
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    auto *source = new QWidget(this);
    source->setObjectName(QStringLiteral("ltSource"));
    BuildSource(source);
    grid->addWidget(source, 0, 0);

    FTarget = new TFolderListPanel({QStringLiteral("rcTarget"), QStringLiteral("lbTargetFolders"),
                                    QStringLiteral("ltDropTargetFolders"), QStringLiteral("imgAddTargetFolder"),
                                    QStringLiteral("txtAddTargetFolder"), QStringLiteral("ltAddTargetFolders"),
                                    QStringLiteral("txtAddTarget"), QStringLiteral("txtClearTarget")},
                                   THintLayout::Above, this);
    FTarget->setObjectName(QStringLiteral("ltTarget"));
    FTarget->SetTakesDrops(true);
    grid->addWidget(FTarget, 0, 1);
    // In this mode the engine's include list holds the folders to search.
    ConnectFolderPanel(FTarget, TFolderList::Include);

    // The menu offers the same two slots as the button row, so both ways change and store the
    // selection alike. The actions start without text and get it in UpdateTranslations.
    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("SelectorPopup"));
    FPopupWhole = FPopup->addAction(QString(), this, &TfrFragmentSearch::SelectWholeImage);
    FPopupWhole->setObjectName(QStringLiteral("miSelectWhole"));
    FPopupReset = FPopup->addAction(QString(), this, &TfrFragmentSearch::ResetSelection);
    FPopupReset->setObjectName(QStringLiteral("miResetSelection"));
    Selector()->SetSectorMenu(FPopup);
    // This signal is only passed on to listeners of the frame. Writing to the settings hangs on
    // selectionEdited below, so the steps of a drag do not each store a selection.
    connect(Selector(), &TImageSelector::sectorChanged, this, &TfrFragmentSearch::wholeImageSelected);
    connect(Selector(), &TImageSelector::selectionEdited, this, &TfrFragmentSearch::StoreSelection);

    connect(&FLoader, &TSourceImageLoader::loaded, this, &TfrFragmentSearch::SourceLoaded);
    connect(&FLoader, &TSourceImageLoader::failed, this, &TfrFragmentSearch::SourceFailed);
    // Starting a running QTimer restarts its interval, so a burst of SettingsChanged calls ends in
    // one DelayedLoad once the settings have been quiet for ReloadDelayMs.
    FDelayedLoad.setSingleShot(true);
    FDelayedLoad.setInterval(ReloadDelayMs);
    connect(&FDelayedLoad, &QTimer::timeout, this, &TfrFragmentSearch::DelayedLoad);
    FLoadSelector.setSingleShot(true);
    FLoadSelector.setInterval(ReloadDelayMs);
    connect(&FLoadSelector, &QTimer::timeout, this, &TfrFragmentSearch::LoadSelector);

    Initialize();
}

// Builds both faces of the area into one layout: the drop hint, and the picture with its rows.
// UpdateSourceControls shows one face at a time, which is why the hint and the view can both have
// stretch 1 and still each fill the space.
void TfrFragmentSearch::BuildSource(QWidget *AColumn)
{
    auto *column = new QVBoxLayout(AColumn);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    FSourceArea = new TRoundedArea(AColumn);
    FSourceArea->setObjectName(QStringLiteral("rcSource"));
    FSourceArea->setAcceptDrops(true);
    column->addWidget(FSourceArea, 1);
    // Empty, the area is the button that asks for the image (also from the
    // keyboard and assistive technology).
    connect(FSourceArea, &TRoundedArea::pressed, this, &TfrFragmentSearch::OpenSourceDialog);

    auto *inner = new QVBoxLayout(FSourceArea);
    inner->setContentsMargins(13, 13, 13, 8);
    inner->setSpacing(4);

    FAddImageRow = new QWidget(FSourceArea);
    FAddImageRow->setObjectName(QStringLiteral("ltAddImage"));
    auto *addRow = new QHBoxLayout(FAddImageRow);
    addRow->setContentsMargins(0, 0, 0, 0);
    FAddImage = RowButton(QStringLiteral("txtAddImage"), SetupIcons::Add(HintColor), FAddImageRow);
    FAddImage->setIconSize(QSize(17, 17));
    addRow->addWidget(FAddImage);
    addRow->addStretch(1);
    inner->addWidget(FAddImageRow);
    // Queued, so that the button has finished its own click handling before the modal dialog
    // starts a nested event loop.
    connect(FAddImage, &QPushButton::clicked, this, &TfrFragmentSearch::OpenSourceDialog, Qt::QueuedConnection);

    FDropHint = new QWidget(FSourceArea);
    FDropHint->setObjectName(QStringLiteral("ltDropImage"));
    auto *hint = new QVBoxLayout(FDropHint);
    hint->addStretch(1);
    FDropPicture = new QLabel(FDropHint);
    FDropPicture->setObjectName(QStringLiteral("imgAddImage"));
    FDropPicture->setAlignment(Qt::AlignCenter);
    hint->addWidget(FDropPicture, 0, Qt::AlignCenter);
    FDropText = new QLabel(FDropHint);
    FDropText->setObjectName(QStringLiteral("txtAddFolder"));
    FDropText->setWordWrap(true);
    FDropText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    hint->addWidget(FDropText);
    hint->addStretch(1);
    inner->addWidget(FDropHint, 1);

    FView = new TSourceImageView(FSourceArea);
    inner->addWidget(FView, 1);
    connect(FView, &TSourceImageView::resized, this, &TfrFragmentSearch::ImageResized);

    FFileName = new QLabel(FSourceArea);
    FFileName->setObjectName(QStringLiteral("lbFileName"));
    FFileName->setAlignment(Qt::AlignCenter);
    // An ignored width keeps the text from influencing the layout. Otherwise a long path would
    // widen the column, and ElideLabel, which measures the label's width, would have nothing to
    // shorten.
    FFileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    inner->addWidget(FFileName);

    FButtonRow = new QWidget(FSourceArea);
    FButtonRow->setObjectName(QStringLiteral("ltAutoCenterButtons"));
    auto *buttons = new QHBoxLayout(FButtonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    // Only this icon is set for good here; the other two take a colour that depends on the theme
    // and are made in UpdateTranslations.
    FClearSource = RowButton(QStringLiteral("txtClearSource"), SetupIcons::Clear(), FButtonRow);
    FSelectWhole = RowButton(QStringLiteral("txtSelectWhole"), QIcon(), FButtonRow);
    FReset = RowButton(QStringLiteral("txtReset"), QIcon(), FButtonRow);
    buttons->addStretch(1);
    for (QPushButton *button : {FClearSource, FSelectWhole, FReset})
        buttons->addWidget(button);
    buttons->addStretch(1);
    inner->addWidget(FButtonRow);
    connect(FClearSource, &QPushButton::clicked, this, &TfrFragmentSearch::ClearSource);
    connect(FSelectWhole, &QPushButton::clicked, this, &TfrFragmentSearch::SelectWholeImage);
    connect(FReset, &QPushButton::clicked, this, &TfrFragmentSearch::ResetSelection);
    // Filters last: they read the parts made above.
    FSourceArea->installEventFilter(this);
    FFileName->installEventFilter(this);
}

bool TfrFragmentSearch::ServesMode(int AScanMode) const { return AScanMode == smFragmentSearch; }

TImageSelector *TfrFragmentSearch::Selector() const { return FView->Selector(); }

QWidget *TfrFragmentSearch::SourceArea() const { return FSourceArea; }

bool TfrFragmentSearch::IsLoading() const
{
    // The three terms are the three stages of a reload: the wait before DelayedLoad, the decode,
    // and the wait for the layout before LoadSelector.
    return FLoader.IsPending() || FDelayedLoad.isActive() || FLoadSelector.isActive();
}

void TfrFragmentSearch::AddFolders(const QStringList &AFolders)
{
    FTarget->AddFolders(AFolders);
    // Needed for its last step, which updates the visibility of the target list after the change;
    // the source side is merely derived again from the same picture.
    UpdateSourceControls();
}

void TfrFragmentSearch::ClearFolders()
{
    FTarget->ClearFolders();
    UpdateSourceControls();
}

// Returns null while another mode is current, and the callers test for that. This is what keeps a
// late timer or decode from writing into the settings of a different mode.
TScanSettings *TfrFragmentSearch::FragmentSettings() const
{
    return IsCurrentMode() ? CurrentScanSettings() : nullptr;
}

void TfrFragmentSearch::SettingsChanged()
{
    const TScanSettings *settings = FragmentSettings();
    if (!settings)
        return;
    // The panel is emptied and refilled rather than compared, so it ends up with the order and
    // content of the stored list.
    FTarget->ClearFolders();
    FTarget->AddFolders(settings->IncludeList.Items());
    // FSourceSynced covers the first call and a mode change during a decode, when the two copies
    // say nothing about the settings. After StoreSelection the stored text equals FShownRaw, so a
    // notification about that write leaves the picture alone.
    if (!FSourceSynced || settings->SourceImageFileName != FShownPath || settings->RawSettings != FShownRaw)
        FDelayedLoad.start();
    UpdateSourceControls();
}

void TfrFragmentSearch::DelayedLoad()
{
    // Read again after the wait, since the mode may have changed since the timer was armed.
    const TScanSettings *settings = FragmentSettings();
    if (!settings)
        return;
    const QString path = settings->SourceImageFileName;
    // Must be worked out before the assignments below, which make path and FShownPath equal in
    // every case. An empty view does not count as the same picture, so a path that is equal but
    // has nothing on show is decoded again.
    const bool samePicture = FSourceSynced && path == FShownPath && !FView->IsEmpty();
    FSourceSynced = true;
    FShownPath = path;
    // Path and selection are recorded before the decode has succeeded. Further settings changes
    // with the same values then start no second request, neither while the first one runs nor
    // after it has failed.
    FShownRaw = settings->RawSettings;
    FLoadKind = TLoadKind::Reload;
    if (samePicture) {
        // Only the selection changed: no need to decode the picture again.
        FApplyPending = true;
        FLoadSelector.start();
    } else if (!path.isEmpty() && QFileInfo(ToSystemPath(path)).isFile()) {
        FApplyPending = true;
        FView->SetPicture(QImage());
        FLoader.Request(ToSystemPath(path), DecodeSize());
    } else {
        // A stored source that no longer exists: nothing to show, nothing
        // logged, the selection not applied.
        FLoader.Cancel();
        FApplyPending = false;
        FView->SetPicture(QImage());
        FFileName->setProperty(FullTextProperty, QString());
        FFileName->clear();
    }
    UpdateSourceControls();
}

// Only requests the decode. The old picture, its path and the settings stay as they are until
// SourceLoaded, so a choice that fails has nothing to undo.
void TfrFragmentSearch::ChooseSourceImage(const QString &APath)
{
    if (APath.isEmpty())
        return;
    FLoadKind = TLoadKind::Choice;
    // A waiting LoadSelector belongs to the picture about to be replaced. Run now, it would find
    // TLoadKind::Choice, skip placing the stored selection and store the current sector over it.
    FLoadSelector.stop();
    FLoader.Request(ToSystemPath(APath), DecodeSize());
}

// Common end of both kinds of load. The generation number is not used here; what matters is
// FLoadKind, which is one field for the frame and so describes the latest request.
void TfrFragmentSearch::SourceLoaded(quint64, const QString &APath, const QImage &AImage)
{
    TScanSettings *settings = FragmentSettings();
    if (!settings) {
        // The mode changed meanwhile: the next reload starts over.
        FApplyPending = false;
        FSourceSynced = false;
        return;
    }
    // Only a choice writes the path; a reload took it from the settings in the first place.
    // Copying it to FShownPath and setting FSourceSynced makes the following SettingsChanged find
    // no difference, even if no reload has run yet.
    if (FLoadKind == TLoadKind::Choice) {
        settings->SourceImageFileName = ToDisplayPath(APath);
        FShownPath = settings->SourceImageFileName;
        FSourceSynced = true;
    }
    // Set before SetPicture, so that a resize signal caused by the new picture cannot store a
    // sector that has not yet been fitted to it. LoadSelector clears it.
    FApplyPending = true;
    FView->SetPicture(AImage);
    FFileName->setProperty(FullTextProperty, ToDisplayPath(APath));
    FFileName->setToolTip(ToDisplayPath(APath));
    ElideLabel(FFileName);
    UpdateSourceControls();
    // The picture's place is known once the layout has run.
    FLoadSelector.start();
}

void TfrFragmentSearch::SourceFailed(quint64, const QString &APath, const QString &AReason)
{
    WriteLogException(QStringLiteral("Failed to load source image"),
                      std::runtime_error((AReason + QStringLiteral(": ") + ToDisplayPath(APath)).toStdString()));
    // Said in the window too: otherwise the frame just stays as it was, and
    // the user does not learn why the picture did not come.
    const QString text = FillPlaceholders(
        Translate(QStringLiteral("The picture %s cannot be opened: the file is missing, unreadable or not an image.")),
        {ToDisplayPath(APath)});
    if (FLoadKind == TLoadKind::Reload) {
        // No LoadSelector follows a failed decode, so the flag has to be cleared here.
        FApplyPending = false;
        FFileName->setProperty(FullTextProperty, text);
        FFileName->setToolTip(text);
        ElideLabel(FFileName);
        UpdateSourceControls();
        return;
    }
    // Reached by a failed choice alone. Nothing was stored for it, so the settings still name the
    // previous image.
    TAppDialog::ShowMsgDialog(mtWarning, text, {Translate(QStringLiteral("OK"))}, 1, true);
}

// The order matters: settle the layout, fit the selector to the picture, place the stored
// selection, then store what resulted. Placing the selection first would scale it to the old
// geometry.
void TfrFragmentSearch::LoadSelector()
{
    TScanSettings *settings = FragmentSettings();
    if (!settings || FView->IsEmpty()) {
        FApplyPending = false;
        return;
    }
    // Carries out a pending layout now, so the view has its final size when ResizeSelector reads
    // the picture's place. The rows shown by UpdateSourceControls may just have taken height from
    // it.
    if (QLayout *layout = FSourceArea->layout())
        layout->activate();
    FView->ResizeSelector();
    // A reload places the stored selection (scaled to this display and
    // clamped into the picture); a new picture keeps the sector as it is.
    if (FLoadKind == TLoadKind::Reload)
        Selector()->SetSelectorData(settings->RawSettings);
    // From here on ImageResized may store, since the sector now matches the picture and the
    // settings.
    FApplyPending = false;
    FLoaded = true;
    // What the selector shows is what a scan looks for: a new picture, a
    // damaged or hostile stored text, another display size.
    StoreSelection();
}

void TfrFragmentSearch::ImageResized()
{
    FView->ResizeSelector();
    // If the window is resized between SourceLoaded and LoadSelector, FApplyPending is still true
    // and nothing is stored. Without that test the sector left from the previous picture would
    // overwrite the stored selection before it was ever placed.
    if (!FView->IsEmpty() && FLoaded && !FApplyPending)
        StoreSelection();
}

void TfrFragmentSearch::StoreSelection()
{
    TScanSettings *settings = FragmentSettings();
    // With no picture the selector has nothing to measure against, so the stored text is left
    // untouched. This is also why clearing the source keeps the selection.
    if (!settings || FView->IsEmpty())
        return;
    settings->RawSettings = Selector()->SelectorData();
    // Copied back so that SettingsChanged sees no difference and does not reload what the user has
    // just drawn.
    FShownRaw = settings->RawSettings;
}

void TfrFragmentSearch::ClearSource()
{
    // The decode and the selector timer are stopped first, or a late answer would fill the view
    // again. FDelayedLoad may keep running: it finds the path emptied below and takes its branch
    // for a missing source.
    FLoader.Cancel();
    FLoadSelector.stop();
    FApplyPending = false;
    FView->SetPicture(QImage());
    FFileName->setProperty(FullTextProperty, QString());
    FFileName->clear();
    // The path and its mirror are cleared together or not at all; in another mode both stay, so
    // they still agree.
    if (TScanSettings *settings = FragmentSettings()) {
        settings->SourceImageFileName.clear();
        FShownPath.clear();
    }
    UpdateSourceControls();
}

void TfrFragmentSearch::SelectWholeImage()
{
    Selector()->SelectAll();
    // Stores directly after the change made from code. On an empty view StoreSelection returns
    // early, so the command leaves the stored text alone.
    StoreSelection();
}

void TfrFragmentSearch::ResetSelection()
{
    Selector()->ResetSelection();
    StoreSelection();
}

void TfrFragmentSearch::OpenSourceDialog()
{
    const QString current = FShownPath.isEmpty() ? QString() : QFileInfo(FShownPath).absolutePath();
    const QString chosen = QFileDialog::getOpenFileName(this, Tr(QStringLiteral("Select source image")), current,
                                                        ToFileDialogFilter(GetImageTypesFilter()));
    // A cancelled dialog returns a null string, and the frame stays as it was.
    if (!chosen.isEmpty())
        ChooseSourceImage(chosen);
}

// Only the first file counts: a.jpg followed by b.jpg is accepted and loads a.jpg, while a folder
// followed by a.jpg is refused because isFile fails on the folder.
bool TfrFragmentSearch::AcceptsSourceDrop(const QStringList &AFiles)
{
    if (AFiles.isEmpty())
        return false;
    const QFileInfo first(ToSystemPath(AFiles.first()));
    return first.isFile() && IsSupportedImageFile(AFiles.first());
}

bool TfrFragmentSearch::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FFileName && AEvent->type() == QEvent::Resize) {
        // The text follows every width change. This cannot feed back into another resize, because
        // the label's width ignores its text.
        ElideLabel(FFileName);
        return false;
    }
    if (AWatched != FSourceArea)
        return TfrSetupFrame::eventFilter(AWatched, AEvent);
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress:
        // Only an empty area acts as a button. Returning true consumes the press, so the area does
        // not also handle it and open a second dialog; with a picture loaded the press goes its
        // normal way.
        if (FView->IsEmpty() && static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton) {
            OpenSourceDialog();
            return true;
        }
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // The second callback takes the first file without a test of its own. It relies on the
        // first callback having accepted the data, which an empty list does not pass.
        return TakeDragEvent(
            AEvent, [](const TDragObject &AData) { return AcceptsSourceDrop(AData.Files); },
            [this](const TDragObject &AData) { ChooseSourceImage(AData.Files.first()); });
    default:
        return false;
    }
}

// Derives the visible face from whether the view holds a picture, so it has to be called after
// each SetPicture and not before.
void TfrFragmentSearch::UpdateSourceControls()
{
    const bool loaded = !FView->IsEmpty();
    FAddImageRow->setVisible(loaded);
    FView->setVisible(loaded);
    FFileName->setVisible(loaded);
    FButtonRow->setVisible(loaded);
    FDropHint->setVisible(!loaded);
    // Read before the area stops being pressable, as that may change its focus. A keyboard user
    // who opened the dialog from the area then lands on FAddImage, which offers the same action
    // and is already visible.
    const bool areaFocused = FSourceArea->hasFocus();
    FSourceArea->SetPressable(!loaded);
    FSourceArea->setAccessibleName(loaded ? Tr(QStringLiteral("Source image")) : Tr(QStringLiteral("Select source image")));
    if (loaded && areaFocused)
        FAddImage->setFocus(Qt::OtherFocusReason);
    FTarget->UpdateListVisibility();
}

// Sets texts and theme colours in one pass, so it serves a change of language and a change of
// theme alike. Running it repeatedly is harmless, since each value is replaced and none is added
// to.
void TfrFragmentSearch::UpdateTranslations()
{
    const bool dark = DarkTheme();
    const TSetupColors colors = TSetupColors::For(dark);
    FSourceArea->SetDarkTheme(dark);
    FTarget->SetDarkTheme(dark);

    FDropText->setText(HintHtml(Tr(QStringLiteral("Add the Source Image here")), FragmentHintPixelSize));
    FSourceArea->setAccessibleDescription(Tr(QStringLiteral("Add the Source Image here")));
    FTarget->SetAccessibleTexts(Tr(QStringLiteral("Folders to search")), Tr(QStringLiteral("Add folder...")));
    // Called from here because the accessible name of the source area depends on both the language
    // and whether a picture is loaded.
    UpdateSourceControls();
    FDropPicture->setPixmap(ThemePicture(QStringLiteral("DropImage"), QStringLiteral("DropImageDk"), THintPicture::Photo));
    // A null pixmap hides the label, so a missing picture leaves no gap above the hint text.
    FDropPicture->setVisible(!FDropPicture->pixmap().isNull());
    SetButtonText(FAddImage, Tr(QStringLiteral("Select source image")));
    SetButtonText(FClearSource, Tr(QStringLiteral("Clear")));
    SetButtonText(FSelectWhole, Tr(QStringLiteral("Select whole image")));
    SetButtonText(FReset, Tr(QStringLiteral("Reset selection")));
    FPopupWhole->setText(Tr(QStringLiteral("Select whole image")));
    FPopupReset->setText(Tr(QStringLiteral("Reset selection")));

    const QColor text = dark ? QColor(0xC6, 0xC6, 0xC6) : QColor(0x57, 0x57, 0x57);
    FSelectWhole->setIcon(SetupIcons::WholeImage(dark ? QColor(0x6F, 0xB2, 0xF0) : QColor(0x1B, 0x6E, 0xC2)));
    FReset->setIcon(SetupIcons::ResetSelection(dark ? QColor(0x6F, 0xB2, 0xF0) : QColor(0x1B, 0x6E, 0xC2)));
    // QColor::name gives the form a style sheet takes, for example #c6c6c6 for the dark text
    // colour.
    const QString buttonStyle = QStringLiteral("QPushButton { color: %1; font-size: 14px; border: none; "
                                               "padding: 2px 6px; background: transparent; }")
                                    .arg(text.name());
    for (QPushButton *button : {FClearSource, FSelectWhole, FReset})
        button->setStyleSheet(buttonStyle);
    FAddImage->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 15px; border: none; "
                                            "text-align: left; padding: 0 4px; background: transparent; }")
                                 .arg(colors.DimText.name()));
    FFileName->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(text.name()));
    const QColor menuText = dark ? QColor(0xC6, 0xC6, 0xC6) : QColor(0x3B, 0x3B, 0x3B);
    const QColor menuHover = dark ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x00, 0x00, 0x00);
    FPopup->setStyleSheet(QStringLiteral("QMenu { color: %1; } QMenu::item:selected { color: %2; }")
                              .arg(menuText.name(), menuHover.name()));

    FTarget->SetHintText(HintHtml(Tr(QStringLiteral("Add the Target Folder(s) here")), FragmentHintPixelSize));
    FTarget->SetHintPicture(ThemePicture(QStringLiteral("DropFolder_w"), QStringLiteral("DropFolder_b"), THintPicture::Folder));
    FTarget->SetAddText(Tr(QStringLiteral("Add folders")));
    FTarget->SetClearText(Tr(QStringLiteral("Clear list")));
    FTarget->SetRemoveHint(Tr(QStringLiteral("Remove folder(s)")));
}

QSize TfrFragmentSearch::DecodeSize() const
{
    // Without a screen a plain 1920 by 1080 at ratio 1 is assumed, which leads to a decode size of
    // 960 by 1080.
    const QScreen *shown = screen();
    return DecodeSizeFor(shown ? shown->availableGeometry().size() : QSize(1920, 1080),
                         shown ? shown->devicePixelRatio() : 1.0);
}

QSize TfrFragmentSearch::DecodeSizeFor(const QSize &AScreen, qreal ADevicePixelRatio)
{
    // The picture takes the left half of the frame at most, even in a window
    // that fills the screen: decoding more would only cost time.
    const QSizeF largest(AScreen.width() / 2.0, AScreen.height());
    // Turns logical into device pixels, then applies the limits. 2560 by 1440 at ratio 1.5 gives
    // 1280 by 1440, then 1920 by 2160. 5120 by 2880 at ratio 2 gives 5120 by 5760 and is cut to
    // 4096 by 4096. 400 by 300 at ratio 1 gives 200 by 300, and the width is raised to 256.
    return (largest * ADevicePixelRatio).toSize().boundedTo(QSize(4096, 4096)).expandedTo(QSize(256, 256));
}

#include "moc_frFragment.cpp"
