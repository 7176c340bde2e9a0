/*
 * Exports known results to .xls and .xlsx files, reads them back with Python scripts and compares
 * cells, styles, widths and sheet splits with expected values. ReadBack turns a file into JSON
 * sheets, Cells and TableRows flatten a sheet into short strings, and Row and DataRow build
 * expected strings in the form of Cells, so a mismatch shows as a difference between two lists.
 * Tests of the sheet limits lower them through TSpreadsheetLimits or write enough rows to reach
 * the real one. LibreOffice, where installed, serves as a second reader for the texts.
 */
#include "export/uExportExcel.h"
#include "ExportFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

using namespace exportfixture;

namespace {

// A script that fails or runs past two minutes yields an empty document after its error output is
// logged. ReadBack then returns an empty array, so a test that counts sheets sees 0.
QJsonDocument RunPython(const QString &AScript, const QString &AFile)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {qftest::SourceDir() + QStringLiteral("/tests/export/") + AScript, AFile});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        qWarning().noquote() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput());
}

// The sheets a reader saw.
QJsonArray ReadBack(const QString &AFile)
{
    // The check of the ending is case-sensitive, so a file named .XLSX would go to the xls reader;
    // writesTheLayout copies its files to a lower-case name first.
    const bool xlsx = AFile.endsWith(QStringLiteral(".xlsx"));
    return RunPython(xlsx ? QStringLiteral("read_xlsx.py") : QStringLiteral("read_xls.py"), AFile)
        .object()
        .value(QStringLiteral("sheets"))
        .toArray();
}

// A cell as "text" plus a style letter: H header, A/B group text in colour
// A/B, a/b similarity in colour A/B, nothing for the default format.
QString StyleCode(const QJsonArray &ACell)
{
    // A cell is an array of row, column, text, fill, border and alignment, in that order; Cells
    // and TableRows read the first three themselves.
    const QString fill = ACell[3].toString(), border = ACell[4].toString(), align = ACell[5].toString();
    if (fill.isEmpty() && border.isEmpty() && (align.isEmpty() || align == QStringLiteral("general")))
        return QString();
    if (fill == QStringLiteral("DDDDDD") && border == QStringLiteral("medium") && align == QStringLiteral("center"))
        return QStringLiteral("H");
    // From here the fill picks the group colour. A property outside the known styles comes back as
    // a code with a question mark, so that the failed comparison names the property and its value.
    QString code;
    if (fill == QStringLiteral("E6EDF7"))
        code = QStringLiteral("A");
    else if (fill == QStringLiteral("CEE0F4"))
        code = QStringLiteral("B");
    else
        return QStringLiteral("?fill=") + fill;
    if (border != QStringLiteral("thin"))
        return QStringLiteral("?border=") + border;
    // Similarity percentages are right-aligned, while the word Original and the other columns are
    // left-aligned. In colour A, 99% thus gives a and Original gives A.
    if (align == QStringLiteral("right"))
        return code.toLower();
    return align == QStringLiteral("left") ? code : QStringLiteral("?align=") + align;
}

// Every cell as "row:col:text[:style]".
QStringList Cells(const QJsonObject &ASheet)
{
    QStringList out;
    for (const QJsonValue &v : ASheet.value(QStringLiteral("cells")).toArray()) {
        const QJsonArray c = v.toArray();
        // The text goes in with the last arg call, so a percent sign followed by a digit in a file
        // name is not taken for a placeholder. A null text gets a marker that no expected cell
        // contains.
        QString line = QStringLiteral("%1:%2:%3").arg(c[0].toInt()).arg(c[1].toInt()).arg(
            c[2].isNull() ? QStringLiteral("<not text>") : c[2].toString());
        const QString style = StyleCode(c);
        if (!style.isEmpty())
            line += QLatin1Char(':') + style;
        out << line;
    }
    return out;
}

QStringList Row(int ARow, const QStringList &ATexts, const QString &AStyle = QString())
{
    QStringList out;
    // An empty text yields no cell but keeps its column: an empty text and /photos for row 9 give
    // the single entry 9:1:/photos.
    for (int col = 0; col < ATexts.size(); ++col)
        if (!ATexts[col].isEmpty())
            out << QStringLiteral("%1:%2:%3").arg(ARow).arg(col).arg(ATexts[col])
                       + (AStyle.isEmpty() ? QString() : QLatin1Char(':') + AStyle);
    return out;
}

