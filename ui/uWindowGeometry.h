#pragma once
// Where the main window opens: the stored geometry fitted onto the screens
// that exist now. Pure, so every case can be checked without a display.

#include "foundation/uAppSettings.h"

#include <QList>
#include <QRect>

// AStored: the "UI" values (a coordinate of -1 keeps the default position,
// centred on the primary screen). AScreens: the available geometry of each
// screen; APrimary: the index of the primary one. The window lands on the
// screen that holds its stored top-left corner (the primary screen when none
// does, for example a second screen that is gone), no larger than that
// screen, moved in so that it lies wholly inside it.
QRect PlaceWindow(const TWindowGeometry &AStored, const QList<QRect> &AScreens, int APrimary);
