#include "ui/uResultSorting.h"

#include "foundation/Common.Parallel.h"
#include "ui/uResultColumns.h"

#include <QDateTime>

#include <algorithm>
#include <numeric>

namespace {

int Sign(qint64 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int CompareText(const QString &A, const QString &B) { return Sign(A.compare(B, Qt::CaseSensitive)); }

// A sort key computed once per element (sorting 200,000 rows must not
// lower-case a name in every comparison): a number, then up to two texts,
// compared in that order. Unused parts stay 0 or empty and so compare equal.
struct TKey {
    qint64 Number = 0;
    QString Text1 {};
    QString Text2 {};
    // Compared after Number, before the texts: a name's rank among the
    // names of its kind, which stands for the name itself.
    qint64 Rank = 0;
};

int CompareKeys(const TKey &A, const TKey &B)
{
    if (A.Number != B.Number)
        return A.Number < B.Number ? -1 : 1;
    if (A.Rank != B.Rank)
        return A.Rank < B.Rank ? -1 : 1;
    if (const int c = CompareText(A.Text1, B.Text1))
        return c;
    return CompareText(A.Text2, B.Text2);
}

// Puts AItems into the order AOrder gives (the i-th item becomes the one at
// AOrder[i]) in place: a second list of 200,000 rows would cost more in
// fresh memory than the moves themselves.
template <class T>
void Permute(std::vector<T> &AItems, const std::vector<uint32_t> &AOrder)
{
    std::vector<bool> placed(AItems.size());
    for (size_t start = 0; start < AItems.size(); ++start) {
        if (placed[start])
            continue;
        T first = std::move(AItems[start]);
        for (size_t i = start;;) {
            placed[i] = true;
            const size_t from = AOrder[i];
            if (from == start) {
                AItems[i] = std::move(first);
                break;
            }
            AItems[i] = std::move(AItems[from]);
            i = from;
        }
    }
}

// Reorders AItems so that ALess(a, b), on the items' old positions, holds
// for neighbours; items that compare equal keep their order. AParallel
// sorts on every core (200,000 rows are sorted again after every change of
// the results); ALess must then only read.
template <class T, class Less>
void SortByPositions(std::vector<T> &AItems, Less ALess, bool AParallel)
{
    std::vector<uint32_t> order(AItems.size());
    std::iota(order.begin(), order.end(), uint32_t(0));
    if (AParallel)
        ParallelStableSort(order, ALess);
    else
        std::stable_sort(order.begin(), order.end(), ALess);
    Permute(AItems, order);
}

// Reorders AItems by the keys AKey(i) makes for the i-th item; ASign -1
// reverses the order. With AParallel, AKey runs on several threads at once
// (it must only read).
template <class T, class F>
void SortByKeys(std::vector<T> &AItems, F AKey, int ASign, bool AParallel)
{
    constexpr int kChunk = 1024;
    const int count = int(AItems.size());
    std::vector<TKey> keys(AItems.size());
    const auto fill = [&](int ABegin, int AEnd, int) {
        for (int i = ABegin; i < AEnd; ++i)
            keys[size_t(i)] = AKey(size_t(i));
    };
    if (AParallel)
        ParallelFor(count, ParallelThreadsFor(count, kChunk), fill, kChunk);
    else
        fill(0, count, 0);
    SortByPositions(
        AItems, [&](uint32_t a, uint32_t b) { return CompareKeys(keys[a], keys[b]) * ASign < 0; }, AParallel);
}

QString LowerName(const IFilePtr &AFile) { return AFile->GetFileName().toLower(); }

// The rank of each pair's original by lower-cased name (equal names, equal
// ranks), in pair order. An original repeats once per duplicate, in a run of
// neighbouring pairs: its name is lowered and sorted once per run, and the
// pairs then compare numbers, which orders them exactly as comparing the
// names would (an original met again later only adds an equal name).
std::vector<qint64> OriginalNameRanks(const TFilePairs &APairs)
{
    constexpr int kChunk = 1024;
    std::vector<uint32_t> firstPairOfName;
    std::vector<uint32_t> nameOfPair;
    nameOfPair.reserve(APairs.size());
    const IFile *previous = nullptr;
    for (size_t i = 0; i < APairs.size(); ++i) {
        if (firstPairOfName.empty() || APairs[i].first.get() != previous) {
            previous = APairs[i].first.get();
            firstPairOfName.push_back(uint32_t(i));
        }
        nameOfPair.push_back(uint32_t(firstPairOfName.size() - 1));
    }
    const int nameCount = int(firstPairOfName.size());
    std::vector<QString> names(firstPairOfName.size());
    ParallelFor(
        nameCount, ParallelThreadsFor(nameCount, kChunk),
        [&](int ABegin, int AEnd, int) {
            for (int n = ABegin; n < AEnd; ++n)
                names[size_t(n)] = LowerName(APairs[firstPairOfName[size_t(n)]].first);
        },
        kChunk);
    std::vector<uint32_t> order(names.size());
    std::iota(order.begin(), order.end(), uint32_t(0));
    ParallelStableSort(order, [&](uint32_t a, uint32_t b) { return CompareText(names[a], names[b]) < 0; });
    std::vector<qint64> rankOfName(names.size());
    qint64 rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && names[order[i]] != names[order[i - 1]])
            ++rank;
        rankOfName[order[i]] = rank;
    }
    std::vector<qint64> ranks;
    ranks.reserve(APairs.size());
    for (const uint32_t name : nameOfPair)
        ranks.push_back(rankOfName[name]);
    return ranks;
}

