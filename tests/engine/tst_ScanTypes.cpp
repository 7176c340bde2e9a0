/*
 * Pins the numeric layout of the scan enums, the behaviour of the sets built on them, the starting
 * values of the plain records and the separation of message types on the bus. The ordinals carry
 * the rest: a set maps ordinal n to bit n, and OrdinalToEnum accepts only ordinals below the
 * enum's Count. The bus is the shared default manager, so the test that subscribes there must also
 * unsubscribe.
 */
#include "engine/uScanTypes.h"
#include "foundation/Common.AppMessages.h"
#include "support/TestSupport.h"

class TestScanTypes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Stored numbers: the settings file and scan files hold these ordinals.
    void ordinalsAreFixed_data()
    {
        QTest::addColumn<int>("actual");
        QTest::addColumn<int>("expected");
        QTest::newRow("smStandard") << int(smStandard) << 0;
        QTest::newRow("smMobile") << int(smMobile) << 1;
        QTest::newRow("smFolderComparison") << int(smFolderComparison) << 2;
        QTest::newRow("smPicasa") << int(smPicasa) << 3;
        QTest::newRow("smPhotos") << int(smPhotos) << 4;
        QTest::newRow("smLightroomClassic") << int(smLightroomClassic) << 5;
        QTest::newRow("smPaintShopPro") << int(smPaintShopPro) << 6;
        QTest::newRow("smFragmentSearch") << int(smFragmentSearch) << 7;
        // From here on only selected values are checked. Several are the last of their enum, such
        // as ssFinished with ordinal 7 of 8 values or asmOriginalName with 13 of 14, so a value
        // inserted before them shifts the number and fails the row.
        QTest::newRow("ssFinished") << int(ssFinished) << 7;
        QTest::newRow("ssCanceled") << int(ssCanceled) << 5;
        QTest::newRow("cvTheatre") << int(cvTheatre) << 4;
        QTest::newRow("asmOriginals") << int(asmOriginals) << 2;
        QTest::newRow("asmKeepOldest") << int(asmKeepOldest) << 9;
        QTest::newRow("asmOriginalName") << int(asmOriginalName) << 13;
        QTest::newRow("opTrash") << int(opTrash) << 4;
        QTest::newRow("opUndo") << int(opUndo) << 7;
        QTest::newRow("ltNtfsHard") << int(ltNtfsHard) << 1;
        QTest::newRow("osDone") << int(osDone) << 2;
        QTest::newRow("sfRemoveEmptyFolders") << int(sfRemoveEmptyFolders) << 3;
        QTest::newRow("csmAfter") << int(csmAfter) << 1;
        QTest::newRow("ffIsChecked") << int(ffIsChecked) << 3;
        QTest::newRow("ffAutoRemoved") << int(ffAutoRemoved) << 8;
    }
    void ordinalsAreFixed()
    {
        QFETCH(int, actual);
        QFETCH(int, expected);
        QCOMPARE(actual, expected);
    }

    // Count is the exclusive upper bound for ordinals and has to grow with the enum. With 8 scan
    // modes the valid ordinals are 0 to 7.
    void counts()
    {
        QCOMPARE(TEnumInfo<TScanMode>::Count, 8);
        QCOMPARE(TEnumInfo<TScannerStatus>::Count, 8);
        QCOMPARE(TEnumInfo<TCurrentView>::Count, 5);
        QCOMPARE(TEnumInfo<TAutoSelectMode>::Count, 14);
        QCOMPARE(TEnumInfo<TOperation>::Count, 8);
        QCOMPARE(TEnumInfo<TFileFlag>::Count, 9);
    }

    // The second argument comes back for an ordinal below zero or from Count upwards: 7 is still
    // smFragmentSearch, 8 is one past the end and gives the fallback.
    void outOfRangeOrdinalFallsBack()
    {
        QCOMPARE(OrdinalToEnum<TScanMode>(7, smStandard), smFragmentSearch);
        QCOMPARE(OrdinalToEnum<TScanMode>(8, smStandard), smStandard);
        QCOMPARE(OrdinalToEnum<TScanMode>(-1, smPhotos), smPhotos);
        QCOMPARE(OrdinalToEnum<TCurrentView>(5, cvGrid), cvGrid);
    }

    // Bit n is ordinal n, and the flag set is 16 bits wide (ffAutoRemoved
    // is bit 8, which an 8-bit set would lose).
    void setsUseOrdinalBits()
    {
        static_assert(sizeof(TFileFlags::BitsType) == 2);
        static_assert(sizeof(TSupportedOperations::BitsType) == 1);
        static_assert(sizeof(TScannerFeatures::BitsType) == 1);
        TFileFlags flags{ffValid, ffAutoRemoved};
        // Ordinals 0 and 8 give 0x001 + 0x100.
        QCOMPARE(flags.ToBits(), quint16(0x101));
        QVERIFY(flags.Contains(ffAutoRemoved));
        QVERIFY(!flags.Contains(ffMaster));
        TSupportedOperations ops{opDelete, opTrash, opRemoveSelected, opRemoveResolved, opUndo};
        // Ordinals 3 to 7 give 8 + 16 + 32 + 64 + 128 = 248, so the top bit of the 8-bit type is
        // in use.
        QCOMPARE(ops.ToBits(), quint8(0xF8));
        // The extra parentheses keep the comma inside the braces from splitting the macro
        // argument. Ordinals 0 and 3 give 1 + 8.
        QCOMPARE((TScannerFeatures{sfDragDrop, sfRemoveEmptyFolders}.ToBits()), quint8(0x09));
    }

    void setOperations()
    {
        TFileFlags a{ffValid, ffIsChecked};
        a += ffResolved;
        a -= ffIsChecked;
        QCOMPARE(a, (TFileFlags{ffValid, ffResolved}));
        QCOMPARE(a.Count(), 2);
        // Set returns the set it changed, so the second call works on the same object; true adds
        // the flag and false removes it.
        a.Set(ffHidden, true).Set(ffValid, false);
        QCOMPARE(a, (TFileFlags{ffHidden, ffResolved}));
        // The product is the intersection: ffMaster is not in a, so only ffResolved is left.
        QCOMPARE((a * TFileFlags{ffResolved, ffMaster}), TFileFlags{ffResolved});
        QCOMPARE((a + TFileFlags{ffMaster}).Count(), 3);
        QVERIFY((a - a).IsEmpty());
        QVERIFY(TFileFlags().IsEmpty());
        // A stored mask survives a round trip untouched, unknown bits included.
        QCOMPARE(TFileFlags::FromBits(0xFFFF).ToBits(), quint16(0xFFFF));
    }

    void recordsStartEmpty()
    {
        TProgressInfo p;
        QCOMPARE(p.Total, 0);
        QCOMPARE(p.FreeUpSpace, qint64(0));
        QVERIFY(!p.CurrentFile);
        TOperationProgress op;
        QVERIFY(!op.IsUndo);
        QCOMPARE(op.Status, osPrepare);
        TScannerInfo info;
        QVERIFY(!info.Instance);
        QVERIFY(!info.ScannerClass);
        // A folder choice asks for one folder unless told otherwise; nothing
        // chosen, nothing to add and nothing to tell.
        TFolderChoice choice;
        QCOMPARE(choice.Kind, TFolderChoice::Folders);
        QVERIFY(!choice.MultiSelect);
        TLibraryAnswer answer;
        QVERIFY(answer.Path.isEmpty() && answer.Warning.isEmpty());
    }

    // Each message is its own class on the bus, even where payloads match.
    void messagesAreDistinctOnTheBus()
    {
        auto &bus = TMessageManager::DefaultManager();
        // -1 means not called yet, since a delivered bool can only become 0 or 1.
        int theme = -1, fade = -1;
        auto a = bus.Subscribe<TSystemThemeChangedMessage>([&](const TSystemThemeChangedMessage &m) { theme = m.Value; });
        auto b = bus.Subscribe<TFadeRequestMessage>([&](const TFadeRequestMessage &m) { fade = m.Value; });
        bus.SendMessage(TFadeRequestMessage(true));
        QCOMPARE(theme, -1);
        QCOMPARE(fade, 1);
        bus.SendMessage(TSystemThemeChangedMessage(false));
        QCOMPARE(theme, 0);
        // The handlers hold references to the local variables, so they must be gone from the
        // shared bus before this method returns.
        bus.Unsubscribe(a);
        bus.Unsubscribe(b);
    }

};

QF_TEST_GUILESS_MAIN(TestScanTypes)
#include "tst_ScanTypes.moc"
