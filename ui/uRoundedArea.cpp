#include "ui/uRoundedArea.h"

#include <QPainter>

TSetupColors TSetupColors::For(bool ADark)
{
    if (ADark)
        return {QColor(0x2B, 0x2E, 0x34), QColor(0x3B, 0x4C, 0x63), QColor(0xAB, 0xAB, 0xAB), QColor(0x3A, 0x4B, 0x63),
                QColor(0xA0, 0xA0, 0xA0)};
    return {QColor(0xFF, 0xFF, 0xFF), QColor(0xD7, 0xEC, 0xFF), QColor(0x00, 0x00, 0x00), QColor(0xD4, 0xE7, 0xFB),
            QColor(0x69, 0x69, 0x69)};
}

void TRoundedArea::SetDarkTheme(bool ADark)
{
    FColors = TSetupColors::For(ADark);
    update();
}

void TRoundedArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(FColors.Stroke, 3));
    p.setBrush(FColors.Fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 20, 20);
}
