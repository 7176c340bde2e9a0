// The preview pane under the grid and the tree (the selected pair side by
// side with its similarity, the swap button and the buttons shown over a
// picture) and the large image of the theatre view.
//
// The files to show are resolved here, on the main thread, from the current
// selection; the preview loader decodes them on its one worker. Every
// request gets a new generation, and an answer is shown only when it is the
// answer to the last request and the selection still resolves to the same
// files, so a slow old preview never overwrites the current one and a list
// change never shows another pair.
#include "ui/uResultsPage.h"

#include "dialogs/Delete.h"
#include "dialogs/MoveTo.h"
#include "engine/uScanEngine.h"
#include "foundation/Common.AppLog.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uControlUtils.h"
#include "ui/uBusyIndicator.h"
#include "ui/uEngineBridge.h"
#include "ui/uMultiView.h"
#include "ui/uPreviewImage.h"
#include "ui/uResultSorting.h"
#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"

#include <QCursor>
#include <QEvent>
#include <QBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QTimer>
#include <QToolButton>

#include <exception>

namespace {

// Space between the hover buttons and the picture's lower edge.
constexpr int kOperationsMargin = 10;

TPreviewImage *AsPreviewImage(QWidget *AWidget) { return qobject_cast<TPreviewImage *>(AWidget); }

// The round swap button: white arrows on a blue ball.
QString SwapStyle()
{
    return QStringLiteral(
        "#elSwap { border-radius: 22px; border: 1px solid #2A5FB8; "
        "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5B9BFF, stop:1 #2F6FD6); color: white; }"
        "#elSwap:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #76ABFF, stop:1 #3F7FE6); }"
        "#elSwap:pressed { background: #2A5FB8; }"
        "#elSwap:disabled { background: #8A8F98; border-color: #767B84; }");
}

QString OperationsStyle()
{
    return QStringLiteral("#ltOperations { background: rgba(0, 0, 0, 150); border-radius: 8px; }"
                          "#ltOperations QToolButton { background: transparent; border: none; padding: 6px; "
                          "border-radius: 6px; color: white; }"
                          "#ltOperations QToolButton:hover { background: rgba(255, 255, 255, 60); }"
                          "#ltOperations QToolButton:disabled { color: rgba(255, 255, 255, 90); }");
}

} // namespace

TPreviewDecoder &TResultsPage::PreviewDecoder()
{
    static TPreviewDecoder decoder;
    return decoder;
}

void TResultsPage::ConnectPreview(TEngineBridge &ABridge)
{
    FPreviewLoader = new TPreviewLoader(this, PreviewDecoder());
    connect(FPreviewLoader, &TPreviewLoader::previewDelivered, this, &TResultsPage::ApplyPreview);
    connect(PreviewWaitTimer, &QTimer::timeout, this, &TResultsPage::PreviewWaitTimerTimer);
    // Each asks in a dialog first: queued, so a screen reader's press returns.
    connect(elSwap, &QToolButton::clicked, this, &TResultsPage::elSwapClick, Qt::QueuedConnection);
    connect(btnOperMove, &QToolButton::clicked, this, &TResultsPage::btnOperMoveClick, Qt::QueuedConnection);
    connect(btnOperDelete, &QToolButton::clicked, this, &TResultsPage::btnOperDeleteClick, Qt::QueuedConnection);
    connect(btnOperShow, &QToolButton::clicked, this, &TResultsPage::btnOperShowClick);
    for (QLabel *label : {imgPreviewLeft, imgPreviewRight})
        if (TPreviewImage *image = AsPreviewImage(label)) {
            connect(image, &TPreviewImage::mouseEntered, this, [this, image] { imgPreviewMouseEnter(image); });
            connect(image, &TPreviewImage::mouseLeft, this, [this, image] { imgPreviewMouseLeave(image); });
        }
    auto translate = [this] {
        elSwap->setToolTip(Translate(QStringLiteral("Swap images")));
        btnOperMove->setToolTip(Translate(QStringLiteral("Move")));
        btnOperDelete->setToolTip(Translate(QStringLiteral("Delete")));
        btnOperShow->setToolTip(Translate(QStringLiteral("Show in folder")));
    };
    translate();
    connect(&ABridge, &TEngineBridge::translationsUpdated, this, translate);
    // The picture above the pair's similarity; its ink follows the theme.
    imgSimilarity = new QLabel(txtSimilarityValue->parentWidget());
    imgSimilarity->setObjectName(QStringLiteral("imgSimilarity"));
    imgSimilarity->setAccessibleName(QStringLiteral("Similarity"));
    imgSimilarity->setAlignment(Qt::AlignCenter);
    if (auto *column = qobject_cast<QBoxLayout *>(txtSimilarityValue->parentWidget()->layout()))
        column->insertWidget(column->indexOf(txtSimilarityValue), imgSimilarity, 0, Qt::AlignHCenter);
    LoadSimilarityPicture();
    elSwap->setFixedSize(44, 44);
    elSwap->setIconSize(QSize(24, 24));
    elSwap->setCursor(Qt::PointingHandCursor);
    elSwap->setStyleSheet(SwapStyle());
    ltOperations->setAttribute(Qt::WA_StyledBackground);
    ltOperations->setStyleSheet(OperationsStyle());
    for (QToolButton *b : {btnOperMove, btnOperDelete, btnOperShow})
        b->setIconSize(QSize(22, 22));
    // A sharp picture for the new size once resizing pauses (the shown one
    // is scaled meanwhile).
    FPreviewResizeTimer = new QTimer(this);
    FPreviewResizeTimer->setObjectName(QStringLiteral("PreviewResizeTimer"));
    FPreviewResizeTimer->setSingleShot(true);
    FPreviewResizeTimer->setInterval(60);
    connect(FPreviewResizeTimer, &QTimer::timeout, this, [this] {
        if (FActive)
            UpdatePreview();
    });
    imgPreviewLeft->installEventFilter(this);
    TheatreImage->installEventFilter(this);
}

