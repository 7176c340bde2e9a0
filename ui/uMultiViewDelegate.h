#pragma once
// Paints one tile of the thumbnail view: the picture (or a busy indicator
// while it loads, or the unavailable picture), the file name shortened in
// its middle, the file size, the similarity ("N%" or "Original"), the check
// box and a border that is green while the file is checked.
//
// Tile of size S: S wide, S + 56 high. The layout lives in TileLayout so
// that painting, clicks and tooltips agree on where each part is.
//
// A screen of loading tiles is repainted at every turn of the busy
// indicators, so a tile's paint is kept to blits of what was made before:
// its laid-out texts are kept per row (made again whenever a text, width or
// font differs from what they were made of; the view forgets the rows that
// left the view), and the check box and border corners are drawn once per
// look. Laying out the texts of a screen of new tiles takes longer than a
// frame, so the view lets a paint lay out only so many (TMultiView::
// MayLayOutTile); the others show their texts one turn later.
//
// Threads: main thread only.

#include <QFont>
#include <QHash>
#include <QRect>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <functional>

class TMultiView;

// Where the parts of a tile are, for a tile rectangle.
struct TTileLayout {
    QRect Tile;
    QRect Border;   // the rectangle whose stroke marks the check
    QRect Picture;  // the thumbnail is fitted and centred in here
    QRect CheckBox;
    QRect Name;
    QRect Size;
    QRect Similarity;
};
TTileLayout TileLayout(const QRect &ATile);
// The height a tile adds below its picture square.
constexpr int kTileTextHeight = 56;

// AText shortened in its middle so that its width plus the width of "..."
// fits AMaxWidth, with "..." standing where characters were taken out; a
// text that fits is returned unchanged. AWidth measures a text.
QString ElideMiddle(const QString &AText, int AMaxWidth, const std::function<int(const QString &)> &AWidth);

class TMultiViewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TMultiViewDelegate(TMultiView *AView);

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    // Tooltips: the full name over the file name, the file's details over
    // the rest of the tile.
    bool helpEvent(QHelpEvent *AEvent, QAbstractItemView *AView, const QStyleOptionViewItem &AOption,
                   const QModelIndex &AIndex) override;

    // Forgets the texts of the rows outside AFirst..ALast (all of them when
    // AFirst < 0).
    void KeepTexts(int AFirst, int ALast);
    int KeptTextCount() const { return int(FTexts.size()); }

private:
    // A tile's texts as last painted, with what they were made of.
    struct TTileTexts {
        QString Name;
        QString SizeText;
        QString Similarity;
        int NameWidth = -1;
        QFont NameFont;
        QFont SmallFont;
        QString ElidedName;
        QStaticText ShownName;
        QStaticText ShownSize;
        QStaticText ShownSimilarity;
    };
    // The row's texts, laid out again when they differ from what the row
    // shows now; null when the view defers that to a later turn.
    const TTileTexts *TextsFor(const TTileLayout &ALayout, const QModelIndex &AIndex, const QFont &ANameFont,
                               const QFont &ASmallFont) const;
    void PaintPicture(QPainter &APainter, const TTileLayout &ALayout, int ARow, bool ADark) const;
    void PaintTexts(QPainter &APainter, const QStyleOptionViewItem &AOption, const TTileLayout &ALayout,
                    const QModelIndex &AIndex, bool ADark) const;

    TMultiView *FView;
    mutable QHash<int, TTileTexts> FTexts;
};
