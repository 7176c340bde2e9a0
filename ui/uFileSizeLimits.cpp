#include "ui/uFileSizeLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 KB = 1024;
constexpr qint64 MB = 1024 * KB;
constexpr qint64 GB = 1024 * MB;
constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();

} // namespace

qint64 TFileSizeLimits::UnitFactor(int AUnit)
{
    return qint64(1) << (10 * std::clamp(AUnit, 0, UnitCount - 1));
}

double TFileSizeLimits::NumberMaximum(int AUnit)
{
    return std::min(NumberLimit, double(Int64Max / UnitFactor(AUnit)));
}

int TFileSizeLimits::Decimals(int AUnit) { return AUnit <= suBytes ? 0 : 2; }

qint64 TFileSizeLimits::BytesOf(const TSizeBox &ABox)
{
    if (!ABox.Checked)
        return -1;
    const qint64 factor = UnitFactor(ABox.Unit);
    const double number = std::clamp(ABox.Number, 0.0, NumberMaximum(ABox.Unit));
    // Whole units and the fraction apart: the product of the whole double
    // would lose the last bytes (and could round past the 64-bit range).
    const double whole = std::floor(number);
    const qint64 wholeBytes = qint64(whole) * factor;
    const qint64 fractionBytes = std::llround((number - whole) * double(factor));
    qint64 bytes = 0;
    if (__builtin_add_overflow(wholeBytes, fractionBytes, &bytes))
        return Int64Max;
    return bytes;
}

TSizeBox TFileSizeLimits::BoxOf(qint64 ALimit)
{
    if (ALimit < 0)
        return {false, 0, suBytes};
    int unit = suGigabytes;
    if (ALimit < KB)
        unit = suBytes;
    else if (ALimit < MB)
        unit = suKilobytes;
    else if (ALimit < GB)
        unit = suMegabytes;
    const double scale = std::pow(10.0, Decimals(unit));
    const double number = std::round(double(ALimit) / double(UnitFactor(unit)) * scale) / scale;
    return {true, std::min(number, NumberMaximum(unit)), unit};
}

int TFileSizeLimits::PositionOf(qint64 AMin, qint64 AMax)
{
    if (AMin >= 0 && AMax >= 0 && AMax < AMin)
        return 0;
    // By the minimum: the preset whose minimum it reaches.
    if (AMin > 0) {
        if (AMin >= 16 * MB)
            return 5;
        if (AMin >= MB)
            return 4;
        if (AMin >= 100 * KB)
            return 3;
        if (AMin >= 10 * KB)
            return 2;
        return 1;
    }
    // By the maximum alone: the smallest preset whose maximum it stays
    // within, so "Tiny" (0 B to 10 KB) comes back as "Tiny".
    if (AMax <= 0)
        return 0;
    if (AMax > 16 * MB)
        return 5;
    if (AMax > MB)
        return 4;
    if (AMax > 100 * KB)
        return 3;
    if (AMax > 10 * KB)
        return 2;
    return 1;
}

TFileSizeLimits::TPreset TFileSizeLimits::PresetOf(int APosition)
{
    switch (APosition) {
    case 1:
        return {0, 10 * KB, 10 * KB};
    case 2:
        return {10 * KB, 100 * KB, 100 * KB};
    case 3:
        return {100 * KB, MB, MB};
    case 4:
        return {MB, 16 * MB, 16 * MB};
    case 5:
        return {16 * MB, -1, 16 * MB};
    default:
        return {};
    }
}

void TFileSizeLimits::Load(qint64 AMin, qint64 AMax)
{
    FMin = AMin;
    FMax = AMax;
    FMinBox = BoxOf(AMin);
    FMaxBox = BoxOf(AMax);
}

void TFileSizeLimits::EditMin(const TSizeBox &ABox)
{
    FMinBox = ABox;
    FMin = BytesOf(ABox);
}

void TFileSizeLimits::EditMax(const TSizeBox &ABox)
{
    FMaxBox = ABox;
    FMax = BytesOf(ABox);
}

void TFileSizeLimits::ChoosePreset(int APosition)
{
    const TPreset preset = PresetOf(APosition);
    FMin = preset.Min;
    FMax = preset.Max;
    // "Off" only unchecks: the numbers stay for the next time a box is on.
    if (preset.Min >= 0)
        FMinBox = BoxOf(preset.Min);
    else
        FMinBox.Checked = false;
    if (preset.ShownMax >= 0)
        FMaxBox = BoxOf(preset.ShownMax);
    FMaxBox.Checked = preset.Max >= 0;
}
