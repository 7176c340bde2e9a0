#pragma once
// The table view under the results grid and the results tree, and the
// delegate that draws their check boxes, expand marks and similarity badges.
//
// The view selects whole rows, one at a time, and the current row always
// follows the selection, however it was made (a click, a key, the program,
// assistive technology selecting a row): what is highlighted is what Space,
// the preview and the commands act on. It reports cell presses and clicks
// with the keyboard modifiers of the event itself, and tells, while the
// selection moves, whether a mouse or key event of the user moves it and
// with which modifiers: only such a move may start the deferred Shift range,
// and with the keys of that event, not whatever keys are held later. Keys
// go to the window's key handler first.
//
// The view keeps its place when the model's rows change order or come and
// go (a layout change), when rows come in and when rows leave: a current row
// that was on screen stays at the same height (the row that took its place
// when it went), otherwise the row at the top stays at the top. A current
// row that leaves hands its place, and its selection, to the nearest
// following row that stays (the nearest before it at the end of the list);
// a results model's removals in several runs move the place once, after the
// last (TResultsModelBase::rowsLeaving/rowsLeft).
//
// Threads: main thread only.

#include <QStyledItemDelegate>
#include <QTableView>

#include <optional>

class TResultsView : public QTableView {
    Q_OBJECT
public:
    explicit TResultsView(QWidget *AParent = nullptr);

    // While the view's own handling of a mouse press, a drag or a key press
    // runs (the one that moves the current row): that event's modifiers.
    // Empty at any other time, so a row selected by the program (after a
    // reset, a search step) or by assistive technology reads as no input.
    std::optional<Qt::KeyboardModifiers> InputModifiers() const { return FInput; }
    // A column that keeps its width whatever the user drags.
    void SetFixedColumnWidth(int AColumn, int AWidth);
    // Selects the row (keeping the current column) and scrolls it into view.
    void SelectRow(int ARow);
    int SelectedRow() const;
    void setModel(QAbstractItemModel *AModel) override;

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
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &AIndex,
                                                         const QEvent *AEvent = nullptr) const override;
    void setSelectionModel(QItemSelectionModel *ASelectionModel) override;
    // Before the selection model hears of it (which would make the row above
    // current): the current row and the noted place move off the rows that
    // leave.
    void rowsAboutToBeRemoved(const QModelIndex &AParent, int AStart, int AEnd) override;

private:
    // Makes the selected row current when a selection left the current row
    // elsewhere (QAccessibleTableInterface::selectRow only selects).
    void FollowSelection();
    void NotePlace();
    void KeepPlace();
    // The row that takes the place of a row in AStart..AEnd when they leave:
    // the next one below them, or the one above at the end; -1 for none.
    int RowAfterRemoval(int AStart, int AEnd) const;
    void ScrollToTopRow(int ARow);

    std::optional<Qt::KeyboardModifiers> FInput;
    QPersistentModelIndex FPressed;
    // The place noted before a layout change: the row at the top, and the
    // current row with its distance in rows from the top (-1: off screen).
    QPersistentModelIndex FTopRow, FCurrentRow;
    int FCurrentOffset = -1;
    bool FRowsLeaving = false; // between a results model's rowsLeaving and rowsLeft
    QList<QMetaObject::Connection> FModelConnections;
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
