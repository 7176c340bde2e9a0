// Indexed matching. See the header for why the prefixes find every pair.
#include "engine/uSignatureIndex.h"

#include "foundation/Common.Parallel.h"

#include <QThread>

#include <algorithm>
#include <cmath>

#include <immintrin.h>

int MatchingThreadCount = 0;

namespace {

// A token is a cell and a sign: (x << 9) | (y << 1) | negative, for cells
// below 256 a side (analysis images are at most 128).
constexpr int kSideLimit = 256;
constexpr uint32_t kKeyCount = uint32_t(kSideLimit) * kSideLimit * 2;
constexpr int kMaxOrientations = 4;
constexpr int kMaxDistinct = 65536;  // tokens are stored as 16-bit ranks
constexpr int kBuckets = TSignatureIndex::BucketCount;
constexpr int kBlock = 16;  // images compared in one sweep

uint32_t Key(int x, int y, bool negative) { return uint32_t(x) << 9 | uint32_t(y) << 1 | (negative ? 1u : 0u); }

// The score of AMatches matches against lists of length ACount, as the
// signature comparison rounds it (halves to even).
int ScoreOf(int64_t AMatches, int64_t ACount)
{
    return int(std::nearbyint(100.0 * double(std::min(AMatches, ACount)) / double(ACount)));
}

// The tokens of the first c entries of one orientation's lists, the origin
// left out (it never counts). False for a list the index cannot hold: a
// cell beyond the side limit, or a cell listed twice.
bool ListKeys(const TImageData &AData, int AOrientation, std::vector<uint32_t> &AKeys, int &ACount)
{
    const TCoefList &pos = AData.FWaveletCoefsPos[size_t(AOrientation)];
    const TCoefList &neg = AData.FWaveletCoefsNeg[size_t(AOrientation)];
    const size_t count = std::min(pos.size(), neg.size());
    ACount = int(count);
    AKeys.clear();
    for (size_t i = 0; i < count; ++i) {
        for (int sign = 0; sign < 2; ++sign) {
            const TCoefPoint &p = sign == 0 ? pos[i] : neg[i];
            if (p.IsOrigin())
                continue;
            if (p.X >= kSideLimit || p.Y >= kSideLimit)
                return false;
            AKeys.push_back(Key(p.X, p.Y, sign == 1));
        }
    }
    std::sort(AKeys.begin(), AKeys.end());
    return std::adjacent_find(AKeys.begin(), AKeys.end()) == AKeys.end();
}

int IndexedOrientations(const TImageData &AData, int AMaxOrientation)
{
    if (!AData.HasSignature())
        return 0;
    const int lists = int(std::min(AData.FWaveletCoefsPos.size(), AData.FWaveletCoefsNeg.size()));
    return std::min(AMaxOrientation + 1, lists);
}

// An upper bound of the tokens two sets share: per bucket, the smaller of
// their counts, summed. SSE2 is always there on x86-64; AVX2 halves the work
// where the processor has it.
int SharedBoundSse2(const uint8_t *A, const uint8_t *B)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = zero;
    for (int k = 0; k < kBuckets; k += 16) {
        const __m128i m = _mm_min_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(A + k)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(B + k)));
        sum = _mm_add_epi64(sum, _mm_sad_epu8(m, zero));
    }
    return int(_mm_cvtsi128_si64(sum) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
}

__attribute__((target("avx2"))) int SharedBoundAvx2(const uint8_t *A, const uint8_t *B)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i sum = zero;
    for (int k = 0; k < kBuckets; k += 32) {
        const __m256i m = _mm256_min_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(A + k)),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i *>(B + k)));
        sum = _mm256_add_epi64(sum, _mm256_sad_epu8(m, zero));
    }
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    return int(_mm_cvtsi128_si64(half) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
}

using TSharedBound = int (*)(const uint8_t *, const uint8_t *);
const TSharedBound SharedBound = __builtin_cpu_supports("avx2") ? SharedBoundAvx2 : SharedBoundSse2;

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

