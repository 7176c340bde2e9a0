// The file-size limits of step 1 without widgets: how a stored limit shows
// in its controls, what the controls mean in bytes, and the preset slider.
#include "support/TestSupport.h"
#include "ui/uFileSizeLimits.h"

#include <limits>

// Checks the conversions between a stored byte limit, the box that shows it and the preset slider,
// as plain values. BoxOf turns bytes into a check mark, a number and a unit, BytesOf turns such a
// box back into bytes, and PositionOf maps a pair of limits to a slider position. The first tests
// feed these static functions from tables; the later ones drive an object through Load,
// ChoosePreset, EditMin and EditMax and compare its exact limits with its boxes. A limit that is
// off is stored as -1, and units count from 0 for bytes to 3 for GB. The metatype declared here
// lets a TSizeBox be a column of those tables.
Q_DECLARE_METATYPE(TSizeBox)

namespace {

// Typed as qint64 so that products such as 2 * TB are computed in 64 bits; in int they would
// overflow.
constexpr qint64 KB = 1024, MB = 1024 * KB, GB = 1024 * MB, TB = 1024 * GB;
constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();

} // namespace

class TestFileSizeLimits : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedLimitShowsByMagnitude_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("unit");
        QTest::newRow("no limit") << qint64(-1) << false << 0.0 << 0;
        // Not only -1 but other negative values too read as no limit.
        QTest::newRow("other negative") << qint64(-7) << false << 0.0 << 0;
        // Zero is a real limit and stays checked, unlike a negative value.
        QTest::newRow("zero") << qint64(0) << true << 0.0 << 0;
        QTest::newRow("1023 B") << qint64(1023) << true << 1023.0 << 0;
        QTest::newRow("1 KB") << KB << true << 1.0 << 1;
        QTest::newRow("1,536 B") << qint64(1536) << true << 1.5 << 1;
        // 1500 / 1024 is 1.4648, shown with two decimals. The box alone could not give 1500 back,
        // since 1.46 KB is about 1495 bytes.
        QTest::newRow("1,500 B rounded for show") << qint64(1500) << true << 1.46 << 1;
        QTest::newRow("10 MB") << 10 * MB << true << 10.0 << 2;
        // The unit is chosen before the number is rounded: this is 1023.999999 MB, so it shows as
        // 1024 MB and not as 1 GB.
        QTest::newRow("just below 1 GB") << GB - 1 << true << 1024.0 << 2;
        // GB is the last unit, so larger limits only make the number grow past 1024.
        QTest::newRow("2 TiB") << 2 * TB << true << 2048.0 << 3;
        // 2^63 - 1 bytes divided by GB rounds up to 8589934592, and that many GB is 2^63, one more
        // than qint64 holds. The number is therefore held at the unit's cap.
        QTest::newRow("largest") << Int64Max << true << TFileSizeLimits::NumberMaximum(3) << 3;
    }
    void storedLimitShowsByMagnitude()
    {
        QFETCH(qint64, limit);
        QFETCH(bool, checked);
        QFETCH(double, number);
        QFETCH(int, unit);
        const TSizeBox box = TFileSizeLimits::BoxOf(limit);
        QCOMPARE(box.Checked, checked);
        // QCOMPARE allows doubles a tiny relative difference, so 1.46 need not match to the last
        // bit.
        QCOMPARE(box.Number, number);
        QCOMPARE(box.Unit, unit);
        QVERIFY(box.Number <= TFileSizeLimits::NumberMaximum(box.Unit));
    }

    void boxMeansBytes_data()
    {
        QTest::addColumn<TSizeBox>("box");
        QTest::addColumn<qint64>("bytes");
        // The number and unit left in an unchecked box have no say in the result.
        QTest::newRow("unchecked") << TSizeBox{false, 12, 1} << qint64(-1);
        QTest::newRow("0 B") << TSizeBox{true, 0, 0} << qint64(0);
        QTest::newRow("1.5 KB") << TSizeBox{true, 1.5, 1} << qint64(1536);
        QTest::newRow("0.5 MB") << TSizeBox{true, 0.5, 2} << MB / 2;
        QTest::newRow("2048 GB") << TSizeBox{true, 2048, 3} << 2 * TB;
        // Clamped to 0 and not to -1, which would turn a limit that is on into no limit.
        QTest::newRow("negative number") << TSizeBox{true, -5, 1} << qint64(0);
        // Far beyond what a unit can hold: clamped to its cap, never wrapped
        // into a negative (no limit) or small value.
        QTest::newRow("1e15 GB") << TSizeBox{true, 1e15, 3}
                                 << qint64(TFileSizeLimits::NumberMaximum(3)) * GB;
        QTest::newRow("1e15 MB") << TSizeBox{true, 1e15, 2}
                                 << qint64(TFileSizeLimits::NumberMaximum(2)) * MB;
        // The whole part is within the cap but the number is not, so the fraction must be clamped
        // away too.
        QTest::newRow("GB cap with a fraction") << TSizeBox{true, TFileSizeLimits::NumberMaximum(3) + 0.99, 3}
                                                << qint64(TFileSizeLimits::NumberMaximum(3)) * GB;
    }
    void boxMeansBytes()
    {
        QFETCH(TSizeBox, box);
        QFETCH(qint64, bytes);
        QCOMPARE(TFileSizeLimits::BytesOf(box), bytes);
    }

    // In every unit the largest number the box takes still fits: number x
    // unit never overflows.
    void everyUnitsCapFitsInSixtyFourBits()
    {
        for (int unit = 0; unit < TFileSizeLimits::UnitCount; ++unit) {
            const double cap = TFileSizeLimits::NumberMaximum(unit);
            // NumberLimit is a ceiling shared by the units, on top of each unit's own cap.
            QVERIFY(cap <= TFileSizeLimits::NumberLimit);
            const qint64 bytes = TFileSizeLimits::BytesOf({true, cap, unit});
            // A product that wrapped into the sign bit would be negative here.
            QVERIFY2(bytes > 0, qPrintable(QString::number(unit)));
            // Dividing back also catches a product that wrapped to a positive value, or a cap that
            // BytesOf had to reduce.
            QVERIFY(bytes / TFileSizeLimits::UnitFactor(unit) == qint64(cap));
        }
    }

    // A stored limit is what counts: loading shows it and keeps it, also
    // where the controls can only approximate it or it is beyond their range.
    void loadingKeepsStoredLimits_data()
    {
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("max");
        QTest::newRow("1,536 B") << qint64(1536) << qint64(-1);
        // Min must come from the stored value: read back from the box it would be about 1495.
        QTest::newRow("1,500 B") << qint64(1500) << qint64(-1);
        QTest::newRow("2 TiB") << qint64(-1) << 2 * TB;
        QTest::newRow("largest") << Int64Max << Int64Max;
        // A crossed pair is neither swapped nor corrected on loading.
        QTest::newRow("min above max") << 2 * MB << MB;
    }
    void loadingKeepsStoredLimits()
    {
        QFETCH(qint64, min);
        QFETCH(qint64, max);
        TFileSizeLimits limits;
        limits.Load(min, max);
        QCOMPARE(limits.Min(), min);
        QCOMPARE(limits.Max(), max);
        QCOMPARE(limits.MinBox(), TFileSizeLimits::BoxOf(min));
        QCOMPARE(limits.MaxBox(), TFileSizeLimits::BoxOf(max));
    }

    // In these rows a minimum above zero decides the position, and the maximum counts only where
    // the minimum is off. The positions are bands with borders at 10 KB, 100 KB, 1 MB and 16 MB.
    void sliderFollowsTheLimits_data()
    {
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<int>("position");
        QTest::newRow("both off") << qint64(-1) << qint64(-1) << 0;
        QTest::newRow("min 0, no max") << qint64(0) << qint64(-1) << 0;
        QTest::newRow("max 0 B") << qint64(-1) << qint64(0) << 0;
        QTest::newRow("min 5 KB, no max") << 5 * KB << qint64(-1) << 1;
        QTest::newRow("min 16 MB, no max") << 16 * MB << qint64(-1) << 5;
        // A crossed pair fits no band, so the slider goes to 0 even though 2 MB alone would give
        // 4.
        QTest::newRow("min 2 MB above max 1 MB") << 2 * MB << MB << 0;
        QTest::newRow("min 2 MB, max off") << 2 * MB << qint64(-1) << 4;
        QTest::newRow("max 10 KB only") << qint64(-1) << 10 * KB << 1;
        // A maximum on a border belongs to the lower band: 10240 gives 1, 10241 gives 2.
        QTest::newRow("max 10 KB + 1") << qint64(-1) << 10 * KB + 1 << 2;
        QTest::newRow("max 500 MB only") << qint64(-1) << 500 * MB << 5;
        // A minimum on a border belongs to the upper band, and it wins here: 1 MB as a maximum
        // alone would give 3.
        QTest::newRow("min equal max") << MB << MB << 4;
    }
    void sliderFollowsTheLimits()
    {
        QFETCH(qint64, min);
        QFETCH(qint64, max);
        QFETCH(int, position);
        QCOMPARE(TFileSizeLimits::PositionOf(min, max), position);
    }

    // Every preset, once chosen (and so once stored), reloads as itself.
    void presetReloadsAsItself_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<TSizeBox>("maxBox");
        // The unchecked box is expected in KB here, while BoxOf(-1) gives bytes, so the two must
        // not be compared with each other.
        QTest::newRow("Off") << 0 << qint64(-1) << qint64(-1) << TSizeBox{false, 0, 1};
        // The minimum is stored as 0, not -1. PositionOf still finds position 1, from the maximum.
        QTest::newRow("Tiny") << 1 << qint64(0) << 10 * KB << TSizeBox{true, 10, 1};
        QTest::newRow("Small") << 2 << 10 * KB << 100 * KB << TSizeBox{true, 100, 1};
        QTest::newRow("Medium") << 3 << 100 * KB << MB << TSizeBox{true, 1, 2};
        QTest::newRow("Large") << 4 << MB << 16 * MB << TSizeBox{true, 16, 2};
        // The maximum is off but its controls show 16 MB.
        QTest::newRow("Huge") << 5 << 16 * MB << qint64(-1) << TSizeBox{false, 16, 2};
    }
    void presetReloadsAsItself()
    {
        QFETCH(int, position);
        QFETCH(qint64, min);
        QFETCH(qint64, max);
        QFETCH(TSizeBox, maxBox);
        TFileSizeLimits chosen;
        chosen.ChoosePreset(position);
        QCOMPARE(chosen.Min(), min);
        QCOMPARE(chosen.Max(), max);
        QCOMPARE(chosen.MaxBox(), maxBox);
        // Position 1 has a checked minimum of 0; only position 0 leaves the minimum unchecked.
        QCOMPARE(chosen.MinBox().Checked, position > 0);
        QCOMPARE(chosen.Position(), position);
        // The boxes mean what was chosen.
        QCOMPARE(TFileSizeLimits::BytesOf(chosen.MinBox()), min);
        QCOMPARE(TFileSizeLimits::BytesOf(chosen.MaxBox()), max);
        TFileSizeLimits reloaded;
        // The position itself is not handed over, so it has to be found again from the two limits
        // alone.
        reloaded.Load(chosen.Min(), chosen.Max());
        QCOMPARE(reloaded.Position(), position);
    }

    // Preset 5 puts 16 MB into both boxes. Preset 0 then removes the check marks only, so the
    // numbers remain for the user to check again.
    void hugeThenOffUnchecksBothAndKeepsTheNumbers()
    {
        TFileSizeLimits limits;
        limits.ChoosePreset(5);
        limits.ChoosePreset(0);
        QCOMPARE(limits.Min(), qint64(-1));
        QCOMPARE(limits.Max(), qint64(-1));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(limits.MinBox(), (TSizeBox{false, 16, 2}));
        QCOMPARE(limits.MaxBox(), (TSizeBox{false, 16, 2}));
    }

    // Editing one limit recomputes that one only: the other keeps its exact
    // stored value even where its controls show it rounded.
    void editingOneLimitLeavesTheOther()
    {
        TFileSizeLimits limits;
        limits.Load(1500, -1);
        limits.EditMax({true, 1, 2});
        // A minimum recomputed from its box, 1.46 KB, would have become about 1495.
        QCOMPARE(limits.Min(), qint64(1500));
        QCOMPARE(limits.Max(), MB);
        // The minimum of 1500 bytes decides, although the maximum of 1 MB alone would give 3.
        QCOMPARE(limits.Position(), 1);
        limits.EditMin({true, 2, 2});
        QCOMPARE(limits.Min(), 2 * MB);
        QCOMPARE(limits.Max(), MB);
        QCOMPARE(limits.Position(), 0); // min above max
        limits.EditMin({false, 2, 2});
        QCOMPARE(limits.Min(), qint64(-1));
        // With the minimum off the maximum of 1 MB decides, and as the upper border of its band it
        // gives 3.
        QCOMPARE(limits.Position(), 3);
    }
};

QF_TEST_GUILESS_MAIN(TestFileSizeLimits)
#include "tst_FileSizeLimits.moc"
