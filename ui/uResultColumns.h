#pragma once
// The columns of the results grid and the results tree, and the roles their
// models answer besides Qt's own. Shared by the models, the delegate, the
// main window and the sorting helpers.
//
// Each column is an enum entry and, in the same place, a row of its view's
// table (GridColumns, TreeColumns): its header, what it reads aloud without
// one, the key its header sorts by, how its cells show and how wide it is.
// The models, the sorts and the results page read the rows and never name a
// column; a column is added by its entry and its row. Only a new kind of
// cell (TCellKind) or a new sort key (TSortKey) needs its case where those
// are answered: the models' data() and uResultSorting.cpp.

#include <Qt>

#include <iterator>
#include <span>

// The action of TfmMain::CheckCurrentItem.
enum TCheckAction { caCheck, caUncheck, caToggle };

namespace ResultRoles {
// bool: whether the cell's check box may be changed.
constexpr int CheckEnabled = Qt::UserRole + 1;
// int percent for a similarity cell that shows a badge; invalid for none.
constexpr int Similarity = Qt::UserRole + 2;
// bool for a tree head's expand cell (true: expanded); invalid for members.
constexpr int Expanded = Qt::UserRole + 3;
} // namespace ResultRoles

// How a column's cells show: the values and roles the model answers for
// them (besides the alignment, which is the column's own).
enum class TCellKind : quint8 {
    RowNumber,      // the row's number, from 1
    Check,          // the file's check box (CheckEnabled); read aloud, the file's name
    Name,           // the file's name, also as tool tip; coloured and struck out as its state asks
    PairSimilarity, // the pair's similarity as text and badge (0% when the map lacks it)
    Expand,         // a group head's open mark (Expanded); read aloud, "Expand" or "Collapse"
    DuplicateCount, // a group head's number of duplicates
    PixelWidth,     // the picture's width once the size cache knows it
    PixelHeight,    // the picture's height, likewise
    FileSize,       // the file's size as text
    Modified,       // the file's modification time, short format
    HeadSimilarity, // a member's similarity to its head as text and badge; nothing for a head
};

// What a header click sorts by; None for a column that does not sort. The
// grid's keys order the pairs (SortedPairOrder, SortPairs), the tree's the
// heads and each head's members (SortTreeRows and the rest there).
enum class TSortKey : quint8 {
    None,
    // Grid.
    OriginalName,   // the original's name
    DuplicateName,  // the duplicate's name
    PairSimilarity, // most similar first ascending; ties by the original's name, then the duplicate's
    // Tree.
    FileName,       // heads and members by name
    DuplicateCount, // heads by their duplicate count, members by name
    PixelWidth,
    PixelHeight,
    FileSize,
    Modified,
    HeadSimilarity, // heads by their weakest member ascending, strongest descending; members by similarity
};

// Which file of a pair a grid column shows; None for the pair's own values
// and for every tree column (a tree row is one file).
enum class TPairSide : quint8 { None, Original, Duplicate };

// How wide a column is. Fixed keeps its pixels whatever the user drags;
// Fitted starts as wide as its sample text in the view's font plus
// kFittedColumnMargin and may be dragged; Stretch columns share what the
// others leave when the view resizes.
struct TColumnWidth {
    enum TKind : quint8 { Stretch, Fixed, Fitted };
    TKind Kind = Stretch;
    int Pixels = 0;
    const char *Sample = nullptr;
};
constexpr TColumnWidth StretchWidth() { return {}; }
constexpr TColumnWidth FixedWidth(int APixels) { return {TColumnWidth::Fixed, APixels, nullptr}; }
constexpr TColumnWidth FittedWidth(const char *ASample) { return {TColumnWidth::Fitted, 0, ASample}; }

constexpr int kFittedColumnMargin = 16;

// Fixed widths of the narrow columns.
constexpr int kRowNoWidth = 50;
constexpr int kCheckWidth = 24;
constexpr int kSimilarityWidth = 100;

// One column's facts.
struct TResultColumn {
    int Column = -1;                // its enum entry: the row's place in its table
    const char *Header = nullptr;   // English, translated when shown; none for nullptr
    const char *Spoken = nullptr;   // read aloud for a column without a header
    TSortKey Sort = TSortKey::None;
    TCellKind Cell = TCellKind::Name;
    TPairSide Side = TPairSide::None;
    Qt::Alignment Alignment = {};   // of the cells; none: the style's own
    TColumnWidth Width = {};

    constexpr bool Sorts() const { return Sort != TSortKey::None; }
    // A check column's cells are declared checkable for assistive
    // technology (the window's rules change them, never the view).
    constexpr bool IsCheck() const { return Cell == TCellKind::Check; }
};

using TResultColumns = std::span<const TResultColumn>;

// The row of AColumn, or nullptr outside the table.
constexpr const TResultColumn *ColumnOf(TResultColumns ATable, int AColumn)
{
    return AColumn >= 0 && AColumn < int(ATable.size()) ? &ATable[size_t(AColumn)] : nullptr;
}

// Whether every row sits at its enum entry's place.
constexpr bool RowsInEnumOrder(TResultColumns ATable)
{
    for (size_t i = 0; i < ATable.size(); ++i)
        if (ATable[i].Column != int(i))
            return false;
    return true;
}

