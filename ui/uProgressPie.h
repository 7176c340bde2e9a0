#pragma once
// The round progress gauge of step 2: an arc over a faint track, with the
// percent text and the status caption laid over its centre by the window.
//
// Angles are in degrees, 0 at three o'clock and growing clockwise (screen
// coordinates), as the start and end angles of the window's progress rules
// are given: the arc runs from StartAngle to EndAngle.
//
// Threads: main thread only.

#include <QColor>
#include <QWidget>

class TProgressPie : public QWidget {
    Q_OBJECT
public:
    explicit TProgressPie(QWidget *AParent = nullptr);

    double StartAngle() const { return FStartAngle; }
    double EndAngle() const { return FEndAngle; }
    void SetAngles(double AStartAngle, double AEndAngle);
    // The arc's colour and the track's colour.
    void SetColors(const QColor &AArc, const QColor &ATrack);
    // The angles for a percentage: the arc grows by 305 degrees from the
    // lower left, over the top, to the lower right.
    static double StartAngleFor(double APercent) { return -242.0 + 3.05 * APercent; }
    static constexpr double kEndAngle = -242.0;

    QSize sizeHint() const override { return {220, 220}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int AWidth) const override { return AWidth; }

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    QRectF ArcRect() const;
    double FStartAngle = kEndAngle;
    double FEndAngle = kEndAngle;
    QColor FArcColor{0x18, 0x56, 0x8F};
    QColor FTrackColor{0x80, 0x80, 0x80, 0x40};
};
