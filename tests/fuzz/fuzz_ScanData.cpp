// Feeds arbitrary bytes to the scan-file reader. Whatever it accepts must
// come back unchanged through the writer.
#include "export/uExportData.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    // A lower limit than the real one keeps runs fast; the limit's code
    // path is the same.
    constexpr qint64 kLimit = qint64(4) << 20;
    QBuffer source;
    source.setData(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    source.open(QIODevice::ReadOnly);
    TScanData data;
    try {
        data = ReadScanData(source, kLimit);
    } catch (const EScanDataError &) {
        return 0;
    }
    if (data.Settings.isEmpty())
        return 0;
    QBuffer copy;
    copy.open(QIODevice::ReadWrite);
    // Re-encoding a UTF-16 list as UTF-8 may grow it by half.
    WriteScanData(copy, data.Settings, data.Paths);
    copy.seek(0);
    const TScanData again = ReadScanData(copy, 2 * kLimit);
    if (again.Settings != data.Settings || again.Paths != data.Paths)
        std::abort();
    return 0;
}
