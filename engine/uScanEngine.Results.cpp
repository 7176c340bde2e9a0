// The filter applied to the result files, the announcements of every change
// of the results, the snapshot of the selection and the current view.
//
// The window keeps the lists the views show and reads the files and pairs
// on the main thread without a lock, so every change of them is made and
// announced on the main thread too.
#include "engine/uScanEngine.h"

#include "engine/uImageFile.h"
#include "engine/uResultListing.h"
#include "engine/uSearchFilter.h"
#include "foundation/Common.MainThread.h"
#include "foundation/Common.Parallel.h"

#include <algorithm>
#include <unordered_set>

void TScanEngine::UpdateFilter(bool ADoNotify)
{
    Q_ASSERT(IsMainThread());
    AnnounceUpdate(TResultsUpdate::ruFilter, [this](TResultsUpdate &AUpdate) {
        switch (FCurrentView) {
        case cvGrid: {
            // The grid's rule marks the pairs it lists on the way; the marks
            // go with the announcement, so the list is not worked out twice.
            const TKeptItems listed = MarkListedPairs(FSearchFilter, FPairs);
            AUpdate.ListedPairs = &listed;
            EndUpdate(AUpdate);
            return;
        }
        case cvTree:
        case cvMulti:
        case cvTheatre:
            ApplyFilterToFiles(FSearchFilter, FFiles);
            break;
        case cvUnknown:
            break;
        }
    });
    if (ADoNotify)
        Q_EMIT FEvents->resultsChanged();
}

void TScanEngine::SetFilterActive(bool AActive)
{
    FSearchFilter.FActive = AActive;
    UpdateFilter(true);
}

void TScanEngine::TakeOutRemoved(const std::vector<const IFile *> &AFiles)
{
    Q_ASSERT(IsMainThread());
    // Only the grid's list is worth taking entries out of; any other view's
    // list is built again after the filter, as after any change.
    if (FCurrentView != cvGrid) {
        UpdateFilter(false);
        return;
    }
    AnnounceUpdate(TResultsUpdate::ruTakenOut, [&](TResultsUpdate &AUpdate) { AUpdate.Files = AFiles; });
}

// Counted on every core: it is read after every click on a check box.
TSelectionInfo TScanEngine::SelectionInfo()
{
    struct TPart {
        TSelectionInfo Info;
        bool NameTaken = false;
    };
    const TPart all = ParallelReduce(
        int(FFiles.size()), TPart{},
        [this](TPart &APart, int AIndex) {
            IFile &f = *FFiles[size_t(AIndex)];
            TSelectionInfo &info = APart.Info;
            const bool checked = f.GetIsChecked();
            if (checked) {
                ++info.SelectedCount;
                info.SelectedSize += f.GetFileSize();
                if (!APart.NameTaken) {
                    info.FileName = f.GetFileName();
                    APart.NameTaken = true;
                }
            }
            if (f.HasOriginal())
                return;
            if (checked)
                info.IsAnyOriginalSelected = true;
            if (EveryFileResolved(f) || (!checked && !f.GetResolved()))
                return;
            // The operation about to run would leave this group without a file.
            if (!f.GetSimilarImages().IsEmpty() && EverySimilarCheckedOrResolved(f))
                info.IsDangerous = true;
        },
        [](TPart &AInto, const TPart &AFrom) {
            AInto.Info.SelectedCount += AFrom.Info.SelectedCount;
            AInto.Info.SelectedSize += AFrom.Info.SelectedSize;
            AInto.Info.IsAnyOriginalSelected |= AFrom.Info.IsAnyOriginalSelected;
            AInto.Info.IsDangerous |= AFrom.Info.IsDangerous;
            if (!AInto.NameTaken && AFrom.NameTaken) {
                AInto.Info.FileName = AFrom.Info.FileName;
                AInto.NameTaken = true;
            }
        });
    return all.Info;
}

void TScanEngine::SetCurrentView(TCurrentView AView)
{
    if (AView == FCurrentView)
        return;
    FCurrentView = AView;
    UpdateFilter(false);
    Q_EMIT FEvents->viewChanged(AView);
}

void TScanEngine::SetResults(TFileList AFiles, TFilePairs APairs)
{
    Q_ASSERT(IsMainThread());
    // Files of the previous set that the new one does not keep hold each
    // other through their links; break them so they are released.
    std::unordered_set<const IFile *> kept;
    for (const IFilePtr &f : AFiles)
        kept.insert(f.get());
    for (const IFilePtr &f : FFiles)
        if (!kept.count(f.get()))
            BreakFileLinks(f);
    AnnounceUpdate(TResultsUpdate::ruNew, [&](TResultsUpdate &) {
        FFiles = std::move(AFiles);
        FPairs = std::move(APairs);
    });
}

void TScanEngine::EndUpdate(TResultsUpdate &AUpdate)
{
    // Once only: the grid's filter ends its update inside the change, while
    // its marks are still there.
    if (AUpdate.Generation != 0)
        return;
    AUpdate.Generation = ++FResultsGeneration;
    Q_EMIT FEvents->resultsUpdated(AUpdate);
}
