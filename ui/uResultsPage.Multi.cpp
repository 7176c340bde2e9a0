// The thumbnail view (a wrapping grid of tiles) and the theatre view (one
// strip of tiles under a large image of the selected file). The tiles, their
// loader and cache live in TMultiView; the page switches and feeds it.
#include "ui/uResultsPage.h"

#include "engine/uScanEngine.h"
#include "ui/uMultiView.h"

#include <QLabel>

void TResultsPage::ConnectThumbnails()
{
    MultiView->ConnectLists(*FLists);
    connect(MultiView, &TMultiView::currentFileChanged, this, &TResultsPage::UpdatePreview);
    // Checks made on tiles keep the shown selection rule.
    connect(MultiView, &TMultiView::checksChanged, this, [this] { Q_EMIT checksChanged(false); });
}

void TResultsPage::UpdateMulti(bool ARebuild) { MultiView->UpdateMulti(ARebuild); }

void TResultsPage::UpdateMultiLayout()
{
    const TCurrentView view = CurrentView() == cvTheatre ? cvTheatre : cvMulti;
    MultiView->UpdateMultiLayout(view);
    TheatreImage->setVisible(view == cvTheatre);
    if (view == cvTheatre)
        TheatreImage->clear();
}

void TResultsPage::ApplyThumbnailSize() { MultiView->ApplyThumbnailSize(); }

void TResultsPage::ClearThumbnailRequests() { MultiView->ClearLoaderQueue(); }

void TResultsPage::ClearMultiView()
{
    txtSimilarityValue->clear();
    MultiView->ClearMultiView();
}

void TResultsPage::ClearImageCache() { MultiView->ClearImageCache(); }
