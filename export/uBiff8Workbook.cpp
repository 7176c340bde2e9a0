// glib and libgsf come before any Qt header: Qt's keyword macros clash with
// glib's identifiers.
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>

#include "export/uBiff8Workbook.h"

#include "export/uExportData.h"
#include "foundation/Common.AtomicFile.h"

#include <algorithm>

namespace {

// Record types of the workbook stream.
enum : uint16_t {
    // The values follow the BIFF8 record numbering, so they are part of the file format and cannot
    // be renumbered. The enum sits on uint16_t because a record header stores the type in two
    // bytes.
    rtBOF = 0x0809,
    rtEOF = 0x000A,
    rtCodePage = 0x0042,
    rtWindow1 = 0x003D,
    rtFont = 0x0031,
    rtXF = 0x00E0,
    rtStyle = 0x0293,
    rtPalette = 0x0092,
    rtBoundSheet = 0x0085,
    rtSST = 0x00FC,
    rtContinue = 0x003C,
    rtExtSST = 0x00FF,
    rtColInfo = 0x007D,
    rtDimensions = 0x0200,
    rtRow = 0x0208,
    rtLabelSST = 0x00FD,
    rtWindow2 = 0x023E,
};

// The most data one record may carry.
constexpr int MaxRecordData = 8224;
// Index of the default cell format among the XF records (after the 15 style formats).
constexpr int DefaultCellXF = 15;
// Colour indices in cell formats start at 8 for the first palette slot, so this one means slot 0
// of the palette, 0x000000.
constexpr uint16_t BorderColour = 8; // black
constexpr uint16_t SystemBackground = 0x41;

// Entries are 0xRRGGBB, and the entry at position n is addressed elsewhere as colour index n + 8.
// WorkbookStream works on a copy and replaces entries of that copy with the fill colours in use.
const uint32_t DefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// Builds a record body field by field. Multi-byte numbers go out low byte first whatever the
// processor's own order, so U32(0x12345678) appends 78 56 34 12.
class TBytes {
public:
    QByteArray Data;
    void U8(uint8_t v) { Data.append(char(v)); }
    void U16(uint16_t v)
    {
        U8(uint8_t(v & 0xFF));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(uint16_t(v & 0xFFFF));
        U16(uint16_t(v >> 16));
    }
    void Utf16(const QString &s)
    {
        for (const QChar c : s)
            U16(c.unicode());
    }
    // A string with an 8-bit length, always stored as UTF-16.
    void ShortString(const QString &s)
    {
        // The length counts UTF-16 units and must fit one byte. The callers keep to that: one
        // passes a fixed font name, the other sheet names cut to 31 by AddSheet.
        U8(uint8_t(s.size()));
        U8(1);
        Utf16(s);
    }
    int Size() const { return int(Data.size()); }
};

// Appends records to one growing stream, each as type, body length and body. The four header bytes
// are why offsets into a body are computed elsewhere as Position() + 4, taken before the record is
// written.
class TRecordWriter {
public:
    QByteArray Stream;
    void Record(uint16_t AType, const QByteArray &ABody)
    {
        // Nothing is split here: a caller with longer data has to divide it into continuation
        // records itself, as the shared string table does. Q_ASSERT vanishes in builds without
        // debug checks.
        Q_ASSERT(ABody.size() <= MaxRecordData);
        TBytes head;
        head.U16(AType);
        head.U16(uint16_t(ABody.size()));
        Stream += head.Data;
        Stream += ABody;
    }
    void Record(uint16_t AType, const TBytes &ABody) { Record(AType, ABody.Data); }
    int Position() const { return int(Stream.size()); }
};

// Every substream opens with this record. AType tells them apart: 0x0005 for the workbook globals,
// 0x0010 for a worksheet.
TBytes BofBody(uint16_t AType)
{
    TBytes b;
    b.U16(0x0600);
    b.U16(AType);
    b.U16(0x0DBB);
    b.U16(0x07CC);
    b.U32(0);
    b.U32(6);
    return b;
}

TBytes FontBody()
{
    TBytes b;
    b.U16(200); // 10 pt in twips
    b.U16(0);
    b.U16(0x7FFF);
    b.U16(400);
    b.U16(0);
    b.U8(0);
    b.U8(0);
    b.U8(0);
    b.U8(0);
    b.ShortString(QStringLiteral("Arial"));
    return b;
}

// One body serves both kinds of format record. AStyle picks the type and parent field: style
// formats have no parent, cell formats name XF 0 as theirs. ABorders, AColours and AFill arrive
// already packed into bit fields by the caller.
TBytes XfBody(bool AStyle, uint8_t AAlign, uint8_t AUsed, uint32_t ABorders, uint32_t AColours, uint16_t AFill)
{
    TBytes b;
    b.U16(0); // font
    b.U16(0); // number format "General"
    b.U16(AStyle ? 0xFFF5 : 0x0001);
    b.U8(uint8_t(AAlign | 0x20)); // vertical: bottom
    b.U8(0);
    b.U8(0);
    b.U8(AUsed);
    b.U32(ABorders);
    b.U32(AColours);
    b.U16(AFill);
    return b;
}

} // namespace

