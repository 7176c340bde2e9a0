// Indexed matching. The header says what each step does; why the prefixes
// find every pair is below.
//
// Why the prefix filter loses no pair. Take the query: image A at
// orientation a, its tokens X = the signed cells of its sign matrix that any
// list of the scan holds (the others can never be shared), ordered by rank
// (rarest first). Take the indexed set: image B at orientation b, its tokens
// Y = the cells its coefficient lists count (the first c of each sign,
// never the origin), in the same order. The comparison counts
// matches = |X ∩ Y| and scores Round(100 * min(matches, c) / c), halves to
// even; that value never falls as matches grows, so the score reaches t
// exactly when matches >= r = RequiredMatches(c, t) (r >= 1 as t >= 1).
// Signs are part of the token, so a cell of the other sign is no match, as
// in the comparison; cells beyond A's side are in no set of A.
// Let l <= r and z_1 < ... < z_l be the l first tokens of X ∩ Y by rank.
// At least |X ∩ Y| - l >= r - l shared tokens follow z_l in X, so z_l stands
// at most at position |X| - r + l of X, and likewise at most at position
// |Y| - r + l of Y. With R the smallest r of any indexed set, the query
// prefix of |X| - R + l tokens and the indexed prefix of |Y| - r + l tokens
// therefore share z_1 .. z_l: a pair that reaches the threshold shares at
// least l prefix tokens, and an image whose bits show fewer is no match.
// With rotation an image's bit for a token stands for any of its indexed
// orientations; a pair (a, b) that reaches the threshold still shares l
// tokens of a's prefix with that union. Which orientation pair scores is
// then decided on the candidates exactly as the comparison does: a outer,
// b inner, the first that reaches the threshold.
// Nothing here depends on how the tokens are distributed; only how many
// images the filter lets through does.
#include "engine/uSignatureIndex.h"

#include "engine/uPrefixCounter.h"
#include "foundation/Common.Parallel.h"

#include <QThread>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <immintrin.h>

int MatchingThreadCount = 0;

namespace {

// A key is a cell position and a sign: (x << 9) | (y << 1) | negative;
// signatures are at most TImageData::MaxSide cells a side.
constexpr uint32_t kKeyCount = 256u * 256u * 2u;
constexpr uint16_t kNoRank = 0xFFFF;
constexpr int kMaxBuckets = TSignatureIndex::BucketCount;
static_assert(TSignatureIndex::Overlap <= kMaxPrefixOverlap && TSignatureIndex::RotationOverlap <= kMaxPrefixOverlap);
static_assert(TSignatureIndex::RotationBucketCount <= kMaxBuckets && TSignatureIndex::RotationBucketCount % 64 == 0 &&
              kMaxBuckets % 64 == 0);
constexpr int kGroupWords = 8;    // 512 images counted at once
constexpr int kGroupImages = 64 * kGroupWords;
// Images a worker takes at once: each slab is read from memory once per
// block, so the larger the block the less the whole index is read again
// (at a million photos it is hundreds of megabytes, read once per block);
// short lists get smaller blocks, so that every worker has some.
constexpr int kBlock = 2048;
constexpr int kMinBlock = 16;

uint32_t KeyOf(uint16_t ACell, int ASide)
{
    const int cell = ACell >> 1;
    return uint32_t(cell / ASide) << 9 | uint32_t(cell % ASide) << 1 | (ACell & 1u);
}

// The score of AMatches matches against lists of length ACount, as the
// signature comparison rounds it (halves to even).
int ScoreOf(int64_t AMatches, int64_t ACount)
{
    return int(std::nearbyint(100.0 * double(std::min(AMatches, ACount)) / double(ACount)));
}

// Calls AVisit(cell) for every cell the lists of one orientation count: the
// first c of each sign, the origin left out (it never counts). Returns
// whether the lists leave any signed cell out.
template <class F>
bool ForListed(const TImageData::TOrientation &AO, F AVisit)
{
    int p = 0, q = 0;
    bool truncated = false;
    TImageData::TCellReader cells = AO.Cells();
    for (int t = 0; t < AO.Size; ++t) {
        const uint16_t cell = cells.Next();
        if ((cell & 1) ? q++ >= AO.ListLength : p++ >= AO.ListLength) {
            truncated = true;
            continue;
        }
        if ((cell >> 1) != 0)
            AVisit(cell);
    }
    return truncated;
}

// Upper bounds of the tokens a query shares with each of AOrientations
// indexed sets laid out one after the other: per bucket, the smaller of
// their counts, summed. With rotation most candidates fail all four bounds,
// so they are taken together, without a call per orientation. SSE2 is always
// there on x86-64; AVX2 and AVX-512 take wider steps where the processor has
// them.
void SharedBoundsSse2(const uint8_t *AQuery, const uint8_t *AOther, int AOrientations, int ABuckets, int *AOut)
{
    const __m128i zero = _mm_setzero_si128();
    for (int b = 0; b < AOrientations; ++b) {
        const uint8_t *other = AOther + size_t(b) * size_t(ABuckets);
        __m128i sum = zero;
        for (int k = 0; k < ABuckets; k += 16) {
            const __m128i m = _mm_min_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(AQuery + k)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i *>(other + k)));
            sum = _mm_add_epi64(sum, _mm_sad_epu8(m, zero));
        }
        AOut[b] = int(_mm_cvtsi128_si64(sum) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
    }
}

