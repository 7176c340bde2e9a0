/*
 * Paints one thumbnail tile from the model's roles and the view's picture cache, and answers
 * tooltips. TileLayout is the single source of the geometry: painting and tooltips here and the
 * view's hit tests all use it, so what is drawn and what is clicked agree. Costly parts are
 * reused: border corners and check boxes go through CachedDrawing, and elided, prepared texts are
 * kept per row in FTexts. The view limits how many new texts one paint may lay out, so a tile can
 * appear first without its texts and get them in a following paint. KeepTexts drops the texts of
 * rows that left the view.
 */
#include "ui/uMultiViewDelegate.h"

#include "foundation/uAppSettings.h"
#include "foundation/widgets/uAppTheme.h"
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

constexpr int kInset = 6;
constexpr int kLineHeight = 24;
constexpr int kCheckBoxSide = 16;

QColor TextColor(bool ADark) { return ADark ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x00, 0x00, 0x00); }

constexpr int kBorderRadius = 4;
constexpr int kBorderPen = 2;
// The corner squares of the border taken from a small drawn ring: the
// rounding and its pen fit in them, the straight edges between are plain.
constexpr int kBorderCorner = kBorderRadius + kBorderPen;

// A ring like a tile's border, only small: corners at the four sides, two
// straight pixels between them.
QPixmap BorderRing(const QColor &AColor, qreal ADevicePixelRatio)
{
    // 2 * 6 + 2 = 14 units a side. The outline runs one unit inside the edge, so the 2 unit pen
    // exactly reaches the edge and nothing is cut off.
    const int side = 2 * kBorderCorner + 2;
    return CachedDrawing(QStringLiteral("qf-tile-ring:%1").arg(AColor.rgba()), QSize(side, side), ADevicePixelRatio,
                         [&](QPainter &p) {
                             p.setRenderHint(QPainter::Antialiasing);
                             p.setPen(QPen(AColor, kBorderPen));
                             p.setBrush(Qt::NoBrush);
                             p.drawRoundedRect(QRectF(1, 1, side - 2, side - 2), kBorderRadius, kBorderRadius);
                         });
}

// The same as an antialiased rounded rectangle stroked along ABorder with
// the border's pen: four corners from the ring, four straight edges filled.
void DrawBorder(QPainter &APainter, const QRect &ABorder, const QColor &AColor)
{
    const QRect outer = ABorder.adjusted(-1, -1, 1, 1); // the pen reaches one pixel out
    const int c = kBorderCorner;
    // Below 12 pixels in either direction the corner squares would overlap, so the rectangle is
    // stroked directly.
    if (outer.width() < 2 * c || outer.height() < 2 * c) {
        APainter.setPen(QPen(AColor, kBorderPen));
        APainter.setBrush(Qt::NoBrush);
        APainter.drawRoundedRect(ABorder, kBorderRadius, kBorderRadius);
        return;
    }
    const qreal ratio = APainter.device()->devicePixelRatioF();
    const QPixmap ring = BorderRing(AColor, ratio);
    // Source rectangles count in device pixels of the pixmap. The far corners start at unit 14 - 6
    // = 8, which is pixel 16 at a ratio of 2, where a corner is 12 pixels wide.
    const qreal far = (2 * c + 2 - c) * ratio; // where the ring's far corners start
    const qreal corner = c * ratio;
    // Worked out from the width because QRect::right() is left + width - 1 and would put the
    // corner one pixel short.
    const int right = outer.left() + outer.width() - c;
    const int bottom = outer.top() + outer.height() - c;
    APainter.drawPixmap(QRectF(outer.left(), outer.top(), c, c), ring, QRectF(0, 0, corner, corner));
    APainter.drawPixmap(QRectF(right, outer.top(), c, c), ring, QRectF(far, 0, corner, corner));
    APainter.drawPixmap(QRectF(outer.left(), bottom, c, c), ring, QRectF(0, far, corner, corner));
    APainter.drawPixmap(QRectF(right, bottom, c, c), ring, QRectF(far, far, corner, corner));
    // What is left between the corners: an outer width of 128 leaves 128 - 12 = 116. The strips
    // meet the corner squares without overlapping.
    const int across = outer.width() - 2 * c;
    const int down = outer.height() - 2 * c;
    APainter.fillRect(QRect(outer.left() + c, outer.top(), across, kBorderPen), AColor);
    APainter.fillRect(QRect(outer.left() + c, outer.top() + outer.height() - kBorderPen, across, kBorderPen), AColor);
    APainter.fillRect(QRect(outer.left(), outer.top() + c, kBorderPen, down), AColor);
    APainter.fillRect(QRect(outer.left() + outer.width() - kBorderPen, outer.top() + c, kBorderPen, down), AColor);
}

