/*
 * Formats the value in the box's locale without group separators, then drops trailing zeros: with
 * two decimals, 1.50 reads 1.5.
 */
#include "ui/uSizeSpinBox.h"

#include <QLocale>

TSizeSpinBox::TSizeSpinBox(QWidget *AParent) : QDoubleSpinBox(AParent) {}

QString TSizeSpinBox::textFromValue(double AValue) const
{
    QString text = locale().toString(AValue, 'f', decimals());
    text.remove(locale().groupSeparator());
    const QString point = locale().decimalPoint();
    // Zeros go only after a decimal point: 10 must not become 1.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

#include "moc_uSizeSpinBox.cpp"
