#pragma once
// Export of the current results as text, CSV and HTML, and what every export
// format (the spreadsheets included) shares: the data, its order and groups,
// the size text and the date of search.
//
// The writers work on plain records, not on the engine's file objects, so
// they can be fed and tested without a scan. MakeExportData
// (export/uExportEngineData.h) fills the records from the engine. Every
// writer sorts and groups the pairs itself.

#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

// One file of an exported pair: what the tables show of it.
struct TExportFile {
    QString FileName;    // full path (sort key, link target)
    QString DisplayName; // the name the views show (grouping key)
    qint64 FileSize = 0;
    QDateTime Modified;
};

// One original-duplicate pair with the duplicate's similarity in percent.
struct TExportPair {
    TExportFile Original;
    TExportFile Duplicate;
    int Similarity = 0;
};

// Everything an export writes: the pairs, the scan totals and the folders.
struct TExportData {
    QList<TExportPair> Pairs;
    qint64 TotalScanned = 0;
    qint64 ExactMatches = 0;
    qint64 SimilarFiles = 0;
    qint64 FreeUpSpace = 0;
    QStringList IncludeFolders;
    QStringList TargetFolders;
    // The moment of the export, shown as the date of search.
    QDateTime ExportTime = QDateTime::currentDateTime();
};

enum class TExportDataFormat { dfTXT, dfCSV, dfHTML, dfXLS, dfXLSX };

// Save-dialog settings of a format.
QString ExportDefaultExtension(TExportDataFormat AFormat);
QString ExportFilter(TExportDataFormat AFormat);
// "export" + yyyyMMdd-HHmmss + "." + extension.
QString ExportProposedFileName(TExportDataFormat AFormat, const QDateTime &ANow);

// Raised by every writer; the text says what failed.
class EExportError : public std::runtime_error {
public:
    explicit EExportError(const QString &AMessage);
};

// Writes the data to the file in the format (the spreadsheet formats go to
// ExportToExcel) and raises on failure.
void ExportToFile(TExportDataFormat AFormat, const QString &AFileName, const TExportData &AData);

// Writes the data and logs any failure as "Failed to export data" plus the
// format and file name. Returns whether the file was written completely, so
// the caller opens it only then.
bool ExportData(TExportDataFormat AFormat, const QString &AFileName, const TExportData &AData);

void ExportToTXT(const QString &AFileName, const TExportData &AData);
void ExportToCSV(const QString &AFileName, const TExportData &AData);
void ExportToHTML(const QString &AFileName, const TExportData &AData);

// Size text: B, KB (whole), MB and GB (two decimals, locale's decimal point).
QString FormatExportFileSize(qint64 ASize);

// Pair order of every export: originals' paths, then similarity (higher
// first), then duplicates' paths; paths compared in lower case.
bool CompareExportPairs(const TExportPair &A, const TExportPair &B);

// The pairs sorted, each marked with whether it begins a group. Consecutive
// pairs whose originals share a display name form one group.
struct TExportRow {
    TExportPair Pair;
    bool BeginsGroup = false;
};
QList<TExportRow> PrepareExportRows(const TExportData &AData);

// Texts in the locale's formats (QLocale's default locale).
QString ExportDateOfSearch(const QDateTime &ANow);
QString ExportDateTimeText(const QDateTime &AValue);
QString ExportTimeText(const QTime &AValue);
// "Similarity" + ", %%" (both percent signs are part of the header text).
QString ExportSimilarityHeader();

// UTF-16LE text output with byte-order mark, as the text and HTML files use.
class TUnicodeStreamHelper {
public:
    explicit TUnicodeStreamHelper(QIODevice &ADevice) : FDevice(ADevice) {}
    void WritePreamble();
    void WriteString(const QString &AText);
    void Writeln(const QString &AText);

private:
    QIODevice &FDevice;
};
