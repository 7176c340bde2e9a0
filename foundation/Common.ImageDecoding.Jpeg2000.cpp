/*
 * Recognizes JPEG 2000 data by its leading bytes and decodes it through OpenJPEG into a QImage, at
 * a reduced resolution when the caller needs less than the full size. DecodeJpeg2000 reads the
 * header, lets ReductionFor pick the halving steps, checks the pixel limit and only then decodes;
 * ToImage turns the components into 32-bit pixels. Failure text gathers in AOut.Reason, which the
 * library's error callback also writes. The reduction has to be set after the header is read and
 * before decoding starts.
 */
#include "foundation/Common.ImageDecoding.Jpeg2000.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <vector>

#include <openjpeg.h>

namespace {

// Begins with zero bytes, so its length cannot be found as a C string's; Jpeg2000KindOf passes 12
// itself.
const char kJp2Signature[] = "\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A";
const char kCodestreamStart[] = "\xFF\x4F\xFF\x51";

// OpenJPEG reports through callbacks; the last error is the reason given.
void NoteError(const char *AMessage, void *AReason)
{
    *static_cast<QString *>(AReason) = QString::fromLocal8Bit(AMessage).trimmed();
}
void Quiet(const char *, void *) {}

struct TCodecDeleter {
    void operator()(opj_codec_t *c) const { opj_destroy_codec(c); }
};
struct TStreamDeleter {
    void operator()(opj_stream_t *s) const { opj_stream_destroy(s); }
};
struct TImageDeleter {
    void operator()(opj_image_t *i) const { opj_image_destroy(i); }
};

// Halving steps the codestream allows (its resolution levels less one).
int AvailableReductions(opj_codec_t *ACodec)
{
    opj_codestream_info_v2_t *info = opj_get_cstr_info(ACodec);
    if (!info)
        return 0;
    // One level means no halving, the answer when the codestream gives no component details.
    int levels = 1;
    if (info->m_default_tile_info.tccp_info)
        levels = int(info->m_default_tile_info.tccp_info[0].numresolutions);
    opj_destroy_cstr_info(&info);
    return std::max(levels - 1, 0);
}

// Rounds up, as resolution levels do: 5 halved twice is (5 + 3) >> 2 = 2.
qint64 Halved(qint64 AValue, int ASteps) { return (AValue + (qint64(1) << ASteps) - 1) >> ASteps; }

// The most halving steps that still leave at least ANeeded.
int ReductionFor(QSize AFull, QSize ANeeded, int AAvailable)
{
    // An empty need counts as a request for full resolution.
    if (ANeeded.isEmpty() || ANeeded == AFull)
        return 0;
    int steps = 0;
    // Both sides must still cover the need: 4000 x 3000 for 500 x 375 passes 2000, 1000 and 500
    // wide and stops before 250, giving 3 steps if that many are available.
    while (steps < AAvailable && Halved(AFull.width(), steps + 1) >= ANeeded.width()
           && Halved(AFull.height(), steps + 1) >= ANeeded.height())
        ++steps;
    return steps;
}

// One component's sample at output position (x, y) as 0..255; components
// may be subsampled, so the position is scaled to the component's size.
struct TComponent {
    // Borrowed from the opj_image_t, which must outlive this object.
    const opj_image_comp_t *C;
    int Width;
    int Height;

