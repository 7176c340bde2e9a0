// A real standard scan through the benchmark program over a generated
// folder: near-duplicates are grouped under the right originals, everything
// that must not take part stays out, and two runs give the same result.
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>

#include <unistd.h>

namespace {

// The seed fixes the whole sequence of random values, so equal arguments give the same picture on
// each run. The exact similarities checked in groupsOriginalsAndTotals() depend on that: one more
// or one fewer draw from rnd shifts all that follow and changes those numbers.
QImage Scene(quint32 seed, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rnd(seed);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor::fromRgb(rnd.generate() | 0xff000000));
    g.setColorAt(1, QColor::fromRgb(rnd.generate() | 0xff000000));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromRgb(rnd.generate() | 0xff000000));
        // bounded() excludes its limit, so at 800 x 600 a shape is 20 to 285 wide and 20 to 219
        // high. In the 5 x 5 scene shapes are larger than the image and get clipped.
        const QRect r(rnd.bounded(w), rnd.bounded(h), 20 + rnd.bounded(w / 3), 20 + rnd.bounded(h / 3));
        if (i % 2)
            p.drawEllipse(r);
        else
            p.drawRect(r);
    }
    return img;
}

// Works on its own copy: scanLine() detaches the shared pixels, so the caller's image stays as it
// was. The cast to QRgb needs a 32-bit format, which Scene() provides. Only the upper end is
// clamped (240 + 40 gives 255), so delta must not be negative.
QImage Brightened(QImage img, int delta)
{
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            line[x] = qRgb(qMin(255, qRed(c) + delta), qMin(255, qGreen(c) + delta), qMin(255, qBlue(c) + delta));
        }
    }
    return img;
}

// An empty Summary means that the run failed or timed out.
struct TResult {
    QStringList Pairs; // "similarity original duplicate", engine order
    QMap<QString, QString> Summary;
};

} // namespace

class TestScanEndToEnd : public QObject {
    Q_OBJECT
    QTemporaryDir FRoot;
    QString FBench;

    QString P(const QString &rel) const { return FRoot.path() + QStringLiteral("/photos/") + rel; }
    // The suffix of rel chooses the format. For PNG the quality affects compression only, not the
    // pixels.
    void Save(const QImage &img, const QString &rel, int quality = 90)
    {
        QDir().mkpath(QFileInfo(P(rel)).absolutePath());
        QVERIFY(img.save(P(rel), nullptr, quality));
    }

    // The extra arguments go between the "scan" command and the photo folder, which is passed in
    // every case. A timeout or a non-zero exit code returns an empty result, and the comparisons
    // in the caller then fail.
    TResult Run(const QStringList &extra = {})
    {
        QProcess bench;
        bench.start(FBench, QStringList{QStringLiteral("scan")} + extra + QStringList{FRoot.path() + "/photos"});
        TResult r;
        if (!bench.waitForFinished(120000) || bench.exitCode() != 0) {
            qWarning() << bench.readAllStandardError();
            return r;
        }
        const QStringList lines = QString::fromUtf8(bench.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList f = line.split('\t');
            // "pair", "97", A and B, separated by tabs, become "97 A B".
            if (f[0] == QLatin1String("pair") && f.size() == 4)
                r.Pairs << f.mid(1).join(' ');
            else if (f[0] == QLatin1String("summary"))
                for (const QString &kv : f.mid(1))
                    r.Summary[kv.section('=', 0, 0)] = kv.section('=', 1);
        }
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        FBench = qEnvironmentVariable("QF_BINARY_DIR") + QStringLiteral("/bench/quillfen-bench");
        // A skip here skips all the tests of the class.
        if (!QFile::exists(FBench))
            QSKIP("quillfen-bench not built");
        const QImage a = Scene(11, 800, 600), b = Scene(22, 640, 480), c = Scene(33, 800, 600);
        // The largest and least compressed of the four variants of this scene, and the one
        // expected as their original.
        Save(a, QStringLiteral("a.jpg"), 95);
        Save(a.scaled(400, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), QStringLiteral("a_small.jpg"));
        Save(a, QStringLiteral("a_q30.jpg"), 30);
        Save(Brightened(a, 40).scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
             QStringLiteral("sub/a_bright.jpg"));
        Save(b, QStringLiteral("b.png"));
        Save(b.convertToFormat(QImage::Format_Grayscale8).scaled(480, 360), QStringLiteral("b_grey.jpg"));
        Save(c, QStringLiteral("c.jpg"));
        // The same pixels as b.png, so listing this file would show up as an extra pair.
        Save(b, QStringLiteral(".hidden.jpg"));
        Save(Scene(44, 5, 5), QStringLiteral("tiny.png"));
        qftest::WriteFile(P(QStringLiteral("broken.jpg")), QByteArray("\xff\xd8\xff\xe0 not really a jpeg", 24));
        // A second name for the same file, not a copy. The sub folder already exists because
        // a_bright.jpg was saved into it.
        QCOMPARE(::link(QFile::encodeName(P("b.png")).constData(), QFile::encodeName(P("sub/b_link.png")).constData()),
                 0);
        // Leads back to the folder being scanned, so following it would meet the same photos
        // again.
        QVERIFY(QFile::link(FRoot.path() + QStringLiteral("/photos"), P(QStringLiteral("sub/loop"))));
    }

