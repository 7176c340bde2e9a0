#include "ui/uResultSorting.h"

#include "foundation/Common.Parallel.h"
#include "engine/uImageFile.h"
#include "ui/uResultColumns.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <atomic>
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

// Puts AItems into the order AOrder gives, as Permute does, on every core:
// each item is moved once into a second list, which then takes AItems'
// place. For the grid's lists, which are sorted again after every change of
// the results: the storage AItems had is kept (its items moved out, so it
// holds no file) for the next sort on this thread, as a fresh list of a
// million items is cleared and mapped page by page again every time.
template <class T>
void Gather(std::vector<T> &AItems, const std::vector<uint32_t> &AOrder)
{
    constexpr int kChunk = 8192;
    thread_local std::vector<T> spare;
    std::vector<T> ordered = std::move(spare);
    spare = {};
    ordered.resize(AItems.size());
    const int count = int(AItems.size());
    ParallelFor(
        count, ParallelThreadsFor(count, kChunk),
        [&](int ABegin, int AEnd, int) {
            for (int i = ABegin; i < AEnd; ++i)
                ordered[size_t(i)] = std::move(AItems[AOrder[size_t(i)]]);
        },
        kChunk);
    AItems.swap(ordered);
    spare = std::move(ordered);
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
    if (AParallel) {
        ParallelStableSort(order, ALess);
        Gather(AItems, order);
    } else {
        std::stable_sort(order.begin(), order.end(), ALess);
        Permute(AItems, order);
    }
}

// The positions 0..n-1 ordered by AKeys (each in 0..AKeyCount-1), ascending
// for ASign 1 and descending for -1, equal keys in their order: what a
// stable sort by the keys gives, counted in one pass instead of compared.
template <class TIndex = uint32_t>
std::vector<TIndex> CountingOrder(const std::vector<qint64> &AKeys, qint64 AKeyCount, int ASign)
{
    std::vector<uint32_t> starts(size_t(AKeyCount) + 1, 0);
    const auto slot = [&](qint64 AKey) { return size_t(ASign > 0 ? AKey : AKeyCount - 1 - AKey); };
    for (const qint64 key : AKeys)
        ++starts[slot(key) + 1];
    for (size_t k = 1; k < starts.size(); ++k)
        starts[k] += starts[k - 1];
    std::vector<TIndex> order(AKeys.size());
    for (size_t i = 0; i < AKeys.size(); ++i)
        order[starts[slot(AKeys[i])]++] = TIndex(i);
    return order;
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

// A lower-cased name as the sorts compare it, made without a copy for
// plain ASCII names (nearly all): such a name keeps its text and is folded
// character by character as it is read, which gives the units toLower
// would. Any other name holds its lower-cased copy.
struct TLowerName {
    QString Text;
    bool Fold = false; // Text is ASCII and read folded

    explicit TLowerName(QString AName = {})
    {
        Fold = std::all_of(AName.cbegin(), AName.cend(), [](QChar c) { return c.unicode() < 0x80; });
        Text = Fold ? std::move(AName) : AName.toLower();
    }
    qsizetype Size() const { return Text.size(); }
    char16_t At(qsizetype AIndex) const
    {
        const char16_t u = Text[AIndex].unicode();
        return Fold && u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u;
    }
};

// As CompareText compares the lower-cased names.
int CompareLower(const TLowerName &A, const TLowerName &B)
{
    if (!A.Fold && !B.Fold)
        return CompareText(A.Text, B.Text);
    const qsizetype common = std::min(A.Size(), B.Size());
    for (qsizetype i = 0; i < common; ++i)
        if (const char16_t a = A.At(i), b = B.At(i); a != b)
            return a < b ? -1 : 1;
    return Sign(A.Size() - B.Size());
}

// A name's first code units after the prefix all names share, packed so
// that comparing the words compares the names there: each unit as unit + 1
// in 17 bits (0 once the name has ended), three to a word. Sorting 500,000
// names by comparing the texts themselves reads a name far away in memory
// at every step; most steps are settled by the words, which lie in the list
// being sorted.
struct TNameKey {
    std::array<quint64, 7> Words{};
    uint32_t Name = 0;
};

constexpr int kKeyUnitsPerWord = 3;

// The length of the prefix every name shares with the first, on every core.
qsizetype SharedPrefixLength(const std::vector<TLowerName> &ANames)
{
    if (ANames.empty())
        return 0;
    const TLowerName &first = ANames.front();
    return ParallelReduce(
        int(ANames.size()), first.Size(),
        [&](qsizetype &AShared, int AIndex) {
            const TLowerName &name = ANames[size_t(AIndex)];
            const qsizetype most = std::min(AShared, name.Size());
            qsizetype n = 0;
            while (n < most && name.At(n) == first.At(n))
                ++n;
            AShared = n;
        },
        [](qsizetype &AInto, const qsizetype &AFrom) { AInto = std::min(AInto, AFrom); });
}

TNameKey NameKey(const TLowerName &AName, qsizetype AFrom, uint32_t AIndex)
{
    TNameKey key;
    key.Name = AIndex;
    for (size_t w = 0; w < key.Words.size(); ++w)
        for (int u = 0; u < kKeyUnitsPerWord; ++u) {
            const qsizetype at = AFrom + qsizetype(w) * kKeyUnitsPerWord + u;
            const quint64 unit = at < AName.Size() ? quint64(AName.At(at)) + 1 : 0;
            key.Words[w] = (key.Words[w] << 17) | unit;
        }
    return key;
}

// The names' keys in the order comparing the names gives (equal names in
// their order), on every core. Names whose words are equal are compared
// whole.
std::vector<TNameKey> SortedNameKeys(const std::vector<TLowerName> &ANames)
{
    constexpr int kChunk = 1024;
    const qsizetype shared = SharedPrefixLength(ANames);
    const int count = int(ANames.size());
    std::vector<TNameKey> keys(ANames.size());
    ParallelFor(
        count, ParallelThreadsFor(count, kChunk),
        [&](int ABegin, int AEnd, int) {
            for (int n = ABegin; n < AEnd; ++n)
                keys[size_t(n)] = NameKey(ANames[size_t(n)], shared, uint32_t(n));
        },
        kChunk);
    ParallelStableSort(keys, [&](const TNameKey &A, const TNameKey &B) {
        if (A.Words != B.Words)
            return A.Words < B.Words;
        return CompareLower(ANames[A.Name], ANames[B.Name]) < 0;
    });
    return keys;
}

// Each name's rank in the order comparing the names gives (equal names,
// equal ranks), in the names' order.
std::vector<qint64> NameRanks(const std::vector<TLowerName> &ANames)
{
    const std::vector<TNameKey> sorted = SortedNameKeys(ANames);
    std::vector<qint64> ranks(ANames.size());
    qint64 rank = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && (sorted[i].Words != sorted[i - 1].Words ||
                      CompareLower(ANames[sorted[i].Name], ANames[sorted[i - 1].Name]) != 0))
            ++rank;
        ranks[sorted[i].Name] = rank;
    }
    return ranks;
}

