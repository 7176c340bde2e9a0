/*
 * Writes the list of duplicate pairs as text, CSV or HTML and hands the two Excel formats to
 * ExportToExcel. ExportData is the catching entry: it calls ExportToFile, which picks the writer,
 * and turns exceptions into a log entry and false. The writers here get sorted rows from
 * PrepareExportRows, whose BeginsGroup flag tells them when to print an original before its
 * duplicates. Output goes to a TExportFileOutput, whose Close must come last, since without it the
 * target is not replaced. Text and HTML pass through TUnicodeStreamHelper as UTF-16, while CSV
 * goes out as one block of UTF-8.
 */
#include "export/uExportData.h"

#include "export/uExportExcel.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.AtomicFile.h"
#include "foundation/uTranslationSupport.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

// toStdString gives UTF-8, so what() has to be read back as UTF-8 to keep file names with
// non-ASCII letters intact.
EExportError::EExportError(const QString &AMessage) : std::runtime_error(AMessage.toStdString()) {}

// ---------------------------------------------------------------------------
// Formats and dispatching

QString ExportDefaultExtension(TExportDataFormat AFormat)
{
    switch (AFormat) {
    case TExportDataFormat::dfTXT: return QStringLiteral("txt");
    case TExportDataFormat::dfCSV: return QStringLiteral("csv");
    case TExportDataFormat::dfHTML: return QStringLiteral("html");
    case TExportDataFormat::dfXLS: return QStringLiteral("xls");
    case TExportDataFormat::dfXLSX: return QStringLiteral("xlsx");
    }
    // Reached by a value without a case above; ExportProposedFileName would then end in a bare
    // dot.
    return {};
}

// Each entry is a description and a pattern parted by '|'. The pattern repeats the extension from
// ExportDefaultExtension, so change both together.
QString ExportFilter(TExportDataFormat AFormat)
{
    switch (AFormat) {
    case TExportDataFormat::dfTXT: return QStringLiteral("Text files (*.txt)|*.txt");
    case TExportDataFormat::dfCSV: return QStringLiteral("Comma separated values (*.csv)|*.csv");
    case TExportDataFormat::dfHTML: return QStringLiteral("HTML files (*.html)|*.html");
    case TExportDataFormat::dfXLS: return QStringLiteral("Excel worksheets (*.xls)|*.xls");
    case TExportDataFormat::dfXLSX: return QStringLiteral("Excel 2007+ worksheets (*.xlsx)|*.xlsx");
    }
    return {};
}

QString ExportProposedFileName(TExportDataFormat AFormat, const QDateTime &ANow)
{
    // Fixed-width fields from year down to second make the names sort by time; two exports within
    // one second get the same proposal.
    return QStringLiteral("export") + ANow.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('.')
           + ExportDefaultExtension(AFormat);
}

void ExportToFile(TExportDataFormat AFormat, const QString &AFileName, const TExportData &AData)
{
    switch (AFormat) {
    case TExportDataFormat::dfTXT: ExportToTXT(AFileName, AData); break;
    case TExportDataFormat::dfCSV: ExportToCSV(AFileName, AData); break;
    case TExportDataFormat::dfHTML: ExportToHTML(AFileName, AData); break;
    // Both formats share one writer, which is given the name and the data but not AFormat.
    case TExportDataFormat::dfXLS:
    case TExportDataFormat::dfXLSX: ExportToExcel(AFileName, AData); break;
    }
}