    int At(int x, int y, int AOutWidth, int AOutHeight) const
    {
        const int cx = std::min(int(qint64(x) * Width / AOutWidth), Width - 1);
        const int cy = std::min(int(qint64(y) * Height / AOutHeight), Height - 1);
        qint64 v = C->data[qint64(cy) * Width + cx];
        const int precision = int(C->prec);
        // Signed samples centre on zero; at 8 bits this moves -128..127 to 0..255.
        if (C->sgnd)
            v += qint64(1) << (precision - 1);
        // Deeper samples drop their low bits (12-bit 4095 >> 4 = 255); shallower ones are
        // stretched so that their maximum becomes 255 (4-bit 7 gives 7 * 255 / 15 = 119).
        if (precision > 8)
            v >>= precision - 8;
        else if (precision < 8)
            v = v * 255 / ((qint64(1) << precision) - 1);
        return int(std::clamp<qint64>(v, 0, 255));
    }
};

int Clamp255(double AValue) { return int(std::clamp(AValue + 0.5, 0.0, 255.0)); }

bool ToImage(const opj_image_t &AImage, QImage &AOut, QString &AReason)
{
    const auto fail = [&AReason](const char *AText) {
        AReason = QString::fromLatin1(AText);
        return false;
    };
    const int count = int(AImage.numcomps);
    if (count < 1 || !AImage.comps)
        return fail("the image has no components");
    std::vector<TComponent> comps;
    for (int i = 0; i < count; ++i) {
        const opj_image_comp_t &c = AImage.comps[i];
        // The precision bounds also keep the shifts in TComponent::At valid.
        if (!c.data || c.w == 0 || c.h == 0 || c.prec < 1 || c.prec > 31)
            return fail("a component holds no picture data");
        comps.push_back({&c, int(c.w), int(c.h)});
    }
    // The first component sets the output size; At scales positions for the others.
    const int w = comps[0].Width, h = comps[0].Height;
    const bool colour = count >= 3;
    if (AImage.color_space == OPJ_CLRSPC_CMYK || AImage.color_space == OPJ_CLRSPC_EYCC)
        return fail("the colour space of the image is not supported");
    const bool ycc = colour && AImage.color_space == OPJ_CLRSPC_SYCC;
    // Two components are grey and alpha, three are colour, and from four on the fourth is alpha.
    const int alphaIndex = colour ? (count >= 4 ? 3 : -1) : (count >= 2 ? 1 : -1);
    AOut = QImage(w, h, alphaIndex >= 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (AOut.isNull())
        return fail("not enough memory for the decoded image");
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(AOut.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int r = comps[0].At(x, y, w, h), g = r, b = r;
            if (colour) {
                g = comps[1].At(x, y, w, h);
                b = comps[2].At(x, y, w, h);
            }
            if (ycc) {
                // Here g and b still hold the chroma samples, centred on 128. With luma 100 and b
                // = 228, cr is 100 and red becomes 240.
                const double cb = g - 128.0, cr = b - 128.0, luma = r;
                r = Clamp255(luma + 1.402 * cr);
                g = Clamp255(luma - 0.344136 * cb - 0.714136 * cr);
                b = Clamp255(luma + 1.772 * cb);
            }
            const int a = alphaIndex >= 0 ? comps[size_t(alphaIndex)].At(x, y, w, h) : 255;
            line[x] = qRgba(r, g, b, a);
        }
    }
    // Pixels were written with straight alpha, so premultiplying has to wait until all rows are
    // filled.
    if (alphaIndex >= 0)
        AOut = AOut.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}

} // namespace

// A head shorter than a signature does not match it.
TJpeg2000Kind Jpeg2000KindOf(const QByteArray &AHead)
{
    if (AHead.startsWith(QByteArray::fromRawData(kJp2Signature, 12)))
        return TJpeg2000Kind::File;
    if (AHead.startsWith(QByteArray::fromRawData(kCodestreamStart, 4)))
        return TJpeg2000Kind::Codestream;
    return TJpeg2000Kind::None;
}

TJpeg2000Result DecodeJpeg2000(const QString &APath, TJpeg2000Kind AKind, const TJpeg2000NeededSize &ANeeded,
                               qint64 AMaxPixels, TJpeg2000Decode &AOut)
{
    QString &reason = AOut.Reason;
    // Text already in Reason wins over the fallback, so AOut should come in fresh.
    const auto unrecognized = [&reason](const char *AFallback) {
        if (reason.isEmpty())
            reason = QString::fromLatin1(AFallback);
        return TJpeg2000Result::Unrecognized;
    };
    std::unique_ptr<opj_stream_t, TStreamDeleter> stream(
        opj_stream_create_default_file_stream(QFile::encodeName(APath).constData(), OPJ_TRUE));
    if (!stream)
        return unrecognized("the file cannot be opened");
    std::unique_ptr<opj_codec_t, TCodecDeleter> codec(
        opj_create_decompress(AKind == TJpeg2000Kind::File ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec)
        return unrecognized("the JPEG 2000 decoder could not be started");
    // Failures before this point have no library text and use the fallbacks.
    opj_set_error_handler(codec.get(), NoteError, &reason);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return unrecognized("the JPEG 2000 decoder could not be set up");

    opj_image_t *header = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &header))
        return unrecognized("invalid JPEG 2000 data");
    std::unique_ptr<opj_image_t, TImageDeleter> image(header);
    const QSize full(int(image->x1 - image->x0), int(image->y1 - image->y0));
    AOut.FullSize = full;
    if (full.isEmpty())
        return unrecognized("the image has no size");
    // Without an ANeeded function the full size is the need, which gives zero steps.
    const int steps = ReductionFor(full, ANeeded ? ANeeded(full) : full, AvailableReductions(codec.get()));
    const qint64 w = Halved(full.width(), steps), h = Halved(full.height(), steps);
    // Tested on the reduced size, before any pixels are decoded. Reason stays unset here; FullSize
    // is already filled for the caller's message.
    if (w * h > AMaxPixels)
        return TJpeg2000Result::TooLarge;
    if (steps > 0 && !opj_set_decoded_resolution_factor(codec.get(), OPJ_UINT32(steps)))
        return unrecognized("the reduced resolution cannot be decoded");
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return unrecognized("the JPEG 2000 data is damaged");
    if (!ToImage(*image, AOut.Image, reason))
        return TJpeg2000Result::Unrecognized;
    return TJpeg2000Result::Decoded;
}