__attribute__((target("avx2"))) void SharedBoundsAvx2(const uint8_t *AQuery, const uint8_t *AOther,
                                                     int AOrientations, int ABuckets, int *AOut)
{
    const __m256i zero = _mm256_setzero_si256();
    for (int b = 0; b < AOrientations; ++b) {
        const uint8_t *other = AOther + size_t(b) * size_t(ABuckets);
        __m256i sum = zero;
        for (int k = 0; k < ABuckets; k += 32) {
            const __m256i m = _mm256_min_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(AQuery + k)),
                                              _mm256_loadu_si256(reinterpret_cast<const __m256i *>(other + k)));
            sum = _mm256_add_epi64(sum, _mm256_sad_epu8(m, zero));
        }
        const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
        AOut[b] = int(_mm_cvtsi128_si64(half) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
    }
}

__attribute__((target("avx512f,avx512bw"))) void SharedBoundsAvx512(const uint8_t *AQuery, const uint8_t *AOther,
                                                                  int AOrientations, int ABuckets, int *AOut)
{
    const __m512i zero = _mm512_setzero_si512();
    for (int b = 0; b < AOrientations; ++b) {
        const uint8_t *other = AOther + size_t(b) * size_t(ABuckets);
        __m512i sum = zero;
        for (int k = 0; k < ABuckets; k += 64) {
            const __m512i m = _mm512_min_epu8(_mm512_loadu_si512(AQuery + k), _mm512_loadu_si512(other + k));
            sum = _mm512_add_epi64(sum, _mm512_sad_epu8(m, zero));
        }
        AOut[b] = int(_mm512_reduce_add_epi64(sum));
    }
}

using TSharedBounds = void (*)(const uint8_t *, const uint8_t *, int, int, int *);
const TSharedBounds SharedBounds = __builtin_cpu_supports("avx512bw")
                                       ? SharedBoundsAvx512
                                       : __builtin_cpu_supports("avx2") ? SharedBoundsAvx2 : SharedBoundsSse2;

} // namespace

int RequiredMatches(int ACount, int AThreshold)
{
    if (ACount <= 0 || ScoreOf(ACount, ACount) < AThreshold)
        return -1;
    int low = 0, high = ACount;  // ScoreOf(high) reaches the threshold
    while (high - low > 1) {
        const int mid = low + (high - low) / 2;
        if (ScoreOf(mid, ACount) >= AThreshold)
            high = mid;
        else
            low = mid;
    }
    return ScoreOf(low, ACount) >= AThreshold ? low : high;
}

uint16_t TSignatureIndex::RankOf(uint16_t ACell, int ASide) const
{
    return ASide == FCommonSide ? FRankOfCell[ACell] : FRankOfKey[KeyOf(ACell, ASide)];
}

