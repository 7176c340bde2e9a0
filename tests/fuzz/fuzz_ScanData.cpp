// Feeds arbitrary bytes to the scan-file reader, once as a whole file and
// once as the content of a well-formed stream (mutations of compressed bytes
// rarely get past the decompressor). Whatever the reader accepts must come
// back unchanged through the writer.
#include "export/uExportData.h"

#include <QBuffer>

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

namespace {

// A lower limit than the real one keeps runs fast; the limit's code path is
// the same.
constexpr qint64 kLimit = qint64(4) << 20;

void ReadAndRewrite(const QByteArray &AFile)
{
    QBuffer source;
    source.setData(AFile);
    source.open(QIODevice::ReadOnly);
    TScanData data;
    try {
        data = ReadScanData(source, kLimit);
    } catch (const EScanDataError &) {
        return;
    }
    if (data.Settings.isEmpty())
        return;
    QBuffer copy;
    copy.open(QIODevice::ReadWrite);
    WriteScanData(copy, data.Settings, data.Paths);
    copy.seek(0);
    // Re-encoding a UTF-16 list as UTF-8 may grow it by half.
    const TScanData again = ReadScanData(copy, 2 * kLimit);
    if (again.Settings != data.Settings || again.Paths != data.Paths)
        std::abort();
}

QByteArray Compressed(const uint8_t *AData, size_t ASize)
{
    uLongf size = compressBound(uLong(ASize));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, AData, uLong(ASize), 1) != Z_OK)
        std::abort();
    out.resize(qsizetype(size));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    ReadAndRewrite(QByteArray(reinterpret_cast<const char *>(AData), qsizetype(ASize)));
    ReadAndRewrite(Compressed(AData, ASize));
    return 0;
}
