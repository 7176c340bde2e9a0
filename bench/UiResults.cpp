// quillfen-bench ui-results [--pairs N]
// Fills the engine's result lists with N synthetic pairs (groups of one
// original and two duplicates; default 200,000 pairs) and drives the main
// window's results grid and tree headless. Each figure is the median of
// five runs, painting included. One line per figure:
//   ui-results<TAB>first_paint_ms=X<TAB>target_ms=1000
//       creating the main window until its first complete paint
//   ui-results<TAB>reset_paint_ms=X<TAB>pairs=N<TAB>target_ms=50
//       the grid's model resets over the grid's list and one screen of
//       the grid paints
//   ui-results<TAB>results_changed_ms=X<TAB>pairs=N
//       the whole change of the results as the window meets it after a
//       file operation or a filter: the grid's list is rebuilt, the
//       model resets, the selection line and the statistics are counted
//       again (each a pass over all files) and the grid paints
//   ui-results<TAB>sort_ms=X<TAB>pairs=N<TAB>target_ms=300
//       a click on the "Original" header: the list sorted by name, the
//       grid reset and painted
//   ui-results<TAB>check_click_ms=X<TAB>pairs=N<TAB>target_ms=30
//       a click on a duplicate's check box until the selection line shows
//       the new selection and the grid has painted
//   ui-results<TAB>expand_ms=X<TAB>pairs=N<TAB>target_ms=50
//       a click on a closed group's expand mark in the tree (sorted by
//       size, as after a scan) until the tree, its members in and sorted,
//       has painted
//   ui-results<TAB>sorted_removal_ms=X<TAB>pairs=N<TAB>target_ms=100
//       the grid sorted by the original's name with a row selected: 1,000
//       duplicates resolved (as a run to the Trash leaves them) and taken
//       out by "Remove resolved", from the command until the run's end has
//       rebuilt the list, the model has taken their rows out (the others
//       keep their sorted order) keeping the selection and its place, and
//       the grid has painted
// followed by the step-3 commands' figures (UiResultActions.cpp).
#include "BenchCommand.h"
#include "BenchSupport.h"
#include "UiResultActions.h"

#include "engine/uEngineStartup.h"
#include "engine/uScanEngine.h"
#include "foundation/uAppSettings.h"
#include "ui/MainForm.h"
#include "ui/uResultsPage.h"
#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kRuns = 5;

// Groups of one original and two duplicates, named and sized at random.
void FillResults(int APairs)
{
    QRandomGenerator rng(20240301);
    TFileList files;
    TFilePairs pairs;
    files.reserve(size_t(APairs) * 3 / 2 + 2);
    pairs.reserve(size_t(APairs));
    const QDateTime base(QDate(2021, 1, 1), QTime(12, 0));
    auto make = [&](int AIndex) {
        auto f = std::make_shared<TBenchFile>(
            QStringLiteral("/home/user/Pictures/%1/IMG_%2.JPG").arg(2000 + int(rng.bounded(24))).arg(AIndex, 7, 10, QLatin1Char('0')));
        f->SetFileSize(100000 + qint64(rng.bounded(8000000)));
        f->SetModified(base.addSecs(qint64(rng.bounded(100000000))));
        f->SetValid(true);
        files.push_back(f);
        return f;
    };
    int index = 0;
    while (int(pairs.size()) < APairs) {
        const IFilePtr original = make(index++);
        for (int d = 0; d < 2 && int(pairs.size()) < APairs; ++d) {
            const IFilePtr duplicate = make(index++);
            duplicate->SetOriginal(original);
            original->GetSimilarImages().AddOrSetValue(duplicate, 75 + int(rng.bounded(26)));
            pairs.push_back({original, duplicate});
        }
    }
    ScanEngine().SetResults(std::move(files), std::move(pairs));
}

// The first row from AFrom on that heads a closed group.
int NextClosedHead(const TResultsTreeModel &ATree, const TResultLists &ALists, int AFrom)
{
    int row = AFrom;
    for (IFilePtr file; (file = ATree.FileAt(row)) && (file->HasOriginal() || ALists.IsGroupOpen(*file));)
        ++row;
    return row;
}

void Deliver()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Until the run a command started has ended and the window took its end.
void WaitForRunEnd(TfmMain &AWindow)
{
    ScanEngine().WaitForOperation(60000);
    while (!AWindow.ResultActionsAllowed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Deliver();
}

// The median of five removals of 1,000 resolved duplicates from the sorted
// grid; each is undone afterwards, outside the timing, so the later figures
// see the whole result set.
double SortedRemovalMs(TfmMain &AWindow)
{
    AppSettings().SetSuccessfulCompletionPopup(false);
    TResultsPage &page = *Control<TResultsPage>(AWindow, "tiStep3");
    TResultsGridModel &model = *page.GridModel();
    if (model.SortTag(colOrigName) != 1)
        page.ResultsGridHeaderClick(colOrigName);
    Deliver();
    TResultsView *view = Control<TResultsView>(AWindow, "ResultsGrid");
    QWidget *grid = view->viewport();
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        view->SelectRow(model.rowCount() / 2);
        const int step = std::max(1, model.rowCount() / 1000);
        for (int row = run; row < model.rowCount() && row / step < 1000; row += step)
            model.PairAt(row)->second->SetResolved(true);
        runs.push_back(TimeMs([&] {
            AWindow.miRemoveResolvedClick();
            WaitForRunEnd(AWindow);
            grid->repaint();
        }));
        ScanEngine().UndoLastAction();
        WaitForRunEnd(AWindow);
        for (const TFilePair &pair : ScanEngine().Pairs())
            if (pair.second->GetResolved())
                pair.second->SetResolved(false);
    }
    // The later figures meet the grid as before: no arrow.
    page.ResultsGridHeaderClick(colRowNo);
    Deliver();
    return Median(runs);
}

