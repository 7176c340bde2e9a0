#include "foundation/Common.ImageDecoding.h"

#include "foundation/Common.AppLog.h"
#include "foundation/Common.ImageDecoding.Jpeg2000.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMutex>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <csetjmp>
#include <limits>
#include <new>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include <sys/stat.h>

#include <jpeglib.h>
#include <jerror.h>
#include <libheif/heif.h>
#include <libraw/libraw.h>

// exiv2 0.27 still declares std::auto_ptr in its interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace {

// ---------------------------------------------------------------------------
// Library set-up

std::recursive_mutex gXmpLock;

void XmpLockFunction(void *data, bool lock)
{
    auto *m = static_cast<std::recursive_mutex *>(data);
    if (lock)
        m->lock();
    else
        m->unlock();
}

// The XMP toolkit is only safe across threads with a lock function, and both
// it and the allocation limit are process-wide: set them up once.
void InitialiseDecoders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(XmpLockFunction, &gXmpLock);
        Exiv2::enableBMFF(true);
        QImageReader::setAllocationLimit(QF_DECODE_ALLOCATION_LIMIT_MB);
    });
}

constexpr qint64 kMaxPixels = qint64(QF_DECODE_ALLOCATION_LIMIT_MB) * 1024 * 1024 / 4;

bool WithinAllocationLimit(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width * height <= kMaxPixels;
}

// ---------------------------------------------------------------------------
// Why the last decode of this thread failed

thread_local TDecodeError tLastError;

bool Fail(TDecodeFailure AKind, const QString &AReason)
{
    tLastError = {AKind, AReason};
    return false;
}

bool FailTooLarge(qint64 width, qint64 height)
{
    return Fail(TDecodeFailure::dfTooLarge,
                QStringLiteral("the image has %1 x %2 pixels, more than the decoding limit of %3 MB allows")
                    .arg(width)
                    .arg(height)
                    .arg(QF_DECODE_ALLOCATION_LIMIT_MB));
}

// ---------------------------------------------------------------------------
// Sizes

QSize Transposed(QSize s) { return QSize(s.height(), s.width()); }

bool SwapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

// The image rectangle fitted into the wanted one, aspect ratio kept, in
// exact integer arithmetic so that 4000 x 3000 into 128 x 128 is 128 x 96.
QSize FitInto(QSize image, int width, int height)
{
    if (width <= 0 || height <= 0 || image.isEmpty())
        return image;
    const qint64 iw = image.width(), ih = image.height();
    qint64 w, h;
    if (iw * height >= ih * width) {
        w = width;
        h = ih * width / iw;
    } else {
        h = height;
        w = iw * height / ih;
    }
    // A sliver of an image still gives a surface one pixel wide.
    return QSize(int(std::max<qint64>(w, 1)), int(std::max<qint64>(h, 1)));
}

struct TDecodeRequest {
    bool Scaled = false;
    int Width = 0;
    int Height = 0;
    int Orientation = 0;

    // The smallest image, in stored orientation, a decoder must deliver for
    // this request: the final size when scaled decoding is allowed and the
    // image is to shrink, otherwise the stored size itself.
    QSize NeededStoredSize(QSize stored, int orientation) const
    {
        if (!Scaled || Width <= 0 || Height <= 0)
            return stored;
        const bool swap = SwapsAxes(orientation);
        const QSize upright = swap ? Transposed(stored) : stored;
        const QSize fitted = FitInto(upright, Width, Height);
        const QSize needed = swap ? Transposed(fitted) : fitted;
        return needed.boundedTo(stored);
    }
};

// ---------------------------------------------------------------------------
// JPEG through libjpeg-turbo

struct TJpegErrorManager {
    jpeg_error_mgr Pub;
    jmp_buf Jump;
    bool Truncated;
};

void JpegErrorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<TJpegErrorManager *>(cinfo->err)->Jump, 1);
}

void JpegEmitMessage(j_common_ptr cinfo, int level)
{
    // Data that ends inside the image gives a half-grey picture: treat it as
    // unreadable rather than let it take part in comparisons. (A missing end
    // marker alone is mended before decoding, see AppendEndMarker.)
    const int code = cinfo->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        reinterpret_cast<TJpegErrorManager *>(cinfo->err)->Truncated = true;
}

// A scan decodes thousands of files on each worker. Fresh blocks of several
// megabytes per file cost page faults and address-space locking that every
// worker contends for, so each thread keeps its compressed-file buffer and
// its reduced-decode surface from one file to the next. Blocks beyond this
// size are given back after use, so one huge file does not stay resident.
constexpr qsizetype kScratchKeepBytes = 32 * 1024 * 1024;

QByteArray &ScratchFileBuffer()
{
    thread_local QByteArray buffer;
    return buffer;
}