bool ExportData(TExportDataFormat AFormat, const QString &AFileName, const TExportData &AData)
{
    // Indexed by the numeric value of the enum: the order must match TExportDataFormat, and a new
    // format needs an entry here or the lookup runs past the end.
    static const char *const Names[] = {" to TXT: ", " to CSV: ", " to HTML: ", " to XLS: ", " to XLSX: "};
    const QString description = QString::fromLatin1(Names[int(AFormat)]) + AFileName;
    try {
        ExportToFile(AFormat, AFileName, AData);
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to export data") + description, e);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Shared preparation and texts

bool CompareExportPairs(const TExportPair &A, const TExportPair &B)
{
    // Lower-casing both names makes the order ignore case; the comparison itself then goes by code
    // units, not by the rules of the locale.
    const int byOriginal = QString::compare(A.Original.FileName.toLower(), B.Original.FileName.toLower(),
                                            Qt::CaseSensitive);
    if (byOriginal != 0)
        return byOriginal < 0;
    // Higher similarity comes first: for one original, a match of 100 stands before one of 95.
    // Equal values fall through to the duplicate's name.
    if (A.Similarity != B.Similarity)
        return A.Similarity > B.Similarity;
    // Equal pairs give false both ways round, as std::stable_sort requires of its comparison.
    return QString::compare(A.Duplicate.FileName.toLower(), B.Duplicate.FileName.toLower(), Qt::CaseSensitive)
           < 0;
}

QList<TExportRow> PrepareExportRows(const TExportData &AData)
{
    // A copy, because sorting must not reorder the caller's const data.
    QList<TExportPair> pairs = AData.Pairs;
    std::stable_sort(pairs.begin(), pairs.end(), CompareExportPairs);
    QList<TExportRow> rows;
    rows.reserve(pairs.size());
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        // Only the row before is compared, so the flag relies on the sort to bring the pairs of
        // one original together. Originals A, A, B give true, false, true; row 0 begins a group in
        // any case.
        const bool begins = i == 0 || pairs[i].Original.DisplayName != pairs[i - 1].Original.DisplayName;
        rows.append({pairs[i], begins});
    }
    return rows;
}

// Units are steps of 1024. Bytes and kilobytes are whole numbers; megabytes and gigabytes have two
// decimals in the style of the locale.
QString FormatExportFileSize(qint64 ASize)
{
    QLocale locale;
    // Otherwise values from 1000 up would carry a group separator in many locales, such as
    // 1,000.00 MB.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto unit = [](const char *AName) { return QLatin1Char(' ') + Translate(QString::fromLatin1(AName)); };
    if (ASize < 1024)
        return QString::number(ASize) + unit("B");
    // The integer division drops the remainder: 1536 bytes give 1 KB and 1048575 bytes give 1023
    // KB.
    if (ASize < 1048576)
        return QString::number(ASize / 1024) + unit("KB");
    // Fractions show from here on: 1572864 / 1048576 gives 1.50 MB where the decimal point is a
    // dot.
    if (ASize < 1073741824)
        return locale.toString(double(ASize) / 1048576.0, 'f', 2) + unit("MB");
    return locale.toString(double(ASize) / 1073741824.0, 'f', 2) + unit("GB");
}

namespace {
// The locale's long time format names the time zone; a time of day next to
// a date reads better without it.
QString LocaleTimeFormat()
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // Removes a free-standing run of t together with the blanks before it: "h:mm:ss AP t" becomes
    // "h:mm:ss AP". The trim below clears the blank left by a zone that stood first.
    format.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    return format.trimmed();
}
} // namespace

QString ExportTimeText(const QTime &AValue) { return QLocale().toString(AValue, LocaleTimeFormat()); }

QString ExportDateTimeText(const QDateTime &AValue)
{
    // The short date keeps the Modified columns narrow; ExportColumnWidths measures this same text
    // to size its last column.
    const QLocale locale;
    return locale.toString(AValue.date(), QLocale::ShortFormat) + QLatin1Char(' ') + ExportTimeText(AValue.time());
}

QString ExportDateOfSearch(const QDateTime &ANow)
{
    // The two blanks that end the pattern part the date from the time. Day and month names come in
    // the language of the locale.
    return QLocale().toString(ANow.date(), QStringLiteral("dddd, MMMM d, yyyy,  ")) + ExportTimeText(ANow.time());
}

QString ExportSimilarityHeader() { return Translate(QStringLiteral("Similarity")) + QStringLiteral(", %%"); }

