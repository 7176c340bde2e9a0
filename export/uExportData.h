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

#include <memory>
#include <stdexcept>
#include <vector>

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

// ---------------------------------------------------------------------------
// Scan files ("*.scandata")
//
// A scan file keeps a finished scan so that it can be run again: the
// application settings as they were and the paths of the result files. The
// whole file is one zlib stream (zlib header, deflate at level 9, Adler-32)
// whose content is
//   N         8 bytes, signed, little-endian: the length of the settings block
//   settings  N bytes: the settings object's scan-file block (INI text, UTF-8)
//   paths     UTF-8 text with byte-order mark, one path per line, every line
//             ended by a line feed
// Reading checks the whole file before anything is applied, so a damaged or
// hostile file changes no setting.

class IFile;
class TAppSettings;

QString ScanDataDefaultExtension(); // "scandata"
QString ScanDataFilter();           // for the open and save dialogs
// "qfn" + yyyyMMdd-HHmmss + ".scandata".
QString ScanDataProposedFileName(const QDateTime &ANow);

// The most decompressed content a scan file may hold. A real file holds a
// few kilobytes of settings and one line per result file: 256 MB is over two
// million paths, far beyond any result list, while reading it stays within a
// desktop's memory (the text is held about five times over while it is split
// into paths). A small file that inflates beyond this is refused.
constexpr qint64 kMaxScanDataContent = qint64(256) << 20;

// Raised when a scan file cannot be written, or read back as one; the text
// says what is wrong.
class EScanDataError : public std::runtime_error {
public:
    explicit EScanDataError(const QString &AMessage);
};

// The content of a scan file. An empty settings block means there is
// nothing to import (content of 8 bytes or less, or N not positive).
struct TScanData {
    QByteArray Settings;
    QStringList Paths;
};

// The paths a scan file keeps of a result list: every file that is neither
// removed nor resolved, in list order.
QStringList ScanDataPaths(const std::vector<std::shared_ptr<IFile>> &AFiles);

// Write a scan file. The file variant creates missing folders and replaces
// the file only once it is complete. Paths that hold a line feed cannot be
// told apart from two lines: they are left out and logged. Both raise
// EScanDataError.
void WriteScanData(QIODevice &ATarget, const QByteArray &ASettingsBlock, const QStringList &APaths);
void WriteScanData(const QString &AFileName, const QByteArray &ASettingsBlock, const QStringList &APaths);

// Read and check a scan file, applying nothing. Raise EScanDataError when the
// file cannot be read, is no zlib stream, ends early, carries data after the
// stream, inflates beyond AMaxContent, names a settings length beyond its
// content, or holds text that is not valid in its encoding.
TScanData ReadScanData(QIODevice &ASource, qint64 AMaxContent = kMaxScanDataContent);
TScanData ReadScanData(const QString &AFileName);

// Saves a scan: the settings' scan-file block and the given paths (the save
// dialog is the caller's). A failure is logged as "Failed to save scan";
// returns whether the file was written.
bool SaveScanData(const QString &AFileName, const TAppSettings &ASettings, const QStringList &APaths);

// Imports a scan file: reads and checks it whole, then puts the settings
// that describe the scan in force through ASettings (never a safeguard or a
// choice of this computer's, TAppSettings::LoadScanFileBlock) and returns its
// paths, which the caller hands to
// the engine's Start. Returns an empty list, touching nothing, when the file
// holds nothing to import. Raises EScanDataError (nothing applied) for a file
// that cannot be read as a scan file.
QStringList LoadScanData(const QString &AFileName, TAppSettings &ASettings);
QStringList LoadScanData(const QString &AFileName);
