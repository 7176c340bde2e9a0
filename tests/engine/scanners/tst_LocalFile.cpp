/*
 * Runs the move, link, trash, delete and undo operations of TLocalFile on real files and checks
 * what is left on disk, in the Trash, in the file's undo list and in the log. Every test gets a
 * new folder and an emptied Trash from init. Pair supplies a duplicate linked to its original, and
 * cleanup breaks these links again. A successful operation pushes a record that UndoLastOperation
 * takes from the top, so the tests look at the record before they undo. The failure tests share
 * one demand: whatever goes wrong, the content of the file must still be somewhere.
 */
#include "engine/scanners/uScannerRegistry.h"
#include "engine/scanners/uScanners.Standard.h"
#include "engine/uScanEngine.h"
#include "foundation/Common.PlatformUtils.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/TrashFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using qftest::EmptyTrash;
using qftest::TrashFiles;
using qftest::TrashFolder;
using qftest::TrashInfos;
using qftest::TTrashBlocked;

QByteArray Content(const QString &path) { return qftest::ReadFile(path); }

// Two names of one file (a hard link), not a symbolic link.
bool SameFile(const QString &a, const QString &b)
{
    struct stat x {}, y {};
    // Inode numbers are unique only within one file system, so the device must match too. The use
    // of lstat keeps a symbolic link from passing: it is compared as the link it is and not as the
    // file it points to. If either path is missing, the answer is false.
    return ::lstat(QFile::encodeName(a).constData(), &x) == 0 && ::lstat(QFile::encodeName(b).constData(), &y) == 0
        && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool SameDevice(const QString &a, const QString &b)
{
    struct stat x {}, y {};
    // Unlike SameFile this follows links, as what counts is the file system the content lies on. A
    // missing path gives false.
    return ::stat(QFile::encodeName(a).constData(), &x) == 0 && ::stat(QFile::encodeName(b).constData(), &y) == 0
        && x.st_dev == y.st_dev;
}

bool IsLinkTo(const QString &link, const QString &target)
{
    const QFileInfo info(link);
    // The target is read from the link itself, so this also works when the file it points to no
    // longer exists.
    return info.isSymLink() && SamePath(info.symLinkTarget(), target);
}

} // namespace

class TestLocalFile : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;
    qftest::TLogCapture FLog;
    // The log has a folder of its own because FDir is replaced before each test, and the log runs
    // from initTestCase to the end.
    QTemporaryDir FLogDir;
    TFileList FLinked; // files Pair linked, unlinked after each test

    QString Path(const QString &rel) const { return FDir->filePath(rel); }
    bool LogHas(const QString &APart) { return FLog.Count(APart) > 0; }

    std::shared_ptr<TLocalFile> Make(const QString &rel, const QByteArray &content)
    {
        qftest::WriteFile(Path(rel), content);
        return std::make_shared<TLocalFile>(Path(rel));
    }

    // A duplicate with its original, both on disk.
    std::pair<std::shared_ptr<TLocalFile>, std::shared_ptr<TLocalFile>> Pair()
    {
        // Only dup gets an original, which is what makes it the duplicate of the two; the
        // similarity of 95 is entered on both sides. Both files go into FLinked so that cleanup
        // can separate them.
        auto original = Make(QStringLiteral("orig/o.jpg"), "original");
        auto dup = Make(QStringLiteral("dups/d.jpg"), "duplicate");
        dup->SetOriginal(original);
        original->GetSimilarImages().AddOrSetValue(dup, 95);
        dup->GetSimilarImages().AddOrSetValue(original, 95);
        FLinked.push_back(original);
        FLinked.push_back(dup);
        return {original, dup};
    }