// Per worker: the query's tokens as bits by rank (a few hundred bytes that
// stay in cache while its candidates are counted, where bits by cell would
// take kilobytes) and per bucket, per orientation, and the rows of its
// prefixes.
struct TSignatureIndex::TScratch {
    std::vector<uint64_t> Bits[kMaxOrientations];
    uint8_t Buckets[kMaxOrientations][kMaxBuckets] = {};
    int Size[kMaxOrientations] = {};  // tokens some list holds
    std::vector<uint32_t> Rows[kMaxOrientations];  // offsets into a slab
    std::vector<uint16_t> Ranks;

    TScratch(int ADistinct, int AOrientations)
    {
        for (int a = 0; a < AOrientations; ++a)
            Bits[a].assign(size_t(ADistinct) / 64 + 1, 0);
    }
};

std::unique_ptr<TSignatureIndex> TSignatureIndex::Build(const TImageDataList &AList, const TMatchOptions &AOptions,
                                                        const TStopCheck &AStop)
{
    if (AOptions.Threshold <= 0)
        return nullptr;  // every pair reaches it: nothing to prune
    std::unique_ptr<TSignatureIndex> index(new TSignatureIndex(AList));
    index->FOptions = AOptions;
    index->FOptions.MaxOrientation = std::clamp(AOptions.MaxOrientation, 0, kMaxOrientations - 1);
    index->FStop = AStop;
    const int threads = AOptions.Threads > 0 ? AOptions.Threads
                        : MatchingThreadCount > 0 ? MatchingThreadCount
                                                  : QThread::idealThreadCount();
    index->FThreads = std::max(1, threads);
    if (!index->Prepare())
        return nullptr;
    return index;
}

