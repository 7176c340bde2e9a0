// The lists the result views read: one filtered list per view, rebuilt for
// the current view from the result files and pairs, the export data, the
// snapshot of the selection and the current view.
//
// The views read these lists on the main thread without a lock, so every
// rebuild happens on the main thread too: a worker that asks for one waits
// while the main thread does it.
#include "engine/uScanEngine.h"

#include "engine/uFilePrefetch.h"
#include "engine/uImageFile.h"
#include "engine/uSearchFilter.h"
#include "foundation/Common.MainThread.h"
#include "foundation/Common.Parallel.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// A duplicate of the original that the views show.
bool IsVisibleDuplicateOf(const IFilePtr &ADuplicate, const IFilePtr &AOriginal)
{
    return !ADuplicate->GetHiddenByFilter() && !ADuplicate->GetRemoved() && ADuplicate->OriginalIs(AOriginal.get());
}

void AppendVisibleDuplicates(TFileList &ARows, const IFilePtr &AOriginal)
{
    for (const auto &[duplicate, similarity] : AOriginal->GetSimilarImages())
        if (IsVisibleDuplicateOf(duplicate, AOriginal))
            ARows.push_back(duplicate);
}

// Runs AWork(index) for 0..ACount-1 on every core; AWork touches only the
// files of its own index or changes flags whose final value does not depend
// on the order.
template <class F>
void ForEachIndex(size_t ACount, F AWork)
{
    constexpr int kChunk = 4096;
    const int count = int(ACount);
    ParallelFor(
        count, ParallelThreadsFor(count, kChunk),
        [&](int ABegin, int AEnd, int) {
            for (int i = ABegin; i < AEnd; ++i)
                AWork(size_t(i));
        },
        kChunk);
}

// Marks a file hidden or visible, writing only when that changes it: a
// rebuild mostly finds the files as they were, and a write to each of a
// million files costs more than reading them.
void SetHidden(IFile &AFile, bool AHidden)
{
    if (AFile.GetHiddenByFilter() != AHidden)
        AFile.SetHiddenByFilter(AHidden);
}

// Whether each item passes the active filter, worked out on every core: a
// name pattern over 200,000 pairs is too slow for one. The items are only
// read here; whatever the answers change is changed afterwards.
template <class T>
std::vector<char> FilterMatches(const TSearchFilterCondition &AFilter, const std::vector<T> &AItems)
{
    if (!AFilter.FActive)
        return std::vector<char>(AItems.size(), 1);
    return MatchEach(AFilter, AItems);
}

// Marks each file hidden when the active filter rejects it; with the filter
// off every file is visible.
void ApplyFilterToFiles(const TSearchFilterCondition &AFilter, const TFileList &AFiles)
{
    const std::vector<char> matches = FilterMatches(AFilter, AFiles);
    ForEachIndex(AFiles.size(), [&](size_t i) { AFiles[i]->SetHiddenByFilter(!matches[i]); });
}

// Each original with a visible duplicate, followed by those duplicates when
// its group is expanded.
TFileList BuildTree(const TFileList &AFiles)
{
    TFileList rows;
    for (const IFilePtr &f : AFiles) {
        if (f->GetHiddenByFilter() || f->GetRemoved() || f->HasOriginal() || f->GetDuplicateCount() < 1)
            continue;
        rows.push_back(f);
        if (f->GetExpanded())
            AppendVisibleDuplicates(rows, f);
    }
    return rows;
}

// The end of the members listed from AFrom on (the next head or the end).
size_t EndOfMembers(const TFileList &ARows, size_t AFrom)
{
    while (AFrom < ARows.size() && ARows[AFrom]->HasOriginal())
        ++AFrom;
    return AFrom;
}

