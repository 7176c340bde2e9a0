// Dropping the settings of another version at start-up gives exactly what
// a fresh install gets, written to the settings file as the window's close
// writes it.
//
// The cases share one process and its single instances, so they run in
// order: the first one is the process's first start-up.
#include "app/uStartup.h"
#include "engine/uScanEngine.h"
#include "engine/uSearchFilter.h"
#include "foundation/Common.IniFile.h"
#include "foundation/uAppRuntime.h"
#include "foundation/uAppSettings.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QMap>

namespace {

QByteArray SettingsFile() { return qftest::ReadFile(TSettingsBase::GetSettingsFileName()); }

// Starts as the program does and saves as its window does when it closes.
QByteArray StartAndClose(const TStartupOptions &AOptions)
{
    StartApplication(AOptions);
    AppSettings().SaveSettings();
    return SettingsFile();
}

// Each section's lines in their order; the order of the sections follows
// from which one a save met first and does not change what is read.
QMap<QString, QStringList> Sections(const QByteArray &AFile)
{
    const TMemIniFile ini = TMemIniFile::FromBytes(AFile);
    QMap<QString, QStringList> sections;
    for (const QString &section : ini.ReadSections())
        for (const QString &key : ini.ReadSection(section))
            sections[section] << key + QLatin1Char('=') + ini.ReadString(section, key, {});
    return sections;
}

} // namespace

class TStartupDefaultsTest : public QObject {
    Q_OBJECT

    QByteArray FFresh;

private Q_SLOTS:
    void freshInstall()
    {
        QVERIFY(!QFile::exists(TSettingsBase::GetSettingsFileName()));
        TStartupOptions options;
        options.KeepOldSettings = [](const QString &) { return true; };
        FFresh = StartAndClose(options);
        const TMemIniFile ini = TMemIniFile::FromBytes(FFresh);
        QCOMPARE(ini.ReadString(QStringLiteral("SearchFilter"), QStringLiteral("FileNamePattern"), {}),
                 QStringLiteral("*"));
        QCOMPARE(ini.ReadString(QStringLiteral("SearchFilter"), QStringLiteral("SearchMinSimilarity"), {}),
                 QStringLiteral("50"));
        QVERIFY(!ini.ReadSection(QStringLiteral("Standard scan.IgnoreList.1")).isEmpty());
    }

    void noToLeftOverSettingsEqualsAFreshInstall()
    {
        QFile::remove(TSettingsBase::GetSettingsFileName());
        qftest::WriteFile(TSettingsBase::GetSettingsFileName(),
                          "[General]\nConfirmAppExit=0\n[Other]\nAppVersion=6.2.0\n[SearchFilter]\n"
                          "FileNamePattern=*.png\nSearchMinSimilarity=20\nSearchMaxSimilarity=20\n"
                          "[Standard scan]\nSimilarityThreshold=60\n[Standard scan.IgnoreList.1]\n");
        // A new process: the search filter holds nothing until it is loaded.
        ScanEngine().SearchFilter() = TSearchFilterCondition{};
        int asked = 0;
        TStartupOptions options;
        options.KeepOldSettings = [&](const QString &) { return ++asked, false; };
        const QByteArray dropped = StartAndClose(options);
        QCOMPARE(asked, 1);
        QCOMPARE(Sections(dropped), Sections(FFresh));
        QCOMPARE(ScanEngine().SearchFilter().FFileNamePattern, QStringLiteral("*"));
        QCOMPARE(ScanEngine().SearchFilter().FMinSimilarity, 50);
        QCOMPARE(ScanEngine().SearchFilter().FMaxSimilarity, 100);
    }
};

QF_TEST_WIDGETS_MAIN(TStartupDefaultsTest)
#include "tst_StartupDefaults.moc"
