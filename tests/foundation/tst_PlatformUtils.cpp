/*
 * Runs the path, link, Trash and reveal helpers against real files in a work folder below the
 * test's home, and reads the results back through Qt or stat. The work folder is emptied before
 * each test, so none sees another's files; the Trash lies in the user's data folder, which the
 * tests that need a fresh account delete themselves. Environment variables set once at the start
 * feed the expansion tests and keep the session bus out of reach, so revealing a file ends in
 * opening its folder, which a URL handler records.
 */
#include "foundation/Common.PlatformUtils.h"
#include "foundation/Common.PlatformUtils.Linux.h"
#include "support/TestSupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Catches what the desktop would be asked to open, so no test starts a
// real file manager.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // In the order in which they were asked for.
    QList<QUrl> Urls;
public Q_SLOTS:
    // Has to be a slot, because QDesktopServices calls its handler by name through the meta-object
    // system.
    void open(const QUrl &url) { Urls << url; }
};

// The user's data folder, below which the Trash tests expect the home Trash.
QString DataHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

// Asks about the entry itself and not what a link points to, so comparing two calls tells whether
// a link was left alone or made anew. Gives 0 when the entry can't be read.
ino_t Inode(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
} // namespace

// FRoot is the work folder of the running test. Qt calls init() before each test function, but
// initTestCase() before the first init(), so FRoot is still empty there.
class TestPlatformUtils : public QObject {
    Q_OBJECT
    QString FRoot;

private Q_SLOTS:
    void initTestCase()
    {
        // No session bus: revealing a file must fall back to the folder.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qf-test-bus");
        // The names overlap on purpose: QF_TEST_A is set and is the beginning of QF_TEST_AB, which
        // must be unset even if the caller's environment has it. The value of QF_TEST_DOLLAR
        // itself looks like a variable.
        qputenv("QF_TEST_A", "short");
        qputenv("QF_TEST_DOLLAR", "$QF_TEST_A");
        qunsetenv("QF_TEST_AB");
    }

    void init()
    {
        FRoot = qftest::HomeDir() + QStringLiteral("/work");
        QDir(FRoot).removeRecursively();
        // When this check fails, Qt does not run the test function, so no test works without its
        // folder.
        QVERIFY(QDir().mkpath(FRoot));
    }

    // -- path comparison ----------------------------------------------------

