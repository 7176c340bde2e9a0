#pragma once
// The columns of the results grid and the results tree, and the roles their
// models answer besides Qt's own. Shared by the models, the delegate, the
// main window and the sorting helpers.

#include <Qt>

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

// Fixed widths of the narrow columns.
constexpr int kRowNoWidth = 50;
constexpr int kCheckWidth = 24;
constexpr int kSimilarityWidth = 100;
