#pragma once
// The rounded area of the setup frames (a folder list, the fragment
// search's source picture): a plain fill with a 3-pixel light frame and
// round corners, in the colours of the current theme.
//
// While it is empty the whole area is a button that asks for something to
// put in it (a folder, the source image): SetPressable(true) makes it take
// the keyboard focus (its frame then shows the focus), answer Space and
// Enter, and read to assistive technology as a button by its accessible
// name, with a press action. Each way of pressing it emits pressed() from
// the event loop, after the key, click or action returned, since what it
// opens is a modal dialog. Main thread only.

#include <QColor>
#include <QWidget>

struct TSetupColors {
    QColor Fill, Stroke, Text, Selection, DimText;
    static TSetupColors For(bool ADark);
};

class TRoundedArea : public QWidget {
    Q_OBJECT
public:
    explicit TRoundedArea(QWidget *AParent = nullptr);
    void SetDarkTheme(bool ADark);
    const TSetupColors &Colors() const { return FColors; }

    void SetPressable(bool APressable);
    bool IsPressable() const { return FPressable; }
    // Emits pressed() from the event loop when the area is pressable.
    void Press();

Q_SIGNALS:
    void pressed();

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void focusInEvent(QFocusEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;

private:
    TSetupColors FColors = TSetupColors::For(false);
    bool FPressable = false;
};
