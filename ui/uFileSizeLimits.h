#pragma once
// The file-size limits of step 1 without any widget: the minimum and the
// maximum in bytes (-1: no limit), how each shows in its three controls
// (check box, number, unit), and the five-step preset slider over both.
//
// Rules kept here:
//  - A limit is a 64-bit byte count. The number box of each unit is capped
//    so that number x unit never leaves the 64-bit range.
//  - Loading a stored limit picks the unit by magnitude and shows the number
//    with up to two decimals (1,536 B shows as 1.5 KB); it never changes the
//    limit. Only the user's edit of a limit's controls recomputes that limit
//    from them, so a limit the controls can only approximate (1,500 B shows
//    as 1.46 KB) is kept exactly until the user changes it.
//  - The slider shows the preset that the limits match: a stored preset
//    reloads as itself. When both limits are on and the maximum is below the
//    minimum, it shows "Off".
//
// A plain value: any thread may use its own instance.

#include <QtGlobal>

#include <array>

// One limit as its controls show it.
struct TSizeBox {
    bool Checked = false;
    double Number = 0;
    int Unit = 1; // index into the unit combo: 0 B, 1 KB, 2 MB, 3 GB

    bool operator==(const TSizeBox &) const = default;
};

class TFileSizeLimits {
public:
    enum TUnit { suBytes, suKilobytes, suMegabytes, suGigabytes };
    static constexpr int UnitCount = 4;
    // What the number boxes accept at most in any unit.
    static constexpr double NumberLimit = 1e15;
    // Slider positions: "Off", "Tiny", "Small", "Medium", "Large", "Huge".
    static constexpr int PositionCount = 6;

    // 1024 to the power of the unit.
    static qint64 UnitFactor(int AUnit);
    // The number box's maximum in a unit: NumberLimit, or less where number
    // x unit would not fit into 64 bits.
    static double NumberMaximum(int AUnit);
    // Decimals the number box shows in a unit (bytes are whole).
    static int Decimals(int AUnit);

    // The byte count of a box: -1 when unchecked; otherwise number x unit to
    // the nearest byte, never beyond the 64-bit range.
    static qint64 BytesOf(const TSizeBox &ABox);
    // The box showing a stored limit: checked for 0 and more; the unit by
    // magnitude (below 1 KB bytes, below 1 MB kilobytes, below 1 GB
    // megabytes, else gigabytes); the number rounded to the unit's
    // decimals. A negative limit shows as unchecked 0 B.
    static TSizeBox BoxOf(qint64 ALimit);
    // The slider position that describes the limits.
    static int PositionOf(qint64 AMin, qint64 AMax);

    struct TPreset {
        qint64 Min = -1, Max = -1;
        // The maximum box shows this even where the maximum is off ("Huge").
        qint64 ShownMax = -1;
    };
    static TPreset PresetOf(int APosition);

    // --- the two limits and their controls
    TFileSizeLimits() = default;

    qint64 Min() const { return FMin; }
    qint64 Max() const { return FMax; }
    const TSizeBox &MinBox() const { return FMinBox; }
    const TSizeBox &MaxBox() const { return FMaxBox; }
    int Position() const { return PositionOf(FMin, FMax); }

    // Stored limits shown: the boxes follow, the limits stay as given.
    void Load(qint64 AMin, qint64 AMax);
    // The user changed a limit's controls: that limit becomes what they show.
    void EditMin(const TSizeBox &ABox);
    void EditMax(const TSizeBox &ABox);
    // The user moved the slider: both limits and boxes take the preset.
    void ChoosePreset(int APosition);

private:
    qint64 FMin = -1, FMax = -1;
    TSizeBox FMinBox, FMaxBox;
};
