/*
 * Draws the pictures with QPainter each time one is asked for; nothing is cached, so a new colour
 * takes a new call. Each public function puts its drawing into a function of the painter and the
 * side s. MakeIcon runs that drawing once for every size and pixel ratio it collects into a QIcon,
 * while Paint runs it once for a single pixmap of the caller's size. Shapes are placed mostly by
 * fractions of s, so one drawing serves all sizes.
 */
#include "ui/uSetupIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <functional>

namespace {

using TDraw = std::function<void(QPainter &, qreal)>;

// ADraw paints into a square of side s (logical pixels).
QPixmap Paint(int ASide, qreal ADpr, const TDraw &ADraw)
{
    // The buffer is counted in device pixels: side 16 at ratio 2 makes 32 x 32 of them, and with
    // the ratio set the painter's coordinates run from 0 to 16 again. Without the fill the pixmap
    // would start with undefined content.
    QPixmap pixmap(QSize(ASide, ASide) * ADpr);
    pixmap.setDevicePixelRatio(ADpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    ADraw(p, ASide);
    return pixmap;
}

QIcon MakeIcon(const TDraw &ADraw)
{
    QIcon icon;
    // Eight pixmaps, so that QIcon finds one drawn for the size and ratio in use instead of
    // scaling a single picture.
    for (int side : {16, 20, 24, 32})
        for (qreal dpr : {1.0, 2.0})
            icon.addPixmap(Paint(side, dpr, ADraw));
    return icon;
}

void CircleWithBar(QPainter &p, qreal s, const QColor &AFill, bool ACross, bool APlus = false)
{
    p.setPen(Qt::NoPen);
    p.setBrush(AFill);
    p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
    // A ninth of the side, but at least 1.5: side 16 gives about 1.8, and the floor takes over
    // below 13.5.
    p.setPen(QPen(Qt::white, std::max(1.5, s / 9), Qt::SolidLine, Qt::RoundCap));
    const qreal a = s * 0.3, b = s * 0.7;
    // The cross ends one unit short of the bar's span at each end: at side 20 the bar runs from 6
    // to 14, the cross from 7 to 13. It returns early, so APlus has no effect together with
    // ACross.
    if (ACross) {
        p.drawLine(QPointF(a + 1, a + 1), QPointF(b - 1, b - 1));
        p.drawLine(QPointF(b - 1, a + 1), QPointF(a + 1, b - 1));
        return;
    }
    p.drawLine(QPointF(a, s / 2), QPointF(b, s / 2));
    if (APlus)
        p.drawLine(QPointF(s / 2, a), QPointF(s / 2, b));
}

} // namespace

namespace SetupIcons {

QIcon Add(const QColor &AColor)
{
    return MakeIcon([AColor](QPainter &p, qreal s) { CircleWithBar(p, s, AColor, false, true); });
}

QPixmap Remove(int ASide, qreal ADevicePixelRatio)
{
    return Paint(ASide, ADevicePixelRatio, [](QPainter &p, qreal s) { CircleWithBar(p, s, ClearRed, true); });
}

QIcon Clear()
{
    return MakeIcon([](QPainter &p, qreal s) { CircleWithBar(p, s, ClearRed, false); });
}

QIcon WholeImage(const QColor &AColor)
{
    return MakeIcon([AColor](QPainter &p, qreal s) {
        p.setPen(QPen(AColor, std::max(1.0, s / 12)));
        // The fill has alpha 90 of 255, about a third, so the outline stands out from it.
        p.setBrush(QColor(AColor.red(), AColor.green(), AColor.blue(), 90));
        p.drawRoundedRect(QRectF(2, 2, s - 4, s - 4), s / 8, s / 8);
    });
}

QIcon ResetSelection(const QColor &AColor)
{
    return MakeIcon([AColor](QPainter &p, qreal s) {
        p.setPen(QPen(AColor, std::max(1.0, s / 12)));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(2, 2, s - 4, s - 4), s / 8, s / 8);
        p.setBrush(AColor);
        p.drawRect(QRectF(s * 0.25, s * 0.25, s * 0.3, s * 0.3));
    });
}

QIcon Device(const QColor &AColor)
{
    return MakeIcon([AColor](QPainter &p, qreal s) {
        p.setPen(QPen(AColor, std::max(1.0, s / 12)));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(s * 0.25, s * 0.08, s * 0.5, s * 0.84), s / 10, s / 10);
        p.setBrush(AColor);
        p.drawEllipse(QPointF(s / 2, s * 0.8), s / 18, s / 18);
    });
}

static void DrawFolder(QPainter &p, qreal s, const QColor &AColor)
{
    QPainterPath path;
        // The tab is the raised left part: its top at 0.22 slopes down between 0.4 and 0.5 to the
        // body's edge at 0.32.
        path.moveTo(s * 0.06, s * 0.22);
        path.lineTo(s * 0.4, s * 0.22);
        path.lineTo(s * 0.5, s * 0.32);
        path.lineTo(s * 0.94, s * 0.32);
        path.lineTo(s * 0.94, s * 0.84);
        path.lineTo(s * 0.06, s * 0.84);
        path.closeSubpath();
    p.setPen(QPen(AColor.darker(130), std::max(1.0, s / 16)));
    p.setBrush(AColor);
    p.drawPath(path);
}

QIcon Folder(const QColor &AColor)
{
    return MakeIcon([AColor](QPainter &p, qreal s) { DrawFolder(p, s, AColor); });
}

QPixmap FolderPicture(const QColor &AColor, int ASide, qreal ADevicePixelRatio)
{
    return Paint(ASide, ADevicePixelRatio, [AColor](QPainter &p, qreal s) { DrawFolder(p, s, AColor); });
}

QPixmap PhotoPicture(const QColor &AColor, int ASide, qreal ADevicePixelRatio)
{
    return Paint(ASide, ADevicePixelRatio, [AColor](QPainter &p, qreal s) {
        const QRectF frame(s * 0.06, s * 0.16, s * 0.88, s * 0.68);
        p.setPen(QPen(AColor, std::max(1.0, s / 24)));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame, s / 16, s / 16);
        QPainterPath hills;
        // The base lies 0.04 inside the frame, from 0.10 to 0.90 at height 0.80; the peaks are at
        // 0.46 and 0.50 with the valley at 0.62 between them.
        hills.moveTo(frame.left() + s * 0.04, frame.bottom() - s * 0.04);
        hills.lineTo(s * 0.36, s * 0.46);
        hills.lineTo(s * 0.52, s * 0.62);
        hills.lineTo(s * 0.66, s * 0.5);
        hills.lineTo(frame.right() - s * 0.04, frame.bottom() - s * 0.04);
        hills.closeSubpath();
        p.setBrush(AColor);
        p.drawPath(hills);
        p.drawEllipse(QPointF(s * 0.7, s * 0.32), s * 0.06, s * 0.06);
    });
}

} // namespace SetupIcons
