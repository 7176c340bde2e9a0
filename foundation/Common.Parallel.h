#pragma once
// Loops over index ranges on every core, for work the caller waits for:
// the matching of signatures, and the passes over the whole results list
// that a search step, the filter or a sort makes on the main thread.
//
// [any] The calling thread takes part and the call returns once every
// chunk has ended. The work runs on threads of its own (not the global
// pool, which may be busy decoding), so it must never wait on the calling
// thread.
// It must be safe to run from several threads at once on distinct indices.

#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// Threads for a loop of ACount iterations where each chunk of AChunk is
// worth a thread of its own: at most one per core.
inline int ParallelThreadsFor(qsizetype ACount, int AChunk)
{
    const qsizetype chunks = (ACount + AChunk - 1) / std::max(1, AChunk);
    return int(std::clamp<qsizetype>(chunks, 1, std::max(1, QThread::idealThreadCount())));
}

// Runs ARun(worker) on AThreads threads at once, worker 0 on the calling
// thread, and returns when every one has returned.
template <class F>
void RunOnThreads(int AThreads, F &ARun)
{
    std::vector<std::thread> others;
    for (int t = 1; t < AThreads; ++t)
        others.emplace_back([&ARun, t] { ARun(t); });
    ARun(0);
    for (std::thread &t : others)
        t.join();
}

// Runs AWork(begin, end, worker) over 0..ACount-1 in chunks of AChunk on
// AThreads threads; worker numbers the thread from 0 (the caller) to
// AThreads - 1.
template <class F>
void ParallelFor(int ACount, int AThreads, F AWork, int AChunk = 256)
{
    std::atomic<int> next{0};
    auto run = [&](int worker) {
        for (;;) {
            const int begin = next.fetch_add(AChunk);
            if (begin >= ACount)
                return;
            AWork(begin, std::min(begin + AChunk, ACount), worker);
        }
    };
    RunOnThreads(AThreads, run);
}

// The first index in [AFrom, ATo) for which APred(index) holds, or -1.
// Chunks are handed out in order and no chunk starts beyond a match found,
// so the answer is the same as a loop from AFrom would give.
template <class F>
qsizetype ParallelFindFirst(qsizetype AFrom, qsizetype ATo, F APred)
{
    constexpr int kChunk = 2048;
    if (ATo <= AFrom)
        return -1;
    const qsizetype count = ATo - AFrom;
    std::atomic<qsizetype> best{ATo};
    auto search = [&](qsizetype ABegin, qsizetype AEnd) {
        for (qsizetype i = ABegin; i < AEnd && i < best.load(std::memory_order_relaxed); ++i)
            if (APred(i)) {
                qsizetype known = best.load();
                while (i < known && !best.compare_exchange_weak(known, i)) {
                }
                return;
            }
    };
    std::atomic<qsizetype> next{AFrom};
    auto run = [&](int) {
        for (;;) {
            const qsizetype begin = next.fetch_add(kChunk);
            if (begin >= ATo || begin >= best.load())
                return;
            search(begin, std::min(begin + kChunk, ATo));
        }
    };
    RunOnThreads(ParallelThreadsFor(count, kChunk), run);
    const qsizetype found = best.load();
    return found < ATo ? found : -1;
}

// Sorts AItems by ALess, keeping equal items in their order, on every core:
// runs sorted side by side, then merged pairwise, each level's merges side
// by side too.
template <class T, class Less>
void ParallelStableSort(std::vector<T> &AItems, Less ALess)
{
    constexpr int kMinRun = 4096;
    const qsizetype count = qsizetype(AItems.size());
    const int runs = ParallelThreadsFor(count, kMinRun);
    if (runs <= 1) {
        std::stable_sort(AItems.begin(), AItems.end(), ALess);
        return;
    }
    std::vector<qsizetype> bounds;
    for (int r = 0; r <= runs; ++r)
        bounds.push_back(count * r / runs);
    const auto at = [&](qsizetype AIndex) { return AItems.begin() + AIndex; };
    ParallelFor(
        runs, runs,
        [&](int ABegin, int AEnd, int) {
            for (int r = ABegin; r < AEnd; ++r)
                std::stable_sort(at(bounds[size_t(r)]), at(bounds[size_t(r) + 1]), ALess);
        },
        1);
    for (size_t width = 1; width < size_t(runs); width *= 2) {
        const int merges = int((size_t(runs) + 2 * width - 1) / (2 * width));
        ParallelFor(
            merges, merges,
            [&](int ABegin, int AEnd, int) {
                for (int m = ABegin; m < AEnd; ++m) {
                    const size_t first = size_t(m) * 2 * width;
                    const size_t middle = std::min(first + width, size_t(runs));
                    const size_t last = std::min(first + 2 * width, size_t(runs));
                    if (middle < last)
                        std::inplace_merge(at(bounds[first]), at(bounds[middle]), at(bounds[last]), ALess);
                }
            },
            1);
    }
}