// The tree list after groups opened or closed, nothing else having changed:
// the heads keep their order (the window may have sorted them) and so do the
// members of a group that stays open; a group just opened lists its visible
// duplicates in member order, a closed one none.
TFileList ApplyTreeExpansion(const TFileList &ARows, TResultsChange &AChange)
{
    TFileList rows;
    rows.reserve(ARows.size());
    size_t i = 0;
    const auto removed = [&](size_t AFrom, size_t ATo) {
        for (size_t k = AFrom; k < ATo; ++k)
            AChange.Removed.push_back(int(k));
    };
    while (i < ARows.size()) {
        const IFilePtr &head = ARows[i];
        const size_t next = EndOfMembers(ARows, i + 1);
        if (!head->HasOriginal()) {
            rows.push_back(head);
            if (head->GetExpanded() && next > i + 1) {
                rows.insert(rows.end(), ARows.begin() + std::ptrdiff_t(i + 1), ARows.begin() + std::ptrdiff_t(next));
            } else if (head->GetExpanded()) {
                const size_t at = rows.size();
                AppendVisibleDuplicates(rows, head);
                if (rows.size() > at)
                    AChange.Inserted.push_back({int(at), int(rows.size() - at)});
            } else {
                removed(i + 1, next);
            }
        } else {
            removed(i, next); // members without their head (not listed by the engine)
        }
        i = next;
    }
    return rows;
}

// Notes that an entry came in at new list index AAt, next to the run before
// it when they touch.
void AddInserted(TResultsChange &AChange, int AAt)
{
    if (!AChange.Inserted.empty()) {
        TResultsChange::TRun &last = AChange.Inserted.back();
        if (last.At + last.Count == AAt) {
            ++last.Count;
            return;
        }
    }
    AChange.Inserted.push_back({AAt, 1});
}

// The change from ABefore to ANow, two tree lists as the engine builds them
// from AFiles: heads in the files' order, each followed by members in member
// order. Both are walked along the files and their members at once, so an
// entry that is in one list only is found without looking anything up.
// False when the lists are not such lists (an entry was not met on the way).
bool DescribeTreeChange(const TFileList &AFiles, const TFileList &ABefore, const TFileList &ANow,
                        TResultsChange &AChange)
{
    size_t before = 0, now = 0;
    const auto step = [&](const IFile *AFile) {
        const bool was = before < ABefore.size() && ABefore[before].get() == AFile;
        const bool is = now < ANow.size() && ANow[now].get() == AFile;
        if (was && !is)
            AChange.Removed.push_back(int(before));
        else if (is && !was)
            AddInserted(AChange, int(now));
        before += was;
        now += is;
    };
    const auto memberFollows = [](const TFileList &AList, size_t AAt) {
        return AAt < AList.size() && AList[AAt]->HasOriginal();
    };
    for (const IFilePtr &f : AFiles) {
        if (before == ABefore.size() && now == ANow.size())
            break;
        if (f->HasOriginal())
            continue;
        step(f.get());
        if (memberFollows(ABefore, before) || memberFollows(ANow, now))
            for (const auto &[duplicate, similarity] : f->GetSimilarImages())
                step(duplicate.get());
    }
    return before == ABefore.size() && now == ANow.size();
}

// Each visible original followed by its visible duplicates; the duplicates of
// a hidden or removed original are still listed.
TFileList BuildMultiView(const TFileList &AFiles)
{
    TFileList items;
    for (const IFilePtr &f : AFiles) {
        if (f->HasOriginal())
            continue;
        if (!f->GetHiddenByFilter() && !f->GetRemoved())
            items.push_back(f);
        for (const auto &[duplicate, similarity] : f->GetSimilarImages())
            if (IsVisibleDuplicateOf(duplicate, f))
                items.push_back(duplicate);
    }
    return items;
}

// How one group's rows change when it opened or closed: the members that
// follow its head leave (closed), or its visible duplicates come in after
// the head in member order (opened with no members listed).
struct TTreeGroupChange {
    size_t At = 0;      // the first row after the head
    size_t Remove = 0;  // rows leaving from there
    TFileList Insert{}; // rows coming in there

    bool Changes() const { return Remove > 0 || !Insert.empty(); }
    void ApplyTo(TFileList &ARows)
    {
        const auto at = ARows.begin() + std::ptrdiff_t(At);
        ARows.erase(at, at + std::ptrdiff_t(Remove));
        ARows.insert(ARows.begin() + std::ptrdiff_t(At), std::make_move_iterator(Insert.begin()),
                     std::make_move_iterator(Insert.end()));
    }
};