// The style's check box in one state, drawn once per look.
QPixmap CheckBoxPicture(const QStyleOptionViewItem &AOption, const QSize &ASize, QStyle::State AState, bool ADark,
                        qreal ADevicePixelRatio)
{
    const QWidget *widget = AOption.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Style, palette, theme, size and state are all part of the key, so a change in one of them
    // leads to a new drawing instead of an outdated picture.
    const QString key = QStringLiteral("qf-tile-check:%1:%2:%3:%4x%5:%6")
                            .arg(quintptr(style))
                            .arg(AOption.palette.cacheKey())
                            .arg(ADark)
                            .arg(ASize.width())
                            .arg(ASize.height())
                            .arg(int(AState));
    return CachedDrawing(key, ASize, ADevicePixelRatio, [&](QPainter &p) {
        QStyleOptionButton box;
        box.rect = QRect(QPoint(), ASize);
        box.palette = AOption.palette;
        box.state = AState;
        DrawCheckIndicator(box, &p, widget);
    });
}

// Lays the text out ahead of drawing. The painter must have the same font set when the text is
// drawn, or Qt lays it out again and the preparation is wasted.
QStaticText Prepared(const QString &AText, const QFont &AFont)
{
    QStaticText text(AText);
    // File names are shown as they are: with automatic detection, a name that contains tags could
    // be taken for rich text.
    text.setTextFormat(Qt::PlainText);
    text.setPerformanceHint(QStaticText::AggressiveCaching);
    text.prepare(QTransform(), AFont);
    return text;
}

// One line vertically centred in ARect, at its left or right edge, clipped
// to it when wider - as drawText places and clips it.
void DrawLine(QPainter &APainter, const QRect &ARect, const QStaticText &AText, bool ARight)
{
    const QSizeF size = AText.size();
    // A right-aligned text that is too wide starts left of the rectangle and loses its beginning:
    // 70 wide in a rectangle of 58 at 64 starts at 52, and the clip hides the first 12 pixels.
    const qreal x = ARight ? ARect.left() + ARect.width() - size.width() : ARect.left();
    const QPointF at(x, ARect.top() + (ARect.height() - size.height()) / 2);
    if (size.width() <= ARect.width()) {
        APainter.drawStaticText(at, AText);
        return;
    }
    APainter.save();
    APainter.setClipRect(ARect, Qt::IntersectClip);
    APainter.drawStaticText(at, AText);
    APainter.restore();
}

} // namespace

// For a tile 128 wide at (0, 0) the side is 116 and the picture covers 6 to 121 both ways. The
// first text line starts at 126 with the check box at (6, 130) and the name from 28, 94 wide. The
// second line starts at 150, with the size 58 wide from 6 and the similarity 58 wide from 64.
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
    // Takes the rest of the line rather than another half, so an odd width loses no pixel: 117
    // splits into 58 and 59.
    l.Similarity = QRect(l.Size.right() + 1, line2.top(), line2.width() - l.Size.width(), line2.height());
    return l;
}