// ---------------------------------------------------------------------------
// Output

void TUnicodeStreamHelper::WritePreamble()
{
    // FF FE marks UTF-16 little-endian, the byte order WriteString produces. It has to go out
    // before any text.
    static const char bom[] = {char(0xFF), char(0xFE)};
    if (FDevice.write(bom, 2) != 2)
        throw EExportError(FDevice.errorString());
}

void TUnicodeStreamHelper::WriteString(const QString &AText)
{
    // Low byte first, whatever the byte order of the host: U+20AC becomes AC 20. A character
    // beyond U+FFFF is already two units in a QString and goes out as that surrogate pair.
    QByteArray bytes;
    bytes.reserve(AText.size() * 2);
    for (const QChar c : AText) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    // A short write counts as a failure as well as the -1 of an outright error.
    if (FDevice.write(bytes) != bytes.size())
        throw EExportError(FDevice.errorString());
}

void TUnicodeStreamHelper::Writeln(const QString &AText) { WriteString(AText + QLatin1Char('\n')); }

namespace {

// The target is written under a temporary name beside it and takes the
// target's name only when complete: a failed export leaves an earlier file
// of that name as it was and no partial file behind. The writers raise on
// every failed write.
class TExportFileOutput {
public:
    // Throws when the file cannot be opened, so an object that exists has a device ready for
    // writing.
    explicit TExportFileOutput(const QString &AFileName) : FFile(AFileName)
    {
        if (!FFile.open(QIODevice::WriteOnly))
            throw EExportError(QStringLiteral("Cannot create file %1: %2").arg(AFileName, FFile.errorString()));
    }
    QIODevice &Device() { return FFile; }
    // To be called once, after the last write. A failed commit throws with the reason that
    // CommitSaveFile filled in.
    void Close()
    {
        QString reason;
        if (!CommitSaveFile(FFile, reason))
            throw EExportError(QStringLiteral("Cannot write %1: %2").arg(FFile.fileName(), reason));
    }

private:
    // Destroyed without a commit, QSaveFile drops its temporary file; an exception between opening
    // and Close relies on this.
    QSaveFile FFile;
};

// leftJustified does not cut: text longer than AWidth comes back whole and pushes what follows to
// the right.
QString Pad(const QString &AText, int AWidth) { return AText.leftJustified(AWidth, QLatin1Char(' ')); }

// Parallel lists: Labels[i] belongs to Values[i]. The text and HTML writers walk both with one
// index up to the size of Labels, so an addition must go into both at the same place.
struct TSummaryTexts {
    QStringList Labels; // Total files scanned ... Disk space to free up
    QStringList Values;
};

TSummaryTexts SummaryTexts(const TExportData &AData)
{
    return {{Translate(QStringLiteral("Total files scanned")), Translate(QStringLiteral("Exact matches")),
             Translate(QStringLiteral("Similar content")), Translate(QStringLiteral("Disk space to free up"))},
            {QString::number(AData.TotalScanned), QString::number(AData.ExactMatches),
             QString::number(AData.SimilarFiles), FormatExportFileSize(AData.FreeUpSpace)}};
}

// The same list of folders gets one of two headings, depending on whether target folders exist
// beside it.
QString IncludeFoldersLabel(const TExportData &AData)
{
    return Translate(AData.TargetFolders.isEmpty() ? QStringLiteral("Scanned folders")
                                                   : QStringLiteral("Source folders"));
}

} // namespace

// ---------------------------------------------------------------------------
// Text file