struct TScratchSurface {
    std::unique_ptr<uchar[]> Bits;
    size_t Capacity = 0;

    uchar *Reserve(size_t bytes)
    {
        if (bytes > Capacity) {
            Bits.reset(new (std::nothrow) uchar[bytes]);
            Capacity = Bits ? bytes : 0;
        }
        return Bits.get();
    }
    void Trim()
    {
        if (Capacity > size_t(kScratchKeepBytes)) {
            Bits.reset();
            Capacity = 0;
        }
    }
};

TScratchSurface &ScratchSurface()
{
    thread_local TScratchSurface surface;
    return surface;
}

// Gives the scratch blocks back when they grew beyond what is worth keeping.
struct TScratchTrim {
    ~TScratchTrim()
    {
        QByteArray &buffer = ScratchFileBuffer();
        if (buffer.capacity() > kScratchKeepBytes)
            buffer = QByteArray();
        ScratchSurface().Trim();
    }
};

// Files up to this size are read whole into the thread's buffer (the fast
// path for every real photo); larger ones are decoded from the file in
// chunks, so that the memory a decode takes does not grow with the file.
constexpr qint64 kWholeReadMaxBytes = kScratchKeepBytes;
constexpr size_t kStreamChunkBytes = 256 * 1024;

// libjpeg's own working memory (the coefficient arrays of progressive
// images) is bounded like the decoded picture.
constexpr long kJpegWorkingMemoryBytes = long(QF_DECODE_ALLOCATION_LIMIT_MB) * 1024 * 1024;

// A libjpeg data source reading the file in chunks. Like the whole-file path
// it supplies one end marker when the file ends without one; data that ends
// inside the image still runs into it and is reported as truncated.
struct TJpegFileSource {
    jpeg_source_mgr Pub;
    QFile *File;
    JOCTET *Chunk;
    bool EndSupplied;
    bool ReadFailed;
};

const JOCTET kEndMarker[2] = {0xFF, JPEG_EOI};

void StreamInit(j_decompress_ptr) {}
void StreamTerm(j_decompress_ptr) {}

boolean StreamFill(j_decompress_ptr cinfo)
{
    auto *src = reinterpret_cast<TJpegFileSource *>(cinfo->src);
    const qint64 n = src->File->read(reinterpret_cast<char *>(src->Chunk), qint64(kStreamChunkBytes));
    if (n > 0) {
        src->Pub.next_input_byte = src->Chunk;
        src->Pub.bytes_in_buffer = size_t(n);
        return TRUE;
    }
    if (n < 0)
        src->ReadFailed = true;
    if (src->EndSupplied || n < 0)
        WARNMS(cinfo, JWRN_JPEG_EOF);
    src->EndSupplied = true;
    src->Pub.next_input_byte = kEndMarker;
    src->Pub.bytes_in_buffer = 2;
    return TRUE;
}

void StreamSkip(j_decompress_ptr cinfo, long count)
{
    auto *src = reinterpret_cast<TJpegFileSource *>(cinfo->src);
    if (count <= 0)
        return;
    if (size_t(count) <= src->Pub.bytes_in_buffer) {
        src->Pub.next_input_byte += count;
        src->Pub.bytes_in_buffer -= size_t(count);
        return;
    }
    const qint64 beyond = qint64(count) - qint64(src->Pub.bytes_in_buffer);
    src->Pub.bytes_in_buffer = 0;
    // Skipping past the end leaves nothing to read: the next fill ends it.
    src->File->seek(std::min(src->File->pos() + beyond, src->File->size()));
}

void InitJpegFileSource(TJpegFileSource &ASource, QFile &AFile, JOCTET *AChunk)
{
    ASource.Pub.init_source = StreamInit;
    ASource.Pub.fill_input_buffer = StreamFill;
    ASource.Pub.skip_input_data = StreamSkip;
    ASource.Pub.resync_to_restart = jpeg_resync_to_restart;
    ASource.Pub.term_source = StreamTerm;
    ASource.Pub.next_input_byte = nullptr;
    ASource.Pub.bytes_in_buffer = 0;
    ASource.File = &AFile;
    ASource.Chunk = AChunk;
    ASource.EndSupplied = false;
    ASource.ReadFailed = false;
}

// Many cameras and editors leave off the final end marker, or put other data
// after it. Ending the buffer with one lets complete image data decode
// without a warning, while data cut inside the image still runs into it.
void AppendEndMarker(QByteArray &data)
{
    if (!data.endsWith("\xFF\xD9"))
        data.append("\xFF\xD9", 2);
}

