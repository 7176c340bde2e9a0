/*
 * Tests a scanner for Mac Photos libraries against a library folder built on disk with a small
 * SQLite catalog inside it. Rows and files are tied together by a UUID that is both a catalog
 * column and the start of the file names, and deleting a photo must remove its rows in several
 * tables together with its original and derived files. The refusal tests do the reverse: they
 * prepare one obstacle, take dumps of catalog and disk, and expect both to be identical after the
 * failed call. The remaining tests cover reading names, checking a chosen library and offering the
 * scanner by Photos version.
 */
#include "engine/scanners/uScanners.Photos.h"
#include "engine/scanners/uScannerRegistry.h"
#include "engine/uScanEngine.h"
#include "LibraryFixtures.h"

#include <QDirIterator>
#include <QTemporaryDir>

using namespace libfix;

namespace {

// U1 to U5 belong to assets 1 to 5 that init adds to the catalog. They are written in upper case,
// the form the scanner is expected to return even for a lower-case file name.
const QString U1 = QStringLiteral("1A2B3C4D-0000-4000-8000-00000000000A");
const QString U2 = QStringLiteral("1A2B3C4D-0000-4000-8000-00000000000B");
const QString U3 = QStringLiteral("1A2B3C4D-0000-4000-8000-00000000000C");
const QString U4 = QStringLiteral("1A2B3C4D-0000-4000-8000-00000000000D");
const QString U5 = QStringLiteral("1A2B3C4D-0000-4000-8000-00000000000E");
// No asset row has this UUID; it serves to make a lookup in the catalog fail.
const QString U9 = QStringLiteral("1A2B3C4D-0000-4000-8000-000000000009");

// Every file and folder below APath with its content, to prove that an
// operation touched nothing on disk.
QString DiskState(const QString &APath)
{
    QStringList entries;
    // Hidden and system entries are included so that leftovers of such kinds show up as well.
    // Links to folders are listed but not entered, because FollowSymlinks is not set.
    QDirIterator it(APath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains("/database/"))
            continue; // the catalog (and its write-ahead log) is compared by its dump
        // A file is recorded as path=content and anything else as path/, so a file replaced by a
        // folder of the same name also changes the result.
        entries << path + (it.fileInfo().isFile() ? "=" + qftest::ReadFile(path) : QByteArray("/"));
    }
    // The iterator promises no order, and two states of the same tree must compare equal as text.
    entries.sort();
    return entries.join('\n');
}

// One value for each data row of the refusal test, passed as int because the column is declared
// that way; the switch there turns it into the matching obstacle.
enum TRefusal { rfTrash, rfUnknownUuid, rfEmptyUuid, rfHostileTable, rfFileStays, rfOutsideLibrary, rfLinkedFolder };

} // namespace

