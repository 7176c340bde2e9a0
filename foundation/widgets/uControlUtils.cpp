/*
 * Turns resource names into pixmaps and icons, stacks text lines as labels in a scroll box, and
 * narrows which dialog buttons react to Enter. A pixmap request goes from name to path, then to
 * the shared pixmap cache, and is rendered only on a miss. The scroll box keeps a canvas inside
 * its scroll area; adding a line places a label there and grows the canvas, and the label list
 * supplies the next line's position.
 */
#include "foundation/widgets/uControlUtils.h"

#include "foundation/Common.AppLog.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmapCache>
#include <QPushButton>

#include <stdexcept>

namespace {

void LogMissing(const QString &AResourceName, const char *AReason)
{
    WriteLogException(QStringLiteral("Failed to load resource ") + AResourceName, std::runtime_error(AReason));
}

} // namespace

bool TBitmapHelper::LoadFromResource(QPixmap &ABitmap, const QString &AResourceName)
{
    return LoadFromResource(ABitmap, AResourceName, QSize());
}

bool TBitmapHelper::LoadFromResource(QPixmap &ABitmap, const QString &AResourceName, const QSize &ALogicalSize)
{
    // Emptied before anything can fail, so both failure returns leave a null pixmap instead of the
    // caller's previous picture.
    ABitmap = QPixmap();
    const QString path = ResourcePathOf(AResourceName);
    if (path.isEmpty()) {
        LogMissing(AResourceName, "Resource not found");
        return false;
    }
    // A raster picture keeps its own pixels; a drawing is drawn for the
    // screen, and both are kept so a theme switch reloads from memory.
    const qreal ratio = IsSvgResource(path) ? qApp->devicePixelRatio() : 1.0;
    // Size and ratio belong to the key because they change the rendered pixels. Without a
    // requested size the key ends in "-1x-1@2" on a screen of ratio 2.
    const QString key = QStringLiteral("qf-picture:%1:%2x%3@%4")
                            .arg(path)
                            .arg(ALogicalSize.width())
                            .arg(ALogicalSize.height())
                            .arg(ratio);
    if (QPixmapCache::find(key, &ABitmap))
        return true;
    const QImage image = RenderPicture(path, ALogicalSize, ratio);
    if (image.isNull()) {
        LogMissing(AResourceName, "The resource is no readable image");
        return false;
    }
    ABitmap = QPixmap::fromImage(image);
    QPixmapCache::insert(key, ABitmap);
    return true;
}

QIcon TBitmapHelper::LoadIcon(const QString &AResourceName)
{
    const QString path = ResourcePathOf(AResourceName);
    if (path.isEmpty()) {
        LogMissing(AResourceName, "Resource not found");
        return {};
    }
    // Qt's SVG icon engine draws the drawing afresh for every size and mode.
    QIcon icon(path);
    if (icon.isNull())
        LogMissing(AResourceName, "The resource is no readable image");
    return icon;
}

TLabelMemo *TLabelMemo::CreateMemo(QWidget *AParent) { return new TLabelMemo(AParent); }

TLabelMemo::TLabelMemo(QWidget *AParent) : QScrollArea(AParent), FParentControl(AParent), FCanvas(new QWidget)
{
    FFont.setPointSize(11);
    // The scroll area takes ownership of the canvas here. As it is not resizable, the canvas keeps
    // the size that Add gives it, and scroll bars appear once it outgrows the view.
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
    // The resize is only observed: the event passes on, so the parent still handles it.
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
    // A child added to a parent that is already visible stays hidden until shown.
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
    // Deleting a label also detaches it from the canvas. Pointers obtained earlier from Lines()
    // dangle after this.
    qDeleteAll(FLabelList);
    FLabelList.clear();
    FCanvas->resize(0, 0);
}

void KeepEnterForTheDefaultButton(QWidget *ADialog)
{
    if (!ADialog)
        return;
    for (QPushButton *button : ADialog->findChildren<QPushButton *>())
        if (!button->isDefault())
            button->setAutoDefault(false);
}
