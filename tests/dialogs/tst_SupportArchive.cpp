// The support archive: its name, what it holds (read back with libzip), and
// that a failure leaves no file behind.
#include "dialogs/uSupportArchive.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <zip.h>

#include <sys/stat.h>

namespace {

struct TEntry {
    QByteArray Data;
    quint16 Method = 0;
};

// Name -> contents and compression method of every entry, read with libzip.
QMap<QString, TEntry> ReadZip(const QString &APath)
{
    QMap<QString, TEntry> entries;
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(APath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip)
        return entries;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        TEntry entry;
        entry.Method = stat.comp_method;
        entry.Data.resize(qsizetype(stat.size));
        zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (file) {
            zip_fread(file, entry.Data.data(), stat.size);
            zip_fclose(file);
        }
        entries.insert(QString::fromUtf8(stat.name), entry);
    }
    zip_close(zip);
    return entries;
}

QStringList FilesIn(const QString &AFolder)
{
    return QDir(AFolder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TestSupportArchive : public QObject {
    Q_OBJECT

    QString FRoot;
    int FCase = 0;

    // A fresh folder for each test case.
    QString Fresh(const QString &AName)
    {
        const QString path = FRoot + QStringLiteral("/%1-%2").arg(++FCase).arg(AName);
        QDir().mkpath(path);
        return path;
    }

private Q_SLOTS:
    void initTestCase() { FRoot = qftest::HomeDir() + QStringLiteral("/archive"); }

    void archiveNameSkipsTakenNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        const QDate day(2025, 3, 1);
        QTest::newRow("first of the day") << QStringList{} << day << "QFN.AppData.20250301.zip";
        QTest::newRow("second") << QStringList{"QFN.AppData.20250301.zip"} << day << "QFN.AppData.20250301 (1).zip";
        QTest::newRow("third") << QStringList{"QFN.AppData.20250301.zip", "QFN.AppData.20250301 (1).zip"} << day
                               << "QFN.AppData.20250301 (2).zip";
        QTest::newRow("gap is not filled")
            << QStringList{"QFN.AppData.20250301.zip", "QFN.AppData.20250301 (2).zip"} << day
            << "QFN.AppData.20250301 (1).zip";
        QTest::newRow("another day's archive") << QStringList{"QFN.AppData.20250228.zip"} << day
                                               << "QFN.AppData.20250301.zip";
        QTest::newRow("a folder takes the name too") << QStringList{"QFN.AppData.20250301.zip/"} << day
                                                     << "QFN.AppData.20250301 (1).zip";
        QTest::newRow("month and day in two digits") << QStringList{} << QDate(2026, 1, 2)
                                                     << "QFN.AppData.20260102.zip";
    }
    void archiveNameSkipsTakenNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        const QString folder = Fresh(QStringLiteral("names"));
        for (const QString &name : existing) {
            if (name.endsWith(QLatin1Char('/')))
                QDir().mkpath(folder + QLatin1Char('/') + name);
            else
                qftest::WriteFile(folder + QLatin1Char('/') + name, "x");
        }
        QCOMPARE(SupportArchivePath(folder, date), QDir(folder).filePath(expected));
    }

    // Settings and every qfn*.log of the folder and its subfolders, flat and
    // deflated; other files are left out.
    void archiveHoldsSettingsAndLogsFlat()
    {
        const QString docs = Fresh(QStringLiteral("docs"));
        const QString logs = Fresh(QStringLiteral("logs"));
        const QString settings = Fresh(QStringLiteral("cfg")) + QStringLiteral("/quillfen.appsettings");
        qftest::WriteFile(settings, "[General]\nAppTheme=1\n");
        const QByteArray big = QByteArray("log line of today\n").repeated(20000);
        qftest::WriteFile(logs + QStringLiteral("/qfn2025-03-01.log"), big);
        qftest::WriteFile(logs + QStringLiteral("/old/qfn2025-02-01.log"), "february");
        qftest::WriteFile(logs + QStringLiteral("/old/deeper/qfn2024-12-31copy2.log"), "copy");
        qftest::WriteFile(logs + QStringLiteral("/empty/qfn-empty.log"), "");
        // Not logs of this program: other prefix, case, extension.
        qftest::WriteFile(logs + QStringLiteral("/other.log"), "no");
        qftest::WriteFile(logs + QStringLiteral("/QFN2025-03-01.log"), "no");
        qftest::WriteFile(logs + QStringLiteral("/qfn2025-03-01.txt"), "no");

        const TSupportArchiveResult result =
            WriteSupportArchive({docs, QDate(2025, 3, 1), settings, logs, QStringLiteral("qfn")});
        QVERIFY2(result.Ok, qPrintable(result.Error));
        QCOMPARE(result.ArchivePath, docs + QStringLiteral("/QFN.AppData.20250301.zip"));

        const QMap<QString, TEntry> zip = ReadZip(result.ArchivePath);
        QCOMPARE(zip.keys(), (QStringList{"qfn-empty.log", "qfn2024-12-31copy2.log", "qfn2025-02-01.log",
                                          "qfn2025-03-01.log", "quillfen.appsettings"}));
        QCOMPARE(zip.value("qfn2025-03-01.log").Data, big);
        QCOMPARE(zip.value("qfn2025-02-01.log").Data, QByteArray("february"));
        QCOMPARE(zip.value("qfn-empty.log").Data, QByteArray());
        QCOMPARE(zip.value("quillfen.appsettings").Data, QByteArray("[General]\nAppTheme=1\n"));
        QCOMPARE(zip.value("qfn2025-03-01.log").Method, quint16(ZIP_CM_DEFLATE));
        QCOMPARE(zip.value("quillfen.appsettings").Method, quint16(ZIP_CM_DEFLATE));
        QVERIFY(QFileInfo(result.ArchivePath).size() < big.size() / 10);
    }

    void sameLogNameInTwoFoldersKeepsBoth()
    {
        const QString docs = Fresh(QStringLiteral("docs"));
        const QString logs = Fresh(QStringLiteral("logs"));
        qftest::WriteFile(logs + QStringLiteral("/a/qfn2025-03-01.log"), "first");
        qftest::WriteFile(logs + QStringLiteral("/b/qfn2025-03-01.log"), "second");
        const TSupportArchiveResult result = WriteSupportArchive({docs, QDate(2025, 3, 1), {}, logs, "qfn"});
        QVERIFY2(result.Ok, qPrintable(result.Error));
        const QMap<QString, TEntry> zip = ReadZip(result.ArchivePath);
        QCOMPARE(zip.value("qfn2025-03-01.log").Data, QByteArray("first"));
        QCOMPARE(zip.value("qfn2025-03-01 (1).log").Data, QByteArray("second"));
    }

    // Links pointing out of the log folder - a file named like a log, a
    // linked subfolder, a link in a subfolder - and a pipe named like a log
    // bring nothing into the archive; the logs themselves are still packed.
    void linksAndOtherEntriesArePassedOver()
    {
        const QString docs = Fresh(QStringLiteral("docs"));
        const QString logs = Fresh(QStringLiteral("logs"));
        const QString outside = Fresh(QStringLiteral("private"));
        qftest::WriteFile(outside + QStringLiteral("/secret.txt"), "secret");
        qftest::WriteFile(outside + QStringLiteral("/qfn2020-01-01.log"), "elsewhere");
        qftest::WriteFile(logs + QStringLiteral("/qfn2025-03-01.log"), "today");
        QVERIFY(QFile::link(outside + QStringLiteral("/secret.txt"), logs + QStringLiteral("/qfn-secret.log")));
        QVERIFY(QFile::link(outside, logs + QStringLiteral("/linked")));
        QDir().mkpath(logs + QStringLiteral("/sub"));
        QVERIFY(QFile::link(outside + QStringLiteral("/secret.txt"), logs + QStringLiteral("/sub/qfn-deep.log")));
        QVERIFY(QFile::link(logs + QStringLiteral("/qfn2025-03-01.log"), logs + QStringLiteral("/qfn-inside.log")));
        QCOMPARE(::mkfifo(QFile::encodeName(logs + QStringLiteral("/qfn-pipe.log")).constData(), 0600), 0);

        QCOMPARE(FindSupportLogFiles(logs, QStringLiteral("qfn")), QStringList{logs + "/qfn2025-03-01.log"});
        const TSupportArchiveResult result = WriteSupportArchive({docs, QDate(2025, 3, 1), {}, logs, "qfn"});
        QVERIFY2(result.Ok, qPrintable(result.Error));
        const QMap<QString, TEntry> zip = ReadZip(result.ArchivePath);
        QCOMPARE(zip.keys(), QStringList{"qfn2025-03-01.log"});
        QCOMPARE(zip.value("qfn2025-03-01.log").Data, QByteArray("today"));
    }

    void withoutLogsTheSettingsAlone()
    {
        const QString docs = Fresh(QStringLiteral("docs"));
        const QString settings = Fresh(QStringLiteral("cfg")) + QStringLiteral("/q.appsettings");
        qftest::WriteFile(settings, "s");
        const TSupportArchiveResult result =
            WriteSupportArchive({docs, QDate(2025, 3, 1), settings, docs + QStringLiteral("/no-such-logs"), "qfn"});
        QVERIFY2(result.Ok, qPrintable(result.Error));
        QCOMPARE(ReadZip(result.ArchivePath).keys(), QStringList{"q.appsettings"});
    }

    // Whatever stops the archive, no file is left with the archive's name
    // (or any other) and the reason is given.
    void failureLeavesNoFile_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("documents folder is a file") << "file-for-folder";
        QTest::newRow("documents below a file") << "below-file";
        QTest::newRow("nothing to pack") << "empty";
    }
    void failureLeavesNoFile()
    {
        QFETCH(QString, setup);
        const QString root = Fresh(QStringLiteral("fail"));
        const QString logs = Fresh(QStringLiteral("logs"));
        QString docs = root + QStringLiteral("/Documents");
        QString settings = root + QStringLiteral("/q.appsettings");
        if (setup == QLatin1String("file-for-folder")) {
            qftest::WriteFile(docs, "a file where a folder is expected");
        } else if (setup == QLatin1String("below-file")) {
            qftest::WriteFile(root + QStringLiteral("/blocker"), "x");
            docs = root + QStringLiteral("/blocker/Documents");
        } else {
            settings.clear();
        }
        if (!settings.isEmpty())
            qftest::WriteFile(settings, "s");
        qftest::WriteFile(logs + QStringLiteral("/qfn2025-03-01.log"), "log");
        const QStringList before = FilesIn(root);

        const TSupportArchiveResult result = WriteSupportArchive(
            {docs, QDate(2025, 3, 1), settings, setup == QLatin1String("empty") ? QString() : logs, "qfn"});
        QVERIFY(!result.Ok);
        QVERIFY(!result.Error.isEmpty());
        QCOMPARE(FilesIn(root), before);
        if (QFileInfo(docs).isDir())
            QVERIFY(FilesIn(docs).isEmpty());
    }

    // Lines still in the log's buffer reach the archive: the task flushes
    // the log first, and the log goes on writing afterwards.
    void prepareFlushesTheLogFirst()
    {
        const QString logs = Fresh(QStringLiteral("applog"));
        qftest::TLogCapture capture;
        capture.Start(logs);
        WriteLog(QStringLiteral("a line still in the buffer"), ltInfo);
        const QString docs = Fresh(QStringLiteral("docs"));
        const TSupportArchiveResult result = PrepareSupportData({docs, QDate::currentDate(), {}, logs, "qfn"});
        QVERIFY2(result.Ok, qPrintable(result.Error));
        const QMap<QString, TEntry> zip = ReadZip(result.ArchivePath);
        QCOMPARE(zip.size(), 1);
        const QByteArray log = zip.first().Data;
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(log.constData()), log.size() / 2);
        QVERIFY2(text.contains(QStringLiteral("a line still in the buffer")), qPrintable(text));

        WriteLog(QStringLiteral("written after the archive"), ltError);
        QVERIFY(qftest::LogText().contains(QStringLiteral("written after the archive")));
    }

    void prepareLogsAFailure()
    {
        const QString logs = Fresh(QStringLiteral("applog"));
        qftest::TLogCapture capture;
        capture.Start(logs);
        const QString blocker = Fresh(QStringLiteral("blocked")) + QStringLiteral("/Documents");
        qftest::WriteFile(blocker, "x");
        const TSupportArchiveResult result = PrepareSupportData({blocker, QDate::currentDate(), {}, logs, "qfn"});
        QVERIFY(!result.Ok);
        QVERIFY(qftest::LogText().contains(QStringLiteral("Failed to create the support archive")));
    }
};

QF_TEST_GUILESS_MAIN(TestSupportArchive)
#include "tst_SupportArchive.moc"