bool TSignatureIndex::Prepare()
{
    const int n = int(FList.size());
    const int k = FOptions.MaxOrientation;
    FEntries.resize(size_t(n));

    // Pass 1: what each image offers, and how many lists hold each token.
    std::vector<std::vector<uint32_t>> counts(static_cast<size_t>(FThreads));
    ParallelFor(n, FThreads, [&](int begin, int end, int worker) {
        std::vector<uint32_t> &mine = counts[size_t(worker)];
        if (mine.empty())
            mine.assign(kKeyCount, 0);
        for (int j = begin; j < end; ++j) {
            const TImageData &data = *FList[size_t(j)];
            TEntry &e = FEntries[size_t(j)];
            e.Master = data.File() && data.File()->GetMaster();
            if (!data.HasSignature())
                continue;
            e.Side = uint16_t(data.Orientation(0).Side);
            e.IndexCount = uint8_t(std::min(k + 1, data.OrientationCount()));
            e.QueryCount = e.IndexCount;
            for (int b = 0; b < e.IndexCount; ++b) {
                const TImageData::TOrientation o = data.Orientation(b);
                int listed = 0;
                if (ForListed(o, [&](uint16_t cell) {
                        ++mine[KeyOf(cell, o.Side)];
                        ++listed;
                    }))
                    e.Truncated |= uint8_t(1u << b);
                e.Listed[b] = uint16_t(listed);
                e.Count[b] = uint16_t(o.ListLength);
                e.Need[b] = int16_t(RequiredMatches(o.ListLength, FOptions.Threshold));
            }
        }
    });
    std::vector<uint32_t> frequency(kKeyCount, 0);
    for (const auto &c : counts)
        if (!c.empty())
            for (uint32_t key = 0; key < kKeyCount; ++key)
                frequency[key] += c[key];
    counts.clear();

    // The global order: rarest first, ties by key. Tokens no list holds can
    // never be shared and get no rank.
    std::vector<uint32_t> order;
    for (uint32_t key = 0; key < kKeyCount; ++key)
        if (frequency[key] > 0)
            order.push_back(key);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return frequency[a] < frequency[b]; });
    FDistinct = int(order.size());  // at most MaxSide² · 2, below kNoRank
    FRankOfKey.assign(kKeyCount, kNoRank);
    for (size_t r = 0; r < order.size(); ++r)
        FRankOfKey[order[r]] = uint16_t(r);
    // The ranks by cell number for the side of the first signature, which is
    // the side of nearly every one: no division per cell.
    for (const TEntry &e : FEntries)
        if (e.Side > 0) {
            FCommonSide = e.Side;
            break;
        }
    FRankOfCell.resize(size_t(FCommonSide) * FCommonSide * 2);
    for (size_t cell = 0; cell < FRankOfCell.size(); ++cell)
        FRankOfCell[cell] = FRankOfKey[KeyOf(uint16_t(cell), FCommonSide)];

    FBuckets = k > 0 ? RotationBucketCount : BucketCount;
    // Buckets of about equal weight: the most frequent tokens first, each to
    // the lightest bucket so far. Frequent tokens thus sit nearly alone and
    // the bound stays close to the true count where it matters.
    FBucketOfRank.assign(order.size(), 0);
    {
        std::vector<uint64_t> weight(size_t(FBuckets), 0);
        for (size_t r = order.size(); r-- > 0;) {
            const size_t lightest = size_t(std::min_element(weight.begin(), weight.end()) - weight.begin());
            FBucketOfRank[r] = uint8_t(lightest);
            weight[lightest] += frequency[order[r]];
        }
    }

    FMinNeed = 0;
    for (const TEntry &e : FEntries)
        for (int b = 0; b < e.IndexCount; ++b)
            if (e.Need[b] > 0 && e.Listed[b] >= e.Need[b])
                FMinNeed = FMinNeed == 0 ? e.Need[b] : std::min<int>(FMinNeed, e.Need[b]);
    FOverlap = FMinNeed > 0 ? std::min(k > 0 ? RotationOverlap : Overlap, FMinNeed) : 0;
    FWords = (size_t(n) + 64 * kGroupWords - 1) / (64 * kGroupWords) * kGroupWords;
    FMasterBits.assign(FWords, 0);
    FIndexedBits.assign(FWords, 0);
    for (int j = 0; j < n; ++j) {
        const uint64_t bit = uint64_t(1) << (j & 63);
        if (FEntries[size_t(j)].Master)
            FMasterBits[size_t(j) >> 6] |= bit;
        if (FEntries[size_t(j)].IndexCount > 0)
            FIndexedBits[size_t(j) >> 6] |= bit;
    }

    // Pass 2: the bucket counts of every indexed set, and the prefixes.
    const int orientations = k + 1;
    FIndexBuckets.assign(size_t(n) * orientations * size_t(FBuckets), 0);
    std::atomic<bool> unfit{false};
    std::vector<std::vector<uint8_t>> used(static_cast<size_t>(FThreads));
    // The prefix of one indexed set, rarest first, into ARanks.
    auto prefix = [&](int j, int b, std::vector<uint16_t> &ARanks) {
        const TEntry &e = FEntries[size_t(j)];
        ARanks.clear();
        const int need = e.Need[b];
        if (FOptions.AllPairs || need <= 0 || e.Listed[b] < need)
            return;
        const TImageData::TOrientation o = FList[size_t(j)]->Orientation(b);
        ForListed(o, [&](uint16_t cell) { ARanks.push_back(RankOf(cell, o.Side)); });
        // Only which tokens the prefix holds matters, not their order.
        const size_t length = size_t(e.Listed[b] - need + FOverlap);
        std::nth_element(ARanks.begin(), ARanks.begin() + std::ptrdiff_t(length - 1), ARanks.end());
        ARanks.resize(length);
    };
    ParallelFor(
        n, FThreads,
        [&](int begin, int end, int worker) {
            std::vector<uint8_t> &mine = used[size_t(worker)];
            if (mine.empty())
                mine.assign(size_t(FDistinct), 0);
            std::vector<uint16_t> ranks;
            for (int j = begin; j < end; ++j) {
                const TEntry &e = FEntries[size_t(j)];
                for (int b = 0; b < e.IndexCount; ++b) {
                    uint8_t *into = &FIndexBuckets[(size_t(j) * orientations + b) * size_t(FBuckets)];
                    const TImageData::TOrientation o = FList[size_t(j)]->Orientation(b);
                    ForListed(o, [&](uint16_t cell) {
                        if (into[FBucketOfRank[RankOf(cell, o.Side)]]++ == 255)
                            unfit = true;  // a count beyond a byte: the bound would be wrong
                    });
                    prefix(j, b, ranks);
                    for (uint16_t r : ranks)
                        mine[r] = 1;
                }
            }
        },
        64 * kGroupWords);
    if (unfit)
        return false;

    // Rows only for the tokens some prefix holds.
    FRowOfRank.assign(size_t(FDistinct), -1);
    int rows = 0;
    for (int r = 0; r < FDistinct; ++r)
        for (const auto &u : used)
            if (!u.empty() && u[size_t(r)]) {
                FRowOfRank[size_t(r)] = rows++;
                break;
            }
    used.clear();
    FRowCount = rows;
    FRows.assign(size_t(rows) * FWords, 0);
    // Chunks of whole words: each word of a row is written by one thread.
    ParallelFor(
        n, FThreads,
        [&](int begin, int end, int) {
            std::vector<uint16_t> ranks;
            for (int j = begin; j < end; ++j)
                for (int b = 0; b < FEntries[size_t(j)].IndexCount; ++b) {
                    prefix(j, b, ranks);
                    for (uint16_t r : ranks)
                        FRows[Slab(j / kGroupImages) + size_t(FRowOfRank[r]) * kGroupWords + size_t(j & 511) / 64] |=
                            uint64_t(1) << (j & 63);
                }
        },
        64 * kGroupWords);
    return true;
}

