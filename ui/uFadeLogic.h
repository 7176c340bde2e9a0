#pragma once
// Which window is dimmed while dialogs are open. The main window dims the
// window a dialog opened over (itself, or the dialog below in a nested
// chain) while any dialog that asked for dimming is open: requests are
// counted, every request (true) is matched by a release (false), and the
// dimming stays until the count returns to 0.
//
// The bookkeeping only: windows are plain QObject handles, and the caller
// says which window is active at each request, so the rules are tested
// without widgets. TFadeController (ui/uFadeOverlay.h) drives the overlay
// from it. Main thread only.

#include <QList>
#include <QObject>
#include <QPointer>

class TFadeLogic {
public:
    explicit TFadeLogic(QObject *AMainWindow = nullptr) : FMain(AMainWindow), FTarget(AMainWindow) {}

    void SetMainWindow(QObject *AMainWindow);

    // While disabled every request and release is ignored (the search
    // dialog opens with dimming off, and so do the dialogs it opens).
    void SetDisabled(bool ADisabled) { FDisabled = ADisabled; }
    bool IsDisabled() const { return FDisabled; }

    // One request (true) or release (false). AActiveWindow is the window
    // active at this moment, nullptr when there is none. Answers whether
    // anything was considered (false while disabled).
    //  - A request dims the active window (the main window when none is
    //    active) and remembers it, once, on a stack.
    //  - A release forgets the windows on top of the stack that are active
    //    again, then moves the dimming back to the window below them.
    //  - Releases never drive the count below 0.
    bool Fade(bool AFade, QObject *AActiveWindow);

    // Whether the overlay shows, and on which window; nullptr: detached.
    bool IsVisible() const { return FRequests > 0; }
    QObject *Target() const { return IsVisible() ? FTarget.data() : nullptr; }

    int Requests() const { return FRequests; }
    int StackDepth() const { return int(FStack.size()); }

private:
    QPointer<QObject> FMain;
    QPointer<QObject> FTarget;
    QList<QPointer<QObject>> FStack;
    int FRequests = 0;
    bool FDisabled = false;
};