private Q_SLOTS:
    void initTestCase()
    {
        FLog.Start(FLogDir.filePath(QStringLiteral("log")));
        RegisterScanners(ScanEngine());
    }

    void init()
    {
        // Assigning a new folder destroys the previous one, and QTemporaryDir then removes it from
        // disk with everything the last test left.
        FDir = std::make_unique<QTemporaryDir>();
        // The Trash outlives a single test. Many tests put a file named d.jpg there and expect
        // exactly that name, which an older d.jpg would spoil.
        EmptyTrash();
        FLog.Mark();
    }

    // The pairs are the test's own result set: it breaks their links.
    void cleanup()
    {
        // QtTest calls cleanup after a failed test as well, so the links are broken even when a
        // check returned early from the test.
        for (const IFilePtr &f : FLinked)
            BreakFileLinks(f);
        FLinked.clear();
    }

    void moveFlat()
    {
        auto file = Make(QStringLiteral("src/a.jpg"), "A");
        file->SetIsChecked(true);
        // Neither "new" nor "dest" exists yet; the move has to create both.
        const QString dest = Path(QStringLiteral("new/dest"));
        QVERIFY(file->MoveToFolder(dest, false));
        QCOMPARE(Content(dest + "/a.jpg"), QByteArray("A"));
        QVERIFY(!QFileInfo::exists(Path("src/a.jpg")));
        QCOMPARE(file->GetFileName(), dest + "/a.jpg");
        // The check mark set above is gone after the move, so a file that has been dealt with is
        // no longer selected for the next operation.
        QVERIFY(!file->GetIsChecked());
        QCOMPARE(file->GetUndoList().size(), 1);
        QCOMPARE(file->GetUndoList().top().Operation, opMove);

        QVERIFY(file->UndoLastOperation());
        QCOMPARE(Content(Path("src/a.jpg")), QByteArray("A"));
        QVERIFY(!QFileInfo::exists(dest + "/a.jpg"));
        QCOMPARE(file->GetFileName(), Path("src/a.jpg"));
        QVERIFY(file->GetUndoList().isEmpty());
        QVERIFY(!file->UndoLastOperation()); // nothing left to undo
    }

    void moveKeepingStructure()
    {
        auto file = Make(QStringLiteral("src/x/y/a.jpg"), "A");
        const QString dest = Path(QStringLiteral("dest"));
        QVERIFY(file->MoveToFolder(dest, true));
        // Below the destination: the whole path below the volume's root.
        const QString target = dest + Path("src/x/y/a.jpg");
        // The source path is appended whole: /tmp/T/src/x/y/a.jpg moved to /tmp/T/dest ends up as
        // /tmp/T/dest/tmp/T/src/x/y/a.jpg. Files with equal names from different folders thus
        // cannot meet in the destination.
        QCOMPARE(file->GetFileName(), target);
        QCOMPARE(Content(target), QByteArray("A"));
        QVERIFY(!QFileInfo::exists(Path("src/x/y/a.jpg")));

        QVERIFY(file->UndoLastOperation());
        QCOMPARE(Content(Path("src/x/y/a.jpg")), QByteArray("A"));
        QVERIFY(!QFileInfo::exists(target));
    }

    void moveNameClash_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        // The number goes before the last dot and counts up until a name is free: with a.jpg and
        // "a (1).jpg" taken, the file becomes "a (2).jpg". Without a dot the number is put at the
        // end.
        QTest::newRow("numbered") << "a.jpg" << QStringList{"a.jpg", "a (1).jpg"} << "a (2).jpg";
        QTest::newRow("no extension") << "noext" << QStringList{"noext"} << "noext (1)";
        QTest::newRow("last dot only") << "a.b.jpg" << QStringList{"a.b.jpg"} << "a.b (1).jpg";
    }

    void moveNameClash()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        const QString dest = Path(QStringLiteral("dest"));
        // Each occupying file contains its own name, so the later checks would notice if one had
        // been overwritten or swapped.
        for (const QString &t : taken)
            qftest::WriteFile(dest + "/" + t, t.toUtf8());
        auto file = Make("src/" + name, "mine");
        QVERIFY(file->MoveToFolder(dest, false));
        QCOMPARE(file->GetFileName(), dest + "/" + expected);
        QCOMPARE(Content(dest + "/" + expected), QByteArray("mine"));
        for (const QString &t : taken)
            QCOMPARE(Content(dest + "/" + t), t.toUtf8());
        // The warning names the path first wanted, even if further numbers were taken as well; the
        // name finally used is in the info line.
        QVERIFY(FLog.Contains("[Warning]: Target file already exists: " + dest + "/" + name));
        QVERIFY(FLog.Contains("[Info]: New file name: " + dest + "/" + expected));

        // Undo must return the file to its old name without the number and touch only that file,
        // though similar names lie next to it.
        QVERIFY(file->UndoLastOperation());
        QCOMPARE(Content(Path("src/" + name)), QByteArray("mine"));
        for (const QString &t : taken)
            QCOMPARE(Content(dest + "/" + t), t.toUtf8());
        QVERIFY(!QFileInfo::exists(dest + "/" + expected));
    }

    void undoMoveKeepsFileWhenOldPlaceIsTaken()
    {
        auto file = Make(QStringLiteral("src/a.jpg"), "A");
        QVERIFY(file->MoveToFolder(Path("dest"), false));
        // With both places occupied undo has to give up: moving back would overwrite the new file,
        // so the moved one stays in the destination.
        qftest::WriteFile(Path("src/a.jpg"), "newcomer");
        QVERIFY(!file->UndoLastOperation());
        QCOMPARE(Content(Path("src/a.jpg")), QByteArray("newcomer"));
        QCOMPARE(Content(Path("dest/a.jpg")), QByteArray("A"));
        QVERIFY(FLog.Contains("[Warning]: Target file already exists: " + Path("src/a.jpg")));
        QVERIFY(file->GetUndoList().isEmpty()); // the record is used up
    }

    void failingMoveLosesNothing()
    {
        auto file = Make(QStringLiteral("src/a.jpg"), "A");
        // A plain file stands where the destination's parent folder would have to be, so the
        // folder cannot be created. This fails for root too, which a test based on missing write
        // permission would not.
        qftest::WriteFile(Path("plain"), "file");
        QVERIFY(!file->MoveToFolder(Path("plain/sub"), false));
        QVERIFY(!file->MoveToFolder(Path("plain/sub"), true));
        QCOMPARE(Content(Path("src/a.jpg")), QByteArray("A"));
        QCOMPARE(file->GetFileName(), Path("src/a.jpg"));
        QVERIFY(file->GetUndoList().isEmpty());
        QCOMPARE(FLog.Count("[Error]: Failed to move file " + Path("src/a.jpg")), 2);
    }

    void symlinkAndUndo()
    {
        auto [original, dup] = Pair();
        const QString path = dup->GetFileName();
        QVERIFY(dup->ReplaceWithLink(ltSymbolic));
        QVERIFY(IsLinkTo(path, original->GetFileName()));
        QVERIFY(dup->GetResolved());
        // The duplicate is moved to the Trash before the link takes its place, so its content
        // survives and undo can fetch it from there. The Trash holds the file and a matching
        // .trashinfo entry.
        QCOMPARE(TrashFiles(), QStringList{"d.jpg"});
        QCOMPARE(TrashInfos(), QStringList{"d.jpg.trashinfo"});
        QCOMPARE(dup->GetUndoList().top().Operation, opSymLink);

        QVERIFY(dup->UndoLastOperation());
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(Content(path), QByteArray("duplicate"));
        QCOMPARE(Content(original->GetFileName()), QByteArray("original"));
        // Undo has to take both parts out of the Trash; an info entry left alone would describe a
        // file that is no longer there.
        QVERIFY(TrashFiles().isEmpty());
        QVERIFY(TrashInfos().isEmpty());
        QVERIFY(!dup->GetResolved());
    }

    void hardLinkAndUndo()
    {
        auto [original, dup] = Pair();
        const QString path = dup->GetFileName();
        // Despite its name this value makes an ordinary hard link here, as the next check shows.
        QVERIFY(dup->ReplaceWithLink(ltNtfsHard));
        QVERIFY(SameFile(path, original->GetFileName()));
        QVERIFY(!QFileInfo(path).isSymLink());
        QVERIFY(dup->GetResolved());
        QCOMPARE(TrashFiles(), QStringList{"d.jpg"});
        QCOMPARE(dup->GetUndoList().top().Operation, opHardLink);

        QVERIFY(dup->UndoLastOperation());
        // Undo must remove the shared name before it puts the old file back. Writing into the
        // existing path would write into the original, since both names stand for one file.
        QVERIFY(!SameFile(path, original->GetFileName()));
        QCOMPARE(Content(path), QByteArray("duplicate"));
        QCOMPARE(Content(original->GetFileName()), QByteArray("original"));
        QVERIFY(TrashFiles().isEmpty());
        QVERIFY(TrashInfos().isEmpty());
        QVERIFY(!dup->GetResolved());
    }

    void hardLinkRefusedAcrossFileSystems()
    {
        // The original in the memory file system, the duplicate on disk.
        QTemporaryDir other(QStringLiteral("/dev/shm/qftest-XXXXXX"));
        // Without a second file system there is nothing to refuse, for example if the test folder
        // itself lies in /dev/shm.
        if (!other.isValid() || SameDevice(other.path(), FDir->path()))
            QSKIP("no second file system (/dev/shm) next to the test folder");
        qftest::WriteFile(other.filePath(QStringLiteral("o.jpg")), "original");
        auto original = std::make_shared<TLocalFile>(other.filePath(QStringLiteral("o.jpg")));
        auto dup = Make(QStringLiteral("dups/d.jpg"), "duplicate");
        // Pair would put both files into the test folder, so the links are made by hand here and
        // entered in FLinked in the same way.
        dup->SetOriginal(original);
        original->GetSimilarImages().AddOrSetValue(dup, 95);
        FLinked.push_back(original);
        FLinked.push_back(dup);

        QVERIFY(!dup->ReplaceWithLink(ltNtfsHard));
        QCOMPARE(Content(dup->GetFileName()), QByteArray("duplicate"));
        // The file systems are compared before anything is moved: the Trash is still empty and
        // there is no record to undo.
        QVERIFY(TrashFiles().isEmpty());
        QVERIFY(dup->GetUndoList().isEmpty());
        QVERIFY(!dup->GetResolved());
        QVERIFY(LogHas("The file and its original are on different file systems; a hard link cannot join them"));
        QCOMPARE(FLog.Count("[Error]: Failed to replace file with link " + dup->GetFileName()), 1);
        // The symbolic link still reaches it.
        QVERIFY(dup->ReplaceWithLink(ltSymbolic));
        QVERIFY(dup->UndoLastOperation());
    }

    void originalIsNeverLinked()
    {
        auto [original, dup] = Pair();
        // The original has no original of its own to point to, and replacing it would take away
        // the file that its duplicates depend on.
        QVERIFY(!original->ReplaceWithLink(ltSymbolic));
        QCOMPARE(Content(original->GetFileName()), QByteArray("original"));
        QVERIFY(original->GetUndoList().isEmpty());
        QVERIFY(FLog.Contains("[Warning]: The ORIGINAL file " + original->GetFileName()
                              + " should not be replaced with a link. Skipped..."));
    }

    void failedLinkBringsTheFileBack()
    {
        // No link can be made to an original that is gone: the hard link is
        // refused before the Trash step, the symbolic link after it.
        auto [original, dup] = Pair();
        QVERIFY(QFile::remove(original->GetFileName()));
        QVERIFY(!dup->ReplaceWithLink(ltNtfsHard));
        QCOMPARE(Content(dup->GetFileName()), QByteArray("duplicate"));
        QVERIFY(TrashFiles().isEmpty());
        QVERIFY(TrashInfos().isEmpty());
        QVERIFY(dup->GetUndoList().isEmpty());
        QVERIFY(!dup->GetResolved());

        QVERIFY(!dup->ReplaceWithLink(ltSymbolic));
        QCOMPARE(Content(dup->GetFileName()), QByteArray("duplicate"));
        // Here the file had already been in the Trash when the link failed; an empty Trash and the
        // old content at its path show that it was brought back.
        QVERIFY(TrashFiles().isEmpty());
        QVERIFY(dup->GetUndoList().isEmpty());
        QCOMPARE(FLog.Count("[Error]: Failed to replace file with link " + dup->GetFileName()), 2);
    }

    void undoLinkLeavesForeignEntries_data()
    {
        QTest::addColumn<bool>("asLink");
        QTest::newRow("a file put there") << false;
        QTest::newRow("another link") << true;
    }

    void undoLinkLeavesForeignEntries()
    {
        QFETCH(bool, asLink);
        auto [original, dup] = Pair();
        const QString path = dup->GetFileName();
        QVERIFY(dup->ReplaceWithLink(ltSymbolic));
        // The link made by the program is replaced by something else, as a user might do before
        // undoing. Undo may only remove its own link, so it must look at what now stands at the
        // path.
        QVERIFY(QFile::remove(path));
        if (asLink) {
            qftest::WriteFile(Path("elsewhere.jpg"), "elsewhere");
            QVERIFY(QFile::link(Path("elsewhere.jpg"), path));
        } else {
            qftest::WriteFile(path, "user's new file");
        }
        QVERIFY(!dup->UndoLastOperation());
        if (asLink)
            QVERIFY(IsLinkTo(path, Path("elsewhere.jpg")));
        else
            QCOMPARE(Content(path), QByteArray("user's new file"));
        QCOMPARE(TrashFiles(), QStringList{"d.jpg"}); // still safe in the Trash
        QVERIFY(FLog.Contains("[Warning]: Target file already exists: " + path));
    }

    void undoLinkKeepsLinkWhenTrashCopyIsGone()
    {
        auto [original, dup] = Pair();
        const QString path = dup->GetFileName();
        QVERIFY(dup->ReplaceWithLink(ltSymbolic));
        EmptyTrash();
        // Undo has to make sure that there is a file to bring back before it removes the link;
        // otherwise the path would end up with neither.
        QVERIFY(!dup->UndoLastOperation());
        QVERIFY(IsLinkTo(path, original->GetFileName()));
        QCOMPARE(Content(original->GetFileName()), QByteArray("original"));
        QCOMPARE(FLog.Count("[Error]: Failed to UNDO link for file " + path), 1);
    }

    void trashAndUndo()
    {
        auto [original, dup] = Pair();
        const QString path = dup->GetFileName();
        QVERIFY(dup->DeleteOrTrash(false));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(TrashFiles(), QStringList{"d.jpg"});
        QCOMPARE(TrashInfos(), QStringList{"d.jpg.trashinfo"});
        QVERIFY(dup->GetResolved());
        // A copy and not a reference, because the undo below takes the record off the stack.
        const TUndoInformation info = dup->GetUndoList().top();
        QCOMPARE(info.Operation, opTrash);
        QCOMPARE(info.SourcePath, path);
        // For a trashed file DestPath is its place inside the Trash, so undo knows where to fetch
        // it even if the Trash had to give it another name.
        QCOMPARE(info.DestPath, TrashFolder() + "/files/d.jpg");
        QVERIFY(FLog.Contains("[Info]: Moving file to trash: " + path));

        QVERIFY(dup->UndoLastOperation());
        QCOMPARE(Content(path), QByteArray("duplicate"));
        QVERIFY(TrashFiles().isEmpty());
        QVERIFY(TrashInfos().isEmpty());
        QVERIFY(!dup->GetResolved());
    }

    void failingUndoLosesNothing()
    {
        auto [original, dup] = Pair();
        QVERIFY(dup->DeleteOrTrash(false));
        // The old folder is now a plain file: nothing can go back there.
        QVERIFY(QDir(Path("dups")).removeRecursively());
        qftest::WriteFile(Path("dups"), "in the way");
        QVERIFY(!dup->UndoLastOperation());
        QCOMPARE(TrashFiles(), QStringList{"d.jpg"});
        // A failed undo must not take the file out of the Trash first and then lose it on the way.
        QCOMPARE(Content(TrashFolder() + "/files/d.jpg"), QByteArray("duplicate"));
        QCOMPARE(Content(Path("dups")), QByteArray("in the way"));
        // Reported once with the file's old path, which is still its name.
        QCOMPARE(FLog.Count("[Error]: Failed to undo last operation for file " + dup->GetFileName()), 1);
    }

    void permanentDeleteAndUndo()
    {
        auto [original, dup] = Pair();
        const QString path = dup->GetFileName();
        QVERIFY(dup->DeleteOrTrash(true));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(TrashFiles().isEmpty());
        QVERIFY(dup->GetResolved());
        const TUndoInformation info = dup->GetUndoList().top();
        QCOMPARE(info.Operation, opDelete);
        // After a permanent deletion there is nothing to move back, so DestPath names the file to
        // copy from, here the original.
        QCOMPARE(info.DestPath, original->GetFileName());
        QVERIFY(FLog.Contains("[Info]: Deleting file: " + path));

        // Undone by a copy of the original; the original stays.
        QVERIFY(dup->UndoLastOperation());
        QCOMPARE(Content(path), QByteArray("original"));
        QCOMPARE(Content(original->GetFileName()), QByteArray("original"));
        QVERIFY(!dup->GetResolved());
    }

    void deletedOriginalComesBackAsItsMostSimilarFile()
    {
        auto original = Make(QStringLiteral("o.jpg"), "original");
        auto low = Make(QStringLiteral("low.jpg"), "low");
        auto high = Make(QStringLiteral("high.jpg"), "high");
        auto tie = Make(QStringLiteral("tie.jpg"), "tie");
        // The record must name the file with the highest similarity: low has 80 and drops out,
        // high and tie both have 90, and the expected one is high, which was added first.
        original->GetSimilarImages().AddOrSetValue(low, 80);
        original->GetSimilarImages().AddOrSetValue(high, 90);
        original->GetSimilarImages().AddOrSetValue(tie, 90);
        QVERIFY(original->DeleteOrTrash(true));
        QCOMPARE(original->GetUndoList().top().DestPath, high->GetFileName());
        QVERIFY(original->UndoLastOperation());
        QCOMPARE(Content(Path("o.jpg")), QByteArray("high"));

        // Nothing is put over a file that stands there again.
        QVERIFY(original->DeleteOrTrash(true));
        qftest::WriteFile(Path("o.jpg"), "newcomer");
        QVERIFY(!original->UndoLastOperation());
        QCOMPARE(Content(Path("o.jpg")), QByteArray("newcomer"));

        // Without a similar file the record names the file itself.
        auto lone = Make(QStringLiteral("lone.jpg"), "lone");
        QVERIFY(lone->DeleteOrTrash(true));
        // With no other file to copy from, source and destination in the record are the same path.
        QCOMPARE(lone->GetUndoList().top().DestPath, lone->GetFileName());
    }

    // A file that is gone already is not deleted again: no success, no
    // record - so no undo ever puts a copy of another file under its name.
    void alreadyGoneFileIsNotDeletedAgain_data()
    {
        QTest::addColumn<bool>("permanently");
        QTest::newRow("trash") << false;
        QTest::newRow("delete") << true;
    }

    void alreadyGoneFileIsNotDeletedAgain()
    {
        QFETCH(bool, permanently);
        auto [original, dup] = Pair();
        const QString path = dup->GetFileName();
        // Removed behind the object's back, as another program might do after the scan.
        QVERIFY(QFile::remove(path));
        QVERIFY(!dup->DeleteOrTrash(permanently));
        QVERIFY(!dup->GetResolved());
        QVERIFY(dup->GetUndoList().isEmpty());

        QVERIFY(!dup->UndoLastOperation());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(Content(original->GetFileName()), QByteArray("original"));
    }

    // A Trash that cannot take the file: by default the file stays as it
    // was; only with the user's consent does it go for good, and then its
    // undo says it cannot be restored instead of putting another picture
    // (a copy of the original) under its name.
    void refusedTrashKeepsTheFileUnlessAllowed()
    {
        auto [original, dup] = Pair();
        const QString path = dup->GetFileName();
        {
            // The Trash refuses files only within this block, so the checks after it look at the
            // normal Trash again.
            TTrashBlocked blocked;
            QVERIFY(!dup->DeleteOrTrash(false));
        }
        QCOMPARE(Content(path), QByteArray("duplicate"));
        QVERIFY(dup->GetUndoList().isEmpty());
        QVERIFY(!dup->GetResolved());
        QCOMPARE(FLog.Count("[Error]: Failed to move to trash file " + path), 1);
        // Never "trashed" into a folder below the working folder instead.
        QVERIFY(!QFileInfo::exists(QDir::currentPath() + "/files"));

        {
            TTrashBlocked blocked;
            // The second argument is the user's consent. The call above leaves it out and so gets
            // the cautious default, which keeps the file.
            QVERIFY(dup->DeleteOrTrash(false, tfDeletePermanently));
        }
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(dup->GetResolved());
        // Only a warning this time, since the operation as a whole succeeds; the same text was an
        // error when the file had to stay.
        QVERIFY(FLog.Count("[Warning]: Failed to move to trash file " + path) >= 1);
        const TUndoInformation info = dup->GetUndoList().top();
        // The record says delete although the Trash was asked for, because that is what really
        // happened to the file.
        QCOMPARE(info.Operation, opDelete);
        QCOMPARE(info.SourcePath, path);
        QVERIFY(IsUnrestorable(info));

        // The original is available and could be copied, as after an ordinary permanent deletion,
        // but the mark in the record forbids it.
        QVERIFY(!dup->UndoLastOperation());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(Content(original->GetFileName()), QByteArray("original"));
        QVERIFY(FLog.Contains("[Error]: Failed to UNDO delete for file " + path));
        QVERIFY(LogHas("cannot be restored"));
    }

    void linkWithoutTrashKeepsTheFileUnlessAllowed()
    {
        auto [original, dup] = Pair();
        const QString path = dup->GetFileName();
        {
            TTrashBlocked blocked;
            // The duplicate cannot be put aside, so no link is made: replacing it anyway would
            // destroy the only copy of its content.
            QVERIFY(!dup->ReplaceWithLink(ltSymbolic));
        }
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(Content(path), QByteArray("duplicate"));
        QVERIFY(dup->GetUndoList().isEmpty());
        QVERIFY(!dup->GetResolved());
        QCOMPARE(FLog.Count("[Error]: Failed to replace file with link " + path), 1);

        {
            TTrashBlocked blocked;
            QVERIFY(dup->ReplaceWithLink(ltSymbolic, tfDeletePermanently));
        }
        QVERIFY(IsLinkTo(path, original->GetFileName()));
        QVERIFY(IsUnrestorable(dup->GetUndoList().top()));
        // The link stays: a copy of the original is not the file it replaced.
        QVERIFY(!dup->UndoLastOperation());
        QVERIFY(IsLinkTo(path, original->GetFileName()));
        QCOMPARE(Content(original->GetFileName()), QByteArray("original"));
        QVERIFY(FLog.Contains("[Error]: Failed to UNDO link for file " + path));
    }

    void moveIntoItsOwnFolderLeavesTheFile_data()
    {
        QTest::addColumn<QString>("destination"); // relative to the test folder; "@" is the link below
        // False in all rows: with the structure kept, the target would be a new chain of folders
        // below src and not the folder the file is in.
        QTest::addColumn<bool>("keepStructure");
        QTest::newRow("the same folder") << "src" << false;
        QTest::newRow("with a trailing slash") << "src/" << false;
        QTest::newRow("through a linked folder") << "@" << false;
    }

    void moveIntoItsOwnFolderLeavesTheFile()
    {
        QFETCH(QString, destination);
        QFETCH(bool, keepStructure);
        auto file = Make(QStringLiteral("src/c.jpg"), "C");
        // The linked folder has a different path but is the same folder. A comparison of the path
        // texts alone would miss that, and the file would collide with itself and be renamed to "c
        // (1).jpg".
        QVERIFY(QFile::link(Path("src"), Path("linked")));
        const QString folder = destination == "@" ? Path("linked") : Path(destination);
        // False means that nothing was done, not that something failed: the log has an info line
        // and no error.
        QVERIFY(!file->MoveToFolder(folder, keepStructure));
        QCOMPARE(QDir(Path("src")).entryList(QDir::Files), QStringList{"c.jpg"});
        QCOMPARE(Content(Path("src/c.jpg")), QByteArray("C"));
        QCOMPARE(file->GetFileName(), Path("src/c.jpg"));
        QVERIFY(file->GetUndoList().isEmpty());
        QVERIFY(FLog.Contains("[Info]: File skipped (already in the destination folder): " + Path("src/c.jpg")));
        QCOMPARE(FLog.Count("Failed to move"), 0);
    }

    void undoRunsLastInFirstOut()
    {
        auto file = Make(QStringLiteral("a.jpg"), "A");
        QVERIFY(file->MoveToFolder(Path("one"), false));
        QVERIFY(file->MoveToFolder(Path("two"), false));
        QVERIFY(file->DeleteOrTrash(false));
        // The stack holds the move to one, the move to two and, on top, the trashing. Undone in
        // turn they lead back through two/a.jpg and one/a.jpg to a.jpg; in another order the paths
        // in the records would not match the file's place.
        QCOMPARE(file->GetUndoList().size(), 3);
        QVERIFY(file->UndoLastOperation());
        QCOMPARE(Content(Path("two/a.jpg")), QByteArray("A"));
        QVERIFY(file->UndoLastOperation());
        QVERIFY(file->UndoLastOperation());
        QCOMPARE(Content(Path("a.jpg")), QByteArray("A"));
        QCOMPARE(file->GetFileName(), Path("a.jpg"));
        QVERIFY(!QFileInfo::exists(Path("one/a.jpg")));
        QVERIFY(!QFileInfo::exists(Path("two/a.jpg")));
    }

    void pixelSize_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<bool>("logged");
        // Halves go to the even neighbour, so 12.5 becomes 12 and 7.5 becomes 8; the usual
        // rounding up would give 13. The second row shows that one unusable value discards both,
        // as the height of 10 is not used either.
        QTest::newRow("from metadata, half to even") << "12.5" << "7.5" << QSize(12, 8) << false;
        QTest::newRow("too large: header") << "70000" << "10" << QSize(30, 20) << false;
        QTest::newRow("missing: header") << QString() << QString() << QSize(30, 20) << false;
        // Text that is not a number is treated differently from a missing or too large value: the
        // size becomes zero, the header is not consulted and an error is logged.
        QTest::newRow("not a number: zero for good") << "wide" << "10" << QSize(0, 0) << true;
    }

    void pixelSize()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QSize, expected);
        QFETCH(bool, logged);
        // The real size of 30 by 20 differs from every size in the metadata, so the result shows
        // which source was used.
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(Path("p.png")));
        TLocalFile file(Path("p.png"));
        // A null text stands for an entry that is missing, so it must not be inserted as an empty
        // one.
        if (!width.isNull())
            file.GetExifInfo().insert(QStringLiteral("Width"), width);
        if (!height.isNull())
            file.GetExifInfo().insert(QStringLiteral("Height"), height);
        QCOMPARE(file.GetImageSize(), expected);
        // Asked a second time on purpose: the answer must stay the same, and the failure must not
        // be logged again, so the count below is 1 and not 2.
        QCOMPARE(file.GetImageSize(), expected);
        QCOMPARE(FLog.Count("[Error]: File: " + Path("p.png")), logged ? 1 : 0);
    }
};

QF_TEST_GUILESS_MAIN(TestLocalFile)
#include "tst_LocalFile.moc"