size_t TSignatureIndex::MemoryBytes() const
{
    return FEntries.capacity() * sizeof(TEntry) + FRankOfKey.capacity() * 2 + FBucketOfRank.capacity() +
           FIndexBuckets.capacity() + FRowOfRank.capacity() * 4 +
           (FRows.capacity() + FMasterBits.capacity() + FIndexedBits.capacity()) * 8 +
           FSlots.capacity() * sizeof(TSlot);
}

TSignatureIndex::~TSignatureIndex()
{
    FQuit = true;
    for (std::thread &t : FWorkers)
        t.join();
}

void TSignatureIndex::Start()
{
    FSlots.assign(FList.size(), TSlot{});
    FNext = int(FList.size()) - 1;
    for (int t = 0; t < FThreads; ++t)
        FWorkers.emplace_back([this] { Work(); });
}

void TSignatureIndex::Work()
{
    std::vector<TScratch> scratch;
    const int block = std::clamp(int(FList.size()) / FThreads, kMinBlock, kBlock);
    for (int q = 0; q < block; ++q)
        scratch.emplace_back(FDistinct, FOptions.MaxOrientation + 1);
    std::vector<TSlot> results(static_cast<size_t>(block));
    while (!FQuit) {
        const int high = FNext.fetch_sub(block);
        if (high < 0)
            return;
        if (FStop && FStop()) {
            FQuit = true;
            std::lock_guard lock(FSlotLock);
            FStopped = true;
            FSlotReady.notify_all();
            return;
        }
        const int low = std::max(high - block + 1, 0);
        for (TSlot &r : results)
            r = TSlot{};
        MatchBlock(high, low, scratch, results);
        std::lock_guard lock(FSlotLock);
        for (int i = high; i >= low; --i) {
            TSlot &r = results[size_t(high - i)];
            r.Ready = true;
            FSlots[size_t(i)] = std::move(r);
        }
        FSlotReady.notify_all();
    }
}

TMatchHits TSignatureIndex::Take(int AIndex)
{
    std::unique_lock lock(FSlotLock);
    TSlot &slot = FSlots[size_t(AIndex)];
    FSlotReady.wait(lock, [&] { return slot.Ready || FStopped; });
    if (!slot.Ready)
        return {};
    TMatchHits hits = std::move(slot.Hits);
    slot.Hits = TMatchHits();
    if (slot.Error)
        std::rethrow_exception(slot.Error);
    return hits;
}

