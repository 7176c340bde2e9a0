#pragma once
// The number box of a file-size limit: a decimal number shown without
// trailing zeros ("1.5", "10"), so a limit reads the way people write sizes.
// Main thread only.

#include <QDoubleSpinBox>

class TSizeSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TSizeSpinBox(QWidget *AParent = nullptr);

    QString textFromValue(double AValue) const override;
};
