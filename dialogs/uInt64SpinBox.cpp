/*
 * Holds one qint64 within an inclusive range and keeps the editor text in step with it. Typing
 * reaches TextEdited, which takes over a number only when it lies in the range; steps and range
 * changes go through setValue, which clamps. ShowValue writes the stored number back after
 * setValue and when editing finishes, so text that never became a value gives way to the last good
 * one.
 */
#include "dialogs/uInt64SpinBox.h"

#include <QLineEdit>

#include <algorithm>

TInt64SpinBox::TInt64SpinBox(QWidget *AParent) : QAbstractSpinBox(AParent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // The base class's own tracking would read the text as a value it does
    // not know and blank the editor; the text is read here instead.
    setKeyboardTracking(false);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TInt64SpinBox::TextEdited);
    // A value typed and left without Enter still counts.
    connect(this, &QAbstractSpinBox::editingFinished, this, &TInt64SpinBox::ShowValue);
    ShowValue();
}

void TInt64SpinBox::setValue(qint64 AValue)
{
    const qint64 value = std::clamp(AValue, FMinimum, FMaximum);
    const bool changed = value != FValue;
    FValue = value;
    ShowValue();
    // The value is stored and shown before the signal, so a slot that reads value() already gets
    // the new number.
    if (changed)
        Q_EMIT valueChanged(FValue);
}

void TInt64SpinBox::setRange(qint64 AMinimum, qint64 AMaximum)
{
    FMinimum = AMinimum;
    // std::clamp needs the minimum at or below the maximum: 10 and 5 give the range 10 to 10.
    FMaximum = std::max(AMinimum, AMaximum);
    setValue(FValue);
    updateGeometry();
}

void TInt64SpinBox::stepBy(int ASteps)
{
    // Saturating: a step past either end stops there instead of wrapping.
    qint64 target = FValue;
    // The room left is compared before adding: at 95 with a maximum of 99, 10 steps find room for
    // 4 and land on 99. ASteps is widened before it is negated, because the lowest int has no
    // positive counterpart.
    if (ASteps > 0)
        target = FMaximum - FValue < ASteps ? FMaximum : FValue + ASteps;
    else if (ASteps < 0)
        target = FValue - FMinimum < -qint64(ASteps) ? FMinimum : FValue + ASteps;
    setValue(target);
    selectAll();
}

QAbstractSpinBox::StepEnabled TInt64SpinBox::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (FValue < FMaximum)
        enabled |= StepUpEnabled;
    if (FValue > FMinimum)
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State TInt64SpinBox::validate(QString &AInput, int &) const
{
    const QString text = AInput.trimmed();
    if (text.isEmpty() || (text == QLatin1String("-") && FMinimum < 0))
        return QValidator::Intermediate;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return QValidator::Invalid;
    if (value > FMaximum)
        return QValidator::Invalid;
    // Typing "1" on the way to "12" must be possible when the minimum is 10.
    return value < FMinimum ? QValidator::Intermediate : QValidator::Acceptable;
}

void TInt64SpinBox::fixup(QString &AInput) const
{
    bool ok = false;
    const qint64 value = AInput.trimmed().toLongLong(&ok);
    // With a range of 10 to 99, "5" becomes "10"; text that is no number becomes the current
    // value.
    AInput = QString::number(ok ? std::clamp(value, FMinimum, FMaximum) : FValue);
}

QSize TInt64SpinBox::sizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics(font());
    const int digits = std::max(metrics.horizontalAdvance(QString::number(FMaximum)),
                                metrics.horizontalAdvance(QString::number(FMinimum)));
    QSize hint = QAbstractSpinBox::sizeHint();
    hint.setWidth(std::max(hint.width(), digits + 40));
    return hint;
}

void TInt64SpinBox::TextEdited()
{
    bool ok = false;
    const qint64 value = lineEdit()->text().trimmed().toLongLong(&ok);
    // Half-typed or out-of-range text leaves FValue alone. ShowValue cannot lead back here, as
    // setText does not emit textEdited.
    if (ok && value >= FMinimum && value <= FMaximum && value != FValue) {
        FValue = value;
        Q_EMIT valueChanged(FValue);
    }
}

void TInt64SpinBox::ShowValue()
{
    const QString text = QString::number(FValue);
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}