QStringList DataRow(int ARow, const QStringList &ATexts, QChar AColour)
{
    // All cells get the capital letter first; for a duplicate, the one in the first column is then
    // changed to lower case: 19:0:99%:A becomes 19:0:99%:a. The first text must not be empty, or
    // out[0] would be another column.
    QStringList out = Row(ARow, ATexts, AColour);
    if (ATexts[0] != QStringLiteral("Original"))
        out[0] = out[0].left(out[0].size() - 1) + AColour.toLower();
    return out;
}

// The whole sheet of the fixture's results.
QStringList ExpectedResultCells()
{
    // Rows count from 0 and the numbers skipped are blank lines. The last row is 25, so the sheet
    // takes 26 rows, a number that xlsxRefusesMoreRowsThanASheetHolds depends on.
    QStringList e;
    e << Row(0, {QStringLiteral("List of duplicate files")});
    e << Row(2, {QStringLiteral("Date of search"), QStringLiteral("Friday, May 17, 2024,  9:05:03 AM")});
    e << Row(3, {QStringLiteral("Total files scanned"), QStringLiteral("1234")});
    e << Row(4, {QStringLiteral("Exact matches"), QStringLiteral("2")});
    e << Row(5, {QStringLiteral("Similar content"), QStringLiteral("3")});
    e << Row(6, {QStringLiteral("Disk space to free up"), QStringLiteral("1.96 MB")});
    e << Row(8, {QStringLiteral("Source folders")});
    e << Row(9, {QString(), QStringLiteral("/photos")});
    e << Row(10, {QString(), QStringLiteral("/lib")});
    e << Row(12, {QStringLiteral("Target folders")});
    e << Row(13, {QString(), QStringLiteral("/backup")});
    e << Row(15, {QStringLiteral("This list includes")});
    e << Row(17, {QStringLiteral("Similarity, %%"), QStringLiteral("File name"), QStringLiteral("File size"),
                  QStringLiteral("Modified")},
             QStringLiteral("H"));
    // The colour changes with each original, not with each row, so the three groups run A, B, A.
    const QChar a(u'A'), b(u'B');
    e << DataRow(18, {"Original", "IMG_1.heic", "4096", "6/1/22 12:00:00 PM"}, a);
    e << DataRow(19, {"99%", "IMG_1 copy.heic", "4000", "6/2/22 9:30:00 AM"}, a);
    e << DataRow(20, {"97%", "IMG_1 (2).heic", "4096", "6/1/22 12:00:01 PM"}, a);
    e << DataRow(21, {"Original", "/photos/a, b & <c>.png", "1023", "12/31/23 11:59:59 PM"}, b);
    e << DataRow(22, {"80%", "/photos/A, B & <c> copy.png", "1023", "1/2/24 3:04:05 AM"}, b);
    e << DataRow(23, {"Original", "/photos/Été/plage #1.jpg", "2048000", "3/5/24 2:07:09 PM"}, a);
    e << DataRow(24, {"100%", "/backup/Été/plage #1 (copy).jpg", "2048000", "3/5/24 2:07:09 PM"}, a);
    e << DataRow(25, {"92%", "/backup/100% \"best\".jpg", "512", "3/6/24 8:00:00 AM"}, a);
    return e;
}

// Two small groups in one folder, for splitting over sheets.
TExportData SplitResults()
{
    // Unsplit, these results have the header on row 13 and five table rows below it, 14 to 18; the
    // split tests choose their limits inside that range.
    TExportData d;
    const QDateTime t = At(2024, 1, 1, 10, 0, 0);
    const auto f = [&](const char *name) { return File(QString::fromLatin1(name), 100, t); };
    d.Pairs = {{f("/p/a.jpg"), f("/p/a1.jpg"), 99}, {f("/p/a.jpg"), f("/p/a2.jpg"), 98}, {f("/p/b.jpg"), f("/p/b1.jpg"), 97}};
    d.IncludeFolders = {QStringLiteral("/p")};
    d.ExportTime = t;
    return d;
}

// From the header row on: first two columns and the style of the first.
QStringList TableRows(const QJsonObject &ASheet)
{
    // The map puts the rows in order, and those above the header are dropped at the end, once its
    // position is known. A duplicate on row 15 comes out as 99%|/p/a1.jpg a 15; a sheet with no
    // header gives an empty list.
    QMap<int, QStringList> rows;
    QMap<int, QString> styles;
    int header = -1;
    for (const QJsonValue &v : ASheet.value(QStringLiteral("cells")).toArray()) {
        const QJsonArray c = v.toArray();
        const int r = c[0].toInt(), col = c[1].toInt();
        if (col == 0 && StyleCode(c) == QStringLiteral("H") && header < 0)
            header = r;
        if (col < 2)
            rows[r] << c[2].toString();
        if (col == 0)
            styles[r] = StyleCode(c);
    }
    QStringList out;
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it)
        if (header >= 0 && it.key() >= header)
            out << QStringLiteral("%1 %2 %3").arg(it.value().join(QLatin1Char('|')), styles[it.key()]).arg(it.key());
    return out;
}

