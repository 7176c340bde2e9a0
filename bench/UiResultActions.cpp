// The step-3 commands of quillfen-bench ui-results. Each figure is the
// median of five runs, from the command until it returns to the event loop
// (the engine holds the run by then) with the grid painted; questions and
// dialogs are answered as soon as they are up, so their opening and closing
// counts, the user's reading time does not. The file operation itself runs
// on the engine's thread afterwards and is waited for outside the timing; the
// results' rebuild that follows it is results_changed_ms. One line per figure:
//   ui-results<TAB>select_rule_ms=X<TAB>rule=NAME<TAB>pairs=N<TAB>target_ms=100
//       the slowest of the selection rules (menu "Select"), the views updated
//   ui-results<TAB>delete_ms=X<TAB>pairs=N<TAB>target_ms=100
//       Delete with every duplicate checked and the Trash as the remembered
//       choice (no confirmation shown)
//   ui-results<TAB>move_ms=X<TAB>pairs=N<TAB>target_ms=100
//       Move with every duplicate checked, the folder dialog included
//   ui-results<TAB>link_ms=X<TAB>pairs=N<TAB>target_ms=100
//       the symbolic link item with every duplicate checked, its question
//       included
//   ui-results<TAB>remove_selected_ms=X<TAB>pairs=N<TAB>target_ms=100
//       Remove selected with one duplicate checked
//   ui-results<TAB>search_step_ms=X<TAB>view=grid|tree<TAB>pairs=N<TAB>target_ms=100
//       one search step that finds nothing (the whole list passed over)
//   ui-results<TAB>filter_on_ms=X<TAB>pairs=N<TAB>target_ms=100
//   ui-results<TAB>filter_off_ms=X<TAB>pairs=N<TAB>target_ms=100
//       the filter turned on, and off by the filter bar's close picture,
//       until the lists are rebuilt and the grid has painted
#include "UiResultActions.h"
#include "BenchSupport.h"

#include "engine/uScanEngine.h"
#include "engine/uSearchFilter.h"
#include "foundation/uAppSettings.h"
#include "foundation/widgets/uAppDialog.h"
#include "ui/MainForm.h"
#include "ui/uResultsPage.h"
#include "ui/uResultColumns.h"
#include "ui/uResultsView.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 5;

// Answers every modal dialog as soon as the event loop runs inside it: the
// first button of a message box, the move dialog with AFolder.
class TAnswerer {
public:
    explicit TAnswerer(QString AFolder) : FFolder(std::move(AFolder))
    {
        FTimer.setInterval(0);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Answer(); });
        FTimer.start();
    }

private:
    void Answer()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (auto *box = qobject_cast<TAppDialog *>(dialog)) {
            if (!box->Buttons().isEmpty()) {
                box->Buttons().first()->click();
                return;
            }
        }
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("edMoveDups")))
            if (auto *button = dialog->findChild<QPushButton *>(QStringLiteral("btnContinue"))) {
                edit->setText(FFolder);
                button->click();
                return;
            }
        dialog->reject();
    }

    QString FFolder;
    QTimer FTimer;
};

// Until the run a command started has ended and its final message has
// reached the window (or a minute has passed: the bench then says so).
void WaitForRun(TfmMain &AWindow)
{
    const QDeadlineTimer deadline(60000);
    while (!AWindow.ResultActionsAllowed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!AWindow.ResultActionsAllowed())
        std::fprintf(stderr, "ui-results: a file operation did not end within a minute\n");
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void Deliver()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

QAction *SelectItem(TfmMain &AWindow, TAutoSelectMode AMode)
{
    for (QAction *item : Control<QMenu>(AWindow, "miSelect")->actions())
        if (!item->isSeparator() && item->data().toInt() == int(AMode))
            return item;
    return nullptr;
}

} // namespace

