// libxlsxwriter and the BIFF writer's glib headers come before any Qt header.
#include <xlsxwriter.h>

#include "export/uExportExcel.h"

#include "export/uBiff8Workbook.h"
#include "foundation/Common.AtomicFile.h"
#include "foundation/uTranslationSupport.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <climits>
#include <cmath>
#include <memory>

namespace {

enum class TCellStyle { csDefault, csHeader, csTextA, csSimilarityA, csTextB, csSimilarityB };
constexpr int StyleCount = 6;

struct TSheetCell {
    int Row;
    int Col;
    QString Text;
    TCellStyle Style;
};

struct TSheetContent {
    QList<TSheetCell> Cells;
    int RowCount = 0;
    // The text with the most characters written into each column.
    QString Longest[4];
};

// Lays out the workbook's cells, sheet by sheet, for a given sheet size.
class TSheetLayout {
public:
    TSheetLayout(const TExportData &AData, int ARowsPerSheet) : FData(AData), FRowsPerSheet(ARowsPerSheet) {}

    QList<TSheetContent> Build()
    {
        FSheets.append(TSheetContent());
        WriteSummary();
        WriteHeader();
        WritePairs();
        return FSheets;
    }

private:
    void Put(int ACol, const QString &AText, TCellStyle AStyle = TCellStyle::csDefault)
    {
        TSheetContent &sheet = FSheets.last();
        sheet.Cells.append({FRow, ACol, AText, AStyle});
        sheet.RowCount = std::max(sheet.RowCount, FRow + 1);
        if (AText.size() > sheet.Longest[ACol].size())
            sheet.Longest[ACol] = AText;
    }

    void WriteSummary()
    {
        FRow = 0;
        Put(0, Translate(QStringLiteral("List of duplicate files")));
        FRow = 2;
        Put(0, Translate(QStringLiteral("Date of search")));
        Put(1, ExportDateOfSearch(FData.ExportTime));
        const QStringList labels = {Translate(QStringLiteral("Total files scanned")),
                                    Translate(QStringLiteral("Exact matches")),
                                    Translate(QStringLiteral("Similar content")),
                                    Translate(QStringLiteral("Disk space to free up"))};
        const QStringList values = {QString::number(FData.TotalScanned), QString::number(FData.ExactMatches),
                                    QString::number(FData.SimilarFiles), FormatExportFileSize(FData.FreeUpSpace)};
        for (int i = 0; i < 4; ++i) {
            FRow = 3 + i;
            Put(0, labels[i]);
            Put(1, values[i]);
        }
        FRow = 8;
        Put(0, Translate(FData.TargetFolders.isEmpty() ? QStringLiteral("Scanned folders")
                                                       : QStringLiteral("Source folders")));
        WriteFolders(FData.IncludeFolders);
        if (!FData.TargetFolders.isEmpty()) {
            ++FRow;
            Put(0, Translate(QStringLiteral("Target folders")));
            WriteFolders(FData.TargetFolders);
        }
        ++FRow;
        Put(0, Translate(QStringLiteral("This list includes")));
        FRow += 2;
    }

    // One folder per row below the label, then one empty row.
    void WriteFolders(const QStringList &AFolders)
    {
        for (const QString &folder : AFolders) {
            ++FRow;
            Put(1, folder);
        }
        ++FRow;
    }

    void WriteHeader()
    {
        const QStringList labels = {ExportSimilarityHeader(), Translate(QStringLiteral("File name")),
                                    Translate(QStringLiteral("File size")), Translate(QStringLiteral("Modified"))};
        for (int col = 0; col < 4; ++col)
            Put(col, labels[col], TCellStyle::csHeader);
    }

    bool Full() const { return FRow + 1 >= FRowsPerSheet; }

    void WriteLine(const QString &AFirst, const TExportFile &AFile, bool AColourB, bool ASimilarity)
    {
        ++FRow;
        const TCellStyle text = AColourB ? TCellStyle::csTextB : TCellStyle::csTextA;
        const TCellStyle first =
            ASimilarity ? (AColourB ? TCellStyle::csSimilarityB : TCellStyle::csSimilarityA) : text;
        Put(0, AFirst, first);
        Put(1, AFile.DisplayName, text);
        Put(2, QString::number(AFile.FileSize), text);
        Put(3, ExportDateTimeText(AFile.Modified), text);
    }

