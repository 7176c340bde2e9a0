/*
 * Presents the results grid and tree to assistive technology as one table of cells and headers. A
 * factory makes a table interface for the view, and the table makes a child the first time
 * somebody asks for it, registers it with Qt and keeps its id under its child index. Children hold
 * no data: each keeps a guarded view pointer and a row and column, and asks the model again on
 * every call. Since a place would name another row once rows shift, the table listens to the model
 * and drops its children when the layout changes. Actions go back through the view's own signal or
 * selection, not into the data.
 */
#include "ui/uResultsAccessible.h"

#include "foundation/widgets/uAccessible.h"
#include "ui/uResultColumns.h"
#include "ui/uResultsView.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QWindow>

namespace {

class TResultsTableAccessible;

// Where a child sits: ARow -1 is the header row, AColumn -1 the row
// header column.
struct TCellPlace {
    // The default, -1 in both, is the corner where the two headers meet.
    int Row = -1;
    int Column = -1;
};

// What the cells share: the view they belong to and the table's interface.
class TResultsCellBase : public QAccessibleInterface {
public:
    TResultsCellBase(TResultsView *AView, TCellPlace APlace) : FView(AView), FPlace(APlace) {}

    // Cells have no QObject behind them, so Qt can't find or free them through one. They are
    // reached by the id the table gets when it registers them, and live until DropCells deletes
    // that id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return FView ? FView->window()->windowHandle() : nullptr; }
    // Qt keeps one interface per view, so this gives back the same table that made the cell. The
    // table's indexOfChild relies on that when it compares the parent with itself.
    QAccessibleInterface *parent() const override
    {
        return FView ? QAccessible::queryAccessibleInterface(FView.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}
    const TCellPlace &Place() const { return FPlace; }

protected:
    // Null both when the view is gone and when it has no model, so one check of the result covers
    // the two cases.
    QAbstractItemModel *Model() const { return FView ? FView->model() : nullptr; }

    // Turns null when the view is destroyed, so a cell that outlives it gives empty answers
    // instead of touching freed memory.
    QPointer<TResultsView> FView;
    TCellPlace FPlace;
};

// A column header (row -1), the hidden row header of a row (column -1), or
// the corner where both meet.
class THeaderCellAccessible : public TResultsCellBase {
public:
    using TResultsCellBase::TResultsCellBase;

    // The -1 of a header passes its comparison even against a count of 0, so column headers stay
    // valid in a table without rows. A header goes invalid when its own row or column no longer
    // exists.
    bool isValid() const override
    {
        const QAbstractItemModel *model = Model();
        if (!model)
            return false;
        return FPlace.Row < model->rowCount() && FPlace.Column < model->columnCount();
    }

    QString text(QAccessible::Text AText) const override
    {
        const QAbstractItemModel *model = Model();
        if (AText != QAccessible::Name || !model || !isValid())
            return {};
        if (FPlace.Row < 0 && FPlace.Column >= 0) {
            // The model's text for assistive technology wins; the displayed title is the fallback
            // when the model has none.
            const QVariant spoken = model->headerData(FPlace.Column, Qt::Horizontal, Qt::AccessibleTextRole);
            return spoken.isValid() ? spoken.toString()
                                    : model->headerData(FPlace.Column, Qt::Horizontal).toString();
        }
        if (FPlace.Column < 0 && FPlace.Row >= 0)
            return model->headerData(FPlace.Row, Qt::Vertical).toString();
        // Only the corner gets here, and it has no name.
        return {};
    }

    QRect rect() const override
    {
        if (!FView || !isValid())
            return {};
        if (FPlace.Row < 0 && FPlace.Column >= 0) {
            QHeaderView *header = FView->horizontalHeader();
            // The section position already allows for horizontal scrolling and is relative to the
            // header's viewport, hence the shift by that viewport's global origin. Row headers and
            // the corner report an empty rectangle.
            const QRect section(header->sectionViewportPosition(FPlace.Column), 0,
                                header->sectionSize(FPlace.Column), header->height());
            return section.translated(header->viewport()->mapToGlobal(QPoint(0, 0)));
        }
        return {};
    }