// The query's cells as bits, its tokens per bucket and the rows of its
// prefix, per orientation. False when no orientation can match anything.
bool TSignatureIndex::LoadQuery(int AIndex, TScratch &S) const
{
    const TEntry &e = FEntries[size_t(AIndex)];
    const TImageData &data = *FList[size_t(AIndex)];
    bool any = false;
    for (int a = 0; a < e.QueryCount; ++a) {
        const TImageData::TOrientation o = data.Orientation(a);
        std::memset(S.Buckets[a], 0, size_t(FBuckets));
        S.Ranks.clear();
        TImageData::TCellReader cells = o.Cells();
        for (int t = 0; t < o.Size; ++t) {
            const uint16_t cell = cells.Next();
            if ((cell >> 1) == 0)
                continue;  // no list counts the origin
            const uint16_t rank = RankOf(cell, o.Side);
            if (rank == kNoRank)
                continue;  // no list holds it: never shared
            S.Bits[a][rank >> 6] |= uint64_t(1) << (rank & 63);
            S.Ranks.push_back(rank);
            ++S.Buckets[a][FBucketOfRank[rank]];
        }
        S.Size[a] = int(S.Ranks.size());
        S.Rows[a].clear();
        if (FMinNeed <= 0 || S.Size[a] < FMinNeed)
            continue;
        any = true;
        if (FOptions.AllPairs)
            continue;
        const size_t length = size_t(S.Size[a] - FMinNeed + FOverlap);
        std::nth_element(S.Ranks.begin(), S.Ranks.begin() + std::ptrdiff_t(length - 1), S.Ranks.end());
        for (size_t t = 0; t < length; ++t)
            if (const int32_t row = FRowOfRank[S.Ranks[t]]; row >= 0)
                S.Rows[a].push_back(uint32_t(row) * kGroupWords);
        if (int(S.Rows[a].size()) < FOverlap)
            S.Rows[a].clear();  // cannot meet any prefix often enough
    }
    return any;
}

void TSignatureIndex::ClearQuery(int AIndex, TScratch &S) const
{
    for (int a = 0; a < FEntries[size_t(AIndex)].QueryCount; ++a)
        std::fill(S.Bits[a].begin(), S.Bits[a].end(), 0);
}

// The images AHigh down to ALow against every earlier image, one slab of
// 512 earlier images at a time for all of them: a slab's rows are read from
// memory once per block rather than once per image.
void TSignatureIndex::MatchBlock(int AHigh, int ALow, std::vector<TScratch> &AScratch,
                                 std::vector<TSlot> &ASlots) const
{
    std::vector<int> active;
    for (int i = AHigh; i >= ALow; --i) {
        TSlot &slot = ASlots[size_t(AHigh - i)];
        try {
            if (i > 0 && FEntries[size_t(i)].QueryCount > 0 && LoadQuery(i, AScratch[size_t(AHigh - i)]))
                active.push_back(i);
        } catch (...) {
            slot.Error = std::current_exception();
        }
    }
    int64_t candidates = 0;
    try {
        uint64_t found[kMaxOrientations][kGroupWords];
        const size_t groups = active.empty() ? 0 : size_t(active.front() - 1) / kGroupImages + 1;
        for (size_t group = 0; group < groups; ++group) {
            const uint64_t *slab = FRows.empty() ? nullptr : &FRows[Slab(group)];
            for (const int i : active) {
                if (size_t(i) <= group * kGroupImages)
                    continue;
                const TEntry &e = FEntries[size_t(i)];
                TScratch &S = AScratch[size_t(AHigh - i)];
                const size_t lastWord = size_t(i - 1) >> 6;
                bool anyFound = false;
                for (int a = 0; a < e.QueryCount; ++a) {
                    bool some = false;
                    if (FOptions.AllPairs) {
                        std::memcpy(found[a], &FIndexedBits[group * kGroupWords], sizeof found[a]);
                        some = S.Size[a] >= FMinNeed;
                    } else if (!S.Rows[a].empty()) {
                        some = ImagesInAtLeast(slab, S.Rows[a].data(), int(S.Rows[a].size()), FOverlap, found[a]);
                    }
                    if (!some) {  // nearly every slab: no image of it is a candidate
                        std::memset(found[a], 0, sizeof found[a]);
                        continue;
                    }
                    for (int w = 0; w < kGroupWords; ++w) {
                        const size_t word = group * kGroupWords + size_t(w);
                        uint64_t bits = found[a][w];
                        if (FOptions.MasterOnly)
                            bits &= e.Master ? ~FMasterBits[word] : FMasterBits[word];
                        if (word > lastWord)
                            bits = 0;
                        else if (word == lastWord && (i & 63) != 0)
                            bits &= (uint64_t(1) << (i & 63)) - 1;
                        found[a][w] = bits;
                        anyFound |= bits != 0;
                    }
                }
                if (!anyFound)
                    continue;
                TSlot &slot = ASlots[size_t(AHigh - i)];
                for (int w = 0; w < kGroupWords; ++w) {
                    uint64_t any = 0;
                    for (int a = 0; a < e.QueryCount; ++a)
                        any |= found[a][w];
                    while (any) {
                        const int j = int((group * kGroupWords + size_t(w)) * 64 + size_t(std::countr_zero(any)));
                        const uint64_t bit = any & -any;
                        any &= any - 1;
                        for (int a = 0; a < e.QueryCount; ++a) {
                            if (!(found[a][w] & bit))
                                continue;
                            ++candidates;
                            const int score = PairScore(a, j, S);
                            if (score >= 0) {
                                slot.Hits.push_back({j, score});
                                break;
                            }
                        }
                    }
                }
            }
        }
    } catch (...) {
        for (const int i : active) {
            ASlots[size_t(AHigh - i)].Hits.clear();
            ASlots[size_t(AHigh - i)].Error = std::current_exception();
        }
    }
    for (int i = AHigh; i >= ALow; --i) {
        if (i > 0)
            ClearQuery(i, AScratch[size_t(AHigh - i)]);
        std::reverse(ASlots[size_t(AHigh - i)].Hits.begin(), ASlots[size_t(AHigh - i)].Hits.end());
    }
    FCandidates.fetch_add(candidates, std::memory_order_relaxed);
}

