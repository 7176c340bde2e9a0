#pragma once
// The dimming of a window while a dialog is open over it: a black veil at
// 0.65 opacity over the window's whole content, in front of its children.
// TFadeController keeps the count of requests (TFadeLogic) and moves the
// veil; the main window owns one and calls Fade for every fade request it
// receives (the bridge's fadeRequested signal) and around the dialogs it
// opens itself. Main thread only.

#include "ui/uFadeLogic.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// The veil. Detached (no parent, hidden) until attached to a window.
class TFadeOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal Opacity = 0.65;

    TFadeOverlay();
    // Covers ATarget's whole content and stays in front of its children
    // and as large as it, until detached or attached elsewhere.
    void AttachTo(QWidget *ATarget);
    void Detach();
    QWidget *Target() const { return FTarget; }

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void Cover();
    QPointer<QWidget> FTarget;
};

// The window a dialog opening now is shown over: the innermost open modal
// window, else the active window unless it is a popup (menu), else
// AMainWindow. Modal windows are asked first because they are known the
// moment they open or close, whereas the window manager reports activation
// changes later.
QWidget *ActiveFadeWindow(QWidget *AMainWindow);

class TFadeController : public QObject {
    Q_OBJECT
public:
    explicit TFadeController(QWidget *AMainWindow);
    ~TFadeController() override;

    // One fade request (true) or release (false).
    void Fade(bool AFade);
    // Suppresses fading, e.g. while the search dialog is open.
    void SetDisableFade(bool ADisable) { FLogic.SetDisabled(ADisable); }
    bool IsFadeDisabled() const { return FLogic.IsDisabled(); }

    // The window active at a request; ActiveFadeWindow by default.
    void SetActiveWindowProvider(std::function<QWidget *()> AProvider) { FActiveWindow = std::move(AProvider); }

    const TFadeLogic &Logic() const { return FLogic; }
    // The veil, or nullptr when it has never been shown.
    TFadeOverlay *Overlay() const { return FOverlay; }

private:
    void PlaceOverlay();

    QPointer<QWidget> FMainWindow;
    TFadeLogic FLogic;
    std::function<QWidget *()> FActiveWindow;
    QPointer<TFadeOverlay> FOverlay;
};