qint64 ModifiedKey(const IFilePtr &AFile)
{
    const QDateTime modified = AFile->GetModified();
    return modified.isValid() ? modified.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

int MemberSimilarity(const IFilePtr &AHead, const IFilePtr &AMember)
{
    int value = 0;
    return AHead->GetSimilarImages().TryGetValue(AMember.get(), value) ? value : 0;
}

bool IsTreeSortColumn(int AColumn) { return AColumn >= colFileName && AColumn <= colOrigSimilarity; }

TKey HeadKey(const IFilePtr &AHead, int AColumn, int ADirection, const TImageSizeLookup &ASize)
{
    switch (AColumn) {
    case colFileName:
        return {0, LowerName(AHead), {}};
    case colDuplicates:
        return {qint64(AHead->GetDuplicateCount())};
    case colWidth:
        return {qint64(ASize(AHead).width())};
    case colHeight:
        return {qint64(ASize(AHead).height())};
    case colFileSize:
        return {AHead->GetFileSize()};
    case colModified:
        return {ModifiedKey(AHead)};
    default:
        // Not one key in two directions: ascending compares each group's
        // weakest member, descending its strongest (highest first).
        return {qint64(ADirection > 0 ? AHead->GetMinSimilarity() : AHead->GetMaxSimilarity())};
    }
}

TKey MemberKey(const IFilePtr &AHead, const IFilePtr &AMember, int AColumn, const TImageSizeLookup &ASize)
{
    switch (AColumn) {
    case colFileName:
    case colDuplicates:
        return {0, LowerName(AMember), {}};
    case colWidth:
        return {qint64(ASize(AMember).width())};
    case colHeight:
        return {qint64(ASize(AMember).height())};
    case colFileSize:
        return {AMember->GetFileSize()};
    case colModified:
        return {ModifiedKey(AMember)};
    default:
        return {qint64(MemberSimilarity(AHead, AMember))};
    }
}

// Sorts one group's members. Stable, so that sorting members again leaves
// them as they are: opening another group must not move rows with equal keys.
void SortMembers(TFileList &AMembers, const IFilePtr &AHead, int AColumn, int ASign, const TImageSizeLookup &ASize)
{
    SortByKeys(
        AMembers, [&](size_t i) { return MemberKey(AHead, AMembers[i], AColumn, ASize); }, ASign, false);
}

} // namespace

