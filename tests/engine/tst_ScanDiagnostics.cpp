// What a scan tells the user about folders and files it cannot use: one log
// line each, naming the real cause, through the registered standard scanner
// on real files. Also the names Linux allows that are not valid UTF-8: they
// are reported and counted, and nothing ever acts on them in place of the
// file that was analysed.
#include "engine/scanners/uScannerRegistry.h"
#include "engine/scanners/uScanners.Standard.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "support/LogCapture.h"
#include "support/PhotoFixture.h"
#include "support/RootObeysPermissions.h"
#include "support/ScanFolderFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes bytes under a name given as raw bytes (any name Linux allows).
void WriteRaw(const QByteArray &APath, const QByteArray &AData)
{
    const int fd = ::open(APath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, AData.constData(), size_t(AData.size())), ssize_t(AData.size()));
    ::close(fd);
}

} // namespace

class TestScanDiagnostics : public QObject, private qftest::TScanFolderFixture {
    Q_OBJECT

public:
    TestScanDiagnostics() : TScanFolderFixture(60000) {}

private:
    qftest::TLogCapture FLog;

    TScanSettings &Settings() { return Engine().CurrentScanner().GetScannerSettings(); }
    void Include(const QString &AFolder)
    {
        Settings().IncludeList.Clear();
        Settings().IncludeList.Add(AFolder);
    }
    bool Logged(const QString &ALine) { return FLog.Contains(QString(ALine).replace(QLatin1Char('@'), FRoot.path())); }

private Q_SLOTS:
    void initTestCase()
    {
        FLog.Start(FRoot.filePath(QStringLiteral("log")));
        RegisterScanners(Engine());
        Engine().SetScanMode(smStandard);
    }

    void init()
    {
        Engine().CurrentScanner().SetScannerDefaults();
        Settings().SimilarityThreshold = 90;
        FLog.Mark();
    }

