// The preview pane under the grid and the tree: the selected pair side by
// side with its similarity, and the large image of the theatre view.
#include "ui/MainForm.h"

#include "engine/uScanEngine.h"
#include "ui/uMultiView.h"
#include "ui/uResultSorting.h"
#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"

#include <QLabel>

void TfmMain::UpdatePreview()
{
    // Names and similarity of the selected pair; the pictures come with the
    // preview loader.
    IFilePtr left, right;
    if (CurrentView() == cvGrid) {
        if (const TFilePair *pair = FGridModel->PairAt(ResultsGrid->SelectedRow())) {
            left = pair->first;
            right = pair->second;
        }
    } else {
        const IFilePtr file = CurrentView() == cvTree ? FTreeModel->FileAt(ResultsTree->SelectedRow())
                                                      : MultiView->CurrentFile();
        if (file) {
            right = file;
            left = file->GetOriginal() ? file->GetOriginal() : file;
        }
    }
    txtPreviewFileNameLeft->setText(left ? left->GetDisplayName() : QString());
    txtPreviewFileNameRight->setText(right ? right->GetDisplayName() : QString());
    int similarity = 0;
    if (left && right)
        similarity = left == right ? 100 : PairSimilarity({left, right});
    txtSimilarityValue->setText(left && right ? QString::number(similarity) + QLatin1Char('%') : QString());
}