int PairSimilarity(const TFilePair &APair)
{
    int value = 0;
    return APair.first->GetSimilarImages().TryGetValue(APair.second.get(), value) ? value : 0;
}

void SortPairs(TFilePairs &APairs, int AColumn, int ADirection)
{
    if (AColumn != colOrigName && AColumn != colDupName && AColumn != colSimilarity)
        return;
    std::vector<qint64> originalRanks;
    if (AColumn != colDupName)
        originalRanks = OriginalNameRanks(APairs);
    const int sign = ADirection < 0 ? -1 : 1;
    switch (AColumn) {
    case colOrigName:
        // The rank is the whole key.
        SortByPositions(
            APairs,
            [&](uint32_t a, uint32_t b) {
                return sign > 0 ? originalRanks[a] < originalRanks[b] : originalRanks[b] < originalRanks[a];
            },
            true);
        break;
    case colDupName:
        SortByKeys(APairs, [&](size_t i) { return TKey{0, LowerName(APairs[i].second), {}}; }, sign, true);
        break;
    default:
        // Negated similarity: "ascending" shows the most similar pairs first;
        // ties by the original's name, then the duplicate's.
        SortByKeys(
            APairs,
            [&](size_t i) {
                return TKey{-qint64(PairSimilarity(APairs[i])), {}, LowerName(APairs[i].second), originalRanks[i]};
            },
            sign, true);
        break;
    }
}

TFileList SortTreeRows(const TFileList &ARows, int AColumn, int ADirection, const TImageSizeLookup &ASize)
{
    if (!IsTreeSortColumn(AColumn))
        return ARows;
    const int sign = ADirection < 0 ? -1 : 1;
    TFileList heads;
    for (const IFilePtr &row : ARows)
        if (!row->HasOriginal())
            heads.push_back(row);
    // The size lookup is the window's cache: one thread only.
    SortByKeys(
        heads, [&](size_t i) { return HeadKey(heads[i], AColumn, ADirection, ASize); }, sign, false);

    TFileList rows;
    rows.reserve(ARows.size());
    for (const IFilePtr &head : heads) {
        rows.push_back(head);
        if (!head->GetExpanded())
            continue;
        TFileList members;
        for (const auto &[member, similarity] : head->GetSimilarImages())
            if (!member->GetHiddenByFilter() && !member->GetRemoved() && member->OriginalIs(head.get()))
                members.push_back(member);
        SortMembers(members, head, AColumn, sign, ASize);
        rows.insert(rows.end(), members.begin(), members.end());
    }
    return rows;
}

TFileList SortedTreeGroup(const TFileList &ARows, size_t AHeadRow, int AColumn, int ADirection,
                          const TImageSizeLookup &ASize)
{
    TFileList members;
    if (AHeadRow >= ARows.size())
        return members;
    for (size_t i = AHeadRow + 1; i < ARows.size() && ARows[i]->HasOriginal(); ++i)
        members.push_back(ARows[i]);
    if (IsTreeSortColumn(AColumn) && members.size() > 1)
        SortMembers(members, ARows[AHeadRow], AColumn, ADirection < 0 ? -1 : 1, ASize);
    return members;
}

TFileList SortTreeMembers(const TFileList &ARows, int AColumn, int ADirection, const TImageSizeLookup &ASize)
{
    if (!IsTreeSortColumn(AColumn))
        return ARows;
    TFileList rows;
    rows.reserve(ARows.size());
    size_t head = 0;
    while (head < ARows.size()) {
        rows.push_back(ARows[head]);
        TFileList members = SortedTreeGroup(ARows, head, AColumn, ADirection, ASize);
        head += members.size() + 1;
        rows.insert(rows.end(), std::make_move_iterator(members.begin()), std::make_move_iterator(members.end()));
    }
    return rows;
}