// The rank of each pair's duplicate by lower-cased name, in pair order, and
// how many ranks there are: one sort of packed name keys on every core,
// after which the pairs compare numbers.
std::vector<qint64> DuplicateNameRanks(const TFilePairs &APairs, qint64 &ACount)
{
    constexpr int kChunk = 1024;
    const int count = int(APairs.size());
    std::vector<TLowerName> names(APairs.size());
    ParallelFor(
        count, ParallelThreadsFor(count, kChunk),
        [&](int ABegin, int AEnd, int) {
            for (int i = ABegin; i < AEnd; ++i)
                names[size_t(i)] = TLowerName(APairs[size_t(i)].second->GetFileName());
        },
        kChunk);
    std::vector<qint64> ranks = NameRanks(names);
    ACount = ranks.empty() ? 0 : *std::max_element(ranks.begin(), ranks.end()) + 1;
    return ranks;
}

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
    std::vector<TLowerName> names(firstPairOfName.size());
    ParallelFor(
        nameCount, ParallelThreadsFor(nameCount, kChunk),
        [&](int ABegin, int AEnd, int) {
            for (int n = ABegin; n < AEnd; ++n)
                names[size_t(n)] = TLowerName(APairs[firstPairOfName[size_t(n)]].first->GetFileName());
        },
        kChunk);
    const std::vector<qint64> rankOfName = NameRanks(names);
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

// The sort key of a column of the grid or the tree; None for a column
// outside its table.
TSortKey SortKeyOf(TResultColumns ATable, int AColumn)
{
    const TResultColumn *column = ColumnOf(ATable, AColumn);
    return column ? column->Sort : TSortKey::None;
}

