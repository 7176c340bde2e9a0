#pragma once
// Readability of colours, as the WCAG 2 contrast ratio: 4.5 for body text,
// 3 for large text and graphics.

#include <QColor>

#include <cmath>

namespace qftest {

inline double RelativeLuminance(const QColor &AColor)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(AColor.redF()) + 0.7152 * channel(AColor.greenF()) + 0.0722 * channel(AColor.blueF());
}

// The contrast ratio of two opaque colours, 1 (none) to 21.
inline double Contrast(const QColor &A, const QColor &B)
{
    const double a = RelativeLuminance(A) + 0.05, b = RelativeLuminance(B) + 0.05;
    return a > b ? a / b : b / a;
}

} // namespace qftest
