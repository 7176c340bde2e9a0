// The thumbnail view (a wrapping grid of tiles) and the theatre view (one
// strip of tiles under a large image of the selected file). The tiles, their
// loader and cache live in TMultiView; the window switches and feeds it.
#include "ui/MainForm.h"

#include "engine/uScanEngine.h"
#include "ui/uMultiView.h"

#include <QLabel>

void TfmMain::ConnectMultiView()
{
    MultiView->ConnectEngine(ScanEngine().Events());
    connect(MultiView, &TMultiView::currentFileChanged, this, &TfmMain::UpdatePreview);
    // Checks made on tiles keep the shown selection rule.
    connect(MultiView, &TMultiView::checksChanged, this, &TfmMain::ShowSelectionMode);
}

void TfmMain::UpdateMulti(bool ARebuild) { MultiView->UpdateMulti(ARebuild); }

void TfmMain::UpdateMultiLayout()
{
    const TCurrentView view = CurrentView() == cvTheatre ? cvTheatre : cvMulti;
    MultiView->UpdateMultiLayout(view);
    TheatreImage->setVisible(view == cvTheatre);
    if (view == cvTheatre)
        TheatreImage->clear();
}

void TfmMain::ApplyThumbnailSize() { MultiView->ApplyThumbnailSize(); }

void TfmMain::ClearMultiView()
{
    txtSimilarityValue->clear();
    MultiView->ClearMultiView();
}

void TfmMain::ClearImageCache() { MultiView->ClearImageCache(); }