void TResultsPage::LoadSimilarityPicture()
{
    // Made after the first theme was applied; reloaded on every switch.
    if (!imgSimilarity)
        return;
    QPixmap picture;
    TBitmapHelper::LoadFromResource(picture, ThemeColors().Dark ? QStringLiteral("SimilarityProgress_b")
                                                                : QStringLiteral("SimilarityProgress_w"));
    imgSimilarity->setPixmap(picture);
}

// --- the request -------------------------------------------------------------------

void TResultsPage::SelectedPreviewFiles(IFilePtr &ALeft, IFilePtr &ARight) const
{
    ALeft.reset();
    ARight.reset();
    switch (CurrentView()) {
    case cvGrid:
        if (const TFilePair *pair = FGridModel->PairAt(ResultsGrid->SelectedRow())) {
            ALeft = pair->first;
            ARight = pair->second;
        }
        break;
    case cvTree:
        ARight = FTreeModel->FileAt(ResultsTree->SelectedRow());
        break;
    case cvMulti:
    case cvTheatre:
        if (const TMultiView *thumbs = Thumbnails())
            ARight = thumbs->CurrentFile();
        break;
    default:
        break;
    }
    // The tree and the tiles show a file beside its original; an original
    // is shown on both sides.
    if (ARight && !ALeft)
        ALeft = ARight->GetOriginal() ? ARight->GetOriginal() : ARight;
}

void TResultsPage::UpdatePreview()
{
    if (!FPreviewLoader)
        return;
    const TCurrentView view = CurrentView();
    const bool theatre = view == cvTheatre;
    IFilePtr left, right;
    SelectedPreviewFiles(left, right);

    // An original is 100 % itself; a duplicate shows what its original's map
    // holds for it.
    txtSimilarityValue->setText(
        right ? QString::number(left == right ? 100 : PairSimilarity({left, right})) + QLatin1Char('%') : QString());

    const bool pending = right && (view == cvGrid || view == cvTree || theatre);
    auto *leftImage = AsPreviewImage(imgPreviewLeft);
    auto *rightImage = AsPreviewImage(imgPreviewRight);
    auto *theatreImage = AsPreviewImage(TheatreImage);
    // What shows now stays while the same files are asked for again (a
    // resize, a refresh); anything else is cleared at once, so a picture
    // never stands beside another file's name.
    bool cleared = false;
    if (theatre) {
        if (!pending || theatreImage->File() != right) {
            theatreImage->ClearPicture();
            cleared = true;
        }
    } else if (!pending || leftImage->File() != left || rightImage->File() != right) {
        if (FOperationsHost == leftImage || FOperationsHost == rightImage)
            HideOperations();
        leftImage->ClearPicture();
        rightImage->ClearPicture();
        txtPreviewInfoLeft->clear();
        txtPreviewInfoRight->clear();
        cleared = true;
    }
    if (!theatre) {
        txtPreviewFileNameLeft->setText(pending ? left->GetDisplayName() : QString());
        txtPreviewFileNameRight->setText(pending ? right->GetDisplayName() : QString());
    }

    ++FPreviewGeneration;
    FPreviewLeft = pending && !theatre ? left : nullptr;
    FPreviewRight = pending ? right : nullptr;
    if (!pending || view == cvMulti) {
        PreviewWaitTimer->stop();
        ShowPreviewBusy(false);
        FPreviewLoader->Cancel();
        return;
    }
    if (cleared && !PreviewWaitTimer->isActive())
        PreviewWaitTimer->start();

    TPreviewRequest request;
    request.Generation = FPreviewGeneration;
    request.Size = theatre ? theatreImage->PictureSize() : leftImage->PictureSize();
    request.Files = theatre ? std::vector<IFilePtr>{right} : std::vector<IFilePtr>{left, right};
    try {
        request.Scanner = ScanEngine().CurrentScannerPtr();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to update preview for selected file"), e);
    }
    FPreviewLoader->Request(std::move(request));
}

