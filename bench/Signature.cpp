// quillfen-bench signature / score: the processing steps of a scan on an
// analysis surface read straight from a binary PPM (no decoding, no resize).
//
//   signature [--accuracy A] [--coefficients M] [--rotation] [--no-grey] SURFACE.ppm
//       per orientation o:  pos<TAB>o<TAB>x,y x,y ...   and   neg<TAB>o<TAB>...
//   signature --repeat N [options] SURFACE.ppm
//       signature_ms<TAB>mean milliseconds per image, one core
//   score [options] [--threshold T] A.ppm B.ppm
//       the similarity matching records when A holds the sign matrices

#include "BenchCommand.h"

#include "engine/uImageSignature.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <optional>

namespace {

// Prints the sign-matrix signature of one surface, times its computation, or scores two surfaces
// against each other. Both commands parse their options, read each PPM into an opaque image, call
// PrepareTables once and then pass every surface through Process. That order matters: BlurBitmap
// is handed only the image, so the blur kernel has to be built beforehand. Usage errors return 2
// and unreadable surfaces return 1.
struct TOptions {
    int Accuracy = 3;
    int Coefficients = -1;  // -1: the count for the surface's size
    bool Rotation = false;
    bool Grey = true;
    int Threshold = 75;
    int Repeat = 0;
    QStringList Files;
};

// Entry i of all three vectors belongs to the same orientation. All three stay empty when the
// surface is too small to process.
struct TSignature {
    std::vector<QByteArray> Blocks;
    std::vector<TCoefList> Pos, Neg;
};

// One stream for all messages keeps them in order. Its text is buffered and written out at the
// latest when the static is destroyed at normal exit.
QTextStream &Err()
{
    static QTextStream err(stderr);
    return err;
}

// The two flags say which command is parsing: an option it doesn't take falls through to the
// unknown option branch, so "score --repeat 5" is refused. The number of files is left to the
// callers to check.
std::optional<TOptions> ParseOptions(QStringList args, bool withThreshold, bool withRepeat)
{
    TOptions o;
    auto number = [&](const QString &name, int &into) {
        bool ok = false;
        // A missing value leaves ok false, just as a malformed one does.
        if (!args.isEmpty())
            into = args.takeFirst().toInt(&ok);
        if (!ok)
            Err() << name << " needs a number\n";
        return ok;
    };
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == "--accuracy") {
            if (!number(a, o.Accuracy))
                return std::nullopt;
        } else if (a == "--coefficients") {
            if (!number(a, o.Coefficients))
                return std::nullopt;
        } else if (a == "--rotation") {
            o.Rotation = true;
        } else if (a == "--no-grey") {
            o.Grey = false;
        } else if (withThreshold && a == "--threshold") {
            if (!number(a, o.Threshold))
                return std::nullopt;
        } else if (withRepeat && a == "--repeat") {
            if (!number(a, o.Repeat) || o.Repeat < 1)
                return std::nullopt;
        } else if (a.startsWith("--")) {
            Err() << "unknown option " << a << "\n";
            return std::nullopt;
        } else {
            o.Files << a;
        }
    }
    return o;
}

// Binary PPM, maxval 255, square; every pixel becomes fully opaque.
std::optional<QImage> ReadSurface(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Err() << "cannot open " << path << ": " << f.errorString() << "\n";
        return std::nullopt;
    }
    const QByteArray data = f.readAll();
    qsizetype pos = 0;
    // Skips whitespace and # comments, then returns the bytes up to the next whitespace. At the
    // end of the data it returns an empty token, which fails the number checks below.
    auto token = [&]() -> QByteArray {
        for (;;) {
            while (pos < data.size() && isspace(uchar(data[pos])))
                ++pos;
            if (pos < data.size() && data[pos] == '#') {
                while (pos < data.size() && data[pos] != '\n')
                    ++pos;
                continue;
            }
            break;
        }
        const qsizetype start = pos;
        while (pos < data.size() && !isspace(uchar(data[pos])))
            ++pos;
        return data.mid(start, pos - start);
    };
    const QByteArray magic = token();
    bool okW = false, okH = false, okM = false;
    // The declarators are evaluated left to right, which matches the header's order of width,
    // height, maxval.
    const int w = token().toInt(&okW), h = token().toInt(&okH), maxval = token().toInt(&okM);
    ++pos;  // the one whitespace byte before the pixels
    // The size is computed as qsizetype because a side of 30000 already needs 2,700,000,000 bytes,
    // too many for a 32-bit int. For a truncated header pos can be one past the end; the signed
    // difference is then negative and the file is refused. Extra bytes after the pixels are
    // accepted.
    if (magic != "P6" || !okW || !okH || !okM || maxval != 255 || w <= 0 || w != h ||
        data.size() - pos < qsizetype(w) * h * 3) {
        Err() << path << ": not a square binary PPM with maxval 255\n";
        return std::nullopt;
    }
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    const uchar *p = reinterpret_cast<const uchar *>(data.constData()) + pos;
    for (int y = 0; y < h; ++y) {
        uint32_t *row = reinterpret_cast<uint32_t *>(img.scanLine(y));
        // With alpha at 255, premultiplied and plain colours are equal, so the bytes go in
        // unscaled: 10, 20, 30 becomes 0xFF0A141E.
        for (int x = 0; x < w; ++x, p += 3)
            row[x] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return img;
}

