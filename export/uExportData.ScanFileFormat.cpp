// The byte layout of scan files: the compressed stream, the settings
// length, the settings block and the path list. Depends on nothing but Qt
// Core, zlib and the INI reader, so the reader can be fuzzed on its own.
#include "export/uExportData.h"

#include "foundation/Common.IniFile.h"

#include <QStringDecoder>
#include <QtEndian>

#include <zlib.h>

#include <limits>
#include <optional>

namespace {

constexpr qint64 kHeaderSize = 8;    // N
constexpr qint64 kChunk = 64 * 1024; // zlib input and output steps
const char kUtf8Bom[] = "\xEF\xBB\xBF";

[[noreturn]] void Fail(const QString &AText) { throw EScanDataError(AText); }

// --- compression ------------------------------------------------------------

// A zlib stream at the best compression, written into a device.
class TZWriter {
public:
    explicit TZWriter(QIODevice &ATarget) : FTarget(ATarget), FOut(kChunk, Qt::Uninitialized)
    {
        if (deflateInit2(&FZ, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            Fail(QStringLiteral("The compressor could not be started."));
    }
    ~TZWriter() { deflateEnd(&FZ); }
    TZWriter(const TZWriter &) = delete;
    TZWriter &operator=(const TZWriter &) = delete;

    void Write(const QByteArray &AData) { Write(AData.constData(), AData.size()); }
    void Write(const char *AData, qint64 ASize)
    {
        // avail_in is 32 bits wide: feed large buffers in steps.
        while (ASize > 0) {
            const uInt step = uInt(std::min<qint64>(ASize, std::numeric_limits<uInt>::max() / 2));
            FZ.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(AData));
            FZ.avail_in = step;
            Deflate(Z_NO_FLUSH);
            AData += step;
            ASize -= step;
        }
    }
    void Finish() { Deflate(Z_FINISH); }

private:
    void Deflate(int AFlush)
    {
        int result = Z_OK;
        do {
            FZ.next_out = reinterpret_cast<Bytef *>(FOut.data());
            FZ.avail_out = uInt(FOut.size());
            result = deflate(&FZ, AFlush);
            if (result == Z_STREAM_ERROR)
                Fail(QStringLiteral("The compressor failed."));
            const qint64 produced = FOut.size() - qint64(FZ.avail_out);
            if (produced > 0 && FTarget.write(FOut.constData(), produced) != produced)
                Fail(QStringLiteral("The file could not be written: %1").arg(FTarget.errorString()));
        } while (AFlush == Z_FINISH ? result != Z_STREAM_END : FZ.avail_in > 0 || FZ.avail_out == 0);
    }

    z_stream FZ{};
    QIODevice &FTarget;
    QByteArray FOut;
};

// The whole decompressed content of one zlib stream, read from the device
// in steps so that neither a large file nor a small file that inflates
// without end is held beyond the limit.
QByteArray Inflate(QIODevice &ASource, qint64 AMaxContent)
{
    z_stream z{};
    if (inflateInit2(&z, MAX_WBITS) != Z_OK) // zlib framing only: no gzip, no raw deflate
        Fail(QStringLiteral("The decompressor could not be started."));
    struct TEnd {
        z_stream &Z;
        ~TEnd() { inflateEnd(&Z); }
    } end{z};

    QByteArray content;
    QByteArray in(kChunk, Qt::Uninitialized);
    QByteArray out(kChunk, Qt::Uninitialized);
    bool ended = false;
    while (!ended) {
        const qint64 read = ASource.read(in.data(), in.size());
        if (read < 0)
            Fail(QStringLiteral("The file could not be read: %1").arg(ASource.errorString()));
        if (read == 0)
            Fail(content.isEmpty() && z.total_in == 0 ? QStringLiteral("The file is empty.")
                                                      : QStringLiteral("The file is incomplete: it ends early."));
        z.next_in = reinterpret_cast<Bytef *>(in.data());
        z.avail_in = uInt(read);
        bool needInput = false;
        do {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            const int result = inflate(&z, Z_NO_FLUSH);
            switch (result) {
            case Z_OK:
                break;
            case Z_BUF_ERROR: // no progress possible: more input is needed
                needInput = true;
                break;
            case Z_STREAM_END:
                ended = true;
                break;
            case Z_MEM_ERROR:
                Fail(QStringLiteral("Not enough memory to read the file."));
            default: // Z_DATA_ERROR, Z_NEED_DICT, Z_STREAM_ERROR
                Fail(QStringLiteral("The file is not a scan file or is damaged."));
            }
            const qint64 produced = out.size() - qint64(z.avail_out);
            if (content.size() + produced > AMaxContent)
                Fail(QStringLiteral("The file holds more data than a scan file can (over %L1 bytes).").arg(AMaxContent));
            content.append(out.constData(), produced);
        } while (!ended && !needInput && (z.avail_in > 0 || z.avail_out == 0));
    }
    // A scan file is exactly one stream; bytes after it mean it was not
    // written as one.
    if (z.avail_in > 0 || !ASource.atEnd())
        Fail(QStringLiteral("The file is not a scan file or is damaged: it holds data after its end."));
    return content;
}

// --- text -----------------------------------------------------------------

// Text in the encoding its byte-order mark names (UTF-8 without one);
// nothing when it is not valid in that encoding.
std::optional<QString> DecodeText(const QByteArray &ABytes)
{
    const QStringConverter::Encoding encoding =
        QStringConverter::encodingForData(ABytes).value_or(QStringConverter::Utf8);
    // Stateless: a sequence cut off at the end counts as an error instead of
    // waiting for more input. The byte-order mark is dropped.
    QStringDecoder decode(encoding, QStringConverter::Flag::Stateless);
    QString text = decode(ABytes);
    // The UTF-16 decoders pass unpaired surrogates through.
    if (decode.hasError() || !text.isValidUtf16())
        return std::nullopt;
    return text;
}

void CheckSettingsBlock(const QByteArray &ABlock)
{
    // The block is UTF-8 (the byte-order mark is optional), as the settings
    // write it and as they read it back.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decode(ABlock);
    if (decode.hasError() || text.contains(QChar(0)))
        Fail(QStringLiteral("The file is damaged: its settings are not readable text."));
    // Every block the settings write starts with this section; anything
    // else is not the settings of this application.
    if (!TMemIniFile::FromBytes(ABlock).SectionExists(QStringLiteral("General")))
        Fail(QStringLiteral("The file is damaged: it holds no application settings."));
}

QStringList SplitPaths(const QByteArray &ABytes)
{
    const std::optional<QString> text = DecodeText(ABytes);
    // No file name holds a NUL; one in the list means damaged text.
    if (!text || text->contains(QChar(0)))
        Fail(QStringLiteral("The file is damaged: its file list is not readable text."));
    QStringList paths = text->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return paths;
}

} // namespace

EScanDataError::EScanDataError(const QString &AMessage) : std::runtime_error(AMessage.toStdString()) {}

// --- writing ----------------------------------------------------------------

void WriteScanData(QIODevice &ATarget, const QByteArray &ASettingsBlock, const QStringList &APaths)
{
    TZWriter z(ATarget);
    const qint64 n = qToLittleEndian<qint64>(ASettingsBlock.size());
    z.Write(reinterpret_cast<const char *>(&n), kHeaderSize);
    z.Write(ASettingsBlock);
    QByteArray lines(kUtf8Bom);
    for (const QString &path : APaths) {
        if (path.contains(QLatin1Char('\n')))
            continue; // it would read back as two paths
        lines += path.toUtf8();
        lines += '\n';
        if (lines.size() >= kChunk) {
            z.Write(lines);
            lines.clear();
        }
    }
    z.Write(lines);
    z.Finish();
}

// --- reading ----------------------------------------------------------------

TScanData ReadScanData(QIODevice &ASource, qint64 AMaxContent)
{
    QByteArray content = Inflate(ASource, AMaxContent);
    if (content.size() <= kHeaderSize)
        return {};
    const qint64 n = qFromLittleEndian<qint64>(content.constData());
    if (n <= 0)
        return {};
    if (n > content.size() - kHeaderSize)
        Fail(QStringLiteral("The file is damaged: its settings block (%1 bytes) is longer than its content.").arg(n));
    TScanData data;
    data.Settings = content.mid(kHeaderSize, n);
    CheckSettingsBlock(data.Settings);
    const QByteArray rest = content.mid(kHeaderSize + n);
    content = QByteArray(); // the whole content is no longer needed
    data.Paths = SplitPaths(rest);
    return data;
}

