/*
 * Checks how linked files become result groups: one original, its duplicates, and a pair for each
 * duplicate. A test makes files, joins them with Link, puts them into a TGrouping and calls Run,
 * which hands them to CreateGroups and renders the outcome as one line of text to compare. The
 * scan mode is global state that changes which file may be an original, so it is set before Run
 * and put back after each test. Other tests cover the removal of unlinked files, the release of
 * dropped files and the comparers that define the sort orders.
 */
#include "support/MatchingFixture.h"
#include "support/TestSupport.h"

#include <set>

using namespace qftest;

namespace {

// Links two files both ways, as matching does.
void Link(const IFilePtr &a, const IFilePtr &b, int value)
{
    // The two maps refer to each other's file, so linked files can keep each other alive until
    // BreakFileLinks is called.
    a->GetSimilarImages().AddOrSetValue(b, value);
    b->GetSimilarImages().AddOrSetValue(a, value);
}

// Holds what CreateGroups reads and fills: List is the input, Files and Pairs are the result. One
// instance serves one grouping, since Run empties List.
struct TGrouping {
    TImageDataList List;
    TFileList Files;
    TFilePairs Pairs;
    TScanStatistics Stats;
    QMutex Lock;

    // The groups are the test's result set: it breaks their links, as the
    // engine does when it discards one.
    ~TGrouping()
    {
        // Covers Files and List because a test may end before Run has moved the files from one to
        // the other.
        for (const IFilePtr &f : Files)
            BreakFileLinks(f);
        for (const TImageDataPtr &d : List)
            BreakFileLinks(d->File());
    }

    void Add(const IFilePtr &f) { List.push_back(std::make_unique<TImageData>(f)); }
    // Renders groups as "original dup=similarity dup=similarity", separated by " | ", in the order
    // of Files.
    QString Run(TScanner &scanner)
    {
        scanner.CreateGroups(List, Files, Pairs, Stats, Lock);
        QStringList groups;
        for (const IFilePtr &f : Files) {
            // Relies on each original standing in Files ahead of its duplicates: a file without an
            // original opens a group, the others are appended to the group opened last.
            if (!f->GetOriginal()) {
                groups << f->GetName();
            } else {
                // No test links files with -1, so this start value cannot pass for a real
                // similarity.
                int v = -1;
                f->GetOriginal()->GetSimilarImages().TryGetValue(f.get(), v);
                groups.last() += QStringLiteral(" %1=%2").arg(f->GetName()).arg(v);
            }
        }
        return groups.join(QStringLiteral(" | "));
    }
};

} // namespace

class TestGrouping : public QObject {
    Q_OBJECT
    std::unique_ptr<TSurfaceScanner> FFx;

private Q_SLOTS:
    // One scanner is shared by all tests of the class.
    void initTestCase() { FFx = std::make_unique<TSurfaceScanner>(); }
    // Runs after every test and data row, so a folder comparison cannot carry over into the next
    // one.
    void cleanup() { ScanEngine().SetScanMode(smStandard); }

    void removeSinglesKeepsLinkedFilesInOrder()
    {
        TGrouping g;
        auto a = MakeFile("/a"), b = MakeFile("/b"), c = MakeFile("/c"), d = MakeFile("/d");
        for (const auto &f : {a, b, c, d}) {
            // Set on all four files, so the check at the end shows that the flag is cleared on
            // those that stay.
            f->SetFlag(true);
            g.Add(f);
        }
        // a and c remain without a link and have to go.
        Link(b, d, 90);
        ScanEngine().RemoveSingles(g.List);
        QCOMPARE(g.List.size(), size_t(2));
        QCOMPARE(g.List[0]->File(), IFilePtr(b));
        QCOMPARE(g.List[1]->File(), IFilePtr(d));
        QVERIFY(!b->GetFlag() && !d->GetFlag());
    }

    // The candidate order decides the original of a group.
    void originalOfAGroup_data()
    {
        QTest::addColumn<bool>("folderComparison");
        QTest::addColumn<QString>("expected");
        // The areas are 60000, 10000 and 100 pixels, and the duplicates follow the original in
        // that order too.
        QTest::newRow("largest area wins") << false << "big.jpg small.jpg=80 master.jpg=80";
        // The master has 100 pixels against 60000 and still comes first, because folder comparison
        // puts it ahead of size.
        QTest::newRow("a master wins even when smallest") << true << "master.jpg big.jpg=80 small.jpg=80";
    }
    void originalOfAGroup()
    {
        QFETCH(bool, folderComparison);
        QFETCH(QString, expected);
        ScanEngine().SetScanMode(folderComparison ? smFolderComparison : smStandard);
        TGrouping g;
        auto master = MakeFile("/s/master.jpg", folderComparison, {10, 10}, 100);
        auto big = MakeFile("/t/big.jpg", false, {300, 200}, 5000);
        auto small = MakeFile("/t/small.jpg", false, {100, 100}, 900);
        for (const auto &f : {master, big, small})
            g.Add(f);
        Link(master, big, 80);
        Link(master, small, 80);
        // In folder comparison the two target files are linked through the master alone; in
        // standard mode all three are linked to one another.
        if (!folderComparison)
            Link(big, small, 80);
        QCOMPARE(g.Run(*FFx->Scanner), expected);
        // One pair per duplicate: three files in one group make two pairs.
        QCOMPARE(g.Pairs.size(), size_t(2));
        QVERIFY(g.List.empty());
    }

