/*
 * Draws a ring of spokes whose fading pattern turns while the indicator runs. The timer advances
 * FStep and asks for a repaint; it ticks only while the widget is both running and visible, which
 * SetRunning and the show and hide events re-check through UpdateTimer.
 */
#include "ui/uBusyIndicator.h"

#include <QPainter>

namespace {
constexpr int kSpokes = 12;
}

TBusyIndicator::TBusyIndicator(QWidget *AParent) : QWidget(AParent)
{
    FTimer.setInterval(80);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        // Twelve steps of 80 ms make one turn in 960 ms.
        FStep = (FStep + 1) % kSpokes;
        update();
    });
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBusyIndicator::SetRunning(bool ARunning)
{
    FRunning = ARunning;
    UpdateTimer();
}

void TBusyIndicator::SetColor(const QColor &AColor)
{
    FColor = AColor;
    update();
}

void TBusyIndicator::UpdateTimer()
{
    if (FRunning && isVisible())
        FTimer.start();
    else
        FTimer.stop();
}

void TBusyIndicator::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    UpdateTimer();
}

void TBusyIndicator::hideEvent(QHideEvent *AEvent)
{
    QWidget::hideEvent(AEvent);
    UpdateTimer();
}

void TBusyIndicator::paintEvent(QPaintEvent *)
{
    if (!FRunning)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    // Moves the origin to the centre, so each rotate() below turns about it.
    p.translate(width() / 2.0, height() / 2.0);
    const double inner = side * 0.22, outer = side * 0.45;
    for (int i = 0; i < kSpokes; ++i) {
        QColor c = FColor;
        // Adding kSpokes keeps the remainder from going negative. At FStep 3, spoke 3 gives 0 and
        // is faintest at 0.15; spoke 2 gives 11 and is strongest at about 0.93.
        c.setAlphaF(0.15 + 0.85 * double((i - FStep + kSpokes) % kSpokes) / kSpokes);
        p.setPen(QPen(c, std::max(2.0, side / 12), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        p.rotate(360.0 / kSpokes);
    }
}
