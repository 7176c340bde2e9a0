/*
 * Builds a small Lightroom-like SQLite catalog next to real picture files and checks how the
 * scanner reads it and keeps it in step when pictures are deleted and restored. The init slot
 * rebuilds pictures and catalog before every test, so tests may damage both freely. A typical test
 * calls PrepareScan, enumerates the catalog, takes a file by name and then deletes or undoes
 * through that file, which carries the catalog path and row id in FDbInfo. Text dumps of the
 * catalog taken before and after show whether rows changed that should not have.
 */
#include "engine/scanners/uScanners.LightroomClassic.h"
#include "engine/scanners/uScannerRegistry.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "LibraryFixtures.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScopeGuard>

using namespace libfix;

namespace {

// Many columns are declared without a type, so SQLite applies no conversion and keeps a value in
// the storage class it was inserted with. A backup that turned a real into text, for example,
// would show in the dumps.
void CreateSchema(TSQLiteConnection &db)
{
    // Lightroom's own tables, trimmed to the columns that matter here plus a
    // few of every storage class, so a restored row can be compared whole.
    db.Execute("create table AgLibraryRootFolder (id_local integer primary key, id_global unique not null, "
               "absolutePath, name not null default '')");
    db.Execute("create table AgLibraryFolder (id_local integer primary key, id_global unique not null, "
               "pathFromRoot, rootFolder integer not null default 0)");
    db.Execute("create table AgLibraryFile (id_local integer primary key, id_global unique not null, "
               "baseName not null default '', extension not null default '', externalModTime, "
               "folder integer not null default 0, idx_filename, importHash, md5, modTime, "
               "originalFilename, sidecarExtensions)");
    // The scanner has no business in this table; it is here so that the dumps can prove that a
    // deletion leaves the rows of other tables alone.
    db.Execute("create table Adobe_images (id_local integer primary key, rootFile integer, rating)");
}

// An empty QVariant is stored as SQL NULL, which is not the same as an empty path: init needs such
// a root to get an entry for which no path can be built.
void AddRoot(TSQLiteConnection &db, int id, const QVariant &path)
{
    auto q = db.Prepare("insert into AgLibraryRootFolder values (?, ?, ?, 'root')");
    q.BindInt(1, id).BindText(2, QStringLiteral("R%1").arg(id));
    path.isNull() ? q.BindNull(3) : q.BindText(3, path.toString());
    q.Execute();
}

// The path is relative to the root and ends in a slash, because a full name is root, folder and
// file name joined as they are: root 1 with "2024/" and "a.jpg" gives Pictures/2024/a.jpg. The
// bind numbers follow the table's columns, so path comes before root here although the parameters
// are the other way round.
void AddFolder(TSQLiteConnection &db, int id, int root, const QString &path)
{
    db.Prepare("insert into AgLibraryFolder values (?, ?, ?, ?)")
        .BindInt(1, id)
        .BindText(2, QStringLiteral("F%1").arg(id))
        .BindText(3, path)
        .BindInt(4, root)
        .Execute();
}

// Adds one catalog entry and an Adobe_images row that points to it. The base name is what stands
// before the first dot of idx, so "gone2-idx.jpg" gives "gone2-idx"; an empty QVariant as original
// name becomes NULL.
void AddFile(TSQLiteConnection &db, int id, int folder, const QVariant &original, const QString &idx)
{
    // The fixed values put a real, an integer, a text and a blob into the row, and
    // sidecarExtensions is left out so that it stays NULL. A restored row is therefore tested with
    // all five SQLite storage classes.
    auto q = db.Prepare("insert into AgLibraryFile (id_local, id_global, baseName, extension, externalModTime, "
                        "folder, idx_filename, importHash, md5, modTime, originalFilename) "
                        "values (?, ?, ?, 'jpg', 705400000.25, ?, ?, 'hash', x'00ff10', 705400001, ?)");
    q.BindInt(1, id).BindText(2, QStringLiteral("G%1").arg(id)).BindText(3, idx.section('.', 0, 0));
    q.BindInt(4, folder).BindText(5, idx);
    original.isNull() ? q.BindNull(6) : q.BindText(6, original.toString());
    q.Execute();
    db.Prepare("insert into Adobe_images (rootFile, rating) values (?, 3)").BindInt(1, id).Execute();
}

std::shared_ptr<IFile> FindFile(const std::vector<IFilePtr> &files, const QString &name)
{
    return FileNamed<IFile>(files, name);
}

} // namespace

