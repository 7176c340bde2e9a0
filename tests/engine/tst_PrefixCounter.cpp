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

// The way matching counts, and each way it may take on some processor
// (the AVX-512 one only where this one has it).
using TKernel = bool (*)(const uint64_t *, const uint32_t *, int, int, uint64_t *);
std::vector<std::pair<const char *, TKernel>> Kernels()
{
    std::vector<std::pair<const char *, TKernel>> kernels = {{"chosen", ImagesInAtLeast},
                                                             {"portable", ImagesInAtLeastPortable}};
    if (__builtin_cpu_supports("avx512f"))
        kernels.push_back({"AVX-512", ImagesInAtLeastAvx512});
    return kernels;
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
        for (const auto &[name, kernel] : Kernels()) {
            uint64_t out[kWords] = {};
            const bool some = kernel(slab.Bits.data(), slab.Rows.data(), rows, atLeast, out);
            int reached = 0;
            for (int image = 0; image < kImages; ++image) {
                const bool expected = slab.Counts[size_t(image)] >= atLeast;
                const bool got = (out[image / 64] >> (image % 64)) & 1;
                reached += expected;
                if (got != expected)
                    QFAIL(qPrintable(QStringLiteral("%1 kernel: image %2 set in %3 rows: reported %4")
                                         .arg(QLatin1String(name))
                                         .arg(image)
                                         .arg(slab.Counts[size_t(image)])
                                         .arg(got)));
            }
            QVERIFY2(some == (reached > 0), name);
            if (rows >= atLeast)
                QVERIFY(reached > 0);
        }
    }

    // A slab where no image reaches the overlap, however close some come:
    // the kernels say so, and leave no bit set.
    void reportsWhenNoImageReachesTheOverlap_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("atLeast");
        QTest::newRow("97 rows, 48 needed") << 97 << 48;
        QTest::newRow("20 rows, 1 needed") << 20 << 1;
        QTest::newRow("255 rows, the largest overlap") << 255 << kMaxPrefixOverlap;
    }
    void reportsWhenNoImageReachesTheOverlap()
    {
        QFETCH(int, rows);
        QFETCH(int, atLeast);
        TSlab slab = MakeSlab(rows, atLeast, uint32_t(rows + atLeast));
        // Every image one row short of the overlap (or in none at all).
        std::fill(slab.Bits.begin(), slab.Bits.end(), 0);
        for (int image = 0; image < kImages; ++image)
            for (int k = 0; k < std::min(atLeast - 1, rows) && image % 7 != 0; ++k)
                SetBit(slab, slab.Rows[size_t((k + image) % rows)], image);
        for (const auto &[name, kernel] : Kernels()) {
            uint64_t out[kWords];
            std::fill(std::begin(out), std::end(out), ~uint64_t(0));
            QVERIFY2(!kernel(slab.Bits.data(), slab.Rows.data(), rows, atLeast, out), name);
            for (uint64_t w : out)
                QCOMPARE(w, uint64_t(0));
        }
    }
};

QF_TEST_GUILESS_MAIN(TestPrefixCounter)
#include "tst_PrefixCounter.moc"