// Returns a number counted from 1, because 0 in a cell stands for the default format. The order of
// the calls fixes the order of the XF records: the first format added becomes XF 16, right after
// the default cell format at 15.
int TBiff8Workbook::AddFormat(const TCellFormat &AFormat)
{
    FFormats.append(AFormat);
    return int(FFormats.size());
}

int TBiff8Workbook::AddSheet(const QString &AName)
{
    // The cut to 31 characters respects the limit on worksheet names. The returned index counts
    // from 0 and is what SetCell and SetColumnWidth expect.
    FSheets.append({AName.left(31), {}, {}});
    return int(FSheets.size() - 1);
}

uint32_t TBiff8Workbook::StringIndex(const QString &AText)
{
    // Counted for repeated texts too, because the string table's header states the number of
    // references as well as the number of distinct strings. Three cells holding "a", "b", "a" give
    // 3 references, 2 strings and the indices 0, 1, 0.
    ++FStringRefs;
    const auto it = FStringIndex.constFind(AText);
    if (it != FStringIndex.constEnd())
        return it.value();
    const auto index = uint32_t(FStrings.size());
    FStrings.append(AText);
    FStringIndex.insert(AText, index);
    return index;
}

void TBiff8Workbook::SetCell(int ASheet, int ARow, int ACol, const QString &AText, int AFormat)
{
    // Checked before StringIndex runs, so a rejected cell leaves neither a string nor a reference
    // behind. The message counts rows and columns from 1.
    if (ARow < 0 || ARow >= MaxRows || ACol < 0 || ACol > 255)
        throw EExportError(QStringLiteral("Cell outside the worksheet: row %1, column %2").arg(ARow + 1).arg(ACol + 1));
    // A cell holds at most 32,767 characters.
    FSheets[ASheet].Cells.append({ARow, ACol, AFormat, StringIndex(AText.left(32767))});
}

void TBiff8Workbook::SetColumnWidth(int ASheet, int ACol, int AWidth)
{
    FSheets[ASheet].Widths.insert(ACol, std::clamp(AWidth, 0, MaxColumnWidth));
}

