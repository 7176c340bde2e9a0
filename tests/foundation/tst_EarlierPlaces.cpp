// The settings file and the logs move once from the places earlier builds
// used to the places Linux users look for them.
#include "foundation/Common.AppRuntime.h"
#include "foundation/Common.IniFile.h"
#include "foundation/Common.Settings.h"
#include "foundation/uAppRuntime.h"
#include "foundation/uEarlierPlaces.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString NewSettings() { return TSettingsBase::GetSettingsFileName(); }

// Derives the earlier path from the current one: same folder name and file name, but below the
// user's data path. The file name is appended directly, so GetUserAppDataPath() has to return a
// path ending in a slash.
QString EarlierSettings()
{
    const QFileInfo now(NewSettings());
    return GetUserAppDataPath(now.dir().dirName()) + now.fileName();
}

// ConfirmAppExit has nothing to do with the move; it is there to show that the other settings
// survive when the log folder is rewritten.
QByteArray SettingsWithLogFolder(const QString &AFolder)
{
    return QStringLiteral("[General]\nConfirmAppExit=0\n[Logging]\nDirectory=%1\n").arg(AFolder).toUtf8();
}

QStringList Files(const QString &AFolder) { return QDir(AFolder).entryList(QDir::Files); }

} // namespace

class TestEarlierPlaces : public QObject {
    Q_OBJECT

    qftest::TLogCapture FLog;

private Q_SLOTS:
    void initTestCase()
    {
        // Settings beside the executable's name: the new place is the
        // configuration folder, the earlier one the data folder.
        QVERIFY(NewSettings().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/')));
        QVERIFY(GetDefaultLogDirectory().endsWith(QStringLiteral("/.local/state/quillfen/logs/")));
        // The captured log lies directly below the home directory, outside the default log folder
        // that init() deletes.
        FLog.Start(qftest::HomeDir() + QStringLiteral("/testlog"));
    }

    // Qt runs this before every test and every data row, so each starts with both places empty.
    // The mark comes last, so the log checks see only what the row itself causes.
    void init()
    {
        QFile::remove(NewSettings());
        QFile::remove(EarlierSettings());
        QDir(GetDefaultLogDirectory()).removeRecursively();
        QDir(GetEarlierDefaultLogDirectory()).removeRecursively();
        FLog.Mark();
    }

    void settingsAndLogsMoveOnce_data()
    {
        QTest::addColumn<QString>("storedFolder"); // "earlier": the earlier default
        QTest::addColumn<bool>("logsMove");
        QTest::newRow("earlier default log folder") << "earlier" << true;
        QTest::newRow("no log folder stored") << "" << true;
        QTest::newRow("a folder the user chose") << "/srv/mylogs/" << false;
    }
    void settingsAndLogsMoveOnce()
    {
        QFETCH(QString, storedFolder);
        QFETCH(bool, logsMove);
        const QString earlierLogs = GetEarlierDefaultLogDirectory();
        // The real earlier path depends on the home directory, so the table carries the word
        // "earlier" and it is replaced here.
        const QString stored = storedFolder == QLatin1String("earlier") ? earlierLogs : storedFolder;
        qftest::WriteFile(EarlierSettings(), SettingsWithLogFolder(stored));
        qftest::WriteFile(earlierLogs + QStringLiteral("qfn2026-01-02.log"), "one");
        qftest::WriteFile(earlierLogs + QStringLiteral("qfn2026-01-03.log"), "two");

        MoveFilesFromEarlierPlaces();
        QVERIFY(!QFileInfo::exists(EarlierSettings()));
        const TMemIniFile ini = TMemIniFile::FromBytes(qftest::ReadFile(NewSettings()));
        QCOMPARE(ini.ReadString(QStringLiteral("General"), QStringLiteral("ConfirmAppExit"), {}), QStringLiteral("0"));
        QVERIFY(FLog.Contains(QStringLiteral("[Info]: Settings file moved from ") + EarlierSettings()
                              + QStringLiteral(" to ") + NewSettings()));
        const QStringList logs = {QStringLiteral("qfn2026-01-02.log"), QStringLiteral("qfn2026-01-03.log")};
        if (logsMove) {
            QCOMPARE(Files(GetDefaultLogDirectory()), logs);
            QCOMPARE(qftest::ReadFile(GetDefaultLogDirectory() + logs[0]), QByteArray("one"));
            // The emptied folder has to go as well, not just the files in it.
            QVERIFY(!QFileInfo::exists(earlierLogs));
            QVERIFY(FLog.Contains(QStringLiteral("[Info]: Log files moved from ") + earlierLogs + QStringLiteral(" to ")
                                  + GetDefaultLogDirectory()));
            const QString folder = ini.ReadString(QStringLiteral("Logging"), QStringLiteral("Directory"), {});
            // A stored earlier default is rewritten to the new default, while an empty entry stays
            // empty and is not filled in.
            QCOMPARE(folder, stored.isEmpty() ? QString() : GetDefaultLogDirectory());
        } else {
            // With a folder of the user's own in the settings, log files lying in the earlier
            // default folder stay where they are, and the stored path is kept as it was.
            QCOMPARE(Files(earlierLogs), logs);
            QCOMPARE(ini.ReadString(QStringLiteral("Logging"), QStringLiteral("Directory"), {}), stored);
        }

        // Once: a second start finds nothing to move and says nothing.
        FLog.Mark();
        // Comparing the raw bytes shows that the second call does not even reformat the file.
        const QByteArray settings = qftest::ReadFile(NewSettings());
        MoveFilesFromEarlierPlaces();
        QCOMPARE(qftest::ReadFile(NewSettings()), settings);
        QVERIFY(FLog.Lines().isEmpty());
    }

    // With a file in both places the new one wins and the earlier one is left on disk, neither
    // merged nor deleted, and nothing is logged.
    void settingsInTheNewPlaceAreNeverReplaced()
    {
        qftest::WriteFile(NewSettings(), SettingsWithLogFolder(QStringLiteral("/srv/new/")));
        qftest::WriteFile(EarlierSettings(), SettingsWithLogFolder(QStringLiteral("/srv/old/")));
        MoveFilesFromEarlierPlaces();
        QCOMPARE(qftest::ReadFile(NewSettings()), SettingsWithLogFolder(QStringLiteral("/srv/new/")));
        QVERIFY(QFileInfo::exists(EarlierSettings()));
        QVERIFY(FLog.Lines().isEmpty());
    }
};

QF_TEST_GUILESS_MAIN(TestEarlierPlaces)
#include "tst_EarlierPlaces.moc"
