/*
 * Checks how scan settings survive the trip into an ini store and back, and what loading does with
 * absent, emptied or out-of-range entries. Most tests fill a store, either through Save or key by
 * key, turn it into bytes and parse it again, then Load it into the settings of a fake scanner and
 * compare the fields. The scanner's default ignore list has to be set before Load, because Load
 * falls back on it. The last test exercises the sorted string list on its own.
 */
#include "engine/uImageTypes.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.IniFile.h"
#include "support/FakeScanner.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {
// Writes and reads back through the file's bytes, as a save and a later
// start would.
TMemIniFile Reread(const TMemIniFile &ini) { return TMemIniFile::FromBytes(ini.ToBytes()); }
} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot ending in _data
// first, to supply the rows for the slot of the same name. The class has no data members, so each
// slot builds its own scanners and stores.
class TestScanSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingSectionsGiveDefaults()
    {
        TFakeScanner scanner;
        scanner.DefaultIgnoreList = {QStringLiteral("/sys/*"), QStringLiteral("/proc/*")};
        TScanSettings &s = scanner.GetScannerSettings();
        // The threshold and the ignore list start away from their defaults, so the checks below
        // show that Load resets them even when the store has nothing to say about them.
        s.SimilarityThreshold = 10;
        s.IgnoreList.Add(QStringLiteral("/x"));
        s.Load(TMemIniFile());
        QCOMPARE(s.SimilarityThreshold, 75);
        QCOMPARE(s.ImageSize, 128);
        QCOMPARE(s.Accuracy, 3);
        QCOMPARE(s.MinFileSize, qint64(-1));
        QVERIFY(s.ScanSubfolders);
        QVERIFY(!s.EnableRotation);
        // No ignore-list section (a fresh install, a mode used for the
        // first time): the default list, not an empty one.
        QCOMPARE(s.IgnoreList.Items(), QStringList({QStringLiteral("/proc/*"), QStringLiteral("/sys/*")}));
        // The expected count is worked out at run time from the types that report Supported(), so
        // the test holds no fixed number.
        int supported = 0;
        for (const TSupportedImageType &t : GetSupportedImageTypes())
            supported += t.Supported() ? 1 : 0;
        QCOMPARE(s.IncludeFileTypes.Count(), supported);
    }

    void everyValueRoundTrips()
    {
        // Each entry holds something an ini file could misread. Unescaped, "/photos/a=b" would
        // split at the equals sign into key "/photos/a" and value "b", a line break would end the
        // entry, and outer spaces could be trimmed. The literal "%25" must not come back as "%".
        const QStringList folders = {
            QStringLiteral("/photos/a=b"),      QStringLiteral("/photos/x;y"),  QStringLiteral("/photos/[z]"),
            QStringLiteral("/photos/line\nbreak"), QStringLiteral(" lead"),     QStringLiteral("/trail "),
            QStringLiteral("/photos/100%25 real"), QStringLiteral("/fotos/ü€"), QStringLiteral(";comment"),
        };
        TFakeScanner a;
        TScanSettings &s = a.GetScannerSettings();
        s.MinFileSize = 100;
        // Above 4294967296, so a size cut to 32 bits would come back as 705032704 and fail the
        // comparison.
        s.MaxFileSize = 5000000000LL;
        s.SimilarityThreshold = 90;
        s.Accuracy = 5;
        // The numbers must be ones Load accepts, yet differ from the defaults of 75, 3 and 128;
        // otherwise a value lost on the way would go unnoticed.
        s.ImageSize = 96;
        s.ScanSubfolders = false;
        s.SkipHidden = false;
        s.SkipCloudSynced = false;
        s.UseEmbeddedThumbnails = false;
        s.UseGrayscale = false;
        s.EnableRotation = true;
        s.KeepFolderStructure = true;
        s.RemoveEmptyFolders = true;
        s.FolderToMoveDups = QStringLiteral("/dest=1");
        s.SourceImageFileName = QStringLiteral("/src.jpg");
        s.RawSettings = QStringLiteral("800x600;200x150;10:20;");
        s.IncludeList.Assign(folders);
        s.TargetList.Assign({QStringLiteral("/t1")});
        s.IgnoreList.Assign({QStringLiteral("*.tmp"), QStringLiteral("/ignore=me")});
        s.IncludeFileTypes.Assign({QStringLiteral("jpg"), QStringLiteral("png")});
        TMemIniFile ini;
        s.Save(ini);

        // A second scanner takes the loaded values, so nothing can match merely because it was
        // still in memory.
        TFakeScanner b;
        TScanSettings &r = b.GetScannerSettings();
        r.Load(Reread(ini));
        QCOMPARE(r.MinFileSize, s.MinFileSize);
        QCOMPARE(r.MaxFileSize, s.MaxFileSize);
        QCOMPARE(r.SimilarityThreshold, 90);
        QCOMPARE(r.Accuracy, 5);
        QCOMPARE(r.ImageSize, 96);
        QVERIFY(!r.ScanSubfolders && !r.SkipHidden && !r.SkipCloudSynced && !r.UseEmbeddedThumbnails);
        QVERIFY(!r.UseGrayscale && r.EnableRotation && r.KeepFolderStructure && r.RemoveEmptyFolders);
        QCOMPARE(r.FolderToMoveDups, s.FolderToMoveDups);
        QCOMPARE(r.SourceImageFileName, s.SourceImageFileName);
        QCOMPARE(r.RawSettings, s.RawSettings);
        QCOMPARE(r.IncludeList.Items(), s.IncludeList.Items());
        QCOMPARE(r.TargetList.Items(), s.TargetList.Items());
        QCOMPARE(r.IgnoreList.Items(), s.IgnoreList.Items());
        QCOMPARE(r.IncludeFileTypes.Items(), s.IncludeFileTypes.Items());
    }

    void ignoreListSections_data()
    {
        // The store's "Fake" section as a build wrote it: with or without
        // the format key of this build, and the ignore-list section's keys
        // (absent when null).
        QTest::addColumn<bool>("thisBuild");
        // An empty list means the section is not created at all. A list holding one null string
        // creates the section but writes no key, which stands for an emptied ignore list.
        QTest::addColumn<QStringList>("section");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<bool>("repairLogged");
        const QStringList defaults = {QStringLiteral("/proc/*"), QStringLiteral("/sys/*")};
        QTest::newRow("no section: the defaults") << true << QStringList() << defaults << false;
        QTest::newRow("emptied by the user: stays empty") << true << QStringList{QString()} << QStringList() << false;
        // The expected list is in sorted order, where '*' comes before '/'.
        QTest::newRow("user's entries") << true << QStringList{"/a/*", "*.tmp"} << QStringList{"*.tmp", "/a/*"}
                                        << false;
        // The same empty section as in the second row; only the missing format key turns it into a
        // repair.
        QTest::newRow("earlier build, left empty: the defaults")
            << false << QStringList{QString()} << defaults << true;
        QTest::newRow("earlier build, user's entries kept")
            << false << QStringList{"/a/*"} << QStringList{"/a/*"} << false;
    }
    void ignoreListSections()
    {
        QFETCH(bool, thisBuild);
        QFETCH(QStringList, section);
        QFETCH(QStringList, loaded);
        QFETCH(bool, repairLogged);
        TMemIniFile ini;
        // Gives the store a "Fake" section in every row, including those without the format key.
        ini.WriteInteger(QStringLiteral("Fake"), QStringLiteral("SimilarityThreshold"), 80);
        if (thisBuild)
            ini.WriteInteger(QStringLiteral("Fake"), QStringLiteral("IgnoreListFormat"), 2);
        // The section needs adding by itself, since the loop below writes nothing for a null
        // entry.
        if (!section.isEmpty())
            ini.AddSection(QStringLiteral("Fake.IgnoreList.1"));
        for (const QString &entry : section)
            if (!entry.isEmpty())
                ini.WriteBool(QStringLiteral("Fake.IgnoreList.1"), EscapeIniKey(entry), true);

        qftest::TLogCapture log;
        // Capture has to be running before Load, which is where the repair is logged.
        log.Start(qftest::HomeDir() + QStringLiteral("/ignore-log"));
        TFakeScanner scanner;
        scanner.DefaultIgnoreList = {QStringLiteral("/sys/*"), QStringLiteral("/proc/*")};
        TScanSettings &s = scanner.GetScannerSettings();
        s.Load(Reread(ini));
        QCOMPARE(s.IgnoreList.Items(), loaded);
        QCOMPARE(log.Contains(QStringLiteral("[Info]: Ignore list of Fake left empty by an earlier version; the "
                                             "default list is restored")),
                 repairLogged);

        // Saved once, the list reads back as it is now: a repair happens
        // once, and an emptied list stays empty from then on.
        TMemIniFile saved;
        s.Save(saved);
        TFakeScanner again;
        again.DefaultIgnoreList = scanner.DefaultIgnoreList;
        again.GetScannerSettings().Load(Reread(saved));
        QCOMPARE(again.GetScannerSettings().IgnoreList.Items(), loaded);
        // The second save goes into the same store, so it must drop the old keys but keep the
        // empty section and the format key, or the defaults would return on the next load.
        s.IgnoreList.Clear();
        s.Save(saved);
        again.GetScannerSettings().Load(Reread(saved));
        QVERIFY(again.GetScannerSettings().IgnoreList.IsEmpty());
    }

    void emptyTargetListStaysEmpty()
    {
        TFakeScanner a;
        a.GetScannerSettings().TargetList.Assign({QStringLiteral("/old")});
        TMemIniFile ini;
        a.GetScannerSettings().Save(ini);
        a.GetScannerSettings().TargetList.Clear();
        a.GetScannerSettings().Save(ini); // removed entries disappear
        const TMemIniFile back = Reread(ini);
        // The section must remain without entries, so that an emptied list can be told from one
        // never saved.
        QVERIFY(back.SectionExists(QStringLiteral("Fake.TargetList")));
        TFakeScanner b;
        // Load has to replace this entry, not add to it.
        b.GetScannerSettings().TargetList.Assign({QStringLiteral("/stale")});
        b.GetScannerSettings().Load(back);
        QVERIFY(b.GetScannerSettings().TargetList.IsEmpty());
    }

    void outOfRangeFallsBack_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // 100 lies between 96, which loads in the round-trip test, and the default 128, so a plain
        // lower and upper bound would not catch it.
        QTest::newRow("image size") << "ImageSize" << "100";
        QTest::newRow("accuracy high") << "Accuracy" << "9";
        QTest::newRow("accuracy zero") << "Accuracy" << "0";
        QTest::newRow("threshold zero") << "SimilarityThreshold" << "0";
        QTest::newRow("threshold high") << "SimilarityThreshold" << "101";
        // -1 is the default for both size limits, so the refused values lie below it.
        QTest::newRow("min size") << "MinFileSize" << "-5";
        QTest::newRow("max size") << "MaxFileSize" << "-2";
    }
    void outOfRangeFallsBack()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        TMemIniFile ini;
        // Written as text, with one bad key per row; the other fields are absent and must show
        // their defaults too.
        ini.WriteString(QStringLiteral("Fake"), key, value);
        TFakeScanner scanner;
        TScanSettings &s = scanner.GetScannerSettings();
        s.Load(Reread(ini));
        QCOMPARE(s.ImageSize, 128);
        QCOMPARE(s.Accuracy, 3);
        QCOMPARE(s.SimilarityThreshold, 75);
        QCOMPARE(s.MinFileSize, qint64(-1));
        QCOMPARE(s.MaxFileSize, qint64(-1));
    }

    void foldersAreKeptOnceAndSorted()
    {
        // The constructor argument decides what counts as a duplicate, and Add returns false when
        // it refuses one. With case sensitivity "/A" and "/a" both stay, "/A" first because
        // capitals sort before small letters; without it "JPG" is refused after "jpg".
        TSortedStringList folders(Qt::CaseSensitive);
        QVERIFY(folders.Add(QStringLiteral("/b")));
        QVERIFY(folders.Add(QStringLiteral("/a")));
        QVERIFY(!folders.Add(QStringLiteral("/a")));
        QVERIFY(folders.Add(QStringLiteral("/A"))); // another folder on Linux
        QCOMPARE(folders.Items(), QStringList({QStringLiteral("/A"), QStringLiteral("/a"), QStringLiteral("/b")}));
        TSortedStringList types(Qt::CaseInsensitive);
        QVERIFY(types.Add(QStringLiteral("jpg")));
        QVERIFY(!types.Add(QStringLiteral("JPG")));
    }
};

QF_TEST_GUILESS_MAIN(TestScanSettings)
#include "tst_ScanSettings.moc"