    QAccessible::Role role() const override
    {
        if (FPlace.Row < 0 && FPlace.Column >= 0)
            return QAccessible::ColumnHeader;
        if (FPlace.Column < 0 && FPlace.Row >= 0)
            return QAccessible::RowHeader;
        return QAccessible::Pane;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        // The corner has column -1 too, so it follows the visibility of the vertical header.
        const bool rowHeader = FPlace.Column < 0;
        const bool shown = FView && (rowHeader ? FView->verticalHeader()->isVisible()
                                               : FView->horizontalHeader()->isVisible());
        state.invisible = !shown;
        return state;
    }

};

// A cell of the grid or the tree.
class TCellAccessible : public TResultsCellBase,
                        public QAccessibleTableCellInterface,
                        public QAccessibleActionInterface {
public:
    using TResultsCellBase::TResultsCellBase;

    // The result travels as a void pointer, so each cast must first move to the right base class.
    // Returning plain this would give the caller the address of another base.
    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        if (AType == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (AType == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // Checked against the model as it is now, so a cell beyond the current rows or columns reports
    // itself invalid.
    bool isValid() const override { return Index().isValid(); }

    QString text(QAccessible::Text AText) const override
    {
        const QModelIndex index = Index();
        if (!index.isValid())
            return {};
        switch (AText) {
        case QAccessible::Name: {
            const QVariant spoken = index.data(Qt::AccessibleTextRole);
            return spoken.isValid() ? spoken.toString() : index.data(Qt::DisplayRole).toString();
        }
        case QAccessible::Description:
            return index.data(Qt::AccessibleDescriptionRole).toString();
        case QAccessible::Value:
            // A check cell has no value text; whether it is ticked is told by state().
            return IsCheck(index) ? QString() : index.data(Qt::DisplayRole).toString();
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        const QModelIndex index = Index();
        if (!index.isValid())
            return {};
        // A valid index implies that the view exists, because Index() gets its model through
        // FView. That is why FView is used unchecked here and in state().
        return FView->visualRect(index).translated(FView->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override { return QAccessible::Cell; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const QModelIndex index = Index();
        if (!index.isValid())
            return state;
        const QRect shown = FView->viewport()->rect();
        // Cells scrolled out of the viewport count as invisible; one that is partly in view does
        // not.
        state.invisible = !shown.intersects(FView->visualRect(index));
        const QItemSelectionModel *selection = FView->selectionModel();
        state.selectable = state.focusable = true;
        state.selected = selection && selection->isSelected(index);
        state.focused = selection && selection->currentIndex() == index;
        if (IsCheck(index)) {
            // A check box that can't be changed is reported as disabled and not checkable, yet
            // still tells whether it is ticked. Only Qt::Checked counts as ticked, so a partial
            // state reads as unticked.
            state.checkable = index.data(ResultRoles::CheckEnabled).toBool();
            state.disabled = !state.checkable;
            state.checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        // An invalid value means the cell has no expand mark. It then gets none of the three
        // flags, rather than being announced as collapsed.
        const QVariant expanded = index.data(ResultRoles::Expanded);
        if (expanded.isValid()) {
            state.expandable = true;
            state.expanded = expanded.toBool();
            state.collapsed = !state.expanded;
        }
        return state;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override
    {
        const QModelIndex index = Index();
        return index.isValid() && FView->selectionModel() && FView->selectionModel()->isSelected(index);
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return FPlace.Column; }
    int rowIndex() const override { return FPlace.Row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // QAccessibleActionInterface
    QStringList actionNames() const override { return Index().isValid() ? QStringList{toggleAction()} : QStringList(); }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &AAction) override;

private:
    // Turns the stored place into a model index, or an invalid one if it is out of range. The
    // index is built anew for each call because a kept QModelIndex would not survive model
    // changes.
    QModelIndex Index() const
    {
        QAbstractItemModel *model = Model();
        if (!model || FPlace.Row < 0 || FPlace.Column < 0 || FPlace.Row >= model->rowCount() ||
            FPlace.Column >= model->columnCount())
            return {};
        return model->index(FPlace.Row, FPlace.Column);
    }
    // A cell is a check box when the model returns any check state for it, ticked or not.
    static bool IsCheck(const QModelIndex &AIndex) { return AIndex.data(Qt::CheckStateRole).isValid(); }
};

// The view itself: the table of the cells above. Cells are made when asked
// for and kept until the rows they stand for go.
class TResultsTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TResultsTableAccessible(TResultsView *AView) : QAccessibleWidget(AView, QAccessible::Table) {}
    ~TResultsTableAccessible() override
    {
        // The connected lambdas capture this, but their context object is the view. Without
        // disconnecting, a model signal would call into a deleted table for as long as the view
        // lives.
        for (const QMetaObject::Connection &connection : FConnections)
            QObject::disconnect(connection);
        DropCells();
    }

    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        if (AType == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(AType);
    }

    // Children: the corner, the column headers, then per row its row header
    // and its cells, as QTableView counts them in its events.
    int childCount() const override
    {
        // The extra row and column are the headers: 3 rows of 4 columns give 4 * 5 = 20 children.
        const QAbstractItemModel *model = Model();
        return model ? (model->rowCount() + 1) * (model->columnCount() + 1) : 0;
    }

    QAccessibleInterface *child(int AIndex) const override
    {
        const QAbstractItemModel *model = Model();
        if (!model || AIndex < 0 || AIndex >= childCount())
            return nullptr;
        // Must come before the cache lookup: if the view has a new model, this empties the cache
        // of cells made for the old one.
        FollowModel();
        const auto cached = FCells.constFind(AIndex);
        // An id may outlast its interface. The lookup then gives null, and a new cell is made
        // whose id replaces the stale entry.
        if (cached != FCells.constEnd())
            if (QAccessibleInterface *iface = QAccessible::accessibleInterface(cached.value()))
                return iface;
        // With 4 columns the width is 5, so child 13 is row 13 / 5 - 1 = 1, column 13 % 5 - 1 = 2.
        // Child 0 is the corner, and children 1 to 4 are the column headers.
        const int width = model->columnCount() + 1;
        const TCellPlace place{AIndex / width - 1, AIndex % width - 1};
        QAccessibleInterface *iface = place.Row >= 0 && place.Column >= 0
                                          ? static_cast<QAccessibleInterface *>(new TCellAccessible(View(), place))
                                          : new THeaderCellAccessible(View(), place);
        // Registering hands the interface to Qt, which owns it until deleteAccessibleInterface is
        // called; the hash keeps only the id.
        FCells.insert(AIndex, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }

    int indexOfChild(const QAccessibleInterface *AChild) const override
    {
        // Interfaces of other kinds fail this cast, and cells of another view fail the parent test
        // below; both give -1.
        const auto *cell = dynamic_cast<const TResultsCellBase *>(AChild);
        const QAbstractItemModel *model = Model();
        if (!cell || !model || cell->parent() != this)
            return -1;
        // The inverse of the split in child(): row 1, column 2 of 4 columns gives 2 * 5 + 2 + 1 =
        // 13. The two formulas must change together.
        return (cell->Place().Row + 1) * (model->columnCount() + 1) + cell->Place().Column + 1;
    }

    QAccessibleInterface *childAt(int AX, int AY) const override
    {
        // Assistive technology asks in screen coordinates, while indexAt expects those of the
        // viewport.
        const QModelIndex index = View()->indexAt(View()->viewport()->mapFromGlobal(QPoint(AX, AY)));
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int ARow, int AColumn) const override
    {
        const QAbstractItemModel *model = Model();
        // The column has to be checked here, since child() sees only the combined number. With 4
        // columns, column 4 of row 0 would become child 10, the row header of row 1.
        if (!model || ARow < 0 || AColumn < 0 || ARow >= model->rowCount() || AColumn >= model->columnCount())
            return nullptr;
        return child((ARow + 1) * (model->columnCount() + 1) + AColumn + 1);
    }
    QAccessibleInterface *ColumnHeader(int AColumn) const
    {
        const QAbstractItemModel *model = Model();
        // The header row comes first, so a column's header is simply child AColumn + 1.
        return model && AColumn >= 0 && AColumn < model->columnCount() ? child(AColumn + 1) : nullptr;
    }
    int selectedCellCount() const override { return int(Selection() ? Selection()->selectedIndexes().size() : 0); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        if (Selection())
            for (const QModelIndex &index : Selection()->selectedIndexes())
                cells << cellAt(index.row(), index.column());
        return cells;
    }
    QString columnDescription(int AColumn) const override
    {
        QAccessibleInterface *header = ColumnHeader(AColumn);
        return header ? header->text(QAccessible::Name) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return Model() ? Model()->columnCount() : 0; }
    int rowCount() const override { return Model() ? Model()->rowCount() : 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        // Qt lists a row here only when all its columns are selected, so a partly selected row
        // counts neither here nor in selectedRowCount.
        QList<int> rows;
        if (Selection())
            for (const QModelIndex &index : Selection()->selectedRows())
                rows << index.row();
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int ARow) const override { return Selection() && Selection()->isRowSelected(ARow, {}); }
    // One row at a time, as the view selects.
    bool selectRow(int ARow) override
    {
        const QAbstractItemModel *model = Model();
        if (!model || !Selection() || ARow < 0 || ARow >= model->rowCount())
            return false;
        // Clearing first makes this row replace the selection instead of joining it. The select
        // call leaves the current index alone, so the selected row need not be the focused one.
        View()->clearSelection();
        Selection()->select(model->index(ARow, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return true;
    }
    bool selectColumn(int) override { return false; }
    // The last selected row stays: the view never has none once it had one.
    bool unselectRow(int ARow) override
    {
        if (!Selection() || !isRowSelected(ARow) || selectedRowCount() <= 1)
            return false;
        Selection()->select(Model()->index(ARow, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *AEvent) override
    {
        // Changed data moves no cell, and cells read the model on each call, so they can stay. Any
        // other change may shift rows or columns and with them the meaning of the child numbers.
        if (AEvent->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            DropCells();
    }

    // Forgets every child made so far, and tells the bus they are gone.
    void DropCells() const
    {
        // The cache is emptied before the first deletion, so a call that comes back here meanwhile
        // finds no id that is about to go. Interface pointers handed out earlier dangle
        // afterwards; callers must ask the table again.
        const QHash<int, QAccessible::Id> cells = std::exchange(FCells, {});
        for (const QAccessible::Id id : cells)
            QAccessible::deleteAccessibleInterface(id);
    }

private:
    // Cells stand for rows: when the rows go, so do the cells, also while no
    // reader listens (Qt tells the table only then). The interface may be
    // made before the view has its model, so the model is followed from the
    // first cell on.
    void FollowModel() const
    {
        QAbstractItemModel *model = Model();
        // The usual case, as child() calls this every time. The guarded pointer turns null when
        // its model is destroyed, so a new model at the same address is still recognised as new.
        if (model == FFollowed)
            return;
        DropCells();
        for (const QMetaObject::Connection &connection : std::exchange(FConnections, {}))
            QObject::disconnect(connection);
        FFollowed = model;
        if (!model)
            return;
        // Cells are dropped both before and after a reset, so one asked for in between does not
        // survive with an outdated place.
        const auto drop = [this] { DropCells(); };
        FConnections = {
            QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, View(), drop),
            QObject::connect(model, &QAbstractItemModel::modelReset, View(), drop),
            QObject::connect(model, &QAbstractItemModel::layoutChanged, View(), drop),
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, View(), drop),
            QObject::connect(model, &QAbstractItemModel::rowsInserted, View(), drop),
            QObject::connect(model, &QAbstractItemModel::columnsRemoved, View(), drop),
            QObject::connect(model, &QAbstractItemModel::columnsInserted, View(), drop),
        };
    }

    // The constructor takes only a TResultsView, which is what makes this downcast correct.
    TResultsView *View() const { return static_cast<TResultsView *>(widget()); }
    QAbstractItemModel *Model() const { return View()->model(); }
    QItemSelectionModel *Selection() const { return View()->selectionModel(); }

    // Child index to registered id. This and the two fields below are mutable because child() is
    // const in Qt's interface, yet fills the cache and follows the model.
    mutable QHash<int, QAccessible::Id> FCells;
    mutable QPointer<QAbstractItemModel> FFollowed;
    mutable QList<QMetaObject::Connection> FConnections;
};

QList<QAccessibleInterface *> TCellAccessible::columnHeaderCells() const
{
    if (!FView)
        return {};
    // The cast relies on MakeResultsTable being the maker of this view's interface. The function
    // stands down here because it needs the complete table class.
    auto *table = static_cast<TResultsTableAccessible *>(QAccessible::queryAccessibleInterface(FView.data()));
    QAccessibleInterface *header = table ? table->ColumnHeader(FPlace.Column) : nullptr;
    return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>();
}

void TCellAccessible::doAction(const QString &AAction)
{
    // A cell may be asked to act after its row has gone; the invalid index then ends the call
    // before the view is touched.
    const QModelIndex index = Index();
    if (AAction != toggleAction() || !index.isValid())
        return;
    // A check box or an expand mark changes as a click on it does: the
    // window applies its rules and refreshes the selection line.
    if (IsCheck(index) || index.data(ResultRoles::Expanded).isValid()) {
        // No modifier is passed, so the receiver sees a plain click, not one with Ctrl or Shift
        // held.
        Q_EMIT FView->cellClicked(FPlace.Row, FPlace.Column, Qt::NoModifier);
        return;
    }
    // Any other cell selects its row. Despite the action's name a second call does not undo this:
    // the row is cleared and selected again.
    if (QAccessibleTableInterface *table = parent() ? parent()->tableInterface() : nullptr)
        table->selectRow(FPlace.Row);
}

QAccessibleInterface *MakeResultsTable(QObject *AObject)
{
    // Objects of other classes give null, meaning no interface is made here for them.
    auto *view = qobject_cast<TResultsView *>(AObject);
    return view ? new TResultsTableAccessible(view) : nullptr;
}

} // namespace

void RegisterResultsAccessibility()
{
    // The initialiser of a static local runs once, so repeated calls of this function register the
    // factory a single time.
    static const bool registered = [] {
        RegisterAccessibleInterface("TResultsView", &MakeResultsTable);
        return true;
    }();
    Q_UNUSED(registered);
}
