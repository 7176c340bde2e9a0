// The loops on every core answer exactly as the plain loops they replace:
// the first match of a search, and the order of a stable sort.
#include "foundation/Common.Parallel.h"
#include "support/DeadlockGuard.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>

#include <atomic>
#include <memory>

class TParallelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt runs the test once for each row of the slot with the _data suffix. The columns are the
    // exclusive end of the range, its first index, and the indexes that match.
    void findFirstIsTheLoopsAnswer_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("from");
        QTest::addColumn<QList<int>>("matches");
        QTest::newRow("nothing matches") << 100000 << 0 << QList<int>{};
        QTest::newRow("empty range") << 0 << 0 << QList<int>{};
        // The match at 3 lies inside the list but before the start at 12, so the answer is still
        // -1.
        QTest::newRow("start after the end") << 10 << 12 << QList<int>{3};
        QTest::newRow("first index") << 100000 << 0 << QList<int>{0, 5, 90000};
        QTest::newRow("last index") << 100000 << 0 << QList<int>{99999};
        // 50000 is the last index before the start, which catches a search that begins one too
        // early; the answer is 77777.
        QTest::newRow("matches before the start are passed over") << 100000 << 50001 << QList<int>{10, 50000, 77777, 99000};
        // A thread may well meet 200000 or 250000 sooner than another meets 123456, and the lowest
        // index must win all the same. The matches are listed out of order, and 0 lies before the
        // start at 1.
        QTest::newRow("many matches in far chunks") << 300000 << 1 << QList<int>{0, 250000, 123457, 123456, 200000};
        QTest::newRow("small list") << 7 << 2 << QList<int>{1, 4, 6};
    }
    void findFirstIsTheLoopsAnswer()
    {
        QFETCH(int, count);
        QFETCH(int, from);
        QFETCH(QList<int>, matches);
        const qftest::TDeadlockGuard guard("parallel search", 30000);
        std::vector<char> hit(size_t(count), 0);
        for (int m : matches)
            if (m < count)
                hit[size_t(m)] = 1;
        // The reference answer: the lowest match from the start on, or -1 when there is none.
        qsizetype expected = -1;
        for (int i = from; i < count; ++i)
            if (hit[size_t(i)]) {
                expected = i;
                break;
            }
        // Atomic because the search may call the predicate from several threads. The verdict waits
        // until after the search, as a failing QCOMPARE only returns from the function it stands
        // in, and inside the lambda that would not end the test.
        std::atomic<qsizetype> outside{0};
        const qsizetype found = ParallelFindFirst(from, count, [&](qsizetype i) {
            if (i < from || i >= count)
                ++outside;
            return hit[size_t(i)] != 0;
        });
        QCOMPARE(found, expected);
        QCOMPARE(outside.load(), qsizetype(0));
    }

    void stableSortKeepsEqualItemsInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("distinctKeys");
        QTest::newRow("one item") << 1 << 1;
        QTest::newRow("below the parallel size") << 1000 << 10;
        // Seven keys for 200001 items leave about 28,500 items to a key, so ties run across
        // whatever pieces the sort works on.
        QTest::newRow("many ties") << 200001 << 7;
        QTest::newRow("nearly unique") << 150000 << 1000000;
        QTest::newRow("all equal") << 50000 << 1;
    }
    void stableSortKeepsEqualItemsInOrder()
    {
        QFETCH(int, count);
        QFETCH(int, distinctKeys);
        const qftest::TDeadlockGuard guard("parallel sort", 30000);
        // A fixed seed gives the same list on each run, so a failure can be repeated.
        QRandomGenerator rng(4711);
        // The comparison ignores the position, but the final equality check does not: had (3, 40)
        // come out before (3, 10), the keys would still be sorted and the test would fail.
        std::vector<std::pair<int, int>> items; // key, position in the input
        for (int i = 0; i < count; ++i)
            items.push_back({int(rng.bounded(distinctKeys)), i});
        auto expected = items;
        const auto byKey = [](const auto &a, const auto &b) { return a.first < b.first; };
        std::stable_sort(expected.begin(), expected.end(), byKey);
        ParallelStableSort(items, byKey);
        QVERIFY(items == expected);
    }

    // Sums and "the first one" come out as one pass in order gives them.
    void reduceJoinsChunksInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("chunk");
        QTest::newRow("empty") << 0 << 4096;
        QTest::newRow("one chunk") << 100 << 4096;
        // 100003 indexes in chunks of 1000 make 101 chunks, the last with 3 indexes.
        QTest::newRow("many chunks, last one short") << 100003 << 1000;
    }
    void reduceJoinsChunksInOrder()
    {
        QFETCH(int, count);
        QFETCH(int, chunk);
        const qftest::TDeadlockGuard guard("parallel reduce", 30000);
        // The partial result of a chunk. FirstOdd is an index, with -1 for none so far; the sum is
        // 64 bits wide because the largest row adds up to 6250275003.
        struct TPart {
            qint64 Sum = 0;
            int FirstOdd = -1;
        };
        // Odd values only from the middle on, so the first one is far from index 0.
        const auto value = [count](int i) { return i < count / 2 ? 2 * i : i; };
        const TPart got = ParallelReduce(
            count, TPart{},
            [&](TPart &APart, int i) {
                APart.Sum += value(i);
                if (APart.FirstOdd < 0 && value(i) % 2 != 0)
                    APart.FirstOdd = i;
            },
            [](TPart &AInto, const TPart &AFrom) {
                AInto.Sum += AFrom.Sum;
                // Keeping the index already there is right only when AInto covers the lower
                // indexes, so this result depends on the chunks being joined from front to back.
                if (AInto.FirstOdd < 0)
                    AInto.FirstOdd = AFrom.FirstOdd;
            },
            chunk);
        TPart expected;
        for (int i = 0; i < count; ++i) {
            expected.Sum += value(i);
            if (expected.FirstOdd < 0 && value(i) % 2 != 0)
                expected.FirstOdd = i;
        }
        QCOMPARE(got.Sum, expected.Sum);
        QCOMPARE(got.FirstOdd, expected.FirstOdd);
    }

    void forVisitsEveryIndexOnce()
    {
        const qftest::TDeadlockGuard guard("parallel loop", 30000);
        const int count = 100003;
        // The counters start at zero. They are atomic so that two threads wrongly given the same
        // index both count, showing 2; a skipped index shows 0.
        std::vector<std::atomic<int>> visits(static_cast<size_t>(count));
        // The body gets a half-open range, b included and e not. The chunk size of 1000 is given
        // both to the choice of the thread count and to the loop.
        ParallelFor(count, ParallelThreadsFor(count, 1000), [&](int b, int e, int) {
            for (int i = b; i < e; ++i)
                ++visits[size_t(i)];
        }, 1000);
        for (const auto &v : visits)
            QCOMPARE(v.load(), 1);
    }

    void copyOfKeptItemsKeepsTheLoopsOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("every"); // keep the items whose index is a multiple; 0 keeps none
        QTest::newRow("empty") << 0 << 1;
        QTest::newRow("below one chunk") << 1000 << 3;
        QTest::newRow("none kept") << 100000 << 0;
        QTest::newRow("all kept") << 100001 << 1;
        // The kept indexes are 0, 997 and so on up to 299100: 301 items out of 300007.
        QTest::newRow("sparse over many chunks") << 300007 << 997;
    }
    void copyOfKeptItemsKeepsTheLoopsOrder()
    {
        QFETCH(int, count);
        QFETCH(int, every);
        const qftest::TDeadlockGuard guard("parallel copy", 30000);
        QRandomGenerator rng(7);
        std::vector<std::shared_ptr<int>> items;
        for (int i = 0; i < count; ++i)
            items.push_back(std::make_shared<int>(int(rng.bounded(1000))));
        // The test for zero comes first, as the row that keeps nothing would otherwise divide by
        // zero.
        const auto keep = [&](size_t i) { return every > 0 && i % size_t(every) == 0; };
        std::vector<std::shared_ptr<int>> expected;
        for (size_t i = 0; i < items.size(); ++i)
            if (keep(i))
                expected.push_back(items[i]);
        std::vector<std::shared_ptr<int>> got;
        // The marks are worked out first, one decision per index, and the replacement then gathers
        // the marked items into the target.
        ParallelReplaceWithKept(items, ParallelMarkKept(int(items.size()), keep), got);
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected); // the very objects, in order
        // A kept item has three owners: the input, the expected list and the result. A count above
        // that would mean that the loop still holds a copy somewhere.
        for (size_t i = 0; i < items.size(); ++i)
            QCOMPARE(items[i].use_count(), long(keep(i) ? 3 : 1));
    }

    // A target list that holds the kept items already stays untouched (its
    // storage too); any other is replaced by them and lets its old items go.
    void replaceWithKeptLeavesAnEqualListAlone_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("changes");
        QTest::newRow("empty target") << QStringLiteral("empty") << true;
        QTest::newRow("the kept items already") << QStringLiteral("same") << false;
        QTest::newRow("one item other") << QStringLiteral("one other") << true;
        // Same length and same items, so only a comparison in order notices the difference.
        QTest::newRow("two items swapped") << QStringLiteral("swapped") << true;
        QTest::newRow("one item short") << QStringLiteral("short") << true;
        QTest::newRow("one item more") << QStringLiteral("longer") << true;
        QTest::newRow("every item, more than are kept") << QStringLiteral("every") << true;
    }
    void replaceWithKeptLeavesAnEqualListAlone()
    {
        QFETCH(QString, target);
        QFETCH(bool, changes);
        const qftest::TDeadlockGuard guard("parallel replace", 30000);
        std::vector<std::shared_ptr<int>> items;
        for (int i = 0; i < 100003; ++i)
            items.push_back(std::make_shared<int>(i));
        // Drops every third item, beginning with index 1, and keeps 66669 of 100003, so the
        // positions changed below all exist.
        const auto keep = [&](size_t i) { return i % 3 != 1; };
        std::vector<std::shared_ptr<int>> expected;
        for (size_t i = 0; i < items.size(); ++i)
            if (keep(i))
                expected.push_back(items[i]);
        std::vector<std::shared_ptr<int>> into;
        if (target != QLatin1String("empty"))
            into = expected;
        // Made for every row, though only two put it into the target. Its owner count shows at the
        // end whether the replaced list released it.
        const auto extra = std::make_shared<int>(-1);
        if (target == QLatin1String("one other"))
            into[50000] = extra;
        else if (target == QLatin1String("swapped"))
            std::swap(into[9000], into[9001]);
        else if (target == QLatin1String("short"))
            into.pop_back();
        else if (target == QLatin1String("longer"))
            into.push_back(extra);
        else if (target == QLatin1String("every"))
            into = items;
        // Taken once the target is in its starting state; the same address afterwards shows that
        // the list kept its storage.
        const std::shared_ptr<int> *storage = into.data();
        // The return value tells whether the target had to change.
        QCOMPARE(ParallelReplaceWithKept(items, ParallelMarkKept(int(items.size()), keep), into), changes);
        QVERIFY(into == expected);
        if (!changes)
            QCOMPARE(into.data(), storage);
        QCOMPARE(extra.use_count(), 1L); // let go when it was there
        // Held by the items and, when kept, by the expected list and AInto:
        // nothing else.
        for (size_t i = 0; i < items.size(); ++i)
            QCOMPARE(items[i].use_count(), keep(i) ? 3L : 1L);
    }
};

QF_TEST_GUILESS_MAIN(TParallelTest)
#include "tst_Parallel.moc"
