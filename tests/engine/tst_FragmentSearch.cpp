/*
 * Checks a sliding-window hash search against a plain reference that copies a window out of the
 * picture, reduces it to 32 x 32 and hashes it. TestPicture supplies seeded pictures and
 * PlainWindowHash the reference value, and the two ways are compared over many window shapes. The
 * other tests pin the binning and rounding, the score that belongs to a hash distance, and the
 * ways FindFirstHit can end: with a score, with 0 after a full pass, or with no value when it is
 * stopped.
 */
#include "engine/uFragmentSearch.h"
#include "engine/uImageSignature.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <QRandomGenerator>

namespace {

// A picture with structure at several scales (gradient, shapes, noise) and
// a flat area, where hash coefficients tie with their mean.
QImage TestPicture(int w, int h, quint32 seed)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // The fixed seed makes a failing window reproducible from one run to the next.
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(40));
            // One draw of 0 to 39 shifts all three channels, and the modulo keeps them in a byte:
            // at x = 89 of 90 the red value 252 + 39 = 291 wraps to 35.
            img.setPixel(x, y, qRgb((x * 255 / w + n) % 256, (y * 255 / h + n) % 256, (x * y / 7 + n) % 256));
        }
    QPainter p(&img);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor::fromRgb(rng.generate() | 0xFF000000u));
        p.drawEllipse(int(rng.bounded(w)), int(rng.bounded(h)), 5 + int(rng.bounded(w / 2)),
                      5 + int(rng.bounded(h / 2)));
    }
    // Painted last, so that no ellipse can cover the flat area; a 90 x 70 picture gets 18 x 17
    // grey pixels.
    p.fillRect(0, 0, w / 5, h / 4, QColor(128, 128, 128));
    return img;
}

// The plain computation the search must reproduce: copy the window, bin it
// down, hash it.
uint64_t PlainWindowHash(const QImage &img, int x, int y, int w, int h)
{
    return ComputeDctHash(ResampleForHash(img.copy(x, y, w, h)));
}

} // namespace

class TestFragmentSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyWindowHashEqualsThePlainComputation_data()
    {
        QTest::addColumn<int>("imageW");
        QTest::addColumn<int>("imageH");
        QTest::addColumn<int>("winW");
        QTest::addColumn<int>("winH");
        // 37 and 45 pixels do not divide evenly by 32, so some hash pixels cover one source pixel
        // and others two.
        QTest::newRow("two cell sizes each way") << 90 << 70 << 37 << 45;
        QTest::newRow("exact multiple of 32") << 80 << 70 << 64 << 32;
        // Fewer than 32 pixels each way: neighbouring hash pixels have to share a source pixel.
        QTest::newRow("smaller than the hash") << 40 << 30 << 20 << 10;
        QTest::newRow("one pixel") << 12 << 9 << 1 << 1;
        QTest::newRow("full width") << 75 << 60 << 75 << 33;
        // Leaves exactly one position, (0, 0), for the window.
        QTest::newRow("full image") << 75 << 60 << 75 << 60;
    }
    void everyWindowHashEqualsThePlainComputation()
    {
        QFETCH(int, imageW);
        QFETCH(int, imageH);
        QFETCH(int, winW);
        QFETCH(int, winH);
        const QImage img = TestPicture(imageW, imageH, 7);
        TFragmentWindowSearch search(img, winW, winH);
        // Counts positions, not pixels: a 37 wide window in a 90 wide picture has 90 - 37 + 1 = 54
        // left edges.
        QCOMPARE(search.Columns(), imageW - winW + 1);
        QCOMPARE(search.Rows(), imageH - winH + 1);
        // Ends at the first window that differs and reports its position, rather than a bare pair
        // of hashes.
        for (int x = 0; x < search.Columns(); ++x)
            for (int y = 0; y < search.Rows(); ++y)
                if (search.HashAt(x, y) != PlainWindowHash(img, x, y, winW, winH))
                    QFAIL(qPrintable(QStringLiteral("window (%1, %2) differs").arg(x).arg(y)));
    }

    void otherPixelFormatsHashAsTheirSurface()
    {
        // Both sides get the same RGB888 picture, so the search has to read a format with three
        // bytes per pixel as the reference does.
        const QImage img = TestPicture(50, 40, 3).convertToFormat(QImage::Format_RGB888);
        TFragmentWindowSearch search(img, 40, 33);
        QCOMPARE(search.HashAt(5, 4), PlainWindowHash(img, 5, 4, 40, 33));
    }

    void binningAveragesWholePixelsRoundingHalvesToEven()
    {
        // 64 x 32: every hash pixel is the mean of two horizontal neighbours.
        QImage region(64, 32, QImage::Format_ARGB32_Premultiplied);
        // Black everywhere else, so a mean that took in a wrong neighbour would show.
        region.fill(qRgb(0, 0, 0));
        region.setPixel(0, 0, qRgb(1, 2, 10));
        region.setPixel(1, 0, qRgb(2, 3, 13)); // means 1.5 -> 2, 2.5 -> 2, 11.5 -> 12
        region.setPixel(62, 31, qRgb(200, 100, 7));
        region.setPixel(63, 31, qRgb(201, 100, 8)); // 200.5 -> 200, 100, 7.5 -> 8
        const QImage small = ResampleForHash(region);
        QCOMPARE(small.size(), QSize(32, 32));
        QCOMPARE(small.pixel(0, 0), qRgb(2, 2, 12));
        QCOMPARE(small.pixel(31, 31), qRgb(200, 100, 8));
        // Covers source pixels 2 and 3, which are black: nothing may leak in from pixels 0 and 1.
        QCOMPARE(small.pixel(1, 0), qRgb(0, 0, 0));

        // Smaller than 32: each hash pixel takes one source pixel.
        QImage tiny(2, 1, QImage::Format_ARGB32_Premultiplied);
        tiny.setPixel(0, 0, qRgb(10, 0, 0));
        tiny.setPixel(1, 0, qRgb(20, 0, 0));
        const QImage up = ResampleForHash(tiny);
        // Two source pixels spread over 32 columns, so columns 0 to 15 take the left one and 16 to
        // 31 the right one. The single source row serves rows 0 and 31 alike.
        QCOMPARE(up.pixel(15, 31), qRgb(10, 0, 0));
        QCOMPARE(up.pixel(16, 0), qRgb(20, 0, 0));

        // A null image gives a null sample and hash 0 instead of failing.
        QVERIFY(ResampleForHash(QImage()).isNull());
        QCOMPARE(ComputeRegionHash(QImage()), uint64_t(0));
    }

    void scoreFollowsHashDistance_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("score");
        // The index is the number of differing bits: 9 still scores 65, while 10 and 11 score 0.
        const int scores[] = {100, 95, 90, 87, 83, 80, 77, 75, 70, 65, 0, 0};
        for (int d = 0; d < 12; ++d)
            QTest::addRow("%d", d) << d << scores[d];
        // The largest distance two 64-bit hashes can have.
        QTest::newRow("64") << 64 << 0;
    }
    void scoreFollowsHashDistance()
    {
        QFETCH(int, distance);
        QFETCH(int, score);
        QCOMPARE(FragmentScoreForDistance(distance), score);
    }

    void findsTheRegionWhereItWasCut()
    {
        const QImage img = TestPicture(120, 90, 11);
        const QImage region = img.copy(70, 50, 50, 40); // touches the bottom-right corner
        const uint64_t source = ComputeRegionHash(region);
        TFragmentWindowSearch search(img, 50, 40);
        QCOMPARE(search.HashAt(70, 50), source);
        int columns = 0;
        // The first callback is asked whether to go on, the second reports progress by column.
        const std::optional<int> score = search.FindFirstHit(source, [] { return true; }, [&] { ++columns; });
        QVERIFY(score.has_value());
        // 65 is the lowest score above 0. An exact 100 is not required, because a similar window
        // met earlier may end the search.
        QVERIFY(*score >= 65);
        // There are 71 columns and the cut lies in the last, index 70. At most the 70 before it
        // may have been reported when the hit is found.
        QVERIFY(columns <= 70);
    }

    void noHitVisitsEveryColumnAndScoresZero()
    {
        const QImage img = TestPicture(60, 50, 5);
        TFragmentWindowSearch search(img, 30, 20);
        // A hash no window of a natural picture has: far from every window.
        uint64_t far = 0;
        int best = 64;
        for (uint64_t candidate : {0x5555555555555555ull, 0xAAAAAAAAAAAAAAAAull, 0x0F0F0F0F0F0F0F0Full}) {
            int nearest = 64;
            for (int x = 0; x < search.Columns(); ++x)
                for (int y = 0; y < search.Rows(); ++y)
                    nearest = std::min(nearest, HashDistance(search.HashAt(x, y), candidate));
            // A distance of 10 or more scores 0, so no window can count as a hit for such a
            // candidate.
            if (nearest >= 10) {
                far = candidate;
                best = nearest;
                break;
            }
        }
        QVERIFY2(best >= 10, "no test hash far from every window");
        int columns = 0;
        // A full pass without a hit returns the value 0; an empty optional is reserved for a
        // search that was stopped.
        QCOMPARE(search.FindFirstHit(far, [] { return true; }, [&] { ++columns; }), std::optional<int>(0));
        QCOMPARE(columns, search.Columns());
    }

    void stopsWhenToldTo()
    {
        const QImage img = TestPicture(60, 50, 5);
        TFragmentWindowSearch search(img, 30, 20);
        int asked = 0;
        // Answers true nine times and false on the tenth call, after which the search must not ask
        // again.
        const auto result = search.FindFirstHit(0x5555555555555555ull, [&] { return ++asked < 10; });
        QVERIFY(!result.has_value());
        QCOMPARE(asked, 10);
    }

    void windowLargerThanImageFindsNothing()
    {
        const QImage img = TestPicture(40, 30, 1);
        // One pixel too wide is enough: 40 - 41 + 1 = 0 columns.
        TFragmentWindowSearch search(img, 41, 10);
        QCOMPARE(search.Columns(), 0);
        QCOMPARE(search.FindFirstHit(0, [] { return true; }), std::optional<int>(0));
        // A picture without pixels ends like a full pass without a hit.
        TFragmentWindowSearch none(QImage(), 10, 10);
        QCOMPARE(none.FindFirstHit(0, [] { return true; }), std::optional<int>(0));
    }
};

QF_TEST_GUILESS_MAIN(TestFragmentSearch)
#include "tst_FragmentSearch.moc"