// The whole file into the thread's reused buffer, room for the end marker
// included, so that neither read nor marker needs a new block.
bool ReadJpegData(QFile &file, QByteArray &data)
{
    const qint64 size = file.size();
    if (size <= 0 || size > std::numeric_limits<qsizetype>::max() - 2) {
        data = file.readAll();
        AppendEndMarker(data);
        return true;
    }
    const qsizetype needed = qsizetype(size) + 2;
    if (data.capacity() < needed) // with room, so slightly larger files reuse it too
        data.reserve(needed + std::min<qsizetype>(needed / 2, kScratchKeepBytes));
    data.resize(needed);
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(data.data() + got, size - got);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    data.resize(qsizetype(got));
    // The file grew while being read (still being copied in): take what
    // came meanwhile, but no more than the whole-read limit, so that a file
    // growing without end cannot take the memory with it.
    if (got == size && !file.atEnd())
        data.append(file.read(kWholeReadMaxBytes));
    AppendEndMarker(data);
    return true;
}

void CmykRowToArgb(const JSAMPLE *in, QRgb *out, JDIMENSION width, bool adobeInverted)
{
    for (JDIMENSION x = 0; x < width; ++x, in += 4) {
        int c = in[0], m = in[1], y = in[2], k = in[3];
        if (!adobeInverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

// The reason of a libjpeg error, recorded for the caller.
void NoteJpegError(j_common_ptr cinfo)
{
    if (cinfo->err->msg_code == JERR_NO_BACKING_STORE) {
        Fail(TDecodeFailure::dfTooLarge, QStringLiteral("decoding the image needs more than %1 MB of memory")
                                             .arg(QF_DECODE_ALLOCATION_LIMIT_MB));
        return;
    }
    char text[JMSG_LENGTH_MAX] = {0};
    cinfo->err->format_message(cinfo, text);
    Fail(TDecodeFailure::dfUnrecognized, QString::fromLocal8Bit(text));
}

// Decodes to at least the size the request needs, using DCT-domain scaling
// when it may shrink. The data comes from memory (data) or from a file
// source (stream). No C++ object with a destructor may live in this frame
// across the setjmp.
bool DecodeJpeg(const QByteArray *data, jpeg_source_mgr *stream, const TDecodeRequest &req, QImage &out,
                QSize &fullSize)
{
    jpeg_decompress_struct cinfo;
    TJpegErrorManager err;
    cinfo.err = jpeg_std_error(&err.Pub);
    err.Pub.error_exit = JpegErrorExit;
    err.Pub.emit_message = JpegEmitMessage;
    err.Truncated = false;
    if (setjmp(err.Jump)) {
        NoteJpegError(reinterpret_cast<j_common_ptr>(&cinfo));
        jpeg_destroy_decompress(&cinfo);
        out = QImage();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kJpegWorkingMemoryBytes;
    if (stream)
        cinfo.src = stream;
    else
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data->constData()), (unsigned long)data->size());
    jpeg_read_header(&cinfo, TRUE);
    fullSize = QSize(int(cinfo.image_width), int(cinfo.image_height));

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    const QSize neededStored =
        req.NeededStoredSize(QSize(int(cinfo.image_width), int(cinfo.image_height)), req.Orientation);
    if (neededStored.width() > 0 && neededStored.height() > 0) {
        // Smallest scale M/8 that still covers the needed size.
        for (unsigned m = 1; m <= 8; ++m) {
            const qint64 w = (qint64(cinfo.image_width) * m + 7) / 8;
            const qint64 h = (qint64(cinfo.image_height) * m + 7) / 8;
            if (w >= neededStored.width() && h >= neededStored.height()) {
                cinfo.scale_num = m;
                cinfo.scale_denom = 8;
                break;
            }
        }
    }
    jpeg_calc_output_dimensions(&cinfo);
    if (!WithinAllocationLimit(cinfo.output_width, cinfo.output_height)) {
        FailTooLarge(cinfo.output_width, cinfo.output_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    {
        // The surface lives in the thread's scratch block; LoadImageFile
        // copies it out should it be handed on unchanged.
        const size_t stride = size_t(cinfo.output_width) * 4;
        uchar *bits = ScratchSurface().Reserve(stride * cinfo.output_height);
        out = bits ? QImage(bits, int(cinfo.output_width), int(cinfo.output_height), qsizetype(stride),
                            QImage::Format_ARGB32_Premultiplied)
                   : QImage();
    }
    if (out.isNull()) {
        FailTooLarge(cinfo.output_width, cinfo.output_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    JSAMPARRAY cmykRow =
        cmyk ? (*cinfo.mem->alloc_sarray)((j_common_ptr)&cinfo, JPOOL_IMAGE, cinfo.output_width * 4, 1) : nullptr;
    while (cinfo.output_scanline < cinfo.output_height && !err.Truncated) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(int(cinfo.output_scanline)));
        if (cmyk) {
            jpeg_read_scanlines(&cinfo, cmykRow, 1);
            CmykRowToArgb(cmykRow[0], line, cinfo.output_width, cinfo.saw_Adobe_marker);
        } else {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(line);
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
    }
    const bool complete = !err.Truncated;
    if (complete)
        jpeg_finish_decompress(&cinfo);
    else
        jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (!complete) {
        out = QImage();
        Fail(TDecodeFailure::dfUnrecognized, QStringLiteral("the image data ends before the image does"));
    }
    return complete;
}

bool IsJpegData(const QByteArray &head)
{
    return head.size() >= 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF;
}

// ---------------------------------------------------------------------------
// HEIC / HEIF / AVIF through libheif (applies its own rotation and mirroring)

bool DecodeHeif(const QString &path, QImage &out, QSize &fullSize)
{
    std::unique_ptr<heif_context, decltype(&heif_context_free)> ctx(heif_context_alloc(), heif_context_free);
    if (!ctx)
        return Fail(TDecodeFailure::dfUnrecognized, QStringLiteral("the HEIF decoder could not be started"));
    const auto failed = [](const heif_error &e) {
        return Fail(TDecodeFailure::dfUnrecognized, QString::fromUtf8(e.message ? e.message : "invalid HEIF data"));
    };
    if (const heif_error e = heif_context_read_from_file(ctx.get(), QFile::encodeName(path).constData(), nullptr);
        e.code != heif_error_Ok)
        return failed(e);
    heif_image_handle *rawHandle = nullptr;
    if (const heif_error e = heif_context_get_primary_image_handle(ctx.get(), &rawHandle); e.code != heif_error_Ok)
        return failed(e);
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle,
                                                                                      heif_image_handle_release);
    if (!WithinAllocationLimit(heif_image_handle_get_width(rawHandle), heif_image_handle_get_height(rawHandle)))
        return FailTooLarge(heif_image_handle_get_width(rawHandle), heif_image_handle_get_height(rawHandle));
    const bool alpha = heif_image_handle_has_alpha_channel(rawHandle);
    heif_image *rawImage = nullptr;
    if (const heif_error e = heif_decode_image(rawHandle, &rawImage, heif_colorspace_RGB,
                                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                               nullptr);
        e.code != heif_error_Ok)
        return failed(e);
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(rawImage, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(rawImage, heif_channel_interleaved);
    const int h = heif_image_get_height(rawImage, heif_channel_interleaved);
    if (!pixels || w <= 0 || h <= 0)
        return false;
    const QImage::Format format = !alpha ? QImage::Format_RGB888
                                  : heif_image_handle_is_premultiplied_alpha(rawHandle)
                                      ? QImage::Format_RGBA8888_Premultiplied
                                      : QImage::Format_RGBA8888;
    out = QImage(pixels, w, h, stride, format).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    fullSize = out.size();
    return !out.isNull();
}

bool IsHeifData(const QByteArray &head)
{
    return head.size() >= 12 &&
           heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size())) !=
               heif_filetype_no;
}

// ---------------------------------------------------------------------------
// Camera RAW through LibRaw: the picture is developed from the sensor data,
// never taken from the embedded preview.

const QStringList &RawExtensions()
{
    static const QStringList list = {"3fr", "ari", "arw", "bay", "cap", "cr2", "cr3", "crw", "dcr", "dcs",
                                     "dng", "drf", "eip", "erf", "fff", "iiq", "k25", "kdc", "mef", "mos",
                                     "mrw", "nef", "nrw", "orf", "pef", "ptx", "pxn", "raf", "raw", "rw2",
                                     "rwl", "sr2", "srf", "srw", "x3f"};
    return list;
}

const QStringList &Jpeg2000Extensions()
{
    static const QStringList list = {"jp2", "j2k", "j2c", "jpc", "jpf"};
    return list;
}

// Sigma's X3F needs a part LibRaw is often built without.
bool RawExtensionDecodable(const QString &ext)
{
    if (ext == QLatin1String("x3f"))
        return (libraw_capabilities() & LIBRAW_CAPS_X3FTOOLS) != 0;
    return RawExtensions().contains(ext);
}

const QStringList &HeifExtensions()
{
    static const QStringList list = {"heic", "heif", "hif", "avif"};
    return list;
}

bool DecodeRaw(const QString &path, const TDecodeRequest &req, QImage &out, QSize &fullSize)
{
    auto raw = std::make_unique<LibRaw>(); // large: keep it off the stack
    if (const int rc = raw->open_file(QFile::encodeName(path).constData()); rc != LIBRAW_SUCCESS)
        return Fail(TDecodeFailure::dfUnrecognized, QString::fromUtf8(libraw_strerror(rc)));
    const auto &sizes = raw->imgdata.sizes;
    if (!WithinAllocationLimit(sizes.width, sizes.height))
        return FailTooLarge(sizes.width, sizes.height);
    // LibRaw's flip: 5 and 6 turn by a quarter.
    const bool swap = sizes.flip == 5 || sizes.flip == 6;
    const QSize stored(sizes.width, sizes.height);
    const QSize needed = req.NeededStoredSize(stored, swap ? 6 : 1);
    fullSize = swap ? Transposed(stored) : stored;
    raw->imgdata.params.half_size =
        (needed.width() * 2 <= stored.width() && needed.height() * 2 <= stored.height()) ? 1 : 0;
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.output_bps = 8;
    int rc = raw->unpack();
    if (rc == LIBRAW_SUCCESS)
        rc = raw->dcraw_process();
    if (rc != LIBRAW_SUCCESS)
        return Fail(TDecodeFailure::dfUnrecognized, QString::fromUtf8(libraw_strerror(rc)));
    libraw_processed_image_t *image = raw->dcraw_make_mem_image(&rc);
    if (!image)
        return Fail(TDecodeFailure::dfUnrecognized, QString::fromUtf8(libraw_strerror(rc)));
    std::unique_ptr<libraw_processed_image_t, decltype(&LibRaw::dcraw_clear_mem)> guard(image,
                                                                                         LibRaw::dcraw_clear_mem);
    if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 || (image->colors != 3 && image->colors != 1))
        return false;
    const QImage::Format format = image->colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
    out = QImage(image->data, image->width, image->height, image->width * image->colors, format)
              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return !out.isNull();
}

// ---------------------------------------------------------------------------
// JPEG 2000 through OpenJPEG, reduced by whole resolution levels

bool DecodeJpeg2000File(const QString &path, TJpeg2000Kind kind, const TDecodeRequest &req, QImage &out,
                        QSize &fullSize)
{
    TJpeg2000Decode result;
    const auto needed = [&req](QSize stored) { return req.NeededStoredSize(stored, req.Orientation); };
    switch (DecodeJpeg2000(path, kind, needed, kMaxPixels, result)) {
    case TJpeg2000Result::Decoded:
        out = result.Image;
        fullSize = result.FullSize;
        return true;
    case TJpeg2000Result::TooLarge:
        return FailTooLarge(result.FullSize.width(), result.FullSize.height());
    case TJpeg2000Result::Unrecognized:
        break;
    }
    return Fail(TDecodeFailure::dfUnrecognized, result.Reason);
}

// ---------------------------------------------------------------------------
// Everything else through Qt's image plugins

bool DecodeWithQt(const QString &path, const TDecodeRequest &req, QImage &out, QSize &fullSize)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // The orientation comes from our own metadata reading, applied once.
    reader.setAutoTransform(false);
    const QSize stored = reader.size();
    if (stored.isValid()) {
        const QSize needed = req.NeededStoredSize(stored, req.Orientation);
        if (needed.width() < stored.width() && needed.height() < stored.height())
            reader.setScaledSize(needed);
    }
    out = reader.read();
    fullSize = stored.isValid() ? stored : out.size();
    if (!out.isNull())
        return true;
    // Qt refuses images beyond its allocation limit with a warning on
    // standard error only; the log must say so too.
    if (stored.isValid() && !WithinAllocationLimit(stored.width(), stored.height()))
        return FailTooLarge(stored.width(), stored.height());
    return Fail(TDecodeFailure::dfUnrecognized, reader.errorString());
}

// ---------------------------------------------------------------------------
// Metadata texts

struct TMetadataEntry {
    const char *Name;
    std::initializer_list<const char *> Tags;
};

const TMetadataEntry kMetadataEntries[] = {
    {"Artist", {"artist"}},
    {"Authors", {"creator"}},
    {"Capture time", {"createdate", "datecreated"}},
    {"Copyright", {"rights"}},
    {"Device make", {"make"}},
    {"Device model", {"model"}},
    {"Description", {"description"}},
    {"Title", {"title", "description"}},
    {"Keywords", {"subject", "lastkeywordxmp"}},
    {"Orientation", {"orientation"}},
    // What the search filter's "comment", "location" and "subject" look
    // for: the camera's and Windows' comments; the IPTC location and the
    // sublocation and city a photo manager fills in; the subject terms.
    {"Comments", {"usercomment", "xpcomment"}},
    {"Location", {"location", "sublocation", "city"}},
    {"Subject", {"subject", "xpsubject"}},
};

// EXIF and IPTC fields under the names their XMP counterparts carry, so a
// camera file without XMP fills the same entries.
const std::pair<const char *, const char *> kTagAliases[] = {
    {"Exif.Image.ImageDescription", "description"}, {"Exif.Image.Copyright", "rights"},
    {"Exif.Photo.DateTimeOriginal", "datecreated"}, {"Xmp.exif.DateTimeOriginal", "datecreated"},
    {"Iptc.Application2.Keywords", "subject"},      {"Iptc.Application2.ObjectName", "title"},
    {"Iptc.Application2.Caption", "description"},   {"Iptc.Application2.Byline", "creator"},
    {"Iptc.Application2.Copyright", "rights"},      {"Iptc.Application2.SubLocation", "sublocation"},
    {"Iptc.Application2.City", "city"},
};

QString AliasOf(const std::string &key)
{
    for (const auto &[from, to] : kTagAliases)
        if (key == from)
            return QString::fromLatin1(to);
    return {};
}

// True when value already stands in stored as one or more whole items of
// its ", "-joined list ("ab" is not a repeat of "a").
bool HoldsWholeValue(const QString &stored, const QString &value)
{
    return (QStringLiteral(", ") + stored + QStringLiteral(", "))
        .contains(QStringLiteral(", ") + value + QStringLiteral(", "));
}

// Adds a tag's value, given as its items (one for a text, several for a
// list), to every entry the tag fills. Items already listed as whole values
// are not repeated, so a keyword under two tags appears once.
void AddMetadataText(TExifDictionary &dict, const QString &tagName, const QStringList &items)
{
    const QString text = items.join(QStringLiteral(", "));
    if (text.isEmpty())
        return;
    for (const TMetadataEntry &entry : kMetadataEntries) {
        for (const char *tag : entry.Tags) {
            if (tagName.compare(QLatin1String(tag), Qt::CaseInsensitive) != 0)
                continue;
            const QString name = QString::fromLatin1(entry.Name);
            auto found = dict.find(name);
            if (found == dict.end())
                dict.insert(name, text);
            else
                for (const QString &item : items)
                    if (!HoldsWholeValue(found.value(), item))
                        found.value() += QStringLiteral(", ") + item;
            break;
        }
    }
}

QString Utf8(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())).trimmed(); }