int RunUiResults(const QStringList &AArgs)
{
    QTextStream out(stdout);
    int pairs = 200000;
    for (int i = 0; i < AArgs.size(); ++i)
        if (AArgs[i] == QLatin1String("--pairs") && i + 1 < AArgs.size())
            pairs = std::max(1, AArgs[++i].toInt());
    QTemporaryDir root;
    IsolateBenchEnvironment(root.path());
    InitializeEngine();
    AppSettings().SetConfirmAppExit(false);
    AppSettings().SetCheckUpdatesOnStartup(false);

    std::unique_ptr<TfmMain> window;
    const double firstPaint = TimeMs([&] {
        window = std::make_unique<TfmMain>();
        window->resize(1280, 900);
        window->show();
        window->grab();
    });
    out << "ui-results\tfirst_paint_ms=" << QString::number(firstPaint, 'f', 1) << "\ttarget_ms=1000\n";

    FillResults(pairs);
    window->SetCurrentView(cvGrid);
    ScanEngine().UpdateFilter(true);
    Deliver();
    window->GoToStep(3);
    Deliver();
    QWidget *grid = Control<TResultsView>(*window, "ResultsGrid")->viewport();
    TInfoLabel *status = Control<TInfoLabel>(*window, "txtStatus");
    TResultsPage &page = *Control<TResultsPage>(*window, "tiStep3");
    std::vector<double> reset, changed, sort, check;
    for (int run = 0; run < kRuns; ++run)
        reset.push_back(TimeMs([&] {
            page.GridModel()->BeginRebuild();
            page.GridModel()->EndRebuild();
            grid->repaint();
        }));
    // Unsorted first: once a column is sorted every rebuild sorts again.
    for (int run = 0; run < kRuns; ++run)
        changed.push_back(TimeMs([&] {
            ScanEngine().UpdateFilter(true);
            Deliver();
            grid->repaint();
        }));
    for (int run = 0; run < kRuns; ++run) {
        sort.push_back(TimeMs([&] {
            page.ResultsGridHeaderClick(colOrigName);
            grid->repaint();
        }));
        check.push_back(TimeMs([&] {
            page.ResultsGridCellClick(colDupCheck, 3 + run, Qt::NoModifier);
            status->repaint();
            grid->repaint();
        }));
    }
    const QString count = QString::number(pairs);
    out << "ui-results\treset_paint_ms=" << QString::number(Median(reset), 'f', 1) << "\tpairs=" << count
        << "\ttarget_ms=50\n";
    out << "ui-results\tresults_changed_ms=" << QString::number(Median(changed), 'f', 1) << "\tpairs=" << count
        << "\n";
    out << "ui-results\tsort_ms=" << QString::number(Median(sort), 'f', 1) << "\tpairs=" << count
        << "\ttarget_ms=300\n";
    out << "ui-results\tcheck_click_ms=" << QString::number(Median(check), 'f', 1) << "\tpairs=" << count
        << "\ttarget_ms=30\n";

    window->SetCurrentView(cvTree);
    Deliver();
    page.ResultsTreeHeaderClick(colFileSize);
    Deliver();
    QWidget *tree = Control<TResultsView>(*window, "ResultsTree")->viewport();
    std::vector<double> expand;
    int row = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Every run opens a group: the next closed head down the list (a
        // click on a member's row would open nothing and time nothing).
        row = NextClosedHead(*page.TreeModel(), *page.Lists(), row);
        expand.push_back(TimeMs([&] {
            page.ResultsTreeCellClick(colExpand, row);
            Deliver();
            tree->repaint();
        }));
    }
    out << "ui-results\texpand_ms=" << QString::number(Median(expand), 'f', 1) << "\tpairs=" << count
        << "\ttarget_ms=50\n";
    out.flush();
    window->SetCurrentView(cvGrid);
    Deliver();
    out << "ui-results\tsorted_removal_ms=" << QString::number(SortedRemovalMs(*window), 'f', 1)
        << "\tpairs=" << count << "\ttarget_ms=100\n";
    out.flush();
    MeasureResultActions(*window, pairs, out);
    window.reset();
    ScanEngine().SetResults({}, {});
    return 0;
}

} // namespace

QF_BENCH_COMMAND("ui-results", RunUiResults);
