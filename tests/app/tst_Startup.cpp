// The start-up sequence run as the program runs it: first start, settings
// of another version kept or dropped (also when the old file cannot be
// deleted), the log's first line and the lines written before it started,
// and the end of the run after the window closes.
//
// The cases share one process and its single instances, so they run in
// order: the first one is the process's first start-up.
#include "app/uStartup.h"
#include "engine/uScanEngine.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.IniFile.h"
#include "foundation/uAppRuntime.h"
#include "foundation/uAppSettings.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "ui/MainForm.h"

#include <QDate>
#include <QFile>
#include <QTimer>

#include <algorithm>

namespace {

const QString kQuestion = QStringLiteral("Quillfen has detected settings left over from previous installations of "
                                         "the application. Do you want to keep and use them?");

// The copy kept today of the settings file, with the note the question ends with.
QString CopyOfSettings(int ANumber = 1)
{
    return TSettingsBase::GetSettingsFileName() + QDate::currentDate().toString(QStringLiteral(".yyyy-MM-dd")) +
           (ANumber > 1 ? QStringLiteral("-%1").arg(ANumber) : QString()) + QStringLiteral(".bak");
}
QString CopyNote() { return QStringLiteral("\nA copy of the settings file was kept as ") + CopyOfSettings() + "."; }

QStringList LogLines()
{
    AppLog().Commit();
    return qftest::LogFileLines(AppLog().LogFileName());
}

// A settings file as another version left it.
QByteArray OldSettings(const QString &AVersion, bool AConfirmAppExit)
{
    return QStringLiteral("[General]\nConfirmAppExit=%1\nMaximizeOnStartup=1\n[Other]\nAppVersion=%2\n")
        .arg(AConfirmAppExit ? 1 : 0)
        .arg(AVersion)
        .toUtf8();
}
void WriteOldSettings(const QString &AVersion, bool AConfirmAppExit)
{
    const QString file = TSettingsBase::GetSettingsFileName();
    QFile::remove(file);
    qftest::WriteFile(file, OldSettings(AVersion, AConfirmAppExit));
}

QString StoredVersion()
{
    return QString::fromUtf8(qftest::ReadFile(TSettingsBase::GetSettingsFileName())).contains(
               QStringLiteral("AppVersion=") + GetAppVersion())
               ? GetAppVersion()
               : QString();
}

} // namespace

class TStartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartAsksNothingAndLogsItsStartFirst()
    {
        QVERIFY(!QFile::exists(TSettingsBase::GetSettingsFileName()));
        // Before the log starts: kept, and written once it starts.
        WriteLog(QStringLiteral("Early trouble"), ltError);
        int questions = 0;
        TStartupOptions options;
        options.KeepOldSettings = [&](const QString &) { return ++questions, true; };
        StartApplication(options);
        QCOMPARE(questions, 0);
        QVERIFY(QFile::exists(TSettingsBase::GetSettingsFileName()));
        QCOMPARE(AppSettings().SettingsVersion(), GetAppVersion());
        const QStringList lines = LogLines();
        // The lines from before the start keep their place in time; the run's
        // own first line is the start line.
        QCOMPARE(lines.value(0), QStringLiteral("[Error]: Early trouble"));
        QCOMPARE(lines.value(1), QStringLiteral("[Info]: Starting application (normal)"));
        QCOMPARE(lines.size(), 2);
    }

    void settingsOfAnotherVersion_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("deletable");
        QTest::addColumn<bool>("confirmAppExit");
        QTest::addColumn<QString>("versionOnDisk");
        QTest::newRow("yes keeps them until they are saved") << true << true << false << QString();
        QTest::newRow("no drops them") << false << true << true << GetAppVersion();
        QTest::newRow("no drops them even when the file stays") << false << false << true << GetAppVersion();
    }
    void settingsOfAnotherVersion()
    {
        QFETCH(bool, keep);
        QFETCH(bool, deletable);
        QFETCH(bool, confirmAppExit);
        QFETCH(QString, versionOnDisk);
        WriteOldSettings(QStringLiteral("6.2.0"), false);
        QStringList asked;
        TStartupOptions options;
        options.KeepOldSettings = [&](const QString &AText) {
            asked << AText;
            return keep;
        };
        options.DeleteFile = [&](const QString &AFile) { return deletable && QFile::remove(AFile); };
        StartApplication(options);
        QCOMPARE(asked, QStringList{kQuestion + CopyNote()});
        QCOMPARE(qftest::ReadFile(CopyOfSettings()), OldSettings(QStringLiteral("6.2.0"), false));
        QCOMPARE(AppSettings().ConfirmAppExit(), confirmAppExit);
        QCOMPARE(AppSettings().MaximizeOnStartup(), keep);
        QCOMPARE(StoredVersion(), versionOnDisk);
        // Asked again at the next start until this version saves.
        asked.clear();
        StartApplication(options);
        QCOMPARE(asked.size(), keep ? 1 : 0);
        AppSettings().SaveSettings();
        asked.clear();
        StartApplication(options);
        QCOMPARE(asked.size(), 0);
    }

    // Settings that cannot be read, or that a newer version wrote, are never
    // destroyed without a copy: the file is kept beside itself byte for
    // byte before it is replaced or deleted, and the log (and the question)
    // say where.
    void settingsAreKeptBeforeTheyAreReplaced_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("question");
        QByteArray junk;
        for (int i = 0; i < 4096; ++i)
            junk += char((i * 7919 + 13) % 256);
        QTest::newRow("junk bytes") << junk << QString();
        QTest::newRow("UTF-16 text") << QByteArray("\xFF\xFE[\0G\0e\0n\0]\0", 12) << QString();
        QTest::newRow("text without a version") << QByteArray("[General]\nDisableProtection=1\n") << QString();
        QTest::newRow("a newer version")
            << OldSettings(QStringLiteral("99.1"), false)
            << QStringLiteral("Quillfen has detected settings that were written by a newer version of the "
                              "application. Do you want to keep and use them?");
    }
    void settingsAreKeptBeforeTheyAreReplaced()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, question);
        const QString file = TSettingsBase::GetSettingsFileName();
        for (int n = 1; n < 4; ++n)
            QFile::remove(CopyOfSettings(n));
        QFile::remove(file);
        qftest::WriteFile(file, bytes);
        QStringList asked;
        TStartupOptions options;
        options.KeepOldSettings = [&](const QString &AText) {
            asked << AText;
            return false;
        };
        StartApplication(options);
        QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList{question + CopyNote()});
        QCOMPARE(qftest::ReadFile(CopyOfSettings()), bytes);
        // The start went on from the defaults, in a file of this version.
        QCOMPARE(AppSettings().SettingsVersion(), GetAppVersion());
        QVERIFY(!AppSettings().DisableProtection());
        QCOMPARE(StoredVersion(), GetAppVersion());
        const QStringList lines = LogLines();
        const QString kept = question.isEmpty() ? QStringLiteral(" and the settings start from their defaults")
                                                : QStringLiteral("; a copy was kept as ") + CopyOfSettings();
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(kept); }),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        // Nothing more to keep at the next start.
        StartApplication(options);
        QVERIFY(!QFile::exists(CopyOfSettings(2)));
    }

    void theRunEndsAfterTheWindowWithItsLastLine()
    {
        AppSettings().SetConfirmAppExit(false);
        AppSettings().SetMaximizeOnStartup(false);
        QTimer::singleShot(200, [] {
            QVERIFY(MainWindow());
            MainWindow()->close();
        });
        QCOMPARE(RunMainWindow(), 0);
        QVERIFY(!MainWindow());
        const QStringList lines = LogLines();
        QCOMPARE(lines.last(), QStringLiteral("[Info]: Application closed"));
        QVERIFY(lines.contains(QStringLiteral("[Info]: ") + GetAppTitle()));
    }
};

QF_TEST_WIDGETS_MAIN(TStartupTest)
#include "tst_Startup.moc"
