// quillfen-bench ui-theme [--switches N] [--rows N]
// The time a theme switch takes on a window built like the main window
// (menu bar, toolbars with pictures, five setup frames, the progress step,
// a results table and tree over large models, the preview pane, a
// thumbnail list, the status panel): applying the palette, the role looks
// and the pictures, then delivering the posted palette events and painting
// the whole window once. One line:
//   ui-theme <TAB> widgets=N <TAB> switches=N <TAB> switch_ms_median=X <TAB> switch_ms_max=X
//     <TAB> apply_ms_median=X <TAB> pictures_ms_median=X <TAB> events_ms_median=X
// (the parts: Apply, reloading the pictures, delivering the posted events;
// the rest of a switch is the paint).
#include "BenchCommand.h"

#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uControlUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A label and the resource name it shows under each theme. The label belongs to the window's
// widget tree; the slot only points at it. The names are filled by position, Dark before Light.
struct TPictureSlot {
    QLabel *Label;
    QString Dark, Light;
};

// Base is the name without its theme ending: LoadPictures turns Undo into Undo_w when dark and
// Undo_b when light.
struct TIconSlot {
    QToolButton *Button;
    QString Base;
};

// The Make functions build widgets without parents and hand them to layouts, which pass them to
// the window's widget tree. On the way they record which buttons and labels need a picture. Those
// stay without one until LoadPictures runs, so it has to be called before the first paint.
class TBenchWindow : public QMainWindow {
public:
    explicit TBenchWindow(int ARows)
    {
        SetThemeRole(menuBar(), TThemeRole::MenuBar);
        for (const char *title : {"File", "View", "Select", "Export", "Clear", "Help"}) {
            QMenu *menu = menuBar()->addMenu(QString::fromLatin1(title));
            for (int i = 0; i < 6; ++i)
                menu->addAction(QStringLiteral("Item %1").arg(i));
        }
        auto *central = new QWidget;
        auto *page = new QVBoxLayout(central);
        page->addWidget(MakeToolbar());
        auto *steps = new QTabWidget;
        steps->addTab(MakeSetupStep(), QStringLiteral("1"));
        steps->addTab(MakeProgressStep(), QStringLiteral("2"));
        steps->addTab(MakeResultsStep(ARows), QStringLiteral("3"));
        // Shows the results step, so a switch paints the table, the tree, the previews and the
        // thumbnails. The other two steps stay hidden, yet their widgets exist and are part of the
        // window.
        steps->setCurrentIndex(2);
        page->addWidget(steps, 1);
        auto *status = new QWidget;
        SetThemeRole(status, TThemeRole::StatusPanel);
        auto *statusRow = new QHBoxLayout(status);
        for (const char *text : {"00:00:00", "Ready"}) {
            auto *label = new QLabel(QString::fromLatin1(text));
            SetThemeRole(label, TThemeRole::StatusPanel);
            statusRow->addWidget(label);
        }
        page->addWidget(status);
        setCentralWidget(central);
        resize(1280, 860);
    }

    // What the main window's ApplyTheme does besides the palette.
    void LoadPictures(bool ADark)
    {
        // Six toolbar icons here and nine label pictures below are loaded and set again on each
        // call, even where both themes use the same name, as the previews do.
        for (const TIconSlot &slot : FIcons)
            slot.Button->setIcon(TBitmapHelper::LoadIcon(slot.Base + (ADark ? QStringLiteral("_w") : QStringLiteral("_b"))));
        for (const TPictureSlot &slot : FPictures) {
            QPixmap pixmap;
            TBitmapHelper::LoadFromResource(pixmap, ADark ? slot.Dark : slot.Light);
            slot.Label->setPixmap(pixmap);
        }
    }

private:
    QWidget *MakeToolbar()
    {
        auto *bar = new QWidget;
        SetThemeRole(bar, TThemeRole::Toolbar);
        auto *row = new QHBoxLayout(bar);
        for (const char *name : {"Settings", "Undo", "Trash", "Link", "Move", "Search"}) {
            auto *button = new QToolButton;
            button->setText(QString::fromLatin1(name));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            SetThemeRole(button, TThemeRole::ToolbarButton);
            row->addWidget(button);
            FIcons.append({button, QString::fromLatin1(name)});
        }
        return bar;
    }