// Whether every row asks only for what its view answers: a grid row sorts
// by a pair's key and shows a pair's cell, each file cell from one side of
// the pair; a tree row sorts by a file's key and shows a file's cell.
constexpr bool RowsFitTheGrid(TResultColumns ATable)
{
    for (const TResultColumn &column : ATable) {
        const bool sorts = column.Sort == TSortKey::None || column.Sort == TSortKey::OriginalName ||
                           column.Sort == TSortKey::DuplicateName || column.Sort == TSortKey::PairSimilarity;
        const bool fileCell = column.Cell == TCellKind::Check || column.Cell == TCellKind::Name;
        const bool shows = fileCell || column.Cell == TCellKind::RowNumber || column.Cell == TCellKind::PairSimilarity;
        if (!sorts || !shows || fileCell != (column.Side != TPairSide::None))
            return false;
    }
    return true;
}
constexpr bool RowsFitTheTree(TResultColumns ATable)
{
    for (const TResultColumn &column : ATable) {
        const bool pairSort = column.Sort == TSortKey::OriginalName || column.Sort == TSortKey::DuplicateName ||
                              column.Sort == TSortKey::PairSimilarity;
        const bool pairCell = column.Cell == TCellKind::RowNumber || column.Cell == TCellKind::PairSimilarity;
        if (pairSort || pairCell || column.Side != TPairSide::None)
            return false;
    }
    return true;
}

// Results grid: one row per pair (original left, duplicate right).
enum TGridColumn : int {
    colRowNo,
    colOrigCheck,
    colOrigName,
    colDupCheck,
    colDupName,
    colSimilarity,
    GridColumnCount
};

inline constexpr TResultColumn GridColumns[] = {
    {.Column = colRowNo, .Header = "No.", .Cell = TCellKind::RowNumber, .Alignment = Qt::AlignCenter,
     .Width = FixedWidth(kRowNoWidth)},
    {.Column = colOrigCheck, .Spoken = "Original checked", .Cell = TCellKind::Check, .Side = TPairSide::Original,
     .Width = FixedWidth(kCheckWidth)},
    {.Column = colOrigName, .Header = "Original", .Sort = TSortKey::OriginalName, .Cell = TCellKind::Name,
     .Side = TPairSide::Original, .Width = StretchWidth()},
    {.Column = colDupCheck, .Spoken = "Duplicate checked", .Cell = TCellKind::Check, .Side = TPairSide::Duplicate,
     .Width = FixedWidth(kCheckWidth)},
    {.Column = colDupName, .Header = "Duplicate", .Sort = TSortKey::DuplicateName, .Cell = TCellKind::Name,
     .Side = TPairSide::Duplicate, .Width = StretchWidth()},
    {.Column = colSimilarity, .Header = "Similarity", .Sort = TSortKey::PairSimilarity,
     .Cell = TCellKind::PairSimilarity, .Width = FixedWidth(kSimilarityWidth)},
};
static_assert(std::size(GridColumns) == size_t(GridColumnCount), "one row of GridColumns per grid column");
static_assert(RowsInEnumOrder(GridColumns), "GridColumns in the order of TGridColumn");
static_assert(RowsFitTheGrid(GridColumns), "GridColumns sort and show what the grid's model answers");

// Results tree: one row per group head or visible member.
enum TTreeColumn : int {
    colExpand,
    colCheck,
    colFileName,
    colDuplicates,
    colWidth,
    colHeight,
    colFileSize,
    colModified,
    colOrigSimilarity,
    TreeColumnCount
};

// The sample texts of the tree's detail columns: the widest values they
// start out showing in full.
constexpr const char *kDetailSample = "0000000 px";
constexpr const char *kModifiedSample = "00/00/0000 00:00 PM";

inline constexpr TResultColumn TreeColumns[] = {
    {.Column = colExpand, .Spoken = "Group open", .Cell = TCellKind::Expand, .Width = FixedWidth(kCheckWidth)},
    {.Column = colCheck, .Spoken = "Checked", .Cell = TCellKind::Check, .Width = FixedWidth(kCheckWidth)},
    {.Column = colFileName, .Header = "File name", .Sort = TSortKey::FileName, .Cell = TCellKind::Name,
     .Width = StretchWidth()},
    {.Column = colDuplicates, .Header = "Duplicates", .Sort = TSortKey::DuplicateCount,
     .Cell = TCellKind::DuplicateCount, .Width = FittedWidth(kDetailSample)},
    {.Column = colWidth, .Header = "Width", .Sort = TSortKey::PixelWidth, .Cell = TCellKind::PixelWidth,
     .Alignment = Qt::AlignRight | Qt::AlignVCenter, .Width = FittedWidth(kDetailSample)},
    {.Column = colHeight, .Header = "Height", .Sort = TSortKey::PixelHeight, .Cell = TCellKind::PixelHeight,
     .Alignment = Qt::AlignRight | Qt::AlignVCenter, .Width = FittedWidth(kDetailSample)},
    {.Column = colFileSize, .Header = "File size", .Sort = TSortKey::FileSize, .Cell = TCellKind::FileSize,
     .Alignment = Qt::AlignRight | Qt::AlignVCenter, .Width = FittedWidth(kDetailSample)},
    {.Column = colModified, .Header = "Modified", .Sort = TSortKey::Modified, .Cell = TCellKind::Modified,
     .Alignment = Qt::AlignCenter, .Width = FittedWidth(kModifiedSample)},
    {.Column = colOrigSimilarity, .Header = "Similarity", .Sort = TSortKey::HeadSimilarity,
     .Cell = TCellKind::HeadSimilarity, .Width = FixedWidth(kSimilarityWidth)},
};
static_assert(std::size(TreeColumns) == size_t(TreeColumnCount), "one row of TreeColumns per tree column");
static_assert(RowsInEnumOrder(TreeColumns), "TreeColumns in the order of TTreeColumn");
static_assert(RowsFitTheTree(TreeColumns), "TreeColumns sort and show what the tree's model answers");
