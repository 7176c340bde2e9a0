/*
 * Turns a region marked on a displayed picture into text and back, and judges whether it can be
 * searched for. Text that fails to parse becomes the all-zero record, so damage looks like an
 * empty selection, not an error. Parsing checks form only; the range check is left to
 * IsSearchableSelection.
 */
#include "engine/uImageSelector.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// Nearest integer, halves to even (the default floating-point rounding
// mode); values outside the 32-bit range saturate, NaN reads as 0.
int32_t RoundToInt32(double AValue)
{
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(AValue))
        return 0;
    const double r = std::nearbyint(AValue);
    if (r <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (r >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(r);
}

} // namespace

QString TSelectorData::ToString() const
{
    // The position loses its fraction here: 10.5 is written as 10, so a record read back can
    // compare unequal.
    return QStringLiteral("%1x%2;%3x%4;%5:%6;")
        .arg(ContainerSize.cx)
        .arg(ContainerSize.cy)
        .arg(FragmentSize.cx)
        .arg(FragmentSize.cy)
        .arg(RoundToInt32(FragmentPos.X))
        .arg(RoundToInt32(FragmentPos.Y));
}

TSelectorData TSelectorData::FromString(const QString &AData)
{
    TSelectorData result;
    if (AData.isEmpty())
        return result;
    QString unified = AData;
    // "800x600;120x90;40:25;" becomes "800x600x120x90x40x25x", whose empty last part the split
    // drops.
    unified.replace(QLatin1Char(';'), QLatin1Char('x')).replace(QLatin1Char(':'), QLatin1Char('x'));
    const QStringList parts = unified.split(QLatin1Char('x'), Qt::SkipEmptyParts);
    if (parts.size() != 6)
        return result;
    // Collected first, so that a bad later part returns a record still all zero, not half filled.
    int32_t v[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok, 10);
        if (!ok)
            return result;
    }
    result.ContainerSize = {v[0], v[1]};
    result.FragmentSize = {v[2], v[3]};
    result.FragmentPos = {float(v[4]), float(v[5])};
    return result;
}

TSelectorData TSelectorData::Init(float AContainerWidth, float AContainerHeight, float AFragmentWidth,
                                  float AFragmentHeight, float AFragmentX, float AFragmentY)
{
    TSelectorData result;
    // A side of 0.5 or less rounds to 0, which makes the record empty.
    result.ContainerSize = {RoundToInt32(AContainerWidth), RoundToInt32(AContainerHeight)};
    result.FragmentSize = {RoundToInt32(AFragmentWidth), RoundToInt32(AFragmentHeight)};
    result.FragmentPos = {AFragmentX, AFragmentY};
    return result;
}

bool TSelectorData::IsEmpty() const
{
    return ContainerSize.cx == 0 || ContainerSize.cy == 0 || FragmentSize.cx == 0 || FragmentSize.cy == 0;
}

bool IsSearchableSelection(const TSelectorData &AData)
{
    // Images are decoded at the displayed size: a size no screen shows comes
    // from a damaged text and would claim gigabytes.
    constexpr int32_t MaxDisplaySide = 16384;
    // The limit is inclusive: a container side of 16384 passes, 16385 fails.
    return AData.ContainerSize.cx > 0 && AData.ContainerSize.cy > 0 && AData.ContainerSize.cx <= MaxDisplaySide &&
           AData.ContainerSize.cy <= MaxDisplaySide && AData.FragmentSize.cx > 0 && AData.FragmentSize.cy > 0;
}
