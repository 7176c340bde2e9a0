#pragma once
// What each result view lists, built from the result files and pairs, and
// how a new list differs from the last one (TResultsChange). Whoever keeps
// a view's list calls these; they keep nothing themselves, so they are
// tested on lists alone.
//
// The tree's open groups are the caller's: the functions ask AIsOpen about
// a group's head and never follow the answer further.
//
// Threads: main thread only. The files' flags they read (removed, hidden)
// change there, and the functions that apply the filter write the files'
// hidden-by-filter flags; the long passes spread over every core inside.

#include "engine/uScanTypes.h"
#include "engine/uSearchFilter.h"
#include "foundation/Common.Parallel.h"

#include <functional>
#include <vector>

// What one rebuild of the views' lists did to the list of the view it
// rebuilt, so that whoever shows the list can pass the change on row by row
// instead of comparing the lists. Every other list of the views stayed as
// it was, unless the change is a reset of all of them.
struct TResultsChange {
    enum TKind : quint8 {
        // A new list, not described: from a new result set, a cleanup, a
        // list put in whole. With View cvUnknown every list is new.
        rcReset,
        // The same entries in the same order (files' checks, colours or
        // marks may have changed).
        rcSame,
        // Entries left (Removed) and came in (Inserted); every entry that
        // stayed kept its place among the others.
        rcRows,
    };
    struct TRun {
        int At = 0;    // the first new list index the run takes
        int Count = 0; // entries in the run
        bool operator==(const TRun &) const = default;
    };
    TKind Kind = rcReset;
    TCurrentView View = cvUnknown; // whose list it describes
    quint64 Generation = 0;        // the generation of the lists it led to
    int OldCount = 0;              // entries of the list before
    int NewCount = 0;              // and after
    std::vector<int> Removed;      // old list indexes of the entries that left, ascending
    std::vector<TRun> Inserted;    // where entries came in, in new list indexes, ascending

    // Each old entry's new list index, -1 for one that left; for rcRows only.
    std::vector<int> NewIndexes() const;
};

// Whether the group headed by the file is open in the tree.
using TIsGroupOpen = std::function<bool(const IFile &AHead)>;

// --- applying the filter (writes the files' hidden-by-filter flags)

// Marks each file hidden when the active filter rejects it; with the filter
// off every file is visible. The rule of the tree and the thumbnails.
void ApplyFilterToFiles(const TSearchFilterCondition &AFilter, const TFileList &AFiles);

// The grid's rule: marks the pairs' files hidden or visible by the active
// filter and marks the pairs the grid lists, on every core. The result is
// the one a single pass in pair order gives, which hides every file of the
// pairs, then for each pair in turn makes its files visible when the pair
// passes and lists it when both of its files are visible by then and
// neither is removed.
TKeptItems MarkListedPairs(const TSearchFilterCondition &AFilter, const TFilePairs &APairs);

// The pairs the grid lists (MarkListedPairs) put into AInto in pair order,
// its entries replaced: what the export writes.
void ListPairs(const TSearchFilterCondition &AFilter, const TFilePairs &APairs, TFilePairs &AInto);

// --- building a view's list from the files' flags as they stand

// Each original with a visible duplicate, followed by those duplicates when
// its group is open.
TFileList BuildTree(const TFileList &AFiles, const TIsGroupOpen &AIsOpen);

// Each visible original followed by its visible duplicates; the duplicates
// of a hidden or removed original are still listed.
TFileList BuildMultiView(const TFileList &AFiles);

// --- describing a change

// Which listed entries left and which came in between two markings of the
// same pairs (Removed, Inserted). Chunks whose marks did not change are
// passed over whole.
void DescribeMarks(const std::vector<char> &ABefore, const TKeptItems &ANow, TResultsChange &AChange);

// The change from ABefore to ANow, two tree lists as BuildTree builds them
// from AFiles: heads in the files' order, each followed by members in member
// order. Both are walked along the files and their members at once, so an
// entry that is in one list only is found without looking anything up.
// False when the lists are not such lists (an entry was not met on the way).
bool DescribeTreeChange(const TFileList &AFiles, const TFileList &ABefore, const TFileList &ANow,
                        TResultsChange &AChange);

// The tree list after groups opened or closed, nothing else having changed:
// the heads keep their order (the window may have sorted them) and so do the
// members of a group that stays open; a group just opened lists its visible
// duplicates in member order, a closed one none. The rows that left and
// came in are added to AChange.
TFileList ApplyTreeExpansion(const TFileList &ARows, const TIsGroupOpen &AIsOpen, TResultsChange &AChange);

// How one group's rows change when it opened or closed: the members that
// follow its head leave (closed), or its visible duplicates come in after
// the head in member order (opened with no members listed).
struct TTreeGroupChange {
    size_t At = 0;      // the first row after the head
    size_t Remove = 0;  // rows leaving from there
    TFileList Insert{}; // rows coming in there

    bool Changes() const { return Remove > 0 || !Insert.empty(); }
    void ApplyTo(TFileList &ARows);
};
// AHead is found among ARows by address alone (the rows are not read on the
// way, and AHead is never followed); nothing changes when it is not a
// listed head.
TTreeGroupChange PlanGroupChange(const TFileList &ARows, const IFile *AHead, const TIsGroupOpen &AIsOpen);

// AFiles were taken out of the results (marked removed) and nothing else
// changed: the listed pairs (AListed, one mark per pair of APairs) that hold
// one of them lose their marks, and AChange.Removed gets their indexes in
// the list they were listed in, found by the pairs' addresses alone.
void MarkTakenOut(const TFilePairs &APairs, std::vector<char> &AListed, const std::vector<const IFile *> &AFiles,
                  TResultsChange &AChange);

// Takes the entries at AIndexes (ascending) out of the list, the others
// moved down in their order: no entry that stays is copied, which would
// count every file's references up and down again. The entries that leave
// are let go first, on every core: each is a count change on a file met at
// random, slow one by one when most of a long list leaves (a filter).
void EraseAt(TFilePairs &AList, const std::vector<int> &AIndexes);
void EraseAt(TFileList &AList, const std::vector<int> &AIndexes);
