/*
 * Chooses the screen first, then limits the size to it, and last clamps the position, which
 * depends on both.
 */
#include "ui/uWindowGeometry.h"

#include <algorithm>

QRect PlaceWindow(const TWindowGeometry &AStored, const QList<QRect> &AScreens, int APrimary)
{
    // A bad index falls back to the first screen, an empty list to 1024 x 768.
    const QRect primary = AScreens.value(APrimary, AScreens.value(0, QRect(0, 0, 1024, 768)));
    QRect screen = primary;
    if (AStored.PosX != -1 && AStored.PosY != -1) {
        const QPoint corner(AStored.PosX, AStored.PosY);
        for (const QRect &s : AScreens)
            if (s.contains(corner)) {
                screen = s;
                break;
            }
    }
    const int width = std::clamp(AStored.Width, 1, std::max(1, screen.width()));
    const int height = std::clamp(AStored.Height, 1, std::max(1, screen.height()));
    int left = AStored.PosX == -1 ? screen.left() + (screen.width() - width) / 2 : AStored.PosX;
    int top = AStored.PosY == -1 ? screen.top() + (screen.height() - height) / 2 : AStored.PosY;
    // On a screen from 0 to 1920, a width of 800 moves a left of 1500 to 1120.
    left = std::clamp(left, screen.left(), screen.left() + screen.width() - width);
    top = std::clamp(top, screen.top(), screen.top() + screen.height() - height);
    return {left, top, width, height};
}
