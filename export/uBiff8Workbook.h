#pragma once
// A minimal writer of Excel 97-2003 workbooks (BIFF8 records inside an OLE2
// compound file): text cells only, with cell formats made of a solid fill,
// borders on all four sides and a horizontal alignment, and column widths.
// Debian has no library that writes this format; libgsf provides the
// compound-file container and the records are written here.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class TBiff8Workbook {
public:
    enum TBorder { bNone = 0, bThin = 1, bMedium = 2 };
    enum TAlign { aGeneral = 0, aLeft = 1, aCentre = 2, aRight = 3 };

    struct TCellFormat {
        uint32_t FillRgb = 0; // 0xRRGGBB
        TBorder Border = bNone;
        TAlign Align = aGeneral;
    };

    // A sheet holds at most this many rows, and a sheet name 31 characters.
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumnWidth = 255 * 256;

    // Returns the format's index for SetCell; 0 is the default format.
    int AddFormat(const TCellFormat &AFormat);
    int AddSheet(const QString &AName);
    void SetCell(int ASheet, int ARow, int ACol, const QString &AText, int AFormat = 0);
    // Width in 1/256 of a character; clamped to what the format holds.
    void SetColumnWidth(int ASheet, int ACol, int AWidth);

    // The workbook stream as it goes into the compound file.
    QByteArray WorkbookStream() const;
    // Raises EExportError on failure.
    void SaveToFile(const QString &AFileName) const;

private:
    struct TCell {
        int Row, Col, Format;
        uint32_t StringIndex;
    };
    struct TSheet {
        QString Name;
        QList<TCell> Cells;
        QHash<int, int> Widths;
    };

    uint32_t StringIndex(const QString &AText);

    QList<TCellFormat> FFormats;
    QList<TSheet> FSheets;
    QStringList FStrings;
    QHash<QString, uint32_t> FStringIndex;
    uint32_t FStringRefs = 0;
};