TKey HeadKey(const IFilePtr &AHead, TSortKey ASort, int ADirection, const TImageSizeLookup &ASize)
{
    switch (ASort) {
    case TSortKey::FileName:
        return {0, LowerName(AHead), {}};
    case TSortKey::DuplicateCount:
        return {qint64(AHead->GetDuplicateCount())};
    case TSortKey::PixelWidth:
        return {qint64(ASize(AHead).width())};
    case TSortKey::PixelHeight:
        return {qint64(ASize(AHead).height())};
    case TSortKey::FileSize:
        return {AHead->GetFileSize()};
    case TSortKey::Modified:
        return {ModifiedKey(AHead)};
    case TSortKey::HeadSimilarity:
        // Not one key in two directions: ascending compares each group's
        // weakest member, descending its strongest (highest first).
        return {qint64(ADirection > 0 ? AHead->GetMinSimilarity() : AHead->GetMaxSimilarity())};
    default:
        return {}; // the grid's keys: the tree's table has none
    }
}

TKey MemberKey(const IFilePtr &AHead, const IFilePtr &AMember, TSortKey ASort, const TImageSizeLookup &ASize)
{
    switch (ASort) {
    case TSortKey::FileName:
    case TSortKey::DuplicateCount:
        return {0, LowerName(AMember), {}};
    case TSortKey::PixelWidth:
        return {qint64(ASize(AMember).width())};
    case TSortKey::PixelHeight:
        return {qint64(ASize(AMember).height())};
    case TSortKey::FileSize:
        return {AMember->GetFileSize()};
    case TSortKey::Modified:
        return {ModifiedKey(AMember)};
    case TSortKey::HeadSimilarity:
        return {qint64(MemberSimilarity(AHead, AMember))};
    default:
        return {};
    }
}

// Sorts one group's members. Stable, so that sorting members again leaves
// them as they are: opening another group must not move rows with equal keys.
void SortMembers(TFileList &AMembers, const IFilePtr &AHead, TSortKey ASort, int ASign, const TImageSizeLookup &ASize)
{
    SortByKeys(
        AMembers, [&](size_t i) { return MemberKey(AHead, AMembers[i], ASort, ASize); }, ASign, false);
}

} // namespace

int PairSimilarity(const TFilePair &APair)
{
    int value = 0;
    return APair.first->GetSimilarImages().TryGetValue(APair.second.get(), value) ? value : 0;
}

namespace {

// The sort itself, with the originals' ranks in pair order (empty for a
// column that does not use them) and how many ranks there are.
void SortPairsByRanks(TFilePairs &APairs, TSortKey ASort, int ADirection, const std::vector<qint64> &AOriginalRanks,
                      qint64 ARankCount)
{
    const int sign = ADirection < 0 ? -1 : 1;
    switch (ASort) {
    case TSortKey::OriginalName:
        // The rank is the whole key.
        Gather(APairs, CountingOrder(AOriginalRanks, ARankCount, sign));
        break;
    case TSortKey::DuplicateName:
        SortByKeys(APairs, [&](size_t i) { return TKey{0, LowerName(APairs[i].second), {}}; }, sign, true);
        break;
    case TSortKey::PairSimilarity:
        // Negated similarity: "ascending" shows the most similar pairs first;
        // ties by the original's name, then the duplicate's.
        SortByKeys(
            APairs,
            [&](size_t i) {
                return TKey{-qint64(PairSimilarity(APairs[i])), {}, LowerName(APairs[i].second), AOriginalRanks[i]};
            },
            sign, true);
        break;
    default:
        break; // the tree's keys: the grid's table has none
    }
}

} // namespace

void SortPairs(TFilePairs &APairs, int AColumn, int ADirection)
{
    const TSortKey sort = SortKeyOf(GridColumns, AColumn);
    if (sort == TSortKey::None)
        return;
    std::vector<qint64> ranks;
    qint64 count = 0;
    if (sort != TSortKey::DuplicateName) {
        ranks = OriginalNameRanks(APairs);
        count = ranks.empty() ? 0 : *std::max_element(ranks.begin(), ranks.end()) + 1;
    }
    SortPairsByRanks(APairs, sort, ADirection, ranks, count);
}

void SortPairs(TFilePairs &APairs, int AColumn, int ADirection, TOriginalNameRanks &ARanks, const TFilePairs &AAll)
{
    const TSortKey sort = SortKeyOf(GridColumns, AColumn);
    if (sort == TSortKey::None)
        return;
    std::vector<qint64> ranks;
    qint64 count = 0;
    if (sort != TSortKey::DuplicateName)
        ranks = ARanks.RanksOf(APairs, AAll, count);
    SortPairsByRanks(APairs, sort, ADirection, ranks, count);
}

