// The thumbnail view (a wrapping grid of tiles) and the theatre view (one
// strip of tiles under a large image of the selected file).
#include "ui/MainForm.h"

#include "engine/uScanEngine.h"

#include <QLabel>
#include <QListView>

void TfmMain::UpdateMulti(bool ARebuild) { Q_UNUSED(ARebuild); }

void TfmMain::UpdateMultiLayout()
{
    const bool theatre = CurrentView() == cvTheatre;
    TheatreImage->setVisible(theatre);
    MultiView->setFlow(theatre ? QListView::LeftToRight : QListView::LeftToRight);
    MultiView->setWrapping(!theatre);
}

void TfmMain::ApplyThumbnailSize() {}

void TfmMain::ClearMultiView() { txtSimilarityValue->clear(); }

void TfmMain::ClearImageCache() {}
