// The results grid and tree as a screen reader drives them: the cells'
// check states and toggle actions (with the window's rules), the expand
// marks of the tree, and cells handed out before the rows changed.
#include "MainFormFixture.h"
#include "support/Accessibility.h"
#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"

#include <QAccessible>
#include <QTimer>

using namespace mainformfixture;
using namespace resultsfixture;

namespace {

QAccessibleTableInterface *Table(TResultsView *AView)
{
    QAccessibleInterface *iface = qftest::Accessible(AView);
    return iface ? iface->tableInterface() : nullptr;
}

QAccessibleInterface *Cell(TResultsView *AView, int ARow, int AColumn)
{
    QAccessibleTableInterface *table = Table(AView);
    return table ? table->cellAt(ARow, AColumn) : nullptr;
}

void Toggle(QAccessibleInterface *ACell)
{
    QVERIFY(ACell);
    QVERIFY(ACell->actionInterface());
    QCOMPARE(ACell->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::toggleAction()});
    ACell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

} // namespace

class TAccessibleResultsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TfmMain> FWindow;
    TResultsFixture FResults;

    void Open(TCurrentView AView, TScanMode AMode = smStandard)
    {
        FWindow = NewWindow();
        FResults = LoadResults(AView);
        ScanEngine().SetScanMode(AMode);
        ShowResultsOfFinishedScan(*FWindow);
        QTRY_VERIFY(!Child<QTimer>(*FWindow, "SelectionTimer")->isActive());
    }

