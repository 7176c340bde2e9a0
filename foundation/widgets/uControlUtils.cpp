#include "foundation/widgets/uControlUtils.h"

#include "foundation/Common.AppLog.h"

#include <QEvent>
#include <QLabel>

#include <stdexcept>

bool TBitmapHelper::LoadFromResource(QPixmap &ABitmap, const QString &AResourceName)
{
    ABitmap = QPixmap();
    QImage image;
    // The image loader logs a failure itself.
    if (!TBitmapSurfaceHelper::LoadFromResource(image, AResourceName))
        return false;
    ABitmap = QPixmap::fromImage(image);
    return true;
}

TLabelMemo *TLabelMemo::CreateMemo(QWidget *AParent) { return new TLabelMemo(AParent); }

TLabelMemo::TLabelMemo(QWidget *AParent) : QScrollArea(AParent), FParentControl(AParent), FCanvas(new QWidget)
{
    FFont.setPointSize(11);
    setWidget(FCanvas);
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    if (FParentControl) {
        resize(FParentControl->size());
        FParentControl->installEventFilter(this);
    }
}

bool TLabelMemo::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Fill the parent whenever it changes size.
    if (AWatched == FParentControl && AEvent->type() == QEvent::Resize)
        resize(FParentControl->size());
    return QScrollArea::eventFilter(AWatched, AEvent);
}

void TLabelMemo::Add(const QString &AText)
{
    auto *label = new QLabel(FCanvas);
    label->setFont(FFont);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setText(AText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, FTextColor);
    label->setPalette(palette);
    label->adjustSize();
    // Consecutive lines overlap by one pixel.
    label->move(4, (label->height() - 1) * int(FLabelList.size()) + 3);
    label->show();
    FLabelList.append(label);
    FCanvas->resize(qMax(FCanvas->width(), label->x() + label->width()), label->y() + label->height());
}

void TLabelMemo::AddStrings(const QStringList &AStrings)
{
    for (const QString &line : AStrings)
        Add(line);
}

void TLabelMemo::Clear()
{
    qDeleteAll(FLabelList);
    FLabelList.clear();
    FCanvas->resize(0, 0);
}