std::vector<int> SortedPairOrder(const TFilePairs &APairs, int AColumn, int ADirection, TOriginalNameRanks &ARanks,
                                 const TFilePairs &AAll)
{
    const TSortKey sort = SortKeyOf(GridColumns, AColumn);
    if (sort == TSortKey::None) {
        std::vector<int> order(APairs.size());
        std::iota(order.begin(), order.end(), 0);
        return order;
    }
    const int sign = ADirection < 0 ? -1 : 1;
    qint64 originals = 0, duplicates = 0;
    std::vector<qint64> originalRanks, duplicateRanks;
    if (sort != TSortKey::DuplicateName)
        originalRanks = ARanks.RanksOf(APairs, AAll, originals);
    if (sort != TSortKey::OriginalName)
        duplicateRanks = DuplicateNameRanks(APairs, duplicates);
    // A name column's rank is its whole key.
    if (sort == TSortKey::OriginalName)
        return CountingOrder<int>(originalRanks, originals, sign);
    if (sort == TSortKey::DuplicateName)
        return CountingOrder<int>(duplicateRanks, duplicates, sign);
    // Similarity: the most similar first when ascending, ties by the
    // original's name, then the duplicate's. The first two parts make one
    // number (the rank is below the count of ranks).
    struct TEntry {
        qint64 Primary = 0;
        qint64 Secondary = 0;
        int Index = 0;
    };
    constexpr int kChunk = 8192;
    const int count = int(APairs.size());
    std::vector<TEntry> entries(APairs.size());
    ParallelFor(
        count, ParallelThreadsFor(count, kChunk),
        [&](int ABegin, int AEnd, int) {
            for (int i = ABegin; i < AEnd; ++i) {
                const size_t at = size_t(i);
                const qint64 similarity = PairSimilarity(APairs[at]);
                entries[at] = {-similarity * originals + originalRanks[at], duplicateRanks[at], i};
            }
        },
        kChunk);
    ParallelStableSort(entries, [sign](const TEntry &A, const TEntry &B) {
        if (A.Primary != B.Primary)
            return (A.Primary < B.Primary) == (sign > 0);
        if (A.Secondary != B.Secondary)
            return (A.Secondary < B.Secondary) == (sign > 0);
        return false;
    });
    std::vector<int> order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        order[i] = entries[i].Index;
    return order;
}

// --- kept ranks --------------------------------------------------------------

namespace {

size_t SlotOf(const IFile *AFile, size_t AMask)
{
    const auto bits = quint64(reinterpret_cast<quintptr>(AFile) >> 4);
    return size_t((bits * 0x9E3779B97F4A7C15ull) >> 20) & AMask;
}

} // namespace

const TOriginalNameRanks::TSlot *TOriginalNameRanks::Find(const IFile *AFile) const
{
    if (FSlots.empty())
        return nullptr;
    const size_t mask = FSlots.size() - 1;
    for (size_t at = SlotOf(AFile, mask);; at = (at + 1) & mask) {
        const TSlot &slot = FSlots[at];
        if (slot.File == AFile)
            return &slot;
        if (!slot.File)
            return nullptr;
    }
}

void TOriginalNameRanks::Build(const TFilePairs &AAll)
{
    // Read first: a rename while the names are read leaves these ranks
    // outdated at once.
    FNameChanges = FileNameChanges();
    const std::vector<qint64> ranks = OriginalNameRanks(AAll);
    size_t runs = 0; // an upper bound of the originals: each has a run at least
    for (size_t i = 0; i < AAll.size(); ++i)
        runs += i == 0 || AAll[i].first != AAll[i - 1].first ? 1 : 0;
    size_t size = 16;
    while (size < 2 * runs)
        size *= 2;
    FSlots.assign(size, TSlot{});
    FCount = 0;
    const size_t mask = size - 1;
    const IFile *previous = nullptr;
    for (size_t i = 0; i < AAll.size(); ++i) {
        const IFile *file = AAll[i].first.get();
        FCount = std::max(FCount, ranks[i] + 1);
        if (file == previous)
            continue; // the same original's run: its slot is there
        previous = file;
        size_t at = SlotOf(file, mask);
        while (FSlots[at].File && FSlots[at].File != file)
            at = (at + 1) & mask;
        FSlots[at] = TSlot{file, ranks[i]};
    }
}