TTreeGroupChange PlanGroupChange(const TFileList &ARows, const IFile *AHead)
{
    TTreeGroupChange change;
    // By address alone: the rows themselves are not read on the way.
    const auto head = std::find_if(ARows.begin(), ARows.end(), [AHead](const IFilePtr &f) { return f.get() == AHead; });
    if (head == ARows.end() || (*head)->HasOriginal())
        return change; // not a listed head: nothing of it shows
    change.At = size_t(head - ARows.begin()) + 1;
    const size_t listed = EndOfMembers(ARows, change.At) - change.At;
    if (!(*head)->GetExpanded())
        change.Remove = listed;
    else if (listed == 0)
        AppendVisibleDuplicates(change.Insert, *head);
    return change;
}


bool NeitherRemoved(const TFilePair &APair) { return !APair.first->GetRemoved() && !APair.second->GetRemoved(); }

// The pairs a filter rejects but the grid still lists: the pairs the old
// one-pass marking listed because earlier pairs had already made both of
// their files visible. Such a pair needs both files visible in the end, so
// only those are looked at; with the usual grouping (a duplicate in one pair
// only) there are none and nothing is searched.
std::vector<char> ListedThroughEarlierPairs(const TFilePairs &APairs, const std::vector<char> &AMatches)
{
    std::vector<char> listed(APairs.size(), 0);
    // Which rejected pairs have both files visible, on every core: it reads
    // two files of each rejected pair, nearly every pair of the list.
    const qsizetype count = qsizetype(APairs.size());
    std::vector<char> bothVisible(APairs.size(), 0);
    ForEachIndex(APairs.size(), [&](size_t i) {
        PrefetchAhead(APairs, qsizetype(i), count);
        const TFilePair &pair = APairs[i];
        bothVisible[i] = !AMatches[i] && !pair.first->GetHiddenByFilter() && !pair.second->GetHiddenByFilter();
    });
    std::unordered_map<const IFile *, size_t> firstVisible;
    for (size_t i = 0; i < APairs.size(); ++i) {
        const TFilePair &pair = APairs[i];
        if (bothVisible[i]) {
            firstVisible.emplace(pair.first.get(), APairs.size());
            firstVisible.emplace(pair.second.get(), APairs.size());
        }
    }
    if (firstVisible.empty())
        return listed;
    for (size_t i = 0; i < APairs.size(); ++i) {
        if (!AMatches[i])
            continue;
        for (const IFile *file : {APairs[i].first.get(), APairs[i].second.get()})
            if (const auto found = firstVisible.find(file); found != firstVisible.end() && found->second > i)
                found->second = i;
    }
    for (size_t i = 0; i < APairs.size(); ++i) {
        const TFilePair &pair = APairs[i];
        if (AMatches[i])
            continue;
        const auto first = firstVisible.find(pair.first.get());
        const auto second = firstVisible.find(pair.second.get());
        listed[i] = first != firstVisible.end() && second != firstVisible.end() && first->second < i &&
                    second->second < i;
    }
    return listed;
}

// The grid's list: marks the pairs' files hidden or visible by the active
// filter and marks the pairs the grid shows, on every core. The result is
// the one a single pass in pair order gives, which hides every file of the
// pairs, then for each pair in turn makes its files visible when the pair
// passes and lists it when both of its files are visible by then and
// neither is removed.
TKeptItems MarkListedPairs(const TSearchFilterCondition &AFilter, const TFilePairs &APairs)
{
    const qsizetype count = qsizetype(APairs.size());
    if (!AFilter.FActive) {
        // Each file read once: made visible and asked whether it is removed.
        return ParallelMarkKept(int(count), [&](size_t i) {
            PrefetchAhead(APairs, qsizetype(i), count);
            SetHidden(*APairs[i].first, false);
            SetHidden(*APairs[i].second, false);
            return NeitherRemoved(APairs[i]);
        });
    }
    const std::vector<char> matches = FilterMatches(AFilter, APairs);
    ForEachIndex(APairs.size(), [&](size_t i) {
        PrefetchAhead(APairs, qsizetype(i), count);
        SetHidden(*APairs[i].first, true);
        SetHidden(*APairs[i].second, true);
    });
    // A file is visible in the end when any pair of it passes.
    ForEachIndex(APairs.size(), [&](size_t i) {
        if (matches[i]) {
            SetHidden(*APairs[i].first, false);
            SetHidden(*APairs[i].second, false);
        }
    });
    const std::vector<char> earlier = ListedThroughEarlierPairs(APairs, matches);
    return ParallelMarkKept(int(count),
                            [&](size_t i) { return (matches[i] || earlier[i]) && NeitherRemoved(APairs[i]); });
}