// Shortens a text in the middle so that its beginning and its end, with the file extension, stay
// readable. With every character 1 wide and a limit of 7, "abcdefgh" loses d, c, e and b in turn
// and becomes "a...fgh". Each step measures the whole text again, which is why TextsFor keeps the
// result.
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
        // One character at most is left by now, so the loop ends even if the result is still too
        // wide; DrawLine then clips it.
        if (at < 0)
            break;
        int count = 1;
        // Never split a character outside the basic plane.
        if (text.at(at).isLowSurrogate() && at > 0) {
            // The index is on the second half of a pair, so it steps back to remove both halves
            // together.
            --at;
            count = 2;
        } else if (text.at(at).isHighSurrogate() && at + 1 < text.size()) {
            count = 2;
        }
        text.remove(at, count);
        // The next removal is next to this place on one side or the other, so the gap stays in one
        // piece and one insertion of the dots is enough.
        gap = at;
        if (AWidth(text) + dotsWidth <= AMaxWidth)
            break;
    }
    text.insert(gap, dots);
    return text;
}

TMultiViewDelegate::TMultiViewDelegate(TMultiView *AView) : QStyledItemDelegate(AView), FView(AView) {}

// Depends only on the view's thumbnail size, as the view's setting of uniform item sizes requires.
// After a change of that size the view has to lay out its items again.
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

    // Drawn first and partly transparent, so the border, picture and texts painted afterwards lie
    // on top of it.
    if (AOption.state & QStyle::State_Selected) {
        QColor fill = AOption.palette.color(QPalette::Highlight);
        fill.setAlpha(dark ? 90 : 60);
        APainter->setPen(Qt::NoPen);
        APainter->setBrush(fill);
        APainter->drawRoundedRect(layout.Border, 4, 4);
    }
    const bool checked = AIndex.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    DrawBorder(*APainter, layout.Border, checked ? kCheckedBorder : kUncheckedBorder);

    PaintPicture(*APainter, layout, AIndex.row(), dark);
    PaintTexts(*APainter, AOption, layout, AIndex, dark);
    APainter->restore();
}

