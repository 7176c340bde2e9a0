// Folder comparison and fragment search as the benchmark program runs them
// over generated photos: the command line of each mode, the pairs and the
// summary line.
#include "support/PhotoFixture.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>

namespace {

struct TResult {
    int ExitCode = -1;
    QStringList Pairs; // "original duplicate" as paths below the root
    QStringList SummaryFields;
    QMap<QString, QString> Summary;
    QString Errors;
};

} // namespace

class TestScanModesEndToEnd : public QObject {
    Q_OBJECT
    QTemporaryDir FRoot;
    QString FBench;

    QString P(const QString &rel) const { return FRoot.path() + QLatin1Char('/') + rel; }

    TResult Run(const QStringList &args)
    {
        QProcess bench;
        bench.start(FBench, QStringList{QStringLiteral("scan")} + args);
        TResult r;
        if (!bench.waitForFinished(180000))
            return r;
        r.ExitCode = bench.exitCode();
        r.Errors = QString::fromUtf8(bench.readAllStandardError());
        const int cut = int(FRoot.path().size()) + 1;
        for (const QString &line : QString::fromUtf8(bench.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split('\t');
            if (f[0] == QLatin1String("pair") && f.size() == 4) {
                r.Pairs << f[2].mid(cut) + ' ' + f[3].mid(cut);
            } else if (f[0] == QLatin1String("summary")) {
                for (const QString &kv : f.mid(1)) {
                    r.SummaryFields << kv.section('=', 0, 0);
                    r.Summary[kv.section('=', 0, 0)] = kv.section('=', 1);
                }
            }
        }
        r.Pairs.sort();
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        FBench = qEnvironmentVariable("QF_BINARY_DIR") + QStringLiteral("/bench/quillfen-bench");
        if (!QFile::exists(FBench))
            QSKIP("quillfen-bench not built");
        using namespace qftest;
        const QSize size(640, 480);
        SavePhoto(GeneratedPhoto(size, 31), P("src/a.jpg"));
        SavePhoto(GeneratedPhoto(size, 32), P("src/b.png"));
        Recompressed(P("src/a.jpg"), P("src/a-twin.jpg"), 70);
        Recompressed(P("src/a.jpg"), P("tgt/a-copy.jpg"), 50);
        SavePhoto(GeneratedPhoto(size, 33), P("tgt/c.jpg"));
        Recompressed(P("tgt/c.jpg"), P("tgt/c-twin.jpg"), 70);
        SavePhoto(GeneratedPhoto(size, 34), P("tgt/d.jpg"));
    }

    void folderComparison()
    {
        const TResult r = Run({"--mode", "folder-comparison", P("src"), "--targets", P("tgt")});
        QCOMPARE(r.ExitCode, 0);
        // a and its twin are both sources: each may claim the copy, but the
        // twins are never paired, nor are c and its twin (both targets).
        QCOMPARE(r.Pairs.size(), 1);
        QVERIFY2(r.Pairs[0] == "src/a.jpg tgt/a-copy.jpg" || r.Pairs[0] == "src/a-twin.jpg tgt/a-copy.jpg",
                 qPrintable(r.Pairs.join('|')));
        QCOMPARE(r.Summary.value("files"), QStringLiteral("7"));
        QVERIFY(!r.Summary.contains("fragment_targets_per_s"));

        QVERIFY(Run({"--mode", "folder-comparison", P("src")}).ExitCode != 0); // no targets
        QVERIFY(Run({P("src"), "--targets", P("tgt")}).ExitCode != 0);        // targets outside a comparison
    }

    void fragmentSearch()
    {
        // A region of a as it is shown at 400 x 300.
        const TResult r = Run({"--mode", "fragment", "--source", P("src/a.jpg"), "--selection",
                               "400x300;120x90;200:150;", P("src"), P("tgt")});
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(r.Pairs, QStringList({"src/a.jpg src/a-twin.jpg", "src/a.jpg tgt/a-copy.jpg"}));
        QCOMPARE(r.Summary.value("files"), QStringLiteral("7"));
        QCOMPARE(r.SummaryFields.last(), QStringLiteral("fragment_targets_per_s"));
        bool ok = false;
        QVERIFY(r.Summary.value("fragment_targets_per_s").toDouble(&ok) > 0);
        QVERIFY(ok);

        const TResult refused = Run({"--mode", "fragment", "--source", P("src/a.jpg"), "--selection",
                                     "400x300;0x90;200:150;", P("tgt")});
        QCOMPARE(refused.ExitCode, 1);
        QVERIFY2(refused.Errors.contains("Please mark the region"), qPrintable(refused.Errors));
        QVERIFY(Run({"--mode", "fragment", P("tgt")}).ExitCode != 0); // no source or selection
    }
};

QF_TEST_GUI_MAIN(TestScanModesEndToEnd)
#include "tst_ScanModesEndToEnd.moc"
