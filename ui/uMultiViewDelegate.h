#pragma once
// Paints one tile of the thumbnail view: the picture (or a busy indicator
// while it loads, or the unavailable picture), the file name shortened in
// its middle, the file size, the similarity ("N%" or "Original"), the check
// box and a border that is green while the file is checked.
//
// Tile of size S: S wide, S + 56 high. The layout lives in TileLayout so
// that painting, clicks and tooltips agree on where each part is.
//
// Threads: main thread only.

#include <QRect>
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

private:
    void PaintPicture(QPainter &APainter, const TTileLayout &ALayout, int ARow, bool ADark) const;
    void PaintTexts(QPainter &APainter, const QStyleOptionViewItem &AOption, const TTileLayout &ALayout,
                    const QModelIndex &AIndex, bool ADark) const;

    TMultiView *FView;
};
