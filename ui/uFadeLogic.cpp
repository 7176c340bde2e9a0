/*
 * Moves the dimming target along a stack of windows: requests push the active window, releases
 * step back towards the main window, and a separate count decides visibility.
 */
#include "ui/uFadeLogic.h"

void TFadeLogic::SetMainWindow(QObject *AMainWindow)
{
    FMain = AMainWindow;
    if (!FTarget)
        FTarget = AMainWindow;
}

bool TFadeLogic::Fade(bool AFade, QObject *AActiveWindow)
{
    if (FDisabled)
        return false;
    QObject *target = FMain;
    if (AFade) {
        target = AActiveWindow ? AActiveWindow : FMain.data();
        if (FStack.isEmpty() || FStack.last() != target)
            FStack.append(target);
        ++FRequests;
    } else {
        --FRequests;
        // With main and dialog A stacked, a release while A is active drops A and takes main.
        while (!FStack.isEmpty() && FStack.last() == AActiveWindow)
            FStack.removeLast();
        // A window that is gone cannot hold the overlay any more.
        while (!FStack.isEmpty() && !FStack.last())
            FStack.removeLast();
        if (!FStack.isEmpty())
            target = FStack.takeLast();
    }
    if (FRequests < 0)
        FRequests = 0;
    FTarget = target;
    return true;
}
