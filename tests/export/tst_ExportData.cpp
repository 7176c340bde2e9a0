/*
 * Runs the export writers on the fixture's result sets and compares their output with stored
 * files, then checks size texts, separators, row order, failures and proposed names one by one.
 * Output depends on the default QLocale, which is shared by the whole process, so it is set anew
 * before each test. The stored files are UTF-8 text; for formats written as UTF-16 the expected
 * bytes are built from that text.
 */
#include "export/uExportData.h"
#include "ExportFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

using namespace exportfixture;

namespace {
using TWriter = void (*)(const QString &, const TExportData &);

QString Expected(const QString &AName)
{
    return QString::fromUtf8(qftest::ReadFile(qftest::SourceDir() + QStringLiteral("/tests/export/data/") + AName));
}

QByteArray Utf16WithBom(const QString &AText)
{
    // The length is given so that exactly the two bytes of the byte order mark are taken. The low
    // byte of each unit follows first: É, U+00C9, becomes C9 00. A character beyond U+FFFF is two
    // QChars and so gives four bytes.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : AText) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}
} // namespace

class TestExportData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so a switch to de_DE does
    // not reach the next one.
    void init() { UseLocale("en_US"); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void writesTheExpectedFile_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("utf16");
        QTest::newRow("txt") << int(TExportDataFormat::dfTXT) << false << "results.txt" << true;
        QTest::newRow("txt empty") << int(TExportDataFormat::dfTXT) << true << "empty.txt" << true;
        QTest::newRow("csv") << int(TExportDataFormat::dfCSV) << false << "results.csv" << false;
        QTest::newRow("csv empty") << int(TExportDataFormat::dfCSV) << true << "empty.csv" << false;
        QTest::newRow("html") << int(TExportDataFormat::dfHTML) << false << "results.html" << true;
        QTest::newRow("html empty") << int(TExportDataFormat::dfHTML) << true << "empty.html" << true;
    }
    void writesTheExpectedFile()
    {
        QFETCH(int, format);
        QFETCH(bool, empty);
        QFETCH(QString, expected);
        QFETCH(bool, utf16);
        const QString path = qftest::HomeDir() + QStringLiteral("/out-") + expected;
        QVERIFY(ExportData(TExportDataFormat(format), path, empty ? Empty() : Results()));
        const QByteArray actual = qftest::ReadFile(path);
        const QString text = Expected(expected);
        const QByteArray want = utf16 ? Utf16WithBom(text) : text.toUtf8();
        // Decoding skips the first two bytes unchecked and halves the rest into 16-bit units. A
        // wrong byte order mark therefore gives equal text, and QFAIL reports it.
        if (actual != want) {
            // Show the text for a readable difference.
            const QString got = utf16 ? QString::fromUtf16(reinterpret_cast<const char16_t *>(actual.constData() + 2),
                                                            (actual.size() - 2) / 2)
                                      : QString::fromUtf8(actual);
            QCOMPARE(got, text);
            QFAIL("same text, different bytes");
        }
    }

