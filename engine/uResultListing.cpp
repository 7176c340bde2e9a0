// The lists of the result views built from the result files and pairs, and
// the descriptions of how a new list differs from the last one.
#include "engine/uResultListing.h"

#include "engine/uFilePrefetch.h"
#include "engine/uImageFile.h"

#include <algorithm>
#include <unordered_map>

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



// The end of the members listed from AFrom on (the next head or the end).
size_t EndOfMembers(const TFileList &ARows, size_t AFrom)
{
    while (AFrom < ARows.size() && ARows[AFrom]->HasOriginal())
        ++AFrom;
    return AFrom;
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

template <class T>
void EraseEntriesAt(std::vector<T> &AList, const std::vector<int> &AIndexes)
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

void ApplyFilterToFiles(const TSearchFilterCondition &AFilter, const TFileList &AFiles)
{
    const std::vector<char> matches = FilterMatches(AFilter, AFiles);
    ForEachIndex(AFiles.size(), [&](size_t i) { AFiles[i]->SetHiddenByFilter(!matches[i]); });
}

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

void ListPairs(const TSearchFilterCondition &AFilter, const TFilePairs &APairs, TFilePairs &AInto)
{
    ParallelReplaceWithKept(APairs, MarkListedPairs(AFilter, APairs), AInto);
}

TFileList BuildTree(const TFileList &AFiles, const TIsGroupOpen &AIsOpen)
{
    TFileList rows;
    for (const IFilePtr &f : AFiles) {
        if (f->GetHiddenByFilter() || f->GetRemoved() || f->HasOriginal() || f->GetDuplicateCount() < 1)
            continue;
        rows.push_back(f);
        if (AIsOpen(*f))
            AppendVisibleDuplicates(rows, f);
    }
    return rows;
}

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

TFileList ApplyTreeExpansion(const TFileList &ARows, const TIsGroupOpen &AIsOpen, TResultsChange &AChange)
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
            const bool open = AIsOpen(*head);
            if (open && next > i + 1) {
                rows.insert(rows.end(), ARows.begin() + std::ptrdiff_t(i + 1), ARows.begin() + std::ptrdiff_t(next));
            } else if (open) {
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

void TTreeGroupChange::ApplyTo(TFileList &ARows)
{
    const auto at = ARows.begin() + std::ptrdiff_t(At);
    ARows.erase(at, at + std::ptrdiff_t(Remove));
    ARows.insert(ARows.begin() + std::ptrdiff_t(At), std::make_move_iterator(Insert.begin()),
                 std::make_move_iterator(Insert.end()));
}

TTreeGroupChange PlanGroupChange(const TFileList &ARows, const IFile *AHead, const TIsGroupOpen &AIsOpen)
{
    TTreeGroupChange change;
    // By address alone: the rows themselves are not read on the way.
    const auto head = std::find_if(ARows.begin(), ARows.end(), [AHead](const IFilePtr &f) { return f.get() == AHead; });
    if (head == ARows.end() || (*head)->HasOriginal())
        return change; // not a listed head: nothing of it shows
    change.At = size_t(head - ARows.begin()) + 1;
    const size_t listed = EndOfMembers(ARows, change.At) - change.At;
    if (!AIsOpen(**head))
        change.Remove = listed;
    else if (listed == 0)
        AppendVisibleDuplicates(change.Insert, *head);
    return change;
}

void MarkTakenOut(const TFilePairs &APairs, std::vector<char> &AListed, const std::vector<const IFile *> &AFiles,
                  TResultsChange &AChange)
{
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
    const size_t count = APairs.size();
    const TKeptItems gone = ParallelMarkKept(int(count), [&](size_t i) {
        return AListed[i] && (isRemoved(APairs[i].first) || isRemoved(APairs[i].second));
    });
    int before = 0; // listed pairs before the one at hand
    for (size_t chunk = 0; chunk + 1 < gone.Offsets.size(); ++chunk) {
        const auto begin = AListed.begin() + std::ptrdiff_t(chunk * kCopyChunk);
        const auto end = AListed.begin() + std::ptrdiff_t(std::min(count, (chunk + 1) * kCopyChunk));
        if (gone.Offsets[chunk + 1] == gone.Offsets[chunk]) {
            before += int(std::count(begin, end, 1));
            continue;
        }
        for (auto at = begin; at != end; ++at) {
            if (!*at)
                continue;
            if (gone.Keep[size_t(at - AListed.begin())]) {
                AChange.Removed.push_back(before);
                *at = 0;
            }
            ++before;
        }
    }
}

void EraseAt(TFilePairs &AList, const std::vector<int> &AIndexes) { EraseEntriesAt(AList, AIndexes); }
void EraseAt(TFileList &AList, const std::vector<int> &AIndexes) { EraseEntriesAt(AList, AIndexes); }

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
