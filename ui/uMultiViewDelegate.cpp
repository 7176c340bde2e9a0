#include "ui/uMultiViewDelegate.h"

#include "foundation/uAppSettings.h"
#include "ui/uMultiView.h"
#include "ui/uMultiViewModel.h"
#include "ui/uViewPictures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>

namespace {

const QColor kCheckedBorder(0x00, 0xDF, 0x00);
const QColor kUncheckedBorder(0xC0, 0xC0, 0xC0);
const QColor kResolvedText(0xFF, 0x00, 0x00);

constexpr int kInset = 6;
constexpr int kLineHeight = 24;
constexpr int kCheckBoxSide = 16;

QColor TextColor(bool ADark) { return ADark ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x00, 0x00, 0x00); }

} // namespace

TTileLayout TileLayout(const QRect &ATile)
{
    TTileLayout l;
    l.Tile = ATile;
    l.Border = ATile.adjusted(1, 1, -1, -1);
    const int side = ATile.width() - 2 * kInset;
    l.Picture = QRect(ATile.left() + kInset, ATile.top() + kInset, side, side);
    const int textTop = l.Picture.bottom() + 1 + 4;
    const QRect line1(ATile.left() + kInset, textTop, side, kLineHeight);
    l.CheckBox = QRect(line1.left(), line1.top() + (kLineHeight - kCheckBoxSide) / 2, kCheckBoxSide, kCheckBoxSide);
    l.Name = line1.adjusted(kCheckBoxSide + 6, 0, 0, 0);
    const QRect line2(line1.left(), line1.bottom() + 1, side, kLineHeight - 2);
    l.Size = QRect(line2.left(), line2.top(), line2.width() / 2, line2.height());
    l.Similarity = QRect(l.Size.right() + 1, line2.top(), line2.width() - l.Size.width(), line2.height());
    return l;
}

QString ElideMiddle(const QString &AText, int AMaxWidth, const std::function<int(const QString &)> &AWidth)
{
    if (AWidth(AText) <= AMaxWidth)
        return AText;
    const QString dots = QStringLiteral("...");
    const int dotsWidth = AWidth(dots);
    QString text = AText;
    int gap = 0;
    // One character at a time from the middle (just left of it for an even
    // length), so the removed run stays centred and "..." marks it exactly.
    for (;;) {
        int at = int(text.size() / 2) - 1;
        if (at < 0)
            break;
        int count = 1;
        // Never split a character outside the basic plane.
        if (text.at(at).isLowSurrogate() && at > 0) {
            --at;
            count = 2;
        } else if (text.at(at).isHighSurrogate() && at + 1 < text.size()) {
            count = 2;
        }
        text.remove(at, count);
        gap = at;
        if (AWidth(text) + dotsWidth <= AMaxWidth)
            break;
    }
    text.insert(gap, dots);
    return text;
}

TMultiViewDelegate::TMultiViewDelegate(TMultiView *AView) : QStyledItemDelegate(AView), FView(AView) {}

QSize TMultiViewDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(FView->ThumbnailSize(), FView->ThumbnailSize() + kTileTextHeight);
}

void TMultiViewDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
                               const QModelIndex &AIndex) const
{
    const bool dark = AppSettings().UseDarkTheme();
    const TTileLayout layout = TileLayout(AOption.rect);
    APainter->save();
    APainter->setRenderHint(QPainter::Antialiasing);

    if (AOption.state & QStyle::State_Selected) {
        QColor fill = AOption.palette.color(QPalette::Highlight);
        fill.setAlpha(dark ? 90 : 60);
        APainter->setPen(Qt::NoPen);
        APainter->setBrush(fill);
        APainter->drawRoundedRect(layout.Border, 4, 4);
    }
    const bool checked = AIndex.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    APainter->setPen(QPen(checked ? kCheckedBorder : kUncheckedBorder, 2));
    APainter->setBrush(Qt::NoBrush);
    APainter->drawRoundedRect(layout.Border, 4, 4);

    PaintPicture(*APainter, layout, AIndex.row(), dark);
    PaintTexts(*APainter, AOption, layout, AIndex, dark);
    APainter->restore();
}

