// A start after an earlier build: the settings file and the logs come from
// the places that build used, the settings in them are the ones in force,
// and the new log says what moved.
#include "app/uStartup.h"
#include "foundation/Common.AppLog.h"
#include "foundation/uAppRuntime.h"
#include "foundation/uAppSettings.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

class TStartupPlacesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startMovesSettingsAndLogsFromEarlierPlaces()
    {
        const QString now = TSettingsBase::GetSettingsFileName();
        const QFileInfo info(now);
        const QString before = GetUserAppDataPath(info.dir().dirName()) + info.fileName();
        const QString earlierLogs = GetEarlierDefaultLogDirectory();
        qftest::WriteFile(before, QStringLiteral("[General]\nConfirmAppExit=0\n[Logging]\nDirectory=%1\n[Other]\n"
                                                 "AppVersion=%2\n")
                                      .arg(earlierLogs, GetAppVersion())
                                      .toUtf8());
        // Yesterday's: the log keeps it (older ones it cleans up).
        const QString log = QStringLiteral("qfn%1.log").arg(QDate::currentDate().addDays(-1).toString(Qt::ISODate));
        qftest::WriteFile(earlierLogs + log, "earlier");

        int asked = 0;
        TStartupOptions options;
        options.KeepOldSettings = [&](const QString &) { return ++asked, true; };
        StartApplication(options);
        QCOMPARE(asked, 0);
        QVERIFY(QFileInfo::exists(now));
        QVERIFY(!QFileInfo::exists(before));
        QVERIFY(!AppSettings().ConfirmAppExit());
        QCOMPARE(AppSettings().LogDirectory(), GetDefaultLogDirectory());
        QCOMPARE(AppLog().LogPath(), GetDefaultLogDirectory());
        QVERIFY(QFileInfo::exists(GetDefaultLogDirectory() + log));

        AppLog().Commit();
        const QByteArray bytes = qftest::ReadFile(AppLog().LogFileName());
        const QString text = QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
        QVERIFY(text.contains(QStringLiteral("Settings file moved from ") + before + QStringLiteral(" to ") + now));
        QVERIFY(text.contains(QStringLiteral("Log files moved from ") + earlierLogs));
    }
};

QF_TEST_WIDGETS_MAIN(TStartupPlacesTest)
#include "tst_StartupPlaces.moc"
