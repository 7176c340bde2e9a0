#pragma once
// Export of the results as an Excel workbook: XLSX (one sheet) or XLS
// (split over several sheets when the rows exceed one sheet).

#include "export/uExportData.h"

struct TSpreadsheetLimits {
    // An XLS sheet is full once this many rows have been written; the rest
    // continues on the next sheet.
    int XlsRowsPerSheet = 65534;
    // The rows of an XLSX sheet; a result that needs more is an error.
    int XlsxMaxRows = 1048576;
};

// Writes XLSX when the file name ends with ".xlsx" (any case), else XLS.
// Raises EExportError on failure.
void ExportToExcel(const QString &AFileName, const TExportData &AData, const TSpreadsheetLimits &ALimits = {});

// Width of a column, in 1/256 of a character, for the longest text written
// into it: the text's width in Arial 10 times 50, rounded half to even.
int ExportColumnWidth(const QString &ALongestText);
