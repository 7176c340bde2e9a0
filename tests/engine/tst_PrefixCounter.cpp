#include "engine/uPrefixCounter.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr int kWords = 8;  // a row: 512 images
constexpr int kImages = 64 * kWords;

// A slab of rows and the images' true counts over the rows a query lists.
struct TSlab {
    std::vector<uint64_t> Bits;
    std::vector<uint32_t> Rows;  // offsets of the query's rows
    std::vector<int> Counts;     // per image, over those rows
};

void SetBit(TSlab &ASlab, uint32_t ARow, int AImage)
{
    ASlab.Bits[ARow + uint32_t(AImage / 64)] |= uint64_t(1) << (AImage % 64);
}

// AListed query rows in a shuffled order among as many rows the query does
// not list (set at random, never to be counted). Each image is set in a
// number of listed rows close to AAtLeast (from 3 below to 3 above), or in
// none, some, or all of them, so that every border is crossed in every
// lane.
TSlab MakeSlab(int AListed, int AAtLeast, uint32_t ASeed)
{
    std::mt19937 rng(ASeed);
    const int total = 2 * AListed + 1;
    TSlab slab;
    slab.Bits.assign(size_t(total) * kWords, 0);
    std::vector<uint32_t> all(static_cast<size_t>(total));
    for (int r = 0; r < total; ++r)
        all[size_t(r)] = uint32_t(r) * kWords;
    std::shuffle(all.begin(), all.end(), rng);
    slab.Rows.assign(all.begin(), all.begin() + AListed);
    for (int r = AListed; r < total; ++r)
        for (int image = 0; image < kImages; ++image)
            if (rng() % 2)
                SetBit(slab, all[size_t(r)], image);
    slab.Counts.assign(kImages, 0);
    for (int image = 0; image < kImages; ++image) {
        int want = 0;
        switch (image % 10) {
        case 0: want = 0; break;
        case 1: want = AListed; break;
        case 2: want = int(rng() % uint32_t(AListed + 1)); break;
        default: want = AAtLeast + image % 10 - 6; break;  // -3 .. +3
        }
        want = std::clamp(want, 0, AListed);
        std::vector<int> order(static_cast<size_t>(AListed));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        for (int k = 0; k < want; ++k)
            SetBit(slab, slab.Rows[size_t(order[size_t(k)])], image);
        slab.Counts[size_t(image)] = want;
    }
    return slab;
}

} // namespace

class TestPrefixCounter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows in and beyond whole groups of sixteen, overlaps of every width of
    // the counter (below 16, each number of planes of weight 16, the
    // largest), and counts that reach the capacity of those planes.
    void reportsTheImagesThatReachTheOverlap_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("atLeast");
        QTest::newRow("one row, one needed") << 1 << 1;
        QTest::newRow("15 rows, 15 needed") << 15 << 15;
        QTest::newRow("16 rows, 16 needed") << 16 << 16;
        QTest::newRow("17 rows, 3 needed") << 17 << 3;
        QTest::newRow("33 rows, 17 needed") << 33 << 17;
        QTest::newRow("58 rows, 16 needed") << 58 << 16;
        QTest::newRow("90 rows, 48 needed") << 90 << 48;
        QTest::newRow("138 rows, 96 needed") << 138 << 96;
        QTest::newRow("70 rows, 31 needed: the weight-16 plane overflows") << 70 << 31;
        QTest::newRow("200 rows, 63 needed: two planes overflow") << 200 << 63;
        QTest::newRow("255 rows, 128 needed") << 255 << 128;
        QTest::newRow("300 rows, the largest overlap") << 300 << kMaxPrefixOverlap;
        QTest::newRow("no row listed") << 0 << 1;
    }
    void reportsTheImagesThatReachTheOverlap()
    {
        QFETCH(int, rows);
        QFETCH(int, atLeast);
        const TSlab slab = MakeSlab(rows, atLeast, uint32_t(rows * 1000 + atLeast));
        uint64_t out[kWords] = {};
        ImagesInAtLeast(slab.Bits.data(), slab.Rows.data(), rows, atLeast, out);
        int reached = 0;
        for (int image = 0; image < kImages; ++image) {
            const bool expected = slab.Counts[size_t(image)] >= atLeast;
            const bool got = (out[image / 64] >> (image % 64)) & 1;
            reached += expected;
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("image %1 set in %2 rows: reported %3")
                                     .arg(image)
                                     .arg(slab.Counts[size_t(image)])
                                     .arg(got)));
        }
        if (rows >= atLeast)
            QVERIFY(reached > 0);
    }
};

QF_TEST_GUILESS_MAIN(TestPrefixCounter)
#include "tst_PrefixCounter.moc"
