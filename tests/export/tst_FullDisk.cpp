// Saving over an existing file on a full disk: the settings, a scan file
// and every export format must fail with the system's reason and leave the
// earlier file byte for byte, with no temporary file behind.
#include "ExportFixture.h"
#include "export/uExportData.h"
#include "foundation/Common.Settings.h"
#include "foundation/uAppSettings.h"
#include "support/LogCapture.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <functional>

using namespace exportfixture;

namespace {

// Runs one save of the given kind to APath; true when it reports success.
using TSave = std::function<bool(const QString &APath)>;

bool SaveSettingsTo(const QString &APath)
{
    qftest::TLogCapture log; // reads the log the test started
    log.Mark();
    auto settings = TAppSettings::Create(false, APath);
    settings->SaveSettings();
    // The settings report a failed save only in the log.
    return log.Count(QStringLiteral("Failed to save settings")) == 0;
}

bool SaveScanTo(const QString &APath)
{
    auto settings = TAppSettings::Create(false, QString());
    return SaveScanData(APath, *settings, {QStringLiteral("/photos/a.jpg"), QStringLiteral("/photos/b.jpg")});
}

TSave ExportAs(TExportDataFormat AFormat)
{
    return [AFormat](const QString &APath) { return ExportData(AFormat, APath, Results()); };
}

} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT

    QTemporaryDir FTemp;
    qftest::TLogCapture FLog;

private Q_SLOTS:
    void initTestCase()
    {
        FLog.Start(FTemp.filePath(QStringLiteral("log")));
        UseLocale("en_US");
    }

    void saveOverAnExistingFileFailsAndKeepsIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<TSave>("save");

        const QByteArray earlier = QByteArray("an earlier file that must survive\n").repeated(200);
        QTest::newRow("settings") << "quillfen.appsettings" << QByteArray("\xEF\xBB\xBF[General]\nSettingsVersion=1.0\n")
                                  << "Failed to save settings" << TSave(SaveSettingsTo);
        QTest::newRow("scan file") << "old.scandata" << earlier << "Failed to save scan" << TSave(SaveScanTo);
        QTest::newRow("txt") << "old.txt" << earlier << "Failed to export data to TXT" << ExportAs(TExportDataFormat::dfTXT);
        QTest::newRow("csv") << "old.csv" << earlier << "Failed to export data to CSV" << ExportAs(TExportDataFormat::dfCSV);
        QTest::newRow("html") << "old.html" << earlier << "Failed to export data to HTML"
                              << ExportAs(TExportDataFormat::dfHTML);
        QTest::newRow("xls") << "old.xls" << earlier << "Failed to export data to XLS" << ExportAs(TExportDataFormat::dfXLS);
        QTest::newRow("xlsx") << "old.xlsx" << earlier << "Failed to export data to XLSX"
                              << ExportAs(TExportDataFormat::dfXLSX);
    }

    void saveOverAnExistingFileFailsAndKeepsIt()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, old);
        QFETCH(QString, logged);
        QFETCH(TSave, save);

        qftest::TSmallFileSystem disk(FTemp.filePath(QStringLiteral("disk-") + name));
        QF_SKIP_WITHOUT(disk);
        const QString path = disk.Path(name);
        qftest::WriteFile(path, old);
        QVERIFY(disk.Fill() > 0);
        FLog.Mark();

        QVERIFY2(!save(path), "a save on a full disk reported success");

        QCOMPARE(qftest::ReadFile(path), old);
        QCOMPARE(disk.Entries(), QStringList{name}); // no temporary file left
        const QStringList lines = FLog.Lines();
        const QString all = lines.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(logged), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("No space left on device")), qPrintable(all));
        QVERIFY2(!all.contains(QStringLiteral("Unknown error")), qPrintable(all));

        // With room again the same save replaces the file whole.
        disk.Unfill();
        QVERIFY(save(path));
        QVERIFY(qftest::ReadFile(path) != old);
        QCOMPARE(disk.Entries(), QStringList{name});
    }
};

QF_TEST_GUI_MAIN(TestFullDisk)
#include "tst_FullDisk.moc"
