#pragma once
// A spin box for whole numbers beyond the 32-bit range of QSpinBox (file
// sizes up to 999,999,999,999,999). Main thread only.

#include <QAbstractSpinBox>

class TInt64SpinBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TInt64SpinBox(QWidget *AParent = nullptr);

    qint64 value() const { return FValue; }
    // Clamped into the range.
    void setValue(qint64 AValue);
    void setRange(qint64 AMinimum, qint64 AMaximum);
    qint64 minimum() const { return FMinimum; }
    qint64 maximum() const { return FMaximum; }

    void stepBy(int ASteps) override;
    QValidator::State validate(QString &AInput, int &APos) const override;
    void fixup(QString &AInput) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void valueChanged(qint64 AValue);

protected:
    StepEnabled stepEnabled() const override;

private:
    void TextEdited();
    void ShowValue();

    qint64 FValue = 0;
    qint64 FMinimum = 0;
    qint64 FMaximum = 99;
};
