#pragma once
// The rounded area of the setup frames (a folder list, the fragment
// search's source picture): a plain fill with a 3-pixel light frame and
// round corners, in the colours of the current theme. Main thread only.

#include <QColor>
#include <QWidget>

struct TSetupColors {
    QColor Fill, Stroke, Text, Selection, DimText;
    static TSetupColors For(bool ADark);
};

class TRoundedArea : public QWidget {
public:
    using QWidget::QWidget;
    void SetDarkTheme(bool ADark);
    const TSetupColors &Colors() const { return FColors; }

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    TSetupColors FColors = TSetupColors::For(false);
};
