/*
 * Shows the result rows in a table whose place on screen survives changes of the model, and draws
 * their cells. Before the model reorders, inserts or removes rows the view notes its top row and
 * current row in indexes that move with their rows, and afterwards it scrolls so that they stand
 * where they stood. Presses, clicks and keys go out as signals, with the modifiers, and the view
 * itself only keeps one whole row selected and current. The delegate picks a check box, an expand
 * box, a percentage badge or plain text for a cell from the roles for which the model has data.
 */
#include "ui/uResultsView.h"

#include "foundation/widgets/uAppTheme.h"
#include "ui/uResultColumns.h"
#include "ui/uResultsAccessible.h"
#include "ui/uResultsModels.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <utility>

// --- view --------------------------------------------------------------------------

TResultsView::TResultsView(QWidget *AParent) : QTableView(AParent)
{
    RegisterResultsAccessibility();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // With one selected row at most, the rest of the view can treat the first selected index as
    // the whole selection.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control instead of walking through its cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setItemDelegate(new TResultsDelegate(this));
    verticalHeader()->hide();
    // One row height for all rows: the view never measures 200,000 rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The height follows the font the view has at this moment: a font 16 pixels high gives rows of
    // 24.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(false);
}

// The user cannot drag a fixed column, while resizeSection still sets its width from code. The
// column must already exist in the header, so the model has to be set first.
void TResultsView::SetFixedColumnWidth(int AColumn, int AWidth)
{
    horizontalHeader()->setSectionResizeMode(AColumn, QHeaderView::Fixed);
    horizontalHeader()->resizeSection(AColumn, AWidth);
}

int TResultsView::SelectedRow() const
{
    // The current row: during a click it is current before it is selected.
    const QModelIndex current = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
    return current.isValid() ? current.row() : -1;
}

// Makes the row current and selected and brings it into view; a row outside the model is ignored.
// The current column is kept so that keyboard movement goes on in it, and column 0 is used when
// nothing is current, because an invalid index reports column -1.
void TResultsView::SelectRow(int ARow)
{
    if (!model() || ARow < 0 || ARow >= model()->rowCount())
        return;
    const int column = std::max(0, currentIndex().column());
    const QModelIndex target = model()->index(ARow, column);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(target);
}

void TResultsView::setModel(QAbstractItemModel *AModel)
{
    // A model that is replaced but lives on must no longer move this view.
    for (const QMetaObject::Connection &connection : std::as_const(FModelConnections))
        disconnect(connection);
    FModelConnections.clear();
    QTableView::setModel(AModel);
    if (!AModel)
        return;
    // Connected after the base class has set the model: slots run in the order of connection, so
    // KeepPlace finds the base class done with the same signal. Each pair is one note before the
    // change and one restore after it.
    FModelConnections = {
        connect(AModel, &QAbstractItemModel::layoutAboutToBeChanged, this, &TResultsView::NotePlace),
        connect(AModel, &QAbstractItemModel::layoutChanged, this, &TResultsView::KeepPlace),
        // Rows that come in above the place (a group opening up there) would
        // push it down the screen.
        connect(AModel, &QAbstractItemModel::rowsAboutToBeInserted, this, &TResultsView::NotePlace),
        connect(AModel, &QAbstractItemModel::rowsInserted, this, &TResultsView::KeepPlace),
    };
    // Between rowsLeaving and rowsLeft there may be several removals. The place is noted once
    // before them and restored once after them, and FRowsLeaving tells rowsAboutToBeRemoved to
    // keep the noted indexes alive meanwhile. Other models have only the four connections above.
    if (auto *results = qobject_cast<TResultsModelBase *>(AModel))
        FModelConnections << connect(results, &TResultsModelBase::rowsLeaving, this,
                                     [this] {
                                         FRowsLeaving = true;
                                         NotePlace();
                                     })
                          << connect(results, &TResultsModelBase::rowsLeft, this, [this] {
                                 FRowsLeaving = false;
                                 KeepPlace();
                             });
}

// The row that takes over from a removed block, numbered as before the removal: the one below it,
// or the one above when the block ends the list. Of 10 rows, removing 3 to 5 gives 6, removing 7
// to 9 also gives 6, and removing 0 to 9 gives -1.
int TResultsView::RowAfterRemoval(int AStart, int AEnd) const
{
    if (AEnd + 1 < model()->rowCount())
        return AEnd + 1;
    return AStart - 1;
}

