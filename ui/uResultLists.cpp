#include "ui/uResultLists.h"

#include "engine/uImageFile.h"
#include "foundation/Common.MainThread.h"

#include <algorithm>

TResultLists::TResultLists(TScanEngine &AEngine, QObject *AParent) : QObject(AParent), FEngine(AEngine)
{
    // Queued notifications copy their arguments through their meta types.
    qRegisterMetaType<const IFile *>();
    const TScanEngineEvents *events = &AEngine.Events();
    // Inside the engine's change: the lists let go of the files before a
    // cleanup releases them, and follow the files before anybody reads them.
    FConnections = {
        connect(events, &TScanEngineEvents::resultsAboutToUpdate, this, &TResultLists::EngineAboutToUpdate,
                Qt::DirectConnection),
        connect(events, &TScanEngineEvents::resultsUpdated, this, &TResultLists::EngineUpdated,
                Qt::DirectConnection),
    };
}

TResultLists::~TResultLists()
{
    for (const QMetaObject::Connection &c : FConnections)
        disconnect(c);
}

void TResultLists::EngineAboutToUpdate(TResultsUpdate::TKind AKind)
{
    Q_ASSERT(IsMainThread());
    FInEngineUpdate = true;
    BeginRebuild();
    if (AKind == TResultsUpdate::ruNew)
        ForgetAll();
}

void TResultLists::EngineUpdated(const TResultsUpdate &AUpdate)
{
    if (!FInEngineUpdate)
        return;
    FInEngineUpdate = false;
    try {
        switch (AUpdate.Kind) {
        case TResultsUpdate::ruNew:
            // Every list stays empty until the next filter: nothing is
            // described (a reset of every list).
            break;
        case TResultsUpdate::ruTakenOut:
            TakeOut(AUpdate.View, AUpdate.Files);
            break;
        case TResultsUpdate::ruFilter:
            ListCurrentView(AUpdate.View, AUpdate.ListedPairs);
            break;
        }
    } catch (...) {
        FailRebuild();
        throw;
    }
    EndRebuild();
}

void TResultLists::ForgetAll()
{
    FPairs.clear();
    FTree.clear();
    FTreeListCurrent = false;
    FMultiView.clear();
    FOpenGroups.clear();
}

void TResultLists::BeginRebuild()
{
    // Until the change says otherwise: every list new.
    FChange = TResultsChange{};
    Q_EMIT aboutToRebuild();
}

void TResultLists::EndRebuild()
{
    FChange.Generation = ++FGeneration;
    if (FChange.Kind == TResultsChange::rcReset && FChange.View == cvUnknown) {
        // New results or none: the last listing's marks say nothing now.
        FListedPairs.clear();
        FTreeListInFileOrder = false;
    }
    Q_EMIT rebuilt(FGeneration);
}

void TResultLists::FailRebuild()
{
    FChange = TResultsChange{};
    EndRebuild();
}

void TResultLists::ListCurrentView(TCurrentView AView, const TKeptItems *AListed)
{
    switch (AView) {
    case cvGrid:
        if (AListed)
            ListGridPairs(*AListed);
        else
            ListGridPairs(MarkListedPairs(FEngine.SearchFilter(), FEngine.Pairs()));
        break;
    case cvTree:
        ListTree();
        break;
    case cvMulti:
    case cvTheatre:
        FMultiView = BuildMultiView(FEngine.Files());
        FChange.View = AView;
        break;
    case cvUnknown:
        FChange.Kind = TResultsChange::rcSame;
        break;
    }
}

void TResultLists::ListGridPairs(const TKeptItems &AListed)
{
    const TFilePairs &pairs = FEngine.Pairs();
    TResultsChange &change = FChange;
    change.View = cvGrid;
    change.OldCount = int(FPairs.size());
    change.NewCount = int(AListed.Offsets.back());
    // The marks of the last listing tell what changed while the pairs are
    // the same and the list is the one they made.
    const bool known = FListedPairs.size() == pairs.size() &&
                       std::count(FListedPairs.begin(), FListedPairs.end(), 1) == change.OldCount;
    if (known) {
        DescribeMarks(FListedPairs, AListed, change);
        if (change.Removed.empty() && change.Inserted.empty()) {
            change.Kind = TResultsChange::rcSame;
        } else {
            change.Kind = TResultsChange::rcRows;
            if (change.Inserted.empty())
                EraseAt(FPairs, change.Removed);
            else
                ParallelReplaceWithKept(pairs, AListed, FPairs);
        }
    } else {
        change.Kind = TResultsChange::rcReset;
        ParallelReplaceWithKept(pairs, AListed, FPairs);
    }
    FListedPairs = AListed.Keep;
}

