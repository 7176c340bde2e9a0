// The header sorts of the results grid and tree over small result sets:
// name folding, similarity ties, the tree's heads-then-members order.
#include "engine/ResultsFixture.h"
#include "support/TestSupport.h"
#include "ui/uResultColumns.h"
#include "ui/uResultSorting.h"

#include <set>
#include <QRandomGenerator>

using namespace resultsfixture;

namespace {

TFilePairs PairsOf(const QList<std::tuple<QString, QString, int>> &ARows)
{
    TFilePairs pairs;
    std::map<QString, IFilePtr> files;
    auto file = [&](const QString &APath) {
        auto &f = files[APath];
        if (!f)
            f = std::make_shared<TTestFile>(APath);
        return f;
    };
    for (const auto &[original, duplicate, similarity] : ARows) {
        const IFilePtr o = file(original), d = file(duplicate);
        if (similarity >= 0)
            o->GetSimilarImages().AddOrSetValue(d, similarity);
        pairs.push_back({o, d});
    }
    return pairs;
}

QSize FixtureSize(const IFilePtr &AFile) { return AFile->GetImageSize(); }

// The tree's open groups in a test: the heads in a set.
struct TOpenGroups {
    std::set<const IFile *> Heads;
    bool Has(const IFile *AHead) const { return Heads.count(AHead) > 0; }
    TIsGroupOpen IsOpen() const
    {
        return [this](const IFile &AHead) { return Has(&AHead); };
    }
};

// The tree list over the fixture as BuildTree lists it: heads, each
// followed by its members when AExpanded (a mask over O1 D1 D2 O2 D3 D4)
// opens it.
TFileList TreeRows(TResultsFixture &AResults, const QString &AExpanded, TOpenGroups &AOpen)
{
    AResults.Apply(AExpanded, [&AOpen](IFile &f, bool on) {
        if (on)
            AOpen.Heads.insert(&f);
    });
    TFileList rows;
    for (int head : {O1, O2}) {
        rows.push_back(AResults.Ptr(head));
        if (AOpen.Has(&AResults[head]))
            for (const auto &[member, similarity] : AResults[head].GetSimilarImages())
                rows.push_back(member);
    }
    return rows;
}

} // namespace

class TResultSortingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pairsSortByColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QStringList>("expected");
        // Rows: a>B 90, C>a 90, b>c 100, Ab>d 90, e>f (not in the map: 0 %).
        // "C" sorts after "b" only when case is folded.
        QTest::newRow("original ascending, case folded")
            << int(colOrigName) << 1 << QStringList{"a>B", "Ab>d", "b>c", "C>a", "e>f"};
        QTest::newRow("original descending")
            << int(colOrigName) << -1 << QStringList{"e>f", "C>a", "b>c", "Ab>d", "a>B"};
        QTest::newRow("duplicate ascending") << int(colDupName) << 1 << QStringList{"C>a", "a>B", "b>c", "Ab>d", "e>f"};
        QTest::newRow("similarity: most similar first, ties by original then duplicate")
            << int(colSimilarity) << 1 << QStringList{"b>c", "a>B", "Ab>d", "C>a", "e>f"};
        QTest::newRow("similarity descending reverses ties too")
            << int(colSimilarity) << -1 << QStringList{"e>f", "C>a", "Ab>d", "a>B", "b>c"};
        QTest::newRow("row number column keeps the order")
            << int(colRowNo) << 1 << QStringList{"a>B", "C>a", "b>c", "Ab>d", "e>f"};
    }
    void pairsSortByColumn()
    {
        QFETCH(int, column);
        QFETCH(int, direction);
        QFETCH(QStringList, expected);
        TFilePairs pairs = PairsOf({{"a", "B", 90}, {"C", "a", 90}, {"b", "c", 100}, {"Ab", "d", 90}, {"e", "f", -1}});
        SortPairs(pairs, column, direction);
        QStringList got;
        for (const TFilePair &p : pairs)
            got << p.first->GetFileName() + QLatin1Char('>') + p.second->GetFileName();
        QCOMPARE(got, expected);
    }

    void pairSimilarityIsZeroWhenNotRecorded()
    {
        const TFilePairs pairs = PairsOf({{"a", "b", -1}, {"c", "d", 77}});
        QCOMPARE(PairSimilarity(pairs[0]), 0);
        QCOMPARE(PairSimilarity(pairs[1]), 77);
    }

    // Fixture groups: O1 (D1 100 %, D2 90 %, 300 B) and O2 (D3 95 %, D4 80 %,
    // 500 B); D2 also holds D3 in its own map, which must not pull D3 under
    // D2 or O1.
    void treeRowsSort_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("expanded"); // mask over O1 D1 D2 O2 D3 D4
        QTest::addColumn<QStringList>("expected");
        const QString o1 = "/a/IMG_0001.jpg", d1 = "/b/IMG_0001 (1).jpg", d2 = "/c/Copy of IMG_0001.jpg",
                      o2 = "/a/sunset.jpg", d3 = "/b/sunset.jpg", d4 = "/b/sunset-2.jpg";
        QTest::newRow("collapsed groups: heads only") << int(colFileSize) << -1 << "000000" << QStringList{o2, o1};
        QTest::newRow("size descending, members by size descending")
            << int(colFileSize) << -1 << "100100" << QStringList{o2, d4, d3, o1, d1, d2};
        // "sunset-2" before "sunset.": '-' is below '.'.
        QTest::newRow("name ascending") << int(colFileName) << 1 << "100100" << QStringList{o1, d1, d2, o2, d4, d3};
        QTest::newRow("similarity ascending: weakest member first, members ascending")
            << int(colOrigSimilarity) << 1 << "100100" << QStringList{o2, d4, d3, o1, d2, d1};
        QTest::newRow("similarity descending: strongest member first, members descending")
            << int(colOrigSimilarity) << -1 << "100100" << QStringList{o1, d1, d2, o2, d3, d4};
        QTest::newRow("width ascending, only the expanded group opens")
            << int(colWidth) << 1 << "000100" << QStringList{o2, d3, d4, o1};
        QTest::newRow("modified descending") << int(colModified) << -1 << "100000" << QStringList{o2, o1, d2, d1};
        // D3 and D4 were both changed on day 3.
        QTest::newRow("modified descending, members of equal keys in member order")
            << int(colModified) << -1 << "000100" << QStringList{o2, d3, d4, o1};
        QTest::newRow("check column keeps the list")
            << int(colCheck) << 1 << "100100" << QStringList{o1, d1, d2, o2, d3, d4};
    }
    // A whole sort of the tree's rows. Then opening a group in the sorted
    // tree: its members come in after the head in member order and only they
    // are sorted; that gives the list the whole sort gave, and sorting the
    // members again moves nothing.
    void treeRowsSort()
    {
        QFETCH(int, column);
        QFETCH(int, direction);
        QFETCH(QString, expanded);
        QFETCH(QStringList, expected);
        TResultsFixture r = MakeResults();
        TOpenGroups open;
        const TFileList rows = TreeRows(r, expanded, open);
        const TFileList sorted = SortTreeRows(rows, column, direction, open.IsOpen(), FixtureSize);
        QCOMPARE(Paths(sorted), expected);
        QCOMPARE(Paths(SortTreeMembers(sorted, column, direction, FixtureSize)), expected);
        for (size_t head = 0; head < sorted.size(); ++head) {
            if (sorted[head]->HasOriginal())
                continue;
            // The group as the engine lists it on opening: members in member order.
            const IFilePtr &group = sorted[head];
            TFileList opened;
            for (const IFilePtr &row : sorted) {
                if (row->OriginalIs(group.get()))
                    continue;
                opened.push_back(row);
                if (row == group && open.Has(group.get()))
                    for (const auto &[member, similarity] : group->GetSimilarImages())
                        if (member->OriginalIs(group.get()))
                            opened.push_back(member);
            }
            QCOMPARE(Paths(SortTreeMembers(opened, column, direction, FixtureSize)), expected);
        }
    }

    void treeGroupSortReadsOnlyItsRows_data()
    {
        QTest::addColumn<int>("headRow");
        QTest::addColumn<QStringList>("members");
        // Rows: O2 D3 D4 O1 D1 D2, sorted by size descending per group.
        QTest::newRow("first group") << 0 << QStringList{"/b/sunset-2.jpg", "/b/sunset.jpg"};
        QTest::newRow("last group") << 3 << QStringList{"/b/IMG_0001 (1).jpg", "/c/Copy of IMG_0001.jpg"};
        QTest::newRow("past the end") << 6 << QStringList{};
    }
    void treeGroupSortReadsOnlyItsRows()
    {
        QFETCH(int, headRow);
        QFETCH(QStringList, members);
        TResultsFixture r = MakeResults();
        const TFileList rows = {r.Ptr(O2), r.Ptr(D3), r.Ptr(D4), r.Ptr(O1), r.Ptr(D1), r.Ptr(D2)};
        QCOMPARE(Paths(SortedTreeGroup(rows, size_t(headRow), colFileSize, -1, FixtureSize)), members);
    }

    void treeSortLeavesOutHiddenAndRemovedMembers()
    {
        TResultsFixture r = MakeResults();
        TOpenGroups open;
        open.Heads = {&r[O1], &r[O2]};
        r[D1].SetHiddenByFilter(true);
        r[D2].SetRemoved(true);
        const TFileList rows = {r.Ptr(O1), r.Ptr(O2), r.Ptr(D3), r.Ptr(D4)};
        QCOMPARE(Paths(SortTreeRows(rows, colFileName, 1, open.IsOpen(), FixtureSize)),
                 (QStringList{"/a/IMG_0001.jpg", "/a/sunset.jpg", "/b/sunset-2.jpg", "/b/sunset.jpg"}));
    }

    void sortingKeepsEveryPairOfALargeList()
    {
        TFilePairs pairs;
        for (int i = 0; i < 5000; ++i) {
            auto o = std::make_shared<TTestFile>(QStringLiteral("/o/%1").arg((i * 7919) % 5000));
            auto d = std::make_shared<TTestFile>(QStringLiteral("/d/%1").arg(i));
            o->GetSimilarImages().AddOrSetValue(d, 50 + i % 50);
            pairs.push_back({o, d});
        }
        SortPairs(pairs, colSimilarity, 1);
        QCOMPARE(pairs.size(), size_t(5000));
        for (size_t i = 1; i < pairs.size(); ++i)
            QVERIFY(PairSimilarity(pairs[i - 1]) >= PairSimilarity(pairs[i]));
    }

    // Sorts one after another on lists that grow and shrink (the sort keeps
    // the storage of the list it replaced for the next one): each list
    // sorted as a plain stable sort sorts it, and no file of a list sorted
    // before is held once that list is gone.
    void sortsOfChangingListsAreThePlainSort_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("column");
        QTest::newRow("growing, by original") << QList<int>{5000, 20000, 40000} << int(colOrigName);
        QTest::newRow("shrinking, by original") << QList<int>{40000, 20000, 3} << int(colOrigName);
        QTest::newRow("up and down, by duplicate") << QList<int>{30000, 9000, 30001} << int(colDupName);
        QTest::newRow("up and down, by similarity") << QList<int>{9000, 30000, 1, 30000} << int(colSimilarity);
    }
    void sortsOfChangingListsAreThePlainSort()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(int, column);
        QRandomGenerator rng(7);
        std::vector<std::weak_ptr<IFile>> earlier;
        for (const int size : sizes) {
            TFilePairs pairs;
            for (int i = 0; i < size; ++i) {
                auto o = std::make_shared<TTestFile>(QStringLiteral("/o/%1").arg(rng.bounded(size / 2 + 1)));
                auto d = std::make_shared<TTestFile>(QStringLiteral("/d/%1").arg(rng.bounded(size)));
                o->GetSimilarImages().AddOrSetValue(d, 90 + int(rng.bounded(5)));
                pairs.push_back({o, d});
                earlier.push_back(o);
            }
            const auto key = [&](const TFilePair &p) {
                const QString original = p.first->GetFileName().toLower();
                const QString duplicate = p.second->GetFileName().toLower();
                if (column == colDupName)
                    return std::make_tuple(0, duplicate, QString());
                if (column == colSimilarity)
                    return std::make_tuple(-PairSimilarity(p), original, duplicate);
                return std::make_tuple(0, original, QString());
            };
            TFilePairs expected = pairs;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const TFilePair &a, const TFilePair &b) { return key(a) < key(b); });
            SortPairs(pairs, column, 1);
            QVERIFY(pairs == expected);
        }
        QVERIFY(std::all_of(earlier.begin(), earlier.end(), [](const std::weak_ptr<IFile> &f) { return f.expired(); }));
    }

    // Originals that repeat in runs, meet again further down the list, and
    // share a name in another case: every neighbour in the sorted list holds
    // the order the names and similarities give.
    void repeatedOriginalsSortByTheirNames_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("direction");
        QTest::newRow("original ascending") << int(colOrigName) << 1;
        QTest::newRow("original descending") << int(colOrigName) << -1;
        QTest::newRow("similarity ascending") << int(colSimilarity) << 1;
        QTest::newRow("similarity descending") << int(colSimilarity) << -1;
    }
    void repeatedOriginalsSortByTheirNames()
    {
        QFETCH(int, column);
        QFETCH(int, direction);
        std::vector<IFilePtr> originals;
        for (int i = 0; i < 60; ++i)
            originals.push_back(std::make_shared<TTestFile>(
                (i % 2 ? QStringLiteral("/P/Img_%1") : QStringLiteral("/p/img_%1")).arg((i * 37) % 30)));
        TFilePairs pairs;
        for (int i = 0; i < 600; ++i) {
            // Runs of three pairs per original, every original met in several runs.
            const IFilePtr &o = originals[size_t((i / 3 * 11) % 60)];
            auto d = std::make_shared<TTestFile>(QStringLiteral("/d/%1").arg((i * 53) % 600));
            o->GetSimilarImages().AddOrSetValue(d, 90 + i % 3);
            pairs.push_back({o, d});
        }
        SortPairs(pairs, column, direction);
        QCOMPARE(pairs.size(), size_t(600));
        auto key = [&](const TFilePair &p) {
            const int similarity = column == colSimilarity ? -PairSimilarity(p) : 0;
            const QString duplicate = column == colSimilarity ? p.second->GetFileName().toLower() : QString();
            return std::make_tuple(similarity, p.first->GetFileName().toLower(), duplicate);
        };
        for (size_t i = 1; i < pairs.size(); ++i) {
            const auto before = key(pairs[i - 1]), after = key(pairs[i]);
            QVERIFY2(direction > 0 ? !(after < before) : !(before < after), qPrintable(QString::number(i)));
        }
    }

    // The sort by the original's name against a plain stable sort of the
    // lower-cased names, on lists large enough for every core: names that
    // share long prefixes and differ only past the part compared first,
    // names in another case, names lower-casing beyond ASCII (one to a
    // longer text), and equal names, whose pairs keep their order.
    void originalNameSortIsThePlainStableSort_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("ascending, long shared prefix") << 1 << QStringLiteral("/home/user/Pictures/Holidays/2019/");
        QTest::newRow("descending, long shared prefix") << -1 << QStringLiteral("/home/user/Pictures/Holidays/2019/");
        QTest::newRow("ascending, no shared prefix") << 1 << QString();
        QTest::newRow("descending, no shared prefix") << -1 << QString();
    }
    void originalNameSortIsThePlainStableSort()
    {
        QFETCH(int, direction);
        QFETCH(QString, prefix);
        const QStringList stems = {QStringLiteral("IMG_0000000001"), QStringLiteral("img_0000000001"),
                                   QStringLiteral("IMG_00000000010"), QStringLiteral("\u00C4rger"),
                                   QStringLiteral("\u00E4rger"), QStringLiteral("\u0130stanbul"),
                                   QStringLiteral("istanbul"), QStringLiteral("i\u0307stanbul"),
                                   QStringLiteral("Zebra"), QStringLiteral("zebra.JPG")};
        QRandomGenerator rng(11);
        std::vector<IFilePtr> originals;
        for (int i = 0; i < 9000; ++i)
            originals.push_back(std::make_shared<TTestFile>(
                prefix + stems[int(rng.bounded(stems.size()))] + QString::number(rng.bounded(40)) +
                (rng.bounded(2) ? QStringLiteral(".jpg") : QString())));
        TFilePairs pairs;
        for (int i = 0; i < 30000; ++i) {
            // Runs of pairs per original; originals also met again later.
            const IFilePtr &o = originals[size_t((i / 3) % 9000)];
            pairs.push_back({o, std::make_shared<TTestFile>(QStringLiteral("/d/%1").arg(i))});
        }
        TFilePairs expected = pairs;
        std::stable_sort(expected.begin(), expected.end(), [&](const TFilePair &a, const TFilePair &b) {
            const int c = a.first->GetFileName().toLower().compare(b.first->GetFileName().toLower());
            return direction > 0 ? c < 0 : c > 0;
        });
        SortPairs(pairs, colOrigName, direction);
        QVERIFY(pairs == expected);
    }

    // The kept name ranks against ranks worked out for each sort: the same
    // order for a part of the result set, for a list sorted before (the
    // other way round), after an original was renamed (the ranks must not
    // outlive the name), and for pairs from outside the set they were kept
    // for; by the original's name and by similarity (ties by name).
    void keptNameRanksSortAsFreshOnes_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("column");
        for (const int column : {int(colOrigName), int(colSimilarity)}) {
            const QByteArray name = column == colOrigName ? "original name" : "similarity";
            for (const char *step : {"whole set", "part of the set", "sorted list again", "renamed original",
                                     "pairs from outside"})
                QTest::newRow(name + ", " + step) << QString::fromLatin1(step) << column;
        }
    }
    void keptNameRanksSortAsFreshOnes()
    {
        QFETCH(QString, step);
        QFETCH(int, column);
        const QStringList stems = {QStringLiteral("IMG_01"), QStringLiteral("img_01"), QStringLiteral("IMG_010"),
                                   QStringLiteral("\u00C4rger"), QStringLiteral("\u00E4rger"), QStringLiteral("zebra")};
        QRandomGenerator rng(5);
        std::vector<IFilePtr> originals;
        for (int i = 0; i < 1500; ++i)
            originals.push_back(std::make_shared<TTestFile>(QStringLiteral("/p/") + stems[int(rng.bounded(stems.size()))] +
                                                            QString::number(rng.bounded(30))));
        const auto makePairs = [&](const std::vector<IFilePtr> &AOriginals, int ACount) {
            TFilePairs pairs;
            for (int i = 0; i < ACount; ++i) {
                const IFilePtr &o = AOriginals[size_t((i / 2) % AOriginals.size())];
                const IFilePtr d = std::make_shared<TTestFile>(QStringLiteral("/d/%1").arg(i % 7));
                o->GetSimilarImages().AddOrSetValue(d, 90 + int(rng.bounded(3)));
                pairs.push_back({o, d});
            }
            return pairs;
        };
        const TFilePairs all = makePairs(originals, 9000);
        TOriginalNameRanks ranks;
        TFilePairs kept = all, fresh = all;
        SortPairs(kept, column, 1, ranks, all); // the ranks are kept from here on
        SortPairs(fresh, column, 1);
        QVERIFY(kept == fresh);
        if (step == QLatin1String("part of the set")) {
            kept.clear();
            for (size_t i = 0; i < all.size(); i += 3)
                kept.push_back(all[i]);
            fresh = kept;
        } else if (step == QLatin1String("renamed original")) {
            kept = fresh = all;
            static_cast<TTestFile &>(*originals[7]).SetFileName(QStringLiteral("/p/aaa"));
            static_cast<TTestFile &>(*originals[8]).SetFileName(QStringLiteral("/p/zzzz"));
        } else if (step == QLatin1String("pairs from outside")) {
            std::vector<IFilePtr> others;
            for (int i = 0; i < 40; ++i)
                others.push_back(std::make_shared<TTestFile>(QStringLiteral("/p/IMG_%1").arg(i)));
            kept = makePairs(others, 200);
            kept.insert(kept.end(), all.begin(), all.begin() + 100);
            fresh = kept;
        } else if (step == QLatin1String("sorted list again")) {
            fresh = kept;
        }
        const int direction = step == QLatin1String("sorted list again") ? -1 : 1;
        SortPairs(kept, column, direction, ranks, all);
        SortPairs(fresh, column, direction);
        QVERIFY(kept == fresh);
    }

    // The grid's row order: positions sorted without moving a pair, the
    // same order as sorting the pairs themselves, ties (folded names, equal
    // similarities, a pair outside the map) included.
    void pairOrderIsTheSortedPairs_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("part");
        const QList<std::pair<int, const char *>> columns{{int(colOrigName), "original name"},
                                                          {int(colDupName), "duplicate name"},
                                                          {int(colSimilarity), "similarity"},
                                                          {int(colRowNo), "row number"}};
        for (const auto &[column, name] : columns)
            for (const int direction : {1, -1})
                for (const bool part : {false, true})
                    QTest::addRow("%s %s%s", name, direction > 0 ? "ascending" : "descending",
                                  part ? ", part of the set" : "")
                        << column << direction << part;
    }
    void pairOrderIsTheSortedPairs()
    {
        QFETCH(int, column);
        QFETCH(int, direction);
        QFETCH(bool, part);
        const QStringList stems = {QStringLiteral("IMG_01"), QStringLiteral("img_01"), QStringLiteral("IMG_010"),
                                   QStringLiteral("\u00C4rger"), QStringLiteral("\u00E4rger"), QStringLiteral("zebra")};
        QRandomGenerator rng(11);
        std::vector<IFilePtr> originals;
        for (int i = 0; i < 700; ++i)
            originals.push_back(std::make_shared<TTestFile>(QStringLiteral("/p/") + stems[int(rng.bounded(stems.size()))] +
                                                            QString::number(rng.bounded(20))));
        TFilePairs all;
        for (int i = 0; i < 3000; ++i) {
            const IFilePtr &o = originals[size_t((i / 3) % originals.size())];
            const IFilePtr d = std::make_shared<TTestFile>(QStringLiteral("/d/") + stems[int(rng.bounded(stems.size()))] +
                                                           QString::number(rng.bounded(9)));
            if (i % 97 != 0) // now and then a duplicate the map does not hold: 0 %
                o->GetSimilarImages().AddOrSetValue(d, 88 + int(rng.bounded(4)));
            all.push_back({o, d});
        }
        TFilePairs pairs;
        for (size_t i = 0; i < all.size(); i += part ? 3 : 1)
            pairs.push_back(all[i]);
        TFilePairs expected = pairs;
        SortPairs(expected, column, direction);
        TOriginalNameRanks ranks;
        const std::vector<int> order = SortedPairOrder(pairs, column, direction, ranks, all);
        QCOMPARE(order.size(), pairs.size());
        TFilePairs got;
        for (const int i : order)
            got.push_back(pairs[size_t(i)]);
        QVERIFY(got == expected);
        for (const TFilePair &p : all)
            p.first->GetSimilarImages().Clear();
    }
};

QF_TEST_GUILESS_MAIN(TResultSortingTest)
#include "tst_ResultSorting.moc"