    // Folders and files the enumeration cannot use, each with the reason;
    // a folder that could not be read is counted for the summary too.
    void enumerationSaysWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("notLine");
        QTest::addColumn<int>("unreadableFolders");
        QTest::newRow("include folder is a file")
            << "notafolder" << "[Warning]: Folder skipped (cannot be read): @/enum/notafolder: Not a directory" << ""
            << 1;
        QTest::newRow("include folder is gone")
            << "gone" << "[Warning]: Folder skipped (cannot be read): @/enum/gone: No such file or directory" << ""
            << 1;
        QTest::newRow("folder without permission")
            << "locked" << "[Warning]: Folder skipped (cannot be read): @/enum/locked/inner: Permission denied" << ""
            << 1;
        QTest::newRow("dangling symbolic link") << "dangling" << "[Warning]: File skipped (symlink): @/enum/dangling/gone.jpg"
                                                << "[Warning]: File skipped (zero size): @/enum/dangling/gone.jpg" << 0;
    }

    void enumerationSaysWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, line);
        QFETCH(QString, notLine);
        QFETCH(int, unreadableFolders);
        const QString base = Path(QStringLiteral("enum/") + kind);
        std::optional<qftest::TRootObeysPermissions> obey; // the scan thread starts under it
        if (kind == "notafolder") {
            qftest::WriteFile(base, "a file");
        } else if (kind == "locked") {
            obey.emplace();
            QF_SKIP_UNLESS_PERMISSIONS_HOLD(*obey);
            QDir().mkpath(base + "/inner");
            qftest::SavePhoto(qftest::GeneratedPhoto(QSize(64, 48), 1), base + "/inner/a.jpg");
            QVERIFY(QFile::setPermissions(base + "/inner", QFileDevice::Permissions()));
        } else if (kind == "dangling") {
            QDir().mkpath(base);
            QVERIFY(QFile::link(base + "/nothing-here.jpg", base + "/gone.jpg"));
        }
        Include(base);
        RunScan();
        QVERIFY2(Logged(line), qPrintable(FLog.Lines().join('\n')));
        if (!notLine.isEmpty())
            QVERIFY(!Logged(notLine));
        QCOMPARE(Engine().FileStats().UnreadableFolders, unreadableFolders);
        QCOMPARE(Engine().FileStats().UnreadableFiles, 0);
        if (kind == "locked")
            QFile::setPermissions(base + "/inner", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A file that could not be analysed: the log names what happened to it,
    // not "invalid or unrecognized image data format".
    void analysisSaysWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("line");
        QTest::newRow("vanished during the scan")
            << "vanished.jpg" << "[Warning]: File @/analysis/vanished.jpg is no longer there (it was moved or deleted during the scan)";
        QTest::newRow("a folder now") << "folder.jpg" << "[Warning]: File @/analysis/folder.jpg cannot be read: Is a directory";
        QTest::newRow("no permission") << "locked.jpg" << "[Warning]: File @/analysis/locked.jpg cannot be read: Permission denied";
        QTest::newRow("beyond the decoding limit")
            << "huge.png"
            << "[Warning]: File @/analysis/huge.png was not analyzed: the image has 40000 x 40000 pixels, more than "
               "the decoding limit of 1024 MB allows";
        QTest::newRow("not an image")
            << "noise.jpg" << "[Warning]: File @/analysis/noise.jpg has an invalid or unrecognized image data format";
    }

    void analysisSaysWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, line);
        const QString path = Path(QStringLiteral("analysis/") + kind);
        QDir().mkpath(Path(QStringLiteral("analysis")));
        std::optional<qftest::TRootObeysPermissions> obey;
        if (kind == "folder.jpg") {
            QDir().mkpath(path);
        } else if (kind == "locked.jpg") {
            obey.emplace();
            QF_SKIP_UNLESS_PERMISSIONS_HOLD(*obey);
            qftest::SavePhoto(qftest::GeneratedPhoto(QSize(64, 48), 2), path);
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        } else if (kind == "huge.png") {
            qftest::WriteFile(path, qftest::PngClaiming(40000, 40000));
        } else if (kind == "noise.jpg") {
            qftest::WriteFile(path, QByteArray(4096, '\x5a'));
        }
        // The file was listed as it was when the scan met it; what is there
        // when its turn to be analysed comes is what the test set up.
        TImageData data(std::make_shared<TLocalFile>(path));
        const int counted = Engine().FileStats().UnreadableFiles;
        QVERIFY(!Engine().CurrentScanner().ProcessImage(data));
        QVERIFY2(Logged(line), qPrintable(FLog.Lines().join('\n')));
        QCOMPARE(Engine().FileStats().UnreadableFiles, counted + 1);
    }

    // "caf\xE9.jpg" (Latin-1) beside two exact copies with UTF-8 names: it
    // is reported, counted and left out; the copies pair up; operations on
    // them never touch it.
    void namesThatAreNotUtf8()
    {
        const QString folder = Path(QStringLiteral("names"));
        const QString cafe = qftest::SavePhoto(qftest::GeneratedPhoto(QSize(160, 120), 7), folder + "/cafe.jpg");
        const QByteArray photo = qftest::ReadFile(cafe);
        qftest::WriteFile(folder + QStringLiteral("/café.jpg"), photo);
        const QByteArray latin1 = QFile::encodeName(folder) + "/caf\xE9.jpg";
        const QByteArray latin1Folder = QFile::encodeName(folder) + "/d\xE9j\xE0";
        const QByteArray latin1Text = QFile::encodeName(folder) + "/notes\xE9.txt";
        // QTemporaryDir cannot name these to remove them.
        const auto removeRaw = qScopeGuard([&] {
            ::unlink(latin1.constData());
            ::unlink(latin1Text.constData());
            ::unlink((latin1Folder + "/inside.jpg").constData());
            ::rmdir(latin1Folder.constData());
        });
        WriteRaw(latin1, photo);
        QDir().mkpath(folder + "/sub");
        QCOMPARE(::mkdir(latin1Folder.constData(), 0755), 0);
        WriteRaw(latin1Folder + "/inside.jpg", photo);
        WriteRaw(latin1Text, "not an image");

        Include(folder);
        RunScan();
        QVERIFY2(Logged("[Warning]: File skipped (name is not valid UTF-8): @/names/caf\\xE9.jpg"),
                 qPrintable(FLog.Lines().join('\n')));
        QVERIFY(Logged("[Warning]: Folder skipped (name is not valid UTF-8): @/names/d\\xE9j\\xE0"));
        QVERIFY(Logged("[Warning]: Files skipped because their names are not valid UTF-8: 1"));
        QCOMPARE(FLog.Count(QStringLiteral("notes")), 0);
        QCOMPARE(Engine().FileStats().InvalidNames, 1);
        QCOMPARE(Engine().FileStats().UnreadableFolders, 1);
        QCOMPARE(Engine().FileStats().UnreadableFiles, 0);
        QStringList names;
        for (const IFilePtr &f : Engine().Files())
            names << QFileInfo(f->GetFileName()).fileName();
        names.sort();
        QCOMPARE(names, QStringList({"cafe.jpg", "café.jpg"}));

        // Whatever happens to the copy with the valid name, the other file
        // stays as it is.
        auto untouched = [&] {
            const int fd = ::open(latin1.constData(), O_RDONLY);
            if (fd < 0)
                return false;
            QByteArray bytes(photo.size() + 1, '\0');
            const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
            ::close(fd);
            return n == photo.size() && bytes.left(photo.size()) == photo;
        };
        IFilePtr duplicate;
        for (const IFilePtr &f : Engine().Files())
            if (f->GetOriginal())
                duplicate = f;
        QVERIFY(duplicate);
        duplicate->SetIsChecked(true);
        Engine().MoveSelected(folder + "/sub");
        QVERIFY(Engine().WaitForOperation(20000));
        QVERIFY(untouched());
        Engine().UndoLastAction();
        QVERIFY(Engine().WaitForOperation(20000));
        duplicate->SetIsChecked(true);
        Engine().DeleteSelected(false);
        QVERIFY(Engine().WaitForOperation(20000));
        QVERIFY(!QFileInfo::exists(duplicate->GetFileName()));
        QVERIFY(untouched());
        Engine().UndoLastAction();
        QVERIFY(Engine().WaitForOperation(20000));
        duplicate->SetIsChecked(true);
        Engine().DeleteSelected(true);
        QVERIFY(Engine().WaitForOperation(20000));
        QVERIFY(!QFileInfo::exists(duplicate->GetFileName()));
        QVERIFY(untouched());
    }
};

QF_TEST_GUI_MAIN(TestScanDiagnostics)
#include "tst_ScanDiagnostics.moc"
