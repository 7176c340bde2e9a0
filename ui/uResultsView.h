#pragma once
// The table view under the results grid and the results tree, and the
// delegate that draws their check boxes, expand marks and similarity badges.
//
// The view selects whole rows, one at a time. It reports cell presses and
// clicks with the keyboard modifiers of the event itself, and remembers the
// modifiers of the last input event that moved the selection: a handler that
// runs later (the deferred Shift range) must use those, not whatever keys
// are held by then. Keys go to the window's key handler first.
//
// Threads: main thread only.

#include <QStyledItemDelegate>
#include <QTableView>

class TResultsView : public QTableView {
    Q_OBJECT
public:
    explicit TResultsView(QWidget *AParent = nullptr);

    // The modifiers of the last mouse press or key press on the view.
    Qt::KeyboardModifiers LastInputModifiers() const { return FLastModifiers; }
    // A column that keeps its width whatever the user drags.
    void SetFixedColumnWidth(int AColumn, int AWidth);
    // Selects the row (keeping the current column) and scrolls it into view.
    void SelectRow(int ARow);
    int SelectedRow() const;

Q_SIGNALS:
    // A left press on a cell, before the selection moves to it.
    void cellPressed(int ARow, int AColumn, Qt::KeyboardModifiers AModifiers);
    // A left click (press and release on the same cell).
    void cellClicked(int ARow, int AColumn, Qt::KeyboardModifiers AModifiers);
    // A key press; a receiver that handles the key accepts the event, which
    // keeps it from the view's own handling.
    void keyPressed(QKeyEvent *AEvent);
    void resized();

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &AIndex,
                                                         const QEvent *AEvent = nullptr) const override;

private:
    Qt::KeyboardModifiers FLastModifiers = Qt::NoModifier;
    QPersistentModelIndex FPressed;
};

class TResultsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;

protected:
    // Check boxes change only through the window's rules.
    bool editorEvent(QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &) override
    {
        return false;
    }

private:
    void PaintBackground(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const;
    void PaintCheck(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const;
    void PaintExpand(QPainter *APainter, const QRect &ARect, bool AExpanded) const;
    void PaintBadge(QPainter *APainter, const QStyleOptionViewItem &AOption, int APercent) const;
};