// Moves the current row out of the block while its rows still exist. This comes before the base
// class call, which would otherwise choose a new current row by its own rule.
void TResultsView::rowsAboutToBeRemoved(const QModelIndex &AParent, int AStart, int AEnd)
{
    QItemSelectionModel *selection = selectionModel();
    const QModelIndex current = currentIndex();
    const auto leaves = [&](const QModelIndex &AIndex) {
        return AIndex.isValid() && AIndex.parent() == AParent && AIndex.row() >= AStart && AIndex.row() <= AEnd;
    };
    if (selection && leaves(current)) {
        const int row = RowAfterRemoval(AStart, AEnd);
        if (row >= 0) {
            const QModelIndex next = model()->index(row, current.column(), AParent);
            // A current row that was not selected hands on only the current place, so a removal
            // does not create a selection.
            const bool selected = selection->isRowSelected(current.row(), AParent);
            selection->setCurrentIndex(next, selected ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                      : QItemSelectionModel::NoUpdate);
            // A persistent index turns invalid with its row, and KeepPlace would then lose the
            // place, so the note passes to the successor.
            if (FRowsLeaving && FCurrentRow == current)
                FCurrentRow = next;
        }
    }
    // The noted top row, when it leaves, is the row that takes its place.
    if (FRowsLeaving && leaves(FTopRow)) {
        const int row = RowAfterRemoval(AStart, AEnd);
        FTopRow = row >= 0 ? model()->index(row, 0, AParent) : QModelIndex();
    }
    QTableView::rowsAboutToBeRemoved(AParent, AStart, AEnd);
}

// Records the top row and how far below it the current row stands. With rows 100 to 119 on screen,
// current row 105 gives offset 5, and row 130 gives -1 for out of sight. A negative bottom means
// the rows end above the lower edge, so there is no lower limit to check.
void TResultsView::NotePlace()
{
    const int top = rowAt(0);
    FTopRow = top >= 0 ? model()->index(top, 0) : QModelIndex();
    const QModelIndex current = currentIndex();
    FCurrentRow = current;
    const int bottom = rowAt(viewport()->height() - 1);
    const bool shown = current.isValid() && top >= 0 && current.row() >= top && (bottom < 0 || current.row() <= bottom);
    FCurrentOffset = shown ? current.row() - top : -1;
}

void TResultsView::KeepPlace()
{
    // The model moved the noted indexes with their rows. The rows are laid
    // out and the scroll range follows the new row count first, or the
    // list could not scroll as far as it must.
    executeDelayedItemsLayout();
    updateGeometries();
    // The selection model may leave its current index where the row was
    // (seen when rows come in above it); the noted one followed its row.
    if (FCurrentRow.isValid() && selectionModel() && selectionModel()->currentIndex() != QModelIndex(FCurrentRow))
        selectionModel()->setCurrentIndex(FCurrentRow, QItemSelectionModel::NoUpdate);
    // A current row that was visible decides the scroll position, otherwise the top row does. If
    // row 105 stood at offset 5 and three rows came in above it, it is now 108 and the top becomes
    // 103. Near the start the result is held at 0.
    int top = -1;
    if (FCurrentRow.isValid() && FCurrentOffset >= 0)
        top = std::max(0, FCurrentRow.row() - FCurrentOffset);
    else if (FTopRow.isValid())
        top = FTopRow.row();
    if (top >= 0)
        ScrollToTopRow(top);
    // The note serves once: a further call without a new NotePlace leaves the scroll position
    // alone.
    FTopRow = FCurrentRow = QPersistentModelIndex();
    FCurrentOffset = -1;
}

// The scroll bar counts rows in one scroll mode and pixels in the other: with rows of 24 pixels,
// row 50 is the value 50 or 1200.
void TResultsView::ScrollToTopRow(int ARow)
{
    verticalScrollBar()->setValue(verticalScrollMode() == QAbstractItemView::ScrollPerItem
                                      ? ARow
                                      : verticalHeader()->sectionPosition(ARow));
}

// The base class makes a new selection model for each model and passes it through here, so the
// connection is renewed with every setModel.
void TResultsView::setSelectionModel(QItemSelectionModel *ASelectionModel)
{
    QTableView::setSelectionModel(ASelectionModel);
    if (ASelectionModel)
        connect(ASelectionModel, &QItemSelectionModel::selectionChanged, this, &TResultsView::FollowSelection);
}

