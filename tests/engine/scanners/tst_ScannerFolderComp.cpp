// The folder comparison end to end through the engine: generated photos in
// source and target folders, only source-target pairs reported.
#include "engine/scanners/uScannerRegistry.h"
#include "engine/scanners/uScanners.FolderComp.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.IniFile.h"
#include "support/LogCapture.h"
#include "support/PhotoFixture.h"
#include "support/ScanFolderFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSet>

namespace {

using TPairSet = QSet<QPair<QString, QString>>;

} // namespace

class TestScannerFolderComp : public QObject, private qftest::TScanFolderFixture {
    Q_OBJECT

public:
    TestScannerFolderComp() : TScanFolderFixture(60000) {}

private:

    TScanSettings &Comparison(const QStringList &sources, const QStringList &targets)
    {
        Engine().SetScanMode(smFolderComparison);
        TScanSettings &s = Engine().CurrentScanner().GetScannerSettings();
        Engine().CurrentScanner().SetScannerDefaults();
        s.IncludeList.Clear();
        s.TargetList.Clear();
        for (const QString &f : sources)
            s.IncludeList.Add(Path(f));
        for (const QString &f : targets)
            s.TargetList.Add(Path(f));
        return s;
    }

    // Result pairs as (original, duplicate) paths relative to the root.
    TPairSet Pairs()
    {
        TPairSet pairs;
        const int cut = int(FRoot.path().size()) + 1;
        for (const TFilePair &p : Engine().Pairs())
            pairs.insert({p.first->GetFileName().mid(cut), p.second->GetFileName().mid(cut)});
        return pairs;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qftest::StartTestLog();
        RegisterScanners(Engine());

        // Sources: a, b, and d with its near twin d2 (same side).
        // Targets: copies of a (recompressed) and b (as PNG), and the near
        // twins c and c2 (same side, like each other but like no source).
        using namespace qftest;
        const QSize size(480, 360);
        SavePhoto(GeneratedPhoto(size, 1), Path("src/a.jpg"));
        SavePhoto(GeneratedPhoto(size, 2), Path("src/b.jpg"));
        SavePhoto(GeneratedPhoto(size, 4), Path("src/sub/d.jpg"));
        Recompressed(Path("src/sub/d.jpg"), Path("src/sub/d2.jpg"), 70);
        Recompressed(Path("src/a.jpg"), Path("tgt/a-copy.jpg"), 60);
        SavePhoto(QImage(Path("src/b.jpg")), Path("tgt/deep/b-copy.png"));
        SavePhoto(GeneratedPhoto(size, 3), Path("tgt/c.jpg"));
        Recompressed(Path("tgt/c.jpg"), Path("tgt/c2.jpg"), 70);
    }

    void nameAndOwnSettingsSection()
    {
        TScannerFolderComp comparison;
        QCOMPARE(comparison.GetName(), QStringLiteral("Folder Comparison"));
        QCOMPARE(comparison.GetScannerSettings().ScanModeName(), QStringLiteral("Folder Comparison"));
        // Its settings live apart from those of the standard scan.
        Engine().SetScanMode(smStandard);
        Engine().CurrentScanner().GetScannerSettings().SimilarityThreshold = 81;
        Engine().SetScanMode(smFolderComparison);
        Engine().CurrentScanner().GetScannerSettings().SimilarityThreshold = 93;
        TMemIniFile ini;
        Engine().CurrentScanner().GetScannerSettings().Save(ini);
        Engine().SetScanMode(smStandard);
        Engine().CurrentScanner().GetScannerSettings().Save(ini);
        QCOMPARE(ini.ReadInteger(QStringLiteral("Folder Comparison"), QStringLiteral("SimilarityThreshold"), 0), 93);
        QCOMPARE(ini.ReadInteger(QStringLiteral("Standard scan"), QStringLiteral("SimilarityThreshold"), 0), 81);
    }

    void reportsOnlySourceTargetPairs()
    {
        Comparison({"src"}, {"tgt"});
        RunScan();
        const TPairSet expected = {{"src/a.jpg", "tgt/a-copy.jpg"}, {"src/b.jpg", "tgt/deep/b-copy.png"}};
        QCOMPARE(Pairs(), expected);
        for (const TFilePair &p : Engine().Pairs()) {
            QVERIFY(p.first->GetMaster());
            QVERIFY(!p.second->GetMaster());
        }
        QCOMPARE(Engine().FileStats().TotalScanned, 8);

        // The same photos in one standard scan pair within each side too.
        Engine().SetScanMode(smStandard);
        TScanSettings &s = Engine().CurrentScanner().GetScannerSettings();
        Engine().CurrentScanner().SetScannerDefaults();
        s.IncludeList.Clear();
        s.TargetList.Clear();
        s.IncludeList.Add(Path("src"));
        s.IncludeList.Add(Path("tgt"));
        RunScan();
        QCOMPARE(Engine().Pairs().size(), size_t(4));
    }

    void nestedFoldersEnterEachFileOnce_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<int>("files");
        // Target inside a source folder: its files come in once, as sources.
        QTest::newRow("target inside source") << QStringList{"src"} << QStringList{"src/sub", "tgt"} << 8;
        // Source inside a target folder: its files come in once, as sources.
        QTest::newRow("source inside target") << QStringList{"tgt/deep"} << QStringList{"tgt", "src"} << 8;
        QTest::newRow("same folder on both sides") << QStringList{"tgt"} << QStringList{"tgt"} << 4;
    }
    void nestedFoldersEnterEachFileOnce()
    {
        QFETCH(QStringList, sources);
        QFETCH(QStringList, targets);
        QFETCH(int, files);
        Comparison(sources, targets);
        RunScan();
        QCOMPARE(Engine().FileStats().TotalScanned, files);
        QSet<const IFile *> seen;
        for (const IFilePtr &f : Engine().Files()) {
            QVERIFY2(!seen.contains(f.get()), qPrintable(f->GetFileName()));
            seen.insert(f.get());
        }
        for (const TFilePair &p : Engine().Pairs()) {
            QVERIFY(p.first->GetFileName() != p.second->GetFileName());
            QVERIFY(p.first->GetMaster() && !p.second->GetMaster());
        }
        if (QTest::currentDataTag() == QLatin1String("source inside target")) {
            const TPairSet expected = {{"tgt/deep/b-copy.png", "src/b.jpg"}};
            QCOMPARE(Pairs(), expected);
        }
        if (QTest::currentDataTag() == QLatin1String("same folder on both sides"))
            QVERIFY(Engine().Pairs().empty()); // every file is a source: nothing to compare with
    }
};

QF_TEST_GUILESS_MAIN(TestScannerFolderComp)
#include "tst_ScannerFolderComp.moc"
