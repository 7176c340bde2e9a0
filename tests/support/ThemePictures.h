#pragma once
// The pictures that come in one variant per theme, as (variant of the dark
// theme, variant of the light theme). The suffixes do not say which is which:
// "Progress_b" is the dark theme's, "Search_b" the light theme's.

#include <QList>
#include <utility>

namespace qftest {

inline const QList<std::pair<const char *, const char *>> &ThemePicturePairs()
{
    static const QList<std::pair<const char *, const char *>> pairs{
        {"Search_w", "Search_b"},
        {"Move_w", "Move_b"},
        {"Link_w", "Link_b"},
        {"Trash_w", "Trash_b"},
        {"Undo_w", "Undo_b"},
        {"Settings_w", "Settings_b"},
        {"ImportScan_w", "ImportScan_b"},
        {"FilterEdit_w", "FilterEdit_b"},
        {"Progress_b", "Progress_w"},
        {"AddFolder_b", "AddFolder_w"},
        {"DropFolder_b", "DropFolder_w"},
        {"DropImageDk", "DropImage"},
        {"SimilarityProgress_b", "SimilarityProgress_w"},
        {"Close_Wh", "Close_Dk"},
        {"AboutDark", "AboutLight"},
    };
    return pairs;
}

} // namespace qftest