private Q_SLOTS:
    void cleanup()
    {
        FWindow.reset();
        ScanEngine().SetScanMode(smStandard);
        ScanEngine().SetResults({}, {});
    }

    void gridIsATableOfNamedCells()
    {
        Open(cvGrid);
        QAccessibleTableInterface *table = Table(Child<TResultsView>(*FWindow, "ResultsGrid"));
        QVERIFY(table);
        QCOMPARE(qftest::Accessible(Child<TResultsView>(*FWindow, "ResultsGrid"))->role(), QAccessible::Table);
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->columnCount(), int(GridColumnCount));
        QCOMPARE(Cell(Child<TResultsView>(*FWindow, "ResultsGrid"), 1, colDupName)->text(QAccessible::Name), FResults[D2].GetDisplayName());
        QCOMPARE(Cell(Child<TResultsView>(*FWindow, "ResultsGrid"), 1, colSimilarity)->text(QAccessible::Name), QStringLiteral("90%"));
        // A check cell says whose box it is; its header says what it checks.
        QAccessibleInterface *check = Cell(Child<TResultsView>(*FWindow, "ResultsGrid"), 1, colOrigCheck);
        QCOMPARE(check->text(QAccessible::Name), FResults[O1].GetDisplayName());
        const QList<QAccessibleInterface *> headers = check->tableCellInterface()->columnHeaderCells();
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers.first()->text(QAccessible::Name), QStringLiteral("Original checked"));
        QCOMPARE(table->columnDescription(colDupName), QStringLiteral("Duplicate"));
        // The cells are the view's children, numbered as the view's own
        // events number them.
        QAccessibleInterface *view = qftest::Accessible(Child<TResultsView>(*FWindow, "ResultsGrid"));
        QCOMPARE(view->indexOfChild(check), view->indexOfChild(view->child(view->indexOfChild(check))));
        QCOMPARE(view->child(view->indexOfChild(check)), check);
    }

    // Each check cell of a row: checkable exactly when the window lets the
    // user change it, and its toggle action changes the mark by the same
    // rules as a click on the box.
    void toggleActionChangesTheMarkByTheRules_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<QString>("masters");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<QString>("after"); // checks of O1 D1 D2 O2 D3 D4
        QTest::newRow("duplicate") << int(smStandard) << int(colDupCheck) << "" << "" << true << "001000";
        QTest::newRow("original") << int(smStandard) << int(colOrigCheck) << "" << "" << true << "100000";
        QTest::newRow("resolved duplicate") << int(smStandard) << int(colDupCheck) << "001000" << "" << false
                                            << "000000";
        // A master is a fixed original where the originals are the reference
        // side, and an ordinary file elsewhere.
        QTest::newRow("master, folder comparison")
            << int(smFolderComparison) << int(colOrigCheck) << "" << "100000" << false << "000000";
        QTest::newRow("master, standard scan")
            << int(smStandard) << int(colOrigCheck) << "" << "100000" << true << "000000";
    }
    void toggleActionChangesTheMarkByTheRules()
    {
        QFETCH(int, mode);
        QFETCH(int, column);
        QFETCH(QString, resolved);
        QFETCH(QString, masters);
        QFETCH(bool, checkable);
        QFETCH(QString, after);
        Open(cvGrid, TScanMode(mode));
        FResults.Apply(resolved, [](IFile &f, bool v) { f.SetResolved(v); });
        FResults.Apply(masters, [](IFile &f, bool v) { f.SetMaster(v); });
        ResultsPage(*FWindow).UpdateGrid();
        // Row 1 is O1 and D2.
        QAccessibleInterface *cell = Cell(Child<TResultsView>(*FWindow, "ResultsGrid"), 1, column);
        QVERIFY(cell);
        QCOMPARE(bool(cell->state().checkable), checkable);
        QCOMPARE(bool(cell->state().disabled), !checkable);
        QVERIFY(!cell->state().checked);
        Toggle(cell);
        QCOMPARE(FResults.Checked(), after);
        QCOMPARE(bool(cell->state().checked), after.contains(QLatin1Char('1')));
        if (after.contains(QLatin1Char('1'))) {
            // A manual change: the selection line says so.
            QVERIFY2(Child<TInfoLabel>(*FWindow, "txtStatus")->text().contains(QStringLiteral("Custom")), qPrintable(Child<TInfoLabel>(*FWindow, "txtStatus")->text()));
            QVERIFY(Child<TInfoLabel>(*FWindow, "txtStatus")->text().contains(QStringLiteral("1 items")));
            Toggle(cell);
            QCOMPARE(FResults.Checked(), QStringLiteral("000000"));
        }
    }

    void treeCellsCheckAndOpenGroups()
    {
        Open(cvTree);
        TResultsView *tree = Child<TResultsView>(*FWindow, "ResultsTree");
        TResultsTreeModel *model = ResultsPage(*FWindow).TreeModel();
        const int head = model->RowOf(&FResults[O2]);
        QVERIFY(head >= 0);
        QAccessibleInterface *expand = Cell(tree, head, colExpand);
        QVERIFY(expand->state().expandable);
        const TResultLists &lists = *ResultsPage(*FWindow).Lists();
        const bool wasOpen = lists.IsGroupOpen(FResults[O2]);
        QCOMPARE(bool(expand->state().expanded), wasOpen);
        Toggle(expand);
        Deliver();
        QCOMPARE(lists.IsGroupOpen(FResults[O2]), !wasOpen);
        const int row = model->RowOf(&FResults[O2]);
        QCOMPARE(bool(Cell(tree, row, colExpand)->state().expanded), !wasOpen);
        // The head's box checks the head.
        QAccessibleInterface *check = Cell(tree, row, colCheck);
        QVERIFY(check->state().checkable);
        Toggle(check);
        QVERIFY(FResults[O2].GetIsChecked());
        QVERIFY(Cell(tree, row, colCheck)->state().checked);
    }

    // Other cells select their row, as the table's selectRow does.
    void otherCellsSelectTheirRow()
    {
        Open(cvGrid);
        QAccessibleInterface *name = Cell(Child<TResultsView>(*FWindow, "ResultsGrid"), 2, colDupName);
        QVERIFY(!name->state().checkable);
        Toggle(name);
        QCOMPARE(Table(Child<TResultsView>(*FWindow, "ResultsGrid"))->selectedRows(), QList<int>{2});
        QVERIFY(name->state().selected);
        QCOMPARE(FResults.Checked(), QStringLiteral("000000"));
    }

    // A reader keeps the cells it was given. Once the rows they stand for are
    // gone they must be gone too - not answer as invalid, which the bus
    // reports on every refresh - whether or not a reader listens at the time.
    void cellsOfRowsThatWentAreGone_data()
    {
        QTest::addColumn<bool>("active");
        QTest::newRow("no reader yet") << false;
        QTest::newRow("reader listening") << true;
    }
    void cellsOfRowsThatWentAreGone()
    {
        QFETCH(bool, active);
        if (active)
            qftest::ActivateAccessibility();
        else if (QAccessible::isActive())
            QSKIP("accessibility was switched on by an earlier row");
        for (const TCurrentView view : {cvGrid, cvTree}) {
            Open(view);
            TResultsView *results = view == cvGrid ? Child<TResultsView>(*FWindow, "ResultsGrid") : Child<TResultsView>(*FWindow, "ResultsTree");
            QAccessibleInterface *table = qftest::Accessible(results);
            QList<QAccessible::Id> ids;
            for (int i = 0; i < table->childCount(); ++i) {
                QAccessibleInterface *child = table->child(i);
                ids << QAccessible::uniqueId(child);
                // A reader asks each cell for its headers; the bus keeps
                // every interface it hands out under an id of its own.
                if (QAccessibleTableCellInterface *cell = child->tableCellInterface())
                    for (QAccessibleInterface *header : cell->rowHeaderCells() + cell->columnHeaderCells())
                        ids << QAccessible::uniqueId(header);
            }
            for (const QAccessible::Id id : ids)
                QVERIFY(QAccessible::accessibleInterface(id)->isValid());
            // Fewer rows: a rebuild of the result lists, then a refresh.
            TResultsFixture fewer = MakeResults();
            fewer.Pairs.resize(1);
            ScanEngine().SetResults(fewer.List(), fewer.Pairs);
            ScanEngine().SetCurrentView(cvUnknown);
            ScanEngine().SetCurrentView(view);
            Deliver();
            ResultsPage(*FWindow).UpdateCurrentView();
            Deliver();
            QCOMPARE(table->tableInterface()->rowCount(), view == cvGrid ? 1 : results->model()->rowCount());
            for (const QAccessible::Id id : ids) {
                QAccessibleInterface *iface = QAccessible::accessibleInterface(id);
                QVERIFY2(!iface || iface->isValid(), qPrintable(QStringLiteral("view %1, role %2")
                                                                      .arg(int(view))
                                                                      .arg(iface ? int(iface->role()) : 0, 0, 16)));
            }
            // The rows that are left read as before.
            QVERIFY(table->tableInterface()->cellAt(0, 2)->isValid());
            FWindow.reset();
            ScanEngine().SetResults({}, {});
        }
    }
};

QF_TEST_WIDGETS_MAIN(TAccessibleResultsTest)
#include "tst_AccessibleResults.moc"