// --- the answer --------------------------------------------------------------------

void TResultsPage::ApplyPreview(quint64 AGeneration, const TPreviewPictures &APictures)
{
    if (AGeneration != FPreviewGeneration)
        return;
    try {
        PreviewWaitTimer->stop();
        ShowPreviewBusy(false);
        const bool theatre = CurrentView() == cvTheatre;
        IFilePtr left, right;
        SelectedPreviewFiles(left, right);
        if (theatre) {
            if (!right || right != FPreviewRight || FPreviewLeft || APictures.size() != 1)
                return;
            auto *image = AsPreviewImage(TheatreImage);
            image->SetPicture(APictures[0].Image);
            image->setToolTip(APictures[0].Details);
            image->SetFile(right);
            return;
        }
        if (!right || left != FPreviewLeft || right != FPreviewRight || APictures.size() != 2)
            return;
        const std::pair<TPreviewImage *, QLabel *> sides[] = {{AsPreviewImage(imgPreviewLeft), txtPreviewInfoLeft},
                                                               {AsPreviewImage(imgPreviewRight), txtPreviewInfoRight}};
        const IFilePtr files[] = {left, right};
        for (int i = 0; i < 2; ++i) {
            const TPreviewPicture &picture = APictures[i];
            sides[i].first->SetPicture(picture.Image);
            sides[i].first->setToolTip(picture.Details);
            sides[i].first->SetFile(files[i]);
            sides[i].second->setText(picture.ShortInfo);
        }
        txtPreviewFileNameLeft->setText(left->GetDisplayName());
        txtPreviewFileNameRight->setText(right->GetDisplayName());
        // The pointer may already rest on a picture that just arrived.
        for (TPreviewImage *image : {sides[0].first, sides[1].first})
            if (image->underMouse() && !FOperationsHost)
                imgPreviewMouseEnter(image);
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Preview synchronization error"), e);
    }
}

void TResultsPage::PreviewWaitTimerTimer()
{
    PreviewWaitTimer->stop();
    if (CurrentView() == cvTheatre)
        AsPreviewImage(TheatreImage)->ClearPicture();
    ShowPreviewBusy(true);
}

void TResultsPage::ShowPreviewBusy(bool ABusy)
{
    const bool theatre = CurrentView() == cvTheatre;
    const std::pair<TBusyIndicator *, bool> indicators[] = {
        {AniIndicatorLeft, ABusy && !theatre}, {AniIndicatorRight, ABusy && !theatre}, {AniIndicatorTheatre, ABusy && theatre}};
    for (const auto &[busy, on] : indicators) {
        busy->setVisible(on);
        busy->SetRunning(on);
        if (on)
            busy->raise();
    }
}

// --- swap --------------------------------------------------------------------------

void TResultsPage::elSwapClick()
{
    const TCurrentView view = CurrentView();
    if ((view != cvGrid && view != cvTree) || !FileActionsAllowed())
        return;
    IFilePtr original, duplicate;
    if (view == cvGrid) {
        const TFilePair *pair = FGridModel->PairAt(ResultsGrid->SelectedRow());
        if (!pair)
            return;
        original = pair->first;
        duplicate = pair->second;
    } else {
        duplicate = FTreeModel->FileAt(ResultsTree->SelectedRow());
        if (!duplicate)
            return;
        original = duplicate->GetOriginal();
        if (!original) {
            TAppDialog::ShowMsgDialog(mtWarning, Translate(QStringLiteral("No duplicate selected to swap with original.")),
                                      {Translate(QStringLiteral("Ok"))}, 1, false);
            return;
        }
    }
    const int answer = TAppDialog::ShowMsgDialog(
        mtConfirmation,
        Translate(QStringLiteral("Are you sure you want to swap the original and duplicate?\nThis action will be "
                                 "applied to all pairs in the current result set.")),
        {Translate(QStringLiteral("Yes")), Translate(QStringLiteral("Cancel"))}, 2, false);
    if (answer != 1)
        return;
    try {
        ScanEngine().CurrentScanner().SwapFiles(original, duplicate);
        ScanEngine().UpdateFilter(false);
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to swap the original and the duplicate"), e);
    }
    // Both views' sorts are applied again, by the values of the files as
    // they now are: the lists hold the same file objects.
    FGridModel->Resort();
    FTreeModel->Resort();
    UpdateCurrentView();
    Q_EMIT checksChanged(false);
    UpdatePreview();
}