QStringList XmpValueItems(const Exiv2::Value &value)
{
    switch (value.typeId()) {
    case Exiv2::xmpBag:
    case Exiv2::xmpSeq:
    case Exiv2::xmpAlt: {
        QStringList items;
        for (long i = 0; i < value.count(); ++i) {
            const QString item = Utf8(value.toString(i));
            if (!item.isEmpty())
                items << item;
        }
        return items;
    }
    case Exiv2::langAlt: {
        const auto &alt = static_cast<const Exiv2::LangAltValue &>(value);
        const auto def = alt.value_.find("x-default");
        if (def != alt.value_.end())
            return {Utf8(def->second)};
        return alt.value_.empty() ? QStringList() : QStringList{Utf8(alt.value_.begin()->second)};
    }
    default:
        return {Utf8(value.toString())};
    }
}

// An EXIF value as text. A comment carries its character set in front
// ("charset=Ascii ..."), and Windows keeps its texts as UCS-2 bytes; both
// come back as the text the user wrote.
QString ExifText(const Exiv2::Exifdatum &d)
{
    if (d.typeId() == Exiv2::comment)
        return Utf8(static_cast<const Exiv2::CommentValue &>(d.value()).comment());
    if (d.groupName() == "Image" && d.tagName().rfind("XP", 0) == 0)
        return Utf8(d.print());
    return Utf8(d.toString());
}

