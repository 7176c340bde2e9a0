#include "ui/uResultSorting.h"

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

// Reorders AItems by the keys AKey makes; ASign -1 reverses the order.
// AStable keeps equal keys in their order.
template <class T>
void SortByKeys(std::vector<T> &AItems, const std::function<TKey(const T &)> &AKey, int ASign, bool AStable = false)
{
    std::vector<TKey> keys;
    keys.reserve(AItems.size());
    for (const T &item : AItems)
        keys.push_back(AKey(item));
    std::vector<size_t> order(AItems.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const auto less = [&](size_t a, size_t b) { return CompareKeys(keys[a], keys[b]) * ASign < 0; };
    if (AStable)
        std::stable_sort(order.begin(), order.end(), less);
    else
        std::sort(order.begin(), order.end(), less);
    std::vector<T> sorted;
    sorted.reserve(AItems.size());
    for (const size_t i : order)
        sorted.push_back(std::move(AItems[i]));
    AItems = std::move(sorted);
}

QString LowerName(const IFilePtr &AFile) { return AFile->GetFileName().toLower(); }

// The rank of each pair's original by lower-cased name (equal names, equal
// ranks), in pair order. An original repeats once per duplicate, in a run of
// neighbouring pairs: its name is lowered and sorted once per run, and the
// pairs then compare numbers, which orders them exactly as comparing the
// names would (an original met again later only adds an equal name).
std::vector<qint64> OriginalNameRanks(const TFilePairs &APairs)
{
    std::vector<QString> names;
    std::vector<size_t> nameOfPair;
    nameOfPair.reserve(APairs.size());
    const IFile *previous = nullptr;
    for (const TFilePair &pair : APairs) {
        if (names.empty() || pair.first.get() != previous) {
            previous = pair.first.get();
            names.push_back(LowerName(pair.first));
        }
        nameOfPair.push_back(names.size() - 1);
    }
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return CompareText(names[a], names[b]) < 0; });
    std::vector<qint64> rankOfName(names.size());
    qint64 rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && names[order[i]] != names[order[i - 1]])
            ++rank;
        rankOfName[order[i]] = rank;
    }
    std::vector<qint64> ranks;
    ranks.reserve(APairs.size());
    for (const size_t name : nameOfPair)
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
    SortByKeys<IFilePtr>(
        AMembers, [&](const IFilePtr &m) { return MemberKey(AHead, m, AColumn, ASize); }, ASign, true);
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
    // The keys are made in pair order, so the n-th key belongs to the n-th pair.
    std::vector<qint64> originalRanks;
    if (AColumn != colDupName)
        originalRanks = OriginalNameRanks(APairs);
    size_t next = 0;
    std::function<TKey(const TFilePair &)> key;
    switch (AColumn) {
    case colOrigName:
        key = [&](const TFilePair &) { return TKey{0, {}, {}, originalRanks[next++]}; };
        break;
    case colDupName:
        key = [](const TFilePair &p) { return TKey{0, LowerName(p.second), {}}; };
        break;
    default:
        // Negated similarity: "ascending" shows the most similar pairs first;
        // ties by the original's name, then the duplicate's.
        key = [&](const TFilePair &p) {
            return TKey{-qint64(PairSimilarity(p)), {}, LowerName(p.second), originalRanks[next++]};
        };
        break;
    }
    SortByKeys<TFilePair>(APairs, key, ADirection < 0 ? -1 : 1);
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
    SortByKeys<IFilePtr>(
        heads, [&](const IFilePtr &h) { return HeadKey(h, AColumn, ADirection, ASize); }, sign);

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