// The score of the query held in S at orientation a against earlier image j when it
// reaches the threshold, else -1: the first of j's orientations that does.
int TSignatureIndex::PairScore(int AOrientation, int AOther, const TScratch &S) const
{
    const TEntry &other = FEntries[size_t(AOther)];
    const uint8_t *queryBuckets = S.Buckets[AOrientation];
    const uint8_t *otherBuckets =
        &FIndexBuckets[size_t(AOther) * size_t(FOptions.MaxOrientation + 1) * size_t(FBuckets)];
    int bounds[kMaxOrientations];
    SharedBounds(queryBuckets, otherBuckets, other.IndexCount, FBuckets, bounds);
    for (int b = 0; b < other.IndexCount; ++b) {
        const int need = other.Need[b];
        if (need <= 0 || other.Listed[b] < need || S.Size[AOrientation] < need || bounds[b] < need)
            continue;
        const int shared = Shared(AOrientation, AOther, b, need, S);
        if (shared >= need)
            return ScoreOf(shared, other.Count[b]);
    }
    return -1;
}

// The tokens that the lists of j at orientation b share with the matrix of
// i at orientation a; stops early once ANeed cannot be reached.
int TSignatureIndex::Shared(int AOrientation, int AOther, int AOtherOrientation, int ANeed,
                            const TScratch &S) const
{
    // A token is its cell position and sign, whatever the sides: a listed
    // cell of j beyond i's side has a rank but no bit of i, so it counts as
    // the comparison counts it, not at all.
    const TEntry &other = FEntries[size_t(AOther)];
    const TImageData::TOrientation o = FList[size_t(AOther)]->Orientation(AOtherOrientation);
    const uint64_t *bits = S.Bits[AOrientation].data();
    int shared = 0;
    int left = other.Listed[AOtherOrientation];
    auto count = [&](uint16_t ARank) {
        shared += int((bits[ARank >> 6] >> (ARank & 63)) & 1);
        return shared + --left >= ANeed;
    };
    if (o.Side == FCommonSide && !((other.Truncated >> AOtherOrientation) & 1)) {
        // The usual case: every signed cell is listed.
        TImageData::TCellReader cells = o.Cells();
        for (int t = 0; t < o.Size; ++t) {
            const uint16_t cell = cells.Next();
            if ((cell >> 1) != 0 && !count(FRankOfCell[cell]))
                break;
        }
        return shared;
    }
    bool going = true;
    ForListed(o, [&](uint16_t cell) {
        if (going)
            going = count(RankOf(cell, o.Side));
    });
    return shared;
}
