/*
 * Supplies the pictures from the resources where they load and draws substitutes where they do
 * not. The busy picture is loaded once into a static, and its turned frames go through
 * CachedDrawing into Qt's pixmap cache, so the steps of the animation mostly copy pixels. The
 * unavailable picture has a small hash of its own, filled on demand. The dots and the folder are
 * drawn anew at each call.
 */
#include "ui/uViewPictures.h"

#include "foundation/widgets/uControlUtils.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

namespace {

const QString kUnavailableResource = QStringLiteral("PreviewUnavailable");
const QString kBusyResource = QStringLiteral("Busy");

// A landscape picture frame crossed out: what users know as "no picture".
QImage DrawUnavailable(const QSize &ASize, bool ADark)
{
    QImage image(ASize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = ADark ? QColor(0x8A, 0x8A, 0x8A) : QColor(0x9A, 0x9A, 0x9A);
    // Sizes follow the shorter edge: a 128 x 96 image gives side 48, a frame of 48 x 38.4 at (40,
    // 28.8) and a pen of 2.
    const qreal side = std::min(ASize.width(), ASize.height()) * 0.5;
    const QRectF frame(QPointF((ASize.width() - side) / 2, (ASize.height() - side * 0.8) / 2),
                       QSizeF(side, side * 0.8));
    const qreal pen = std::max<qreal>(1.5, side / 24);
    p.setPen(QPen(ink, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, pen * 2, pen * 2);
    // Hills and sun inside the frame.
    QPainterPath hills;
    hills.moveTo(frame.left() + pen, frame.bottom() - pen);
    hills.lineTo(frame.left() + frame.width() * 0.38, frame.top() + frame.height() * 0.45);
    hills.lineTo(frame.left() + frame.width() * 0.58, frame.top() + frame.height() * 0.68);
    hills.lineTo(frame.left() + frame.width() * 0.72, frame.top() + frame.height() * 0.55);
    hills.lineTo(frame.right() - pen, frame.bottom() - pen);
    p.drawPath(hills);
    const qreal sun = frame.width() * 0.09;
    p.drawEllipse(QPointF(frame.left() + frame.width() * 0.74, frame.top() + frame.height() * 0.27), sun, sun);
    // The slash, with a gap cut out of the frame around it.
    const QLineF slash(frame.bottomLeft() + QPointF(-side * 0.08, side * 0.08),
                       frame.topRight() + QPointF(side * 0.08, -side * 0.08));
    // Clear mode erases to transparent, so the view's background shows through the gap. At 3.5
    // pens wide it leaves 1.25 pens free on either side of the slash.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::transparent, pen * 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(slash);
    // Without this switch back the slash would erase as well.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(ink, pen, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(slash);
    return image;
}

// The theme's busy picture; loaded once (a missing one is not retried).
const QPixmap &BusyPicture()
{
    static const QPixmap busy = [] {
        QPixmap picture;
        if (!ResourcePathOf(kBusyResource).isEmpty())
            TBitmapHelper::LoadFromResource(picture, kBusyResource);
        return picture;
    }();
    return busy;
}

// The busy picture turns in this many steps. Every loading tile repaints at
// each step, so a whole screen of them must cost no more than blits: the
// turned frames are drawn once per size and kept.
constexpr int kBusyFrames = 12;

QPixmap BusyFrame(const QPixmap &ABusy, int ASide, int AFrame, qreal ADevicePixelRatio)
{
    // The key needs only side and step, as the busy picture never changes once loaded;
    // CachedDrawing adds the pixel ratio.
    return CachedDrawing(QStringLiteral("qf-busy-frame:%1:%2").arg(ASide).arg(AFrame), QSize(ASide, ASide),
                         ADevicePixelRatio, [&](QPainter &p) {
                             p.setRenderHint(QPainter::SmoothPixmapTransform);
                             // With the origin at the centre the picture turns about its middle;
                             // step 3 of 12 is a quarter turn.
                             p.translate(ASide / 2.0, ASide / 2.0);
                             p.rotate(AFrame * 360.0 / kBusyFrames);
                             p.drawPixmap(QRectF(-ASide / 2.0, -ASide / 2.0, ASide, ASide), ABusy,
                                          QRectF(QPointF(), ABusy.size()));
                         });
}

} // namespace

QPixmap CachedDrawing(const QString &AKey, const QSize &ALogicalSize, qreal ADevicePixelRatio,
                      const std::function<void(QPainter &)> &ADraw)
{
    // The pixel ratio is part of the key but the logical size is not: a caller whose size varies
    // must put it into AKey, as BusyFrame does.
    const QString key = AKey + QStringLiteral("@") + QString::number(ADevicePixelRatio);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture = QPixmap(ALogicalSize * ADevicePixelRatio);
    picture.setDevicePixelRatio(ADevicePixelRatio);
    // A new pixmap's content is undefined until it is filled.
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is cached and returned.
        QPainter painter(&picture);
        ADraw(painter);
    }
    QPixmapCache::insert(key, picture);
    return picture;
}

QPixmap PreviewUnavailablePixmap(const QSize &ABox, bool ADark, qreal ADevicePixelRatio)
{
    if (ABox.isEmpty())
        return {};
    const QSize device = (QSizeF(ABox) * ADevicePixelRatio).toSize();
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1x%2/%3").arg(device.width()).arg(device.height()).arg(ADark);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;

    // A missing resource, a failed load or a null picture leaves this null, and the drawn picture
    // steps in.
    QPixmap result;
    if (!ResourcePathOf(kUnavailableResource).isEmpty()) {
        QPixmap resource;
        // In a box of 100 x 100 device pixels a 400 x 200 resource becomes 100 x 50, while one of
        // 40 x 20 keeps its size.
        if (TBitmapHelper::LoadFromResource(resource, kUnavailableResource) && !resource.isNull())
            // Fitted into the box, never enlarged beyond its own size.
            result = resource.scaled(resource.size().scaled(device, Qt::KeepAspectRatio).boundedTo(resource.size()),
                                     Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (result.isNull())
        result = QPixmap::fromImage(DrawUnavailable(device, ADark));
    result.setDevicePixelRatio(ADevicePixelRatio);
    // Sizes change in steps of 64 only; a handful of entries at most.
    if (cache.size() > 16)
        cache.clear();
    // Inserted after any clearing, so the newest picture stays and the hash holds at most 17.
    cache.insert(key, result);
    return result;
}

void LoadBusyIndicator() { BusyPicture(); }

void DrawBusyIndicator(QPainter &APainter, const QRectF &ABox, qreal APhase, const QColor &AColor)
{
    const QPixmap &busy = BusyPicture();
    if (!busy.isNull()) {
        // At most a third of the box and no wider than the picture itself: 48 wide in a box of 150
        // x 90 gives 30.
        const int side =
            int(std::min<qreal>({busy.deviceIndependentSize().width(), ABox.width() / 3, ABox.height() / 3}));
        if (side < 8)
            return;
        // Phase 0.3 gives 3.6 and so step 3; the remainder takes phase 1 back to step 0.
        const int frame = int(std::floor(APhase * kBusyFrames)) % kBusyFrames;
        const QPixmap turned = BusyFrame(busy, side, frame, APainter.device()->devicePixelRatioF());
        APainter.drawPixmap(ABox.center() - QPointF(side / 2.0, side / 2.0), turned);
        return;
    }
    // The ring's radius is a sixth of the shorter edge, at most 28; below 4 nothing is drawn.
    const qreal radius = std::min<qreal>(std::min(ABox.width(), ABox.height()) / 6, 28);
    if (radius < 4)
        return;
    constexpr int kDots = 12;
    const int head = int(std::floor(APhase * kDots)) % kDots;
    const qreal dot = std::max<qreal>(1.5, radius / 6);
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing);
    APainter.setPen(Qt::NoPen);
    for (int i = 0; i < kDots; ++i) {
        // The head is brightest; the dots behind it fade out.
        const int age = (head - i + kDots) % kDots;
        // With the head at 2, dot 2 has age 0 and full alpha, dot 1 has age 1 and about 0.92, and
        // dot 3 has age 11 and the floor of 0.15. Adding kDots keeps the remainder from going
        // negative.
        QColor c = AColor;
        c.setAlphaF(std::max(0.15, 1.0 - age / qreal(kDots)));
        APainter.setBrush(c);
        // The quarter turn taken off puts dot 0 at the top; as y grows downwards, the dots run
        // clockwise.
        const qreal angle = 2 * M_PI * i / kDots - M_PI / 2;
        APainter.drawEllipse(ABox.center() + QPointF(std::cos(angle), std::sin(angle)) * radius, dot, dot);
    }
    APainter.restore();
}

QImage FolderPicture(int ASide)
{
    // A QImage can be painted outside the main thread, which a QPixmap in general cannot.
    QImage image(ASide, ASide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (ASide < 8)
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(ASide / 24.0, ASide / 24.0); // drawn on a 24 x 24 grid
    QPainterPath back;
    back.moveTo(3.5, 4);
    back.lineTo(9.1, 4);
    back.lineTo(11.1, 6);
    back.lineTo(20.5, 6);
    back.quadTo(22, 6, 22, 7.5);
    back.lineTo(22, 18.5);
    back.quadTo(22, 20, 20.5, 20);
    back.lineTo(3.5, 20);
    back.quadTo(2, 20, 2, 18.5);
    back.lineTo(2, 5.5);
    back.quadTo(2, 4, 3.5, 4);
    p.fillPath(back, QColor(0x3F, 0x78, 0xB5));
    // The front covers the back from y 9 down with the same lower corners, so only the darker top
    // strip and its tab stay visible.
    QPainterPath front;
    front.moveTo(2, 9);
    front.lineTo(22, 9);
    front.lineTo(22, 18.5);
    front.quadTo(22, 20, 20.5, 20);
    front.lineTo(3.5, 20);
    front.quadTo(2, 20, 2, 18.5);
    front.closeSubpath();
    p.fillPath(front, QColor(0x5B, 0x93, 0xCF));
    return image;
}