// Code that selects a row without making it current would leave SelectedRow on the old row, so the
// current index is moved to the selection. NoUpdate keeps the selection as it is, and so this does
// not trigger itself again.
void TResultsView::FollowSelection()
{
    QItemSelectionModel *selection = selectionModel();
    const QModelIndexList selected = selection ? selection->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty())
        return;
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), current.parent()))
        return;
    const int column = current.isValid() ? current.column() : selected.first().column();
    selection->setCurrentIndex(model()->index(selected.first().row(), column), QItemSelectionModel::NoUpdate);
}

namespace {

// Marks the view's own handling of one input event for InputModifiers.
class TInputScope {
public:
    // Puts the event's modifiers in place and keeps the previous value, so that an event handled
    // inside another one gives the outer one's modifiers back at its end.
    TInputScope(std::optional<Qt::KeyboardModifiers> &AInput, Qt::KeyboardModifiers AModifiers)
        : FInput(AInput), FSaved(std::exchange(AInput, AModifiers))
    {
    }
    ~TInputScope() { FInput = FSaved; }
    TInputScope(const TInputScope &) = delete;
    TInputScope &operator=(const TInputScope &) = delete;

private:
    std::optional<Qt::KeyboardModifiers> &FInput;
    std::optional<Qt::KeyboardModifiers> FSaved;
};

} // namespace

// The signal goes out before the base class handles the press, so its receivers still see the
// previous current row. A press of another button clears FPressed and so cancels a click that has
// begun.
void TResultsView::mousePressEvent(QMouseEvent *AEvent)
{
    const QModelIndex index = indexAt(AEvent->position().toPoint());
    FPressed = AEvent->button() == Qt::LeftButton ? index : QModelIndex();
    if (index.isValid() && AEvent->button() == Qt::LeftButton)
        Q_EMIT cellPressed(index.row(), index.column(), AEvent->modifiers());
    const TInputScope input(FInput, AEvent->modifiers());
    QTableView::mousePressEvent(AEvent);
}

void TResultsView::mouseMoveEvent(QMouseEvent *AEvent)
{
    const TInputScope input(FInput, AEvent->modifiers());
    QTableView::mouseMoveEvent(AEvent);
}

// A click counts only when the left button is released over the cell it was pressed on. The signal
// follows the base class handling, and FPressed is cleared before either.
void TResultsView::mouseReleaseEvent(QMouseEvent *AEvent)
{
    const QModelIndex index = indexAt(AEvent->position().toPoint());
    const bool click = AEvent->button() == Qt::LeftButton && index.isValid() && index == FPressed;
    FPressed = QModelIndex();
    QTableView::mouseReleaseEvent(AEvent);
    if (click)
        Q_EMIT cellClicked(index.row(), index.column(), AEvent->modifiers());
}

void TResultsView::keyPressEvent(QKeyEvent *AEvent)
{
    // Key events arrive accepted. Ignoring this one first turns acceptance into the receiver's
    // answer, which is read right after the signal, so the receiver must be connected directly.
    AEvent->ignore();
    Q_EMIT keyPressed(AEvent);
    if (AEvent->isAccepted())
        return;
    // Space and Select would toggle the current check box or extend the
    // selection in Qt's own handling; the window's handler decides instead.
    if (AEvent->key() == Qt::Key_Space || AEvent->key() == Qt::Key_Select) {
        AEvent->ignore();
        return;
    }
    const TInputScope input(FInput, AEvent->modifiers());
    QTableView::keyPressEvent(AEvent);
}

void TResultsView::resizeEvent(QResizeEvent *AEvent)
{
    // Receivers that fit columns to the width need the geometry the base class has just updated.
    QTableView::resizeEvent(AEvent);
    Q_EMIT resized();
}

QItemSelectionModel::SelectionFlags TResultsView::selectionCommand(const QModelIndex &AIndex,
                                                                   const QEvent *AEvent) const
{
    // Control and Shift change checks here, not the selection: a click
    // always selects its row and never clears the selection.
    if (!AIndex.isValid())
        return QItemSelectionModel::NoUpdate;
    // The press has already selected the row.
    if (AEvent && AEvent->type() == QEvent::MouseButtonRelease)
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

// --- delegate ----------------------------------------------------------------------


void TResultsDelegate::PaintBackground(QPainter *APainter, const QStyleOptionViewItem &AOption,
                                       const QModelIndex &AIndex) const
{
    // Draws the cell as the style would, with its selection and hover look but without text and
    // check box, which the caller paints on top. The option is copied because initStyleOption
    // fills it from the model.
    QStyleOptionViewItem option = AOption;
    initStyleOption(&option, AIndex);
    option.text.clear();
    option.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    option.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget *widget = AOption.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, APainter, widget);
}