    void WritePairs()
    {
        const QString original = Translate(QStringLiteral("Original"));
        bool colourB = true;
        bool sheetFull = false;
        for (const TExportRow &row : PrepareExportRows(FData)) {
            if (row.BeginsGroup)
                colourB = !colourB;
            bool needOriginal = row.BeginsGroup;
            for (;;) {
                if (sheetFull) {
                    // A pair continued on a new sheet restates its original there.
                    FSheets.append(TSheetContent());
                    FRow = 0;
                    WriteHeader();
                    sheetFull = false;
                    needOriginal = true;
                }
                if (needOriginal) {
                    WriteLine(original, row.Pair.Original, colourB, false);
                    needOriginal = false;
                    if (Full()) {
                        sheetFull = true;
                        continue;
                    }
                }
                WriteLine(QString::number(row.Pair.Similarity) + QLatin1Char('%'), row.Pair.Duplicate, colourB,
                          true);
                sheetFull = Full();
                break;
            }
        }
    }

    const TExportData &FData;
    const int FRowsPerSheet;
    QList<TSheetContent> FSheets;
    int FRow = 0;
};

QString SheetName(int AIndex, int ACount)
{
    const QString name = Translate(QStringLiteral("Duplicates"));
    return ACount == 1 ? name : name + QLatin1Char(' ') + QString::number(AIndex + 1);
}

struct TStyleLook {
    uint32_t Fill;
    bool Medium;
    int Align; // 1 left, 2 centre, 3 right
};

TStyleLook StyleLook(TCellStyle AStyle)
{
    switch (AStyle) {
    case TCellStyle::csHeader: return {0xDDDDDD, true, 2};
    case TCellStyle::csTextA: return {0xE6EDF7, false, 1};
    case TCellStyle::csSimilarityA: return {0xE6EDF7, false, 3};
    case TCellStyle::csTextB: return {0xCEE0F4, false, 1};
    case TCellStyle::csSimilarityB: return {0xCEE0F4, false, 3};
    case TCellStyle::csDefault: break;
    }
    return {0, false, 0};
}

// ---------------------------------------------------------------------------
// XLSX

[[noreturn]] void RaiseXlsx(const QString &AFileName, lxw_error AError)
{
    throw EExportError(QStringLiteral("Cannot write %1: %2").arg(AFileName, QString::fromUtf8(lxw_strerror(AError))));
}

void WriteXlsx(const QString &AFileName, const TExportData &AData, const TSpreadsheetLimits &ALimits)
{
    const QList<TSheetContent> sheets = TSheetLayout(AData, INT_MAX).Build();
    const TSheetContent &sheet = sheets.first();
    if (sheet.RowCount > ALimits.XlsxMaxRows)
        throw EExportError(QStringLiteral("The results need %1 rows, more than the %2 rows a worksheet holds")
                               .arg(sheet.RowCount)
                               .arg(ALimits.XlsxMaxRows));

    // libxlsxwriter writes the archive under a name of its own; it goes to
    // the target, whole, only once the workbook is complete.
    QTemporaryDir work;
    if (!work.isValid())
        throw EExportError(QStringLiteral("Cannot write %1: %2").arg(AFileName, work.errorString()));
    const QString built = work.filePath(QStringLiteral("workbook.xlsx"));
    std::unique_ptr<lxw_workbook, void (*)(lxw_workbook *)> book(
        workbook_new(QFile::encodeName(built).constData()), lxw_workbook_free);
    if (!book)
        throw EExportError(QStringLiteral("Cannot create workbook %1").arg(AFileName));
    lxw_worksheet *ws = workbook_add_worksheet(book.get(), SheetName(0, 1).toUtf8().constData());
    if (!ws)
        throw EExportError(QStringLiteral("Cannot add worksheet to %1").arg(AFileName));

    lxw_format *formats[StyleCount] = {nullptr};
    for (int i = 1; i < StyleCount; ++i) {
        const TStyleLook look = StyleLook(TCellStyle(i));
        lxw_format *f = workbook_add_format(book.get());
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, look.Fill);
        format_set_border(f, look.Medium ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN);
        format_set_align(f, look.Align == 2 ? LXW_ALIGN_CENTER : look.Align == 3 ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT);
        formats[i] = f;
    }
    for (const TSheetCell &cell : sheet.Cells) {
        const lxw_error err = worksheet_write_string(ws, lxw_row_t(cell.Row), lxw_col_t(cell.Col),
                                                     cell.Text.toUtf8().constData(), formats[int(cell.Style)]);
        if (err != LXW_NO_ERROR)
            RaiseXlsx(AFileName, err);
    }
    for (int col = 0; col < 4; ++col) {
        const int width = ExportColumnWidth(sheet.Longest[col]);
        // libxlsxwriter adds Excel's cell padding (5 pixels of a 7-pixel digit)
        // to the width it is given; the width here already counts it.
        if (width > 0)
            worksheet_set_column(ws, lxw_col_t(col), lxw_col_t(col), std::max(1.0, width / 256.0 - 5.0 / 7.0),
                                 nullptr);
    }
    const lxw_error err = workbook_close(book.release()); // frees the workbook
    if (err != LXW_NO_ERROR)
        RaiseXlsx(AFileName, err);
    QFile file(built);
    if (!file.open(QIODevice::ReadOnly))
        throw EExportError(QStringLiteral("Cannot write %1: %2").arg(AFileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    QString reason;
    if (file.error() != QFileDevice::NoError)
        reason = file.errorString();
    else
        WriteFileAtomically(AFileName, bytes, reason);
    if (!reason.isEmpty())
        throw EExportError(QStringLiteral("Cannot write %1: %2").arg(AFileName, reason));
}

// ---------------------------------------------------------------------------
// XLS

void WriteXls(const QString &AFileName, const TExportData &AData, const TSpreadsheetLimits &ALimits)
{
    // With fewer rows a sheet could not hold its header, an original and a duplicate.
    if (ALimits.XlsRowsPerSheet < 3 || ALimits.XlsRowsPerSheet > TBiff8Workbook::MaxRows)
        throw EExportError(QStringLiteral("Invalid number of rows per sheet: %1").arg(ALimits.XlsRowsPerSheet));
    const QList<TSheetContent> sheets = TSheetLayout(AData, ALimits.XlsRowsPerSheet).Build();

    TBiff8Workbook book;
    int formats[StyleCount] = {0};
    for (int i = 1; i < StyleCount; ++i) {
        const TStyleLook look = StyleLook(TCellStyle(i));
        formats[i] = book.AddFormat({look.Fill, look.Medium ? TBiff8Workbook::bMedium : TBiff8Workbook::bThin,
                                     TBiff8Workbook::TAlign(look.Align)});
    }
    for (int si = 0; si < sheets.size(); ++si) {
        const int index = book.AddSheet(SheetName(si, int(sheets.size())));
        for (const TSheetCell &cell : sheets[si].Cells)
            book.SetCell(index, cell.Row, cell.Col, cell.Text, formats[int(cell.Style)]);
        for (int col = 0; col < 4; ++col) {
            const int width = ExportColumnWidth(sheets[si].Longest[col]);
            if (width > 0)
                book.SetColumnWidth(index, col, width);
        }
    }
    book.SaveToFile(AFileName);
}

} // namespace

int ExportColumnWidth(const QString &ALongestText)
{
    // The factor 50 turns a width in points into 1/256 of a character; a
    // pixel size of 10 keeps Arial 10 at its size in points.
    double width;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(10);
        width = QFontMetricsF(font).horizontalAdvance(ALongestText);
    } else {
        // Without a GUI application there is no font database: use Arial's
        // average advance at that size.
        width = ALongestText.size() * 5.56;
    }
    const double units = std::nearbyint(width * 50.0); // default rounding: halves to even
    return int(std::min(units, double(TBiff8Workbook::MaxColumnWidth)));
}

void ExportToExcel(const QString &AFileName, const TExportData &AData, const TSpreadsheetLimits &ALimits)
{
    if (AFileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        WriteXlsx(AFileName, AData, ALimits);
    else
        WriteXls(AFileName, AData, ALimits);
}
