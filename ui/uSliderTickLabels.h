#pragma once
// The words under a horizontal slider's stops, each centred under the spot
// the handle's centre takes at that stop, with a short tick mark above it.
// The ticks are drawn here rather than by the style: Fusion draws them in
// a shade of the window colour that vanishes on a dark background, and its
// ticks and evenly spread labels drift apart by half a handle at the ends.
// Main thread only.

#include <QStringList>
#include <QWidget>

class QLabel;
class QSlider;

class TSliderTickLabels : public QWidget {
    Q_OBJECT
public:
    // One text per slider value, from minimum to maximum.
    TSliderTickLabels(QSlider *ASlider, const QStringList &ATexts, QWidget *AParent = nullptr);

    void SetTexts(const QStringList &ATexts);
    QLabel *Label(int AIndex) const { return FLabels.value(AIndex); }
    // Where the handle's centre is at a value, in this widget's coordinates.
    int TickX(int AValue) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;

private:
    static constexpr int TickLength = 4;
    static constexpr int TickGap = 2;

    void PlaceLabels();

    QSlider *FSlider;
    QList<QLabel *> FLabels;
};
