/*
 * Checks what the application finds out about its surroundings: folders, version, title, partner
 * tag, web addresses, release date and system theme. Functions that take the host, tag, file or
 * current day as arguments are run against tables of fixed values, while those without arguments
 * are compared with the test home, the source folder or the running system. The tests share the
 * process environment, the test home and the global log, so a test that changes one of them must
 * restore it, clear it first or come last. Qt Test runs the slots in the order of their
 * declaration.
 */
#include "foundation/Common.AppLog.h"
#include "foundation/Common.AppRuntime.h"
#include "foundation/uAppRuntime.h"
#include "foundation/uProductInfo.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

class TestAppRuntime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void foldersFollowTheXdgVariables()
    {
        const QString home = qftest::HomeDir();
        QCOMPARE(GetUserAppDataPath(QStringLiteral("Quillfen")), home + QStringLiteral("/.local/share/Quillfen/"));
        QCOMPARE(GetAppDataPath(), home + QStringLiteral("/.local/share/Quillfen/"));
        QCOMPARE(GetUserConfigPath(QStringLiteral("quillfen")), home + QStringLiteral("/.config/quillfen/"));
        QCOMPARE(GetUserStatePath(QStringLiteral("quillfen")), home + QStringLiteral("/.local/state/quillfen/"));
        QCOMPARE(GetLibraryPath(QStringLiteral("quillfen"), QStringLiteral("logs")),
                 home + QStringLiteral("/.local/state/quillfen/logs/"));
        QCOMPARE(GetDefaultLogDirectory(), home + QStringLiteral("/.local/state/quillfen/logs/"));
        QCOMPARE(GetEarlierDefaultLogDirectory(), home + QStringLiteral("/.local/state/Logs/Quillfen/"));
        // This result has no trailing slash, unlike the directories above, and is lower case
        // although the argument is "Quillfen". Code that appends a file name has to add the
        // separator itself.
        QCOMPARE(GetDefaultLogPath(QStringLiteral("Quillfen")), home + QStringLiteral("/.local/state/quillfen/logs"));
        QCOMPARE(GetUpdateDmgPath(), home + QStringLiteral("/.local/share/Quillfen/Quillfen.dmg"));

        // Relative values are invalid by the XDG rules: the defaults under HOME apply.
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        // Both results are collected before anything is compared. A failing QCOMPARE returns from
        // the slot at once, so a comparison made here would skip the restore and leave later tests
        // with a changed XDG_DATA_HOME.
        qputenv("XDG_DATA_HOME", "relative/share");
        const QString relative = GetUserAppDataPath(QStringLiteral("Quillfen"));
        qunsetenv("XDG_DATA_HOME");
        const QString unset = GetUserAppDataPath(QStringLiteral("Quillfen"));
        qputenv("XDG_DATA_HOME", saved);
        QCOMPARE(relative, home + QStringLiteral("/.local/share/Quillfen/"));
        QCOMPARE(unset, relative);
    }

    void versionAndTitle()
    {
        QCOMPARE(GetAppVersion(), QStringLiteral(QF_VERSION));
        QCOMPARE(GetProductVersion(), GetAppVersion());
        QVERIFY(!GetOSVersionText().isEmpty());
        // Holds only in an ordinary session: the test must not run with administrator rights, and
        // no setup may be running.
        QVERIFY(!IsAdministrator());
        QVERIFY(!IsSetupRunning());
        QCOMPARE(GetAppTitle(), QStringLiteral("Quillfen v") + QStringLiteral(QF_VERSION) + QStringLiteral(" - ") +
                                    GetOSVersionText());
    }

    void buildTreeFindsTheSourceFolders()
    {
        QVERIFY(IsRunningFromBuildTree());
        QCOMPARE(GetResourcesPath(), qftest::SourceDir() + QStringLiteral("/resources/"));
        QCOMPARE(GetLanguagesPath(), qftest::SourceDir() + QStringLiteral("/languages/"));
        QVERIFY(GetPartnerTag().isEmpty());
        // Builds with and without a configured host both pass. The searched text has the list file
        // directly under /files/, so an address with a partner folder in between would fail, in
        // line with the empty tag checked above.
        QCOMPARE(GetUpdateListUrl().contains(QStringLiteral("/files/mac_autoupdate_qfn7.txt")) ||
                     GetUpdateListUrl().isEmpty(),
                 true);
    }

    // The same folder gains one entry at a time: nothing, a plain file, a link to a folder, and at
    // last a real subfolder. The tag has to stay empty until that last step, so the order of the
    // steps matters.
    void partnerTagIsTheFirstRealSubfolder()
    {
        const QString base = qftest::HomeDir() + QStringLiteral("/exe");
        QVERIFY(QDir().mkpath(base));
        QVERIFY(GetPartnerTagOf(base).isEmpty());
        QVERIFY(GetPartnerTagOf(base + QStringLiteral("/missing")).isEmpty());
        qftest::WriteFile(base + QStringLiteral("/quillfen"), "binary");
        // The link points to a folder, so a listing that follows links would report X11 as a
        // subfolder and take it for the tag.
        QVERIFY(QFile::link(base, base + QStringLiteral("/X11"))); // as in /usr/bin
        QVERIFY(GetPartnerTagOf(base).isEmpty());
        QVERIFY(QDir().mkpath(base + QStringLiteral("/orlenta")));
        QCOMPARE(GetPartnerTagOf(base), QStringLiteral("orlenta"));
    }

    void partnerEditions_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("partner");
        QTest::newRow("kvl") << "kvl" << true;
        QTest::newRow("orlenta") << "orlenta" << true;
        QTest::newRow("pwe") << "pwe" << true;
        QTest::newRow("tessavine") << "tessavine" << true;
        QTest::newRow("case matters") << "KVL" << false;
        // Not a partner edition, although the addresses table below gives this tag a product page
        // of its own.
        QTest::newRow("link partner") << "vormlich" << false;
        QTest::newRow("none") << "" << false;
    }
    void partnerEditions()
    {
        QFETCH(QString, tag);
        QFETCH(bool, partner);
        QCOMPARE(IsPartnerTag(tag), partner);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("updates");
        QTest::addColumn<QString>("page");
        QTest::newRow("standard") << "web.test" << ""
                                  << "https://web.test/files/mac_autoupdate_qfn7.txt"
                                  << "https://web.test";
        QTest::newRow("partner") << "web.test" << "pwe"
                                 << "https://web.test/files/pwe/mac_autoupdate_qfn7.txt"
                                 << "https://web.test?tag=pwe";
        // The two addresses treat such a tag differently: the update list ignores a tag that is no
        // partner edition, while the product page passes it on in the query.
        QTest::newRow("other tag") << "web.test" << "CMakeFiles"
                                   << "https://web.test/files/mac_autoupdate_qfn7.txt"
                                   << "https://web.test?tag=CMakeFiles";
        QTest::newRow("link partner") << "web.test" << "vormlich"
                                      << "https://web.test/files/mac_autoupdate_qfn7.txt"
                                      << "https://links.test/go?product=qf7&target=product";
        QTest::newRow("no host configured") << "" << "pwe" << "" << "";
    }
    void addresses()
    {
        QFETCH(QString, host);
        QFETCH(QString, tag);
        QFETCH(QString, updates);
        QFETCH(QString, page);
        QCOMPARE(UpdateListUrlFor(host, tag), updates);
        QCOMPARE(ProductPageUrlFor(host, tag, QStringLiteral("https://links.test/go"), QStringLiteral("qf7")), page);
        QCOMPARE(UserManualUrlFor(host),
                 host.isEmpty() ? QString() : QStringLiteral("https://web.test/files/QFN_User_Manual.pdf"));
    }

    void releaseDates_data()
    {
        QTest::addColumn<QByteArray>("resource");
        QTest::addColumn<QDate>("expected"); // invalid: today
        QTest::addColumn<bool>("logged");
        // The resource holds a count of days from 30 December 1899. 40909 is 1 January 2012, and
        // 46012 is 5103 days later, 21 December 2025.
        QTest::newRow("21 December 2025") << QByteArray("46012") << QDate(2025, 12, 21) << false;
        QTest::newRow("1 January 2012 stays") << QByteArray("40909") << QDate(2012, 1, 1) << false;
        // One day below the lower limit. A number outside the accepted range falls back to today
        // silently; only content that is no number, or none at all, also logs an error.
        QTest::newRow("31 December 2011 is too old") << QByteArray("40908") << QDate() << false;
        QTest::newRow("future") << QByteArray("99999") << QDate() << false;
        QTest::newRow("trailing line feed") << QByteArray("46012\n") << QDate(2025, 12, 21) << false;
        QTest::newRow("no number") << QByteArray("soon") << QDate() << true;
        QTest::newRow("empty") << QByteArray() << QDate() << true;
    }
    void releaseDates()
    {
        QFETCH(QByteArray, resource);
        QFETCH(QDate, expected);
        QFETCH(bool, logged);
        // A fixed day keeps the table stable: 21 December 2025 lies before it and is accepted,
        // whatever the real date of the test run.
        const QDate today(2026, 1, 10);
        const QString rts = qftest::HomeDir() + QStringLiteral("/RTS");
        qftest::WriteFile(rts, resource);
        const QString logFolder = qftest::HomeDir() + QStringLiteral("/rtslog");
        // Clears the log of the previous row; an error left over from there would be found again
        // in a row that expects none.
        QDir(logFolder).removeRecursively();
        AppLog().Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), logFolder, 0, TLogLevel::All);
        QCOMPARE(GetReleaseDateFrom(rts, today), expected.isValid() ? expected : today);
        const QString file = AppLog().LogFileName();
        // An empty file name counts as an empty log, which satisfies the rows that expect no
        // error. The log is UTF-16 little endian and must be decoded before the search.
        const QString log = file.isEmpty() ? QString() : QStringDecoder(QStringConverter::Utf16LE).decode(qftest::ReadFile(file));
        QCOMPARE(log.contains(QStringLiteral("[Error]: Failed to get release date\n")), logged);
    }

    void missingReleaseResourceGivesToday()
    {
        // The resource is linked into the application, not into this test.
        QCOMPARE(GetReleaseDate(), QDate::currentDate());
        // A day other than the current one shows that the fallback is the date passed in, not the
        // system clock.
        QCOMPARE(GetReleaseDateFrom(qftest::HomeDir() + QStringLiteral("/none"), QDate(2030, 5, 5)), QDate(2030, 5, 5));
    }

    void appearance_data()
    {
        QTest::addColumn<uint>("value");
        QTest::addColumn<int>("kind");
        QTest::newRow("no preference") << 0u << int(TSystemThemeKind::Unspecified);
        QTest::newRow("dark") << 1u << int(TSystemThemeKind::Dark);
        QTest::newRow("light") << 2u << int(TSystemThemeKind::Light);
        // Values outside the known 0 to 2 count as no preference, so a new portal value cannot
        // switch the theme to dark by accident.
        QTest::newRow("unknown") << 7u << int(TSystemThemeKind::Unspecified);
    }
    void appearance()
    {
        QFETCH(uint, value);
        QFETCH(int, kind);
        QCOMPARE(int(ThemeKindFromPortalValue(value)), kind);
    }

    void noSessionBusIsNotDark()
    {
        // The variable is not put back, so a slot added after this one would run without the
        // session bus address too.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QCOMPARE(int(UpdateSystemDarkTheme()), int(TSystemThemeKind::Unspecified));
        QVERIFY(!IsSystemDarkTheme());
    }
};

QF_TEST_GUILESS_MAIN(TestAppRuntime)
#include "tst_AppRuntime.moc"