QString SheetName(const QJsonValue &ASheet) { return ASheet.toObject().value(QStringLiteral("name")).toString(); }

} // namespace

class TestExportExcel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UseLocale("en_US"); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void writesTheLayout_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << "results.xlsx";
        QTest::newRow("xls") << "results.xls";
        QTest::newRow("xlsx in capitals") << "results.XLSX";
    }
    void writesTheLayout()
    {
        QFETCH(QString, file);
        const QString path = qftest::HomeDir() + QLatin1Char('/') + file;
        ExportToExcel(path, Results());
        // The name decides the format, whatever the dialog offered.
        const QByteArray magic = qftest::ReadFile(path).left(4);
        QCOMPARE(magic, file.endsWith(QStringLiteral(".xls")) ? QByteArray("\xD0\xCF\x11\xE0", 4) : QByteArray("PK\x03\x04", 4));
        // The copy gets its ending from the format found in the file, in lower case as ReadBack
        // needs. An older copy is removed first because QFile::copy does not overwrite, and two of
        // the data rows use read.xlsx.
        const QString readable = qftest::HomeDir() + QStringLiteral("/read.") + (magic.startsWith("PK") ? "xlsx" : "xls");
        QFile::remove(readable);
        QVERIFY(QFile::copy(path, readable));
        const QJsonArray sheets = ReadBack(readable);
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(SheetName(sheets[0]), QStringLiteral("Duplicates"));
        QCOMPARE(Cells(sheets[0].toObject()), ExpectedResultCells());
    }

    void columnWidthsFollowTheLongestTexts_data()
    {
        QTest::addColumn<QString>("file");
        // In units of 1/256 of a character. One pixel of a 7-pixel digit is about 37 units, so 40
        // lets a width be off by one pixel and no more.
        QTest::addColumn<int>("tolerance");
        QTest::newRow("xls") << "widths.xls" << 0;
        // libxlsxwriter stores widths through whole pixels of a 7-pixel digit.
        QTest::newRow("xlsx") << "widths.xlsx" << 40;
    }
    void columnWidthsFollowTheLongestTexts()
    {
        QFETCH(QString, file);
        QFETCH(int, tolerance);
        TExportData data = Results();
        const QString longFolder = QStringLiteral("/home/someone/a folder with a name longer than every file name");
        data.TargetFolders << longFolder;
        const QString path = qftest::HomeDir() + QLatin1Char('/') + file;
        ExportToExcel(path, data);
        const QJsonObject widths = ReadBack(path)[0].toObject().value(QStringLiteral("widths")).toObject();
        // The longest text can come from different parts of the sheet: the title in column 0, the
        // added folder in column 1, the table's own header in column 2 and a date in column 3.
        const QStringList longest = {QStringLiteral("List of duplicate files"), longFolder, QStringLiteral("File size"),
                                     QStringLiteral("12/31/23 11:59:59 PM")};
        for (int col = 0; col < 4; ++col) {
            const int actual = widths.value(QString::number(col)).toInt();
            const int expected = ExportColumnWidth(longest[col]);
            QVERIFY2(qAbs(actual - expected) <= tolerance,
                     qPrintable(QStringLiteral("column %1: %2, expected %3").arg(col).arg(actual).arg(expected)));
        }
        // Confirms that the added folder is wider than a file name of the same column; otherwise
        // the check of column 1 could pass with folders left out of the measuring.
        QVERIFY(ExportColumnWidth(longFolder) > ExportColumnWidth(QStringLiteral("/backup/Été/plage #1 (copy).jpg")));
    }

    void columnWidthsAreClampedToTheFormatsLimit()
    {
        QCOMPARE(ExportColumnWidth(QString(2000, QLatin1Char('W'))), 255 * 256);
        QCOMPARE(ExportColumnWidth(QString()), 0);
    }

    void xlsSplitsOverSheets_data()
    {
        QTest::addColumn<int>("rowsPerSheet");
        QTest::addColumn<QStringList>("sheet1");
        QTest::addColumn<QStringList>("sheet2");
        const QString header = QStringLiteral("Similarity, %%|File name H");
        // An original on a sheet's last row starts the next sheet again.
        QTest::newRow("original on the last row")
            << 18
            << QStringList{header + " 13", "Original|/p/a.jpg A 14", "99%|/p/a1.jpg a 15", "98%|/p/a2.jpg a 16",
                           "Original|/p/b.jpg B 17"}
            << QStringList{header + " 0", "Original|/p/b.jpg B 1", "97%|/p/b1.jpg b 2"};
        // A group cut after a duplicate restates its original on the next sheet.
        QTest::newRow("group continued")
            << 16 << QStringList{header + " 13", "Original|/p/a.jpg A 14", "99%|/p/a1.jpg a 15"}
            << QStringList{header + " 0", "Original|/p/a.jpg A 1", "98%|/p/a2.jpg a 2", "Original|/p/b.jpg B 3",
                           "97%|/p/b1.jpg b 4"};
    }
    void xlsSplitsOverSheets()
    {
        QFETCH(int, rowsPerSheet);
        QFETCH(QStringList, sheet1);
        QFETCH(QStringList, sheet2);
        const QString path = qftest::HomeDir() + QStringLiteral("/split.xls");
        TSpreadsheetLimits limits;
        limits.XlsRowsPerSheet = rowsPerSheet;
        ExportToExcel(path, SplitResults(), limits);
        const QJsonArray sheets = ReadBack(path);
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(SheetName(sheets[0]), QStringLiteral("Duplicates 1"));
        QCOMPARE(SheetName(sheets[1]), QStringLiteral("Duplicates 2"));
        QCOMPARE(TableRows(sheets[0].toObject()), sheet1);
        QCOMPARE(TableRows(sheets[1].toObject()), sheet2);
    }

    void xlsFillsSheetsToTheirRealSize()
    {
        // 33,000 groups: the first sheet ends on an original at row 65,534.
        TExportData data;
        const QDateTime t = At(2024, 1, 1, 10, 0, 0);
        data.IncludeFolders = {QStringLiteral("/p")};
        data.ExportTime = t;
        for (int g = 0; g < 33000; ++g) {
            const TExportFile original = File(QStringLiteral("/p/ö%1.jpg").arg(g, 5, 10, QLatin1Char('0')), g, t);
            data.Pairs.append({original, File(original.FileName + QStringLiteral(".dup"), g, t), 90});
            // The third file of group 0 shifts the later originals to odd rows: group g starts on
            // row 15 + 2g. Row 65533 is then the original of group 32759; without the extra row
            // the sheet would end on a duplicate.
            if (g == 0)
                data.Pairs.append({original, File(original.FileName + QStringLiteral(".dup2"), g, t), 80});
        }
        const QString path = qftest::HomeDir() + QStringLiteral("/large.xls");
        ExportToExcel(path, data);
        const QJsonArray sheets = ReadBack(path);
        QCOMPARE(sheets.size(), 2);
        const QJsonArray first = sheets[0].toObject().value(QStringLiteral("cells")).toArray();
        const QJsonArray last = first.last().toArray();
        QCOMPARE(last[0].toInt(), 65533);
        // The last row has four cells, so counting back from the end, the fourth is its similarity
        // and the third its file name.
        const QJsonArray lastRowFirstCell = first[first.size() - 4].toArray();
        QCOMPARE(lastRowFirstCell[2].toString(), QStringLiteral("Original"));
        const QString cutOriginal = first[first.size() - 3].toArray()[2].toString();
        const QStringList second = TableRows(sheets[1].toObject());
        // The restated original must keep the fill it had on the first sheet, so the expected
        // letter is taken from the cell read there.
        QCOMPARE(second.value(1), QStringLiteral("Original|%1 %2 1").arg(cutOriginal, lastRowFirstCell[3].toString() == QStringLiteral("CEE0F4") ? "B" : "A"));
        QVERIFY(second.value(2).startsWith(QStringLiteral("90%|") + cutOriginal + QStringLiteral(".dup ")));
        // header, the restated original with its duplicate, then the 240 groups left
        QCOMPARE(second.size(), 1 + 2 + 2 * (33000 - 32760));
    }

    void xlsKeepsLongTextsWholeAcrossStringRecords()
    {
        // Names of thousands of characters cross the shared-string record
        // size in mid-string and must come back whole.
        TExportData data = SplitResults();
        QStringList names;
        for (int i = 0; i < 6; ++i) {
            // Lengths run from 2507 to 4172 characters, so that the record borders fall at
            // different places, and each name repeats its own letter, which shows a mix-up between
            // them.
            names << QStringLiteral("/p/") + QString(2500 + 333 * i, QChar(0x00E9 + i)) + QStringLiteral(".jpg");
            data.Pairs.append({File(QStringLiteral("/p/z.jpg"), 1, data.ExportTime), File(names.last(), 1, data.ExportTime), 50});
        }
        const QString path = qftest::HomeDir() + QStringLiteral("/long.xls");
        ExportToExcel(path, data);
        QStringList seen;
        for (const QJsonValue &v : ReadBack(path)[0].toObject().value(QStringLiteral("cells")).toArray())
            if (v.toArray()[1].toInt() == 1 && v.toArray()[2].toString().size() > 2000)
                seen << v.toArray()[2].toString();
        QCOMPARE(seen, names);
    }

    void oneSheetWhenTheRowsFit()
    {
        TExportData data = SplitResults();
        // A further group of 98 rows brings the sheet to 117: 14 down to the header, 5 for the
        // first two groups and these.
        for (int i = 0; i < 97; ++i)
            data.Pairs.append({File(QStringLiteral("/p/c.jpg"), 1, data.ExportTime),
                               File(QStringLiteral("/p/c%1.jpg").arg(i), 1, data.ExportTime), 90});
        const QString path = qftest::HomeDir() + QStringLiteral("/hundred.xls");
        ExportToExcel(path, data);
        const QJsonArray sheets = ReadBack(path);
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(SheetName(sheets[0]), QStringLiteral("Duplicates"));
    }

    void xlsxRefusesMoreRowsThanASheetHolds()
    {
        const QString path = qftest::HomeDir() + QStringLiteral("/toolong.xlsx");
        TSpreadsheetLimits limits;
        limits.XlsxMaxRows = 25; // the fixture needs 26
        QVERIFY_THROWS_EXCEPTION(EExportError, ExportToExcel(path, Results(), limits));
        // A refused export must leave no file. The second run then shows that the limit is
        // inclusive, 26 rows fitting into 26.
        QVERIFY(!QFile::exists(path));
        limits.XlsxMaxRows = 26;
        ExportToExcel(path, Results(), limits);
        QVERIFY(QFile::exists(path));
    }

    void libreOfficeReadsTheSameTexts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << "lo.xls";
        QTest::newRow("xlsx") << "lo.xlsx";
    }
    void libreOfficeReadsTheSameTexts()
    {
        QFETCH(QString, file);
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice is not installed");
        const QString dir = qftest::HomeDir() + QStringLiteral("/lo");
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + file;
        ExportToExcel(path, Results());
        QProcess p;
        // A profile inside the test directory keeps the run apart from the user's own settings and
        // from a LibreOffice already open, which could otherwise take over the request.
        p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + qftest::HomeDir() + QStringLiteral("/lo-profile"),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                          QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                          dir + QStringLiteral("/out-") + file, path});
        QVERIFY(p.waitForFinished(180000));
        // Both lo.xls and lo.xlsx convert to lo.csv, so each has an output directory of its own; a
        // result of the other run cannot pass for this one.
        const QString csv = dir + QStringLiteral("/out-") + file + QStringLiteral("/lo.csv");
        QVERIFY2(QFile::exists(csv), p.readAllStandardError().constData());
        QStringList seen;
        const QJsonArray rows = RunPython(QStringLiteral("read_csv.py"), csv).array();
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonArray row = rows[r].toArray();
            for (int c = 0; c < row.size(); ++c)
                if (!row[c].toString().isEmpty())
                    seen << QStringLiteral("%1:%2:%3").arg(r).arg(c).arg(row[c].toString());
        }
        QStringList expected;
        for (const QString &cell : ExpectedResultCells()) {
            // 17:0:Similarity, %%:H ends in a lone letter and loses two characters. 4:1:2 also
            // ends in a single character, but a digit, so it stays whole, as does a time, whose
            // last part is like 03 AM.
            const QStringList parts = cell.split(QLatin1Char(':'));
            // Texts hold no ':' apart from the times; drop the style letter.
            const bool styled = parts.last().size() == 1 && parts.last().at(0).isLetter();
            expected << (styled ? cell.left(cell.size() - 2) : cell);
        }
        QCOMPARE(seen, expected);
    }
};

QF_TEST_GUI_MAIN(TestExportExcel)
#include "tst_ExportExcel.moc"