namespace {

// The order is number, file name, file size, modified; the cells given to TableLine must follow
// it.
struct TTextColumns {
    int Widths[4] = {0, 0, 0, 0};
};

// Starts each column from its heading or a sample text and widens the name and size columns to fit
// the rows.
TTextColumns ExportColumnWidths(const QList<TExportRow> &ARows, const QDateTime &ANow)
{
    TTextColumns c;
    // There are never more groups than rows, so the digits of the row count suffice for the group
    // number: 120 rows give 3 + 3 = 6.
    c.Widths[0] = int(QString::number(ARows.size()).size()) + 3;
    c.Widths[1] = int(Translate(QStringLiteral("File name")).size()) + 3;
    c.Widths[2] = int(Translate(QStringLiteral("File size")).size()) + 3;
    // Measured on the export time alone. A longer date in a row is not cut, and as the last column
    // it shifts nothing.
    c.Widths[3] = int(ExportDateTimeText(ANow).size()) + 3;
    for (const TExportRow &row : ARows) {
        // 7 is the length of "[100%] ", the form of prefix that ExportToTXT puts before the name
        // of a duplicate.
        const int l = int(std::max(row.Pair.Original.DisplayName.size(), row.Pair.Duplicate.DisplayName.size() + 7));
        // The column grows only when a text reaches its width. At width 12, a name of 11
        // characters changes nothing and keeps one blank after it, while one of 12 makes the width
        // 15.
        if (l >= c.Widths[1])
            c.Widths[1] = l + 3;
        const int s = int(std::max(QString::number(row.Pair.Original.FileSize).size(),
                                   QString::number(row.Pair.Duplicate.FileSize).size()));
        if (s >= c.Widths[2])
            c.Widths[2] = s + 3;
    }
    return c;
}

QString TableLine(const TTextColumns &AColumns, const QStringList &ACells)
{
    // value(i) gives an empty string for a missing cell, so a short list still fills all four
    // columns.
    QString line;
    for (int i = 0; i < 4; ++i)
        line += Pad(ACells.value(i), AColumns.Widths[i]);
    return line;
}

// 35 is also the label width in ExportToTXT. The label stands on the first line only, with later
// folders aligned below it; an empty list writes nothing, not even the label.
void WriteFolderLines(TUnicodeStreamHelper &AOut, const QString &ALabel, const QStringList &AFolders)
{
    for (qsizetype i = 0; i < AFolders.size(); ++i)
        AOut.Writeln((i == 0 ? Pad(ALabel, 35) : QString(35, QLatin1Char(' '))) + AFolders[i]);
}

} // namespace

void ExportToTXT(const QString &AFileName, const TExportData &AData)
{
    const QList<TExportRow> rows = PrepareExportRows(AData);
    TExportFileOutput file(AFileName);
    TUnicodeStreamHelper out(file.Device());
    out.WritePreamble();

    const QString title = Translate(QStringLiteral("List of duplicate files"));
    out.Writeln(title);
    // The underline takes its length from the translated title, so it fits in any language.
    out.Writeln(QString(title.size(), QLatin1Char('-')));
    out.Writeln(Pad(Translate(QStringLiteral("Date of search")), 35) + ExportDateOfSearch(AData.ExportTime));
    const TSummaryTexts summary = SummaryTexts(AData);
    for (int i = 0; i < summary.Labels.size(); ++i)
        out.Writeln(Pad(summary.Labels[i], 35) + summary.Values[i]);
    out.Writeln(QString());
    WriteFolderLines(out, IncludeFoldersLabel(AData), AData.IncludeFolders);
    WriteFolderLines(out, Translate(QStringLiteral("Target folders")), AData.TargetFolders);
    out.Writeln(QString());
    out.Writeln(Translate(QStringLiteral("This list includes")));

    // Needs all rows before the first table line goes out, since written lines cannot be widened
    // later.
    const TTextColumns columns = ExportColumnWidths(rows, AData.ExportTime);
    out.Writeln(TableLine(columns, {QStringLiteral("#"), Translate(QStringLiteral("File name")),
                                    Translate(QStringLiteral("File size")), Translate(QStringLiteral("Modified"))}));
    // Counts originals, not rows; the lines of duplicates leave the number column empty.
    int group = 0;
    for (const TExportRow &row : rows) {
        const TExportPair &p = row.Pair;
        // A row that begins a group writes two lines, the original and then its first duplicate;
        // the other rows of the group write the duplicate alone.
        if (row.BeginsGroup) {
            out.Writeln(QString());
            out.Writeln(TableLine(columns, {QString::number(++group), p.Original.DisplayName,
                                            QString::number(p.Original.FileSize),
                                            ExportDateTimeText(p.Original.Modified)}));
        }
        out.Writeln(TableLine(columns, {QString(),
                                        QStringLiteral("[%1%] ").arg(p.Similarity) + p.Duplicate.DisplayName,
                                        QString::number(p.Duplicate.FileSize),
                                        ExportDateTimeText(p.Duplicate.Modified)}));
    }
    file.Close();
}

