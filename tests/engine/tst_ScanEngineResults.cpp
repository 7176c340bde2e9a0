// The engine's side of the result lists: the grid's listing the export
// writes, and the result files let go when they are replaced or the engine
// goes. The lists the views show are tested with them (tests/ui).
#include "ResultsFixture.h"
#include "engine/uResultListing.h"
#include "engine/uSearchFilter.h"
#include "support/TestSupport.h"

using namespace resultsfixture;

class TestScanEngineResults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pairFailingTheFilterIsListedWhenEarlierPairsShowBothFiles()
    {
        TScanEngine engine;
        const TResultsFixture r = MakeResults();
        r[O1].GetSimilarImages().AddOrSetValue(r.Ptr(D3), 50);
        engine.SetResults(r.List(), {{r.Ptr(O1), r.Ptr(D1)}, {r.Ptr(O2), r.Ptr(D3)}, {r.Ptr(O1), r.Ptr(D3)}});
        engine.SearchFilter().FSearchBySimilarity = slAnd;
        engine.SearchFilter().FSimilarityCond = svLargerThan;
        engine.SearchFilter().FMaxSimilarity = 94;
        engine.SearchFilter().FActive = true;
        TFilePairs data;
        ListPairs(engine.SearchFilter(), engine.Pairs(), data);
        QCOMPARE(data.size(), size_t(3));
        QVERIFY(!engine.SearchFilter().DoesMatch(data[2]));
    }

    void replacedResultsAreReleased()
    {
        TScanEngine engine;
        std::weak_ptr<TFixtureFile> watched;
        {
            const TResultsFixture r = MakeResults();
            watched = r.Files[O1];
            Load(engine, r);
        }
        QVERIFY(!watched.expired());
        engine.SetResults({}, {});
        QVERIFY(watched.expired()); // the group's links no longer hold it
    }

    void resultsDieWithTheirEngine()
    {
        std::vector<std::weak_ptr<TFixtureFile>> watched;
        {
            auto engine = std::make_unique<TScanEngine>();
            {
                const TResultsFixture r = MakeResults();
                watched.assign(r.Files.begin(), r.Files.end());
                Load(*engine, r);
            }
            QVERIFY(!watched[O1].expired());
        }
        for (const auto &w : watched)
            QVERIFY(w.expired());
    }
};

QF_TEST_GUILESS_MAIN(TestScanEngineResults)
#include "tst_ScanEngineResults.moc"