    QWidget *MakeSetupStep()
    {
        auto *step = new QWidget;
        auto *column = new QVBoxLayout(step);
        // The five setup frames: one shows, all exist.
        for (int frame = 0; frame < 5; ++frame) {
            auto *area = new QFrame;
            SetThemeRole(area, TThemeRole::ListArea);
            auto *row = new QHBoxLayout(area);
            auto *picture = new QLabel;
            // Hidden frames record their pictures too, so a switch reloads all five.
            FPictures.append({picture, QStringLiteral("AddFolder_b"), QStringLiteral("AddFolder_w")});
            auto *hint = new QLabel(QStringLiteral("Drag and Drop folder(s) here to scan"));
            SetThemeRole(hint, TThemeRole::DropHint);
            auto *list = new QListView;
            // The list is made the model's parent because setModel takes no ownership; the model
            // goes when the list does.
            list->setModel(new QStringListModel({QStringLiteral("/home/ann/Pictures")}, list));
            auto *clear = new QPushButton(QStringLiteral("Clear list"));
            row->addWidget(picture);
            row->addWidget(hint);
            row->addWidget(list);
            row->addWidget(clear);
            area->setVisible(frame == 0);
            column->addWidget(area);
        }
        auto *controls = new QHBoxLayout;
        for (const char *text : {"Minimum File Size", "Maximum File Size"}) {
            controls->addWidget(new QCheckBox(QString::fromLatin1(text)));
            auto *unit = new QComboBox;
            unit->addItems({QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
            controls->addWidget(unit);
        }
        controls->addWidget(new QSlider(Qt::Horizontal));
        column->addLayout(controls);
        auto *start = new QPushButton(QStringLiteral("START SCAN"));
        SetThemeRole(start, TThemeRole::StartButton);
        column->addWidget(start);
        return step;
    }

    QWidget *MakeProgressStep()
    {
        auto *step = new QWidget;
        auto *column = new QVBoxLayout(step);
        auto *picture = new QLabel;
        FPictures.append({picture, QStringLiteral("Progress_b"), QStringLiteral("Progress_w")});
        column->addWidget(picture);
        for (const char *text : {"GO BACK", "GO FIX THEM"}) {
            auto *button = new QPushButton(QString::fromLatin1(text));
            SetThemeRole(button, TThemeRole::StepButton);
            column->addWidget(button);
        }
        return step;
    }

    QWidget *MakeResultsStep(int ARows)
    {
        auto *step = new QWidget;
        auto *column = new QVBoxLayout(step);
        auto *stats = new QHBoxLayout;
        auto *total = new QLabel(QStringLiteral("Files: 100000"));
        SetThemeRole(total, TThemeRole::StatsTotal);
        auto *dups = new QLabel(QStringLiteral("Duplicates: 5000"));
        SetThemeRole(dups, TThemeRole::StatsDuplicates);
        stats->addWidget(total);
        stats->addWidget(dups);
        auto *similarity = new QLabel;
        FPictures.append({similarity, QStringLiteral("SimilarityProgress_b"), QStringLiteral("SimilarityProgress_w")});
        stats->addWidget(similarity);
        column->addLayout(stats);

        // Both views below share this one model, so the cells exist once: 10,000 rows make 60,000
        // items. Its parent is step, since a view does not own its model. It is filled while the
        // window is constructed, before any timing.
        auto *model = new QStandardItemModel(ARows, 6, step);
        for (int row = 0; row < ARows; ++row)
            for (int col = 0; col < 6; ++col)
                model->setItem(row, col, new QStandardItem(QStringLiteral("IMG_%1_%2.jpg").arg(row).arg(col)));
        auto *grid = new QTableView;
        grid->setModel(model);
        auto *tree = new QTreeView;
        tree->setModel(model);
        auto *views = new QHBoxLayout;
        views->addWidget(grid);
        views->addWidget(tree);
        column->addLayout(views, 1);

        auto *preview = new QHBoxLayout;
        for (int side = 0; side < 2; ++side) {
            auto *image = new QLabel;
            image->setMinimumSize(300, 200);
            FPictures.append({image, QStringLiteral("PreviewUnavailable"), QStringLiteral("PreviewUnavailable")});
            preview->addWidget(image);
        }
        column->addLayout(preview);

        auto *thumbs = new QListView;
        thumbs->setViewMode(QListView::IconMode);
        QStringList names;
        for (int i = 0; i < 500; ++i)
            names << QStringLiteral("IMG_%1.jpg").arg(i);
        thumbs->setModel(new QStringListModel(names, thumbs));
        column->addWidget(thumbs);
        return step;
    }

    // Both lists are filled while the constructor runs and only read afterwards. The entries are
    // plain pointers, so a recorded widget must live as long as the window uses them.
    QList<TIconSlot> FIcons;
    QList<TPictureSlot> FPictures;
};

// Brings the window to a settled light state, then times each switch and prints the medians.
// Arguments are read in pairs; an unknown pair or a lone last argument is passed over.
int UiTheme(const QStringList &AArgs)
{
    int switches = 20;
    int rows = 10000;
    for (int i = 0; i + 1 < AArgs.size(); i += 2) {
        // toInt gives 0 for text that is not a number, and max lifts it to 2, so --switches abc
        // means 2 switches, not the default 20. At least 2 also means that both directions are
        // measured and the lists below are never empty.
        if (AArgs[i] == QLatin1String("--switches"))
            switches = std::max(2, AArgs[i + 1].toInt());
        else if (AArgs[i] == QLatin1String("--rows"))
            rows = std::max(1, AArgs[i + 1].toInt());
    }
    TAppTheme &theme = TAppTheme::Instance();
    // The light theme is in force before the window is built and matches dark = false below, so
    // the first timed switch, to dark, is a real change.
    theme.Apply(false);
    TBenchWindow window(rows);
    window.LoadPictures(false);
    window.show();
    QCoreApplication::processEvents();
    // An untimed paint, so first-time layout and drawing costs stay out of the first switch.
    window.grab();

    QList<double> times, applying, pictures, events;
    bool dark = false;
    for (int i = 0; i < switches; ++i) {
        dark = !dark;
        QElapsedTimer timer;
        timer.start();
        theme.Apply(dark);
        // The timer is not restarted within a switch, so its readings are running totals and each
        // part is what remains after the earlier ones. Readings of 3, 5, 9 and 24 ms give 3 for
        // Apply, 2 for the pictures, 4 for the events and 24 for the whole, leaving 15 for the
        // paint.
        applying << timer.nsecsElapsed() / 1e6;
        window.LoadPictures(dark);
        pictures << timer.nsecsElapsed() / 1e6 - applying.last();
        QCoreApplication::processEvents();
        events << timer.nsecsElapsed() / 1e6 - applying.last() - pictures.last();
        window.grab();  // one full paint of everything in view
        times << timer.nsecsElapsed() / 1e6;
    }
    // Sorted only after the loop, which relies on last() being the newest value. Each list is
    // sorted on its own, so the medians may come from different switches and need not add up.
    for (QList<double> *list : {&times, &applying, &pictures, &events})
        std::sort(list->begin(), list->end());
    QTextStream out(stdout);
    // findChildren searches the whole tree, so it counts the hidden steps and Qt's inner widgets,
    // such as scroll bars, but not the window itself. With 20 switches the median is element 10,
    // the upper of the two middle values.
    out << "ui-theme\twidgets=" << window.findChildren<QWidget *>().size() << "\tswitches=" << switches
        << "\tswitch_ms_median=" << QString::number(times[times.size() / 2], 'f', 1)
        << "\tswitch_ms_max=" << QString::number(times.last(), 'f', 1)
        << "\tapply_ms_median=" << QString::number(applying[applying.size() / 2], 'f', 1)
        << "\tpictures_ms_median=" << QString::number(pictures[pictures.size() / 2], 'f', 1)
        << "\tevents_ms_median=" << QString::number(events[events.size() / 2], 'f', 1) << '\n';
    return 0;
}

} // namespace

QF_BENCH_COMMAND("ui-theme", UiTheme);