// Per worker: the query's tokens as bits, one bit plane per orientation.
struct TSignatureIndex::TScratch {
    std::vector<uint64_t> Bits[kMaxOrientations];

    explicit TScratch(int ADistinct)
    {
        for (auto &b : Bits)
            b.assign(size_t(ADistinct) / 64 + 1, 0);
    }
};

std::unique_ptr<TSignatureIndex> TSignatureIndex::Build(const TImageDataList &AList, const TMatchOptions &AOptions,
                                                        const TStopCheck &AStop)
{
    if (AOptions.Threshold <= 0)
        return nullptr;  // every pair reaches it: nothing to prune
    std::unique_ptr<TSignatureIndex> index(new TSignatureIndex());
    index->FOptions = AOptions;
    index->FOptions.MaxOrientation = std::clamp(AOptions.MaxOrientation, 0, kMaxOrientations - 1);
    index->FStop = AStop;
    const int threads = AOptions.Threads > 0 ? AOptions.Threads
                        : MatchingThreadCount > 0 ? MatchingThreadCount
                                                  : QThread::idealThreadCount();
    index->FThreads = std::max(1, threads);
    if (!index->Prepare(AList))
        return nullptr;
    return index;
}

bool TSignatureIndex::Prepare(const TImageDataList &AList)
{
    const int n = int(AList.size());
    const int k = FOptions.MaxOrientation;
    FImages.resize(size_t(n));

    // Pass 1: how many coefficient lists hold each token.
    std::vector<std::vector<uint32_t>> counts(static_cast<size_t>(FThreads));
    std::atomic<bool> unfit{false};
    ParallelFor(n, FThreads, [&](int begin, int end, int worker) {
        std::vector<uint32_t> &mine = counts[size_t(worker)];
        if (mine.empty())
            mine.assign(kKeyCount, 0);
        std::vector<uint32_t> keys;
        int count = 0;
        for (int j = begin; j < end; ++j) {
            const TImageData &data = *AList[size_t(j)];
            for (int b = 0; b < IndexedOrientations(data, k); ++b) {
                if (!ListKeys(data, b, keys, count))
                    unfit = true;
                for (uint32_t key : keys)
                    ++mine[key];
            }
        }
    });
    if (unfit)
        return false;
    std::vector<uint32_t> frequency(kKeyCount, 0);
    for (const auto &c : counts)
        if (!c.empty())
            for (uint32_t key = 0; key < kKeyCount; ++key)
                frequency[key] += c[key];
    counts.clear();

    // The global order: rarest first, ties by cell. Tokens no list holds can
    // never be shared and get no rank.
    std::vector<uint32_t> order;
    for (uint32_t key = 0; key < kKeyCount; ++key)
        if (frequency[key] > 0)
            order.push_back(key);
    if (order.size() > size_t(kMaxDistinct))
        return false;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return frequency[a] < frequency[b]; });
    std::vector<int32_t> rank(kKeyCount, -1);
    for (size_t r = 0; r < order.size(); ++r)
        rank[order[r]] = int32_t(r);
    FDistinct = int(order.size());

    // Buckets of about equal weight: the most frequent tokens first, each to
    // the lightest bucket so far. Frequent tokens thus sit nearly alone and
    // the bound stays close to the true count where it matters.
    std::vector<uint8_t> bucketOf(order.size(), 0);
    {
        std::vector<uint64_t> weight(kBuckets, 0);
        for (size_t r = order.size(); r-- > 0;) {
            const size_t lightest = size_t(std::min_element(weight.begin(), weight.end()) - weight.begin());
            bucketOf[r] = uint8_t(lightest);
            weight[lightest] += frequency[order[r]];
        }
    }
    FIndexBuckets.assign(size_t(n) * kMaxOrientations * kBuckets, 0);
    FQueryBuckets.assign(size_t(n) * kMaxOrientations * kBuckets, 0);
    auto countBuckets = [&](const TImage &image, const TSet &set, uint8_t *into) {
        for (uint32_t t = 0; t < set.Size; ++t)
            if (into[bucketOf[image.Tokens[set.Offset + t]]]++ == 255)
                unfit = true;  // a count beyond a byte: the bound would be wrong
    };

    // Pass 2: every image's sets as ranks, rarest first.
    ParallelFor(n, FThreads, [&](int begin, int end, int) {
        std::vector<uint32_t> keys;
        std::vector<uint16_t> ranks;
        for (int j = begin; j < end; ++j) {
            const TImageData &data = *AList[size_t(j)];
            TImage &image = FImages[size_t(j)];
            image.Master = data.File() && data.File()->GetMaster();
            if (!data.HasSignature())
                continue;
            auto append = [&](TSet &set) {
                std::sort(ranks.begin(), ranks.end());
                set.Offset = uint32_t(image.Tokens.size());
                set.Size = uint32_t(ranks.size());
                image.Tokens.insert(image.Tokens.end(), ranks.begin(), ranks.end());
            };
            const int indexed = IndexedOrientations(data, k);
            for (int b = 0; b < indexed; ++b) {
                int count = 0;
                ListKeys(data, b, keys, count);
                ranks.clear();
                for (uint32_t key : keys)
                    ranks.push_back(uint16_t(rank[key]));
                append(image.Index[b]);
                image.Count[b] = count;
                image.Need[b] = RequiredMatches(count, FOptions.Threshold);
            }
            image.IndexCount = uint8_t(indexed);
            try {
                for (int a = 0; a <= k; ++a) {
                    const TSignMatrix m = data.GetWaveletMatrix(a);
                    ranks.clear();
                    const int side = std::min(m.N, kSideLimit);
                    for (int x = 0; x < side; ++x)
                        for (int y = 0; y < side; ++y) {
                            const int8_t v = m.At(x, y);
                            if (v == 0 || (x == 0 && y == 0))
                                continue;
                            const int32_t r = rank[Key(x, y, v < 0)];
                            if (r >= 0)
                                ranks.push_back(uint16_t(r));
                        }
                    std::sort(ranks.begin(), ranks.end());
                    // Usually the lists hold every signed cell of the matrix:
                    // then the query shares the index's tokens.
                    if (a < indexed && image.Index[a].Size == ranks.size() &&
                        std::equal(ranks.begin(), ranks.end(), image.Tokens.begin() + image.Index[a].Offset)) {
                        image.Query[a] = image.Index[a];
                    } else {
                        append(image.Query[a]);
                    }
                }
                image.QueryCount = uint8_t(k + 1);
            } catch (...) {
                image.QueryError = std::current_exception();
                image.QueryCount = 0;
            }
            image.Tokens.shrink_to_fit();
            for (int b = 0; b < image.IndexCount; ++b)
                countBuckets(image, image.Index[b], &FIndexBuckets[(size_t(j) * kMaxOrientations + b) * kBuckets]);
            for (int a = 0; a < image.QueryCount; ++a)
                countBuckets(image, image.Query[a], &FQueryBuckets[(size_t(j) * kMaxOrientations + a) * kBuckets]);
        }
    });
    return !unfit;
}

