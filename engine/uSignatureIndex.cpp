// Indexed matching. See the header for why the prefixes find every pair.
#include "engine/uSignatureIndex.h"

#include <QThread>

#include <algorithm>
#include <cmath>

int MatchingThreadCount = 0;

namespace {

// A token is a cell and a sign: (x << 9) | (y << 1) | negative, for cells
// below 256 a side (analysis images are at most 128).
constexpr int kSideLimit = 256;
constexpr uint32_t kKeyCount = uint32_t(kSideLimit) * kSideLimit * 2;
constexpr int kMaxOrientations = 4;
constexpr int kMaxDistinct = 65536;  // tokens are stored as 16-bit ranks

uint32_t Key(int x, int y, bool negative) { return uint32_t(x) << 9 | uint32_t(y) << 1 | (negative ? 1u : 0u); }

// The score of AMatches matches against lists of length ACount, as the
// signature comparison rounds it (halves to even).
int ScoreOf(int64_t AMatches, int64_t ACount)
{
    return int(std::nearbyint(100.0 * double(std::min(AMatches, ACount)) / double(ACount)));
}

// Runs AWork(begin, end, worker) over 0..ACount-1 in chunks on AThreads
// threads; worker numbers the thread from 0 to AThreads - 1.
template <class F>
void ParallelFor(int ACount, int AThreads, F AWork)
{
    constexpr int kChunk = 256;
    std::atomic<int> next{0};
    auto run = [&](int worker) {
        for (;;) {
            const int begin = next.fetch_add(kChunk);
            if (begin >= ACount)
                return;
            AWork(begin, std::min(begin + kChunk, ACount), worker);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < AThreads; ++t)
        threads.emplace_back(run, t);
    run(0);
    for (std::thread &t : threads)
        t.join();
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

// Per worker: marks of the candidates seen for the current query, of the
// images already matched by an earlier orientation, and the query's tokens.
struct TSignatureIndex::TScratch {
    std::vector<uint32_t> Seen;      // per entry image * 4 + orientation
    std::vector<uint32_t> Resolved;  // per image
    std::vector<uint64_t> Bits;      // per token
    std::vector<uint32_t> Candidates;
    struct TFound {
        int Index, Orientation, Score;
    };
    std::vector<TFound> Found;

    TScratch(size_t AImages, int ADistinct)
        : Seen(AImages * kMaxOrientations, 0), Resolved(AImages, 0), Bits(size_t(ADistinct) / 64 + 1, 0)
    {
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
    index->BuildPostings();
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
        }
    });
    return true;
}

int TSignatureIndex::Side(int AIndex) const
{
    return FOptions.MasterOnly && FImages[size_t(AIndex)].Master ? 1 : 0;
}

void TSignatureIndex::BuildPostings()
{
    const int sides = FOptions.MasterOnly ? 2 : 1;
    const int n = int(FImages.size());
    FMinNeed = 0;
    for (const TImage &image : FImages)
        for (int b = 0; b < image.IndexCount; ++b)
            if (image.Need[b] > 0 && image.Index[b].Size >= uint32_t(image.Need[b]))
                FMinNeed = FMinNeed == 0 ? image.Need[b] : std::min(FMinNeed, image.Need[b]);
    FPostingStart.assign(size_t(sides) * FDistinct + 1, 0);
    if (FMinNeed == 0)
        return;
    auto forEachPrefixToken = [&](auto AVisit) {
        for (int j = 0; j < n; ++j) {
            const TImage &image = FImages[size_t(j)];
            const size_t base = size_t(Side(j)) * FDistinct;
            for (int b = 0; b < image.IndexCount; ++b) {
                const int need = image.Need[b];
                const TSet &set = image.Index[b];
                if (need <= 0 || set.Size < uint32_t(need))
                    continue;
                const uint32_t prefix = set.Size - uint32_t(need) + 1;
                for (uint32_t t = 0; t < prefix; ++t)
                    AVisit(base + image.Tokens[set.Offset + t], uint32_t(j) * kMaxOrientations + uint32_t(b));
            }
        }
    };
    forEachPrefixToken([&](size_t list, uint32_t) { ++FPostingStart[list + 1]; });
    for (size_t i = 1; i < FPostingStart.size(); ++i)
        FPostingStart[i] += FPostingStart[i - 1];
    FPostings.resize(FPostingStart.back());
    std::vector<uint32_t> fill(FPostingStart.begin(), FPostingStart.end() - 1);
    forEachPrefixToken([&](size_t list, uint32_t entry) { FPostings[fill[list]++] = entry; });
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
    TScratch scratch(FImages.size(), FDistinct);
    while (!FQuit) {
        const int i = FNext.fetch_sub(1);
        if (i < 0)
            return;
        if (FStop && FStop()) {
            FQuit = true;
            std::lock_guard lock(FSlotLock);
            FStopped = true;
            FSlotReady.notify_all();
            return;
        }
        TSlot result;
        try {
            Match(i, scratch, result);
        } catch (...) {
            result.Hits.clear();
            result.Error = std::current_exception();
        }
        result.Ready = true;
        std::lock_guard lock(FSlotLock);
        FSlots[size_t(i)] = std::move(result);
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

void TSignatureIndex::Match(int AIndex, TScratch &S, TSlot &ASlot) const
{
    const TImage &image = FImages[size_t(AIndex)];
    if (image.QueryError) {
        ASlot.Error = image.QueryError;
        return;
    }
    if (FMinNeed == 0 || image.QueryCount == 0)
        return;
    // Only images of the other side in master-only mode, else all.
    const size_t base = FOptions.MasterOnly ? size_t(1 - Side(AIndex)) * FDistinct : 0;
    const uint32_t resolvedMark = uint32_t(AIndex) + 1;
    S.Found.clear();
    for (int a = 0; a < image.QueryCount; ++a) {
        const TSet &query = image.Query[a];
        if (query.Size < uint32_t(FMinNeed))
            continue;
        const uint16_t *tokens = image.Tokens.data() + query.Offset;
        const uint32_t seenMark = uint32_t(AIndex) * kMaxOrientations + uint32_t(a) + 1;
        S.Candidates.clear();
        const uint32_t prefix = query.Size - uint32_t(FMinNeed) + 1;
        for (uint32_t t = 0; t < prefix; ++t) {
            const size_t list = base + tokens[t];
            for (uint32_t p = FPostingStart[list]; p < FPostingStart[list + 1]; ++p) {
                const uint32_t entry = FPostings[p];
                const uint32_t j = entry / kMaxOrientations;
                if (j >= uint32_t(AIndex))
                    break;  // ascending: the rest are not before this image
                if (S.Seen[entry] == seenMark || S.Resolved[j] == resolvedMark)
                    continue;
                S.Seen[entry] = seenMark;
                S.Candidates.push_back(entry);
            }
        }
        if (S.Candidates.empty())
            continue;
        for (uint32_t t = 0; t < query.Size; ++t)
            S.Bits[tokens[t] >> 6] |= uint64_t(1) << (tokens[t] & 63);
        const size_t firstFound = S.Found.size();
        for (const uint32_t entry : S.Candidates) {
            const int j = int(entry / kMaxOrientations);
            const int b = int(entry % kMaxOrientations);
            const TImage &other = FImages[size_t(j)];
            const TSet &set = other.Index[b];
            const int need = other.Need[b];
            const uint16_t *theirs = other.Tokens.data() + set.Offset;
            int shared = 0;
            int left = int(set.Size);
            for (uint32_t t = 0; t < set.Size; ++t) {
                shared += int((S.Bits[theirs[t] >> 6] >> (theirs[t] & 63)) & 1);
                if (shared + --left < need)
                    break;
            }
            if (shared >= need)
                S.Found.push_back({j, b, ScoreOf(shared, other.Count[b])});
        }
        for (uint32_t t = 0; t < query.Size; ++t)
            S.Bits[tokens[t] >> 6] = 0;
        // Of this orientation's matches, each image's first orientation
        // counts; later orientations of this image no longer ask about it.
        std::sort(S.Found.begin() + std::ptrdiff_t(firstFound), S.Found.end(), [](const auto &x, const auto &y) {
            return x.Index != y.Index ? x.Index < y.Index : x.Orientation < y.Orientation;
        });
        size_t kept = firstFound;
        for (size_t f = firstFound; f < S.Found.size(); ++f) {
            if (f > firstFound && S.Found[f].Index == S.Found[f - 1].Index)
                continue;
            S.Resolved[size_t(S.Found[f].Index)] = resolvedMark;
            S.Found[kept++] = S.Found[f];
        }
        S.Found.resize(kept);
    }
    ASlot.Hits.reserve(S.Found.size());
    for (const auto &f : S.Found)
        ASlot.Hits.push_back({f.Index, f.Score});
    std::sort(ASlot.Hits.begin(), ASlot.Hits.end(),
              [](const TMatchHit &x, const TMatchHit &y) { return x.Index > y.Index; });
}
