#pragma once
// Screenshots for window tests, so what a user would see can be looked at.
// Files go into $QF_SCREENSHOT_DIR (ctest sets <build>/screenshots), else
// into ./screenshots; names are the caller's, with ".png" added.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>

namespace qftest {

inline QString ScreenshotDir()
{
    QString dir = qEnvironmentVariable("QF_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::current().filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    return dir;
}

// The widget as it paints itself (works on the offscreen platform too).
// Returns the file written, or an empty string when the grab or save failed.
inline QString SaveWidgetShot(QWidget *AWidget, const QString &AName)
{
    const QString path = QDir(ScreenshotDir()).filePath(AName + QStringLiteral(".png"));
    const QPixmap shot = AWidget->grab();
    return !shot.isNull() && shot.save(path) ? path : QString();
}

// The whole primary screen, window frames and overlapping windows included.
// Meaningful on a real display server (xcb under xvfb-run); the offscreen
// platform has no composed screen to grab.
inline QString SaveScreenShot(const QString &AName)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QString path = QDir(ScreenshotDir()).filePath(AName + QStringLiteral(".png"));
    const QPixmap shot = screen->grabWindow(0);
    return !shot.isNull() && shot.save(path) ? path : QString();
}

// Whether the picture at APath exists and is not one flat colour (a
// window that failed to paint).
inline bool ShowsSomething(const QString &APath)
{
    const QImage image(APath);
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

} // namespace qftest