// Which listed entries left and which came in between two markings of the
// same pairs. Chunks whose marks did not change are passed over whole.
void DescribeMarks(const std::vector<char> &ABefore, const TKeptItems &ANow, TResultsChange &AChange)
{
    const size_t count = ANow.Keep.size();
    int before = 0, now = 0;
    for (size_t chunk = 0; chunk * kCopyChunk < count; ++chunk) {
        const size_t begin = chunk * kCopyChunk, end = std::min(count, begin + kCopyChunk);
        if (std::equal(ABefore.begin() + std::ptrdiff_t(begin), ABefore.begin() + std::ptrdiff_t(end),
                       ANow.Keep.begin() + std::ptrdiff_t(begin))) {
            const int listed = int(ANow.Offsets[chunk + 1] - ANow.Offsets[chunk]);
            before += listed;
            now += listed;
            continue;
        }
        for (size_t i = begin; i < end; ++i) {
            const bool was = ABefore[i], is = ANow.Keep[i];
            if (was && !is)
                AChange.Removed.push_back(before);
            else if (is && !was)
                AddInserted(AChange, now);
            before += was;
            now += is;
        }
    }
}

// Takes the entries at AIndexes (ascending) out of the list, the others
// moved down in their order: no entry that stays is copied, which would
// count every file's references up and down again. The entries that leave
// are let go first, on every core: each is a count change on a file met at
// random, slow one by one when most of a long list leaves (a filter).
template <class T>
void EraseAt(std::vector<T> &AList, const std::vector<int> &AIndexes)
{
    if (AIndexes.empty())
        return;
    ForEachIndex(AIndexes.size(), [&](size_t i) { AList[size_t(AIndexes[i])] = T{}; });
    size_t next = 0, into = size_t(AIndexes.front());
    for (size_t i = into; i < AList.size(); ++i) {
        if (next < AIndexes.size() && size_t(AIndexes[next]) == i) {
            ++next;
            continue;
        }
        AList[into++] = std::move(AList[i]);
    }
    AList.resize(into);
}
} // namespace

