/*
 * Paints either a decoded picture or the unavailable picture, centred, and nothing while it has
 * neither. SetPicture and ClearPicture set the state and ask for a repaint; paintEvent works out
 * the placement afresh each time, so a resize needs no new picture to look right.
 */
#include "ui/uPreviewImage.h"

#include "foundation/widgets/uAppTheme.h"
#include "ui/uBusyIndicator.h"
#include "ui/uViewPictures.h"

#include <QEnterEvent>
#include <QPainter>

#include <algorithm>

namespace {
// The unavailable picture never grows beyond this (device-independent px).
constexpr int kUnavailableMax = 220;
} // namespace

TPreviewImage::TPreviewImage(QWidget *AParent) : QLabel(AParent)
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(160, 120);
    // Ignored makes the layout disregard the label's size hint; only the minimum size above still
    // holds.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMouseTracking(true);
}

void TPreviewImage::SetPicture(const QImage &AImage)
{
    // A null image also drops the previous picture, so the two states never overlap. The file is
    // left alone; SetFile sets it separately.
    FUnavailable = AImage.isNull();
    FPicture = FUnavailable ? QPixmap() : QPixmap::fromImage(AImage);
    if (!FPicture.isNull())
        FPicture.setDevicePixelRatio(devicePixelRatioF());
    update();
}

void TPreviewImage::ClearPicture()
{
    FPicture = QPixmap();
    FUnavailable = false;
    FFile.reset();
    setToolTip(QString());
    update();
}

// A 300 x 200 control at ratio 1.5 asks for 450 x 300.
QSize TPreviewImage::PictureSize() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

void TPreviewImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    if (FUnavailable) {
        const QSize box(std::min(area.width(), kUnavailableMax), std::min(area.height(), kUnavailableMax));
        const QPixmap picture = PreviewUnavailablePixmap(box, ThemeColors().Dark, devicePixelRatioF());
        const QSizeF shown = picture.deviceIndependentSize();
        // QRect::center() falls just short of the middle for an even width, hence the 1: in an
        // area 400 wide starting at 0 the centre is 199, and a picture 200 wide starts at 100.
        painter.drawPixmap(QPointF(area.center().x() - shown.width() / 2 + 1, area.center().y() - shown.height() / 2 + 1),
                           picture);
        return;
    }
    if (FPicture.isNull())
        return;
    // Never enlarged: a small picture stays sharp in the middle.
    QSizeF shown = FPicture.deviceIndependentSize();
    // Shrinks only when a side is too long: 800 x 400 in an area of 400 x 300 becomes 400 x 200,
    // placed 50 below the top.
    if (shown.width() > area.width() || shown.height() > area.height())
        shown.scale(QSizeF(area.size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF(area.x() + (area.width() - shown.width()) / 2,
                                area.y() + (area.height() - shown.height()) / 2),
                        shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target is in device-independent units, but the source rectangle counts the pixmap's own
    // pixels, so it uses size().
    painter.drawPixmap(target, FPicture, QRectF(QPointF(0, 0), QSizeF(FPicture.size())));
}

void TPreviewImage::resizeEvent(QResizeEvent *AEvent)
{
    QLabel::resizeEvent(AEvent);
    CentreChildren();
}

void TPreviewImage::CentreChildren()
{
    for (TBusyIndicator *busy : findChildren<TBusyIndicator *>(Qt::FindDirectChildrenOnly)) {
        const QSize s = busy->sizeHint();
        busy->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
    }
}

void TPreviewImage::enterEvent(QEnterEvent *AEvent)
{
    QLabel::enterEvent(AEvent);
    Q_EMIT mouseEntered();
}

void TPreviewImage::leaveEvent(QEvent *AEvent)
{
    QLabel::leaveEvent(AEvent);
    Q_EMIT mouseLeft();
}
