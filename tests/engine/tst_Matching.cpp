/*
 * Runs the same image signatures through an indexed search and a pair-by-pair search and compares
 * the resulting match maps as text. The shared setup draws synthetic surfaces and processes them
 * into signature copies; a test takes some of these or builds its own, makes a new image list for
 * each run, and lets Match fill it. Further tests pin the rounding of the match threshold, how a
 * signature is kept in TImageData, logging, cancelling and grouping. The engine's mode, status and
 * coefficient count, the scanner settings and MatchingThreadCount outlive a test, so they must be
 * set before matching, and the engine values and thread count are put back afterwards.
 */
#include "engine/uSignatureIndex.h"
#include "foundation/Common.AppLog.h"
#include "support/MatchingFixture.h"
#include "support/TestSupport.h"

#include <QFile>

using namespace qftest;

// The engine lets this class set its status directly.
class TScanEngineTest {
public:
    static void SetStatus(TScannerStatus s) { ScanEngine().SetStatus(s); }
    // The count a scan at this analysis size would choose.
    static void SetCoefficientCountFor(int AImageSize)
    {
        // Signatures and RequiredMatches depend on this count, so it must be set before surfaces
        // are processed. Setting it here spares the tests a full scan.
        ScanEngine().FCoefficientCount = WaveletCoefficientCountForImageSize(AImageSize, DefaultWaveletCoefficientCount);
    }
};

namespace {

// Data rows carry this as an int, which QTest can store in a column without registering a type,
// and the tests cast it back with TWay(way).
enum class TWay { Indexed, Pairwise };

// One matching run with its own list, statistics and lock. Two runs must not share a list, because
// matching writes links into the files and the indexed search frees the matrices.
struct TRun {
    TImageDataList List;
    TScanStatistics Stats;
    QMutex Lock;
    // Matching links the files both ways; the test discards them here.
    ~TRun()
    {
        // The destructor body runs before the members are destroyed, so List still holds the files
        // here.
        for (const TImageDataPtr &d : List)
            BreakFileLinks(d->File());
    }
};

// The groups a test formed, released as the engine releases a result set.
struct TGroups {
    TFileList Files;
    TFilePairs Pairs;
    ~TGroups()
    {
        for (const IFilePtr &f : Files)
            BreakFileLinks(f);
    }
};

// Runs one search over the list. Scan mode, threshold and rotation are not parameters: they come
// from the shared settings, so SetMode has to be called first.
void Match(TSurfaceScanner &fx, TRun &run, TWay way)
{
    // The searches receive Total through the statistics, so it is filled in before either of them
    // starts.
    run.Stats.Total = int(run.List.size());
    if (way == TWay::Indexed)
        fx.Scanner->FindMatches(run.List, run.Lock, run.Stats);
    else
        fx.Scanner->FindMatchesPairwise(run.List, run.Lock, run.Stats);
}

QString LogText()
{
    // Messages may still be waiting in the logger; without the commit the newest lines could be
    // absent from the file.
    AppLog().Commit();
    QFile f(AppLog().LogFileName());
    // An unreadable log gives an empty string, which makes the callers' searches for a line fail
    // instead of passing unnoticed.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    // The file holds UTF-16, so the length in characters is half the byte count. fromUtf16 copies
    // the text, so the result does not depend on the byte array.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData()), data.size() / 2);
}


// A signature straight from a chosen set of signed cells of a 64 x 64 matrix.
TSignatureCopy FromCells(const QString &name, const std::vector<std::pair<int, int>> &cells, int orientations)
{
    TSignatureCopy s;
    s.Name = name;
    // Uses the engine's current count, so the list length agrees with what RequiredMatches is
    // given in the tests that build cells.
    s.Coefficients = ScanEngine().CoefficientCount();
    for (int o = 0; o < orientations; ++o) {
        TSignMatrix m;
        m.N = 64;
        m.Cells.assign(64 * 64, 0);
        // Each orientation shifts the cells by 97 places, so that the orientations differ. The
        // result stays within 1 to 4095 and leaves the origin, cell 0, empty: cell 5 goes to 6 in
        // orientation 0 and to 103 in orientation 1. Cells less than 4095 apart cannot collide, so
        // an overlap between two images survives the mapping exactly.
        for (const auto &[cell, sign] : cells)
            m.Cells[size_t((cell + o * 97) % (64 * 64 - 1) + 1)] = int8_t(sign);
        s.Matrices.push_back(m);
    }
    return s;
}

} // namespace

// QTest runs initTestCase first and calls each _data slot before the test of the same name, once
// for each row it adds. The scanner and the two signature sets are built once and then reused;
// tests copy signatures out of them and do not alter them.
class TestMatching : public QObject {
    Q_OBJECT

    std::unique_ptr<TSurfaceScanner> FFx;
    // The same surfaces processed without rotation (FFlat) and with it (FTurned). A test must pick
    // the set that fits its rotation setting.
    std::vector<TSignatureCopy> FFlat, FTurned;

