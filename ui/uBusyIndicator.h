#pragma once
// A small spinning busy indicator, drawn by us. Spins only while enabled and
// visible, so a hidden indicator costs no timer ticks.
//
// Threads: main thread only.

#include <QColor>
#include <QTimer>
#include <QWidget>

class TBusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TBusyIndicator(QWidget *AParent = nullptr);
    // Running means spinning while visible.
    void SetRunning(bool ARunning);
    bool IsRunning() const { return FRunning; }
    void SetColor(const QColor &AColor);
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;

private:
    void UpdateTimer();
    QTimer FTimer;
    bool FRunning = false;
    int FStep = 0;
    QColor FColor{0x3F, 0x83, 0xF6};
};