class TestLightroomScanner : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    QString FCatalog;
    // Ends in a slash, since it is stored as the catalog's root folder and joined with the folder
    // path without a separator.
    QString FPictures;

    QString P(const QString &name) const { return FDir.filePath(name); }

    std::vector<IFilePtr> Enumerate(TScannerLightroomClassic &scanner, const QString &catalog)
    {
        return EnumerateFiles(scanner, catalog);
    }

private Q_SLOTS:
    void initTestCase()
    {
        StartLibraryTests();
    }

    void init()
    {
        // A fresh library per test: pictures, a folder outside it and the catalog.
        EmptyFolder(FDir);
        FPictures = P("Pictures") + '/';
        for (const QString name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "clip.mov"})
            Touch(FPictures + "2024/" + name, QByteArray("content of ") + name.toUtf8());
        // This picture really exists, so when entry 7 is refused it is because its path leaves the
        // root and not because the file is missing.
        Touch(P("outside/secret.jpg"));

        FCatalog = P("Catalog.lrcat");
        // The connection is closed when init returns, so the test that follows finds a finished
        // catalog that nobody else holds open.
        TSQLiteConnection db(FCatalog, TSQLiteOpenMode::omCreate);
        CreateSchema(db);
        AddRoot(db, 1, FPictures);
        AddRoot(db, 2, QStringLiteral("relative/"));
        AddRoot(db, 3, QVariant());
        AddFolder(db, 10, 1, "2024/");
        AddFolder(db, 11, 1, "../outside/");
        AddFolder(db, 12, 2, "x/");
        AddFolder(db, 13, 3, "y/");
        // Ten entries, of which four lead to a picture: 1, 2, 3 and 10. The tests rely on these
        // ids and on the count, so a new entry here changes the expected numbers below.
        AddFile(db, 1, 10, "a.jpg", "a.jpg");
        AddFile(db, 2, 10, "b.jpg", "b.jpg");
        AddFile(db, 3, 10, "c-original.jpg", "c.jpg");   // found by its idx_filename
        AddFile(db, 4, 10, "gone.jpg", "gone.jpg");       // one warning
        AddFile(db, 5, 10, "gone2.jpg", "gone2-idx.jpg"); // two warnings
        AddFile(db, 6, 10, "clip.mov", "clip.mov");       // not an image type
        AddFile(db, 7, 11, "secret.jpg", "secret.jpg");   // "../" leaves the root
        AddFile(db, 8, 12, "r.jpg", "r.jpg");             // relative root
        AddFile(db, 9, 13, "n.jpg", "n.jpg");             // NULL root: no path at all
        AddFile(db, 10, 10, QVariant(), "d.jpg");         // NULL original name
    }

    void enumeratesTheFilesTheCatalogReferences()
    {
        auto scanner = std::make_shared<TScannerLightroomClassic>();
        scanner->PrepareScan();
        const auto files = Enumerate(*scanner, FCatalog);

        QStringList names;
        for (const IFilePtr &f : files) {
            names << f->GetName();
            auto lr = std::dynamic_pointer_cast<TLightroomFile>(f);
            QVERIFY(lr);
            QCOMPARE(lr->FDbInfo.CatalogPath, FCatalog);
            QCOMPARE(lr->GetFileSize(), QFileInfo(f->GetFileName()).size());
        }
        // The files come in the order of their ids: 1, 2, 3 and 10.
        QCOMPARE(names, QStringList({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
        // The id must be that of the catalog row even when the name was found by the second
        // column, as for c.jpg, or when the original name is NULL, as for d.jpg. Deletion later
        // relies on it to hit the right row.
        QCOMPARE(std::dynamic_pointer_cast<TLightroomFile>(FindFile(files, "c.jpg"))->FDbInfo.Id, 3);
        QCOMPARE(std::dynamic_pointer_cast<TLightroomFile>(FindFile(files, "d.jpg"))->FDbInfo.Id, 10);

        const QString log = LogText();
        QVERIFY(log.contains("Processing library " + FCatalog));
        QVERIFY(log.contains("A total of 10 library entries found"));
        // Both name columns of this entry hold the same name, so it must be reported once and not
        // once per column. The line break in the searched text ties the match to the end of the
        // path. Entry 5 has two different names and gets a line for each.
        QCOMPARE(log.count("Found an invalid reference to file " + FPictures + "2024/gone.jpg\n"), 1);
        QVERIFY(log.contains("Found an invalid reference to file " + FPictures + "2024/gone2.jpg\n"));
        QVERIFY(log.contains("Found an invalid reference to file " + FPictures + "2024/gone2-idx.jpg\n"));
        // The message shows the path as it was joined, with "../" still in it, so the expected
        // text must not be cleaned.
        QVERIFY(log.contains("Found an invalid reference to file " + FPictures + "../outside/secret.jpg"));
        QVERIFY(log.contains("Found an invalid reference to file relative/x/r.jpg"));
        QVERIFY(log.contains("Lightroom Classic: catalog entry without file name skipped"));
        // The file is on disk, written by init; the entry is turned down for its type, although
        // the message speaks of a file not found.
        QVERIFY(log.contains("File " + FPictures + "2024/clip.mov not found, skipping"));
    }

    void eachFileIsHandedOverOncePerScan()
    {
        // The same catalog twice and a copy of it: the files come once.
        QVERIFY(QFile::copy(FCatalog, P("Copy.lrcat")));
        auto scanner = std::make_shared<TScannerLightroomClassic>();
        scanner->PrepareScan();
        // Repeats are recognised by the picture and not by the catalog: the copy has another path
        // but refers to the same four files, so it yields nothing until PrepareScan clears what
        // was already handed over.
        QCOMPARE(Enumerate(*scanner, FCatalog).size(), size_t(4));
        QCOMPARE(Enumerate(*scanner, FCatalog).size(), size_t(0));
        QCOMPARE(Enumerate(*scanner, P("Copy.lrcat")).size(), size_t(0));
        // A new scan starts afresh.
        scanner->PrepareScan();
        QCOMPARE(Enumerate(*scanner, P("Copy.lrcat")).size(), size_t(4));
        // Not a catalog file: nothing, and no crash.
        QCOMPARE(Enumerate(*scanner, P("missing.lrcat")).size(), size_t(0));
        // A text file exists and can be opened as a file, so this takes the scanner past a mere
        // existence check to the point where SQLite has to reject the content.
        Touch(P("text.lrcat"), QByteArray(300, 'x'));
        QCOMPARE(Enumerate(*scanner, P("text.lrcat")).size(), size_t(0));
        QVERIFY(LogText().contains("Lightroom Classic scan: Failed to connect to catalog database"));
    }

    void statusTextEveryHundredRows()
    {
        {
            TSQLiteConnection db(FCatalog);
            TSQLiteTransaction t(db);
            // The entries from init use the ids 1 to 10, which would collide with the new ids 1 to
            // 250.
            db.Execute("delete from AgLibraryFile");
            for (int i = 1; i <= 250; ++i)
                AddFile(db, i, 10, QStringLiteral("none%1.jpg").arg(i), QStringLiteral("none%1.jpg").arg(i));
            // One commit for all rows; without the transaction SQLite would commit after every
            // single insert, which is far slower. The block then closes the connection before the
            // scanner reads the catalog.
            t.Commit();
        }
        TScannerLightroomClassic scanner;
        scanner.SetHost(&ScanEngine()); // where the status line goes
        scanner.LoadCatalog(FCatalog);
        // The text is renewed at rows 100 and 200 and not at the end, so after 250 rows the one
        // for 200 is still shown. None of the names exists on disk, hence no valid entries.
        QCOMPARE(ScanEngine().CurrentProgress().StatusText,
                 QStringLiteral("Checking file entry 200 of 250, valid entries found: 0"));
    }

    void createFileObjectFindsTheCatalogRow()
    {
        auto scanner = std::make_shared<TScannerLightroomClassic>();
        // No enumeration runs in this test, so the row can only be found through the catalog named
        // in the include list.
        scanner->GetScannerSettings().IncludeList.Add(FCatalog);
        scanner->PrepareScan();
        auto known = std::dynamic_pointer_cast<TLightroomFile>(scanner->CreateFileObject(FPictures + "2024/b.jpg"));
        QVERIFY(known);
        QCOMPARE(known->FDbInfo.CatalogPath, FCatalog);
        QCOMPARE(known->FDbInfo.Id, 2);
        QVERIFY(known->GetFileSize() > 0);
        // The catalog does refer to this picture, in entry 7, but by a path that leaves the root.
        // Such an entry is not accepted here either, so the file object is made without a catalog
        // row and has the id -1.
        auto unknown = std::dynamic_pointer_cast<TLightroomFile>(scanner->CreateFileObject(P("outside/secret.jpg")));
        QVERIFY(!unknown->FDbInfo.IsKnown());
        QCOMPARE(unknown->FDbInfo.Id, -1);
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
        auto scanner = std::make_shared<TScannerLightroomClassic>();
        scanner->PrepareScan();
        const auto files = Enumerate(*scanner, FCatalog);
        IFilePtr original = FindFile(files, "a.jpg");
        IFilePtr duplicate = FindFile(files, "b.jpg");
        duplicate->SetOriginal(original);
        original->GetSimilarImages().AddOrSetValue(duplicate, 100);
        // A failing QVERIFY returns from the test at once; the guard makes sure that the links
        // between the two files are broken on that way out too.
        const auto unlink = qScopeGuard([&] {
            BreakFileLinks(original);
            BreakFileLinks(duplicate);
        });

        // The file keeps its own scanner: the engine's current one is another.
        QVERIFY(!dynamic_cast<TScannerLightroomClassic *>(&ScanEngine().CurrentScanner()));
        // Three dumps for three questions: whether undo brings back the whole catalog, whether the
        // deletion touches any other table, and whether the row itself returns unchanged.
        const QString before = DumpCatalog(FCatalog);
        const QString othersBefore = DumpCatalogExcept(FCatalog, {"AgLibraryFile"});
        const QString fileRowsBefore = DumpTable(FCatalog, "AgLibraryFile");

        QVERIFY(duplicate->DeleteOrTrash(permanently));
        QVERIFY(!QFileInfo::exists(duplicate->GetFileName()));
        QCOMPARE(Count(FCatalog, "select count(*) from AgLibraryFile where id_local = 2"), 0);
        QCOMPARE(Count(FCatalog, "select count(*) from AgLibraryFile"), 9);
        // The backup holds the row with every value as it was.
        const QString backup = DumpTable(FCatalog, "AgLibraryFileBackup");
        // Part 0 of the dump is the heading and part 1 the row with id 1, so part 2 is the row of
        // b.jpg. The next check guards this assumption.
        const QString rowLine = fileRowsBefore.section('\n', 2, 2);
        QVERIFY(rowLine.startsWith("  2|'G2'"));
        // Apart from the table name in the heading the text must be equal, so the backup table
        // needs the same columns in the same order.
        QCOMPARE(backup, "rows of AgLibraryFileBackup:\n" + rowLine + '\n');
        // Nothing else changed.
        QCOMPARE(DumpCatalogExcept(FCatalog, {"AgLibraryFile", "AgLibraryFileBackup"}), othersBefore);

        QVERIFY(duplicate->UndoLastOperation());
        QVERIFY(QFileInfo::exists(duplicate->GetFileName()));
        QCOMPARE(DumpTable(FCatalog, "AgLibraryFile"), fileRowsBefore);
        QCOMPARE(DumpTable(FCatalog, "AgLibraryFileBackup"), QString("rows of AgLibraryFileBackup:\n"));
        // Apart from the (now empty) backup table the catalog is as before.
        QCOMPARE(DumpCatalogExcept(FCatalog, {"AgLibraryFileBackup"}), before);
    }

    void operationsAfterAModeChangeReachTheCatalogOfTheFile()
    {
        // The engine's own scanner finds the files; the user then switches
        // to another mode and deletes, then undoes.
        TScanEngine &engine = ScanEngine();
        engine.SetScanMode(smLightroomClassic);
        IScannerPtr scanner = engine.CurrentScannerPtr();
        scanner->PrepareScan();
        std::vector<IFilePtr> files;
        scanner->GetFiles(FCatalog, [&](const IFilePtr &f) { files.push_back(f); });
        engine.SetScanMode(smStandard);
        // Drops the test's own reference after the engine has moved on to another scanner. If it
        // were kept, the test itself would keep the scanner alive and could not show that the file
        // manages without this help.
        scanner.reset();

        IFilePtr file = FindFile(files, "b.jpg");
        file->SetOriginal(FindFile(files, "a.jpg"));
        const QString before = DumpTable(FCatalog, "AgLibraryFile");
        QVERIFY(file->DeleteOrTrash(false));
        QCOMPARE(Count(FCatalog, "select count(*) from AgLibraryFile where id_local = 2"), 0);
        QCOMPARE(Count(FCatalog, "select count(*) from AgLibraryFileBackup where id_local = 2"), 1);
        // Visits the Lightroom mode once more and leaves it, so the undo must still reach the
        // right catalog after the engine's mode has changed again since the deletion.
        engine.SetScanMode(smLightroomClassic);
        engine.SetScanMode(smStandard);
        QVERIFY(file->UndoLastOperation());
        QCOMPARE(DumpTable(FCatalog, "AgLibraryFile"), before);
    }

    void failedCatalogUpdateLeavesTheCatalogAsItWas()
    {
        auto scanner = std::make_shared<TScannerLightroomClassic>();
        scanner->PrepareScan();
        const auto files = Enumerate(*scanner, FCatalog);
        IFilePtr file = FindFile(files, "b.jpg");
        {
            // The copy into the backup works, the deletion then fails.
            TSQLiteConnection db(FCatalog);
            // Raise(abort) undoes only the failing statement, so the row already copied to the
            // backup goes away only if copy and deletion share one transaction that is rolled
            // back. The text 'kept' is what the log must pass on.
            db.Execute("create trigger keep before delete on AgLibraryFile begin select raise(abort, 'kept'); end");
        }
        // Taken after the trigger is in place, so that the comparison sees only what the deletion
        // did. At this point there is no backup table, and a failed update must not leave one
        // behind.
        const QString before = DumpCatalog(FCatalog);
        // The file operation itself is done; only the catalog is not changed.
        QVERIFY(file->DeleteOrTrash(true));
        QVERIFY(!QFileInfo::exists(file->GetFileName()));
        QCOMPARE(DumpCatalog(FCatalog), before);
        QVERIFY(LogText().contains("Lightroom Classic: failed to update DB when deleting file\nkept"));
    }

    void failedRestoreLeavesTheCatalogAsItWas()
    {
        auto scanner = std::make_shared<TScannerLightroomClassic>();
        scanner->PrepareScan();
        const auto files = Enumerate(*scanner, FCatalog);
        IFilePtr file = FindFile(files, "b.jpg");
        file->SetOriginal(FindFile(files, "a.jpg"));
        QVERIFY(file->DeleteOrTrash(true));
        {
            TSQLiteConnection db(FCatalog);
            // Set up after the deletion, because the trigger blocks inserts into the file table,
            // which is the step that restores the row.
            db.Execute("create trigger refuse before insert on AgLibraryFile begin select raise(abort, 'no'); end");
        }
        // Here the row is in the backup and missing from the file table. The failed restore must
        // leave exactly this state; clearing the backup without the insert would lose the row for
        // good.
        const QString before = DumpCatalog(FCatalog);
        QVERIFY(file->UndoLastOperation());
        QVERIFY(QFileInfo::exists(file->GetFileName()));
        QCOMPARE(DumpCatalog(FCatalog), before);
        QVERIFY(LogText().contains("Lightroom Classic: failed to update DB when restoring file\nno"));
    }

    void deletingWithAnUnreachableCatalogStillDeletesTheFile()
    {
        auto scanner = std::make_shared<TScannerLightroomClassic>();
        scanner->PrepareScan();
        const auto files = Enumerate(*scanner, FCatalog);
        auto file = std::dynamic_pointer_cast<TLightroomFile>(FindFile(files, "b.jpg"));
        // Changed after the enumeration, as if the catalog had been moved between the scan and the
        // deletion.
        file->FDbInfo.CatalogPath = P("moved-away.lrcat");
        const QString before = DumpCatalog(FCatalog);
        QVERIFY(file->DeleteOrTrash(true));
        QVERIFY(!QFileInfo::exists(file->GetFileName()));
        QCOMPARE(DumpCatalog(FCatalog), before);
        // SQLite can create a missing database when it opens one; the attempt to update must not
        // leave an empty catalog at the old path.
        QVERIFY(!QFileInfo::exists(P("moved-away.lrcat")));
    }

    void supportsDeleteTrashAndUndoOnly()
    {
        TScannerLightroomClassic scanner;
        QCOMPARE(scanner.GetName(), QStringLiteral("Lightroom Classic"));
        // The sets are compared as a whole, so an operation too many, such as moving or linking,
        // fails the test just as a missing one does.
        QCOMPARE(scanner.GetSupportedOperations(),
                 TSupportedOperations{} + opDelete + opTrash + opRemoveSelected + opRemoveResolved + opUndo);
        QVERIFY(scanner.GetFeatures().IsEmpty());
        QVERIFY(!scanner.AcceptsDroppedFolders(TDragObject{{FDir.path()}}));
        QVERIFY(scanner.GetDroppedFolders(TDragObject{{FDir.path()}}).isEmpty());
        // A catalog file, proposed where Lightroom keeps it; a chosen path is
        // taken when a file stands there.
        const TFolderChoice choice = scanner.FolderChoice(false);
        QCOMPARE(choice.Kind, TFolderChoice::LibraryFile);
        QCOMPARE(choice.ProposedFile, TScannerLightroomClassic::ProposedCatalog());
        QCOMPARE(choice.InitialFolder, QFileInfo(choice.ProposedFile).path());
        QCOMPARE(choice.Filter, QStringLiteral("Lightroom Catalog|*.lrcat"));
        QCOMPARE(scanner.CheckChosenLibrary(FCatalog).Path, FCatalog);
        // An empty path is the refusal: the chosen file does not exist.
        QVERIFY(scanner.CheckChosenLibrary(P("missing.lrcat")).Path.isEmpty());
        QCOMPARE(TScannerLightroomClassic::ProposedCatalog(),
                 QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) +
                     "/Lightroom/Lightroom Catalog.lrcat");
    }
};

QF_TEST_GUILESS_MAIN(TestLightroomScanner)
#include "tst_LightroomScanner.moc"
