// The protective ignore list as a new user meets it: every scan mode starts
// with its default list from a fresh settings file, the list keeps a scan
// out of the system folders of a tree shaped like the root, and removable
// drives mounted below /run/media stay scannable although /run is
// protected.
#include "engine/scanners/uScannerRegistry.h"
#include "engine/scanners/uScanners.Standard.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "engine/uSettingsLinks.h"
#include "foundation/Common.IniFile.h"
#include "foundation/Common.PlatformUtils.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

TScannerStandard &Standard() { return dynamic_cast<TScannerStandard &>(ScanEngine().CurrentScanner()); }

void Write(const QString &path) { qftest::WriteFile(path, QByteArray(100, 'x')); }

// What the engine collects from a folder and its subfolders.
void Collect(TScannerStandard &scanner, const QString &folder, QStringList &files, int depth = 0)
{
    QVERIFY2(depth < 20, "enumeration does not end");
    scanner.GetFiles(folder, [&](const IFilePtr &f) { files << f->GetFileName(); });
    for (const QString &sub : scanner.GetFolders(folder))
        Collect(scanner, sub, files, depth + 1);
}

QStringList SortedDefaults(IScanner &AScanner)
{
    TSortedStringList list(Qt::CaseSensitive);
    list.Assign(AScanner.GetDefaultIgnoreList());
    return list.Items();
}

// A settings object on its own file, linked to the engine, with the main
// window's part in scan-mode changes.
struct TLinkedSettings {
    std::unique_ptr<TAppSettings> Settings;
    QMetaObject::Connection Window;

    explicit TLinkedSettings(const QString &APath)
    {
        LinkSettingsToEngine(ScanEngine());
        Settings = TAppSettings::Create(true, APath);
        Window = QObject::connect(&ScanEngine().Events(), &TScanEngineEvents::scanModeChanging,
                                  [this](TChangeScanModeEvent AEvent) { FollowScanModeChange(AEvent, *Settings); });
    }
    ~TLinkedSettings()
    {
        QObject::disconnect(Window);
        UnlinkSettingsFromEngine();
    }
};

} // namespace

class TestIgnoreListDefaults : public QObject {
    Q_OBJECT

    QTemporaryDir FTemp;
    qftest::TLogCapture FLog;

private Q_SLOTS:
    void initTestCase()
    {
        FLog.Start(FTemp.filePath(QStringLiteral("log")));
        RegisterScanners(ScanEngine());
    }

    void init() { ScanEngine().SetScanMode(smStandard); }

    void freshStoreGivesEveryModeItsDefaults()
    {
        const QString path = FTemp.filePath(QStringLiteral("fresh/Quillfen.appsettings"));
        {
            TLinkedSettings linked(path);
            linked.Settings->LoadSettings();
            int modes = 0;
            for (int m = 0; m < TEnumInfo<TScanMode>::Count; ++m) {
                if (!ScanEngine().IsAvailableScanMode(TScanMode(m)))
                    continue;
                ++modes;
                linked.Settings->SetScanMode(m); // the mode's first use
                QCOMPARE(int(ScanEngine().ScanMode()), m);
                IScanner &scanner = ScanEngine().CurrentScanner();
                const QStringList defaults = SortedDefaults(scanner);
                QVERIFY2(defaults.contains(QStringLiteral("/usr/*")), qPrintable(scanner.GetName()));
                QCOMPARE(scanner.GetScannerSettings().IgnoreList.Items(), defaults);
            }
            QVERIFY(modes >= 3);
            linked.Settings->SetScanMode(smStandard);
            linked.Settings->SaveSettings();
        }
        // Saved, the defaults are what the next start reads.
        const TMemIniFile file = TMemIniFile::FromBytes(qftest::ReadFile(path));
        QCOMPARE(file.ReadSection(QStringLiteral("Standard scan.IgnoreList.1")).size(),
                 GetProtectedFolders().size());
        Standard().GetScannerSettings().IgnoreList.Clear();
        TLinkedSettings again(path);
        again.Settings->LoadSettings();
        QCOMPARE(Standard().GetScannerSettings().IgnoreList.Items(), SortedDefaults(Standard()));
    }