// ---------------------------------------------------------------------------
// CSV file

namespace {

// Qt has no query for the locale's list separator; where the decimal point
// is a comma the list separator is a semicolon, as spreadsheets expect.
QString CsvListSeparator()
{
    return QLocale().decimalPoint() == QStringLiteral(",") ? QStringLiteral(";") : QStringLiteral(",");
}

// Quotes every field, so a separator or line break inside a name stays part of that field. Inner
// quotes are doubled: a"b becomes "a""b".
QString WriteCsvField(const QString &AText)
{
    QString quoted = AText;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Joins after quoting, so ASeparator stands outside the quotes and acts as a real separator.
QString CsvLine(const QStringList &AFields, const QString &ASeparator)
{
    QStringList quoted;
    for (const QString &field : AFields)
        quoted.append(WriteCsvField(field));
    return quoted.join(ASeparator) + QLatin1Char('\n');
}

} // namespace

void ExportToCSV(const QString &AFileName, const TExportData &AData)
{
    const QList<TExportRow> rows = PrepareExportRows(AData);
    const QString sep = CsvListSeparator();
    // The whole text is built in memory first; the output file is opened only after the last row
    // has been formatted.
    QString text = CsvLine({ExportSimilarityHeader(), Translate(QStringLiteral("File name")),
                            Translate(QStringLiteral("File size")), Translate(QStringLiteral("Modified"))},
                           sep);
    for (const TExportRow &row : rows) {
        const TExportPair &p = row.Pair;
        if (row.BeginsGroup) {
            // An empty line parts the groups and also follows the heading. The line of the
            // original carries a word in the column where duplicates show their percentage.
            text += QLatin1Char('\n');
            text += CsvLine({Translate(QStringLiteral("Original")), p.Original.DisplayName,
                             QString::number(p.Original.FileSize), ExportDateTimeText(p.Original.Modified)},
                            sep);
        }
        text += CsvLine({QString::number(p.Similarity) + QLatin1Char('%'), p.Duplicate.DisplayName,
                         QString::number(p.Duplicate.FileSize), ExportDateTimeText(p.Duplicate.Modified)},
                        sep);
    }
    TExportFileOutput file(AFileName);
    // The write is checked against the byte count, because a character may take several bytes in
    // UTF-8 and text.size() would not match.
    const QByteArray bytes = text.toUtf8();
    if (file.Device().write(bytes) != bytes.size())
        throw EExportError(file.Device().errorString());
    file.Close();
}

// ---------------------------------------------------------------------------
// HTML file

namespace {

// Escapes angle brackets, ampersands and double quotes, so the result also fits inside the
// double-quoted link attribute of FileLink.
QString Html(const QString &AText) { return AText.toHtmlEscaped(); }

// A proper file URL, so that names holding '#', '?' or '%' still open.
QString FileLink(const TExportFile &AFile)
{
    // Two layers, in this order: URL encoding turns '#' into %23, then Html escapes what is left,
    // such as '&', for the attribute. The link uses FileName, the visible text DisplayName.
    const QString url = QString::fromLatin1(QUrl::fromLocalFile(AFile.FileName).toEncoded(QUrl::FullyEncoded));
    return QStringLiteral("      <TD><a href=\"") + Html(url) + QStringLiteral("\">") + Html(AFile.DisplayName)
           + QStringLiteral("</a></TD>");
}

// Takes plain text and escapes it; markup passed in would show up literally on the page.
QString Cell(const QString &AText) { return QStringLiteral("      <TD>") + Html(AText) + QStringLiteral("</TD>"); }

// Unlike WriteFolderLines, it writes its heading even for an empty list, which is why
// WriteHtmlSummary tests the target folders before calling it.
void WriteHtmlFolders(TUnicodeStreamHelper &AOut, const QString &ALabel, const QStringList &AFolders)
{
    AOut.Writeln(QStringLiteral("<br><b>") + Html(ALabel) + QStringLiteral(":</b>"));
    AOut.Writeln(QStringLiteral("<ul>"));
    for (const QString &folder : AFolders)
        AOut.Writeln(QStringLiteral("<li>") + Html(folder) + QStringLiteral("</li>"));
    AOut.Writeln(QStringLiteral("</ul>"));
    AOut.Writeln(QStringLiteral("</p>"));
}

void WriteHtmlHead(TUnicodeStreamHelper &AOut, const TExportData &AData)
{
    // Raw markup, written without Html(), which would destroy the tags. The last two entries close
    // the head and open the body that ExportToHTML closes after the table.
    static const char *const Style[] = {
        "<STYLE type=\"text/css\">",
        "<!--",
        "BODY {",
        "\tCOLOR: #4B4B4B;",
        "\tFONT-SIZE: 14px;",
        "\tFONT-FAMILY:  Tahoma, Verbana, Helvetica, sans-serif;",
        "\tBACKGROUND-COLOR: white;",
        "}",
        "A {COLOR: #004080}",
        "A:visited {COLOR: #004080}",
        "A:hover {COLOR: #f60}",
        "P {MARGIN-TOP: 15px;MARGIN-BOTTOM: 15px;Margins-left:20px;}",
        "TABLE.duplist {WIDTH: 100%;font-size : 14px;}",
        "--></STYLE>",
        "</head>",
        "<body>",
    };
    const QLocale locale;
    AOut.Writeln(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"));
    AOut.Writeln(QStringLiteral("<html>"));
    AOut.Writeln(QStringLiteral("<head>"));
    AOut.Writeln(QStringLiteral("\t<title>") + Html(Translate(QStringLiteral("List of duplicate files")))
                 + QStringLiteral(" - ")
                 + Html(locale.toString(AData.ExportTime.date(), QStringLiteral("MMMM d, yyyy,  "))
                        + ExportTimeText(AData.ExportTime.time()))
                 + QStringLiteral("</title>"));
    AOut.Writeln(QStringLiteral("\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/>"));
    for (const char *line : Style)
        AOut.Writeln(QString::fromLatin1(line));
}

void WriteHtmlSummary(TUnicodeStreamHelper &AOut, const TExportData &AData)
{
    AOut.Writeln(QStringLiteral("<h1>") + Html(Translate(QStringLiteral("List of duplicate files")))
                 + QStringLiteral("</h1>"));
    AOut.Writeln(QStringLiteral("<p><b>") + Html(Translate(QStringLiteral("Date of search"))) + QStringLiteral(":</b> ")
                 + Html(ExportDateOfSearch(AData.ExportTime)) + QStringLiteral("<br>"));
    const TSummaryTexts summary = SummaryTexts(AData);
    for (int i = 0; i < summary.Labels.size(); ++i)
        AOut.Writeln(QStringLiteral("<b>") + Html(summary.Labels[i]) + QStringLiteral(":</b> ")
                     + Html(summary.Values[i]) + QStringLiteral("<br>"));
    WriteHtmlFolders(AOut, IncludeFoldersLabel(AData), AData.IncludeFolders);
    if (!AData.TargetFolders.isEmpty())
        WriteHtmlFolders(AOut, Translate(QStringLiteral("Target folders")), AData.TargetFolders);
    AOut.Writeln(QStringLiteral("<p><font color=\"#ff0000\">") + Html(Translate(QStringLiteral("This list includes")))
                 + QStringLiteral("</font></p>"));
}

void WriteHtmlTable(TUnicodeStreamHelper &AOut, const QList<TExportRow> &ARows)
{
    AOut.Writeln(QStringLiteral(
        "<TABLE class=\"duplist\" cellSpacing=1 cellMargins=1 border=0 bgcolor=\"#4B4B4B\">"));
    AOut.Writeln(QStringLiteral("  <TBODY>"));
    AOut.Writeln(QStringLiteral("    <TR bgcolor=\"#dddddd\">"));
    AOut.Writeln(QStringLiteral("      <TD style=\"Margins-left:5px;\" width=\"30px\"> <b>#</b> </TD>"));
    // With the number column before them these make five columns; both kinds of row below must
    // write five cells in this order.
    for (const QString &label : {ExportSimilarityHeader(), Translate(QStringLiteral("File name")),
                                 Translate(QStringLiteral("File size")), Translate(QStringLiteral("Modified"))})
        AOut.Writeln(QStringLiteral("      <TD style=\"Margins-left:10px;\"> <b>") + Html(label)
                     + QStringLiteral("</b> </TD>"));
    AOut.Writeln(QStringLiteral("    </TR>"));

    int group = 0;
    // Holds the colour of the current group for its duplicates. The first row begins a group, so
    // it is set before any duplicate uses it.
    QString colour;
    for (const TExportRow &row : ARows) {
        const TExportPair &p = row.Pair;
        if (row.BeginsGroup) {
            ++group;
            // Neighbouring groups get different shades: groups 1 and 3 share the first, group 2
            // has the second.
            colour = group % 2 == 1 ? QStringLiteral("#E6EDF7") : QStringLiteral("#CEE0F4");
            AOut.Writeln(QStringLiteral("    <TR bgcolor=\"") + colour + QStringLiteral("\">"));
            AOut.Writeln(Cell(QString::number(group)));
            AOut.Writeln(Cell(Translate(QStringLiteral("Original"))));
            AOut.Writeln(FileLink(p.Original));
            AOut.Writeln(Cell(QString::number(p.Original.FileSize)));
            AOut.Writeln(Cell(ExportDateTimeText(p.Original.Modified)));
            AOut.Writeln(QStringLiteral("    </TR>"));
        }
        AOut.Writeln(QStringLiteral("    <TR bgcolor=\"") + colour + QStringLiteral("\">"));
        // The empty cell keeps the later ones under their headings, as only the original shows the
        // group number.
        AOut.Writeln(QStringLiteral("      <TD></TD>"));
        // Written without Cell to set the alignment; a number and a percent sign need no escaping.
        AOut.Writeln(QStringLiteral("      <TD align=\"right\">") + QString::number(p.Similarity)
                     + QStringLiteral("%</TD>"));
        AOut.Writeln(FileLink(p.Duplicate));
        AOut.Writeln(Cell(QString::number(p.Duplicate.FileSize)));
        AOut.Writeln(Cell(ExportDateTimeText(p.Duplicate.Modified)));
        AOut.Writeln(QStringLiteral("    </TR>"));
    }
    AOut.Writeln(QStringLiteral("  </TBODY>"));
    AOut.Writeln(QStringLiteral("</TABLE>"));
}

} // namespace

void ExportToHTML(const QString &AFileName, const TExportData &AData)
{
    const QList<TExportRow> rows = PrepareExportRows(AData);
    TExportFileOutput file(AFileName);
    TUnicodeStreamHelper out(file.Device());
    out.WritePreamble();
    // The head, summary and table must follow in this order, as each continues the markup that the
    // one before left open.
    WriteHtmlHead(out, AData);
    WriteHtmlSummary(out, AData);
    WriteHtmlTable(out, rows);
    out.Writeln(QStringLiteral("</body>"));
    out.Writeln(QStringLiteral("</html>"));
    file.Close();
}
