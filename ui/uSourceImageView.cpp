/*
 * Paints the picture fitted into the widget and owns the selector that lies over it. PictureRect
 * works out the displayed area for both. Neither SetPicture nor a resize moves the selector:
 * ResizeSelector must be called for that, and resized tells listeners when.
 */
#include "ui/uSourceImageView.h"

#include "ui/uImageSelector.h"
#include "ui/uSelectorGeometry.h"

#include <QPainter>
#include <QResizeEvent>

TSourceImageView::TSourceImageView(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("imgSourceImage"));
    setAccessibleName(QStringLiteral("Source image"));
    setMinimumSize(64, 64);
    FSelector = new TImageSelector(this);
    FSelector->setVisible(false);
}

void TSourceImageView::SetPicture(const QImage &AImage)
{
    FPicture = AImage;
    // Dropped here because paintEvent compares sizes only and would keep showing an old picture of
    // equal size.
    FScaled = QPixmap();
    FSelector->setVisible(!FPicture.isNull());
    update();
}

QRect TSourceImageView::PictureRect() const
{
    return FitPictureRect(FPicture.size(), QRectF(rect())).toAlignedRect().intersected(rect());
}

void TSourceImageView::ResizeSelector() { FSelector->ResizeContainer(PictureRect()); }

void TSourceImageView::paintEvent(QPaintEvent *)
{
    if (FPicture.isNull())
        return;
    const QRect target = PictureRect();
    const qreal dpr = devicePixelRatioF();
    // At a ratio of 1.5, an area of 200 x 100 needs 300 x 150 device pixels.
    const QSize device = (QSizeF(target.size()) * dpr).toSize();
    if (FScaled.isNull() || FScaled.size() != device) {
        FScaled = QPixmap::fromImage(FPicture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        FScaled.setDevicePixelRatio(dpr);
    }
    QPainter p(this);
    p.drawPixmap(target.topLeft(), FScaled);
}

void TSourceImageView::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    Q_EMIT resized();
}

#include "moc_uSourceImageView.cpp"