void MeasureResultActions(TfmMain &AWindow, int APairs, QTextStream &AOut)
{
    const QString count = QString::number(APairs);
    QWidget *grid = Control<TResultsView>(AWindow, "ResultsGrid")->viewport();
    QAction *symLink = Control<QAction>(AWindow, "miSymLink");
    QToolButton *filterClose = Control<QToolButton>(AWindow, "imgFilterClose");
    TResultsPage &page = *Control<TResultsPage>(AWindow, "tiStep3");
    QTemporaryDir target;
    TAnswerer answerer(target.path());
    const auto line = [&](const char *AName, double AMs, const QString &AExtra = QString()) {
        AOut << "ui-results\t" << AName << '=' << QString::number(AMs, 'f', 1) << AExtra << "\tpairs=" << count
             << "\ttarget_ms=100\n";
        AOut.flush();
    };

    // Selection rules: the slowest one.
    QString slowestRule;
    double slowest = -1;
    for (QAction *item : Control<QMenu>(AWindow, "miSelect")->actions()) {
        if (item->isSeparator() || item->menu())
            continue;
        std::vector<double> runs;
        for (int run = 0; run < kRuns; ++run)
            runs.push_back(TimeMs([&] {
                AWindow.AutoSelect(item);
                grid->repaint();
            }));
        if (const double median = Median(runs); median > slowest) {
            slowest = median;
            slowestRule = item->objectName();
        }
    }
    line("select_rule_ms", slowest, QStringLiteral("\trule=") + slowestRule);

    // Delete, move and link with every duplicate checked. The bench's files
    // refuse every operation, so the results stay as they are.
    QAction *duplicates = SelectItem(AWindow, asmDuplicates);
    AppSettings().SetDeleteChoice(dcTrash);
    const auto command = [&](const char *AName, auto AClick) {
        std::vector<double> runs;
        for (int run = 0; run < kRuns; ++run) {
            AWindow.AutoSelect(duplicates);
            Deliver();
            runs.push_back(TimeMs([&] {
                AClick();
                grid->repaint();
            }));
            WaitForRun(AWindow);
        }
        line(AName, Median(runs));
    };
    command("delete_ms", [&] { AWindow.btnDeleteClick(); });
    command("move_ms", [&] { AWindow.btnMoveClick(); });
    command("link_ms", [&] { AWindow.ReplaceWithLink(symLink); });

    // Search: a name no file has, so each step passes over the whole list.
    ScanEngine().SearchFilter().FSearchByFileName = slAnd;
    ScanEngine().SearchFilter().FFileNamePattern = QStringLiteral("*no such picture*");
    for (const TCurrentView view : {cvGrid, cvTree}) {
        AWindow.SetCurrentView(view);
        Deliver();
        std::vector<double> runs;
        for (int run = 0; run < kRuns; ++run) {
            int start = 0;
            runs.push_back(TimeMs([&] { page.FindNextMatch(start); }));
        }
        line("search_step_ms", Median(runs), view == cvGrid ? QStringLiteral("\tview=grid") : QStringLiteral("\tview=tree"));
    }
    AWindow.SetCurrentView(cvGrid);
    Deliver();

    // The filter on and off (about one file in ten matches).
    ScanEngine().SearchFilter().FFileNamePattern = QStringLiteral("*1.JPG");
    std::vector<double> on, off;
    for (int run = 0; run < kRuns; ++run) {
        on.push_back(TimeMs([&] {
            ScanEngine().SetFilterActive(true);
            Deliver();
            grid->repaint();
        }));
        off.push_back(TimeMs([&] {
            filterClose->click();
            Deliver();
            grid->repaint();
        }));
    }
    line("filter_on_ms", Median(on));
    line("filter_off_ms", Median(off));

    // Remove selected, one pair at a time.
    AWindow.AutoSelect(SelectItem(AWindow, asmClear));
    Deliver();
    std::vector<double> removal;
    for (int run = 0; run < kRuns; ++run) {
        page.ResultsGridCellClick(colDupCheck, 1, Qt::NoModifier);
        Deliver();
        removal.push_back(TimeMs([&] {
            AWindow.miRemoveSelectedClick();
            grid->repaint();
        }));
        WaitForRun(AWindow);
    }
    line("remove_selected_ms", Median(removal));
}