// --- the buttons over a picture ----------------------------------------------------

void TResultsPage::imgPreviewMouseEnter(TPreviewImage *AImage)
{
    if (!AImage || !AImage->File() || !FActive) {
        HideOperations();
        return;
    }
    IScannerPtr scanner;
    try {
        scanner = ScanEngine().CurrentScannerPtr();
    } catch (const std::exception &) {
        HideOperations();
        return;
    }
    const bool allowed = FileActionsAllowed();
    const bool exists = scanner->FileExists(AImage->File()->GetFileName());
    btnOperMove->setVisible(scanner->GetSupportedOperations().Contains(opMove));
    // A file that is gone can be neither moved, deleted nor shown.
    btnOperMove->setEnabled(allowed && exists);
    btnOperDelete->setEnabled(allowed && exists);
    btnOperShow->setEnabled(exists);
    if (ltOperations->parentWidget() != AImage)
        ltOperations->setParent(AImage);
    FOperationsHost = AImage;
    ltOperations->adjustSize();
    const QSize size = ltOperations->sizeHint();
    ltOperations->setGeometry(QRect(QPoint((AImage->width() - size.width()) / 2,
                                           AImage->height() - size.height() - kOperationsMargin),
                                    size));
    ltOperations->show();
    ltOperations->raise();
}

void TResultsPage::imgPreviewMouseLeave(TPreviewImage *AImage)
{
    // Leaving onto a button over the picture keeps the buttons.
    if (!AImage || FOperationsHost != AImage || AImage->rect().contains(AImage->mapFromGlobal(QCursor::pos())))
        return;
    HideOperations();
}

void TResultsPage::HideOperations()
{
    ltOperations->hide();
    if (ltOperations->parentWidget() != gplPreview)
        ltOperations->setParent(gplPreview);
    FOperationsHost = nullptr;
}

void TResultsPage::btnOperMoveClick()
{
    auto *image = AsPreviewImage(FOperationsHost.data());
    if (!image || !image->File())
        return;
    const IFilePtr file = image->File();
    HideOperations();
    const QString folder = TfmMoveTo::GetDestinationFolder(TSelectionInfo{});
    if (!folder.isEmpty())
        RunFileAction(opMove, file, folder);
}

void TResultsPage::btnOperDeleteClick()
{
    auto *image = AsPreviewImage(FOperationsHost.data());
    if (!image || !image->File())
        return;
    const IFilePtr file = image->File();
    HideOperations();
    // The confirmation dims the window itself while it is open.
    switch (TfmDeleteSelected::ConfirmDelete(1, QString())) {
    case cdrRecycle:
        RunFileAction(opTrash, file);
        break;
    case cdrDelete:
        RunFileAction(opDelete, file);
        break;
    case cdrCancel:
        break;
    }
}

void TResultsPage::btnOperShowClick()
{
    auto *image = AsPreviewImage(FOperationsHost.data());
    if (!image || !image->File())
        return;
    try {
        ScanEngine().CurrentScanner().ShowLocation(image->File()->GetFileName());
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to show the file in its folder"), e);
    }
}

void TResultsPage::RunFileAction(TOperation AOperation, const IFilePtr &AFile, const QString &AFolder)
{
    // The run reports like every file operation: its final progress message
    // refreshes the views and the preview and tells the user how it went
    // (the success note that can be silenced, or what failed with the way to
    // the log). It goes onto the undo stack unless it deleted permanently.
    const TStartResult started = ScanEngine().ProcessFile(AOperation, AFile, AFolder);
    if (!started.Started() && !started.Reason.isEmpty())
        TAppDialog::ShowMsgDialog(mtWarning, Translate(started.Reason), {Translate(QStringLiteral("OK"))}, 1, false);
}

// --- helpers -----------------------------------------------------------------------

TMultiView *TResultsPage::Thumbnails() const { return MultiView; }

bool TResultsPage::FileActionsAllowed() const
{
    const TScanEngine &engine = ScanEngine();
    const TScannerStatus status = engine.Status();
    return !(status >= ssScanning && status <= ssGrouping) && status != ssPaused && !engine.IsOperationRunning();
}
