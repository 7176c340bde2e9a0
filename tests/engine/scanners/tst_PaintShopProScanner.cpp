/*
 * Tests a scanner for PaintShop Pro catalogs against a small SQLite catalog and a picture tree
 * built in a temporary folder. Qt Test calls init before every test function and every data row,
 * so a test may delete files or add triggers without affecting the next one. The tests prepare a
 * scanner, enumerate the catalog into file objects, delete through those objects and compare text
 * dumps of the catalog taken before and after. Refused paths and database errors are looked for in
 * the log.
 */
#include "engine/scanners/uScanners.PaintShopPro.h"
#include "engine/scanners/uScannerRegistry.h"
#include "engine/uScanEngine.h"
#include "LibraryFixtures.h"

#include <QTemporaryDir>

using namespace libfix;

class TestPaintShopProScanner : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    QString FCatalog;

    QString P(const QString &name) const { return FDir.filePath(name); }

    std::vector<IFilePtr> Enumerate(TScannerPaintShopPro &scanner, const QString &catalog)
    {
        return EnumerateFiles(scanner, catalog);
    }

    std::shared_ptr<TPaintShopProFile> FileOf(const std::vector<IFilePtr> &files, const QString &name)
    {
        return FileNamed<TPaintShopProFile>(files, name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        StartLibraryTests();
    }

    // Writes seven image rows, of which only 1 and 2 can be listed: 3 has no file on disk, 4 is a
    // video, 5 and 6 sit in folders whose paths are refused, and 7 has no file name.
    void init()
    {
        // The temporary folder lives as long as the test object, so what the previous test left
        // must go first; the create table statements below would fail on an old catalog.
        EmptyFolder(FDir);
        for (const QString name : {"Pics/a.jpg", "Pics/sub/b.jpg", "Pics/clip.mov", "outside/secret.jpg"})
            Touch(P(name), QByteArray("content of ") + name.toUtf8());

        FCatalog = P("ImageDB.db");
        TSQLiteConnection db(FCatalog, TSQLiteOpenMode::omCreate);
        // The schema names PaintShop Pro's own collations, which SQLite needs
        // for every statement that touches these columns or their indexes.
        RegisterPaintShopProCollations(db);
        db.Execute("create table Folders (FolderID integer primary key, FolderPath text collate LOCALE_FOLDER)");
        db.Execute("create table Images (ImageID integer primary key, Filename text collate LOCALE_FILENAME, "
                   "FolderID integer, Rating integer, Thumb blob, Title text collate LOCALE_NOCASE, Score real)");
        db.Execute("create index IX_Images_Title on Images (Title collate LOCALE_NOCASE)");
        db.Execute("create index IX_Folders_Path on Folders (FolderPath)");
        db.Execute("create table Keywords (ImageID integer, Word text)");
        auto folder = [&](int id, const QString &path) {
            db.Prepare("insert into Folders values (?, ?)").BindInt(1, id).BindText(2, path).Execute();
        };
        // Folder 1 has no final slash and folder 2 has one; both must give a path with a single
        // slash. Folder 3 leads through ".." to a file that does exist, so a check for existence
        // alone would let it pass.
        folder(1, P("Pics"));
        folder(2, P("Pics/sub/"));
        folder(3, P("Pics/../outside"));
        folder(4, "relative");
        auto image = [&](int id, const QVariant &name, int folderId) {
            // Parameters 1 to 4 are id, file name, folder and title. The fixed rating, blob and
            // real value give the backup test several column types to compare.
            auto q = db.Prepare("insert into Images values (?, ?, ?, 4, x'0102', ?, 0.75)");
            q.BindInt(1, id).BindInt(3, folderId).BindText(4, QStringLiteral("Title %1").arg(id));
            name.isNull() ? q.BindNull(2) : q.BindText(2, name.toString());
            q.Execute();
            // These rows refer to the image by its id, and the deletion test expects them to stay
            // when the image row goes.
            db.Prepare("insert into Keywords values (?, 'word')").BindInt(1, id).Execute();
        };
        image(1, "a.jpg", 1);
        image(2, "b.jpg", 2);
        image(3, "missing.jpg", 1);
        image(4, "clip.mov", 1);
        image(5, "secret.jpg", 3);
        image(6, "r.jpg", 4);
        image(7, QVariant(), 1);
    }

    void enumeratesTheExistingImages()
    {
        auto scanner = std::make_shared<TScannerPaintShopPro>();
        scanner->PrepareScan();
        const auto files = Enumerate(*scanner, FCatalog);
        QStringList seen;
        for (const IFilePtr &f : files) {
            auto psp = std::dynamic_pointer_cast<TPaintShopProFile>(f);
            QVERIFY(psp);
            QCOMPARE(psp->FDbInfo.CatalogPath, FCatalog);
            seen << QStringLiteral("%1=%2").arg(f->GetFileName()).arg(psp->FDbInfo.Id);
        }
        // Pairing path and id shows that each file object carries the ImageID of its own row. The
        // comparison also fixes the order of the files.
        QCOMPARE(seen, QStringList({P("Pics/a.jpg") + "=1", P("Pics/sub/b.jpg") + "=2"}));
        const QString log = LogText();
        QVERIFY(log.contains("PaintShop Pro: unsafe path in catalog skipped: " + P("Pics/../outside/secret.jpg")));
        QVERIFY(log.contains("PaintShop Pro: unsafe path in catalog skipped: relative/r.jpg"));
        // A missing file and a video are dropped without a log entry, unlike the two refused paths
        // above.
        QVERIFY(!log.contains("missing.jpg"));
        QVERIFY(!log.contains("clip.mov"));
    }

    void theSameCatalogTwiceFailsOnTheSecondLoading()
    {
        auto scanner = std::make_shared<TScannerPaintShopPro>();
        scanner->PrepareScan();
        QCOMPARE(Enumerate(*scanner, FCatalog).size(), size_t(2));
        // The scanner is not prepared again in between, so the repeated catalog has to fail as a
        // whole and add no file a second time.
        QCOMPARE(Enumerate(*scanner, FCatalog).size(), size_t(0));
        QVERIFY(LogText().contains("PaintShop Pro: failed to enumerate files in catalog " + FCatalog));
    }

    void deleteBacksUpTheRowAndUndoRestoresIt_data()
    {
        QTest::addColumn<bool>("permanently");
        QTest::newRow("delete") << true;
        QTest::newRow("trash") << false;
    }

    void deleteBacksUpTheRowAndUndoRestoresIt()
    {
        QFETCH(bool, permanently);
        auto scanner = std::make_shared<TScannerPaintShopPro>();
        scanner->PrepareScan();
        const auto files = Enumerate(*scanner, FCatalog);
        auto duplicate = FileOf(files, "b.jpg");
        duplicate->SetOriginal(FileOf(files, "a.jpg"));
        const QString before = DumpCatalog(FCatalog);
        const QString others = DumpCatalogExcept(FCatalog, {"Images"});
        // Section 0 of the dump is its heading and section 1 is image 1, so section 2 is the row
        // of b.jpg.
        const QString row = DumpTable(FCatalog, "Images").section('\n', 2, 2);
        QVERIFY(row.startsWith("  2|'b.jpg'|2|4|X'0102'|'Title 2'|0.75"));

        QVERIFY(duplicate->DeleteOrTrash(permanently));
        QVERIFY(!QFileInfo::exists(duplicate->GetFileName()));
        QCOMPARE(Count(FCatalog, "select count(*) from Images where ImageID = 2"), 0);
        QCOMPARE(DumpTable(FCatalog, "ImagesBackup"), "rows of ImagesBackup:\n" + row + '\n');
        // init creates no ImagesBackup table, so it is left out here to compare with the dump
        // taken before the deletion.
        QCOMPARE(DumpCatalogExcept(FCatalog, {"Images", "ImagesBackup"}), others);

        QVERIFY(duplicate->UndoLastOperation());
        QVERIFY(QFileInfo::exists(duplicate->GetFileName()));
        // Undo empties the backup table but does not drop it, which is why the table is excluded
        // here and checked for zero rows below.
        QCOMPARE(DumpCatalogExcept(FCatalog, {"ImagesBackup"}), before);
        QCOMPARE(DumpTable(FCatalog, "ImagesBackup"), QString("rows of ImagesBackup:\n"));
    }

    void failedCatalogUpdateLeavesTheCatalogAsItWas()
    {
        auto scanner = std::make_shared<TScannerPaintShopPro>();
        scanner->PrepareScan();
        auto file = FileOf(Enumerate(*scanner, FCatalog), "a.jpg");
        {
            // The inner block closes this connection before the deletion runs.
            TSQLiteConnection db(FCatalog);
            RegisterPaintShopProCollations(db);
            // The trigger makes the delete statement fail with the text 'kept', which the log
            // check below expects on the second line of the message.
            db.Execute("create trigger keep before delete on Images begin select raise(abort, 'kept'); end");
        }
        const QString before = DumpCatalog(FCatalog);
        // The call returns true although the catalog row stays; the failure shows in the log only.
        QVERIFY(file->DeleteOrTrash(true));
        QCOMPARE(DumpCatalog(FCatalog), before);
        QVERIFY(LogText().contains("PaintShop Pro: failed to update DB when deleting file\nkept"));
    }

    void proposesTheNewestCatalog()
    {
        const QString cache = P("cache");
        QCOMPARE(TScannerPaintShopPro::ProposedCatalog(cache), QString());
        Touch(cache + "/Corel PaintShop Pro/2019/Database/ImageDB.db");
        Touch(cache + "/Corel PaintShop Pro/2021/Database/ImageDB.db");
        Touch(cache + "/Corel PaintShop Pro/2024/Database/ImageDB.db");
        // With 2019, 2021 and 2024 on disk the expected proposal is 2021, so the highest year
        // found does not decide by itself.
        QCOMPARE(TScannerPaintShopPro::ProposedCatalog(cache), cache + "/Corel PaintShop Pro/2021/Database/ImageDB.db");
    }

    void nameAndOperations()
    {
        TScannerPaintShopPro scanner;
        QCOMPARE(scanner.GetName(), QStringLiteral("PaintShop Pro"));
        QCOMPARE(scanner.GetSupportedOperations(),
                 TSupportedOperations{} + opDelete + opTrash + opRemoveSelected + opRemoveResolved + opUndo);
        QVERIFY(scanner.GetFeatures().IsEmpty());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included after it or
// its meta-object code would be missing at link time.
QF_TEST_GUILESS_MAIN(TestPaintShopProScanner)
#include "tst_PaintShopProScanner.moc"