    void formatsSizes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << "en_US" << qint64(0) << "0 B";
        QTest::newRow("1023") << "en_US" << qint64(1023) << "1023 B";
        QTest::newRow("1024") << "en_US" << qint64(1024) << "1 KB";
        // KB values are cut, not rounded: 1048575 / 1024 is 1023.999 and shows as 1023.
        QTest::newRow("1048575") << "en_US" << qint64(1048575) << "1023 KB";
        QTest::newRow("1048576") << "en_US" << qint64(1048576) << "1.00 MB";
        // MB values are rounded to two decimals, but the unit is chosen from the byte count before
        // that. One byte short of 1 GB thus reads 1024.00 MB.
        QTest::newRow("1073741823") << "en_US" << qint64(1073741823) << "1024.00 MB";
        QTest::newRow("1 GB") << "en_US" << qint64(1073741824) << "1.00 GB";
        // GB is kept for larger sizes too: 5000000000000 / 1073741824 is 4656.61.
        QTest::newRow("large") << "en_US" << qint64(5000000000000) << "4656.61 GB";
        QTest::newRow("comma locale") << "de_DE" << qint64(1572864) << "1,50 MB";
    }
    void formatsSizes()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, size);
        QFETCH(QString, text);
        UseLocale(locale.toLatin1().constData());
        QCOMPARE(FormatExportFileSize(size), text);
    }

    void csvUsesSemicolonsWhereTheDecimalPointIsAComma()
    {
        UseLocale("de_DE");
        const QString path = qftest::HomeDir() + QStringLiteral("/de.csv");
        ExportToCSV(path, Results());
        const QStringList lines = QString::fromUtf8(qftest::ReadFile(path)).split(QLatin1Char('\n'));
        // value() returns an empty string for a line that does not exist, so a file that is too
        // short fails the comparison instead of stopping the program.
        QCOMPARE(lines.value(0), QStringLiteral("\"Similarity, %%\";\"File name\";\"File size\";\"Modified\""));
        QVERIFY2(lines.value(2).startsWith(QStringLiteral("\"Original\";\"IMG_1.heic\";\"4096\";")),
                 qPrintable(lines.value(2)));
    }

    void sortsAndGroupsPairs()
    {
        const QList<TExportRow> rows = PrepareExportRows(Results());
        // A plus sign marks a row that begins a group. By similarity the pairs go in as 92, 80,
        // 97, 100, 99 and come out as 99, 97, 80, 100, 92.
        QStringList seen;
        for (const TExportRow &row : rows)
            seen << (row.BeginsGroup ? QStringLiteral("+") : QStringLiteral(" ")) + row.Pair.Duplicate.FileName;
        // Originals by lower-case path, equal display names share a group,
        // within an original the higher similarity first.
        QCOMPARE(seen, QStringList({QStringLiteral("+/lib/x/IMG_1 copy.heic"), QStringLiteral(" /lib/y/IMG_1 (2).heic"),
                                    QStringLiteral("+/photos/A, B & <c> copy.png"),
                                    QStringLiteral("+/backup/Été/plage #1 (copy).jpg"),
                                    QStringLiteral(" /backup/100% \"best\".jpg")}));
    }

    void failuresRaiseAndAreReported_data()
    {
        // The loop counts through the enum from 0 to dfXLSX, so a format placed after dfXLSX is
        // tested only once the bound is moved.
        QTest::addColumn<int>("format");
        for (int f = 0; f <= int(TExportDataFormat::dfXLSX); ++f)
            QTest::newRow(qPrintable(ExportDefaultExtension(TExportDataFormat(f)))) << f;
    }
    void failuresRaiseAndAreReported()
    {
        QFETCH(int, format);
        // A path through a regular file cannot be created, even as root.
        const QString blocker = qftest::HomeDir() + QStringLiteral("/blocker");
        qftest::WriteFile(blocker, "x");
        const QString path = blocker + QStringLiteral("/out.") + ExportDefaultExtension(TExportDataFormat(format));
        // The same failure has two forms: ExportToFile throws, while ExportData returns false and
        // lets no exception out.
        QVERIFY_THROWS_EXCEPTION(EExportError, ExportToFile(TExportDataFormat(format), path, Results()));
        QVERIFY(!ExportData(TExportDataFormat(format), path, Results()));
    }

    void proposesATimeStampedFileName()
    {
        // One-digit parts show the zero padding: 3:04:05 on 2 January becomes 20240102-030405. The
        // extension follows from the format.
        QCOMPARE(ExportProposedFileName(TExportDataFormat::dfXLSX, At(2024, 1, 2, 3, 4, 5)),
                 QStringLiteral("export20240102-030405.xlsx"));
    }
};

QF_TEST_GUI_MAIN(TestExportData)
#include "tst_ExportData.moc"