    void groupsOriginalsAndTotals()
    {
        const TResult first = Run();
        QVERIFY(!first.Summary.isEmpty());
        QCOMPARE(first.Summary.value("files"), QStringLiteral("9"));
        QCOMPARE(first.Summary.value("valid"), QStringLiteral("8"));
        QCOMPARE(first.Summary.value("pairs"), QStringLiteral("4"));
        // Three pairs belong to a.jpg and one to b.png; c.jpg matches nothing.
        QCOMPARE(first.Summary.value("groups"), QStringLiteral("2"));

        QMap<QString, QString> originalOf;
        // Above the highest possible similarity, so the first pair passes the order check.
        int last = 101;
        for (const QString &pair : first.Pairs) {
            // Splitting at spaces relies on paths without any, including that of the temporary
            // folder.
            const QStringList f = pair.split(' ');
            const int similarity = f[0].toInt();
            QVERIFY2(similarity >= 75 && similarity <= 100, qPrintable(pair));
            QVERIFY(similarity <= last); // most similar first
            last = similarity;
            originalOf[f[2]] = f[1];
        }
        const QMap<QString, QString> expected = {
            {P("a_small.jpg"), P("a.jpg")},
            {P("a_q30.jpg"), P("a.jpg")},
            {P("sub/a_bright.jpg"), P("a.jpg")},
            {P("b_grey.jpg"), P("b.png")},
        };
        // Independent of order and score, so a failure here means wrong grouping, not just a
        // changed similarity.
        QCOMPARE(originalOf, expected);
        // The generated images are the same on every run, and so are their
        // signatures: the similarities are exact.
        const QStringList pairs = {
            QStringLiteral("97 ") + P("a.jpg") + ' ' + P("a_q30.jpg"),
            QStringLiteral("97 ") + P("a.jpg") + ' ' + P("sub/a_bright.jpg"),
            QStringLiteral("96 ") + P("a.jpg") + ' ' + P("a_small.jpg"),
            QStringLiteral("85 ") + P("b.png") + ' ' + P("b_grey.jpg"),
        };
        QCOMPARE(first.Pairs, pairs);

        // The same files give the same pairs, in the same order.
        const TResult second = Run();
        QCOMPARE(second.Pairs, first.Pairs);
        for (const char *key : {"files", "valid", "pairs", "groups"})
            QCOMPARE(second.Summary.value(key), first.Summary.value(key));
    }

    void savedListRoad()
    {
        // An imported scan: the listed paths only, no file filter; a second
        // name of a listed file is dropped.
        const QString list = FRoot.path() + QStringLiteral("/list.txt");
        // The list lies beside the photos folder, not in it, so it never becomes part of the
        // scanned tree.
        qftest::WriteFile(list, (P("a.jpg") + '\n' + P("a_q30.jpg") + '\n' + P("sub/loop/a.jpg") + '\n' +
                                 P("c.jpg") + '\n' + P("missing.jpg") + '\n')
                                    .toUtf8());
        const TResult r = Run({QStringLiteral("--list"), list});
        // Of five listed paths, sub/loop/a.jpg is a.jpg again and missing.jpg does not exist,
        // which leaves three.
        QCOMPARE(r.Summary.value("files"), QStringLiteral("3"));
        // Must come before the access to Pairs[0], as a failed comparison leaves the test.
        QCOMPARE(r.Pairs.size(), 1);
        QVERIFY(r.Pairs[0].endsWith(P("a.jpg") + ' ' + P("a_q30.jpg")));
    }
};

QF_TEST_GUI_MAIN(TestScanEndToEnd)
#include "tst_ScanEndToEnd.moc"
