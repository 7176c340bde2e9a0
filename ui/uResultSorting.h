#pragma once
// The header sorts of the results grid and tree: pure functions over the
// views' lists, so they can be checked without a window.
//
// Names compare lower-cased, then by UTF-16 code unit. A direction of 1
// sorts ascending, -1 descending (the whole comparison reversed, ties
// included), except where stated.
//
// Threads: any, on lists no other thread changes meanwhile (the window calls
// them on the main thread, where these lists are rebuilt).

#include "engine/uResultListing.h"
#include "engine/uScanner.h"

#include <QSize>

#include <functional>
#include <vector>

// The similarity the original's map holds for the duplicate; 0 when none.
int PairSimilarity(const TFilePair &APair);

// The originals' name ranks (lower-cased names in order, equal names equal
// ranks), kept from one sort to the next: working them out reads and sorts
// every original's name, which at a million pairs costs several times what
// the rest of a sort does, and the grid sorts again after every filter
// change. The ranks of a whole result set serve every part of it and stand
// until a file is named, renamed or released (FileNameChanges).
// Threads: one at a time (the window's main thread).
class TOriginalNameRanks {
public:
    // The rank of each pair's original in APairs, in pair order, and how
    // many ranks there are (each rank is below it). Ranks kept from AAll
    // (the whole result set) are used when they still stand and know every
    // original of APairs; otherwise they are worked out again from AAll, or
    // from APairs alone when AAll does not hold its originals.
    std::vector<qint64> RanksOf(const TFilePairs &APairs, const TFilePairs &AAll, qint64 &ACount);

private:
    struct TSlot {
        const IFile *File = nullptr;
        qint64 Rank = 0;
    };
    void Build(const TFilePairs &AAll);
    const TSlot *Find(const IFile *AFile) const;
    bool Lookup(const TFilePairs &APairs, std::vector<qint64> &ARanks) const;

    std::vector<TSlot> FSlots; // open addressing; a power of two long
    qint64 FCount = 0;
    quint64 FNameChanges = 0;
};

// Sorts the pairs by the key of a grid column (its row of GridColumns: the
// original's name, the duplicate's, or the similarity, most similar first
// when ascending, ties by the original's then the duplicate's name). A
// column that does not sort leaves the order alone. With ARanks the
// originals' name ranks come from there (AAll is the whole result set
// APairs belongs to); the order is the same either way.
void SortPairs(TFilePairs &APairs, int AColumn, int ADirection);
void SortPairs(TFilePairs &APairs, int AColumn, int ADirection, TOriginalNameRanks &ARanks, const TFilePairs &AAll);

// The positions of APairs in the order SortPairs with ARanks puts the pairs
// (the i-th pair of the sorted list is APairs[order[i]]), worked out on
// every core without copying or moving a pair: each part of a key becomes
// an integer (a name its rank among the names) before the sort. The
// positions in order for a column that does not sort.
std::vector<int> SortedPairOrder(const TFilePairs &APairs, int AColumn, int ADirection, TOriginalNameRanks &ARanks,
                                 const TFilePairs &AAll);

// How the tree learns a file's pixel size: never from disk on the caller's
// thread (the main thread paints while it sorts). Unknown sizes read as 0x0.
using TImageSizeLookup = std::function<QSize(const IFilePtr &)>;

// The tree list sorted by the key of a tree column (its row of
// TreeColumns): the heads (files without an original) in head order, each
// followed, when its group is open (AIsOpen), by its visible members (in its similar-image
// map, not hidden, not removed, whose original it is) in member order. Similarity: heads by their weakest member
// ascending (1) or by their strongest descending (-1), members by their
// similarity ascending; members with equal keys keep their member order. A
// column that does not sort returns the list as is.
TFileList SortTreeRows(const TFileList &ARows, int AColumn, int ADirection, const TIsGroupOpen &AIsOpen,
                       const TImageSizeLookup &ASize);

// The tree list with its heads left in their order and the members after
// each head sorted as SortTreeRows sorts them: what a sorted tree needs once
// groups opened or closed. Applied to SortTreeRows' result (or to that
// result after groups opened, their members added in member order) it gives
// SortTreeRows' result again.
TFileList SortTreeMembers(const TFileList &ARows, int AColumn, int ADirection, const TImageSizeLookup &ASize);

// The members that follow the head at AHeadRow (the rows up to the next
// head), sorted as SortTreeMembers sorts them; no rows when AHeadRow is not
// in the list.
TFileList SortedTreeGroup(const TFileList &ARows, size_t AHeadRow, int AColumn, int ADirection,
                          const TImageSizeLookup &ASize);

// The positions of the ACount rows after the head at AHeadRow (its
// members, as a group that just opened lists them), ordered as
// SortedTreeGroup orders those members: what the tree needs to place one
// opened group's rows without sorting the rest again.
std::vector<int> SortedTreeGroupOrder(const TFileList &ARows, size_t AHeadRow, size_t ACount, int AColumn,
                                      int ADirection, const TImageSizeLookup &ASize);