    void rootLikeTreeKeepsItsSystemFoldersOut()
    {
        // The default masks name the real system folders; here they are
        // laid over a tree that looks like the root, as a scan of "/" meets
        // them.
        const QString root = FTemp.filePath(QStringLiteral("root"));
        // System pictures lie deeper than one folder below the protected
        // folder, where a mask "<folder>/*" reaches.
        const QStringList system = {"usr/share/pixmaps/logo.png", "usr/lib/app/icons/icon.jpg",
                                    "proc/1/cwd/a.jpg",           "sys/devices/x/a.jpg",
                                    "etc/xdg/themes/a.jpg",       "boot/grub/themes/splash.png",
                                    "var/lib/app/icons/a.jpg",    "dev/shm/a/b.jpg",
                                    "lib/firmware/x/a.png"};
        const QStringList own = {"home/me/Pictures/keep.jpg", "var/photos/trip/keep.jpg", "srv/share/x/keep.png"};
        for (const QString &f : system + own)
            Write(root + QLatin1Char('/') + f);
        TScanSettings &settings = Standard().GetScannerSettings();
        settings.Load(TMemIniFile()); // a fresh store
        QStringList rerooted;
        for (const QString &mask : settings.IgnoreList)
            rerooted << (mask.startsWith(QLatin1Char('/')) ? root + mask : mask);
        settings.IgnoreList.Assign(rerooted);
        Standard().PrepareScan();

        QStringList files;
        Collect(Standard(), root, files);
        QStringList found;
        for (const QString &f : files)
            found << f.mid(root.size() + 1);
        found.sort();
        QStringList expected = own;
        expected.sort();
        QCOMPARE(found.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
        QVERIFY(FLog.Contains(QStringLiteral("[Warning]: Folder skipped (ignore list): ") + root
                              + QStringLiteral("/usr/share/pixmaps")));
    }

    void removableDrivesBelowRunStayScannable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("scanned");
        QTest::newRow("drive") << "/run/media/alice/CAMERA" << true;
        QTest::newRow("inside a drive") << "/run/media/alice/CAMERA/DCIM/100" << true;
        QTest::newRow("the user's mount folder") << "/run/media/alice" << true;
        QTest::newRow("runtime folder") << "/run/user/1000/doc" << false;
        QTest::newRow("system state") << "/run/systemd/units" << false;
        QTest::newRow("a name that only begins alike") << "/run/mediator/x" << false;
    }
    void removableDrivesBelowRunStayScannable()
    {
        QFETCH(QString, path);
        QFETCH(bool, scanned);
        Standard().GetScannerSettings().Load(TMemIniFile());
        QVERIFY(Standard().GetScannerSettings().IgnoreList.Contains(QStringLiteral("/run/*")));
        QCOMPARE(Standard().DirectoryFilter(path, TDirectoryEntry{}), scanned);
        // The user's own mask for the same folders still counts.
        Standard().GetScannerSettings().IgnoreList.Add(QStringLiteral("/run/media"));
        if (path.startsWith(QStringLiteral("/run/media/")))
            QVERIFY(!Standard().DirectoryFilter(path, TDirectoryEntry{}));
    }

    void typedMaskBelowTheHomeFolder()
    {
        // A mask typed as in a shell: "~" is the home folder.
        TScanSettings &settings = Standard().GetScannerSettings();
        settings.IgnoreList.Assign({QStringLiteral("~/Private")});
        QVERIFY(!Standard().DirectoryFilter(QDir::homePath() + QStringLiteral("/Private"), TDirectoryEntry{}));
        QVERIFY(!Standard().DirectoryFilter(QDir::homePath() + QStringLiteral("/Private/2020"), TDirectoryEntry{}));
        QVERIFY(Standard().DirectoryFilter(QDir::homePath() + QStringLiteral("/Pictures"), TDirectoryEntry{}));
    }

    void aDriveMountedBelowRunIsScanned()
    {
        // A real folder where such drives are mounted; only where this
        // process may make one (CI runs as root).
        const QString user = QStringLiteral("qftest-%1").arg(::getpid());
        const bool hadMedia = QFileInfo::exists(QStringLiteral("/run/media"));
        const QString drive = QStringLiteral("/run/media/") + user + QStringLiteral("/CAMERA");
        if (!QDir().mkpath(drive + QStringLiteral("/DCIM")))
            QSKIP("/run/media cannot be written here (not root); the filter itself is tested above");
        Write(drive + QStringLiteral("/DCIM/a.jpg"));
        Standard().GetScannerSettings().Load(TMemIniFile());
        Standard().PrepareScan();
        QStringList files;
        Collect(Standard(), QStringLiteral("/run/media/") + user, files);
        QDir(QStringLiteral("/run/media/") + user).removeRecursively();
        if (!hadMedia)
            QDir().rmdir(QStringLiteral("/run/media"));
        QCOMPARE(files, QStringList{drive + QStringLiteral("/DCIM/a.jpg")});
    }
};

QF_TEST_GUILESS_MAIN(TestIgnoreListDefaults)
#include "tst_IgnoreListDefaults.moc"