// Folds the indices 0..ACount-1 into one value on every core: each chunk of
// AChunk indices into its own copy of AInit with AFold(value, index), then
// the chunks' values into AInit with AJoin(into, from), in index order (so a
// "first such item" stays the first).
template <class T, class Fold, class Join>
T ParallelReduce(int ACount, T AInit, Fold AFold, Join AJoin, int AChunk = 4096)
{
    const int chunks = ACount > 0 ? (ACount + AChunk - 1) / AChunk : 0;
    std::vector<T> parts(size_t(chunks), AInit);
    ParallelFor(
        chunks, ParallelThreadsFor(ACount, AChunk),
        [&](int ABegin, int AEnd, int) {
            for (int c = ABegin; c < AEnd; ++c) {
                const int last = std::min(ACount, (c + 1) * AChunk);
                for (int i = c * AChunk; i < last; ++i)
                    AFold(parts[size_t(c)], i);
            }
        },
        1);
    for (const T &part : parts)
        AJoin(AInit, part);
    return AInit;
}

// Which items of a loop of ACount are kept, by chunks of kCopyChunk: the
// marks, and each chunk's place in the kept items (the last entry is their
// number). AKeep is called once per index.
constexpr int kCopyChunk = 8192;

struct TKeptItems {
    std::vector<char> Keep;
    std::vector<size_t> Offsets; // per chunk, then the total
};

template <class Keep>
TKeptItems ParallelMarkKept(int ACount, Keep AKeep)
{
    const int chunks = (ACount + kCopyChunk - 1) / kCopyChunk;
    TKeptItems kept;
    kept.Keep.resize(size_t(ACount));
    kept.Offsets.assign(size_t(chunks) + 1, 0);
    ParallelFor(
        chunks, ParallelThreadsFor(ACount, kCopyChunk),
        [&](int ABegin, int AEnd, int) {
            for (int c = ABegin; c < AEnd; ++c) {
                size_t count = 0;
                for (int i = c * kCopyChunk, last = std::min(ACount, (c + 1) * kCopyChunk); i < last; ++i) {
                    kept.Keep[size_t(i)] = AKeep(size_t(i)) ? 1 : 0;
                    count += size_t(kept.Keep[size_t(i)]);
                }
                kept.Offsets[size_t(c) + 1] = count;
            }
        },
        1);
    for (size_t c = 1; c < kept.Offsets.size(); ++c)
        kept.Offsets[c] += kept.Offsets[c - 1];
    return kept;
}

// Runs AVisit(index, place) for every kept index, chunk by chunk on every
// core; place counts the kept items from 0 in index order. AVisit returns
// false to stop its chunk; the answer is whether every visit returned true.
template <class Visit>
bool ParallelVisitKept(const TKeptItems &AKept, Visit AVisit)
{
    const int count = int(AKept.Keep.size());
    const int chunks = int(AKept.Offsets.size()) - 1;
    std::atomic<bool> all{true};
    ParallelFor(
        chunks, ParallelThreadsFor(count, kCopyChunk),
        [&](int ABegin, int AEnd, int) {
            for (int c = ABegin; c < AEnd && all.load(std::memory_order_relaxed); ++c) {
                size_t at = AKept.Offsets[size_t(c)];
                for (int i = c * kCopyChunk, last = std::min(count, (c + 1) * kCopyChunk); i < last; ++i)
                    if (AKept.Keep[size_t(i)] && !AVisit(size_t(i), at++)) {
                        all = false;
                        return;
                    }
            }
        },
        1);
    return all;
}

// AInto made the items of AItems that AKept marks, in their order, copied
// on every core: the chunks' counts give each chunk its place, and the
// chunks then copy side by side. When AInto holds exactly those items
// already it is left as it is, which spares copying the items and letting
// the old ones go (for lists of shared pointers, a count change each).
// The old items are let go on every core, and AInto keeps its storage for
// the new ones (it is not given back when the list shrinks). AItems and
// AInto are two lists. True when AInto changed.
template <class T>
bool ParallelReplaceWithKept(const std::vector<T> &AItems, const TKeptItems &AKept, std::vector<T> &AInto)
{
    if (AInto.size() == AKept.Offsets.back() &&
        ParallelVisitKept(AKept, [&](size_t AIndex, size_t AAt) { return AInto[AAt] == AItems[AIndex]; }))
        return false;
    // The old items are let go first and the new ones copied into the same
    // storage: a fresh list of a million items would be cleared and mapped
    // page by page again at every change of the results.
    const int old = int(AInto.size());
    ParallelFor(
        old, ParallelThreadsFor(old, kCopyChunk),
        [&](int ABegin, int AEnd, int) {
            for (int i = ABegin; i < AEnd; ++i)
                AInto[size_t(i)] = T{};
        },
        kCopyChunk);
    AInto.resize(AKept.Offsets.back());
    ParallelVisitKept(AKept, [&](size_t AIndex, size_t AAt) {
        AInto[AAt] = AItems[AIndex];
        return true;
    });
    return true;
}