void TMultiViewDelegate::PaintPicture(QPainter &APainter, const TTileLayout &ALayout, int ARow, bool ADark) const
{
    const TMultiView::TTilePicture *picture = FView->Picture(ARow);
    if (!picture) {
        DrawBusyIndicator(APainter, ALayout.Picture, FView->BusyPhase(),
                          ADark ? QColor(0xE0, 0xE0, 0xE0) : QColor(0x50, 0x50, 0x50));
        return;
    }
    auto topLeft = [&](const QSizeF &AShown) {
        return QPointF(ALayout.Picture.left() + (ALayout.Picture.width() - AShown.width()) / 2,
                       ALayout.Picture.top() + (ALayout.Picture.height() - AShown.height()) / 2);
    };
    if (picture->Unavailable) {
        const QPixmap unavailable =
            PreviewUnavailablePixmap(ALayout.Picture.size(), ADark, APainter.device()->devicePixelRatioF());
        APainter.drawPixmap(topLeft(unavailable.deviceIndependentSize()), unavailable);
        return;
    }
    APainter.drawImage(topLeft(picture->Image.deviceIndependentSize()), picture->Image);
}

void TMultiViewDelegate::PaintTexts(QPainter &APainter, const QStyleOptionViewItem &AOption,
                                    const TTileLayout &ALayout, const QModelIndex &AIndex, bool ADark) const
{
    const QWidget *widget = AOption.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();

    QStyleOptionButton box;
    box.rect = ALayout.CheckBox;
    box.palette = AOption.palette;
    const bool checked = AIndex.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    box.state = (checked ? QStyle::State_On : QStyle::State_Off);
    if (AIndex.data(TMultiViewModel::CheckableRole).toBool())
        box.state |= QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &APainter, widget);

    const bool resolved = AIndex.data(TMultiViewModel::ResolvedRole).toBool();
    QFont nameFont = AOption.font;
    nameFont.setStrikeOut(resolved);
    APainter.setFont(nameFont);
    APainter.setPen(resolved ? kResolvedText : TextColor(ADark));
    const QFontMetrics metrics(nameFont);
    const QString name = ElideMiddle(AIndex.data(Qt::DisplayRole).toString(), ALayout.Name.width(),
                                     [&metrics](const QString &t) { return metrics.horizontalAdvance(t); });
    APainter.drawText(ALayout.Name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);

    QFont small = AOption.font;
    small.setPointSizeF(small.pointSizeF() * 0.9);
    APainter.setFont(small);
    APainter.setPen(TextColor(ADark));
    APainter.drawText(ALayout.Size, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      AIndex.data(TMultiViewModel::SizeTextRole).toString());
    APainter.drawText(ALayout.Similarity, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                      AIndex.data(TMultiViewModel::SimilarityTextRole).toString());
}

bool TMultiViewDelegate::helpEvent(QHelpEvent *AEvent, QAbstractItemView *AView, const QStyleOptionViewItem &AOption,
                                   const QModelIndex &AIndex)
{
    if (!AEvent || AEvent->type() != QEvent::ToolTip || !AIndex.isValid())
        return QStyledItemDelegate::helpEvent(AEvent, AView, AOption, AIndex);
    const TTileLayout layout = TileLayout(AOption.rect);
    const IFilePtr file = FView->Model()->FileAt(AIndex.row());
    QString text;
    if (file && layout.Name.contains(AEvent->pos()))
        text = file->GetDisplayName();
    else if (file && layout.Border.contains(AEvent->pos()))
        text = file->GetDetails();
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(AEvent->globalPos(), text, AView->viewport(), layout.Border);
    return true;
}

#include "moc_uMultiViewDelegate.cpp"
