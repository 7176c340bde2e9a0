/*
 * Checks the text form of a fragment selection, "800x600;100x50;10:12;", which holds container
 * size, fragment size and position. Data rows run ToString, FromString and IsEmpty through
 * accepted, rejected and borderline input. Init and Reset are checked on single values. Sizes are
 * whole numbers while the position keeps its fraction in memory, so rounding takes place at two
 * points: sizes in Init, positions in ToString.
 */
#include "engine/uImageSelector.h"
#include "support/TestSupport.h"

class TestImageSelector : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toStringRoundsPositionHalvesToEven_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<QString>("text");
        // Halves go to the even neighbour: 10.5 gives 10 and 11.5 gives 12, where rounding up
        // would give 11 and 12.
        QTest::newRow("halves") << 10.5f << 11.5f << "800x600;100x50;10:12;";
        QTest::newRow("below and above half") << 10.49f << 11.51f << "800x600;100x50;10:12;";
        // -0.5 becomes 0 and is written without a minus sign; -1.5 becomes -2.
        QTest::newRow("negative halves") << -0.5f << -1.5f << "800x600;100x50;0:-2;";
        QTest::newRow("integers") << 20.0f << 0.0f << "800x600;100x50;20:0;";
    }
    void toStringRoundsPositionHalvesToEven()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(QString, text);
        TSelectorData d;
        d.ContainerSize = {800, 600};
        d.FragmentSize = {100, 50};
        d.FragmentPos = {x, y};
        QCOMPARE(d.ToString(), text);
    }

    void fromStringReadsSixNumbersOrNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QList<int>>("values"); // cw, ch, fw, fh, x, y
        QTest::newRow("full form") << "800x600;100x50;10:12;" << false << QList<int>{800, 600, 100, 50, 10, 12};
        QTest::newRow("no final semicolon") << "800x600;100x50;10:12" << false
                                            << QList<int>{800, 600, 100, 50, 10, 12};
        QTest::newRow("example") << "640x427;213x142;20:20;" << false << QList<int>{640, 427, 213, 142, 20, 20};
        // Empty parts between separators are skipped and do not count towards the six.
        QTest::newRow("doubled separators") << "640xx427;;213x142;20::20;;" << false
                                            << QList<int>{640, 427, 213, 142, 20, 20};
        QTest::newRow("negative position") << "640x427;213x142;-3:-7;" << false
                                           << QList<int>{640, 427, 213, 142, -3, -7};
        QTest::newRow("four parts") << "800x600;100x50;" << true << QList<int>{};
        // A seventh number rejects the whole text; it is not cut off.
        QTest::newRow("seven parts") << "800x600;100x50;10:12;5" << true << QList<int>{};
        QTest::newRow("empty text") << "" << true << QList<int>{};
        QTest::newRow("separators only") << "x;:;" << true << QList<int>{};
        QTest::newRow("not a number") << "800x600;100xab;10:12;" << true << QList<int>{};
        // Positions are read as whole numbers, which is also the form ToString writes.
        QTest::newRow("fraction") << "800x600;100x50;10.5:12;" << true << QList<int>{};
        // Above 2,147,483,647, the largest 32-bit int.
        QTest::newRow("too large") << "800x600;100x50;10:99999999999;" << true << QList<int>{};
        // "800X600" and "100X50" stay in one piece each, which leaves four parts instead of six.
        QTest::newRow("upper-case X is no separator") << "800X600;100X50;10:12;" << true << QList<int>{};
    }
    void fromStringReadsSixNumbersOrNothing()
    {
        QFETCH(QString, text);
        QFETCH(bool, empty);
        QFETCH(QList<int>, values);
        const TSelectorData d = TSelectorData::FromString(text);
        if (empty) {
            // Rejected text yields a default value as a whole, with no numbers kept from the parts
            // that could be read.
            QCOMPARE(d, TSelectorData());
            QVERIFY(d.IsEmpty());
            return;
        }
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(d.ContainerSize, (TSelectorSize{values[0], values[1]}));
        QCOMPARE(d.FragmentSize, (TSelectorSize{values[2], values[3]}));
        QCOMPARE(d.FragmentPos, (TSelectorPoint{float(values[4]), float(values[5])}));
        QVERIFY(!d.IsEmpty());
        // The round trip is exact because a position read from text has no fraction to lose.
        QCOMPARE(TSelectorData::FromString(d.ToString()), d);
    }

    void isEmptyWhenAnySizeIsZero_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("empty");
        QTest::newRow("all set") << "800x600;100x50;10:12;" << false;
        // The text itself is well formed with six numbers; the zero is what makes the selection
        // empty.
        QTest::newRow("container width 0") << "0x600;100x50;10:12;" << true;
        QTest::newRow("container height 0") << "800x0;100x50;10:12;" << true;
        QTest::newRow("fragment width 0") << "800x600;0x50;10:12;" << true;
        QTest::newRow("fragment height 0") << "800x600;100x0;10:12;" << true;
        // A fragment in the top-left corner is an ordinary selection.
        QTest::newRow("position 0 does not matter") << "800x600;100x50;0:0;" << false;
    }
    void isEmptyWhenAnySizeIsZero()
    {
        QFETCH(QString, text);
        QFETCH(bool, empty);
        QCOMPARE(TSelectorData::FromString(text).IsEmpty(), empty);
    }

    void initRoundsSizesButKeepsPosition()
    {
        const TSelectorData d = TSelectorData::Init(640.5f, 427.5f, 213.4f, 142.6f, 20.25f, 19.75f);
        QCOMPARE(d.ContainerSize, (TSelectorSize{640, 428}));
        QCOMPARE(d.FragmentSize, (TSelectorSize{213, 143}));
        QCOMPARE(d.FragmentPos, (TSelectorPoint{20.25f, 19.75f}));
        // The fractions 20.25 and 19.75 vanish here, both written as 20, while the object itself
        // still holds them.
        QCOMPARE(d.ToString(), QStringLiteral("640x428;213x143;20:20;"));
    }

    void resetEmptiesEverything()
    {
        // Starts from a selection with all six numbers set, so a member that Reset missed would
        // show in the comparison.
        TSelectorData d = TSelectorData::FromString(QStringLiteral("800x600;100x50;10:12;"));
        d.Reset();
        QCOMPARE(d, TSelectorData());
        // An empty selection still has a full text form with six zeros.
        QCOMPARE(d.ToString(), QStringLiteral("0x0;0x0;0:0;"));
    }
};

QF_TEST_GUILESS_MAIN(TestImageSelector)
#include "tst_ImageSelector.moc"
