/*
 * Paints a ring gauge: a fixed track of 305 degrees and the value arc over it. The setters store
 * angles and colours and schedule a repaint; paintEvent derives the geometry from the current
 * widget size.
 */
#include "ui/uProgressPie.h"

#include <QPainter>
#include <QPainterPath>

TProgressPie::TProgressPie(QWidget *AParent) : QWidget(AParent)
{
    setMinimumSize(120, 120);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TProgressPie::SetAngles(double AStartAngle, double AEndAngle)
{
    if (qFuzzyCompare(FStartAngle, AStartAngle) && qFuzzyCompare(FEndAngle, AEndAngle))
        return;
    FStartAngle = AStartAngle;
    FEndAngle = AEndAngle;
    update();
}

void TProgressPie::SetColors(const QColor &AArc, const QColor &ATrack)
{
    FArcColor = AArc;
    FTrackColor = ATrack;
    update();
}

QRectF TProgressPie::ArcRect() const
{
    const double side = std::min(width(), height()) - 4.0;
    return {(width() - side) / 2.0, (height() - side) / 2.0, side, side};
}

void TProgressPie::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = ArcRect();
    const double thickness = std::max(6.0, outer.width() * 0.09);
    // A pen is centred on its path, so half the thickness is taken off each side to keep the
    // stroke inside the outer square.
    const QRectF rect = outer.adjusted(thickness / 2, thickness / 2, -thickness / 2, -thickness / 2);
    // Qt counts angles anticlockwise: a clockwise angle a is -a for Qt.
    auto arc = [&](double AFrom, double ASpan, const QColor &AColour) {
        QPen pen(AColour, thickness, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawArc(rect, int(-AFrom * 16), int(-ASpan * 16));
    };
    arc(kEndAngle, 305.0, FTrackColor);
    // The start angle is the moving end: 50% gives -89.5, a span of 152.5 from -242. At 0% nothing
    // is drawn, not even the round caps.
    const double span = FStartAngle - FEndAngle;
    if (span > 0.01)
        arc(FEndAngle, span, FArcColor);
}