    // The first two values belong to this fixture's scanner, while the mode belongs to the engine
    // itself. That is why tests that use folder comparison set smStandard again at their end.
    void SetMode(bool rotation, int threshold, TScanMode mode)
    {
        FFx->Settings().EnableRotation = rotation;
        FFx->Settings().SimilarityThreshold = threshold;
        ScanEngine().SetScanMode(mode);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The log is opened before the scanner is created, and at the level All, because later
        // tests look for Info and Error lines in it.
        AppLog().Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), HomeDir() + QStringLiteral("/logs"), 0,
                            TLogLevel::All);
        FFx = std::make_unique<TSurfaceScanner>();
        FFx->Settings().ImageSize = 64;
        // Count and blur kernel must match the image size of 64 before Process runs below. The
        // test that varies them returns to these same values, 64 and 3.
        TScanEngineTest::SetCoefficientCountFor(64);
        BuildBlurKernel(3);
        // A fixed seed makes the surfaces, and with them the pairs found, the same on each run.
        std::mt19937 rng(20261217);
        std::vector<std::pair<QString, bool>> files;
        // 45 families of a base and four variants, plus 30 unrelated surfaces, make 255 files.
        // Families supply the matches, the loose surfaces the near misses.
        for (int b = 0; b < 45; ++b) {
            const QImage base = RandomSurface(rng, 64);
            const QString stem = QStringLiteral("/p/b%1").arg(b, 2, 10, QLatin1Char('0'));
            FFx->Surfaces[stem + ".png"] = base;
            files.push_back({stem + ".png", b % 3 == 0});
            for (int v = 0; v < 4; ++v) {
                const QString name = stem + QStringLiteral("_v%1.png").arg(v);
                FFx->Surfaces[name] = Variant(base, int(rng() % 6), rng);
                // The flag is mixed within each family so that folder comparison has pairs to find
                // across the two sides. In family 0 the base and variant 1 are flagged and
                // variants 0, 2 and 3 are not.
                files.push_back({name, (b + v) % 3 == 1});
            }
        }
        for (int u = 0; u < 30; ++u) {
            const QString name = QStringLiteral("/q/u%1.png").arg(u);
            FFx->Surfaces[name] = RandomSurface(rng, 64);
            files.push_back({name, u % 2 == 0});
        }
        // Puts the files into name order, so both signature sets are built from the same sequence.
        std::sort(files.begin(), files.end());
        FFx->Settings().EnableRotation = false;
        FFlat = Process(*FFx, files);
        FFx->Settings().EnableRotation = true;
        FTurned = Process(*FFx, files);
    }

    void requiredMatches_data()
    {
        // The expected value is the smallest number of shared coefficients whose rounded
        // percentage reaches the threshold. For 175 at 75, 131 shared give 74.86, which rounds to
        // 75, while 130 give 74.29, which rounds to 74.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("need");
        QTest::newRow("200 at 75: 149 rounds to 74") << 200 << 75 << 150;
        QTest::newRow("175 at 75") << 175 << 75 << 131;
        // A half rounds to the even neighbour: 5 of 8 is 62.5 and becomes 62, which misses 63, so
        // 6 are needed.
        QTest::newRow("8 at 63: 62.5 rounds to even") << 8 << 63 << 6;
        QTest::newRow("one at 100") << 1 << 100 << 1;
        // Even a full match of 200 out of 200 gives just 100, so no count is enough and the answer
        // is -1. With a count of 0 there is no percentage to reach either.
        QTest::newRow("above 100") << 200 << 101 << -1;
        QTest::newRow("empty lists") << 0 << 75 << -1;
    }
    void requiredMatches()
    {
        QFETCH(int, count);
        QFETCH(int, threshold);
        QFETCH(int, need);
        QCOMPARE(RequiredMatches(count, threshold), need);
    }

    // A signature kept as cells gives back the matrix, the lists that
    // ExtractTopCoefficients makes of it, and the scores WaveletScore gives
    // for those lists, also for lists shorter than the signed cells.
    void keptSignatureGivesMatrixListsAndScores_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("coefficients");
        QTest::newRow("64, 175 coefficients") << 64 << 175;
        QTest::newRow("8, a small matrix") << 8 << 175;
        QTest::newRow("32, lists shorter than the signed cells") << 32 << 20;
        // Cells are kept as steps from one to the next: long steps up to the
        // last cell of the largest side, and steps of one.
        QTest::newRow("181, sparse cells far apart") << 181 << 175;
        // 60 draws on 100 cells sign somewhat under half of them, so neighbouring cells are
        // common. The same 60 draws on the 32761 cells of side 181 lie about 546 cells apart on
        // average.
        QTest::newRow("10, dense cells side by side") << 10 << 175;
    }
    void keptSignatureGivesMatrixListsAndScores()
    {
        QFETCH(int, side);
        QFETCH(int, coefficients);
        // The seed depends on the row, so each row has its own matrices yet repeats them on the
        // next run.
        std::mt19937 rng(uint32_t(side * 1000 + coefficients));
        auto randomMatrix = [&] {
            TSignMatrix m;
            m.N = side;
            m.Cells.assign(size_t(side) * side, 0);
            // Draws may hit the same cell twice, so 60 is an upper limit on the signed cells. It
            // is below 175, so with that count no signed cell has to be dropped, whereas a count
            // of 20 forces a choice among them.
            for (int c = 0; c < 60; ++c)
                m.Cells[rng() % m.Cells.size()] = int8_t(rng() % 2 ? 1 : -1);  // the origin too, now and then
            return m;
        };
        const std::vector<TSignMatrix> matrices{randomMatrix(), randomMatrix()};
        TImageData data(MakeFile(QStringLiteral("/k/a.png")));
        data.SetSignature(matrices, coefficients);
        QCOMPARE(data.OrientationCount(), 2);
        for (int o = 0; o < 2; ++o) {
            QCOMPARE(data.GetWaveletMatrix(o), matrices[size_t(o)]);
            TCoefList pos, neg, expectedPos, expectedNeg;
            data.GetCoefficients(o, pos, neg);
            // The expected lists come from the original matrix and not from the stored one, so a
            // storage error cannot appear on both sides of the comparison.
            ExtractTopCoefficients(matrices[size_t(o)], expectedPos, expectedNeg, coefficients);
            QCOMPARE(pos, expectedPos);
            QCOMPARE(neg, expectedNeg);
            for (int q = 0; q < 20; ++q) {
                // Of the 20 queries, five are the stored matrix itself, five a near copy and ten
                // unrelated, which covers high and low scores.
                TSignMatrix other = q % 4 == 0 ? matrices[size_t(o)] : randomMatrix();
                // The cleared cell may have been 0 already, in which case the query is an exact
                // copy. That does no harm, as the expected score is worked out from the same
                // query.
                if (q % 4 == 1)  // a near copy
                    other = matrices[size_t(o)], other.Cells[rng() % other.Cells.size()] = 0;
                QCOMPARE(data.Score(other, o), WaveletScore(other, expectedPos, expectedNeg));
            }
        }
        // Two orientations were stored, so index 2 is out of range and must give an empty matrix.
        QVERIFY(data.GetWaveletMatrix(2).IsEmpty());
        // Once the matrix is released, the lists still score.
        data.FreeMatrix();
        QVERIFY(data.GetWaveletMatrix(0).IsEmpty());
        TCoefList pos, neg;
        ExtractTopCoefficients(matrices[0], pos, neg, coefficients);
        QCOMPARE(data.Score(matrices[0], 0), WaveletScore(matrices[0], pos, neg));
    }

    // The index must find exactly the pairs, scores and order that scoring
    // every pair gives.
    void indexedEqualsPairwise_data()
    {
        QTest::addColumn<bool>("rotation");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<bool>("masterOnly");
        QTest::addColumn<int>("threads");
        QTest::newRow("75") << false << 75 << false << 0;
        QTest::newRow("50") << false << 50 << false << 0;
        QTest::newRow("92") << false << 92 << false << 3;
        QTest::newRow("75 one thread") << false << 75 << false << 1;
        QTest::newRow("rotation 75") << true << 75 << false << 0;
        QTest::newRow("rotation 55") << true << 55 << false << 2;
        QTest::newRow("folder comparison 60") << false << 60 << true << 0;
        QTest::newRow("folder comparison rotation 70") << true << 70 << true << 0;
    }
    void indexedEqualsPairwise()
    {
        QFETCH(bool, rotation);
        QFETCH(int, threshold);
        QFETCH(bool, masterOnly);
        QFETCH(int, threads);
        SetMode(rotation, threshold, masterOnly ? smFolderComparison : smStandard);
        // A global that the searches read. 0 is the value the tests return it to, and the other
        // rows force a given number of threads, which must not change the result.
        MatchingThreadCount = threads;
        const auto &sigs = rotation ? FTurned : FFlat;
        // Both lists come from the same copies but hold their own files, so the links of one run
        // cannot reach the other.
        TRun literal, fast;
        literal.List = FreshList(sigs);
        fast.List = FreshList(sigs);
        Match(*FFx, literal, TWay::Pairwise);
        Match(*FFx, fast, TWay::Indexed);
        // Globals are put back before the checks, because a failing QCOMPARE or QVERIFY returns
        // from the function at once and would leave them changed for the next test.
        MatchingThreadCount = 0;
        ScanEngine().SetScanMode(smStandard);
        const int pairs = PairCount(literal.List);
        const int all = int(sigs.size() * (sigs.size() - 1) / 2);
        qInfo("pairs %d of %d", pairs, all);
        // Guards against an empty success: two runs that find nothing, or link nearly everything,
        // would also agree. 255 images make 32385 pairs, so the count has to lie above 30 and
        // below 16192.
        QVERIFY2(pairs > 30 && pairs < all / 2, qPrintable(QString::number(pairs)));
        // The text holds partners, scores and their order, so a mere difference in order fails as
        // well.
        QCOMPARE(MapsText(fast.List), MapsText(literal.List));
        QCOMPARE(fast.Stats.Duplicates, literal.Stats.Duplicates);
        if (masterOnly)
            for (const TImageDataPtr &d : fast.List)
                for (const auto &e : d->File()->GetSimilarImages())
                    QVERIFY(e.first->GetMaster() != d->File()->GetMaster());
        // The indexed search has to release the matrix of each image by the time it returns.
        for (const TImageDataPtr &d : fast.List)
            QVERIFY(d->MatrixFreed());
    }


    // The index against scoring every pair, over the settings that shape the
    // signatures (image size, accuracy, rotation) and every kind of
    // threshold, from the lowest the settings allow to 100; the all-pairs
    // run of the index too, which the benchmark compares the filter with.
    void indexedEqualsPairwiseAcrossSettings_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("accuracy");
        QTest::addColumn<bool>("rotation");
        QTest::addColumn<bool>("masterOnly");
        QTest::newRow("size 32 accuracy 1") << 32 << 1 << false << false;
        QTest::newRow("size 32 accuracy 5 rotation") << 32 << 5 << true << false;
        QTest::newRow("size 128 accuracy 1 rotation") << 128 << 1 << true << false;
        QTest::newRow("size 128 accuracy 5") << 128 << 5 << false << false;
        QTest::newRow("folder comparison size 48 accuracy 2") << 48 << 2 << false << true;
        QTest::newRow("folder comparison size 112 accuracy 4 rotation") << 112 << 4 << true << true;
    }
    void indexedEqualsPairwiseAcrossSettings()
    {
        QFETCH(int, size);
        QFETCH(int, accuracy);
        QFETCH(bool, rotation);
        QFETCH(bool, masterOnly);
        FFx->Settings().ImageSize = size;
        FFx->Settings().EnableRotation = rotation;
        // Image size, coefficient count and blur kernel shape the signatures, so the three are set
        // before Process.
        TScanEngineTest::SetCoefficientCountFor(size);
        BuildBlurKernel(accuracy);
        std::mt19937 rng(uint32_t(size * 10 + accuracy));
        std::vector<std::pair<QString, bool>> files;
        // 8 families of 5 make 40 images and 780 pairs. The flag splits them into 20 and 20, which
        // leaves 400 pairs for folder comparison.
        for (int b = 0; b < 8; ++b) {
            const QImage base = RandomSurface(rng, size);
            for (int v = 0; v < 5; ++v) {
                const QString name = QStringLiteral("/s/%1_%2.png").arg(b).arg(v);
                FFx->Surfaces[name] = v == 0 ? base : Variant(base, int(rng() % 6), rng);
                files.push_back({name, (b + v) % 2 == 0});
            }
        }
        const auto sigs = Process(*FFx, files);
        // The signatures exist by now, so the shared values can return to those of initTestCase
        // before a check is able to leave the function.
        TScanEngineTest::SetCoefficientCountFor(64);
        BuildBlurKernel(3);
        FFx->Settings().ImageSize = 64;
        for (int threshold : {1, 20, 50, 63, 75, 99, 100}) {
            SetMode(rotation, threshold, masterOnly ? smFolderComparison : smStandard);
            TRun literal, fast, every;
            literal.List = FreshList(sigs);
            fast.List = FreshList(sigs);
            every.List = FreshList(sigs);
            Match(*FFx, literal, TWay::Pairwise);
            Match(*FFx, fast, TWay::Indexed);
            // This run bypasses Match to pass the extra argument, so it has to fill in Total
            // itself.
            every.Stats.Total = int(every.List.size());
            FFx->Scanner->FindMatchesIndexed(every.List, every.Lock, every.Stats, true);
            const QString at = QStringLiteral("threshold %1").arg(threshold);
            QVERIFY2(MapsText(fast.List) == MapsText(literal.List), qPrintable(at));
            QVERIFY2(MapsText(every.List) == MapsText(literal.List), qPrintable(at));
            QCOMPARE(fast.Stats.Duplicates, literal.Stats.Duplicates);
            // At threshold 1 a large share of the pairs must match. A low count would mean that
            // the comparison above had little to compare.
            if (threshold == 1)
                QVERIFY2(PairCount(literal.List) > 100, qPrintable(QString::number(PairCount(literal.List))));
        }
        ScanEngine().SetScanMode(smStandard);
    }

    // Signatures no photo gives but the index must still get right.
    void adversarialSignatures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("rotation");
        for (const char *kind : {"identical", "all equal tokens", "short lists", "tiny matrices", "mixed sides"})
            for (bool rotation : {false, true})
                QTest::addRow("%s%s", kind, rotation ? " rotation" : "") << QString::fromLatin1(kind) << rotation;
    }
    void adversarialSignatures()
    {
        QFETCH(QString, kind);
        QFETCH(bool, rotation);
        // The number of matrices has to agree with the rotation setting passed to SetMode below.
        const int orientations = rotation ? 4 : 1;
        std::mt19937 rng(31);
        auto randomMatrix = [&](int n, int signedCells) {
            TSignMatrix m;
            m.N = n;
            m.Cells.assign(size_t(n) * n, 0);
            // Draws start at cell 1, so the origin stays 0. Repeated cells are possible, so
            // signedCells is an upper limit.
            for (int c = 0; c < signedCells; ++c)
                m.Cells[1 + rng() % (size_t(n) * n - 1)] = int8_t(rng() % 2 ? 1 : -1);
            return m;
        };
        std::vector<TSignatureCopy> sigs;
        for (int f = 0; f < 24; ++f) {
            TSignatureCopy s;
            s.Name = QStringLiteral("/a/%1.png").arg(f, 2, 10, QLatin1Char('0'));
            s.Master = f % 3 == 0;
            s.Coefficients = 175;
            for (int o = 0; o < orientations; ++o) {
                // Orientations alternate between two stored signatures, but the choice does not
                // depend on f. All 24 images are therefore equal and each pair is a full match.
                if (kind == "identical")
                    s.Matrices.push_back(FFlat[7 + o % 2].Matrices[0]);
                else if (kind == "all equal tokens")  // the same cells, every sign alike
                    s.Matrices.push_back([&] {
                        // With signedCells at 0 the helper gives an empty matrix, which is then
                        // filled by hand.
                        TSignMatrix m = randomMatrix(64, 0);
                        for (int c = 1; c <= 175; ++c)
                            m.Cells[size_t(c)] = 1;
                        return m;
                    }());
                else if (kind == "short lists")  // a few signed cells from a small common set
                    s.Matrices.push_back([&] {
                        TSignMatrix m = randomMatrix(64, 0);
                        // Two to five draws among six cells leave lists of differing length, some
                        // with a single cell after repeats. Percentages over such small counts
                        // move in large steps.
                        for (int c = 0; c < 2 + f % 4; ++c)
                            m.Cells[size_t(1 + rng() % 6)] = int8_t(rng() % 2 ? 1 : -1);
                        return m;
                    }());
                else if (kind == "tiny matrices")  // lists shorter than the signed cells
                    s.Matrices.push_back(f % 2 ? randomMatrix(8, 40) : FFlat[0].Matrices[0]);
                else  // sizes mixed in one list
                    s.Matrices.push_back(f % 2 ? randomMatrix(32, 150) : FFlat[f % 3].Matrices[0]);
            }
            if (kind == "tiny matrices" && f % 2)
                s.Coefficients = 175;
            sigs.push_back(s);
        }
        // Copies of a few, so that the sizes mixed and tiny sets match too.
        for (int f = 0; f < 6; ++f) {
            // The copy is a separate object, so growing the vector cannot invalidate it. It keeps
            // Master as well, so in folder comparison it cannot pair with its own original.
            TSignatureCopy copy = sigs[size_t(f)];
            copy.Name += QStringLiteral(".copy");
            sigs.push_back(copy);
        }
        for (bool masterOnly : {false, true})
            for (int threshold : {1, 2, 50, 75, 100}) {
                SetMode(rotation, threshold, masterOnly ? smFolderComparison : smStandard);
                TRun literal, fast;
                literal.List = FreshList(sigs);
                fast.List = FreshList(sigs);
                Match(*FFx, literal, TWay::Pairwise);
                Match(*FFx, fast, TWay::Indexed);
                QVERIFY2(MapsText(fast.List) == MapsText(literal.List),
                         qPrintable(QStringLiteral("threshold %1%2").arg(threshold).arg(masterOnly ? " master" : "")));
            }
        ScanEngine().SetScanMode(smStandard);
    }

    // Pairs that share just about the needed number of cells, all of them
    // cells that many other images hold too: the hardest case for an index
    // that only looks at the rare cells of each image.
    void borderlineOverlaps_data()
    {
        QTest::addColumn<bool>("rotation");
        QTest::newRow("flat") << false;
        QTest::newRow("rotation") << true;
    }
    void borderlineOverlaps()
    {
        QFETCH(bool, rotation);
        SetMode(rotation, 75, smStandard);
        const int m = ScanEngine().CoefficientCount(); // 175 for 64 x 64
        // With 175 coefficients this is 131, the borderline that the overlaps below are built
        // around.
        const int need = RequiredMatches(m, 75);
        std::mt19937 rng(99);
        // Cells 1..399 are common, 400.. rare.
        auto signedCell = [&](int cell) { return std::pair<int, int>{cell, rng() % 2 ? 1 : -1}; };
        // Signs are drawn once for each common cell, so two images that hold the same common cell
        // also agree on its sign.
        std::vector<std::pair<int, int>> common;
        for (int c = 1; c < 400; ++c)
            common.push_back(signedCell(c));
        std::vector<TSignatureCopy> sigs;
        // 40 background images of 175 cells out of 399 share about 77 with each other on average,
        // well below 131. They make the common cells frequent without adding matches of their own.
        for (int f = 0; f < 40; ++f) {
            auto cells = common;
            std::shuffle(cells.begin(), cells.end(), rng);
            cells.resize(size_t(m));
            sigs.push_back(FromCells(QStringLiteral("/f/%1.png").arg(f, 2, 10, QLatin1Char('0')), cells, rotation ? 4 : 1));
        }
        int rare = 400;
        for (int p = 0; p < 24; ++p) {
            // Overlaps run from 128 to 133, so with 131 needed, p % 6 of 3, 4 and 5 match. That is
            // 12 of the 24 pairs, the least count checked at the end.
            const int overlap = need - 3 + p % 6;
            auto shared = common;
            std::shuffle(shared.begin(), shared.end(), rng);
            shared.resize(size_t(overlap));
            auto a = shared, b = shared;
            // Padding takes cells used by no other image, so the overlap of a and b stays exactly
            // as chosen. The counter ends at 2536, still inside the range FromCells maps without
            // collisions.
            while (int(a.size()) < m)
                a.push_back(signedCell(rare++));
            while (int(b.size()) < m)
                b.push_back(signedCell(rare++));
            sigs.push_back(FromCells(QStringLiteral("/p/%1a.png").arg(p, 2, 10, QLatin1Char('0')), a, rotation ? 4 : 1));
            sigs.push_back(FromCells(QStringLiteral("/p/%1b.png").arg(p, 2, 10, QLatin1Char('0')), b, rotation ? 4 : 1));
        }
        TRun literal, fast;
        literal.List = FreshList(sigs);
        fast.List = FreshList(sigs);
        Match(*FFx, literal, TWay::Pairwise);
        Match(*FFx, fast, TWay::Indexed);
        QVERIFY(PairCount(literal.List) >= 12);
        QCOMPARE(MapsText(fast.List), MapsText(literal.List));
    }

    // Lists of more than one slab of the index (512 images): pairs whose
    // images lie in different slabs, on both sides of each border and at
    // the first and last places, sharing from 3 fewer to 2 more cells than
    // needed, all of them cells that hundreds of other images hold too,
    // among images that share many cells with each other but never enough.
    void indexedEqualsPairwiseAcrossSlabs_data()
    {
        QTest::addColumn<bool>("rotation");
        QTest::addColumn<bool>("masterOnly");
        QTest::newRow("flat") << false << false;
        QTest::newRow("rotation") << true << false;
        QTest::newRow("folder comparison") << false << true;
    }
    void indexedEqualsPairwiseAcrossSlabs()
    {
        QFETCH(bool, rotation);
        QFETCH(bool, masterOnly);
        SetMode(rotation, 75, masterOnly ? smFolderComparison : smStandard);
        const int m = ScanEngine().CoefficientCount();
        const int need = RequiredMatches(m, 75);
        std::mt19937 rng(512);
        auto signedCell = [&](int cell) { return std::pair<int, int>{cell, rng() % 2 ? 1 : -1}; };
        std::vector<std::pair<int, int>> common;
        for (int c = 1; c <= 500; ++c)
            common.push_back(signedCell(c));
        // 1300 images fill two slabs of 512 and part of a third: 0 to 511, 512 to 1023 and 1024 to
        // 1299. Two images share about 61 of the 500 common cells on average.
        constexpr int kImages = 1300;
        std::vector<std::vector<std::pair<int, int>>> cells(kImages);
        for (auto &c : cells) {
            c = common;
            std::shuffle(c.begin(), c.end(), rng);
            c.resize(size_t(m));
        }
        // The two places of each pair, and how many cells more than needed
        // they share (below 0: they do not match).
        struct TPair {
            int First, Second, Extra;
        };
        // No place may occur twice, since a later pair would overwrite the cells of an earlier
        // one. Ten pairs have an Extra of 0 or more and must match; the other four fall 1 to 3
        // cells short. An Extra of m - need makes both images equal, with 175 shared cells and no
        // padding.
        const TPair pairs[] = {{2, 5, 0},        {511, 512, 0},     {510, 513, -1},   {3, 800, 0},
                               {600, 601, 0},    {1023, 1024, 0},   {1022, 1025, 1},  {520, 1290, -3},
                               {0, 1299, 2},     {1030, 1031, 1},   {1100, 1298, 0},  {900, 1297, -2},
                               {1, 1296, m - need}, {700, 1200, -1}};
        int rare = 501;
        for (const TPair &p : pairs) {
            auto shared = common;
            std::shuffle(shared.begin(), shared.end(), rng);
            shared.resize(size_t(need + p.Extra));
            auto a = shared, b = shared;
            while (int(a.size()) < m)
                a.push_back(signedCell(rare++));
            while (int(b.size()) < m)
                b.push_back(signedCell(rare++));
            cells[size_t(p.First)] = a;
            cells[size_t(p.Second)] = b;
        }
        std::vector<TSignatureCopy> sigs;
        for (int f = 0; f < kImages; ++f) {
            sigs.push_back(FromCells(QStringLiteral("/s/%1.png").arg(f, 4, 10, QLatin1Char('0')), cells[size_t(f)],
                                     rotation ? 4 : 1));
            // Sides follow the parity of the place, so a pair survives folder comparison if one
            // place is even and the other odd. Of the ten matching pairs, 1100 and 1298 alone fall
            // on one side.
            sigs.back().Master = f % 2 == 0;
        }
        TRun literal, fast;
        literal.List = FreshList(sigs);
        fast.List = FreshList(sigs);
        Match(*FFx, literal, TWay::Pairwise);
        Match(*FFx, fast, TWay::Indexed);
        ScanEngine().SetScanMode(smStandard);
        QVERIFY2(PairCount(literal.List) >= (masterOnly ? 5 : 10), qPrintable(QString::number(PairCount(literal.List))));
        QCOMPARE(MapsText(fast.List), MapsText(literal.List));
    }

    void identicalImagesMakeOnePair_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("indexed") << int(TWay::Indexed);
        QTest::newRow("pairwise") << int(TWay::Pairwise);
    }
    void identicalImagesMakeOnePair()
    {
        QFETCH(int, way);
        SetMode(false, 75, smStandard);
        TSignatureCopy a = FFlat[0], b = FFlat[0];
        a.Name = QStringLiteral("/x/a.png");
        b.Name = QStringLiteral("/x/b.png");
        TRun run;
        run.List = FreshList({a, b});
        Match(*FFx, run, TWay(way));
        QCOMPARE(MapsText(run.List), (QStringList{"/x/a.png: /x/b.png=100", "/x/b.png: /x/a.png=100"}));
        // One pair counts two duplicates, one for each image in it. Current ends at 1 and the path
        // at a.png because the list is worked through from its end.
        QCOMPARE(run.Stats.Duplicates, 2);
        QCOMPARE(run.Stats.Current, 1);
        QCOMPARE(run.Stats.StatusText, QStringLiteral("Analyzing (1 of 2): at least 1 matches found"));
        QCOMPARE(run.Stats.CurrentPath, QStringLiteral("/x/a.png"));
        QCOMPARE(static_cast<TSizedFile *>(run.List[0]->File().get())->Prepared, 1);
        const QString log = LogText();
        // Earlier rows write the same lines to this log, so the search starts from the last entry
        // for b.png. The entry for a.png must come after it, which confirms the order from the
        // end.
        const qsizetype second = log.lastIndexOf(QStringLiteral("[Info]: Analyzing /x/b.png\n"));
        QVERIFY(second >= 0);
        QVERIFY(log.indexOf(QStringLiteral("[Info]: Analyzing /x/a.png\n"), second) > second);
    }

    void sameSideIsNeverPairedInFolderComparison_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("indexed") << int(TWay::Indexed);
        QTest::newRow("pairwise") << int(TWay::Pairwise);
    }
    void sameSideIsNeverPairedInFolderComparison()
    {
        QFETCH(int, way);
        SetMode(false, 75, smFolderComparison);
        std::vector<TSignatureCopy> sigs;
        for (const char *name : {"/s/1.png", "/s/2.png", "/t/1.png", "/t/2.png"}) {
            TSignatureCopy s = FFlat[3];
            s.Name = QString::fromLatin1(name);
            s.Master = s.Name.startsWith(QStringLiteral("/s/"));
            sigs.push_back(s);
        }
        TRun run;
        run.List = FreshList(sigs);
        Match(*FFx, run, TWay(way));
        ScanEngine().SetScanMode(smStandard);
        // Four equal signatures would give six pairs; the two within /s/ and within /t/ are left
        // out. Partners with equal scores are expected with the later image first.
        QCOMPARE(MapsText(run.List), (QStringList{"/s/1.png: /t/2.png=100 /t/1.png=100",
                                                  "/s/2.png: /t/2.png=100 /t/1.png=100",
                                                  "/t/1.png: /s/2.png=100 /s/1.png=100",
                                                  "/t/2.png: /s/2.png=100 /s/1.png=100"}));
    }

    void rotatedCopyNeedsRotation()
    {
        std::mt19937 rng(7);
        const QImage base = RandomSurface(rng, 64);
        FFx->Surfaces["/r/a.png"] = base;
        // Kind 4 is a variant that matches its base with rotation on and not with it off, as the
        // counts below require.
        FFx->Surfaces["/r/b.png"] = Variant(base, 4, rng);
        for (bool rotation : {false, true}) {
            SetMode(rotation, 75, smStandard);
            const auto sigs = Process(*FFx, {{"/r/a.png", false}, {"/r/b.png", false}});
            TRun fast, literal;
            fast.List = FreshList(sigs);
            literal.List = FreshList(sigs);
            Match(*FFx, fast, TWay::Indexed);
            Match(*FFx, literal, TWay::Pairwise);
            QCOMPARE(PairCount(fast.List), rotation ? 1 : 0);
            QCOMPARE(MapsText(fast.List), MapsText(literal.List));
        }
    }

    // Images without a signature (too small to analyse) and an image whose
    // turn fails sit among matching ones.
    void unusableImages_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("indexed") << int(TWay::Indexed);
        QTest::newRow("pairwise") << int(TWay::Pairwise);
    }
    void unusableImages()
    {
        QFETCH(int, way);
        SetMode(false, 75, smStandard);
        std::vector<TSignatureCopy> sigs;
        for (int i = 0; i < 6; ++i) {
            TSignatureCopy s = FFlat[5];
            s.Name = QStringLiteral("/u/%1.png").arg(i);
            // Cleared matrices stand for an image without a signature. Its line in the expected
            // text has a name and no partners.
            if (i == 1 || i == 4)
                s.Matrices.clear();
            sigs.push_back(s);
        }
        TRun run;
        run.List = FreshList(sigs);
        // The hook runs when this file's own turn comes. The exception must stay within that turn,
        // so the images after it are still matched.
        static_cast<TSizedFile *>(run.List[5]->File().get())->OnPrepare = [] {
            throw std::runtime_error("the file object failed");
        };
        Match(*FFx, run, TWay(way));
        // The failing image still serves as an earlier image through its
        // lists; on its own turn it fails and is logged.
        QCOMPARE(MapsText(run.List),
                 (QStringList{"/u/0.png: /u/3.png=100 /u/2.png=100", "/u/1.png:",
                              "/u/2.png: /u/3.png=100 /u/0.png=100", "/u/3.png: /u/2.png=100 /u/0.png=100",
                              "/u/4.png:", "/u/5.png:"}));
        // Images 0, 2 and 3 match one another and count once each.
        QCOMPARE(run.Stats.Duplicates, 3);
        QVERIFY(LogText().contains(
            QStringLiteral("[Error]: Failed to process current item while analyzing results\n")));
    }

    // Stopping while matching keeps the pairs found so far, and grouping
    // still runs over them.
    void cancelKeepsPairsFoundSoFar_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("indexed") << int(TWay::Indexed);
        QTest::newRow("pairwise") << int(TWay::Pairwise);
    }
    void cancelKeepsPairsFoundSoFar()
    {
        QFETCH(int, way);
        SetMode(false, 75, smStandard);
        std::vector<TSignatureCopy> sigs;
        for (int i = 0; i < 6; ++i) {
            // Two groups of three equal signatures, 0 to 2 and 3 to 5, which do not match each
            // other.
            TSignatureCopy s = FFlat[i < 3 ? 10 : 20];
            s.Name = QStringLiteral("/c/%1.png").arg(i);
            sigs.push_back(s);
        }
        TRun run;
        run.List = FreshList(sigs);
        auto *last = static_cast<TSizedFile *>(run.List.back()->File().get());
        // The last image has its turn first, so the stop arrives at the very start. Its own pairs
        // with 3 and 4 are still kept, but 3 with 4 would be found on a later turn and is missing,
        // as are the pairs among 0 to 2.
        last->OnPrepare = [] { ScanEngine().Stop(); };
        Match(*FFx, run, TWay(way));
        TScanEngineTest::SetStatus(ssIdle);
        QCOMPARE(MapsText(run.List), (QStringList{"/c/0.png:", "/c/1.png:", "/c/2.png:", "/c/3.png: /c/5.png=100",
                                                  "/c/4.png: /c/5.png=100", "/c/5.png: /c/4.png=100 /c/3.png=100"}));
        // Grouping is tried with the status a stopped scan ends in. The status goes back to ssIdle
        // before the checks, so that a failure does not leave the engine canceled for later tests.
        TScanEngineTest::SetStatus(ssCanceled);
        TGroups groups;
        auto &[files, pairs] = groups;
        FFx->Scanner->CreateGroups(run.List, files, pairs, run.Stats, run.Lock);
        TScanEngineTest::SetStatus(ssIdle);
        // Files 3, 4 and 5 form the result, joined by the two pairs that were found.
        QCOMPARE(files.size(), size_t(3));
        QCOMPARE(pairs.size(), size_t(2));
    }

    // Two runs over the same files, each from another input order, give the
    // same maps and the same groups.
    void runsAreIdentical()
    {
        SetMode(false, 60, smStandard);
        QStringList results;
        for (int run = 0; run < 2; ++run) {
            TRun r;
            r.List = FreshList(FFlat);
            // The seeds 1 and 2 give two different input orders.
            std::mt19937 rng(run + 1);
            std::shuffle(r.List.begin(), r.List.end(), rng);
            // A stable sort keeps equal items in their shuffled order. If CompareProcessedImages
            // left two files tied, the two runs would differ and the test would show it.
            std::stable_sort(r.List.begin(), r.List.end(), [](const TImageDataPtr &a, const TImageDataPtr &b) {
                return CompareProcessedImages(*a, *b) < 0;
            });
            // One run uses a single thread and the other eight, so the result must depend neither
            // on input order nor on thread timing.
            MatchingThreadCount = run == 0 ? 1 : 8;
            Match(*FFx, r, TWay::Indexed);
            QString text = MapsText(r.List).join('\n');
            TGroups groups;
            auto &[files, pairs] = groups;
            FFx->Scanner->CreateGroups(r.List, files, pairs, r.Stats, r.Lock);
            for (const IFilePtr &f : files)
                text += f->GetFileName() + QLatin1Char(' ');
            for (const auto &[o, d] : pairs)
                text += o->GetFileName() + QLatin1Char('>') + d->GetFileName() + QLatin1Char(' ');
            // Without a pair the texts would agree on empty groups and prove little.
            QVERIFY(!pairs.empty());
            results << text;
        }
        MatchingThreadCount = 0;
        QCOMPARE(results[1], results[0]);
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is declared in this source
// file and not in a header.
QF_TEST_GUILESS_MAIN(TestMatching)
#include "tst_Matching.moc"
