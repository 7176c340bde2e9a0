/*
 * Exercises the plain file scanner through the global scan engine: listing folders with their
 * filters, loading, deleting and swapping files, and registration. A listing case changes the
 * scanner's settings, walks a prepared folder tree through Collect and compares the paths found,
 * and often the log lines the skipped entries leave behind. The tree is built once and shared,
 * while init() runs before each test and restores mode, settings and log mark. Tests that need
 * other files therefore put them beside the tree, not in it. The order of the tests matters at the
 * end, because the last one leaves the global engine cancelled.
 */
#include "engine/scanners/uScannerRegistry.h"
#include "engine/scanners/uScanners.Standard.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uAppSettings.h"
#include "support/FakeScanner.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts one signal of the global engine for as long as the object lives. The connected lambda
// captures this, and a connection without a context object is not cut by itself, so the destructor
// has to do it before the counter goes away.
struct TDetectedCounter {
    int Count = 0;
    QMetaObject::Connection Connection;
    TDetectedCounter()
    {
        // A connection to a functor without a context object runs directly in the emitting call,
        // so Count is up to date as soon as the listing returns.
        Connection = QObject::connect(&ScanEngine().Events(), &TScanEngineEvents::photosLibraryDetected,
                                      [this] { ++Count; });
    }
    ~TDetectedCounter() { QObject::disconnect(Connection); }
};

// Throws std::bad_cast while another mode is current. A test that switches modes must take the
// reference beforehand.
TScannerStandard &Standard() { return dynamic_cast<TScannerStandard &>(ScanEngine().CurrentScanner()); }

// The content is a run of the letter x, so these files have a size and an extension but cannot be
// decoded as images.
void Write(const QString &path, int size) { qftest::WriteFile(path, QByteArray(size, 'x')); }

// What the engine collects from a folder: its files, then its subfolders'
// files when subfolders are scanned.
void Collect(TScannerStandard &scanner, const QString &folder, QStringList &files, int depth = 0)
{
    // Guards against links that lead back up the tree: following one would recurse without end.
    // The macro returns from this call only; the callers go on, but the test is already marked as
    // failed.
    QVERIFY2(depth < 20, "enumeration does not end");
    // Accepted files arrive through the callback and again as returned paths. The loop below makes
    // sure that no returned path was withheld from the callback.
    const QStringList accepted = scanner.GetFiles(folder, [&](const IFilePtr &f) { files << f->GetFileName(); });
    for (const QString &path : accepted)
        QVERIFY(files.contains(path));
    if (scanner.GetScannerSettings().ScanSubfolders)
        for (const QString &sub : scanner.GetFolders(folder))
            Collect(scanner, sub, files, depth + 1);
}

} // namespace

class TestScannerStandard : public QObject {
    Q_OBJECT

    QTemporaryDir FTemp;
    // A folder below FTemp and not FTemp itself, so that the log and the files other tests create
    // never turn up in the listings.
    QString FRoot;
    qftest::TLogCapture FLog;

    // Cuts off the root and its slash, then sorts, because the order in which a folder lists its
    // entries is not defined.
    QStringList Relative(const QStringList &paths) const
    {
        QStringList out;
        for (const QString &p : paths)
            out << p.mid(FRoot.length() + 1);
        out.sort();
        return out;
    }

    QStringList Scan()
    {
        QStringList files;
        Collect(Standard(), FRoot, files);
        return Relative(files);
    }

private Q_SLOTS:
    void initTestCase()
    {
        FLog.Start(FTemp.filePath(QStringLiteral("log")));
        RegisterScanners(ScanEngine());
        // The tree every enumeration case runs on.
        FRoot = FTemp.filePath(QStringLiteral("root"));
        // Each entry serves a filter: sizes on both sides of the limits, a second spelling of the
        // extension, a foreign type, hidden names and nested folders.
        Write(FRoot + "/a.jpg", 100);
        Write(FRoot + "/big.jpg", 5000);
        Write(FRoot + "/zero.jpg", 0);
        Write(FRoot + "/UPPER.JPG", 100);
        Write(FRoot + "/notes.txt", 100);
        Write(FRoot + "/.hidden.jpg", 100);
        Write(FRoot + "/.hiddendir/in.jpg", 100);
        Write(FRoot + "/sub/b.png", 100);
        Write(FRoot + "/sub/deep/e.jpg", 100);
        // Begins with the same letters as sub without lying inside it, which shows whether an
        // ignore entry is compared as text or as a folder.
        Write(FRoot + "/subway/c.jpg", 100);
        Write(FRoot + "/Thumbs/t.jpg", 100);
        // A folder named like an image must be entered as a folder and not taken for a file.
        Write(FRoot + "/folder.jpg/d.jpg", 100);
        // Points back at the root, so a listing that followed links would never finish.
        QVERIFY(QFile::link(FRoot, FRoot + "/loop"));
        QVERIFY(QFile::link(FRoot + "/sub", FRoot + "/again"));
        QVERIFY(QFile::link(FRoot + "/big.jpg", FRoot + "/link.jpg"));
        // A pipe with an image name. Opening one for reading blocks until somebody writes to it,
        // so the scanner must not treat it as a file.
        QCOMPARE(::mkfifo(QFile::encodeName(FRoot + "/fifo.jpg").constData(), 0600), 0);
    }