// What a scan's processing does with a loaded surface.
TSignature Process(QImage surface, const TOptions &o, int coefficients)
{
    TSignature sig;
    // With a side of 7 or less the signature is empty: the signature command then prints no lines,
    // a timed run returns 1 and a score stays 0.
    if (surface.width() <= 7 || surface.height() <= 7)
        return sig;
    // Grey conversion and blur work in place on the by-value copy, so repeated runs over one
    // surface all start from the same pixels.
    if (o.Grey)
        ConvertToGray(surface, true);
    BlurBitmap(surface);
    const auto matrices = ComputeSignMatrices(surface, o.Rotation ? 3 : 0, coefficients);
    for (const TSignMatrix &m : matrices) {
        sig.Pos.emplace_back();
        sig.Neg.emplace_back();
        ExtractTopCoefficients(m, sig.Pos.back(), sig.Neg.back(), coefficients);
        sig.Blocks.push_back(CompressSignMatrix(m));
    }
    return sig;
}

// Returns the coefficient count of the signatures: the options', else the
// one a scan at this surface size keeps.
int PrepareTables(const TOptions &o, int surfaceSize)
{
    BuildBlurKernel(o.Accuracy);
    // An explicit 0 is kept as the count; any negative value selects the default.
    return o.Coefficients >= 0 ? o.Coefficients : WaveletCoefficientCountForImageSize(surfaceSize, 200);
}

// Drops only the trailing origin entries, which pad an unfilled list; one between other entries is
// still printed. A list of nothing but origins gives empty text.
QString ListText(const TCoefList &list)
{
    size_t filled = list.size();
    while (filled > 0 && list[filled - 1].IsOrigin())
        --filled;
    QStringList parts;
    for (size_t i = 0; i < filled; ++i)
        parts << QStringLiteral("%1,%2").arg(list[i].X).arg(list[i].Y);
    return parts.join(' ');
}

int SignatureCommand(const QStringList &args)
{
    const auto o = ParseOptions(args, false, true);
    if (!o || o->Files.size() != 1) {
        Err() << "usage: quillfen-bench signature [--accuracy A] [--coefficients M] [--rotation] [--no-grey] "
                 "[--repeat N] SURFACE.ppm\n";
        return 2;
    }
    const auto surface = ReadSurface(o->Files[0]);
    if (!surface)
        return 1;
    const int coefficients = PrepareTables(*o, surface->width());
    QTextStream out(stdout);
    if (o->Repeat > 0) {
        QElapsedTimer timer;
        timer.start();
        size_t sink = 0;
        // Reading the file and building the kernel are outside the timing. Adding up the block
        // counts uses each result and later decides the exit code.
        for (int i = 0; i < o->Repeat; ++i)
            sink += Process(*surface, *o, coefficients).Blocks.size();
        const double ms = double(timer.nsecsElapsed()) / 1e6 / o->Repeat;
        out << "signature_ms\t" << QString::number(ms, 'f', 3) << "\n";
        return sink > 0 ? 0 : 1;
    }
    const TSignature sig = Process(*surface, *o, coefficients);
    for (size_t i = 0; i < sig.Pos.size(); ++i) {
        out << "pos\t" << i << "\t" << ListText(sig.Pos[i]) << "\n";
        out << "neg\t" << i << "\t" << ListText(sig.Neg[i]) << "\n";
    }
    return 0;
}

int ScoreCommand(const QStringList &args)
{
    const auto o = ParseOptions(args, true, false);
    if (!o || o->Files.size() != 2) {
        Err() << "usage: quillfen-bench score [--accuracy A] [--coefficients M] [--rotation] [--no-grey] "
                 "[--threshold T] A.ppm B.ppm\n";
        return 2;
    }
    const auto a = ReadSurface(o->Files[0]);
    const auto b = ReadSurface(o->Files[1]);
    if (!a || !b)
        return 1;
    // A's width sets the count for both images, even if B has another size.
    const int coefficients = PrepareTables(*o, a->width());
    const TSignature sa = Process(*a, *o, coefficients), sb = Process(*b, *o, coefficients);
    // A's orientation outer, B's inner; the first score reaching the
    // threshold is the one recorded, otherwise the last one computed.
    int score = 0;
    bool reached = false;
    // Only A's matrices and B's coefficient lists enter the score. At threshold 75, scores of 40,
    // 80, 90 stop at 80, while 40, 60, 50 give 50, not the best one.
    for (size_t i = 0; i < sa.Blocks.size() && !reached; ++i) {
        const TSignMatrix matrix = DecompressSignMatrix(sa.Blocks[i]);
        for (size_t j = 0; j < sb.Pos.size() && !reached; ++j) {
            score = WaveletScore(matrix, sb.Pos[j], sb.Neg[j]);
            reached = score >= o->Threshold;
        }
    }
    QTextStream(stdout) << score << "\n";
    return 0;
}

} // namespace

QF_BENCH_COMMAND("signature", SignatureCommand);
QF_BENCH_COMMAND("score", ScoreCommand);