    // Equal area, size and similarity: the name that sorts later, ignoring
    // ASCII case only, becomes the original.
    void tieGoesToTheLaterName_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("original");
        QTest::newRow("plain") << "a.jpg" << "b.jpg" << "b.jpg";
        // A plain character comparison would place "B" (66) before "a" (97) and choose a.jpg.
        QTest::newRow("case ignored") << "a.jpg" << "B.jpg" << "B.jpg";
        QTest::newRow("case ignored, other way") << "A.jpg" << "b.jpg" << "b.jpg";
        // Equal once case is ignored, so the exact characters decide: "x" (120) sorts after "X"
        // (88).
        QTest::newRow("same name but case: exact order") << "x.jpg" << "X.jpg" << "x.jpg";
    }
    void tieGoesToTheLaterName()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, original);
        // Both input orders must give the same original, so the result cannot hang on which file
        // was added first.
        for (bool swapped : {false, true}) {
            // Both beat the smaller head on area and tie on everything else.
            TGrouping g;
            auto head = MakeFile("/d/head.jpg", false, {10, 10}, 1000);
            auto a = MakeFile("/d/" + first, false, {50, 50}, 1000);
            auto b = MakeFile("/d/" + second, false, {50, 50}, 1000);
            g.Add(swapped ? b : a);
            g.Add(swapped ? a : b);
            g.Add(head);
            Link(head, a, 90);
            Link(head, b, 90);
            // The text up to the first space is the name of the first group's original.
            QCOMPARE(g.Run(*FFx->Scanner).section(' ', 0, 0), original);
        }
    }

    // In folder comparison a group needs a source-side original.
    void groupWithoutMasterIsDroppedInFolderComparison()
    {
        ScanEngine().SetScanMode(smFolderComparison);
        TGrouping g;
        auto t1 = MakeFile("/t/1.jpg", false, {50, 50}), t2 = MakeFile("/t/2.jpg", false, {60, 60});
        auto s = MakeFile("/s/1.jpg", true, {10, 10}), t3 = MakeFile("/t/3.jpg");
        for (const auto &f : {t1, t2, s, t3})
            g.Add(f);
        Link(t1, t2, 95);  // as another matching might leave it
        Link(s, t3, 85);
        QCOMPARE(g.Run(*FFx->Scanner), QStringLiteral("1.jpg 3.jpg=85"));
        // Both t1 and s print as "1.jpg", so the text alone cannot tell which one survived.
        QCOMPARE(g.Files.front(), IFilePtr(s));
        QCOMPARE(g.Pairs.size(), size_t(1));
    }

    // Files that end in no group are released with the test's own
    // references: grouping leaves no links among them.
    void droppedFilesAreReleased()
    {
        ScanEngine().SetScanMode(smFolderComparison);
        // Weak references, declared outside the block, can report on the files without keeping
        // them alive.
        std::vector<std::weak_ptr<IFile>> dropped;
        {
            TGrouping g;
            auto a = MakeFile("/t/a.jpg", false, {50, 50}), b = MakeFile("/t/b.jpg", false, {60, 60});
            auto c = MakeFile("/t/c.jpg", false, {70, 70});
            auto s = MakeFile("/s/1.jpg", true, {10, 10}), t = MakeFile("/t/1.jpg");
            for (const auto &f : {a, b, c, s, t})
                g.Add(f);
            Link(a, b, 95); // a triangle without a source-side file
            Link(b, c, 92);
            Link(a, c, 91);
            Link(s, t, 85);
            QCOMPARE(g.Run(*FFx->Scanner), QStringLiteral("1.jpg 1.jpg=85"));
            // These three are in no result group, so the destructor of g does not reach them. They
            // can expire only if grouping has already cut the links of the triangle.
            dropped = {a, b, c};
        }
        for (const auto &w : dropped)
            QVERIFY(w.expired());
    }

    // Overlapping webs end as disjoint groups, every duplicate pointing at
    // its original and listed in its original's map.
    void overlappingWebs_data()
    {
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("expected");
        // Once d has taken c, b has lost its link on that side and forms a second group with a.
        QTest::newRow("chain") << QStringList{"a-b", "b-c", "c-d"} << "d c=90 | a b=90";
        // a, b and c are linked to x alone, yet all of them end in one group, with c as the
        // original rather than x in the middle.
        QTest::newRow("star") << QStringList{"a-x", "b-x", "c-x"} << "c b=90 a=90 x=90";
        // a and b have no link of their own to e; they come into its group by way of c.
        QTest::newRow("two triangles sharing one") << QStringList{"a-b", "b-c", "a-c", "c-d", "d-e", "c-e"}
                                                   << "e d=90 b=90 a=90 c=90";
    }
    void overlappingWebs()
    {
        QFETCH(QStringList, links);
        QFETCH(QString, expected);
        TGrouping g;
        std::map<QString, IFilePtr> files;
        for (const QString &l : links)
            for (const QString &n : l.split('-'))
                if (!files.count(n)) {
                    // A name may occur in several links but must stand for one file object. Equal
                    // dimensions and sizes leave names and links to decide the order.
                    files[n] = MakeFile("/w/" + n, false, {40, 40}, 100);
                    g.Add(files[n]);
                }
        for (const QString &l : links)
            Link(files[l.section('-', 0, 0)], files[l.section('-', 1, 1)], 90);
        const QString text = g.Run(*FFx->Scanner);
        QCOMPARE(text, expected);
        std::set<const IFile *> seen;
        for (const IFilePtr &f : g.Files)
            QVERIFY(seen.insert(f.get()).second);
        for (const auto &[o, d] : g.Pairs) {
            QCOMPARE(d->GetOriginal(), o);
            QVERIFY(o->GetSimilarImages().Contains(d.get()));
            // Groups are one level deep: an original is not itself a duplicate of another file.
            QVERIFY(!o->GetOriginal());
        }
    }

    void comparers()
    {
        auto m = MakeFile("/z/m.jpg", true), a = MakeFile("/A.jpg"), b = MakeFile("/b.jpg");
        TImageData dm(m), da(a), db(b);
        // The master goes first although its path sorts last.
        QVERIFY(CompareProcessedImages(dm, da) < 0);
        QVERIFY(CompareProcessedImages(da, db) < 0);
        // Group heads go the other way round: with no links yet on either side, the master comes
        // second.
        QVERIFY(CompareGroupHeads(da, dm) < 0);
        Link(a, m, 80);
        // a now has one similar image and b none.
        QVERIFY(CompareGroupHeads(db, da) < 0);  // fewer similar images first
        // Areas beyond 32 bits still order by size.
        auto huge = MakeFile("/h.jpg", false, {70000, 70000}), tiny = MakeFile("/t.jpg", false, {2, 2});
        // 70000 x 70000 is 4,900,000,000 pixels, above the 4,294,967,295 that fit in 32 bits.
        QVERIFY(ComparePairCandidates({huge, 0}, {tiny, 0}) < 0);
        // a and b have the same dimensions, so the similarity of 90 against 80 decides.
        QVERIFY(ComparePairCandidates({a, 90}, {b, 80}) < 0);
        // Result pairs: higher similarity first.
        Link(b, huge, 95);
        // The pairs name two files and no similarity, so the 95 and the 80 have to come from the
        // links made above.
        QVERIFY(CompareResultPairs({b, huge}, {a, m}) < 0);
        // Result files: null last, originals before duplicates, bigger groups first.
        auto o1 = MakeFile("/o1", false, {}, 10), o2 = MakeFile("/o2", false, {}, 10), d1 = MakeFile("/d1", false, {}, 500);
        d1->SetOriginal(o2);
        o2->GetSimilarImages().AddOrSetValue(d1, 90);
        QVERIFY(CompareResultFiles(o1, nullptr) < 0);
        // d1 is given size 500 against 10 for o1, and the original still goes first.
        QVERIFY(CompareResultFiles(o1, d1) < 0);
        // o2 has one duplicate and o1 none.
        QVERIFY(CompareResultFiles(o2, o1) < 0);
        // A file must compare equal to itself, as sorting requires of a consistent order.
        QCOMPARE(CompareResultFiles(d1, d1), 0);
        // o2 lists d1 and d1 points back to it; clearing the links of o2 is enough to open that
        // cycle.
        for (const auto &f : {m, a, b, huge, o2})
            BreakFileLinks(f);
    }
};

QF_TEST_GUILESS_MAIN(TestGrouping)
#include "tst_Grouping.moc"
