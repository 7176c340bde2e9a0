#include "ui/uResultSorting.h"

#include "ui/uResultColumns.h"

#include <QDateTime>

#include <algorithm>
#include <numeric>
#include <variant>

namespace {

int Sign(qint64 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int CompareText(const QString &A, const QString &B) { return Sign(A.compare(B, Qt::CaseSensitive)); }

// A sort key computed once per element: sorting 200,000 rows must not
// lower-case a name in every comparison.
using TKey = std::variant<qint64, QString>;

int CompareKeys(const TKey &A, const TKey &B)
{
    if (A.index() == 0)
        return Sign(std::get<0>(A) - std::get<0>(B));
    return CompareText(std::get<1>(A), std::get<1>(B));
}

// Reorders AItems by comparing the keys made by AKeys (one vector of keys
// per element, compared in order). The comparison's sign is applied to the
// whole key list.
template <class T>
void SortByKeys(std::vector<T> &AItems, const std::function<std::vector<TKey>(const T &)> &AKeys, int ASign)
{
    std::vector<std::vector<TKey>> keys;
    keys.reserve(AItems.size());
    for (const T &item : AItems)
        keys.push_back(AKeys(item));
    std::vector<size_t> order(AItems.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const auto &ka = keys[a], &kb = keys[b];
        for (size_t i = 0; i < ka.size(); ++i)
            if (const int c = CompareKeys(ka[i], kb[i]))
                return c * ASign < 0;
        return false;
    });
    std::vector<T> sorted;
    sorted.reserve(AItems.size());
    for (const size_t i : order)
        sorted.push_back(std::move(AItems[i]));
    AItems = std::move(sorted);
}

QString LowerName(const IFilePtr &AFile) { return AFile->GetFileName().toLower(); }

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

std::vector<TKey> HeadKeys(const IFilePtr &AHead, int AColumn, int ADirection, const TImageSizeLookup &ASize)
{
    switch (AColumn) {
    case colFileName:
        return {LowerName(AHead)};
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

std::vector<TKey> MemberKeys(const IFilePtr &AHead, const IFilePtr &AMember, int AColumn, const TImageSizeLookup &ASize)
{
    switch (AColumn) {
    case colFileName:
    case colDuplicates:
        return {LowerName(AMember)};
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

} // namespace

int PairSimilarity(const TFilePair &APair)
{
    int value = 0;
    return APair.first->GetSimilarImages().TryGetValue(APair.second.get(), value) ? value : 0;
}

void SortPairs(TFilePairs &APairs, int AColumn, int ADirection)
{
    std::function<std::vector<TKey>(const TFilePair &)> keys;
    switch (AColumn) {
    case colOrigName:
        keys = [](const TFilePair &p) { return std::vector<TKey>{LowerName(p.first)}; };
        break;
    case colDupName:
        keys = [](const TFilePair &p) { return std::vector<TKey>{LowerName(p.second)}; };
        break;
    case colSimilarity:
        // Negated similarity: "ascending" shows the most similar pairs first.
        keys = [](const TFilePair &p) {
            return std::vector<TKey>{-qint64(PairSimilarity(p)), LowerName(p.first), LowerName(p.second)};
        };
        break;
    default:
        return;
    }
    SortByKeys<TFilePair>(APairs, keys, ADirection < 0 ? -1 : 1);
}

TFileList SortTreeRows(const TFileList &ARows, int AColumn, int ADirection, const TImageSizeLookup &ASize)
{
    if (!IsTreeSortColumn(AColumn))
        return ARows;
    const int sign = ADirection < 0 ? -1 : 1;
    TFileList heads;
    for (const IFilePtr &row : ARows)
        if (!row->GetOriginal())
            heads.push_back(row);
    SortByKeys<IFilePtr>(
        heads, [&](const IFilePtr &h) { return HeadKeys(h, AColumn, ADirection, ASize); }, sign);

    TFileList rows;
    rows.reserve(ARows.size());
    for (const IFilePtr &head : heads) {
        rows.push_back(head);
        if (!head->GetExpanded())
            continue;
        TFileList members;
        for (const auto &[member, similarity] : head->GetSimilarImages())
            if (!member->GetHiddenByFilter() && !member->GetRemoved() && member->GetOriginal().get() == head.get())
                members.push_back(member);
        SortByKeys<IFilePtr>(
            members, [&](const IFilePtr &m) { return MemberKeys(head, m, AColumn, ASize); }, sign);
        rows.insert(rows.end(), members.begin(), members.end());
    }
    return rows;
}