    void init()
    {
        // The mode comes first because Standard() casts the current scanner, and a test that
        // failed halfway may have left another mode active.
        ScanEngine().SetScanMode(smStandard);
        Standard().SetScannerDefaults();
        // Preparing also makes the scanner ready to announce a Photos library again, which it does
        // once per preparation.
        Standard().PrepareScan();
        AppSettings().SetProtectPhotosLibrary(true);
        // Set last, so that the log checks of a test see what the test caused and not its setup.
        FLog.Mark();
    }

    void enumerationFilters_data()
    {
        // In this column and in logged, @ stands for the root folder and is replaced when the row
        // runs. A size of -1 means no limit.
        QTest::addColumn<QStringList>("ignore");
        QTest::addColumn<bool>("skipHidden");
        QTest::addColumn<qint64>("minSize");
        QTest::addColumn<qint64>("maxSize");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("logged");

        const QStringList none;
        const QStringList jpgPng{"jpg", "png"};
        const QStringList all{"UPPER.JPG", "a.jpg", "big.jpg", "folder.jpg/d.jpg", "sub/b.png",
                              "sub/deep/e.jpg", "subway/c.jpg", "Thumbs/t.jpg"};
        // Sorted again because Scan() returns sorted paths and the comparison is by position. The
        // sort is case-sensitive, so Thumbs/t.jpg comes before UPPER.JPG, unlike in the list
        // above.
        auto without = [&](QStringList list, const QStringList &gone) {
            for (const QString &g : gone)
                list.removeAll(g);
            list.sort();
            return list;
        };
        QStringList sorted = all;
        sorted.sort();

        // The last column names lines that must be in the log, not all that may be there, so a row
        // lists only those that matter to it.
        QTest::newRow("defaults") << none << true << qint64(-1) << qint64(-1) << jpgPng << sorted
                                  << QStringList{"[Warning]: File skipped (zero size): @/zero.jpg",
                                                 "[Warning]: File skipped (hidden): @/.hidden.jpg",
                                                 "[Warning]: Folder skipped (hidden): @/.hiddendir",
                                                 "[Warning]: File skipped (symlink): @/link.jpg",
                                                 "[Info]: Folder skipped (symlink): @/loop",
                                                 "[Info]: Folder skipped (symlink): @/again"};
        // The entry has no closing slash, so /subway matches it as well as /sub, and the files of
        // both are gone.
        QTest::newRow("folder entry is a text prefix")
            << QStringList{"@/sub"} << true << qint64(-1) << qint64(-1) << jpgPng
            << without(all, {"sub/b.png", "sub/deep/e.jpg", "subway/c.jpg"})
            << QStringList{"[Warning]: Folder skipped (ignore list): @/sub",
                           "[Warning]: Folder skipped (ignore list): @/subway"};
        // The word is found inside Thumbs although the case differs and the name goes on after it.
        QTest::newRow("star word in any case")
            << QStringList{"*THUMB"} << true << qint64(-1) << qint64(-1) << jpgPng << without(all, {"Thumbs/t.jpg"})
            << QStringList{"[Warning]: Folder skipped (ignore list): @/Thumbs"};
        // Only sub/deep is dropped. The files directly in sub and subway stay, although both names
        // begin with the letters of the mask, and the capitals in it make no difference.
        QTest::newRow("mask below a folder")
            << QStringList{"@/S?B*"} << true << qint64(-1) << qint64(-1) << jpgPng << without(all, {"sub/deep/e.jpg"})
            << QStringList{"[Warning]: Folder skipped (ignore list): @/sub/deep"};
        // The test sets the variable to the sub folder, so the entry comes to mean sub/deep.
        QTest::newRow("environment variable")
            << QStringList{"$QF_TEST_IGNORE/deep"} << true << qint64(-1) << qint64(-1) << jpgPng
            << without(all, {"sub/deep/e.jpg"}) << QStringList{"[Warning]: Folder skipped (ignore list): @/sub/deep"};
        // Matches the root itself, so the walk yields nothing from the start.
        QTest::newRow("everything") << QStringList{"*.*"} << true << qint64(-1) << qint64(-1) << jpgPng
                                    << QStringList{} << QStringList{"[Warning]: Folder skipped (ignore list): @"};
        // The two hidden files join the expected list, which must then be sorted again. Links stay
        // out, since that rule does not depend on this setting.
        QTest::newRow("hidden allowed")
            << none << false << qint64(-1) << qint64(-1) << jpgPng
            << [&] {
                   QStringList l = all;
                   l << ".hidden.jpg" << ".hiddendir/in.jpg";
                   l.sort();
                   return l;
               }()
            << QStringList{"[Warning]: File skipped (symlink): @/link.jpg"};
        // One byte above the size of the small files: 100 is less than 101, so only the 5000 byte
        // file remains.
        QTest::newRow("min size") << none << true << qint64(101) << qint64(-1) << jpgPng << QStringList{"big.jpg"}
                                  << QStringList{"[Warning]: File skipped (min size): @/a.jpg"};
        QTest::newRow("max size") << none << true << qint64(-1) << qint64(100) << jpgPng << without(all, {"big.jpg"})
                                  << QStringList{"[Warning]: File skipped (max size): @/big.jpg"};
        // Both limits are inclusive: files of exactly 100 and exactly 5000 bytes pass, so nothing
        // is lost compared with the defaults.
        QTest::newRow("sizes at the limits") << none << true << qint64(100) << qint64(5000) << jpgPng << sorted
                                             << QStringList{};
        QTest::newRow("one type") << none << true << qint64(-1) << qint64(-1) << QStringList{"png"}
                                  << QStringList{"sub/b.png"}
                                  << QStringList{"[Info]: File skipped (include masks): @/UPPER.JPG"};
        // Types are compared without regard to case, so JPG accepts a.jpg as well as UPPER.JPG.
        QTest::newRow("type in upper case") << none << true << qint64(-1) << qint64(-1) << QStringList{"JPG"}
                                            << without(all, {"sub/b.png"})
                                            << QStringList{"[Info]: File skipped (include masks): @/sub/b.png"};
    }