void TResultLists::ListTree()
{
    const TFileList &files = FEngine.Files();
    TFileList rows = BuildTree(files, [this](const IFile &AHead) { return IsGroupOpen(AHead); });
    TResultsChange &change = FChange;
    change.View = cvTree;
    change.OldCount = int(FTree.size());
    change.NewCount = int(rows.size());
    if (FTreeListCurrent && FTreeListInFileOrder && DescribeTreeChange(files, FTree, rows, change)) {
        change.Kind = change.Removed.empty() && change.Inserted.empty() ? TResultsChange::rcSame
                                                                         : TResultsChange::rcRows;
    } else {
        change.Kind = TResultsChange::rcReset;
        change.Removed.clear();
        change.Inserted.clear();
    }
    FTree = std::move(rows);
    FTreeListCurrent = true;
    FTreeListInFileOrder = true;
}

void TResultLists::TakeOut(TCurrentView AView, const std::vector<const IFile *> &AFiles)
{
    const int listed = int(std::count(FListedPairs.begin(), FListedPairs.end(), 1));
    if (AView != cvGrid || FListedPairs.size() != FEngine.Pairs().size() || listed != int(FPairs.size())) {
        ListCurrentView(AView, nullptr);
        return;
    }
    TResultsChange &change = FChange;
    change.View = cvGrid;
    change.OldCount = listed;
    MarkTakenOut(FEngine.Pairs(), FListedPairs, AFiles, change);
    EraseAt(FPairs, change.Removed);
    change.NewCount = int(FPairs.size());
    change.Kind = change.Removed.empty() ? TResultsChange::rcSame : TResultsChange::rcRows;
}

void TResultLists::SetGroupOpen(const IFile &AHead, bool AOpen)
{
    if (IsGroupOpen(AHead) == AOpen)
        return;
    MarkGroupOpen(AHead, AOpen);
    UpdateTreeExpansion(&AHead);
}

void TResultLists::MarkGroupOpen(const IFile &AHead, bool AOpen)
{
    if (AOpen)
        FOpenGroups.insert(&AHead);
    else
        FOpenGroups.erase(&AHead);
}

void TResultLists::UpdateTreeExpansion(const IFile *AHead)
{
    Q_ASSERT(IsMainThread());
    // Another view's list, or a tree list that new results emptied, is
    // built whole, as after any other change.
    if (FEngine.CurrentView() != cvTree || !FTreeListCurrent) {
        FEngine.UpdateFilter(true);
        return;
    }
    const auto isOpen = [this](const IFile &AGroup) { return IsGroupOpen(AGroup); };
    const auto describe = [this](TResultsChange::TKind AKind) {
        FChange.Kind = AKind;
        FChange.View = cvTree;
        FChange.OldCount = int(FTree.size());
    };
    if (!AHead) {
        Rebuild([&] {
            describe(TResultsChange::rcRows);
            FTree = ApplyTreeExpansion(FTree, isOpen, FChange);
            FChange.NewCount = int(FTree.size());
            if (FChange.Removed.empty() && FChange.Inserted.empty())
                FChange.Kind = TResultsChange::rcSame;
        });
    } else {
        // One group: its head is found by address and its members go in or
        // out in place. Every other row stays untouched, which keeps a click
        // on the mark quick however long the list is.
        TTreeGroupChange change = PlanGroupChange(FTree, AHead, isOpen);
        if (change.Changes())
            Rebuild([&] {
                describe(TResultsChange::rcRows);
                for (size_t i = 0; i < change.Remove; ++i)
                    FChange.Removed.push_back(int(change.At + i));
                if (!change.Insert.empty())
                    FChange.Inserted.push_back({int(change.At), int(change.Insert.size())});
                change.ApplyTo(FTree);
                FChange.NewCount = int(FTree.size());
            });
    }
    Q_EMIT treeExpansionChanged(AHead);
}

void TResultLists::ReplaceTree(TFileList ARows)
{
    Rebuild([&] {
        // Any rows in any order: not described.
        FChange.View = cvTree;
        FChange.OldCount = int(FTree.size());
        FChange.NewCount = int(ARows.size());
        FTree = std::move(ARows);
        FTreeListCurrent = true;
        FTreeListInFileOrder = false;
    });
}
