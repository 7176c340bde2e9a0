#pragma once
// The caption bar of the application's borderless dialogs: the dialog's
// title, a close button, and dragging the bar moves the window (through the
// window manager, so it works on X11 and Wayland alike). Main thread only.

#include <QFrame>

class QLabel;
class QToolButton;

class TDialogCaptionBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int BarHeight = 32;

    TDialogCaptionBar(const QString &AObjectName, QWidget *AParent);

    QLabel *Title() const { return FTitle; }
    QToolButton *CloseButton() const { return FClose; }
    // Dark: the fill $111111 with light text; light: a pale grey bar.
    void ApplyTheme(bool ADark);

Q_SIGNALS:
    void closeClicked();

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QLabel *FTitle;
    QToolButton *FClose;
};
