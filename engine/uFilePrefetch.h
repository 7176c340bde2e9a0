#pragma once
// Passes over every file of the results (the filter, a search step, the
// selection rules, the selection line) read a few fields of each of a
// million files that lie far apart in memory: waiting for each in turn
// costs more than the work on it. These ask for a file a little ahead of
// the one being worked on. Only a hint: nothing is read, any thread.

#include "engine/uImageFile.h"

// How many items ahead the files are asked for: far enough for memory to
// answer before they are reached, near enough to stay in the cache.
constexpr qsizetype kFilePrefetchAhead = 12;

// The cache lines that hold the start of a file: what the passes read
// first (the object's table, its flags and size, its original, its similar
// files, the name's lock and the name itself), wherever the object starts
// within a line.
inline void PrefetchFile(const IFile *AFile)
{
    const char *at = reinterpret_cast<const char *>(AFile);
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
    __builtin_prefetch(at + 128);
}

// The file(s) of the item AIndex + kFilePrefetchAhead of AList, when there
// is one before AEnd.
inline void PrefetchAhead(const TFileList &AList, qsizetype AIndex, qsizetype AEnd)
{
    if (AIndex + kFilePrefetchAhead < AEnd)
        PrefetchFile(AList[size_t(AIndex + kFilePrefetchAhead)].get());
}

inline void PrefetchAhead(const TFilePairs &AList, qsizetype AIndex, qsizetype AEnd)
{
    if (AIndex + kFilePrefetchAhead < AEnd) {
        const TFilePair &pair = AList[size_t(AIndex + kFilePrefetchAhead)];
        PrefetchFile(pair.first.get());
        PrefetchFile(pair.second.get());
    }
}