void CollectMetadata(Exiv2::Image &image, TExifDictionary &dict)
{
    image.readMetadata();
    for (const Exiv2::Exifdatum &d : image.exifData()) {
        // IFD0 and the Exif IFD only: the thumbnail's and maker notes' own
        // "Orientation" or "Model" must not mix in.
        const std::string group = d.groupName();
        if (group != "Image" && group != "Photo")
            continue;
        const QString alias = AliasOf(d.key());
        AddMetadataText(dict, alias.isEmpty() ? QString::fromStdString(d.tagName()) : alias, {ExifText(d)});
    }
    for (const Exiv2::Iptcdatum &d : image.iptcData()) {
        const QString alias = AliasOf(d.key());
        if (!alias.isEmpty())
            AddMetadataText(dict, alias, {Utf8(d.toString())});
    }
    for (const Exiv2::Xmpdatum &d : image.xmpData()) {
        const QString alias = AliasOf(d.key());
        AddMetadataText(dict, alias.isEmpty() ? QString::fromStdString(d.tagName()) : alias,
                        XmpValueItems(d.value()));
    }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void ReadMetadataFromMemory(const QByteArray &data, TExifDictionary &dict)
{
    if (!dict.isEmpty() || data.isEmpty())
        return;
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(data.constData()),
                                               long(data.size()));
        if (image.get())
            CollectMetadata(*image, dict);
    } catch (const std::exception &) {
        // No readable metadata: the picture itself may still decode.
    }
}
#pragma GCC diagnostic pop