    void pathComparison_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        // Strictly below: a path is not below itself, so no row has both this and "same" set.
        QTest::addColumn<bool>("aBelowB");
        QTest::newRow("identical") << "/a/b" << "/a/b" << true << false;
        QTest::newRow("trailing slash") << "/a/b/" << "/a/b" << true << false;
        QTest::newRow("doubled slash") << "/a//b" << "/a/b" << true << false;
        QTest::newRow("dot segment") << "/a/./b" << "/a/b" << true << false;
        QTest::newRow("case differs") << "/Photos/a.jpg" << "/photos/a.jpg" << false << false;
        QTest::newRow("child") << "/a/b/c" << "/a/b" << false << true;
        QTest::newRow("child, folder with slash") << "/a/b/c" << "/a/b/" << false << true;
        // The text of one path begins with the other, but the match has to end at a separator.
        QTest::newRow("sibling sharing a prefix") << "/a/bc" << "/a/b" << false << false;
        QTest::newRow("child, other case") << "/a/B/c" << "/a/b" << false << false;
        // Root already ends with its separator; looking for "/" plus another slash would miss this
        // child.
        QTest::newRow("below root") << "/x" << "/" << false << true;
        QTest::newRow("root itself") << "/" << "/" << true << false;
        QTest::newRow("parent is not below child") << "/a" << "/a/b" << false << false;
        // An empty folder name holds nothing, though every text begins with the empty text.
        QTest::newRow("empty folder") << "/a" << "" << false << false;
        QTest::newRow("both empty") << "" << "" << true << false;
    }
    void pathComparison()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QFETCH(bool, aBelowB);
        QCOMPARE(SamePath(a, b), same);
        // Being the same must not depend on which path comes first.
        QCOMPARE(SamePath(b, a), same);
        // The ordering gives 0 exactly for the pairs that count as the same; otherwise sorted
        // lists and equality tests would disagree.
        QCOMPARE(ComparePaths(a, b) == 0, same);
        QCOMPARE(IsSubPath(a, b), aBelowB);
        QCOMPARE(IsSameOrSubPath(a, b), same || aBelowB);
    }

    void pathTextFollowsCaseRule()
    {
        QVERIFY(PathTextStartsWith("/home/u/Pictures/x", "/home/u/Pictures"));
        QVERIFY(!PathTextStartsWith("/home/u/pictures/x", "/home/u/Pictures"));
        QVERIFY(PathTextContains("/a/Cache/b", "/Cache/"));
        QVERIFY(!PathTextContains("/a/cache/b", "/Cache/"));
        // Capital letters have the lower codes, so B sorts before b; a comparison that ignored
        // case would give 0.
        QVERIFY(ComparePaths("/a/B", "/a/b") < 0);
    }

    // -- attributes and path forms ----------------------------------------

    void expandEnvironmentVariables_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("home") << "$HOME/Pictures" << qftest::HomeDir() + "/Pictures";
        QTest::newRow("unset stays") << "$NO_SUCH_VAR/x" << "$NO_SUCH_VAR/x";
        // The whole name counts. Falling back to the set QF_TEST_A would turn this into
        // "/p/shortB/x".
        QTest::newRow("unset name extends a set one") << "/p/$QF_TEST_AB/x" << "/p/$QF_TEST_AB/x";
        // Replacing the text of the set name wherever it occurs would damage the second, longer
        // name.
        QTest::newRow("set and longer unset") << "$QF_TEST_A/$QF_TEST_AB" << "short/$QF_TEST_AB";
        QTest::newRow("twice") << "$QF_TEST_A-$QF_TEST_A" << "short-short";
        // The inserted value holds "$QF_TEST_A" and is not searched in turn, or the result would
        // be "short/x".
        QTest::newRow("value not expanded again") << "$QF_TEST_DOLLAR/x" << "$QF_TEST_A/x";
        // No name follows either dollar sign, so both stay as text.
        QTest::newRow("lone dollar") << "/a/$/b$" << "/a/$/b$";
        QTest::newRow("no variable") << "/plain/path" << "/plain/path";
    }
    void expandEnvironmentVariables()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(ExpandEnvironmentVariables(input), expected);
    }

    void volumeRoot_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("root");
        // Below /media the user's name and the volume's name both belong to the root, which ends
        // with a slash.
        QTest::newRow("media") << "/media/ann/Photos/a.jpg" << "/media/ann/Photos/";
        // With nothing after the volume's name the answer is empty, not the volume and not "/".
        QTest::newRow("media, volume only") << "/media/ann/Photos" << "";
        QTest::newRow("run media") << "/run/media/ann/Card/DCIM/a.jpg" << "/run/media/ann/Card/";
        // Below /mnt the volume follows directly, without a user's name in between.
        QTest::newRow("mnt") << "/mnt/backup/x/a.jpg" << "/mnt/backup/";
        QTest::newRow("mnt, volume only") << "/mnt/backup" << "";
        QTest::newRow("home") << "/home/ann/a.jpg" << "/";
        QTest::newRow("prefix is case-sensitive") << "/Media/ann/Photos/a.jpg" << "/";
    }
    void volumeRoot()
    {
        QFETCH(QString, path);
        QFETCH(QString, root);
        QCOMPARE(GetVolumeRoot(path), root);
    }

    void hiddenAndTrash_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("trash");
        const QString home = DataHome() + "/Trash";
        QTest::newRow("plain") << "/home/ann/Pictures" << false << false;
        QTest::newRow("dot name") << "/home/ann/.cache" << true << false;
        QTest::newRow("dot name, trailing slash") << "/home/ann/.cache/" << true << false;
        // For a relative path a dot at the very start is enough, even though the last name, x, has
        // none.
        QTest::newRow("relative dot") << ".thumbs/x" << true << false;
        // A dot on a parent folder does not make the entry hidden; here only the last name counts.
        QTest::newRow("inside a dot folder") << "/home/ann/.cache/x.jpg" << false << false;
        // Only what lies below the Trash folder counts as Trash, not the folder itself.
        QTest::newRow("home trash itself") << home << false << false;
        QTest::newRow("home trash files") << home + "/files" << false << true;
        // Hidden for the dot in its name; like the home Trash, it is not Trash itself, only its
        // contents are.
        QTest::newRow("volume trash folder") << "/media/ann/Card/.Trash-1000" << true << false;
        QTest::newRow("inside volume trash") << "/media/ann/Card/.Trash-1000/files" << false << true;
        QTest::newRow("inside .Trash") << "/mnt/d/.Trash/1000/files" << false << true;
        // Sharing the first letters with .Trash is not enough.
        QTest::newRow("similar name") << "/mnt/d/.Trashcan/x" << false << false;
    }
    void hiddenAndTrash()
    {
        QFETCH(QString, path);
        QFETCH(bool, hidden);
        QFETCH(bool, trash);
        QCOMPARE(IsHiddenFile(path), hidden);
        QCOMPARE(IsTrashFolder(path), trash);
    }

    void protectedFolders()
    {
        // The order is compared too. The last entry is not fixed but follows the user's data
        // folder.
        const QStringList expected{"/proc/*",  "/sys/*",   "/dev/*",    "/run/*",   "/boot/*",
                                   "/usr/*",   "/bin/*",   "/sbin/*",   "/lib/*",   "/lib32/*",
                                   "/lib64/*", "/libx32/*", "/etc/*",   "/var/lib/*", DataHome() + "/Trash/*"};
        QCOMPARE(GetProtectedFolders(), expected);
    }

    void adaptRecycleBinText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mixed") << "Move to the Recycle Bin" << "Move to Trash";
        // The words are found in any case, together with the article, but the replacement keeps
        // its own spelling and does not turn into capitals.
        QTest::newRow("upper") << "MOVE TO THE RECYCLE BIN NOW" << "MOVE TO Trash NOW";
        QTest::newRow("twice") << "the recycle bin or the Recycle Bin" << "Trash or Trash";
        QTest::newRow("absent") << "Delete permanently" << "Delete permanently";
    }
    void adaptRecycleBinText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(AdaptRecycleBinText(text), expected);
    }

    void droppedPaths()
    {
        QCOMPARE(GetDroppedPaths("/home/ann/Pic tures"), QStringList{"/home/ann/Pic tures"});
        // A file URL loses its scheme and its percent codes, so both forms of drop lead to the
        // same path.
        QCOMPARE(GetDroppedPaths("file:///home/ann/Pic%20tures"), QStringList{"/home/ann/Pic tures"});
    }

    void resetReadOnlyGivesOwnerWriteOnly()
    {
        const QString file = FRoot + "/ro.jpg";
        qftest::WriteFile(file, "x");
        // Starts from 0444, readable by all and writable by nobody.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QString link = FRoot + "/link.jpg";
        QVERIFY(QFile::link(file, link));
        ResetReadOnlyAttribute(link); // a link: the file behind it stays as it is
        // Masking with the owner's write bit leaves an empty set as long as the file is still
        // read-only.
        QCOMPARE(QFileInfo(file).permissions() & QFile::WriteOwner, QFile::Permissions());
        ResetReadOnlyAttribute(file);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        // 0444 plus the owner's write bit is 0644; group and others must not gain write access.
        QCOMPARE(int(st.st_mode & 0777), 0644);
        ResetReadOnlyAttribute(FRoot + "/missing.jpg"); // nothing to do, no failure
    }

    void linkTest()
    {
        const QString file = FRoot + "/a.jpg";
        qftest::WriteFile(file, "x");
        QVERIFY(QFile::link(file, FRoot + "/good"));
        // The link is created although its target doesn't exist.
        QVERIFY(QFile::link(FRoot + "/gone.jpg", FRoot + "/dangling"));
        QVERIFY(IsLinkFile(FRoot + "/good"));
        // The question is about the link itself; a check that followed it would find nothing here.
        QVERIFY(IsLinkFile(FRoot + "/dangling"));
        QVERIFY(!IsLinkFile(file));
        QVERIFY(!IsLinkFile(FRoot + "/missing"));
    }

    void typedHomeFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("path");
        const QString home = QDir::homePath();
        QTest::newRow("home alone") << "~" << home;
        QTest::newRow("below home") << "~/Pictures" << home + "/Pictures";
        // The tilde stands for the home folder only when it is alone or directly followed by a
        // slash; here a name follows.
        QTest::newRow("another user's form stays") << "~bob/x" << "~bob/x";
        QTest::newRow("inside a path") << "/a/~/b" << "/a/~/b";
        QTest::newRow("a name ending in ~") << "notes~" << "notes~";
        QTest::newRow("empty") << "" << "";
    }
    void typedHomeFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, path);
        QCOMPARE(ExpandHomeFolder(typed), path);
    }

    void hardLinks()
    {
        const QString file = FRoot + "/h.jpg";
        qftest::WriteFile(file, "x");
        QVERIFY(IsHardLinkSupported());
        QVERIFY(CanHardLink(file, FRoot + "/hard"));
        QVERIFY(CreateHardLink(file, FRoot + "/hard"));
        QCOMPARE(QFileInfo(FRoot + "/hard").size(), 1);
        struct stat f {}, h {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &f), 0);
        QCOMPARE(::stat(QFile::encodeName(FRoot + "/hard").constData(), &h), 0);
        // The same inode means two names for one file; equal size or content would also fit a
        // copy.
        QCOMPARE(f.st_ino, h.st_ino);
        QString reason;
        QVERIFY(!CreateHardLink(file, FRoot + "/hard", &reason)); // the name is taken
        QVERIFY(!reason.isEmpty());
        // Without a source there is nothing to link, although the new name is free.
        QVERIFY(!CanHardLink(FRoot + "/gone.jpg", FRoot + "/hard2", &reason));

        // Across file systems: the memory file system against this folder.
        QTemporaryDir other(QStringLiteral("/dev/shm/qftest-XXXXXX"));
        struct stat a {}, b {};
        // Two folders on the same device could be hard linked, so the refusal below can only be
        // shown when the device numbers differ. The stat calls come before that comparison because
        // they fill in both numbers.
        if (!other.isValid() || ::stat(QFile::encodeName(other.path()).constData(), &a) != 0
            || ::stat(QFile::encodeName(FRoot).constData(), &b) != 0 || a.st_dev == b.st_dev)
            QSKIP("no second file system (/dev/shm) next to the test folder");
        const QString there = other.filePath(QStringLiteral("o.jpg"));
        qftest::WriteFile(there, "o");
        // The check beforehand and the real attempt must give the same reason, so both are
        // compared with this text.
        const QString expected =
            QStringLiteral("The file and its original are on different file systems; a hard link cannot join them");
        QVERIFY(!CanHardLink(there, FRoot + "/across", &reason));
        QCOMPARE(reason, expected);
        // Emptied so that the next comparison can't pass on the text the check left behind.
        reason.clear();
        QVERIFY(!CreateHardLink(there, FRoot + "/across", &reason));
        QCOMPARE(reason, expected);
        QVERIFY(!QFileInfo::exists(FRoot + "/across"));
    }

    // -- Trash ------------------------------------------------------------

    void trashRoundTrip()
    {
        // A fresh account without a data folder yet.
        QVERIFY(QDir(DataHome()).removeRecursively());
        const QString file = FRoot + "/Pictures/holiday.jpg";
        qftest::WriteFile(file, "jpeg bytes");
        QString inTrash;
        QVERIFY(MoveFileToTrash(file, inTrash));
        QVERIFY(!QFileInfo::exists(file));
        // The path handed back is the file's new place, which the undo below needs.
        QVERIFY(IsSubPath(inTrash, DataHome() + "/Trash/files"));
        QVERIFY(IsTrashFolder(QFileInfo(inTrash).path()));
        // Built from the name the file has in the Trash, since that is the name its info file goes
        // by.
        const QString info = DataHome() + "/Trash/info/" + QFileInfo(inTrash).fileName() + ".trashinfo";
        QVERIFY(QFileInfo::exists(info));

        QVERIFY(MoveFileTo(inTrash, file)); // the undo
        QCOMPARE(qftest::ReadFile(file), QByteArray("jpeg bytes"));
        QVERIFY(!QFileInfo::exists(inTrash));
        // Moving a file out of the Trash also removes its info file; left behind, it would
        // describe a file that is no longer there.
        QVERIFY(!QFileInfo::exists(info));
    }

    // The check before a Trash run: whether the Trash can take a file,
    // without creating anything.
    void trashCheck_data()
    {
        QTest::addColumn<QString>("blocker"); // relative to the data folder; a plain file put there
        QTest::addColumn<bool>("accepts");
        // Missing Trash folders are no obstacle, as the move can create them.
        QTest::newRow("fresh account") << "" << true;
        // In this row and the next two a plain file sits where a folder is needed, so that folder
        // can't be made.
        QTest::newRow("Trash is a file") << "Trash" << false;
        QTest::newRow("files is a file") << "Trash/files" << false;
        QTest::newRow("info is a file") << "Trash/info" << false;
    }

    void trashCheck()
    {
        QFETCH(QString, blocker);
        QFETCH(bool, accepts);
        // Removes what earlier tests left in the Trash, so the blocker is the only thing there.
        QVERIFY(QDir(DataHome()).removeRecursively());
        if (!blocker.isEmpty())
            qftest::WriteFile(DataHome() + "/" + blocker, "in the way");
        const QString file = FRoot + "/a.jpg";
        qftest::WriteFile(file, "a");
        QString reason;
        QCOMPARE(LinuxPlatform::TrashAccepts(file, &reason), accepts);
        // A reason is given exactly when the Trash refuses.
        QCOMPARE(reason.isEmpty(), accepts);
        // A new check object for the question, which must agree with the direct call above.
        QCOMPARE(TTrashCheck().Accepts(file), accepts);
        QCOMPARE(LinuxPlatform::TrashFolderFor(file), DataHome() + "/Trash");
        // Nothing was created by asking.
        if (blocker.isEmpty())
            QVERIFY(!QFileInfo::exists(DataHome() + "/Trash"));
        // A file that is not there needs no Trash.
        QVERIFY(TTrashCheck().Accepts(FRoot + "/gone.jpg"));
        // What the check says is what the move finds.
        QString inTrash;
        QCOMPARE(MoveFileToTrash(file, inTrash, &reason), accepts);
        // A refused file stays where it was; an accepted one has left its place.
        QCOMPARE(QFileInfo::exists(file), !accepts);
        if (!accepts)
            QVERIFY(!reason.isEmpty());
    }

    void folderListingKeepsInvalidNamesApart()
    {
        const QByteArray folder = QFile::encodeName(FRoot);
        // Two names are valid UTF-8 and two are not: E9 followed by a dot is an unfinished
        // sequence, and FF never occurs in UTF-8.
        for (const QByteArray &name : {QByteArray("b.jpg"), QByteArray("caf\xC3\xA9.jpg"), QByteArray("caf\xE9.jpg"),
                                       QByteArray("\xFF")}) {
            // Created with the system call, which takes the bytes as they are; a name passed
            // through QString could not carry the invalid ones.
            const int fd = ::open((folder + "/" + name).constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        const TFolderListing listing = ListFolderEntries(FRoot);
        QCOMPARE(listing.Error, 0);
        QCOMPARE(listing.Names, QStringList({"b.jpg", QStringLiteral("café.jpg")}));
        // The invalid names come back as raw bytes, so they can still be told apart. Order counts
        // in both comparisons, and both expected lists are in ascending order.
        QCOMPARE(listing.InvalidNames, QList<QByteArray>({QByteArray("caf\xE9.jpg"), QByteArray("\xFF")}));

        // Failures are reported as errno values, which keeps a missing folder apart from a path
        // that is no folder.
        QCOMPARE(ListFolderEntries(FRoot + "/missing").Error, ENOENT);
        QCOMPARE(ListFolderEntries(FRoot + "/b.jpg").Error, ENOTDIR);
    }

    void escapedFileNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("latin-1") << QByteArray("caf\xE9.jpg") << "caf\\xE9.jpg";
        // C3 A9 is a complete letter and stays; only the lone E9 is escaped.
        QTest::newRow("valid letters kept") << QByteArray("\xC3\xA9t\xE9") << QStringLiteral("ét\\xE9");
        // A careless decoder reads C0 AF as a slash, which no file name can contain, so both bytes
        // are shown as escapes.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << "\\xC0\\xAF";
        // These three bytes would decode to U+D800, half of a surrogate pair, which UTF-8 does not
        // allow.
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << "\\xED\\xA0\\x80";
        // E6 announces three bytes but the name ends after two, so both are escaped one by one.
        QTest::newRow("cut at the end") << QByteArray("a\xE6\x97") << "a\\xE6\\x97";
        // Control characters are valid UTF-8 but are escaped as well. The literal is split because
        // the compiler would otherwise take the b as another hex digit.
        QTest::newRow("control") << QByteArray("a\x01" "b\x7F") << "a\\x01b\\x7F";
        // One character of four bytes, U+1F4F7, which takes two units in a QString and must come
        // through whole.
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x93\xB7") << QStringLiteral("📷");
    }

    void escapedFileNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QCOMPARE(EscapedFileName(name), shown);
    }

    void trashOfMissingFileFails()
    {
        // Filled beforehand to show that a failed move empties the result and leaves no old path
        // in it.
        QString inTrash = "stale";
        QVERIFY(!MoveFileToTrash(FRoot + "/missing.jpg", inTrash));
        QVERIFY(inTrash.isEmpty());
    }

    void moveLeavesForeignInfoFilesAlone()
    {
        // A "files"/"info" pair outside any Trash is ordinary user data.
        const QString file = FRoot + "/files/a.jpg";
        const QString info = FRoot + "/info/a.jpg.trashinfo";
        qftest::WriteFile(file, "a");
        qftest::WriteFile(info, "keep");
        // The two files are laid out just as in a Trash, with the info file named after the other
        // one, so only their location shows that they don't belong to it.
        QVERIFY(MoveFileTo(file, FRoot + "/a.jpg"));
        QCOMPARE(qftest::ReadFile(info), QByteArray("keep"));
    }

    void moveNeverReplacesDestination()
    {
        const QString src = FRoot + "/src.jpg", dst = FRoot + "/dst.jpg";
        qftest::WriteFile(src, "new");
        qftest::WriteFile(dst, "old");
        // Both contents are checked afterwards: the old file is not replaced and the new one is
        // not lost.
        QVERIFY(!MoveFileTo(src, dst));
        QCOMPARE(qftest::ReadFile(dst), QByteArray("old"));
        QCOMPARE(qftest::ReadFile(src), QByteArray("new"));
        QVERIFY(!MoveFileTo(FRoot + "/missing.jpg", FRoot + "/x.jpg"));
        // Here dst.jpg would have to be a folder, so the target can't exist and the source has to
        // stay.
        QVERIFY(!MoveFileTo(src, FRoot + "/dst.jpg/x")); // through a regular file
        QVERIFY(QFileInfo::exists(src));
    }

    void copyAcrossVolumesKeepsTimeAndRefusesReplace()
    {
        // The copy path of a move between volumes, exercised directly.
        const QString src = FRoot + "/old.jpg", dst = FRoot + "/copy.jpg";
        qftest::WriteFile(src, "pixels");
        // A time long past and in whole seconds: a copy that merely got the current time can't
        // match it, and no fraction is there to be lost.
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1200000000);
        {
            // The time can only be set on an open file; the block closes it again before the copy
            // is made.
            QFile f(src);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        QVERIFY(LinuxPlatform::CopyFileNoReplace(src, dst));
        QCOMPARE(qftest::ReadFile(dst), QByteArray("pixels"));
        QCOMPARE(QFileInfo(dst).lastModified(), stamp);
        // Different content from the source, so a copy that went through would show as "pixels".
        qftest::WriteFile(dst, "other");
        QVERIFY(!LinuxPlatform::CopyFileNoReplace(src, dst));
        QCOMPARE(qftest::ReadFile(dst), QByteArray("other"));
    }

    void renameAsideTakesTheFirstFreeName()
    {
        const QString file = FRoot + "/dup.jpg";
        qftest::WriteFile(file, "D");
        qftest::WriteFile(file + ".aside", "taken");
        qftest::WriteFile(file + ".aside1", "taken too");
        // The plain suffix is tried first, then the suffix with 1, then with 2; the name that was
        // free is returned, so the caller can find the file again.
        QCOMPARE(LinuxPlatform::RenameAside(file, ".aside"), file + ".aside2");
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(qftest::ReadFile(file + ".aside2"), QByteArray("D"));
        QCOMPARE(qftest::ReadFile(file + ".aside"), QByteArray("taken"));
        QCOMPARE(qftest::ReadFile(file + ".aside1"), QByteArray("taken too"));
        // Any other failure than a taken name gives up at once.
        QCOMPARE(LinuxPlatform::RenameAside(FRoot + "/missing.jpg", ".aside"), QString());
    }

    // -- symbolic link replacement -----------------------------------------

    void symlinkReplacesDuplicate()
    {
        const QString original = FRoot + "/orig.jpg", dup = FRoot + "/dup.jpg";
        qftest::WriteFile(original, "O");
        qftest::WriteFile(dup, "D");
        // A read-only duplicate must not get in the way: replacing it changes the folder's entry,
        // not the file's content.
        QVERIFY(QFile::setPermissions(dup, QFile::ReadOwner));
        QVERIFY(ReplaceWithSymlink(original, dup));
        QVERIFY(IsLinkFile(dup));
        QCOMPARE(QFileInfo(dup).symLinkTarget(), original);
        // Exactly two entries: the duplicate was not left behind under a temporary name. The
        // System filter would also list a link that leads nowhere.
        QCOMPARE(QDir(FRoot).entryList(QDir::Files | QDir::System), (QStringList{"dup.jpg", "orig.jpg"}));
    }

    void symlinkIntoEmptyPlace()
    {
        const QString original = FRoot + "/orig.jpg", link = FRoot + "/sub/new.jpg";
        qftest::WriteFile(original, "O");
        QVERIFY(QDir().mkpath(FRoot + "/sub"));
        // With nothing at the link's place there is no duplicate to set aside, and the link is
        // simply made.
        QVERIFY(ReplaceWithSymlink(original, link));
        QCOMPARE(QFileInfo(link).symLinkTarget(), original);
    }

    void symlinkAlreadyInPlaceIsKept()
    {
        const QString original = FRoot + "/orig.jpg", dup = FRoot + "/dup.jpg";
        qftest::WriteFile(original, "O");
        // The link's text differs from the original's path by "/./" but leads to the same file, so
        // it already counts as right.
        QVERIFY(QFile::link(FRoot + "/./orig.jpg", dup));
        const ino_t before = Inode(dup);
        QVERIFY(ReplaceWithSymlink(original, dup));
        // The same inode is the sign that the link was kept and not removed and made again.
        QCOMPARE(Inode(dup), before);
    }

    void symlinkReplacesLinkToElsewhere()
    {
        const QString original = FRoot + "/orig.jpg", other = FRoot + "/other.jpg", dup = FRoot + "/dup.jpg";
        qftest::WriteFile(original, "O");
        qftest::WriteFile(other, "X");
        // The duplicate is already a link, but a link to another file does not count as done.
        QVERIFY(QFile::link(other, dup));
        QVERIFY(ReplaceWithSymlink(original, dup));
        QCOMPARE(QFileInfo(dup).symLinkTarget(), original);
        QCOMPARE(qftest::ReadFile(other), QByteArray("X")); // the old link's target stays
    }

    void symlinkWithoutOriginalChangesNothing()
    {
        const QString dup = FRoot + "/dup.jpg";
        qftest::WriteFile(dup, "D");
        // A link to a missing original would lose the content, so the call fails and the duplicate
        // stays a regular file.
        QVERIFY(!ReplaceWithSymlink(FRoot + "/gone.jpg", dup));
        QVERIFY(!IsLinkFile(dup));
        QCOMPARE(qftest::ReadFile(dup), QByteArray("D"));
    }

    // A file that happens to carry the temporary name is somebody's data.
    void symlinkNeverOverwritesTemporaryName()
    {
        const QString original = FRoot + "/orig.jpg", dup = FRoot + "/dup.jpg";
        qftest::WriteFile(original, "O");
        qftest::WriteFile(dup, "D");
        // Takes the first name under which the duplicate could be set aside.
        qftest::WriteFile(dup + ".qfntmp", "precious");
        QVERIFY(ReplaceWithSymlink(original, dup));
        QVERIFY(IsLinkFile(dup));
        QCOMPARE(qftest::ReadFile(dup + ".qfntmp"), QByteArray("precious"));
        // The next name in the series must not be left over after success either.
        QVERIFY(!QFileInfo::exists(dup + ".qfntmp1"));
    }

    void symlinkFailureLeavesDuplicateInPlace()
    {
        // The name with ".qfntmp" is too long for the file system, so the
        // duplicate cannot be set aside: nothing may change.
        const QString original = FRoot + "/orig.jpg";
        // 250 letters and ".jpg" make 254 bytes, within the usual limit of 255 for a name; the 7
        // characters of ".qfntmp" would make it 261.
        const QString dup = FRoot + "/" + QString(250, QLatin1Char('d')) + ".jpg";
        qftest::WriteFile(original, "O");
        qftest::WriteFile(dup, "D");
        QVERIFY(!ReplaceWithSymlink(original, dup));
        QVERIFY(!IsLinkFile(dup));
        QCOMPARE(qftest::ReadFile(dup), QByteArray("D"));
    }

    // -- revealing ---------------------------------------------------------

    void revealOpensTheFolder()
    {
        TUrlCatcher catcher;
        // From here on URLs with the file scheme go to the catcher's slot and not to the desktop.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        const QString file = FRoot + "/Pictures/a.jpg";
        qftest::WriteFile(file, "a");

        ShowFolderLocation(QString());
        ShowFileLocation(FRoot + "/missing.jpg");
        // An empty folder name and a missing file open nothing at all, not even the folder the
        // file would be in.
        QCOMPARE(catcher.Urls.size(), 0);

        ShowFolderLocation(FRoot);
        QCOMPARE(catcher.Urls, QList<QUrl>{QUrl::fromLocalFile(FRoot)});
        // Given a folder, this opens the folder itself and not its parent.
        ShowFileLocation(FRoot + "/Pictures");
        QCOMPARE(catcher.Urls.last(), QUrl::fromLocalFile(FRoot + "/Pictures"));
        // No file manager on the bus: the file's folder is opened instead.
        catcher.Urls.clear();
        ShowFileLocation(file);
        // Waits with the event loop running, as the fallback need not have happened when the call
        // returns; the folders above are expected at once.
        QTRY_COMPARE(catcher.Urls, QList<QUrl>{QUrl::fromLocalFile(FRoot + "/Pictures")});
        // The catcher is a local object, so the handler is taken off before it goes away.
        QDesktopServices::unsetUrlHandler("file");
    }
};

// QDesktopServices belongs to Qt's GUI module, hence the GUI form of the main function.
QF_TEST_GUI_MAIN(TestPlatformUtils)
#include "tst_PlatformUtils.moc"
