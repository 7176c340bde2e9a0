// The lists the result views show, kept by TResultLists from the engine's
// announcements: what each view lists, what a rebuild says it did, the
// tree's open groups, and the announcements around each change.
#include "engine/ResultsFixture.h"
#include "engine/uResultListing.h"
#include "engine/uSearchFilter.h"
#include "support/SignalRecorder.h"
#include "support/TestSupport.h"
#include "ui/uResultLists.h"

#include <QThread>

using namespace resultsfixture;

namespace {
enum TAnnounced { rcAll, rcTreeExpansion };

// The announcements that the results changed, whole (the engine's) or only
// in the tree's open groups (the lists'), in the order made, with the thread
// that made each.
struct TResultsLog {
    struct TEntry {
        TAnnounced Change;
        const IFile *Group;
    };
    std::vector<TEntry> Seen;
    std::vector<QThread *> Threads;
    QMetaObject::Connection All, Tree;
    TResultsLog(const TScanEngine &AEngine, const TResultLists &ALists)
    {
        All = QObject::connect(&AEngine.Events(), &TScanEngineEvents::resultsChanged, [this] {
            Seen.push_back({rcAll, nullptr});
            Threads.push_back(QThread::currentThread());
        });
        Tree = QObject::connect(&ALists, &TResultLists::treeExpansionChanged, [this](const IFile *AGroup) {
            Seen.push_back({rcTreeExpansion, AGroup});
            Threads.push_back(QThread::currentThread());
        });
    }
    ~TResultsLog()
    {
        QObject::disconnect(All);
        QObject::disconnect(Tree);
    }
};

// A filter that keeps the files whose path holds the text.
void FilterByName(TScanEngine &AEngine, const QString &APattern, TSearchLogic ALogic = slAnd)
{
    TSearchFilterCondition &filter = AEngine.SearchFilter();
    filter = TSearchFilterCondition();
    filter.FSearchByFileName = ALogic;
    filter.FFileNamePattern = APattern;
    filter.FActive = true;
}

void SetRemoved(IFile &f, bool on) { f.SetRemoved(on); }
// Opens or closes a group as a click on its mark does.
std::function<void(IFile &, bool)> SetOpen(TResultLists &ALists)
{
    return [&ALists](IFile &AHead, bool AOpen) { ALists.SetGroupOpen(AHead, AOpen); };
}

const QString kO1 = QStringLiteral("/a/IMG_0001.jpg");
const QString kD1 = QStringLiteral("/b/IMG_0001 (1).jpg");
const QString kD2 = QStringLiteral("/c/Copy of IMG_0001.jpg");
const QString kO2 = QStringLiteral("/a/sunset.jpg");
const QString kD3 = QStringLiteral("/b/sunset.jpg");
const QString kD4 = QStringLiteral("/b/sunset-2.jpg");
} // namespace

// The current view's list by identity: each pair's files, or each file.
std::vector<std::pair<const void *, const void *>> ListOf(const TResultLists &ALists)
{
    std::vector<std::pair<const void *, const void *>> list;
    if (ALists.Engine().CurrentView() == cvGrid)
        for (const TFilePair &pair : ALists.Pairs())
            list.emplace_back(pair.first.get(), pair.second.get());
    else
        for (const IFilePtr &f : ALists.Tree())
            list.emplace_back(f.get(), nullptr);
    return list;
}

class TestResultLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What a rebuild says it did to the current view's list: applied to the
    // list before (the entries that left taken out, those that came in put
    // in their places), it gives the list after.
    void rebuildsDescribeTheirChange_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("kind");
        const int rows = TResultsChange::rcRows, same = TResultsChange::rcSame, reset = TResultsChange::rcReset;
        for (const int view : {int(cvGrid), int(cvTree)}) {
            const char *name = view == cvGrid ? "grid" : "tree";
            QTest::addRow("%s: files removed", name) << view << "remove" << rows;
            QTest::addRow("%s: a removal run", name) << view << "remove selected" << rows;
            QTest::addRow("%s: filter on", name) << view << "filter on" << rows;
            QTest::addRow("%s: filter off", name) << view << "filter off" << rows;
            QTest::addRow("%s: filter changed", name) << view << "filter changed" << rows;
            QTest::addRow("%s: a check", name) << view << "check" << same;
            QTest::addRow("%s: new results", name) << view << "new results" << reset;
            QTest::addRow("%s: back to the view", name) << view << "view switch" << rows;
        }
        const int tree = cvTree;
        QTest::newRow("tree: a group opened") << tree << "open" << rows;
        QTest::newRow("tree: a group closed") << tree << "close" << rows;
        QTest::newRow("tree: any group opened or closed") << tree << "any group" << rows;
        QTest::newRow("tree: a list put in whole") << tree << "replace" << reset;
    }
    void rebuildsDescribeTheirChange()
    {
        QFETCH(int, view);
        QFETCH(QString, step);
        QFETCH(int, kind);
        TScanEngine engine;
        TResultLists lists(engine);
        const TResultsFixture r = MakeResults();
        Load(engine, r);
        lists.SetGroupOpen(r[O2], true);
        engine.SetCurrentView(TCurrentView(view));
        engine.UpdateFilter(false);
        if (step == QLatin1String("filter off") || step == QLatin1String("filter changed")) {
            FilterByName(engine, QStringLiteral("*sunset*"));
            engine.UpdateFilter(false);
        } else if (step == QLatin1String("any group")) {
            // Marks that the list does not follow yet: one group open with
            // no members listed, one closed with its members listed.
            lists.SetGroupOpen(r[O1], true);
            lists.SetGroupOpen(r[O2], false);
            lists.ReplaceTree({r.Ptr(O1), r.Ptr(O2), r.Ptr(D3), r.Ptr(D4)});
        }
        const auto before = ListOf(lists);
        const quint64 generation = lists.Generation();
        if (step == QLatin1String("remove")) {
            r[D3].SetRemoved(true);
            r[D1].SetRemoved(true);
            engine.UpdateFilter(false);
        } else if (step == QLatin1String("remove selected")) {
            r[D4].SetIsChecked(true);
            r[D1].SetIsChecked(true);
            QVERIFY(engine.RemoveSelected().Started());
            QVERIFY(engine.WaitForOperation(10000));
        } else if (step == QLatin1String("filter on")) {
            FilterByName(engine, QStringLiteral("*IMG*"));
            engine.UpdateFilter(false);
        } else if (step == QLatin1String("filter off")) {
            engine.SetFilterActive(false);
        } else if (step == QLatin1String("filter changed")) {
            FilterByName(engine, QStringLiteral("*IMG_0001*"));
            engine.UpdateFilter(false);
        } else if (step == QLatin1String("check")) {
            r[D2].SetIsChecked(true);
            engine.UpdateFilter(false);
        } else if (step == QLatin1String("new results")) {
            Load(engine, r);
            engine.UpdateFilter(false);
        } else if (step == QLatin1String("view switch")) {
            engine.SetCurrentView(cvMulti);
            r[D4].SetRemoved(true);
            engine.SetCurrentView(TCurrentView(view));
        } else if (step == QLatin1String("open")) {
            lists.SetGroupOpen(r[O1], true);
        } else if (step == QLatin1String("close")) {
            lists.SetGroupOpen(r[O2], false);
        } else if (step == QLatin1String("any group")) {
            lists.UpdateTreeExpansion();
        } else if (step == QLatin1String("replace")) {
            lists.ReplaceTree({r.Ptr(O2), r.Ptr(O1)});
        }
        const auto after = ListOf(lists);
        if (view == cvGrid) {
            // As listing every pair again gives it.
            TFilePairs listed;
            ListPairs(engine.SearchFilter(), engine.Pairs(), listed);
            QCOMPARE(Paths(lists.Pairs()), Paths(listed));
        }
        const TResultsChange &change = lists.LastChange();
        QVERIFY(lists.Generation() > generation);
        QCOMPARE(change.Generation, lists.Generation());
        QCOMPARE(int(change.Kind), kind);
        QCOMPARE(int(change.View), view);
        QCOMPARE(change.NewCount, int(after.size()));
        if (kind == TResultsChange::rcReset)
            return;
        QCOMPARE(change.OldCount, int(before.size()));
        if (kind == TResultsChange::rcSame) {
            QCOMPARE(after, before);
            return;
        }
        QVERIFY(!change.Removed.empty() || !change.Inserted.empty());
        QVERIFY(std::is_sorted(change.Removed.begin(), change.Removed.end()));
        auto rebuilt = before;
        for (auto i = change.Removed.rbegin(); i != change.Removed.rend(); ++i)
            rebuilt.erase(rebuilt.begin() + *i);
        int last = -1;
        for (const TResultsChange::TRun &run : change.Inserted) {
            QVERIFY(run.Count > 0 && run.At > last);
            last = run.At + run.Count - 1;
            QVERIFY(last < int(after.size()));
            rebuilt.insert(rebuilt.begin() + run.At, after.begin() + run.At, after.begin() + run.At + run.Count);
        }
        QCOMPARE(rebuilt, after);
        // Each old entry's new place, as the models take it.
        const std::vector<int> to = change.NewIndexes();
        QCOMPARE(int(to.size()), change.OldCount);
        for (int i = 0; i < change.OldCount; ++i)
            if (to[size_t(i)] >= 0)
                QCOMPARE(after[size_t(to[size_t(i)])], before[size_t(i)]);
    }

    // One table for the lists of all views; masks list the files in the
    // fixture's order O1 D1 D2 O2 D3 D4.
    void viewLists_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("pattern"); // active name filter, or none when empty
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("expanded");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("hidden");
        const QString none = QStringLiteral("000000");
        const QString pairs = QStringLiteral("%1 > %2");
        QTest::newRow("grid") << int(cvGrid) << QString() << none << none
                              << QStringList{pairs.arg(kO1, kD1), pairs.arg(kO1, kD2), pairs.arg(kO2, kD3),
                                             pairs.arg(kO2, kD4)}
                              << none;
        QTest::newRow("grid, duplicate removed")
            << int(cvGrid) << QString() << QStringLiteral("010000") << none
            << QStringList{pairs.arg(kO1, kD2), pairs.arg(kO2, kD3), pairs.arg(kO2, kD4)} << none;
        // A pair that passes makes both its files visible; the first group's
        // pairs pass through no file and stay hidden.
        QTest::newRow("grid, filtered") << int(cvGrid) << QStringLiteral("*sunset*") << none << none
                                        << QStringList{pairs.arg(kO2, kD3), pairs.arg(kO2, kD4)}
                                        << QStringLiteral("111000");
        QTest::newRow("grid, one duplicate passes") << int(cvGrid) << QStringLiteral("*(1)*") << none << none
                                                    << QStringList{pairs.arg(kO1, kD1)} << QStringLiteral("001111");
        QTest::newRow("tree collapsed") << int(cvTree) << QString() << none << none << QStringList{kO1, kO2} << none;
        QTest::newRow("tree expanded") << int(cvTree) << QString() << none << QStringLiteral("100100")
                                       << QStringList{kO1, kD1, kD2, kO2, kD3, kD4} << none;
        QTest::newRow("tree, group without visible duplicates")
            << int(cvTree) << QString() << QStringLiteral("000011") << QStringLiteral("100100")
            << QStringList{kO1, kD1, kD2} << none;
        QTest::newRow("tree, original removed") << int(cvTree) << QString() << QStringLiteral("100000")
                                                << QStringLiteral("100100") << QStringList{kO2, kD3, kD4} << none;
        // The tree filters file by file: an original that fails is left out
        // with its duplicates, duplicates that fail are left out below it.
        QTest::newRow("tree, filtered") << int(cvTree) << QStringLiteral("*IMG_0001*") << none
                                        << QStringLiteral("100100") << QStringList{kO1, kD1, kD2}
                                        << QStringLiteral("000111");
        QTest::newRow("tree, duplicate filtered") << int(cvTree) << QStringLiteral("/?/IMG_0001*") << none
                                                  << QStringLiteral("100100") << QStringList{kO1, kD1}
                                                  << QStringLiteral("001111");
        QTest::newRow("thumbnails") << int(cvMulti) << QString() << none << none
                                    << QStringList{kO1, kD1, kD2, kO2, kD3, kD4} << none;
        // Removing an original keeps its duplicates listed.
        QTest::newRow("thumbnails, original removed") << int(cvMulti) << QString() << QStringLiteral("100000") << none
                                                      << QStringList{kD1, kD2, kO2, kD3, kD4} << none;
        QTest::newRow("thumbnails, original filtered") << int(cvMulti) << QStringLiteral("/b/*") << none << none
                                                       << QStringList{kD1, kD3, kD4} << QStringLiteral("101100");
        QTest::newRow("theatre") << int(cvTheatre) << QString() << QStringLiteral("000001") << none
                                 << QStringList{kO1, kD1, kD2, kO2, kD3} << none;
    }
    void viewLists()
    {
        QFETCH(int, view);
        QFETCH(QString, pattern);
        QFETCH(QString, removed);
        QFETCH(QString, expanded);
        QFETCH(QStringList, rows);
        QFETCH(QString, hidden);
        TScanEngine engine;
        TResultLists lists(engine);
        const TResultsFixture r = MakeResults();
        Load(engine, r);
        r.Apply(removed, SetRemoved);
        r.Apply(expanded, SetOpen(lists));
        if (!pattern.isEmpty())
            FilterByName(engine, pattern);
        engine.SetCurrentView(TCurrentView(view));
        const QStringList actual = view == cvGrid   ? Paths(lists.Pairs())
                                   : view == cvTree ? Paths(lists.Tree())
                                                    : Paths(lists.MultiView());
        QCOMPARE(actual, rows);
        QCOMPARE(r.Mask([](IFile &f) { return f.GetHiddenByFilter(); }), hidden);
    }

    void switchingTheFilterOffShowsEveryFile()
    {
        TScanEngine engine;
        TResultLists lists(engine);
        const TResultsFixture r = MakeResults();
        Load(engine, r);
        FilterByName(engine, QStringLiteral("*sunset*"));
        engine.SetCurrentView(cvMulti);
        QCOMPARE(lists.MultiView().size(), size_t(3));
        engine.SearchFilter().FActive = false; // the pattern stays, unused
        engine.UpdateFilter(false);
        QCOMPARE(lists.MultiView().size(), size_t(6));
        QCOMPARE(r.Mask([](IFile &f) { return f.GetHiddenByFilter(); }), QStringLiteral("000000"));
    }

    // Each engine filters its results by a condition of its own.
    void filterBelongsToItsEngine()
    {
        TScanEngine filtered, plain;
        TResultLists filteredLists(filtered), plainLists(plain);
        const TResultsFixture a = MakeResults(), b = MakeResults();
        Load(filtered, a);
        Load(plain, b);
        FilterByName(filtered, QStringLiteral("*sunset*"));
        QVERIFY(!plain.SearchFilter().FActive);
        filtered.SetCurrentView(cvMulti);
        plain.SetCurrentView(cvMulti);
        QCOMPARE(filteredLists.MultiView().size(), size_t(3));
        QCOMPARE(plainLists.MultiView().size(), size_t(6));
        QCOMPARE(b.Mask([](IFile &f) { return f.GetHiddenByFilter(); }), QStringLiteral("000000"));
    }

    void onlyTheCurrentViewIsRebuilt()
    {
        TScanEngine engine;
        TResultLists lists(engine);
        const TResultsFixture r = MakeResults();
        Load(engine, r);
        engine.SetCurrentView(cvTree);
        QCOMPARE(lists.Tree().size(), size_t(2));
        r[O2].SetRemoved(true);
        engine.SetCurrentView(cvGrid);
        QCOMPARE(lists.Pairs().size(), size_t(2));
        QCOMPARE(lists.Tree().size(), size_t(2)); // stale until current again
        engine.SetCurrentView(cvTree);
        QCOMPARE(Paths(lists.Tree()), QStringList{kO1});
    }

    void unknownViewRebuildsNothing()
    {
        TScanEngine engine;
        TResultLists lists(engine);
        Load(engine, MakeResults());
        TResultsLog changed(engine, lists);
        engine.UpdateFilter(true);
        QVERIFY(lists.Pairs().empty());
        QVERIFY(lists.Tree().empty());
        QVERIFY(lists.MultiView().empty());
        QCOMPARE(changed.Seen.size(), size_t(1));
    }

    void viewChangesAreAnnouncedOnce()
    {
        TScanEngine engine;
        TResultLists lists(engine);
        Load(engine, MakeResults());
        qftest::TSignalRecorder<TCurrentView> views(&engine.Events(), &TScanEngineEvents::viewChanged);
        TResultsLog results(engine, lists);
        engine.SetCurrentView(cvTree);
        QCOMPARE(views.Seen.size(), size_t(1));
        QCOMPARE(views.Seen[0].Value, cvTree);
        QCOMPARE(engine.CurrentView(), cvTree);
        QCOMPARE(lists.Tree().size(), size_t(2));
        QVERIFY(results.Seen.empty());

        // The same view again: no rebuild, no message.
        engine.SetResults({}, {});
        engine.SetCurrentView(cvTree);
        QCOMPARE(views.Seen.size(), size_t(1));
        QVERIFY(lists.Tree().empty());
    }

    void expandingAGroupRebuildsTheTree()
    {
        TScanEngine engine;
        TResultLists lists(engine);
        const TResultsFixture r = MakeResults();
        Load(engine, r);
        engine.SetCurrentView(cvTree);
        TResultsLog results(engine, lists);
        lists.SetGroupOpen(r[O2], true); // announces that the tree needs a rebuild
        QCOMPARE(Paths(lists.Tree()), (QStringList{kO1, kO2, kD3, kD4}));
        QVERIFY(!results.Seen.empty());
    }

    // A group opening or closing in a tree list the window has reordered:
    // the other rows keep their places. Lists and masks name the fixture's
    // files (O1 D1 D2 O2 D3 D4).
    void expansionKeepsTheTreeOrder_data()
    {
        QTest::addColumn<QString>("expanded"); // before the list is shown
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("shown");    // the list as the window left it
        QTest::addColumn<QString>("toggle");   // the file whose mark is clicked
        QTest::addColumn<QString>("rows");
        const QString none = QStringLiteral("000000");
        QTest::newRow("opening after a reordered head") << none << none << "O2 O1" << "O1" << "O2 O1 D1 D2";
        QTest::newRow("opening before a reordered head") << none << none << "O2 O1" << "O2" << "O2 D3 D4 O1";
        QTest::newRow("closing keeps the other group's order")
            << "100100" << none << "O2 D4 D3 O1 D2 D1" << "O1" << "O2 D4 D3 O1";
        QTest::newRow("opening leaves an open group's sorted members")
            << "100000" << none << "O2 O1 D2 D1" << "O2" << "O2 D3 D4 O1 D2 D1";
        QTest::newRow("removed duplicate stays out") << none << "000010" << "O2 O1" << "O2" << "O2 D4 O1";
        QTest::newRow("an unlisted member's flag changes no row") << none << none << "O1 O2" << "D3" << "O1 O2";
        QTest::newRow("a listed member's flag changes no row")
            << "000100" << none << "O1 O2 D3 D4" << "D3" << "O1 O2 D3 D4";
    }
    void expansionKeepsTheTreeOrder()
    {
        QFETCH(QString, expanded);
        QFETCH(QString, removed);
        QFETCH(QString, shown);
        QFETCH(QString, toggle);
        QFETCH(QString, rows);
        const QStringList names{"O1", "D1", "D2", "O2", "D3", "D4"};
        TScanEngine engine;
        TResultLists lists(engine);
        const TResultsFixture r = MakeResults();
        Load(engine, r);
        r.Apply(expanded, SetOpen(lists));
        r.Apply(removed, SetRemoved);
        engine.SetCurrentView(cvTree);
        auto list = [&](const QString &ANames) {
            TFileList files;
            for (const QString &name : ANames.split(QLatin1Char(' ')))
                files.push_back(r.Ptr(int(names.indexOf(name))));
            return files;
        };
        lists.ReplaceTree(list(shown));
        TResultsLog results(engine, lists);
        IFile &clicked = r[int(names.indexOf(toggle))];
        lists.SetGroupOpen(clicked, !lists.IsGroupOpen(clicked));
        QCOMPARE(Paths(lists.Tree()), Paths(list(rows)));
        QCOMPARE(results.Seen.size(), size_t(1));
        QCOMPARE(results.Seen[0].Change, rcTreeExpansion);
        QCOMPARE(results.Seen[0].Group, static_cast<const IFile *>(&clicked));
    }

    // Without a named group every group's rows follow its mark, heads in
    // the order shown.
    void expansionOfAnyGroupKeepsTheTreeOrder()
    {
        TScanEngine engine;
        TResultLists lists(engine);
        const TResultsFixture r = MakeResults();
        Load(engine, r);
        engine.SetCurrentView(cvTree);
        lists.SetGroupOpen(r[O1], true);
        lists.SetGroupOpen(r[O2], true);
        lists.ReplaceTree({r.Ptr(O2), r.Ptr(O1), r.Ptr(D2), r.Ptr(D1)});
        TResultsLog results(engine, lists);
        lists.SetGroupOpen(r[O1], false);
        lists.UpdateTreeExpansion();
        QCOMPARE(Paths(lists.Tree()), (QStringList{kO2, kD3, kD4, kO1}));
        QCOMPARE(results.Seen.back().Change, rcTreeExpansion);
        QVERIFY(!results.Seen.back().Group);
    }

    // A list the engine cannot build on is built whole, and announced as any
    // change: the tree emptied by new results, or another view's list.
    void expansionRebuildsAListItCannotBuildOn_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("newResults");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("tree after new results") << int(cvTree) << true << QStringList{kO1, kD1, kD2, kO2};
        QTest::newRow("grid") << int(cvGrid) << false
                              << QStringList{kO1 + " > " + kD1, kO1 + " > " + kD2, kO2 + " > " + kD3,
                                             kO2 + " > " + kD4};
    }
    void expansionRebuildsAListItCannotBuildOn()
    {
        QFETCH(int, view);
        QFETCH(bool, newResults);
        QFETCH(QStringList, rows);
        TScanEngine engine;
        TResultLists lists(engine);
        const TResultsFixture r = MakeResults();
        Load(engine, r);
        engine.SetCurrentView(TCurrentView(view));
        if (newResults)
            engine.SetResults(r.List(), r.Pairs);
        TResultsLog results(engine, lists);
        lists.SetGroupOpen(r[O1], true);
        QCOMPARE(view == cvTree ? Paths(lists.Tree()) : Paths(lists.Pairs()), rows);
        QCOMPARE(results.Seen.size(), size_t(1));
        QCOMPARE(results.Seen[0].Change, rcAll);
    }

    // A run's worker never rebuilds the lists the views read: the rebuild a
    // removal needs is the run's finish step, on the main thread.
    void runsRebuildOnTheMainThread()
    {
        TScanEngine engine;
        TResultLists lists(engine);
        Load(engine, MakeResults());
        engine.SetCurrentView(cvMulti);
        const TResultsFixture r = MakeResults();
        engine.SetResults(r.List(), {});
        const quint64 generation = engine.ResultsGeneration();
        QVERIFY(engine.RemoveSelected().Started());
        QVERIFY(engine.WaitForOperation(5000));
        QVERIFY(engine.ResultsGeneration() > generation);
        QCOMPARE(lists.MultiView().size(), size_t(6));
        for (const auto &f : r.Files)
            QCOMPARE(f->FilterThread.load(), QThread::currentThread());
    }

    void exportDataFollowsTheFilter()
    {
        TScanEngine engine;
        TResultLists lists(engine);
        const TResultsFixture r = MakeResults();
        Load(engine, r);
        engine.SetCurrentView(cvTree);
        TFilePairs data{{r.Ptr(O1), r.Ptr(O1)}};
        ListPairs(engine.SearchFilter(), engine.Pairs(), data); // the given list is cleared first
        QCOMPARE(data.size(), size_t(4));

        engine.SearchFilter() = TSearchFilterCondition();
        engine.SearchFilter().FSearchBySimilarity = slAnd;
        engine.SearchFilter().FSimilarityCond = svLargerThan;
        engine.SearchFilter().FMaxSimilarity = 90; // the pair's own similarity counts
        engine.SearchFilter().FActive = true;
        ListPairs(engine.SearchFilter(), engine.Pairs(), data);
        QCOMPARE(Paths(data), (QStringList{kO1 + QStringLiteral(" > ") + kD1, kO2 + QStringLiteral(" > ") + kD3}));
        QCOMPARE(r.Mask([](IFile &f) { return f.GetHiddenByFilter(); }), QStringLiteral("001001"));
        QCOMPARE(lists.Tree().size(), size_t(2)); // the view's own list is untouched
    }

    // Opening or closing a group is announced once per change, naming the
    // group so the tree can change that group alone; a receiver connected
    // queued hears of it once its loop turns, and of nothing else (no check,
    // file or filter changed, so the window recounts nothing).
    void groupChangesAreAnnouncedOnce()
    {
        TScanEngine engine;
        TResultLists lists(engine);
        const TResultsFixture r = MakeResults();
        Load(engine, r);
        engine.SetCurrentView(cvTree);
        QObject receiver;
        QStringList seen;
        std::vector<const IFile *> groups;
        connect(
            &lists, &TResultLists::treeExpansionChanged, &receiver,
            [&](const IFile *AGroup) {
                seen << QStringLiteral("a group");
                groups.push_back(AGroup);
            },
            Qt::QueuedConnection);
        connect(
            &engine.Events(), &TScanEngineEvents::resultsChanged, &receiver, [&] { seen << QStringLiteral("all"); },
            Qt::QueuedConnection);
        lists.SetGroupOpen(r[O1], true);
        lists.SetGroupOpen(r[O1], true);
        lists.SetGroupOpen(r[O1], false);
        QVERIFY(seen.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(seen, (QStringList{QStringLiteral("a group"), QStringLiteral("a group")}));
        QCOMPARE(groups, (std::vector<const IFile *>{&r[O1], &r[O1]}));
    }

    // The lists hold no file of a result set that was replaced.
    void replacedResultsAreReleased()
    {
        TScanEngine engine;
        TResultLists lists(engine);
        engine.SetCurrentView(cvTree);
        std::weak_ptr<TFixtureFile> watched;
        {
            const TResultsFixture r = MakeResults();
            watched = r.Files[O1];
            Load(engine, r);
            engine.UpdateFilter(false);
            lists.SetGroupOpen(r[O1], true);
            QCOMPARE(lists.Tree().size(), size_t(4));
        }
        QVERIFY(!watched.expired());
        engine.SetResults({}, {});
        QVERIFY(watched.expired()); // the group's links no longer hold it
    }
};

QF_TEST_GUILESS_MAIN(TestResultLists)
#include "tst_ResultLists.moc"