int OrientationOf(const TExifDictionary &dict)
{
    bool ok = false;
    const int value = dict.value(QStringLiteral("Orientation")).toInt(&ok);
    return ok ? value : 0;
}

QString ExtensionOf(const QString &fileName) { return QFileInfo(fileName).suffix().toLower(); }

enum class TDecoder { Jpeg, Jpeg2000, Heif, Raw, Qt };

TDecoder ChooseDecoder(const QString &path, const QByteArray &head)
{
    // Content beats the name: a JPEG saved as .cr2 is still a JPEG.
    if (IsJpegData(head))
        return TDecoder::Jpeg;
    if (Jpeg2000KindOf(head) != TJpeg2000Kind::None)
        return TDecoder::Jpeg2000;
    if (RawExtensions().contains(ExtensionOf(path)))
        return TDecoder::Raw;
    if (IsHeifData(head))
        return TDecoder::Heif;
    return TDecoder::Qt;
}

} // namespace

// ---------------------------------------------------------------------------

void ApplyExifOrientation(QImage &ASurface, int AOrientation)
{
    // In Qt's y-down coordinates a positive angle turns clockwise.
    auto turned = [&](qreal degrees) { return ASurface.transformed(QTransform().rotate(degrees)); };
    switch (AOrientation) {
    case 2: ASurface = ASurface.mirrored(true, false); break;
    case 3: ASurface = ASurface.mirrored(true, true); break;
    case 4: ASurface = ASurface.mirrored(false, true); break;
    case 5: ASurface = turned(90).mirrored(true, false); break;
    case 6: ASurface = turned(90); break;
    case 7: ASurface = turned(-90).mirrored(true, false); break;
    case 8: ASurface = turned(-90); break;
    default: break;
    }
}