// Lays out the globals first, then one substream per sheet. The globals must name each sheet's
// start before it is known, so those fields are written as zero and patched once the sheet is
// appended. Nothing in the object changes, so it can be called repeatedly.
QByteArray TBiff8Workbook::WorkbookStream() const
{
    TRecordWriter g;
    g.Record(rtBOF, BofBody(0x0005));
    {
        TBytes b;
        b.U16(1200); // UTF-16
        g.Record(rtCodePage, b);
    }
    {
        TBytes b;
        for (uint16_t v : {0x01E0, 0x005A, 0x3FCF, 0x2A4E, 0x0038, 0, 0, 1, 0x0258})
            b.U16(v);
        g.Record(rtWindow1, b);
    }
    // All four fonts are alike, and every XF record refers to font 0.
    for (int i = 0; i < 4; ++i)
        g.Record(rtFont, FontBody());

    // Fill colours go into palette slots from the end of the palette down.
    uint32_t palette[56];
    std::copy(std::begin(DefaultPalette), std::end(DefaultPalette), palette);
    QHash<uint32_t, uint16_t> colourIndex;
    int nextSlot = 55;
    // Equal colours share one slot, and FillRgb 0 means no fill, so it takes none. The first
    // distinct colour goes to slot 55 and is addressed as index 63, the second to slot 54 as index
    // 62.
    for (const TCellFormat &f : FFormats)
        if (f.FillRgb != 0 && !colourIndex.contains(f.FillRgb)) {
            palette[nextSlot] = f.FillRgb;
            colourIndex.insert(f.FillRgb, uint16_t(nextSlot + 8));
            --nextSlot;
        }

    // Two 7-bit colour indices packed together, pattern colour low and background high: 0x40 |
    // (0x41 << 7) = 0x20C0.
    const uint16_t noFill = 0x40 | (SystemBackground << 7);
    // The order of the XF records is their numbering: 15 style formats as 0 to 14, the default
    // cell format as 15, then the added formats. DefaultCellXF and the cell records rely on it.
    g.Record(rtXF, XfBody(true, 0, 0x00, 0, 0, noFill));
    for (int i = 1; i < 15; ++i)
        g.Record(rtXF, XfBody(true, 0, 0xF4, 0, 0, noFill));
    g.Record(rtXF, XfBody(false, 0, 0x00, 0, 0, noFill));
    for (const TCellFormat &f : FFormats) {
        const uint32_t line = uint32_t(f.Border);
        const uint32_t colour = f.Border == bNone ? 0 : BorderColour;
        // The line style is repeated in four 4-bit fields, one per side, followed by the colours
        // of two sides. A style of 1 gives 0x1111 | (8 << 16) | (8 << 23) = 0x04081111. The other
        // two sides' colours go into the next field.
        const uint32_t borders = line | (line << 4) | (line << 8) | (line << 12) | (colour << 16) | (colour << 23);
        uint32_t colours = colour | (colour << 7);
        uint16_t fill = noFill;
        if (f.FillRgb != 0) {
            colours |= 1u << 26; // solid pattern
            // A solid pattern is drawn in the pattern colour, so the fill's index goes into the
            // low bits and the system background stays above it.
            fill = uint16_t(colourIndex.value(f.FillRgb) | (SystemBackground << 7));
        }
        g.Record(rtXF, XfBody(false, uint8_t(f.Align), 0xFC, borders, colours, fill));
    }
    {
        TBytes b;
        b.U16(0x8000); // built-in style "Normal" on XF 0
        b.U8(0);
        b.U8(0xFF);
        g.Record(rtStyle, b);
    }
    {
        TBytes b;
        b.U16(56);
        for (uint32_t rgb : palette) {
            b.U8(uint8_t(rgb >> 16));
            b.U8(uint8_t(rgb >> 8));
            b.U8(uint8_t(rgb));
            b.U8(0);
        }
        g.Record(rtPalette, b);
    }
    QList<int> sheetPositionFields;
    for (const TSheet &sheet : FSheets) {
        TBytes b;
        b.U32(0); // stream position of the sheet, filled in below
        b.U8(0);
        b.U8(0);
        b.ShortString(sheet.Name);
        // Taken before the record is written: skipping its 4-byte header leads to the position
        // field, which comes first in the body.
        sheetPositionFields.append(g.Position() + 4);
        g.Record(rtBoundSheet, b);
    }

    // Shared strings, continued over CONTINUE records; a string's header is
    // never split, and a continued string's characters restart with its
    // option byte.
    const int bucketSize = std::max(8, int((FStrings.size() + 127) / 128));
    TBytes extSst;
    extSst.U16(uint16_t(bucketSize));
    {
        TBytes body;
        body.U32(FStringRefs);
        body.U32(uint32_t(FStrings.size()));
        uint16_t type = rtSST;
        const auto flush = [&] {
            g.Record(type, body);
            body = TBytes();
            type = rtContinue;
        };
        for (int i = 0; i < FStrings.size(); ++i) {
            const QString &s = FStrings[i];
            // A header of 3 bytes must fit together with at least one 2-byte character, or alone
            // for an empty string. A body of 8219 bytes still takes both (8224); one of 8220 is
            // flushed first.
            if (body.Size() + 3 + (s.isEmpty() ? 0 : 2) > MaxRecordData)
                flush();
            if (i % bucketSize == 0) {
                // Computed after the possible flush, so it refers to the record that will really
                // hold the string. The first field is the position in the whole stream, the second
                // the offset from the start of that record; both count the unwritten 4-byte
                // header.
                extSst.U32(uint32_t(g.Position() + 4 + body.Size()));
                extSst.U16(uint16_t(4 + body.Size()));
                extSst.U16(0);
            }
            body.U16(uint16_t(s.size()));
            body.U8(1);
            qsizetype done = 0;
            while (done < s.size()) {
                // Halving rounds down, so a character is never split between records. With 8221
                // bytes used, one character fits and the last byte stays unused; the next round
                // then finds no room and flushes.
                qsizetype room = (MaxRecordData - body.Size()) / 2;
                if (room == 0) {
                    flush();
                    body.U8(1);
                    room = (MaxRecordData - body.Size()) / 2;
                }
                const qsizetype n = std::min(room, s.size() - done);
                body.Utf16(s.mid(done, n));
                done += n;
            }
        }
        // Writes the last part, and also the table's header alone when the workbook has no
        // strings.
        flush();
    }
    g.Record(rtExtSST, extSst);
    g.Record(rtEOF, QByteArray());

    QByteArray stream = g.Stream;
    for (int si = 0; si < FSheets.size(); ++si) {
        const uint32_t pos = uint32_t(stream.size());
        // Stores the sheet's start low byte first over the zero placeholder. The globals lie at
        // the front of the stream, so the recorded positions stay valid while sheets are appended.
        for (int k = 0; k < 4; ++k)
            stream[sheetPositionFields[si] + k] = char((pos >> (8 * k)) & 0xFF);

        const TSheet &sheet = FSheets[si];
        QList<TCell> cells = sheet.Cells;
        // The records below are grouped by row and need ascending order, whatever order the cells
        // were set in. Being stable, the sort keeps cells set twice at one position in the order
        // of their calls.
        std::stable_sort(cells.begin(), cells.end(),
                         [](const TCell &a, const TCell &b) { return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col; });
        TRecordWriter s;
        s.Record(rtBOF, BofBody(0x0010));
        QList<int> columns = sheet.Widths.keys();
        std::sort(columns.begin(), columns.end());
        for (int col : columns) {
            TBytes b;
            b.U16(uint16_t(col));
            b.U16(uint16_t(col));
            b.U16(uint16_t(sheet.Widths.value(col)));
            b.U16(DefaultCellXF);
            b.U16(0);
            b.U16(0);
            s.Record(rtColInfo, b);
        }
        {
            // The ranges are written as first and one past last, so starting from -1 makes an
            // empty sheet come out as 0 to 0.
            int lastRow = -1, lastCol = -1;
            for (const TCell &c : cells) {
                lastRow = std::max(lastRow, c.Row);
                lastCol = std::max(lastCol, c.Col);
            }
            TBytes b;
            b.U32(0);
            b.U32(uint32_t(lastRow + 1));
            b.U16(0);
            b.U16(uint16_t(lastCol + 1));
            b.U16(0);
            s.Record(rtDimensions, b);
        }
        // Rows in blocks of 32: the ROW records, then the cells of those rows.
        qsizetype next = 0;
        while (next < cells.size()) {
            // Blocks are aligned to multiples of 32 and start from the next existing cell: row 70
            // gives block 64 to 95. Stretches without cells are skipped and produce no records.
            const int blockStart = cells[next].Row / 32 * 32;
            qsizetype end = next;
            while (end < cells.size() && cells[end].Row < blockStart + 32)
                ++end;
            for (qsizetype i = next; i < end;) {
                const int row = cells[i].Row;
                int lastCol = cells[i].Col;
                qsizetype j = i;
                while (j < end && cells[j].Row == row)
                    lastCol = std::max(lastCol, cells[j++].Col);
                TBytes b;
                b.U16(uint16_t(row));
                b.U16(0);
                b.U16(uint16_t(lastCol + 1));
                b.U16(0x00FF);
                b.U16(0);
                b.U16(0);
                b.U16(0x0100);
                b.U16(DefaultCellXF);
                s.Record(rtRow, b);
                i = j;
            }
            for (qsizetype i = next; i < end; ++i) {
                const TCell &c = cells[i];
                TBytes b;
                b.U16(uint16_t(c.Row));
                b.U16(uint16_t(c.Col));
                // Format numbers count from 1 after the default, so 0 gives XF 15, 1 gives 16 and
                // 2 gives 17.
                b.U16(uint16_t(c.Format == 0 ? DefaultCellXF : DefaultCellXF + c.Format));
                b.U32(c.StringIndex);
                s.Record(rtLabelSST, b);
            }
            next = end;
        }
        {
            TBytes b;
            // The two extra bits mark the first sheet as selected and shown when the workbook
            // opens.
            b.U16(si == 0 ? 0x06B6 : 0x00B6);
            for (uint16_t v : {0, 0, 0x40, 0, 0, 0})
                b.U16(v);
            b.U32(0);
            s.Record(rtWindow2, b);
        }
        s.Record(rtEOF, QByteArray());
        stream += s.Stream;
    }
    // Streams below 4 KB would go to the compound file's mini stream, which
    // some readers do not expect for the workbook.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    return stream;
}