void TMultiViewDelegate::PaintPicture(QPainter &APainter, const TTileLayout &ALayout, int ARow, bool ADark) const
{
    // Null means that the picture is not there yet; the call itself asks for it, and the view
    // repaints the tile when it arrives.
    const TMultiView::TTilePicture *picture = FView->Picture(ARow);
    if (!picture) {
        DrawBusyIndicator(APainter, ALayout.Picture, FView->BusyPhase(),
                          ADark ? QColor(0xE0, 0xE0, 0xE0) : QColor(0x50, 0x50, 0x50));
        return;
    }
    // Centres by the size in layout units, not in device pixels, so a picture that does not fill
    // the square, such as 116 by 77, gets 19.5 above and below.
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

// Called when the range or the generation changes. A negative first row drops everything, which
// the view uses when row numbers come to mean other files.
void TMultiViewDelegate::KeepTexts(int AFirst, int ALast)
{
    for (auto it = FTexts.begin(); it != FTexts.end();)
        it = AFirst < 0 || it.key() < AFirst || it.key() > ALast ? FTexts.erase(it) : std::next(it);
}

// Returns the row's prepared texts, laying out only what changed, or null if the view puts the
// work off. The pointer leads into FTexts and is good only until the next change there, so it is
// used within the same paint.
const TMultiViewDelegate::TTileTexts *TMultiViewDelegate::TextsFor(const TTileLayout &ALayout,
                                                                   const QModelIndex &AIndex, const QFont &ANameFont,
                                                                   const QFont &ASmallFont) const
{
    const int row = AIndex.row();
    const QString name = AIndex.data(Qt::DisplayRole).toString();
    const QString size = AIndex.data(TMultiViewModel::SizeTextRole).toString();
    const QString similarity = AIndex.data(TMultiViewModel::SimilarityTextRole).toString();
    const auto found = FTexts.constFind(row);
    // The width counts for the name because eliding depends on it. Strike-out is part of the font,
    // so a file that becomes resolved gets its name laid out again.
    const bool nameKept = found != FTexts.constEnd() && found->Name == name &&
                          found->NameWidth == ALayout.Name.width() && found->NameFont == ANameFont;
    // Size and similarity are clipped rather than elided, so a new width does not make them stale.
    const bool restKept = found != FTexts.constEnd() && found->SizeText == size &&
                          found->Similarity == similarity && found->SmallFont == ASmallFont;
    if (nameKept && restKept)
        return &*found;
    // Asked only after the check for kept texts, so finished tiles do not use up the paint's
    // share. On a refusal the old entry stays as it is and the row is noted for a later paint.
    if (!FView->MayLayOutTile(row))
        return nullptr;
    TTileTexts &t = FTexts[row];
    if (!nameKept) {
        t.Name = name;
        t.NameWidth = ALayout.Name.width();
        t.NameFont = ANameFont;
        const QFontMetrics metrics(ANameFont);
        t.ElidedName =
            ElideMiddle(name, t.NameWidth, [&metrics](const QString &s) { return metrics.horizontalAdvance(s); });
        t.ShownName = Prepared(t.ElidedName, ANameFont);
    }
    if (!restKept) {
        t.SizeText = size;
        t.Similarity = similarity;
        t.SmallFont = ASmallFont;
        t.ShownSize = Prepared(size, ASmallFont);
        t.ShownSimilarity = Prepared(similarity, ASmallFont);
    }
    return &t;
}

void TMultiViewDelegate::PaintTexts(QPainter &APainter, const QStyleOptionViewItem &AOption,
                                    const TTileLayout &ALayout, const QModelIndex &AIndex, bool ADark) const
{
    const bool checked = AIndex.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    QStyle::State state = checked ? QStyle::State_On : QStyle::State_Off;
    // A file that cannot be checked gets its box without the enabled state, so the style can draw
    // it greyed.
    if (AIndex.data(TMultiViewModel::CheckableRole).toBool())
        state |= QStyle::State_Enabled;
    APainter.drawPixmap(ALayout.CheckBox.topLeft(),
                        CheckBoxPicture(AOption, ALayout.CheckBox.size(), state, ADark,
                                        APainter.device()->devicePixelRatioF()));

    const bool resolved = AIndex.data(TMultiViewModel::ResolvedRole).toBool();
    QFont nameFont = AOption.font;
    nameFont.setStrikeOut(resolved);
    QFont small = AOption.font;
    small.setPointSizeF(small.pointSizeF() * 0.9);
    // Comes after the check box is drawn, so a tile whose texts are put off already shows its
    // border, picture and check state.
    const TTileTexts *texts = TextsFor(ALayout, AIndex, nameFont, small);
    if (!texts)
        return; // the view paints the tile again in a moment

    APainter.setFont(nameFont);
    APainter.setPen(resolved ? TAppTheme::Colors(ADark).ResolvedText : TextColor(ADark));
    if (resolved) // drawText draws the strike-out line
        APainter.drawText(ALayout.Name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texts->ElidedName);
    else
        DrawLine(APainter, ALayout.Name, texts->ShownName, false);

    APainter.setFont(small);
    APainter.setPen(TextColor(ADark));
    DrawLine(APainter, ALayout.Size, texts->ShownSize, false);
    DrawLine(APainter, ALayout.Similarity, texts->ShownSimilarity, true);
}

bool TMultiViewDelegate::helpEvent(QHelpEvent *AEvent, QAbstractItemView *AView, const QStyleOptionViewItem &AOption,
                                   const QModelIndex &AIndex)
{
    // Only tooltips over a valid tile are handled here; the base class deals with the rest,
    // including a null event.
    if (!AEvent || AEvent->type() != QEvent::ToolTip || !AIndex.isValid())
        return QStyledItemDelegate::helpEvent(AEvent, AView, AOption, AIndex);
    const TTileLayout layout = TileLayout(AOption.rect);
    const IFilePtr file = FView->Model()->FileAt(AIndex.row());
    QString text;
    // The name is tested first because it lies inside the border. It gives the full name, which
    // the tile may show shortened; the rest of the tile gives the details.
    if (file && layout.Name.contains(AEvent->pos()))
        text = file->GetDisplayName();
    else if (file && layout.Border.contains(AEvent->pos()))
        text = file->GetDetails();
    // Hides a tip still open from another tile when there is nothing to show, and reports the
    // event as handled.
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // Qt hides the tip once the cursor leaves the given rectangle, which is in the viewport's
    // coordinates like the tile itself.
    QToolTip::showText(AEvent->globalPos(), text, AView->viewport(), layout.Border);
    return true;
}

#include "moc_uMultiViewDelegate.cpp"