void TScanEngine::UpdateFilter(bool ADoNotify)
{
    Q_ASSERT(IsMainThread());
    RebuildResults([this] {
        switch (FCurrentView) {
        case cvGrid:
            ListFilteredPairs();
            break;
        case cvTree:
            ListFilteredTree();
            break;
        case cvMulti:
        case cvTheatre:
            ApplyFilterToFiles(FSearchFilter, FFiles);
            FFilteredMultiView = BuildMultiView(FFiles);
            FResultsChange.View = FCurrentView;
            break;
        case cvUnknown:
            FResultsChange.Kind = TResultsChange::rcSame;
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

void TScanEngine::UpdateTreeExpansion(const IFile *AHead)
{
    Q_ASSERT(IsMainThread());
    // Another view's list, or a tree list that new results emptied, is
    // built whole, as any other change.
    if (FCurrentView != cvTree || !FTreeListCurrent) {
        UpdateFilter(true);
        return;
    }
    const auto describe = [this](TResultsChange::TKind AKind) {
        FResultsChange.Kind = AKind;
        FResultsChange.View = cvTree;
        FResultsChange.OldCount = int(FFilteredTree.size());
    };
    if (!AHead) {
        RebuildResults([&] {
            describe(TResultsChange::rcRows);
            FFilteredTree = ApplyTreeExpansion(FFilteredTree, FResultsChange);
            FResultsChange.NewCount = int(FFilteredTree.size());
            if (FResultsChange.Removed.empty() && FResultsChange.Inserted.empty())
                FResultsChange.Kind = TResultsChange::rcSame;
        });
    } else {
        // One group: its head is found by address and its members go in or
        // out in place. Every other row stays untouched, which keeps a click
        // on the mark quick however long the list is.
        TTreeGroupChange change = PlanGroupChange(FFilteredTree, AHead);
        if (change.Changes())
            RebuildResults([&] {
                describe(TResultsChange::rcRows);
                for (size_t i = 0; i < change.Remove; ++i)
                    FResultsChange.Removed.push_back(int(change.At + i));
                if (!change.Insert.empty())
                    FResultsChange.Inserted.push_back({int(change.At), int(change.Insert.size())});
                change.ApplyTo(FFilteredTree);
                FResultsChange.NewCount = int(FFilteredTree.size());
            });
    }
    Q_EMIT FEvents->treeExpansionChanged(AHead);
}

void TScanEngine::ReplaceFilteredTree(TFileList ARows)
{
    RebuildResults([&] {
        // Any rows in any order: not described.
        FResultsChange.View = cvTree;
        FResultsChange.OldCount = int(FFilteredTree.size());
        FResultsChange.NewCount = int(ARows.size());
        FFilteredTree = std::move(ARows);
        FTreeListCurrent = true;
        FTreeListInFileOrder = false;
    });
}

void TScanEngine::GetDataForExport(TFilePairs &AData)
{
    ParallelReplaceWithKept(FPairs, MarkListedPairs(FSearchFilter, FPairs), AData);
}

void TScanEngine::ListFilteredPairs()
{
    TKeptItems listed = MarkListedPairs(FSearchFilter, FPairs);
    TResultsChange &change = FResultsChange;
    change.View = cvGrid;
    change.OldCount = int(FFilteredPairs.size());
    change.NewCount = int(listed.Offsets.back());
    // The marks of the last listing tell what changed while the pairs are
    // the same and the list is the one they made.
    const bool known = FListedPairs.size() == FPairs.size() &&
                       std::count(FListedPairs.begin(), FListedPairs.end(), 1) == change.OldCount;
    if (known) {
        DescribeMarks(FListedPairs, listed, change);
        if (change.Removed.empty() && change.Inserted.empty()) {
            change.Kind = TResultsChange::rcSame;
        } else {
            change.Kind = TResultsChange::rcRows;
            if (change.Inserted.empty())
                EraseAt(FFilteredPairs, change.Removed);
            else
                ParallelReplaceWithKept(FPairs, listed, FFilteredPairs);
        }
    } else {
        change.Kind = TResultsChange::rcReset;
        ParallelReplaceWithKept(FPairs, listed, FFilteredPairs);
    }
    FListedPairs = std::move(listed.Keep);
}

void TScanEngine::TakeOutRemoved(const std::vector<const IFile *> &AFiles)
{
    Q_ASSERT(IsMainThread());
    const int listed = int(std::count(FListedPairs.begin(), FListedPairs.end(), 1));
    if (FCurrentView != cvGrid || FListedPairs.size() != FPairs.size() || listed != int(FFilteredPairs.size())) {
        UpdateFilter(false);
        return;
    }
    RebuildResults([&] {
        TResultsChange &change = FResultsChange;
        change.View = cvGrid;
        change.OldCount = listed;
        // The files by address; most pairs hold none of them, which a bitmap
        // of the addresses tells without a search.
        std::vector<const IFile *> files = AFiles;
        std::sort(files.begin(), files.end());
        std::vector<quint64> bits(1024, 0);
        const auto bitOf = [](const IFile *AFile) {
            return size_t((quint64(quintptr(AFile) >> 4) * 0x9E3779B97F4A7C15ull) >> 48);
        };
        for (const IFile *f : files)
            bits[bitOf(f) >> 6] |= quint64(1) << (bitOf(f) & 63);
        const auto isRemoved = [&](const IFilePtr &AFile) {
            const size_t bit = bitOf(AFile.get());
            return ((bits[bit >> 6] >> (bit & 63)) & 1) && std::binary_search(files.begin(), files.end(), AFile.get()) &&
                   AFile->GetRemoved();
        };
        const size_t count = FPairs.size();
        const TKeptItems gone = ParallelMarkKept(int(count), [&](size_t i) {
            return FListedPairs[i] && (isRemoved(FPairs[i].first) || isRemoved(FPairs[i].second));
        });
        int before = 0; // listed pairs before the one at hand
        for (size_t chunk = 0; chunk + 1 < gone.Offsets.size(); ++chunk) {
            const auto begin = FListedPairs.begin() + std::ptrdiff_t(chunk * kCopyChunk);
            const auto end = FListedPairs.begin() + std::ptrdiff_t(std::min(count, (chunk + 1) * kCopyChunk));
            if (gone.Offsets[chunk + 1] == gone.Offsets[chunk]) {
                before += int(std::count(begin, end, 1));
                continue;
            }
            for (auto at = begin; at != end; ++at) {
                if (!*at)
                    continue;
                if (gone.Keep[size_t(at - FListedPairs.begin())]) {
                    change.Removed.push_back(before);
                    *at = 0;
                }
                ++before;
            }
        }
        EraseAt(FFilteredPairs, change.Removed);
        change.NewCount = int(FFilteredPairs.size());
        change.Kind = change.Removed.empty() ? TResultsChange::rcSame : TResultsChange::rcRows;
    });
}

void TScanEngine::ListFilteredTree()
{
    ApplyFilterToFiles(FSearchFilter, FFiles);
    TFileList rows = BuildTree(FFiles);
    TResultsChange &change = FResultsChange;
    change.View = cvTree;
    change.OldCount = int(FFilteredTree.size());
    change.NewCount = int(rows.size());
    if (FTreeListCurrent && FTreeListInFileOrder && DescribeTreeChange(FFiles, FFilteredTree, rows, change)) {
        change.Kind = change.Removed.empty() && change.Inserted.empty() ? TResultsChange::rcSame
                                                                         : TResultsChange::rcRows;
    } else {
        change.Kind = TResultsChange::rcReset;
        change.Removed.clear();
        change.Inserted.clear();
    }
    FFilteredTree = std::move(rows);
    FTreeListCurrent = true;
    FTreeListInFileOrder = true;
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
    RebuildResults([&] {
        FFilteredPairs.clear();
        FFilteredTree.clear();
        FTreeListCurrent = false;
        FFilteredMultiView.clear();
        FFiles = std::move(AFiles);
        FPairs = std::move(APairs);
    });
}

void TScanEngine::BeginResultsRebuild()
{
    // Until the change says otherwise: every list new.
    FResultsChange = TResultsChange{};
    Q_EMIT FEvents->resultsAboutToRebuild();
}

void TScanEngine::EndResultsRebuild()
{
    const quint64 generation = ++FResultsGeneration;
    FResultsChange.Generation = generation;
    if (FResultsChange.Kind == TResultsChange::rcReset && FResultsChange.View == cvUnknown) {
        // New results or none: the last listing's marks say nothing now.
        FListedPairs.clear();
        FTreeListInFileOrder = false;
    }
    Q_EMIT FEvents->resultsRebuilt(generation);
}

std::vector<int> TResultsChange::NewIndexes() const
{
    std::vector<int> to(size_t(std::max(0, OldCount)), -1);
    size_t removed = 0, run = 0;
    int at = 0; // the new index of the next entry that stays
    for (int i = 0; i < OldCount; ++i) {
        if (removed < Removed.size() && Removed[removed] == i) {
            ++removed;
            continue;
        }
        while (run < Inserted.size() && Inserted[run].At == at)
            at += Inserted[run++].Count;
        to[size_t(i)] = at++;
    }
    return to;
}
