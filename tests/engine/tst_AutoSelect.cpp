/*
 * Exercises the engine's automatic selection: which files AutoSelect checks or unchecks in a given
 * mode, how SelectionInfo sums up the checks, and how AutoFixSelection repairs a group in which no
 * file would be left. A test builds an engine and a list of files, hands the list over with Load,
 * then sets flags on the files and runs the engine. Fixture and engine share the file objects, so
 * flags set after Load reach the engine and its decisions can be read back from the fixture.
 * Checks are written as masks with one digit per file, 1 for checked.
 */
#include "ResultsFixture.h"
#include "engine/uSearchFilter.h"
#include "support/SignalRecorder.h"
#include "support/TestSupport.h"

using namespace resultsfixture;

namespace {
// Plain functions of one signature around the three setters, so that the fixture's Apply can put a
// mask on whichever flag it is handed.
void SetChecked(IFile &f, bool on) { f.SetIsChecked(on); }
void SetHidden(IFile &f, bool on) { f.SetHiddenByFilter(on); }
void SetResolved(IFile &f, bool on) { f.SetResolved(on); }
} // namespace

// Masks list the files in the fixture's order: O1 D1 D2 O2 D3 D4.
class TestAutoSelect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs rules() once per row added here. Non-cumulative rows may clear the starting
    // checks; cumulative ones may only add to them, except for clear and reverse, which ignore the
    // flag.
    void rules_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("safe");
        QTest::addColumn<bool>("cumulative");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<QString>("expected");
        const QString some = QStringLiteral("001100"); // D2 and O2 checked
        const QString none = QStringLiteral("000000");
        // The arguments are not in column order: expected comes before hidden and reversed, so
        // that the last two can default to "nothing hidden" and "normal order".
        auto row = [&](const char *name, TAutoSelectMode mode, bool safe, bool cumulative, const QString &initial,
                       const char *expected, const char *hidden = "000000", bool reversed = false) {
            // Values must be streamed in the order of the columns and with exactly their types,
            // hence the conversions to int and QString.
            QTest::newRow(name) << int(mode) << safe << cumulative << initial << QString::fromLatin1(hidden)
                                << reversed << QString::fromLatin1(expected);
        };
        // Custom leaves the checks as they are, even though cumulative is off; rules() still
        // expects the mode to be announced.
        row("custom", asmCustom, false, false, some, "001100");
        row("duplicates", asmDuplicates, false, false, some, "011011");
        // O2 was checked at the start. The row above drops it because it is an original; here it
        // stays, so 001100 and 011011 combine to 011111.
        row("duplicates cumulative", asmDuplicates, false, true, some, "011111");
        row("originals", asmOriginals, false, false, some, "100100");
        row("originals cumulative", asmOriginals, false, true, some, "101100");
        row("clear", asmClear, false, false, some, "000000");
        row("clear cumulative", asmClear, false, true, some, "000000");
        row("reverse", asmReverse, false, false, some, "110011");
        row("reverse cumulative", asmReverse, false, true, some, "110011");
        // Reversing nothing checks every file; the safety pass keeps each
        // original again.
        row("reverse all", asmReverse, false, false, none, "111111");
        // The safety pass works on the result of the mode: 111111 has both groups fully checked,
        // so O1 and O2 are unchecked, giving 011011.
        row("reverse all safe", asmReverse, true, false, none, "011011");
        // After reversing, D2 is unchecked in the first group and O2 in the second. Each group
        // already keeps a file, so the safety pass changes nothing.
        row("reverse safe keeps partial groups", asmReverse, true, false, some, "110011");
        // Later groups overturn earlier ones: D3 is checked from D2's group
        // and unchecked again from O2's.
        row("largest", asmLargest, false, false, some, "110101");
        // Without unchecking, no later group can take back D3, and D2 keeps its starting check, so
        // every file ends up checked.
        row("largest cumulative", asmLargest, false, true, some, "111111");
        row("smallest", asmSmallest, false, false, some, "001010");
        // Areas beyond 32 bits: 50000x50000 is the largest, not a negative.
        row("high resolution", asmHiRes, false, false, some, "101101");
        row("low resolution", asmLoRes, false, false, some, "010010");
        // Two files of the oldest time stay unchecked; D2 is checked from O1's
        // group and unchecked again from its own, where it is the oldest.
        row("keep oldest", asmKeepOldest, false, false, some, "000100");
        // D2 and O2 keep their starting checks, and D3, which the row above leaves unchecked,
        // stays checked as well.
        row("keep oldest cumulative", asmKeepOldest, false, true, some, "001110");
        row("keep newest", asmKeepNewest, false, false, some, "111011");
        // An empty "Keywords" value is a tag; "Artist" is not a tag key.
        row("with tags", asmWithTags, false, false, some, "100010");
        // The tagged files O1 and D3 join the starting D2 and O2: 100010 and 001100 give 101110.
        // The row below is the exact complement of the non-cumulative result.
        row("with tags cumulative", asmWithTags, false, true, some, "101110");
        row("without tags", asmWithoutTags, false, false, some, "011101");
        row("original name", asmOriginalName, false, false, some, "101110");
        // Differs from the row above only in the reversed flag, yet D1 is checked instead of D2:
        // this mode's result depends on the order of the files.
        row("original name other order", asmOriginalName, false, false, some, "110110", "000000", true);
        row("original name cumulative", asmOriginalName, false, true, some, "101110");
        // A hidden file is never a group's own file and cannot be checked: O2's
        // group is not visited, D3 is checked from D2's group, D4 stays as it
        // was.
        row("largest, O2 hidden", asmLargest, false, false, some, "110010", "000100");
        row("duplicates, D3 hidden", asmDuplicates, false, false, some, "011001", "000010");
        // Plain reversal would give 110011; the hidden D1 cannot be checked, which leaves 100011.
        row("reverse, D1 hidden", asmReverse, false, false, some, "100011", "010000");
    }
    void rules()
    {
        QFETCH(int, mode);
        QFETCH(bool, safe);
        QFETCH(bool, cumulative);
        QFETCH(QString, initial);
        QFETCH(QString, hidden);
        QFETCH(bool, reversed);
        QFETCH(QString, expected);
        TScanEngine engine;
        const TResultsFixture r = MakeResults(reversed);
        Load(engine, r);
        // The fixture is const, but that protects only its list: the files behind the pointers can
        // still be changed.
        r.Apply(initial, SetChecked);
        // Hiding comes after checking, so a row can start with a file that is both, such as O2 in
        // "largest, O2 hidden".
        r.Apply(hidden, SetHidden);
        // Connected only now, so that what is counted below comes from the AutoSelect call alone.
        qftest::TSignalRecorder<TAutoSelectMode> announced(&engine.Events(), &TScanEngineEvents::autoSelected);
        engine.AutoSelect(TAutoSelectMode(mode), safe, cumulative);
        QCOMPARE(r.Checked(), expected);
        // Must precede the next line: a failed QCOMPARE leaves the test, so Seen[0] is never read
        // from an empty list.
        QCOMPARE(announced.Seen.size(), size_t(1));
        QCOMPARE(int(announced.Seen[0].Value), mode);
    }

    // When all sizes are equal there is no largest or smallest file to prefer, so even a
    // non-cumulative run must keep the user's checks instead of clearing them.
    void equalValuesLeaveTheGroupAlone()
    {
        TScanEngine engine;
        const TResultsFixture r = MakeResults();
        for (const auto &f : r.Files)
            f->SetFileSize(1000);
        Load(engine, r);
        r.Apply(QStringLiteral("010100"), SetChecked);
        engine.AutoSelect(asmLargest, false, false);
        QCOMPARE(r.Checked(), QStringLiteral("010100"));
        // Starts from the checks the first run left, which the comparison above has shown to be
        // unchanged.
        engine.AutoSelect(asmSmallest, false, false);
        QCOMPARE(r.Checked(), QStringLiteral("010100"));
    }

    void sizesTenTwentyTwentyFromTheSmallFile()
    {
        // Only the 10-byte original holds a map (as grouping leaves it): its
        // own group must be seen as mixed.
        TScanEngine engine;
        TResultsFixture r = MakeResults();
        r[D2].GetSimilarImages().Clear();
        r[O1].SetFileSize(10);
        r[D1].SetFileSize(20);
        r[D2].SetFileSize(20);
        Load(engine, r);
        r.Apply(QStringLiteral("100000"), SetChecked);
        engine.AutoSelect(asmLargest, false, true);
        // The cumulative run adds both 20-byte files and keeps the original's check. Only the
        // first three digits are compared, because the second group's sizes were not set here.
        QCOMPARE(r.Checked().left(3), QStringLiteral("111"));
        engine.AutoSelect(asmLargest, false, false);
        // The same rule without cumulative now unchecks the 10-byte original: 111 becomes 011.
        QCOMPARE(r.Checked().left(3), QStringLiteral("011"));
    }

    // Selecting duplicates would normally give 011011. The resolved D1 and the master D4 drop out,
    // leaving D2 and D3.
    void resolvedAndMasterFilesAreNeverChecked()
    {
        TScanEngine engine;
        const TResultsFixture r = MakeResults();
        Load(engine, r);
        r[D1].SetResolved(true);
        r[D4].SetMaster(true);
        engine.AutoSelect(asmDuplicates, false, false);
        QCOMPARE(r.Checked(), QStringLiteral("001010"));
    }

    // The first two columns are the flags to set, the next five the expected SelectionInfo, and
    // the last the checks after AutoFixSelection. FileName is the first checked file in list
    // order, or empty when none is checked.
    void selectionInfoAndFix_data()
    {
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("dangerous");
        QTest::addColumn<bool>("anyOriginal");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("afterFix");
        QTest::newRow("nothing checked") << "000000" << "000000" << 0 << qint64(0) << false << false << QString()
                                         << "000000";
        // Sizes 300, 300 and 200 add up to 800. No file of the group would remain, which is what
        // makes a selection dangerous; the fix unchecks the original.
        QTest::newRow("whole group checked") << "111000" << "000000" << 3 << qint64(800) << true << true
                                             << "/a/IMG_0001.jpg" << "011000";
        QTest::newRow("one duplicate kept") << "101000" << "000000" << 2 << qint64(500) << false << true
                                            << "/a/IMG_0001.jpg" << "101000";
        // A group resolved as a whole is not dangerous: nothing in it is checked, so there is
        // nothing to fix.
        QTest::newRow("group resolved") << "000000" << "111000" << 0 << qint64(0) << false << false << QString()
                                        << "000000";
        // A resolved original does not count as a file that is kept, so checking both duplicates
        // is dangerous. The original cannot be the one to spare, so the fix unchecks D1, the first
        // checked duplicate.
        QTest::newRow("original resolved, duplicates checked")
            << "011000" << "100000" << 2 << qint64(500) << true << false << "/b/IMG_0001 (1).jpg" << "001000";
        // D2 is the last file not resolved, so the fix unchecks it and nothing remains selected.
        QTest::newRow("original and one duplicate resolved")
            << "001000" << "110000" << 1 << qint64(200) << true << false << "/c/Copy of IMG_0001.jpg" << "000000";
        // One file that is neither checked nor resolved is enough to make the same two checks
        // harmless, and the fix leaves them alone.
        QTest::newRow("original neither checked nor resolved")
            << "011000" << "000000" << 2 << qint64(500) << false << false << "/b/IMG_0001 (1).jpg" << "011000";
        QTest::newRow("second group checked") << "000111" << "000000" << 3 << qint64(1400) << true << true
                                              << "/a/sunset.jpg" << "000011";
        // Groups are repaired one by one: each loses the check of its own original, 111111
        // becoming 011011.
        QTest::newRow("everything checked") << "111111" << "000000" << 6 << qint64(2200) << true << true
                                            << "/a/IMG_0001.jpg" << "011011";
    }
    void selectionInfoAndFix()
    {
        QFETCH(QString, checked);
        QFETCH(QString, resolved);
        QFETCH(int, count);
        QFETCH(qint64, size);
        QFETCH(bool, dangerous);
        QFETCH(bool, anyOriginal);
        QFETCH(QString, fileName);
        QFETCH(QString, afterFix);
        TScanEngine engine;
        const TResultsFixture r = MakeResults();
        Load(engine, r);
        r.Apply(checked, SetChecked);
        r.Apply(resolved, SetResolved);
        const TSelectionInfo info = engine.SelectionInfo();
        QCOMPARE(info.SelectedCount, count);
        QCOMPARE(info.SelectedSize, size);
        QCOMPARE(info.IsDangerous, dangerous);
        QCOMPARE(info.IsAnyOriginalSelected, anyOriginal);
        QCOMPARE(info.FileName, fileName);

        // Connected before the fix to prove that AutoFixSelection, unlike AutoSelect, does not
        // announce a mode.
        qftest::TSignalRecorder<TAutoSelectMode> announced(&engine.Events(), &TScanEngineEvents::autoSelected);
        engine.AutoFixSelection();
        QCOMPARE(r.Checked(), afterFix);
        // Asks for the info again, since the copy taken above describes the checks before the fix.
        QVERIFY(!engine.SelectionInfo().IsDangerous);
        QVERIFY(announced.Seen.empty());
    }

    void reverseWithoutSafetyIsDangerousUntilFixed()
    {
        TScanEngine engine;
        const TResultsFixture r = MakeResults();
        Load(engine, r);
        engine.AutoSelect(asmReverse, false, false);
        QVERIFY(engine.SelectionInfo().IsDangerous);
        engine.AutoFixSelection();
        // Fixing afterwards gives the same checks as reversing with the safety flag on, as in the
        // row "reverse all safe".
        QCOMPARE(r.Checked(), QStringLiteral("011011"));
        QVERIFY(!engine.SelectionInfo().IsDangerous);
    }

    void selectionCountsRespectTheFilter()
    {
        TScanEngine engine;
        const TResultsFixture r = MakeResults();
        Load(engine, r);
        engine.AutoSelect(asmDuplicates, false, false);
        r[D4].SetHiddenByFilter(true); // a hidden file does not count as checked
        const TSelectionInfo info = engine.SelectionInfo();
        QCOMPARE(info.SelectedCount, 3);
        // D1, D2 and D3 count 300 + 200 + 400 bytes; D4 was checked by the run but is left out
        // once hidden.
        QCOMPARE(info.SelectedSize, qint64(900));
        QVERIFY(!info.IsDangerous);
    }

    // Groups as grouping leaves them: only the original holds the map, the
    // duplicates hold none. Two groups of the same shape follow each other,
    // and each file's check is decided once, from its own group.
    void groupRulesOnGroupedResults_data()
    {
        // Names and sizes are lists separated by "|", one entry per file of a single group; the
        // test builds that group twice.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("cumulative");
        QTest::addColumn<QString>("names"); // original first, then its duplicates
        QTest::addColumn<QString>("sizes");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, TAutoSelectMode mode, bool cumulative, const char *names, const char *sizes,
                      const char *initial, const char *expected) {
            QTest::newRow(name) << int(mode) << cumulative << QString::fromLatin1(names) << QString::fromLatin1(sizes)
                                << QString::fromLatin1(initial) << QString::fromLatin1(expected);
        };
        row("name, 2", asmOriginalName, false, "img|img copy", "1|1", "01", "10");
        // HOLIDAY matches the original's name despite its case, while "holiday (1)" loses its
        // check.
        row("name, 3", asmOriginalName, false, "holiday|holiday (1)|HOLIDAY", "1|1|1", "010", "101");
        row("name, 3 cumulative", asmOriginalName, true, "holiday|holiday (1)|holiday", "1|1|1", "010", "111");
        // Two files share a name here, but the other two are unrelated to it, and the group's
        // checks stay as they were.
        row("name, 4 unrelated", asmOriginalName, false, "a1|b2|a1|c3", "1|1|1|1", "0110", "0110");
        row("name, 5", asmOriginalName, false, "pic|pic|pic-edit|pic|other", "1|1|1|1|1", "00100", "11011");
        row("largest, 2", asmLargest, false, "a|b", "10|20", "10", "01");
        // The start mask is one digit short; the test pads it to 000. Both files of the tied
        // largest size get checked.
        row("largest, 3 ties", asmLargest, false, "a|b|c", "10|20|20", "00", "011");
        row("largest, 4 equal", asmLargest, false, "a|b|c|d", "7|7|7|7", "0101", "0101");
        row("keep oldest, 5", asmKeepOldest, false, "a|b|c|d|e", "1|1|1|1|1", "00000", "01111");
        // The oldest file was checked beforehand and cumulative never unchecks, so with safety off
        // the whole group ends up checked.
        row("keep oldest, 5 cumulative", asmKeepOldest, true, "a|b|c|d|e", "1|1|1|1|1", "10000", "11111");
    }

    void groupRulesOnGroupedResults()
    {
        QFETCH(int, mode);
        QFETCH(bool, cumulative);
        QFETCH(QString, names);
        QFETCH(QString, sizes);
        QFETCH(QString, initial);
        QFETCH(QString, expected);
        const QStringList nameList = names.split(QLatin1Char('|'));
        const QStringList sizeList = sizes.split(QLatin1Char('|'));
        TResultsFixture r;
        for (int group = 0; group < 2; ++group) {
            IFilePtr original;
            for (int i = 0; i < nameList.size(); ++i) {
                // Every file gets a folder of its own, so names may repeat within a group without
                // two files sharing a path.
                auto f = std::make_shared<TFixtureFile>(QStringLiteral("/g%1/m%2/%3.jpg").arg(group).arg(i).arg(nameList[i]));
                f->SetFileSize(sizeList[i].toLongLong());
                f->SetModified(Day(i)); // the original is the oldest
                r.Files.push_back(f);
                if (i == 0) {
                    original = f;
                    // The first file becomes the original and gets no link or pair with itself.
                    continue;
                }
                f->SetOriginal(original);
                // The link runs both ways: the duplicate knows its original, and the original's
                // map lists the duplicate. The duplicates' own maps stay empty.
                original->GetSimilarImages().AddOrSetValue(f, 90);
                r.Pairs.push_back({original, f});
            }
        }
        TScanEngine engine;
        Load(engine, r);
        // Pads a short mask with unchecked files up to the group's size, then repeats it so that
        // both groups start alike.
        const QString start = initial.leftJustified(nameList.size(), QLatin1Char('0'));
        r.Apply(start + start, SetChecked);
        engine.AutoSelect(TAutoSelectMode(mode), false, cumulative);
        const QString each = expected.leftJustified(nameList.size(), QLatin1Char('0'));
        // Both groups must end alike; a decision carried over from one group to the other would
        // show as a difference between the halves.
        QCOMPARE(r.Checked(), each + each);
    }
};

QF_TEST_GUILESS_MAIN(TestAutoSelect)
#include "tst_AutoSelect.moc"
