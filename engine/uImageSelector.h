#pragma once
// The region of a source image that a fragment search looks for, as marked
// on the displayed picture, and its stored text form
// "<container w>x<container h>;<fragment w>x<fragment h>;<left>:<top>;".
//
// The record lives with the engine (headless): the scanner parses it on the
// scan thread, the fragment selector control writes it on the main thread.

#include <QString>

#include <cstdint>

struct TSelectorSize {
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const TSelectorSize &) const = default;
};

struct TSelectorPoint {
    float X = 0;
    float Y = 0;
    bool operator==(const TSelectorPoint &) const = default;
};

struct TSelectorData {
    TSelectorSize ContainerSize; // the picture as displayed when the region was marked
    TSelectorPoint FragmentPos;  // left and top of the region, displayed coordinates
    TSelectorSize FragmentSize;  // width and height of the region, displayed coordinates

    // Sizes as they are, the position rounded with halves to the even
    // neighbour. Never empty: an empty record writes its zeros.
    QString ToString() const;
    // Exactly six integers separated by "x", ";" or ":" (empty parts
    // dropped), read as container w, h, fragment w, h, left, top. Anything
    // else, including a part that is not a decimal integer, gives the empty
    // record: a damaged settings value must never stop a scan or a window.
    static TSelectorData FromString(const QString &AData);
    // Sizes rounded (halves to even), position kept as given.
    static TSelectorData Init(float AContainerWidth, float AContainerHeight, float AFragmentWidth,
                              float AFragmentHeight, float AFragmentX, float AFragmentY);

    // Nothing selected: any of the four sizes is 0 (the position plays no part).
    bool IsEmpty() const;
    void Reset() { *this = TSelectorData(); }

    bool operator==(const TSelectorData &) const = default;
};

// Whether a selection can be searched for: every size above 0 (a stored
// text may hold negative sizes, which IsEmpty lets pass) and a displayed
// size no larger than a screen can show (16384 pixels a side).
bool IsSearchableSelection(const TSelectorData &AData);