void ReadImageMetadata(const QString &APath, TExifDictionary &AExif)
{
    if (!AExif.isEmpty())
        return;
    InitialiseDecoders();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(APath).toStdString());
        if (image.get())
            CollectMetadata(*image, AExif);
    } catch (const std::exception &) {
        // Files without a metadata format exiv2 knows simply have no texts.
    }
#pragma GCC diagnostic pop
}

bool LoadImageFile(const QString &APath, bool AScaled, QImage &ATarget, TExifDictionary *AExif, int AWidth,
                   int AHeight)
{
    InitialiseDecoders();
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(TDecodeFailure::dfUnreadable, file.errorString());
    const QByteArray head = file.peek(64);
    const TDecoder decoder = ChooseDecoder(APath, head);

    TExifDictionary local;
    TExifDictionary &meta = AExif ? *AExif : local;
    TScratchTrim trim;
    QByteArray &jpegData = ScratchFileBuffer();
    const bool streamed = decoder == TDecoder::Jpeg && file.size() > kWholeReadMaxBytes;
    if (streamed) {
        ReadImageMetadata(APath, meta);
    } else if (decoder == TDecoder::Jpeg) {
        if (!ReadJpegData(file, jpegData))
            return Fail(TDecodeFailure::dfUnreadable, file.errorString());
        ReadMetadataFromMemory(jpegData, meta);
    } else {
        file.close();
        ReadImageMetadata(APath, meta);
    }

    TDecodeRequest req;
    req.Scaled = AScaled;
    req.Width = AWidth;
    req.Height = AHeight;
    req.Orientation = OrientationOf(meta);

    QImage image;
    QSize fullSize;       // the whole image's size, oriented as the decoder delivers it
    bool upright = false; // the decoder turned it already
    switch (decoder) {
    case TDecoder::Jpeg:
        if (streamed) {
            std::unique_ptr<JOCTET[]> chunk(new JOCTET[kStreamChunkBytes]);
            TJpegFileSource source;
            InitJpegFileSource(source, file, chunk.get());
            const bool decoded = DecodeJpeg(nullptr, &source.Pub, req, image, fullSize);
            if (source.ReadFailed)
                return Fail(TDecodeFailure::dfUnreadable, file.errorString());
            if (!decoded)
                return false;
        } else if (!DecodeJpeg(&jpegData, nullptr, req, image, fullSize)) {
            return false;
        }
        break;
    case TDecoder::Jpeg2000:
        if (!DecodeJpeg2000File(APath, Jpeg2000KindOf(head), req, image, fullSize))
            return false;
        break;
    case TDecoder::Heif:
        if (!DecodeHeif(APath, image, fullSize))
            return false;
        upright = true;
        break;
    case TDecoder::Raw:
        if (!DecodeRaw(APath, req, image, fullSize))
            return false;
        upright = true;
        break;
    case TDecoder::Qt:
        if (!DecodeWithQt(APath, req, image, fullSize))
            return false;
        break;
    }

    if (!upright && req.Orientation > 0) {
        ApplyExifOrientation(image, req.Orientation);
        if (SwapsAxes(req.Orientation))
            fullSize = Transposed(fullSize);
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The size comes from the whole image: a reduced decode rounds its sides
    // and would skew the proportions by a pixel.
    const QSize fitted = FitInto(fullSize, AWidth, AHeight);
    if (fitted != image.size())
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull())
        return Fail(TDecodeFailure::dfTooLarge, QStringLiteral("not enough memory for the decoded image"));
    if (image.constBits() == ScratchSurface().Bits.get())
        image = image.copy(); // still the thread's scratch block
    ATarget = image;
    return true;
}

