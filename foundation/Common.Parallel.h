#pragma once
// Loops over index ranges on every core, for work the caller waits for:
// the matching of signatures, and the passes over the whole results list
// that a search step, the filter or a sort makes on the main thread.
//
// [any] The calling thread takes part and the call returns once every
// chunk has ended. The work runs on threads of its own (not the global
// pool, which may be busy decoding), so it must never wait on the calling
// thread; on the main thread that means it must not use RunOnMainThread.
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

// The items of AItems for which AKeep(index) holds, in their order, copied
// on every core: each chunk counts its items, the counts give each chunk its
// place in the result, and the chunks then copy side by side. AKeep is
// called once per index and must only read.
template <class T, class Keep>
std::vector<T> ParallelCopyIf(const std::vector<T> &AItems, Keep AKeep)
{
    constexpr int kChunk = 8192;
    const int count = int(AItems.size());
    const int chunks = (count + kChunk - 1) / kChunk;
    std::vector<char> keep(AItems.size());
    std::vector<size_t> offsets(size_t(chunks) + 1, 0);
    ParallelFor(
        chunks, ParallelThreadsFor(count, kChunk),
        [&](int ABegin, int AEnd, int) {
            for (int c = ABegin; c < AEnd; ++c) {
                size_t kept = 0;
                for (int i = c * kChunk, last = std::min(count, (c + 1) * kChunk); i < last; ++i) {
                    keep[size_t(i)] = AKeep(size_t(i)) ? 1 : 0;
                    kept += size_t(keep[size_t(i)]);
                }
                offsets[size_t(c) + 1] = kept;
            }
        },
        1);
    for (size_t c = 1; c < offsets.size(); ++c)
        offsets[c] += offsets[c - 1];
    std::vector<T> result(offsets.back());
    ParallelFor(
        chunks, ParallelThreadsFor(count, kChunk),
        [&](int ABegin, int AEnd, int) {
            for (int c = ABegin; c < AEnd; ++c) {
                size_t at = offsets[size_t(c)];
                for (int i = c * kChunk, last = std::min(count, (c + 1) * kChunk); i < last; ++i)
                    if (keep[size_t(i)])
                        result[at++] = AItems[size_t(i)];
            }
        },
        1);
    return result;
}