TSignatureIndex::~TSignatureIndex()
{
    FQuit = true;
    for (std::thread &t : FWorkers)
        t.join();
}

void TSignatureIndex::Start()
{
    FSlots.assign(FImages.size(), TSlot{});
    FNext = int(FImages.size()) - 1;
    for (int t = 0; t < FThreads; ++t)
        FWorkers.emplace_back([this] { Work(); });
}

void TSignatureIndex::Work()
{
    // A block of consecutive images is compared with the earlier images in
    // one sweep, so that each earlier image's buckets are read from memory
    // once per block rather than once per image.
    std::vector<TScratch> scratch;
    for (int q = 0; q < kBlock; ++q)
        scratch.emplace_back(FDistinct);
    std::vector<TSlot> results(kBlock);
    while (!FQuit) {
        const int high = FNext.fetch_sub(kBlock);
        if (high < 0)
            return;
        if (FStop && FStop()) {
            FQuit = true;
            std::lock_guard lock(FSlotLock);
            FStopped = true;
            FSlotReady.notify_all();
            return;
        }
        const int low = std::max(high - kBlock + 1, 0);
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

bool TSignatureIndex::LoadQuery(int AIndex, TScratch &S, TSlot &ASlot) const
{
    const TImage &image = FImages[size_t(AIndex)];
    if (image.QueryError) {
        ASlot.Error = image.QueryError;
        return false;
    }
    for (int a = 0; a < image.QueryCount; ++a) {
        const TSet &query = image.Query[a];
        for (uint32_t t = 0; t < query.Size; ++t) {
            const uint16_t token = image.Tokens[query.Offset + t];
            S.Bits[a][token >> 6] |= uint64_t(1) << (token & 63);
        }
    }
    return image.QueryCount > 0;
}

void TSignatureIndex::ClearQuery(int AIndex, TScratch &S) const
{
    const TImage &image = FImages[size_t(AIndex)];
    for (int a = 0; a < image.QueryCount; ++a) {
        const TSet &query = image.Query[a];
        for (uint32_t t = 0; t < query.Size; ++t)
            S.Bits[a][image.Tokens[query.Offset + t] >> 6] = 0;
    }
}

// The score of image i against earlier image j when it reaches the
// threshold, else -1: the first orientation pair, i's outer, that reaches it.
int TSignatureIndex::PairScore(int AIndex, int AOther, const TScratch &S) const
{
    const TImage &image = FImages[size_t(AIndex)];
    const TImage &other = FImages[size_t(AOther)];
    if (other.IndexCount == 0 || (FOptions.MasterOnly && other.Master == image.Master))
        return -1;
    const uint8_t *queryBuckets = &FQueryBuckets[size_t(AIndex) * kMaxOrientations * kBuckets];
    const uint8_t *otherBuckets = &FIndexBuckets[size_t(AOther) * kMaxOrientations * kBuckets];
    for (int a = 0; a < image.QueryCount; ++a) {
        const uint32_t querySize = image.Query[a].Size;
        for (int b = 0; b < other.IndexCount; ++b) {
            const int need = other.Need[b];
            const TSet &set = other.Index[b];
            if (need <= 0 || set.Size < uint32_t(need) || querySize < uint32_t(need) ||
                SharedBound(queryBuckets + a * kBuckets, otherBuckets + b * kBuckets) < need)
                continue;
            const uint16_t *theirs = other.Tokens.data() + set.Offset;
            const uint64_t *bits = S.Bits[a].data();
            int shared = 0;
            int left = int(set.Size);
            for (uint32_t t = 0; t < set.Size; ++t) {
                shared += int((bits[theirs[t] >> 6] >> (theirs[t] & 63)) & 1);
                if (shared + --left < need)
                    break;
            }
            if (shared >= need)
                return ScoreOf(shared, other.Count[b]);
        }
    }
    return -1;
}

void TSignatureIndex::MatchBlock(int AHigh, int ALow, std::vector<TScratch> &S, std::vector<TSlot> &ASlots) const
{
    std::vector<int> active;  // block positions of the images that can match
    for (int i = AHigh; i >= ALow; --i) {
        try {
            if (LoadQuery(i, S[size_t(AHigh - i)], ASlots[size_t(AHigh - i)]))
                active.push_back(i);
        } catch (...) {
            ASlots[size_t(AHigh - i)].Error = std::current_exception();
        }
    }
    try {
        for (int j = AHigh - 1; j >= 0; --j)
            for (const int i : active) {
                if (j >= i)
                    continue;
                const int score = PairScore(i, j, S[size_t(AHigh - i)]);
                if (score >= 0)
                    ASlots[size_t(AHigh - i)].Hits.push_back({j, score});
            }
    } catch (...) {
        for (const int i : active) {
            ASlots[size_t(AHigh - i)].Hits.clear();
            ASlots[size_t(AHigh - i)].Error = std::current_exception();
        }
    }
    for (const int i : active)
        ClearQuery(i, S[size_t(AHigh - i)]);
}