// Every pair's rank, on every core; false when an original has none.
bool TOriginalNameRanks::Lookup(const TFilePairs &APairs, std::vector<qint64> &ARanks) const
{
    constexpr int kChunk = 8192;
    ARanks.assign(APairs.size(), 0);
    std::atomic<bool> missing{false};
    const int count = int(APairs.size());
    ParallelFor(
        count, ParallelThreadsFor(count, kChunk),
        [&](int ABegin, int AEnd, int) {
            const IFile *previous = nullptr;
            const TSlot *slot = nullptr;
            for (int i = ABegin; i < AEnd; ++i) {
                const IFile *file = APairs[size_t(i)].first.get();
                if (file != previous) { // an original's run looks its slot up once
                    previous = file;
                    slot = Find(file);
                }
                if (!slot) {
                    missing = true;
                    return;
                }
                ARanks[size_t(i)] = slot->Rank;
            }
        },
        kChunk);
    return !missing;
}

std::vector<qint64> TOriginalNameRanks::RanksOf(const TFilePairs &APairs, const TFilePairs &AAll, qint64 &ACount)
{
    std::vector<qint64> ranks;
    if (FNameChanges != FileNameChanges())
        FSlots.clear();
    if (FSlots.empty() || !Lookup(APairs, ranks)) {
        Build(AAll);
        if (!Lookup(APairs, ranks)) {
            // Pairs from outside the result set: their own ranks, not kept.
            ranks = OriginalNameRanks(APairs);
            ACount = ranks.empty() ? 0 : *std::max_element(ranks.begin(), ranks.end()) + 1;
            return ranks;
        }
    }
    ACount = FCount;
    return ranks;
}

TFileList SortTreeRows(const TFileList &ARows, int AColumn, int ADirection, const TIsGroupOpen &AIsOpen,
                       const TImageSizeLookup &ASize)
{
    const TSortKey sort = SortKeyOf(TreeColumns, AColumn);
    if (sort == TSortKey::None)
        return ARows;
    const int sign = ADirection < 0 ? -1 : 1;
    TFileList heads;
    for (const IFilePtr &row : ARows)
        if (!row->HasOriginal())
            heads.push_back(row);
    // The size lookup is the window's cache: one thread only.
    SortByKeys(
        heads, [&](size_t i) { return HeadKey(heads[i], sort, ADirection, ASize); }, sign, false);

    TFileList rows;
    rows.reserve(ARows.size());
    for (const IFilePtr &head : heads) {
        rows.push_back(head);
        if (!AIsOpen(*head))
            continue;
        TFileList members;
        for (const auto &[member, similarity] : head->GetSimilarImages())
            if (!member->GetHiddenByFilter() && !member->GetRemoved() && member->OriginalIs(head.get()))
                members.push_back(member);
        SortMembers(members, head, sort, sign, ASize);
        rows.insert(rows.end(), members.begin(), members.end());
    }
    return rows;
}

std::vector<int> SortedTreeGroupOrder(const TFileList &ARows, size_t AHeadRow, size_t ACount, int AColumn,
                                      int ADirection, const TImageSizeLookup &ASize)
{
    std::vector<int> positions;
    if (AHeadRow >= ARows.size())
        return positions;
    const size_t end = std::min(ARows.size(), AHeadRow + 1 + ACount);
    for (size_t i = AHeadRow + 1; i < end; ++i)
        positions.push_back(int(i));
    const TSortKey sort = SortKeyOf(TreeColumns, AColumn);
    if (sort != TSortKey::None && positions.size() > 1) {
        const IFilePtr &head = ARows[AHeadRow];
        SortByKeys(
            positions, [&](size_t i) { return MemberKey(head, ARows[size_t(positions[i])], sort, ASize); },
            ADirection < 0 ? -1 : 1, false);
    }
    return positions;
}

TFileList SortedTreeGroup(const TFileList &ARows, size_t AHeadRow, int AColumn, int ADirection,
                          const TImageSizeLookup &ASize)
{
    TFileList members;
    if (AHeadRow >= ARows.size())
        return members;
    for (size_t i = AHeadRow + 1; i < ARows.size() && ARows[i]->HasOriginal(); ++i)
        members.push_back(ARows[i]);
    const TSortKey sort = SortKeyOf(TreeColumns, AColumn);
    if (sort != TSortKey::None && members.size() > 1)
        SortMembers(members, ARows[AHeadRow], sort, ADirection < 0 ? -1 : 1, ASize);
    return members;
}

TFileList SortTreeMembers(const TFileList &ARows, int AColumn, int ADirection, const TImageSizeLookup &ASize)
{
    if (SortKeyOf(TreeColumns, AColumn) == TSortKey::None)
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
