/*
 * Paints a scroll bar as flat rectangles in colours mixed from the option's palette. The style is
 * asked where handle and arrow buttons lie, and the helpers choose each part's colour, inset and
 * arrow direction. Parts are painted over one another in order: groove, edge line, handle, then
 * arrow buttons.
 */
#include "foundation/widgets/uFlatScrollBar.h"

#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace {

// AFrom moved AShare of the way towards ATo, opaque.
QColor Mix(const QColor &AFrom, const QColor &ATo, double AShare)
{
    // Adding 0.5 before the cut to int rounds to the nearest value: from 240 towards 0 by 0.03
    // gives 232.8, which becomes 233.
    auto channel = [AShare](int a, int b) { return std::clamp(int(a + (b - a) * AShare + 0.5), 0, 255); };
    return QColor(channel(AFrom.red(), ATo.red()), channel(AFrom.green(), ATo.green()),
                  channel(AFrom.blue(), ATo.blue()));
}

bool IsActive(const QStyleOptionSlider &AOption, QStyle::SubControl APart)
{
    return (AOption.activeSubControls & APart) != 0;
}

QColor HandleColor(const TFlatScrollBarColors &AColors, const QStyleOptionSlider &AOption)
{
    if (!IsActive(AOption, QStyle::SC_ScrollBarSlider))
        return AColors.Handle;
    // Pressed is tested before hover, because the mouse is usually over the handle while it is
    // held down.
    if (AOption.state & QStyle::State_Sunken)
        return AColors.HandlePressed;
    return AOption.state & QStyle::State_MouseOver ? AColors.HandleHover : AColors.Handle;
}

// The line between the bar and the area it scrolls.
QRect EdgeRect(const QRect &ABar, bool AHorizontal, Qt::LayoutDirection ADirection)
{
    if (AHorizontal)
        return QRect(ABar.left(), ABar.top(), ABar.width(), 1);
    // A vertical bar has its content on the right in a right-to-left layout, so the line moves to
    // that side. right() is the last column inside the bar.
    const int x = ADirection == Qt::RightToLeft ? ABar.right() : ABar.left();
    return QRect(x, ABar.top(), 1, ABar.height());
}

// The handle a little narrower than the bar, clear of the edge line.
QRect InsetHandle(const QRect &AHandle, bool AHorizontal)
{
    const int across = AHorizontal ? AHandle.height() : AHandle.width();
    // A vertical handle 15 wide gets an inset of 3, loses 4 on the left and 3 on the right, and is
    // painted 8 wide. The minimum of 1 keeps a gap on bars under 5 pixels.
    const int inset = std::max(1, across / 5);
    return AHorizontal ? AHandle.adjusted(1, inset + 1, -1, -inset) : AHandle.adjusted(inset + 1, 1, -inset, -1);
}

QStyle::PrimitiveElement ArrowFor(QStyle::SubControl APart, bool AHorizontal, Qt::LayoutDirection ADirection)
{
    const bool sub = APart == QStyle::SC_ScrollBarSubLine;
    if (!AHorizontal)
        return sub ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown;
    // The comparison works as an exclusive or: the step-back button points left in a left-to-right
    // layout and right in a right-to-left one, and the step-forward button does the opposite.
    const bool left = sub != (ADirection == Qt::RightToLeft);
    return left ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowRight;
}

void DrawArrowButton(const QStyle &AStyle, const QStyleOptionSlider &AOption, QStyle::SubControl APart,
                     const TFlatScrollBarColors &AColors, QPainter &APainter, const QWidget *AWidget)
{
    const QRect button = AStyle.subControlRect(QStyle::CC_ScrollBar, &AOption, APart, AWidget);
    if (button.isEmpty())
        return;
    if (IsActive(AOption, APart) && (AOption.state & QStyle::State_Sunken))
        APainter.fillRect(button, AColors.HandleHover);
    // A copy, so the changed rectangle, state and palette stay out of the caller's option. Pressed
    // and hover are cleared because the button fill above already shows the press, and the style
    // should draw a plain arrow.
    QStyleOption arrow(AOption);
    arrow.rect = button;
    arrow.state &= ~(QStyle::State_Sunken | QStyle::State_MouseOver);
    // Styles differ in the role they take an arrow's colour from, so all three get the same one.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        arrow.palette.setColor(role, AColors.Arrow);
    AStyle.drawPrimitive(ArrowFor(APart, AOption.orientation == Qt::Horizontal, AOption.direction), &arrow,
                         &APainter, AWidget);
}

} // namespace

TFlatScrollBarColors FlatScrollBarColors(const QPalette &APalette)
{
    const QColor window = APalette.color(QPalette::Window);
    const QColor text = APalette.color(QPalette::WindowText);
    TFlatScrollBarColors c;
    // Mixing towards the text colour makes the handle stand out on dark and light windows alike.
    // The growing shares keep the states apart: black text on white gives grey 166 at rest, 133
    // hovered and 102 pressed.
    c.Groove = Mix(window, text, 0.03);
    c.Edge = Mix(window, APalette.color(QPalette::Mid), 0.6);
    c.Handle = Mix(window, text, 0.35);
    c.HandleHover = Mix(window, text, 0.48);
    c.HandlePressed = Mix(window, text, 0.6);
    c.Arrow = Mix(window, text, 0.65);
    return c;
}

void DrawFlatScrollBar(const QStyle &AStyle, const QStyleOptionSlider &AOption, QPainter &APainter,
                       const QWidget *AWidget)
{
    const TFlatScrollBarColors colors = FlatScrollBarColors(AOption.palette);
    const bool horizontal = AOption.orientation == Qt::Horizontal;
    APainter.save();
    // Solid rectangles on whole pixels: no smoothing, nothing blended.
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    APainter.setOpacity(1.0);
    APainter.fillRect(AOption.rect, colors.Groove);
    APainter.fillRect(EdgeRect(AOption.rect, horizontal, AOption.direction), colors.Edge);
    // With an empty range there is nothing to scroll, so the groove stays without a handle.
    if (AOption.maximum > AOption.minimum) {
        const QRect handle =
            AStyle.subControlRect(QStyle::CC_ScrollBar, &AOption, QStyle::SC_ScrollBarSlider, AWidget);
        if (!handle.isEmpty())
            APainter.fillRect(InsetHandle(handle, horizontal), HandleColor(colors, AOption));
    }
    // Only the arrow buttons requested in the option are drawn.
    for (const QStyle::SubControl part : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine})
        if (AOption.subControls & part)
            DrawArrowButton(AStyle, AOption, part, colors, APainter, AWidget);
    APainter.restore();
}