class TestPhotosScanner : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    QString FLibrary;
    QString FCatalog;

    QString P(const QString &name) const { return FDir.filePath(name); }
    // Joins the parts without cleaning the path, so a directory such as ../../outside stays
    // visible in the result, as the log checks need it.
    QString Original(const QString &dir, const QString &name) const
    {
        return FLibrary + "/originals/" + dir + "/" + name;
    }

    // Adds one asset with its dependent rows. pk is the primary key in ZASSET and the value of the
    // ZASSET column in the other two tables, whose own Z_PK is assigned by SQLite.
    void AddAsset(TSQLiteConnection &db, int pk, const QString &dir, const QString &file, const QString &uuid)
    {
        db.Prepare("insert into ZASSET values (?, ?, ?, ?)").BindInt(1, pk).BindText(2, dir).BindText(3, file)
            .BindText(4, uuid).Execute();
        // The number is padded with zeros to four digits, so pk 1 gives IMG_0001.JPG. This differs
        // from the file name on disk, which lets the tests tell the display name from the path.
        db.Prepare("insert into ZADDITIONALASSETATTRIBUTES (ZASSET, ZORIGINALFILENAME) values (?, ?)")
            .BindInt(1, pk).BindText(2, QStringLiteral("IMG_%1.JPG").arg(pk, 4, 10, QLatin1Char('0'))).Execute();
        // Two faces for each asset, so a deletion has to remove more than one row from a table:
        // six assets give 12 faces, and 10 remain after one is deleted.
        for (int i = 0; i < 2; ++i)
            db.Prepare("insert into ZDETECTEDFACE (ZASSET, ZSIZE) values (?, 0.5)").BindInt(1, pk).Execute();
    }

    std::vector<IFilePtr> Enumerate(TScannerPhotos &scanner)
    {
        // The scanner is given the library folder, not the catalog file inside it.
        return EnumerateFiles(scanner, FLibrary);
    }

    std::shared_ptr<TPhotosFile> FileOf(const std::vector<IFilePtr> &files, const QString &name)
    {
        return FileNamed<TPhotosFile>(files, name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        StartLibraryTests();
    }

    // Builds six assets. 1, 2 and 6 can be listed; 3 is a video, 4 has no file and 5 points
    // outside the library. Asset 6 is listed but has no UUID, which rules out its deletion later.
    void init()
    {
        EmptyFolder(FDir);
        FLibrary = P("Photos Library.photoslibrary");
        FCatalog = FLibrary + "/database/Photos.sqlite";
        QDir().mkpath(FLibrary + "/database");

        Touch(Original("A", U1 + ".jpeg"), "photo one");
        Touch(Original("B", U2 + ".png"), "photo two");
        Touch(Original("C", U3 + ".mov"), "a video");
        Touch(P("outside/" + U5 + ".jpeg"), "not in the library");
        Touch(Original("E", "empty.jpeg"), "no uuid");
        // Derived files carry the UUID at the start of their names, in more than one folder below
        // resources. Those of U2 and other.txt are there to show that a deletion of U1 leaves them
        // alone.
        Touch(FLibrary + "/resources/derivatives/A/" + U1 + "_1_105_c.jpeg", "thumb one");
        Touch(FLibrary + "/resources/renders/" + U1 + ".plist", "render one");
        Touch(FLibrary + "/resources/derivatives/B/" + U2 + "_1_105_c.jpeg", "thumb two");
        Touch(FLibrary + "/resources/other.txt", "other");

        TSQLiteConnection db(FCatalog, TSQLiteOpenMode::omCreate);
        db.Execute("create table ZASSET (Z_PK integer primary key, ZDIRECTORY varchar, ZFILENAME varchar, "
                   "ZUUID varchar)");
        db.Execute("create table ZADDITIONALASSETATTRIBUTES (Z_PK integer primary key, ZASSET integer, "
                   "ZORIGINALFILENAME varchar)");
        db.Execute("create table ZDETECTEDFACE (Z_PK integer primary key, ZASSET integer, ZSIZE float)");
        // Keys equal to the assets' but no ZASSET column: never touched.
        db.Execute("create table ZGENERICALBUM (Z_PK integer primary key, ZTITLE varchar)");
        db.Execute("insert into ZGENERICALBUM values (1, 'Holidays'), (2, 'Family')");
        db.Execute("create table TRIGGERLOG (RESULT_IS_NULL integer)");
        // The called function is not part of SQLite, so deleting from ZASSET fails unless the
        // connection has registered it. Creating the trigger here works without it, since SQLite
        // looks the function up only when the trigger is compiled for a delete. The logged value
        // is 1 if the function returned null.
        db.Execute("create trigger ZT_ZASSET_DELETE after delete on ZASSET begin insert into TRIGGERLOG values ("
                   "NSCoreDataTriggerUpdateAffectedObjectValue('ZASSET', OLD.Z_PK, 1, 2, 3) is null); end");
        AddAsset(db, 1, "A", U1 + ".jpeg", U1);
        AddAsset(db, 2, "B", U2 + ".png", U2);
        AddAsset(db, 3, "C", U3 + ".mov", U3);           // not an image type
        AddAsset(db, 4, "D", U4 + ".jpeg", U4);          // missing on disk
        // From originals, the first .. leads to the library and the second to the temporary
        // folder, so this names the existing file in outside.
        AddAsset(db, 5, "../../outside", U5 + ".jpeg", U5); // leaves the library
        AddAsset(db, 6, "E", "empty.jpeg", "");          // no UUID
    }

    void enumeratesTheLibraryOriginals()
    {
        auto scanner = std::make_shared<TScannerPhotos>();
        scanner->PrepareScan();
        const auto files = Enumerate(*scanner);
        QStringList seen;
        for (const IFilePtr &f : files) {
            auto photo = std::dynamic_pointer_cast<TPhotosFile>(f);
            QVERIFY(photo);
            seen << photo->GetFileName() + " " + photo->GetDisplayName() + " " + photo->FUUID;
        }
        // The entry of asset 6 ends in a space because its UUID is empty.
        QCOMPARE(seen, QStringList({Original("A", U1 + ".jpeg") + " IMG_0001.JPG " + U1,
                                    Original("B", U2 + ".png") + " IMG_0002.JPG " + U2,
                                    Original("E", "empty.jpeg") + " IMG_0006.JPG "}));
        // The content "photo one" has 9 bytes.
        QCOMPARE(files.front()->GetFileSize(), qint64(9));
        QVERIFY(LogText().contains("Photos scan: catalog entry outside the library skipped: " + FLibrary +
                                   "/originals/../../outside/" + U5 + ".jpeg"));
        // A folder without a catalog lists nothing and gets no catalog.
        std::vector<IFilePtr> none;
        scanner->GetFiles(P("outside"), [&](const IFilePtr &f) { none.push_back(f); });
        QVERIFY(none.empty());
        // Opening an SQLite file can create it, so the test makes sure that looking for a catalog
        // leaves none behind.
        QVERIFY(!QFileInfo::exists(P("outside/database/Photos.sqlite")));
        QVERIFY(LogText().contains("Photos scan: Failed to connect to Photos database"));
    }

    void deletionRemovesTheAssetEverywhere()
    {
        auto scanner = std::make_shared<TScannerPhotos>();
        scanner->PrepareScan();
        const auto files = Enumerate(*scanner);
        auto photo = FileOf(files, U1 + ".jpeg");
        // The tables that a deletion may change are left out, so this dump covers the rest of the
        // catalog, the albums included.
        const QString untouched = DumpCatalogExcept(FCatalog, {"ZASSET", "ZADDITIONALASSETATTRIBUTES",
                                                               "ZDETECTEDFACE", "TRIGGERLOG"});
        const QString assetsBefore = DumpTable(FCatalog, "ZASSET");

        QVERIFY(photo->DeleteOrTrash(true));
        QVERIFY(photo->GetResolved());
        QCOMPARE(Count(FCatalog, "select count(*) from ZASSET where Z_PK = 1"), 0);
        QCOMPARE(Count(FCatalog, "select count(*) from ZADDITIONALASSETATTRIBUTES where ZASSET = 1"), 0);
        QCOMPARE(Count(FCatalog, "select count(*) from ZDETECTEDFACE where ZASSET = 1"), 0);
        // The other assets keep every row.
        QCOMPARE(Count(FCatalog, "select count(*) from ZASSET"), 5);
        QCOMPARE(Count(FCatalog, "select count(*) from ZADDITIONALASSETATTRIBUTES"), 5);
        QCOMPARE(Count(FCatalog, "select count(*) from ZDETECTEDFACE"), 10);
        QVERIFY(assetsBefore.contains("  1|'A'|"));
        QString assetsAfter = assetsBefore;
        // Cuts the row of asset 1 out of the earlier dump. The table must then match this text
        // exactly, which shows that the other five rows kept all their values.
        assetsAfter.remove(QRegularExpression("  1\\|'A'\\|[^\n]*\n"));
        QCOMPARE(DumpTable(FCatalog, "ZASSET"), assetsAfter);
        QCOMPARE(DumpCatalogExcept(FCatalog, {"ZASSET", "ZADDITIONALASSETATTRIBUTES", "ZDETECTEDFACE", "TRIGGERLOG"}),
                 untouched);
        // The catalog's trigger ran with the stand-in function.
        QCOMPARE(DumpTable(FCatalog, "TRIGGERLOG"), QString("rows of TRIGGERLOG:\n  1\n"));

        QVERIFY(!QFileInfo::exists(photo->GetFileName()));
        // The derived files go with the original, and below the neighbours with another UUID or
        // none must still be there.
        QVERIFY(!QFileInfo::exists(FLibrary + "/resources/derivatives/A/" + U1 + "_1_105_c.jpeg"));
        QVERIFY(!QFileInfo::exists(FLibrary + "/resources/renders/" + U1 + ".plist"));
        QVERIFY(QFileInfo::exists(FLibrary + "/resources/derivatives/B/" + U2 + "_1_105_c.jpeg"));
        QVERIFY(QFileInfo::exists(FLibrary + "/resources/other.txt"));
        QVERIFY(QFileInfo::exists(Original("B", U2 + ".png")));
        // Nothing to undo.
        QVERIFY(photo->GetUndoList().isEmpty());
        // With no undo entry stored, the call has to report failure and not pretend that the photo
        // came back.
        QVERIFY(!photo->UndoLastOperation());
        QVERIFY(LogText().contains("Deleting file: " + photo->GetFileName()));
    }

    void refusedDeletionChangesNothing_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("logged");
        // The text in the second column is the start of the expected message; the test appends the
        // path or the display name of the photo.
        QTest::newRow("trash") << int(rfTrash) << "Moving file to trash not supported: ";
        // This row and the one for the file that stays only check that the deletion was begun and
        // logged; the refusal itself shows in the result and the unchanged dumps.
        QTest::newRow("uuid not in catalog") << int(rfUnknownUuid) << "Deleting file: ";
        QTest::newRow("empty uuid") << int(rfEmptyUuid) << "Photos scan: no valid asset identifier for ";
        QTest::newRow("table name with bracket and comment") << int(rfHostileTable) << "Failed to delete file ";
        QTest::newRow("file cannot be removed") << int(rfFileStays) << "Deleting file: ";
        QTest::newRow("path leaves the library") << int(rfOutsideLibrary) << "Photos scan: file is not inside its library: ";
        QTest::newRow("linked folder leaves the library") << int(rfLinkedFolder)
                                                          << "Photos scan: file is not inside its library: ";
    }

    // Each case either spoils one condition of an otherwise valid deletion or picks a photo that
    // lacks it. Common to all is the ending: the call returns false, the photo is not marked as
    // resolved, and neither the catalog nor the disk differs.
    void refusedDeletionChangesNothing()
    {
        QFETCH(int, refusal);
        QFETCH(QString, logged);
        auto scanner = std::make_shared<TScannerPhotos>();
        scanner->PrepareScan();
        const auto files = Enumerate(*scanner);
        std::shared_ptr<TPhotosFile> photo = FileOf(files, U1 + ".jpeg");
        bool permanently = true;
        switch (TRefusal(refusal)) {
        case rfTrash:
            permanently = false;
            break;
        // The path still names the photo of asset 1, but the UUID matches no row. The file must
        // stay although it exists and could be removed.
        case rfUnknownUuid:
            photo->FUUID = U9;
            break;
        case rfEmptyUuid:
            photo = FileOf(files, "empty.jpeg");
            break;
        // The ZASSET column makes this table look like one that holds rows of an asset. For asset
        // 1 the condition in its name would read 1 > 0, which is true for both albums. The
        // expected message shows that the deletion is given up as a whole.
        case rfHostileTable: {
            TSQLiteConnection db(FCatalog);
            // Pasted between brackets, this name would empty the album table.
            db.Execute("create table \"ZGENERICALBUM] where :pk > 0 --\" (ZASSET integer, ZNOTE varchar)");
            db.Execute("insert into \"ZGENERICALBUM] where :pk > 0 --\" values (1, 'kept'), (2, 'kept')");
            break;
        }
        case rfFileStays:
            // A folder where the photo should be cannot be unlinked.
            QVERIFY(QFile::remove(photo->GetFileName()));
            Touch(photo->GetFileName() + "/inside.txt", "x");
            // A new object is made now that the path is a folder, and its UUID comes from the name
            // alone. The catalog has matching rows, so they must still be there after the file
            // could not be removed.
            photo = std::dynamic_pointer_cast<TPhotosFile>(scanner->CreateFileObject(photo->GetFileName()));
            QCOMPARE(photo->FUUID, U1);
            break;
        case rfOutsideLibrary:
            // Enumeration skips this entry, so the object is built by hand. Its file exists and
            // its UUID is in the catalog, which leaves the path as the only reason to refuse.
            photo = std::make_shared<TPhotosFile>(FLibrary + "/originals/../../outside/" + U5 + ".jpeg", scanner);
            photo->FUUID = U5;
            break;
        case rfLinkedFolder:
            // The path through L contains no .. and begins with the library folder, so comparing
            // text is not enough; the link has to be resolved to see that the file lies outside.
            QVERIFY(QFile::link(P("outside"), FLibrary + "/originals/L"));
            photo = std::make_shared<TPhotosFile>(Original("L", U5 + ".jpeg"), scanner);
            photo->FUUID = U5;
            // Proves that the link works. Otherwise a missing file could be the cause of the
            // refusal.
            QVERIFY(QFileInfo::exists(photo->GetFileName()));
            break;
        }
        QVERIFY(photo);
        // Both states are taken after the switch, so the table, folder or link that a case added
        // does not count as a change.
        const QString catalogBefore = DumpCatalog(FCatalog);
        const QString diskBefore = DiskState(FDir.path());

        QVERIFY(!photo->DeleteOrTrash(permanently));
        QVERIFY(!photo->GetResolved());
        QCOMPARE(DumpCatalog(FCatalog), catalogBefore);
        QCOMPARE(DiskState(FDir.path()), diskBefore);
        // Some messages name the photo by its path and others by its original name, so either form
        // is accepted.
        QVERIFY(LogText().contains(logged + photo->GetFileName()) || LogText().contains(logged + "IMG_0001.JPG"));
    }

    void createFileObject_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("original");
        QTest::newRow("uuid and extension") << U2 + ".png" << U2 << "IMG_0002.JPG";
        // The UUID is returned in upper case, but no original name is expected for the lower-case
        // file name.
        QTest::newRow("lower-case uuid") << U2.toLower() + ".png" << U2 << "";
        // A bare UUID is 36 characters long: 32 digits and 4 hyphens. Without an extension behind
        // it the name is not taken as that of a photo.
        QTest::newRow("exactly 36 characters") << U2 << "" << "";
        // 40 characters is also the length of a UUID followed by .png, so this name can only be
        // rejected by its form.
        QTest::newRow("not a uuid") << QString(40, 'x') << "" << "";
    }

    void createFileObject()
    {
        QFETCH(QString, name);
        QFETCH(QString, uuid);
        QFETCH(QString, original);
        auto scanner = std::make_shared<TScannerPhotos>();
        scanner->PrepareScan();
        // With nothing enumerated, the catalog is read for the original name.
        auto photo = std::dynamic_pointer_cast<TPhotosFile>(scanner->CreateFileObject(Original("B", name)));
        QVERIFY(photo);
        QCOMPARE(photo->FUUID, uuid);
        QCOMPARE(photo->FOriginalFileName, original);
        // Without an original name the display name falls back to the full path.
        QCOMPARE(photo->GetDisplayName(), original.isEmpty() ? Original("B", name) : original);
    }

    void libraryChecksAndOperations()
    {
        TScannerPhotos scanner;
        QVERIFY(scanner.IsValidLibrary(FLibrary));
        QVERIFY(scanner.IsValidLibrary(FLibrary + "/"));
        QVERIFY(!scanner.IsValidLibrary(P("outside")));
        // The check of a folder that is no library must not create the database folder in it.
        QVERIFY(!QFileInfo::exists(P("outside/database")));
        QCOMPARE(scanner.GetName(), QStringLiteral("Mac Photos scan"));
        // opTrash is absent, in line with the refused trash row of the deletion test.
        QCOMPARE(scanner.GetSupportedOperations(),
                 TSupportedOperations{} + opDelete + opRemoveSelected + opRemoveResolved + opUndo);
        QVERIFY(scanner.GetFeatures().IsEmpty());
        QVERIFY(scanner.GetFolders(FLibrary).isEmpty());
        // The library is a package folder, proposed in the pictures folder;
        // only a library it can read is taken, anything else is explained.
        const TFolderChoice choice = scanner.FolderChoice(false);
        QCOMPARE(choice.Kind, TFolderChoice::LibraryFolder);
        QCOMPARE(choice.Filter, QStringLiteral("Photos library|*.photoslibrary"));
        QCOMPARE(choice.ProposedFile, QDir(choice.InitialFolder).filePath("Photos Library.photoslibrary"));
        QCOMPARE(scanner.CheckChosenLibrary(FLibrary).Path, FLibrary);
        QVERIFY(scanner.CheckChosenLibrary(FLibrary).Warning.isEmpty());
        // The three answers differ: a readable library gives its path, an existing folder that is
        // no library gives a warning, and a path that does not exist gives neither.
        const TLibraryAnswer outside = scanner.CheckChosenLibrary(P("outside"));
        QVERIFY(outside.Path.isEmpty());
        QCOMPARE(outside.Warning, QStringLiteral("Unable to access Photos library.\nPlease refer to the Quillfen user "
                                                 "guide to learn how to grant the application the necessary "
                                                 "permissions in the Mac OS Security && Privacy."));
        const TLibraryAnswer missing = scanner.CheckChosenLibrary(P("nowhere"));
        QVERIFY(missing.Path.isEmpty() && missing.Warning.isEmpty());
    }

    void offeredOnlyForSupportedVersions_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("offered");
        // The rows sit on both sides of each limit: 4 and 12 are refused, 5 and 11 accepted. 0
        // stands for a system without Photos.
        QTest::newRow("none (Linux)") << 0 << false;
        QTest::newRow("4") << 4 << false;
        QTest::newRow("5") << 5 << true;
        QTest::newRow("11") << 11 << true;
        QTest::newRow("12") << 12 << false;
    }

    void offeredOnlyForSupportedVersions()
    {
        QFETCH(int, version);
        QFETCH(bool, offered);
        TScanEngine engine;
        // The version comes from a fixed query object, so the result does not depend on what is
        // installed on the machine running the test.
        RegisterScanners(engine, TFixedPhotosVersionQuery(version));
        QCOMPARE(engine.IsAvailableScanMode(smPhotos), offered);
        // The modes checked here must give the same answer for every version row.
        QVERIFY(engine.IsAvailableScanMode(smLightroomClassic));
        QVERIFY(!engine.IsAvailableScanMode(smPicasa));
        QVERIFY(!engine.IsAvailableScanMode(smPaintShopPro));
        if (offered) {
            engine.SetScanMode(smPhotos);
            QCOMPARE(engine.CurrentScanner().GetName(), QStringLiteral("Mac Photos scan"));
        }
        // Runs for all rows, after smPhotos where that was offered, so it also covers switching
        // from one scanner to another.
        engine.SetScanMode(smLightroomClassic);
        QCOMPARE(engine.CurrentScanner().GetName(), QStringLiteral("Lightroom Classic"));
    }
};

// As the test class is defined in this .cpp file, its moc output is included at the end, after the
// full class definition it depends on.
QF_TEST_GUILESS_MAIN(TestPhotosScanner)
#include "tst_PhotosScanner.moc"