void TResultsDelegate::PaintCheck(QPainter *APainter, const QStyleOptionViewItem &AOption,
                                  const QModelIndex &AIndex) const
{
    const QWidget *widget = AOption.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton box;
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
    box.rect = QRect(AOption.rect.center().x() - w / 2, AOption.rect.center().y() - h / 2, w, h);
    // Outlined and filled like every other check box of the theme, even
    // where the view's style is not the application's.
    box.palette = IndicatorPalette(AOption.palette, QStyle::PE_IndicatorCheckBox);
    // A partly checked state is drawn as unchecked, and a cell without a CheckEnabled value as
    // disabled.
    const bool checked = AIndex.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const bool enabled = AIndex.data(ResultRoles::CheckEnabled).toBool();
    box.state = (checked ? QStyle::State_On : QStyle::State_Off) | (enabled ? QStyle::State_Enabled : QStyle::State_None);
    DrawCheckIndicator(box, APainter, widget);
}

void TResultsDelegate::PaintExpand(QPainter *APainter, const QRect &ARect, bool AExpanded) const
{
    const QColor colour = TAppTheme::Colors(TAppTheme::IsDark()).Dark ? QColor(Qt::white) : QColor(Qt::black);
    const int side = 11;
    // The outline is one pixel wider than its rectangle, hence side - 1. Around centre 20 the box
    // runs from 15 to 25, which covers 11 pixels, and the odd number puts the cross lines exactly
    // on the middle pixel.
    const QRectF box(ARect.center().x() - side / 2.0 + 0.5, ARect.center().y() - side / 2.0 + 0.5, side - 1,
                     side - 1);
    APainter->save();
    APainter->setRenderHint(QPainter::Antialiasing, false);
    APainter->setPen(QPen(colour, 1));
    APainter->setBrush(Qt::NoBrush);
    APainter->drawRect(box);
    const QPointF c = box.center();
    APainter->drawLine(QPointF(box.left() + 2, c.y()), QPointF(box.right() - 2, c.y()));
    // The second line turns the minus of an open group into the plus of a closed one.
    if (!AExpanded)
        APainter->drawLine(QPointF(c.x(), box.top() + 2), QPointF(c.x(), box.bottom() - 2));
    APainter->restore();
}

void TResultsDelegate::PaintBadge(QPainter *APainter, const QStyleOptionViewItem &AOption, int APercent) const
{
    const TThemeColors &colors = TAppTheme::Colors(TAppTheme::IsDark());
    APainter->save();
    APainter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    // The inset of 1.5 pixels above and below leaves a gap of 3 between the badges of neighbouring
    // rows.
    path.addRoundedRect(QRectF(AOption.rect).adjusted(0.5, 1.5, -0.5, -1.5), 3, 3);
    APainter->fillPath(path, colors.Badge);
    APainter->setPen(colors.BadgeText);
    APainter->setFont(AOption.font);
    APainter->drawText(AOption.rect, Qt::AlignCenter | Qt::TextSingleLine, QString::number(APercent) + QLatin1Char('%'));
    APainter->restore();
}

// The first role with valid data decides, in this order. Validity counts and not the value:
// Expanded set to false still draws a plus box, and a similarity of 0 still draws a badge with 0%.
void TResultsDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    if (AIndex.data(Qt::CheckStateRole).isValid()) {
        PaintBackground(APainter, AOption, AIndex);
        PaintCheck(APainter, AOption, AIndex);
        return;
    }
    const QVariant expanded = AIndex.data(ResultRoles::Expanded);
    if (expanded.isValid()) {
        PaintBackground(APainter, AOption, AIndex);
        PaintExpand(APainter, AOption.rect, expanded.toBool());
        return;
    }
    const QVariant similarity = AIndex.data(ResultRoles::Similarity);
    if (similarity.isValid()) {
        PaintBackground(APainter, AOption, AIndex);
        PaintBadge(APainter, AOption, similarity.toInt());
        return;
    }
    QStyledItemDelegate::paint(APainter, AOption, AIndex);
}