void TBiff8Workbook::SaveToFile(const QString &AFileName) const
{
    const QByteArray data = WorkbookStream();
    // The compound file is built in memory and written whole: a failed
    // write must not leave a damaged workbook or destroy an earlier one.
    GsfOutput *memory = gsf_output_memory_new();
    GsfOutfile *ole = gsf_outfile_msole_new(memory);
    GsfOutput *workbook = ole ? gsf_outfile_new_child(ole, "Workbook", FALSE) : nullptr;
    const bool written =
        workbook && gsf_output_write(workbook, gsf_off_t(data.size()), reinterpret_cast<const guint8 *>(data.constData()));
    // Closed even after a failed write, and before the container, which completes its own
    // structure only when it is closed in turn. Each result is kept so that one failure rejects
    // the whole file.
    const bool streamClosed = workbook && gsf_output_close(workbook);
    if (workbook)
        g_object_unref(workbook);
    const bool closed = ole && gsf_output_close(GSF_OUTPUT(ole));
    if (ole)
        g_object_unref(ole);
    QByteArray bytes;
    if (written && streamClosed && closed) {
        const guint8 *start = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
        // Copies the bytes, since the buffer belongs to the memory output released just below.
        bytes = QByteArray(reinterpret_cast<const char *>(start), qsizetype(gsf_output_size(memory)));
    }
    g_object_unref(memory);
    // Empty whenever a step above failed, so the target file has not been touched at this point.
    if (bytes.isEmpty())
        throw EExportError(QStringLiteral("Cannot write %1: the workbook could not be built").arg(AFileName));
    QString reason;
    if (!WriteFileAtomically(AFileName, bytes, reason))
        throw EExportError(QStringLiteral("Cannot write %1: %2").arg(AFileName, reason));
}