    void enumerationFilters()
    {
        QFETCH(QStringList, ignore);
        QFETCH(bool, skipHidden);
        QFETCH(qint64, minSize);
        QFETCH(qint64, maxSize);
        QFETCH(QStringList, types);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, logged);

        // Must be set before the scan, where the row with the variable needs its value.
        qputenv("QF_TEST_IGNORE", (FRoot + "/sub").toLocal8Bit());
        TScanSettings &s = Standard().GetScannerSettings();
        // The row's entries are added to the default ignore list instead of replacing it, so the
        // defaults stay in force in every row.
        QStringList ignoreList = s.IgnoreList.Items();
        for (const QString &entry : ignore)
            ignoreList << QString(entry).replace(QLatin1Char('@'), FRoot);
        s.IgnoreList.Assign(ignoreList);
        s.SkipHidden = skipHidden;
        s.MinFileSize = minSize;
        s.MaxFileSize = maxSize;
        s.IncludeFileTypes.Assign(types);

        QCOMPARE(Scan(), expected);
        const QStringList lines = FLog.Lines();
        for (const QString &line : logged)
            QVERIFY2(lines.contains(QString(line).replace(QLatin1Char('@'), FRoot)), qPrintable(line));
        // Files that are not regular files are never even considered, and
        // a link is never followed into the folder it names.
        for (const QString &line : lines) {
            QVERIFY2(!line.contains(QStringLiteral("fifo.jpg")), qPrintable(line));
            // The link itself may be logged as skipped, and that line ends with its name. The
            // trailing slash limits the check to paths below it.
            QVERIFY2(!line.contains(FRoot + "/loop/") && !line.contains(FRoot + "/again/"), qPrintable(line));
        }
    }

    void filesCarrySizeAndTime()
    {
        QList<IFilePtr> files;
        Standard().GetFiles(FRoot, [&](const IFilePtr &f) { files << f; });
        QVERIFY(!files.isEmpty());
        for (const IFilePtr &f : files) {
            // Later code may rely on the concrete type: SwapFiles, for one, exchanges nothing when
            // a file is of another kind.
            QVERIFY(std::dynamic_pointer_cast<TLocalFile>(f));
            const QFileInfo info(f->GetFileName());
            QCOMPARE(f->GetFileSize(), info.size());
            QCOMPARE(f->GetModified(), info.lastModified());
        }
        const IFilePtr made = Standard().CreateFileObject(FRoot + "/big.jpg");
        QCOMPARE(made->GetFileSize(), qint64(5000));
        QVERIFY(made->GetModified().isValid());
        // Making an object for a missing file is no error. It keeps the name and reports size 0.
        const IFilePtr missing = Standard().CreateFileObject(FRoot + "/none.jpg");
        QCOMPARE(missing->GetFileSize(), qint64(0));
        QCOMPARE(missing->GetFileName(), FRoot + "/none.jpg");
    }

    void missingFolderYieldsNothing()
    {
        // QFAIL inside the lambda returns only from the lambda, yet it still marks the test as
        // failed. A missing folder gives an empty result and no error.
        QVERIFY(Standard().GetFiles(FRoot + "/none", [](const IFilePtr &) { QFAIL("file from nowhere"); }).isEmpty());
        QVERIFY(Standard().GetFolders(FRoot + "/none").isEmpty());
        // A regular file given as a folder is treated like a missing one.
        QVERIFY(Standard().GetFolders(FRoot + "/a.jpg").isEmpty());
    }

    void invalidNamePassesNoMask()
    {
        // The extension alone would pass, as a.jpg does below. The slash is what makes it invalid,
        // since a single directory entry cannot contain one.
        QVERIFY(!Standard().FileFilter(FRoot, TDirectoryEntry{QStringLiteral("a/b.jpg"), 100, {}}));
        QVERIFY(FLog.Contains("[Info]: File skipped (include masks): " + FRoot + "/a/b.jpg"));
        QVERIFY(Standard().FileFilter(FRoot, TDirectoryEntry{QStringLiteral("a.jpg"), 100, {}}));
    }

    void photosLibraryDetectedOncePerScan()
    {
        const QString top = FTemp.filePath(QStringLiteral("photos"));
        Write(top + "/One.photoslibrary/originals/1.jpg", 100);
        Write(top + "/One.photoslibrary/top.jpg", 100);
        // The different capitals check that the package extension is recognised in any case, and a
        // second package checks that the signal is not sent for each one.
        Write(top + "/two.PhotosLibrary/originals/2.jpg", 100);
        TScannerStandard &s = Standard(); // also while another mode is current
        TDetectedCounter detected;
        QStringList files;
        Collect(s, top, files);
        QCOMPARE(detected.Count, 1);
        // The package folder itself passes; everything below it does not.
        QCOMPARE(files, QStringList{top + "/One.photoslibrary/top.jpg"});
        QVERIFY(FLog.Contains("[Warning]: Folder skipped (Photos Library): " + top + "/One.photoslibrary/originals"));
        QVERIFY(FLog.Contains("[Warning]: Folder skipped (Photos Library): " + top + "/two.PhotosLibrary/originals"));

        files.clear();
        Collect(s, top, files);
        // Walking again without a new preparation stays silent. PrepareScan() starts a new scan as
        // far as the announcement goes, and the count rises to 2.
        QCOMPARE(detected.Count, 1);
        s.PrepareScan();
        Collect(s, top, files);
        QCOMPARE(detected.Count, 2);

        AppSettings().SetProtectPhotosLibrary(false);
        s.PrepareScan();
        files.clear();
        Collect(s, top, files);
        // With the protection off, 1.jpg, top.jpg and 2.jpg are all found, and there is nothing to
        // announce.
        QCOMPARE(files.size(), 3);
        QCOMPARE(detected.Count, 2);

        AppSettings().SetProtectPhotosLibrary(true);
        // In this mode the packages are open even though the protection is on again. The last
        // preparation has not been followed by an announcement yet, so a count that stays at 2
        // shows that none was due.
        ScanEngine().SetScanMode(smPhotos);
        files.clear();
        Collect(s, top, files);
        QCOMPARE(files.size(), 3);
        QCOMPARE(detected.Count, 2);
        ScanEngine().SetScanMode(smStandard);
    }

    void trashIsNeverScanned()
    {
        QString trashed;
        const QString victim = FTemp.filePath(QStringLiteral("victim.jpg"));
        Write(victim, 100);
        QVERIFY(MoveFileToTrash(victim, trashed));
        // Where the trash lies depends on the system, so its folder is taken from the place the
        // file was moved to.
        const QString trashFiles = QFileInfo(trashed).path();
        // With the ignore list empty and hidden folders allowed, neither filter can keep the trash
        // out. What is left is the rule for the trash itself.
        Standard().GetScannerSettings().IgnoreList.Clear();
        Standard().GetScannerSettings().SkipHidden = false;
        QStringList files;
        Collect(Standard(), trashFiles, files);
        QVERIFY(files.isEmpty());
        QVERIFY(FLog.Contains("[Warning]: Folder skipped (system trash): " + trashFiles));
    }

    void folderServices()
    {
        const QString empty = FTemp.filePath(QStringLiteral("empty"));
        const QString full = FTemp.filePath(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(empty));
        Write(full + "/.keep", 1);

        QVERIFY(Standard().IsFolderEmpty(empty));
        QVERIFY(!Standard().IsFolderEmpty(full)); // a hidden entry counts
        // A missing folder does not count as empty.
        QVERIFY(!Standard().IsFolderEmpty(FTemp.filePath(QStringLiteral("none"))));
        QVERIFY(Standard().FolderExists(full));
        QVERIFY(!Standard().FileExists(full));
        QVERIFY(Standard().FileExists(full + "/.keep"));

        QVERIFY(Standard().DeleteFolder(empty));
        QVERIFY(!QFileInfo::exists(empty));
        QVERIFY(FLog.Contains("[Info]: Deleting folder: " + empty));
        // Success means that the folder is not there afterwards, so deleting a missing one
        // succeeds too.
        QVERIFY(Standard().DeleteFolder(empty)); // already gone
        // Deleting does not reach into the folder: anything inside, even a hidden file, makes it
        // fail and stays untouched.
        QVERIFY(!Standard().DeleteFolder(full));
        QVERIFY(QFileInfo::exists(full + "/.keep"));
        QCOMPARE(FLog.Count("[Error]: Failed to delete folder: " + full), 1);
    }

    void droppedItems()
    {
        const QString folder = FTemp.filePath(QStringLiteral("dropped"));
        QVERIFY(QDir().mkpath(folder));
        // A dropped item can be a plain path or a file URL, so the folder is given here as a URL
        // in text form.
        const QString url = QUrl::fromLocalFile(folder).toString();
        const TDragObject files{{FRoot + "/a.jpg", FRoot + "/none"}};
        const TDragObject mixed{{FRoot + "/a.jpg", url}};
        // Neither a file nor a path that does not exist counts as a folder, while a single folder
        // among the items is enough for the drop to be accepted.
        QVERIFY(!Standard().AcceptsDroppedFolders(files));
        QVERIFY(Standard().AcceptsDroppedFolders(mixed));
        // The URL comes back as a local path. The file stays in the list: the items are converted,
        // not filtered.
        QCOMPARE(Standard().GetDroppedFolders(mixed), (QStringList{FRoot + "/a.jpg", folder}));
    }

    // The folders dialog, for one folder or several; whatever is chosen is
    // taken as it is.
    void folderChoice()
    {
        const TFolderChoice one = Standard().FolderChoice(false);
        const TFolderChoice many = Standard().FolderChoice(true);
        QCOMPARE(one.Kind, TFolderChoice::Folders);
        QCOMPARE(many.Kind, TFolderChoice::Folders);
        QCOMPARE((QStringList{one.Caption, many.Caption}), (QStringList{"Select Folders", "Select Folders"}));
        // The argument changes only MultiSelect; kind and caption are the same either way.
        QCOMPARE((QList<bool>{one.MultiSelect, many.MultiSelect}), (QList<bool>{false, true}));
        const TLibraryAnswer taken = Standard().CheckChosenLibrary(QStringLiteral("/x"));
        QCOMPARE(taken.Path, QStringLiteral("/x"));
        QVERIFY(taken.Warning.isEmpty());
    }

    void capabilities()
    {
        TScannerStandard &s = Standard();
        QCOMPARE(s.GetName(), QStringLiteral("Standard scan"));
        for (TScannerFeature f : {sfDragDrop, sfDirectPathInput, sfKeepFolderStructure, sfRemoveEmptyFolders})
            QVERIFY(s.GetFeatures().Contains(f));
        // Runs over every value of the enumeration, so an operation added later must be supported
        // here too or this test fails.
        for (int op = 0; op < TEnumInfo<TOperation>::Count; ++op)
            QVERIFY(s.GetSupportedOperations().Contains(TOperation(op)));
        QVERIFY(s.IsValidLibrary(FRoot));
        QCOMPARE(s.GetDefaultIgnoreList(), GetProtectedFolders());
    }

    void loadingHonoursTheAnalysisSize()
    {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = FTemp.filePath(QStringLiteral("images/real.png"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(image.save(path));
        Standard().GetScannerSettings().ImageSize = 64;
        const IFilePtr file = Standard().CreateFileObject(path);

        QImage surface;
        QVERIFY(Standard().LoadImage(file, surface));
        // The analysis picture is a square of ImageSize and ignores the proportions of the 300x200
        // original.
        QCOMPARE(surface.size(), QSize(64, 64));

        // The size of the image passed in is the box the thumbnail has to fit. Proportions are
        // kept: 200 * 100 / 300 is 66.67, which is cut to 66.
        QImage thumb(100, 100, QImage::Format_ARGB32_Premultiplied);
        QVERIFY(Standard().LoadThumbnail(file, thumb, true));
        QCOMPARE(thumb.size(), QSize(100, 66));

        QImage preview;
        QVERIFY(Standard().LoadPreview(file, QSize(150, 150), preview, false));
        // The preview keeps the proportions as well: 300x200 fitted into 150x150 gives 150x100.
        QCOMPARE(preview.size(), QSize(150, 100));

        const IFilePtr broken = Standard().CreateFileObject(FRoot + "/a.jpg");
        QVERIFY(!Standard().LoadImage(broken, surface));
    }

    void swapExchangesDataButNotLinks()
    {
        auto a = std::make_shared<TLocalFile>(QStringLiteral("/p/a.jpg"));
        auto b = std::make_shared<TLocalFile>(QStringLiteral("/p/b.jpg"));
        // Another file class than the two above, to show that a swap between different kinds
        // leaves both names alone.
        auto other = std::make_shared<TTestFile>(QStringLiteral("/p/c.jpg"));
        a->SetFileSize(10);
        a->SetImageSize(QSize(4, 3));
        a->GetExifInfo().insert(QStringLiteral("Title"), QStringLiteral("A"));
        a->SetIsChecked(true);
        b->SetFileSize(20);
        b->SetMaster(true);
        b->SetOriginal(a);
        a->GetSimilarImages().AddOrSetValue(b, 90);
        // The two files refer to each other. The guard undoes the links on every way out,
        // including the early return of a failed check.
        const auto unlink = qScopeGuard([&] {
            BreakFileLinks(a);
            BreakFileLinks(b);
        });

        Standard().SwapFiles(a, other);
        QCOMPARE(a->GetFileName(), QStringLiteral("/p/a.jpg"));
        QCOMPARE(other->GetFileName(), QStringLiteral("/p/c.jpg"));

        // Afterwards object a carries the name, size and master mark that b had, and b carries
        // those of a. Whoever holds one of the objects sees the other file's data through it.
        Standard().SwapFiles(a, b);
        QCOMPARE(a->GetFileName(), QStringLiteral("/p/b.jpg"));
        QCOMPARE(b->GetFileName(), QStringLiteral("/p/a.jpg"));
        QCOMPARE(a->GetFileSize(), qint64(20));
        QCOMPARE(b->GetFileSize(), qint64(10));
        QVERIFY(a->GetMaster());
        QVERIFY(!b->GetMaster());
        QVERIFY(!a->GetIsChecked()); // a master is never checked
        // The check mark moved to b, which stopped being a master in the same swap.
        QVERIFY(b->GetIsChecked());
        QCOMPARE(b->GetImageSize(), QSize(4, 3));
        QCOMPARE(b->GetExifInfo().value(QStringLiteral("Title")), QStringLiteral("A"));
        QVERIFY(a->GetExifInfo().isEmpty());
        // Group links stay with their objects.
        QVERIFY(b->GetOriginal() == a);
        // The entry for b still sits in the list of object a, although a now bears the other name.
        QCOMPARE(a->GetSimilarImages().Count(), 1);
        QVERIFY(b->GetSimilarImages().IsEmpty());
    }

    void registration()
    {
        // A local engine, because the global one already has its scanners and registering a second
        // time throws, as checked below.
        TScanEngine engine;
        RegisterScanners(engine, TFixedPhotosVersionQuery(11));
        QVERIFY(engine.IsAvailableScanMode(smStandard));
        QCOMPARE(engine.CurrentScanner().GetName(), QStringLiteral("Standard scan"));
        QVERIFY(dynamic_cast<TScannerStandard *>(&engine.CurrentScanner()));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, RegisterScanners(engine));

        // Versions 5 to 11 are supported. Both borders are tested from either side: 4 and 12 fail,
        // 5 and 11 pass.
        QVERIFY(!IsPhotosScanSupported(TFixedPhotosVersionQuery(4)));
        QVERIFY(IsPhotosScanSupported(TFixedPhotosVersionQuery(5)));
        QVERIFY(IsPhotosScanSupported(TFixedPhotosVersionQuery(11)));
        QVERIFY(!IsPhotosScanSupported(TFixedPhotosVersionQuery(12)));
        QVERIFY(!IsPhotosScanSupported(PhotosVersionQuery())); // no Photos application here
        SetPhotosVersionQuery(std::make_shared<TFixedPhotosVersionQuery>(7));
        QCOMPARE(PhotosVersionQuery().MajorVersion(), 7);
        // The query is global. A null pointer brings the default back, which reports version 0
        // here, below the supported range.
        SetPhotosVersionQuery(nullptr);
        QCOMPARE(PhotosVersionQuery().MajorVersion(), 0);
    }

    // A scanner works for the engine that made it: what it counts goes to
    // that engine, and only that engine's stop ends its listing.
    void scannersWorkForTheirOwnEngine()
    {
        QTemporaryDir dir;
        const QString photo = dir.path() + QStringLiteral("/a.jpg");
        qftest::WriteFile(photo, "x");
        // The byte E9 opens a three-byte sequence in UTF-8, but a dot follows, so the name is not
        // valid UTF-8. A QString cannot carry such a name faithfully, which is why the file is
        // made with the system calls.
        const QByteArray invalid = QFile::encodeName(dir.path()) + "/caf\xE9.jpg";
        const int fd = ::open(invalid.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        QVERIFY(::write(fd, "x", 1) == 1);
        ::close(fd);
        TScanEngine first, second;
        for (TScanEngine *engine : {&first, &second}) {
            RegisterScanners(*engine, TFixedPhotosVersionQuery(0));
            engine->CurrentScanner().SetScannerDefaults();
        }
        QCOMPARE(first.CurrentScanner().GetFiles(dir.path(), {}), QStringList{photo});
        // The file with the invalid name is left out of the result and counted instead. The second
        // engine has not listed anything yet, so its count must still be 0.
        QCOMPARE(first.FileStats().InvalidNames, 1);
        QCOMPARE(second.FileStats().InvalidNames, 0);
        // Stopping the second engine empties its own listings at once, while the first goes on
        // listing the same folder.
        second.Stop();
        QVERIFY(second.CurrentScanner().GetFiles(dir.path(), {}).isEmpty());
        QCOMPARE(first.CurrentScanner().GetFiles(dir.path(), {}), QStringList{photo});
    }

    // Last: the engine stays cancelled.
    void cancelledScanAcceptsNothing()
    {
        // Qt Test runs the slots in the order they are declared, so a test added below this one
        // would find the global engine stopped and get no files.
        ScanEngine().Stop();
        QVERIFY(Standard().GetFiles(FRoot, [](const IFilePtr &) { QFAIL("accepted after cancel"); }).isEmpty());
    }
};

QF_TEST_GUILESS_MAIN(TestScannerStandard)
#include "tst_ScannerStandard.moc"