bool IsThreadSafeCodec(const QString &AFileName)
{
    // Decoders we drive ourselves and Qt's own plugins keep no shared state;
    // plugins from elsewhere are not known to, so they run one at a time.
    static const QStringList safe = {"bmp", "dib", "gif",  "ico", "cur",  "icns", "jfif", "jpg",  "jpeg", "jpe",
                                     "mng", "pbm", "pgm",  "ppm", "pnm",  "png",  "tga",  "tif",  "tiff", "wbmp",
                                     "webp", "xbm", "xpm", "svg", "svgz"};
    const QString ext = ExtensionOf(AFileName);
    return safe.contains(ext) || RawExtensions().contains(ext) || HeifExtensions().contains(ext)
        || Jpeg2000Extensions().contains(ext);
}

TDecodeError LastDecodeError() { return tLastError; }

void ClearLastDecodeError() { tLastError = {}; }

namespace {

// A path that is no regular file: gone, or something that cannot be read
// as one.
bool FailNotAFile(const QString &AFileName)
{
    struct stat st {};
    if (::stat(QFile::encodeName(AFileName).constData(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return Fail(TDecodeFailure::dfMissing, QString::fromLocal8Bit(std::strerror(error)));
        return Fail(TDecodeFailure::dfUnreadable, QString::fromLocal8Bit(std::strerror(error)));
    }
    return Fail(TDecodeFailure::dfUnreadable,
                QString::fromLocal8Bit(std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL)));
}

} // namespace

bool DecodeImage(const QString &AFileName, int AWidth, int AHeight, bool AScaled, QImage &ATarget,
                 TExifDictionary *AExif)
{
    ClearLastDecodeError();
    if (!QFileInfo(AFileName).isFile())
        return FailNotAFile(AFileName);
    try {
        bool loaded;
        if (IsThreadSafeCodec(AFileName)) {
            loaded = LoadImageFile(AFileName, AScaled, ATarget, AExif, AWidth, AHeight);
        } else {
            static QMutex serial;
            QMutexLocker lock(&serial);
            AppLog().WriteLog(QStringLiteral("Using thread-safe protection for non-thread safe codec: ") + AFileName,
                              ltInfo);
            loaded = LoadImageFile(AFileName, AScaled, ATarget, AExif, AWidth, AHeight);
        }
        if (loaded)
            ClearLastDecodeError();
        else if (tLastError.Kind == TDecodeFailure::dfNone)
            Fail(TDecodeFailure::dfUnrecognized, QString());
        return loaded;
    } catch (const std::exception &e) {
        Fail(TDecodeFailure::dfUnrecognized, QString::fromLocal8Bit(e.what()));
        AppLog().WriteLogException(QStringLiteral("Failed to decode image ") + AFileName, e);
    } catch (...) {
        Fail(TDecodeFailure::dfUnrecognized, QString());
        AppLog().WriteLog(QStringLiteral("Failed to decode image ") + AFileName, ltError);
    }
    return false;
}

bool IsCodecAvailable(const QString &AExtension)
{
    const QString ext = AExtension.toLower();
    if (RawExtensions().contains(ext))
        return RawExtensionDecodable(ext);
    if (Jpeg2000Extensions().contains(ext))
        return true;
    if (ext == QLatin1String("avif"))
        return heif_have_decoder_for_format(heif_compression_AV1);
    if (HeifExtensions().contains(ext))
        return heif_have_decoder_for_format(heif_compression_HEVC);
    return false;
}

QStringList GetPlatformImageExtensions()
{
    // Qt's TGA plugin reads only uncompressed files that carry the TGA 2.0
    // footer; files from most tools (without it, or run-length encoded)
    // would be counted as scanned and never decode.
    static const QStringList partial = {"tga"};
    QStringList result;
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString ext = QString::fromLatin1(format).toLower();
        if (!partial.contains(ext))
            result << ext;
    }
    return result;
}

bool GetFileIcon(const QString &AFileName, QImage &ABitmap)
{
    // Icons need a GUI application; a headless process has none to offer.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(AFileName);
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(mime.genericIconName());
    const int side = std::max(ABitmap.width(), ABitmap.height());
    if (icon.isNull() || side <= 0)
        return false;
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    {
        QPainter painter(&square);
        icon.paint(&painter, QRect(0, 0, side, side));
    }
    ABitmap = square;
    return true;
}
