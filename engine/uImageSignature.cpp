#include "engine/uImageSignature.h"

#include "foundation/Common.AppLog.h"
#include "foundation/Common.ImageDecoding.h"

#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

TBlurKernel BlurKernel = MakeBlurKernel(3.0);
double DctTable[9][32];

namespace {

// Halves go to the even neighbour (the default rounding mode); std::round
// would send them away from zero and change which coefficients are kept.
inline double RoundHalfEven(double x) { return std::nearbyint(x); }

inline uint32_t *PixelRow(QImage &s, int y) { return reinterpret_cast<uint32_t *>(s.scanLine(y)); }
inline const uint32_t *PixelRow(const QImage &s, int y)
{
    return reinterpret_cast<const uint32_t *>(s.constScanLine(y));
}

void EnsureSurfaceFormat(QImage &s)
{
    if (s.format() != QImage::Format_ARGB32_Premultiplied)
        s.convertTo(QImage::Format_ARGB32_Premultiplied);
}

QImage InSurfaceFormat(const QImage &s)
{
    return s.format() == QImage::Format_ARGB32_Premultiplied ? s
                                                             : s.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

inline uint8_t ClampChannel(double s)
{
    if (s < 0)
        return 0;
    if (s >= 255)
        return 255;
    return uint8_t(s);
}

// Two doubles side by side (one SSE2 register). Each lane does exactly the
// IEEE operations the scalar code would do on its element, so results are
// bit-identical; no sum ever runs across lanes.
typedef double v2d __attribute__((vector_size(16)));
inline v2d Load2(const double *p)
{
    v2d v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store2(double *p, v2d v) { std::memcpy(p, &v, sizeof v); }
inline v2d Splat2(double x) { return v2d{x, x}; }

[[maybe_unused]] const bool gDctTableReady = (InitDctTable(), true);

} // namespace

int WaveletCoefficientCountForImageSize(int ImageSize, int Current)
{
    switch (ImageSize) {
    case 32:
        return 150;
    case 48:
        return 170;
    case 64:
    case 80:
    case 92:
    case 96: // offered by the settings like its neighbours; must not inherit the previous scan's count
        return 175;
    case 112:
        return 180;
    case 128:
        return 200;
    default:
        return Current;
    }
}

// ---------------------------------------------------------------------------
// Grey

void ConvertToGray(QImage &Surface, bool Invert)
{
    EnsureSurfaceFormat(Surface);
    for (int y = 0; y < Surface.height(); ++y) {
        uint32_t *row = PixelRow(Surface, y);
        for (int x = 0; x < Surface.width(); ++x) {
            const uint32_t c = row[x];
            if (c == 0)
                continue;
            const double r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            const uint32_t grey = std::min<uint32_t>(uint32_t(RoundHalfEven(0.587 * g + 0.2989 * r + 0.1141 * b)), 255);
            uint32_t v = (c & 0xFF000000u) | grey * 0x010101u;
            if (Invert)
                v = ~v;
            row[x] = v;
        }
    }
}

// ---------------------------------------------------------------------------
// Blur kernel

TBlurKernel MakeBlurKernel(double Radius)
{
    TBlurKernel k;
    constexpr int R = TBlurKernel::MaxSize;
    // A radius of 0 would divide 0 by 0 at the centre; its limit is "no blur".
    const bool noBlur = !(std::fabs(Radius) > 0);
    for (int j = -R; j <= R; ++j) {
        if (noBlur) {
            k.W(j) = j == 0 ? 1.0f : 0.0f;
        } else {
            const double q = j / Radius;
            k.W(j) = float(std::exp(-(q * q) / 2));
        }
    }
    double sum = 0;
    for (int j = -R; j <= R; ++j)
        sum += k.W(j);
    for (int j = -R; j <= R; ++j)
        k.W(j) = float(k.W(j) / sum);

    // Cut the tails whose weight could not move a channel by a whole step.
    int size = R;
    const double delta = 1.0 / (2.0 * 255.0);
    double tail = 0;
    while (tail < delta && size > 1) {
        tail = tail + 2.0 * k.W(size);
        size = size - 1;
    }
    k.Size = uint8_t(size);
    sum = 0;
    for (int j = -size; j <= size; ++j)
        sum += k.W(j);
    for (int j = -size; j <= size; ++j)
        k.W(j) = float(k.W(j) / sum);
    return k;
}

void BuildBlurKernel(double Radius) { BlurKernel = MakeBlurKernel(Radius); }

// ---------------------------------------------------------------------------
// Blur
//
// The blur runs on planes of one channel each. Every output sample is the sum
// of the same products in the same order as the per-pixel definition (taps
// from -Size to +Size), only many samples are summed side by side; planes that
// repeat an earlier plane (a grey image's red, green and blue) or hold one
// value everywhere (alpha) are not blurred again.

namespace {

using TPlane = std::vector<uint8_t>;

struct TLineBlur {
    const int S;
    double Weights[2 * TBlurKernel::MaxSize + 1];  // W(-S)..W(S) as doubles
    std::vector<double> Pad;

    explicit TLineBlur(const TBlurKernel &k) : S(k.Size)
    {
        for (int j = -S; j <= S; ++j)
            Weights[j + S] = k.W(j);
    }

    // Blurs Count samples read with stride InStride from In into Out (stride
    // OutStride); edge samples repeat beyond the ends. Each output is summed
    // over the taps from -S to +S in that order, starting from 0.
    void Run(const uint8_t *In, ptrdiff_t InStride, int Count, uint8_t *Out, ptrdiff_t OutStride)
    {
        Pad.resize(size_t(Count) + 2 * S);
        for (int t = 0; t < Count + 2 * S; ++t) {
            const int src = std::clamp(t - S, 0, Count - 1);
            Pad[t] = In[src * InStride];
        }
        // Tap j of output i reads p[Clamp(i - j)] = Pad[i - j + S].
        const double *pad = Pad.data() + 2 * S;
        int i = 0;
        for (; i + 8 <= Count; i += 8) {
            v2d a0 = Splat2(0), a1 = Splat2(0), a2 = Splat2(0), a3 = Splat2(0);
            for (int t = 0; t <= 2 * S; ++t) {
                const v2d w = Splat2(Weights[t]);
                const double *src = pad + i - t;
                a0 += w * Load2(src);
                a1 += w * Load2(src + 2);
                a2 += w * Load2(src + 4);
                a3 += w * Load2(src + 6);
            }
            const v2d acc[4] = {a0, a1, a2, a3};
            for (int e = 0; e < 8; ++e)
                Out[(i + e) * OutStride] = ClampChannel(acc[e / 2][e % 2]);
        }
        for (; i < Count; ++i) {
            double acc = 0;
            for (int t = 0; t <= 2 * S; ++t)
                acc += Weights[t] * pad[i - t];
            Out[i * OutStride] = ClampChannel(acc);
        }
    }
};

// Rows first, then columns, as the separable definition does.
void BlurPlane(TPlane &P, int W, int H, const TBlurKernel &K)
{
    TLineBlur line(K);
    TPlane rowsDone(P.size());
    for (int y = 0; y < H; ++y)
        line.Run(P.data() + size_t(y) * W, 1, W, rowsDone.data() + size_t(y) * W, 1);
    for (int x = 0; x < W; ++x)
        line.Run(rowsDone.data() + x, W, H, P.data() + x, W);
}

uint8_t BlurConstant(uint8_t v, const TBlurKernel &K)
{
    auto once = [&](uint8_t c) {
        double s = 0;
        for (int j = -int(K.Size); j <= K.Size; ++j)
            s += double(K.W(j)) * c;
        return ClampChannel(s);
    };
    return once(once(v));
}

bool IsConstant(const TPlane &P) { return std::all_of(P.begin(), P.end(), [&](uint8_t v) { return v == P[0]; }); }

} // namespace

void BlurBitmap(QImage &Surface) { BlurBitmap(Surface, BlurKernel); }

void BlurBitmap(QImage &Surface, const TBlurKernel &Kernel)
{
    EnsureSurfaceFormat(Surface);
    const int W = Surface.width(), H = Surface.height();
    if (W == 0 || H == 0)
        return;
    const size_t count = size_t(W) * H;
    TPlane in[4], out[4];
    for (auto &p : in)
        p.resize(count);
    for (int y = 0; y < H; ++y) {
        const uint32_t *row = PixelRow(std::as_const(Surface), y);
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 4; ++c)
                in[c][size_t(y) * W + x] = uint8_t(row[x] >> (8 * c));
    }
    for (int c = 0; c < 4; ++c) {
        int same = -1;
        for (int e = 0; e < c && same < 0; ++e)
            if (in[e] == in[c])
                same = e;
        if (same >= 0) {
            out[c] = out[same];
        } else if (IsConstant(in[c])) {
            out[c].assign(count, BlurConstant(in[c][0], Kernel));
        } else {
            out[c] = in[c];
            BlurPlane(out[c], W, H, Kernel);
        }
    }
    for (int y = 0; y < H; ++y) {
        uint32_t *row = PixelRow(Surface, y);
        for (int x = 0; x < W; ++x) {
            const size_t i = size_t(y) * W + x;
            row[x] = uint32_t(out[0][i]) | uint32_t(out[1][i]) << 8 | uint32_t(out[2][i]) << 16 |
                     uint32_t(out[3][i]) << 24;
        }
    }
}

// ---------------------------------------------------------------------------
// Haar wavelet

namespace {

// T is kept across passes and starts zeroed: entries from 2h on keep what an
// earlier pass left there, which is how an odd length leaves its last element
// out of a pass.
void HaarDecompose1DWith(double *A, int Length, std::vector<double> &T)
{
    T.assign(size_t(Length), 0.0);
    int h = Length;
    const double scale = std::sqrt(double(h));
    for (int i = 0; i < Length; ++i)
        A[i] = A[i] / scale;
    const double root2 = std::sqrt(2.0);
    bool first = true;
    while (h > 1) {
        h = h / 2;
        for (int i = 0; i < h; ++i) {
            T[i] = (A[2 * i] + A[2 * i + 1]) / root2;
            T[h + i] = (A[2 * i] - A[2 * i + 1]) / root2;
        }
        // After the first pass A and T agree from 2h on, so later passes
        // only need to copy what they wrote.
        std::copy(T.begin(), first ? T.end() : T.begin() + 2 * h, A);
        first = false;
    }
}

void TransposeInPlace(TWaveletMatrix &M)
{
    for (int a = 0; a < M.N; ++a)
        for (int b = a + 1; b < M.N; ++b)
            std::swap(M(a, b), M(b, a));
}

} // namespace

void HaarDecompose1D(double *A, int Length)
{
    std::vector<double> T;
    HaarDecompose1DWith(A, Length, T);
}

void HaarDecompose1D(std::vector<double> &A) { HaarDecompose1D(A.data(), int(A.size())); }

namespace {

// The one-dimensional decomposition applied to every column of X at once
// (X[i][c], i the position along the column): the same operations per
// element as decomposing each column alone, with the columns side by side.
// T is kept across passes and starts zeroed, as in the single-array form.
void HaarDecomposeColumns(TWaveletMatrix &X, std::vector<double> &T)
{
    const int n = X.N;
    const size_t cells = size_t(n) * n;
    T.assign(cells, 0.0);
    double *A = X.V.data();
    int h = n;
    const v2d scale = Splat2(std::sqrt(double(h)));
    const v2d root2 = Splat2(std::sqrt(2.0));
    size_t c = 0;
    for (; c + 2 <= cells; c += 2)
        Store2(A + c, Load2(A + c) / scale);
    for (; c < cells; ++c)
        A[c] = A[c] / scale[0];
    bool first = true;
    while (h > 1) {
        h = h / 2;
        for (int i = 0; i < h; ++i) {
            const double *even = A + size_t(2 * i) * n, *odd = even + n;
            double *sum = T.data() + size_t(i) * n, *diff = T.data() + size_t(h + i) * n;
            int e = 0;
            for (; e + 2 <= n; e += 2) {
                const v2d x = Load2(even + e), y = Load2(odd + e);
                Store2(sum + e, (x + y) / root2);
                Store2(diff + e, (x - y) / root2);
            }
            for (; e < n; ++e) {
                sum[e] = (even[e] + odd[e]) / root2[0];
                diff[e] = (even[e] - odd[e]) / root2[0];
            }
        }
        // After the first pass A and T agree from row 2h on, so later passes
        // only need to copy what they wrote.
        std::copy(T.begin(), first ? T.end() : T.begin() + size_t(2 * h) * n, A);
        first = false;
    }
}

// Decomposing every row, then every column, as the row-transpose-row form
// does: the rows are decomposed as the columns of the transposed matrix.
void HaarTransform2DWith(TWaveletMatrix &M, std::vector<double> &T)
{
    TransposeInPlace(M);
    HaarDecomposeColumns(M, T);
    TransposeInPlace(M);
    HaarDecomposeColumns(M, T);
}

void QuantizeWith(TWaveletMatrix &M, int CoefficientCount, std::vector<double> &Mags)
{
    const int64_t cells = int64_t(M.N) * M.N;
    if (cells == 0)
        return;
    Mags.resize(size_t(cells));
    for (int64_t i = 0; i < cells; ++i)
        Mags[size_t(i)] = std::fabs(M.V[size_t(i)]);
    Mags[0] = 0;
    // The (m+1)-th largest magnitude, found without sorting everything; a
    // matrix with m cells or fewer keeps every non-zero one (threshold = the
    // smallest magnitude, the zeroed mean).
    const int64_t at = std::clamp<int64_t>(cells - CoefficientCount - 1, 0, cells - 1);
    std::nth_element(Mags.begin(), Mags.begin() + at, Mags.begin() + cells);
    const double threshold = Mags[size_t(at)];
    for (int64_t i = 0; i < cells; ++i) {
        double &v = M.V[size_t(i)];
        if (i != 0 && std::fabs(v) > threshold)
            v = v > 0 ? 1.0 : -1.0;
        else
            v = 0.0;
    }
}

// Matrices of a few hundred kilobytes, kept per worker thread: allocating
// them per image costs more than the transform.
struct TSignWorkspace {
    TWaveletMatrix Base, Next, Work;
    std::vector<double> Mags, HaarT;
};

void SetSide(TWaveletMatrix &M, int n)
{
    M.N = n;
    M.V.resize(size_t(n) * n);
}

} // namespace

void HaarTransform2D(TWaveletMatrix &M)
{
    std::vector<double> T;
    HaarTransform2DWith(M, T);
}

void QuantizeWaveletCoefficients(TWaveletMatrix &M, int CoefficientCount)
{
    std::vector<double> mags;
    QuantizeWith(M, CoefficientCount, mags);
}

// ---------------------------------------------------------------------------
// Sign matrices

std::vector<TSignMatrix> ComputeSignMatrices(const QImage &Surface, int ExtraOrientations, int CoefficientCount)
{
    std::vector<TSignMatrix> result;
    const int n = Surface.width();
    // Positions are kept in 16 bits; no analysis image comes near that.
    if (n != Surface.height() || n == 0 || n > 65535)
        return result;
    const QImage s = InSurfaceFormat(Surface);
    thread_local TSignWorkspace ws;
    SetSide(ws.Base, n);
    SetSide(ws.Next, n);
    SetSide(ws.Work, n);

    TWaveletMatrix &m0 = ws.Base;
    int64_t sum = 0;
    for (int y = 0; y < n; ++y) {
        const uint32_t *row = PixelRow(s, y);
        for (int x = 0; x < n; ++x) {
            const uint32_t c = row[x];
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            const double v = RoundHalfEven(double(r + g + b) / 3);
            m0(x, y) = v;
            sum += int64_t(v);
        }
    }
    const uint8_t mean = uint8_t(RoundHalfEven(double(sum) / (double(n) * n)));
    for (double &v : m0.V)
        v = v - mean;

    // Base holds the current orientation before its transform; each further
    // orientation is the previous one turned by 90 degrees.
    const int k = std::max(ExtraOrientations, 0);
    for (int o = 0; o <= k; ++o) {
        if (o > 0) {
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b)
                    ws.Next(a, b) = ws.Base(b, n - 1 - a);
            std::swap(ws.Base, ws.Next);
        }
        ws.Work.V = ws.Base.V;
        HaarTransform2DWith(ws.Work, ws.HaarT);
        QuantizeWith(ws.Work, CoefficientCount, ws.Mags);
        TSignMatrix sm;
        sm.N = n;
        sm.Cells.resize(ws.Work.V.size());
        for (size_t i = 0; i < ws.Work.V.size(); ++i)
            sm.Cells[i] = int8_t(ws.Work.V[i]);
        result.push_back(std::move(sm));
    }
    return result;
}

void ExtractTopCoefficients(const TSignMatrix &S, TCoefList &Pos, TCoefList &Neg, int CoefficientCount)
{
    const int n = S.N;
    const int m = std::max(CoefficientCount, 0);
    const int c = int(std::min<int64_t>(int64_t(n - 1) * (n - 1), m));
    Pos.assign(size_t(c), TCoefPoint{});
    Neg.assign(size_t(c), TCoefPoint{});
    int p = 0, q = 0;
    // A tiny matrix can hold more signed cells than its lists have room for:
    // those beyond the room are not listed.
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            if (p >= m && q >= m)
                return;
            const int8_t v = S.At(a, b);
            if (v > 0 && p < m) {
                if (p < c)
                    Pos[size_t(p++)] = TCoefPoint{uint16_t(a), uint16_t(b)};
            } else if (v < 0 && q < m) {
                if (q < c)
                    Neg[size_t(q++)] = TCoefPoint{uint16_t(a), uint16_t(b)};
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Compressed form

namespace {

// Level 9 with the run-length strategy: a sign matrix is long runs of zeros
// between a few hundred signs, which this strategy stores smaller than the
// default one and about twenty times faster (the default's match search
// crawls through the runs). Setting up a deflate state allocates and clears a
// few hundred kilobytes, so each worker thread keeps one and resets it per
// matrix; a reset state produces the same stream as a fresh one.
class TDeflater {
public:
    TDeflater()
    {
        if (deflateInit2(&FStream, 9, Z_DEFLATED, MAX_WBITS, 8, Z_RLE) != Z_OK)
            throw std::runtime_error("sign matrix compression failed");
    }
    ~TDeflater() { deflateEnd(&FStream); }
    TDeflater(const TDeflater &) = delete;
    TDeflater &operator=(const TDeflater &) = delete;

    QByteArray Deflate(const uint8_t *data, size_t size)
    {
        if (deflateReset(&FStream) != Z_OK)
            throw std::runtime_error("sign matrix compression failed");
        QByteArray out(qsizetype(deflateBound(&FStream, uLong(size))), Qt::Uninitialized);
        FStream.next_in = const_cast<Bytef *>(data);
        FStream.avail_in = uInt(size);
        FStream.next_out = reinterpret_cast<Bytef *>(out.data());
        FStream.avail_out = uInt(out.size());
        if (deflate(&FStream, Z_FINISH) != Z_STREAM_END)
            throw std::runtime_error("sign matrix compression failed");
        out.truncate(qsizetype(FStream.total_out));
        return out;
    }

private:
    z_stream FStream{};
};

} // namespace

QByteArray CompressSignMatrix(const TSignMatrix &S)
{
    thread_local TDeflater deflater;
    return deflater.Deflate(reinterpret_cast<const uint8_t *>(S.Cells.data()), S.Cells.size());
}

TSignMatrix DecompressSignMatrix(const QByteArray &Data)
{
    TSignMatrix S;
    if (Data.isEmpty())
        return S;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw std::runtime_error("sign matrix decompression failed");
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Data.constData()));
    zs.avail_in = uInt(Data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        bytes.insert(bytes.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            break;
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("sign matrix block is damaged");
    const int n = int(RoundHalfEven(std::sqrt(double(bytes.size()))));
    if (size_t(n) * n != bytes.size())
        throw std::runtime_error("sign matrix block is not square");
    S.N = n;
    S.Cells.assign(bytes.begin(), bytes.end());
    return S;
}

// ---------------------------------------------------------------------------
// Score

int WaveletScore(const TSignMatrix &SA, const TCoefList &PosB, const TCoefList &NegB)
{
    const size_t count = std::min(PosB.size(), NegB.size());
    if (count == 0)
        return 0;
    // A point outside A's matrix (another image size, or no signature at all)
    // cannot match.
    auto sign = [&](const TCoefPoint &p) -> int {
        if (p.IsOrigin() || p.X >= SA.N || p.Y >= SA.N)
            return 0;
        return SA.At(p.X, p.Y);
    };
    size_t matches = 0;
    for (size_t i = 0; i < count; ++i) {
        if (sign(PosB[i]) > 0 && ++matches >= count)
            break;
        if (sign(NegB[i]) < 0 && ++matches >= count)
            break;
    }
    return int(RoundHalfEven(100.0 * double(matches) / double(count)));
}

// ---------------------------------------------------------------------------
// DCT hash

void InitDctTable()
{
    const double pi = std::numbers::pi;
    for (int i = 0; i < 32; ++i)
        DctTable[0][i] = 1 / std::sqrt(32.0);
    for (int k = 1; k <= 8; ++k)
        for (int i = 0; i < 32; ++i)
            DctTable[k][i] = (2 / std::sqrt(32.0)) * std::cos(double((2 * i + 1) * k) * pi / 64);
}

uint64_t ComputeDctHash(const QImage &Surface)
{
    if (Surface.width() != 32 || Surface.height() != 32)
        throw std::invalid_argument("the DCT hash needs a 32 x 32 surface");
    const QImage s = InSurfaceFormat(Surface);
    double P[32][32];
    for (int y = 0; y < 32; ++y) {
        const uint32_t *row = PixelRow(s, y);
        for (int x = 0; x < 32; ++x) {
            const uint32_t c = row[x];
            const double r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            P[x][y] = uint8_t(std::min(RoundHalfEven(0.587 * g + 0.2989 * r + 0.1141 * b), 255.0));
        }
    }
    double U[9][32];
    for (int k = 0; k <= 8; ++k)
        for (int y = 0; y < 32; ++y) {
            double sum = 0;
            for (int x = 0; x < 32; ++x)
                sum += DctTable[k][x] * P[x][y];
            U[k][y] = sum;
        }
    double D[9][9];
    for (int k = 0; k <= 8; ++k)
        for (int l = 0; l <= 8; ++l) {
            double sum = 0;
            for (int y = 0; y < 32; ++y)
                sum += U[k][y] * DctTable[l][y];
            D[k][l] = sum;
        }
    double total = 0;
    for (int k = 1; k <= 8; ++k)
        for (int l = 1; l <= 8; ++l)
            total += D[k][l];
    const double mean = total / 64;
    uint64_t hash = 0;
    for (int k = 1; k <= 8; ++k)
        for (int l = 1; l <= 8; ++l)
            if (D[k][l] > mean)
                hash |= uint64_t(1) << ((k - 1) * 8 + (l - 1));
    return hash;
}

int HashDistance(uint64_t A, uint64_t B) { return std::popcount(A ^ B); }

// ---------------------------------------------------------------------------
// Loading

namespace {

// Runs ALoad; a failure it throws is logged against the file and reported
// as a failed load.
template <class F>
bool LoadLoggingFailure(const QString &FileName, F ALoad)
{
    try {
        return ALoad();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to load image ") + FileName, e);
        return false;
    } catch (...) {
        WriteLogException(QStringLiteral("Failed to load image ") + FileName, std::runtime_error("unknown error"));
        return false;
    }
}

} // namespace

bool LoadAnalysisImage(const QString &FileName, TExifDictionary *ExifInfo, QImage &Target, int ImageSize, bool Scaled)
{
    return LoadLoggingFailure(FileName, [&] {
        QImage decoded;
        const bool ok = DecodeImage(FileName, ImageSize, ImageSize, Scaled, decoded, ExifInfo);
        if (ok)
            Target = decoded.scaled(ImageSize, ImageSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return ok;
    });
}

bool LoadImageAtSurfaceSize(const QString &FileName, QImage &Surface, bool Scaled, TExifDictionary *ExifInfo)
{
    return LoadLoggingFailure(FileName, [&] {
        if (!QFileInfo::exists(FileName))
            return false;
        TExifDictionary temporary;
        return DecodeImage(FileName, Surface.width(), Surface.height(), Scaled, Surface,
                           ExifInfo ? ExifInfo : &temporary);
    });
}

bool LoadImageIntoControl(const QString &FileName, const QSizeF &ControlSize, QImage &ControlBitmap, bool Scaled,
                          TExifDictionary *ExifInfo)
{
    QImage temporary(int(RoundHalfEven(ControlSize.width())), int(RoundHalfEven(ControlSize.height())),
                     QImage::Format_ARGB32_Premultiplied);
    if (!LoadImageAtSurfaceSize(FileName, temporary, Scaled, ExifInfo))
        return false;
    ControlBitmap = temporary;
    return true;
}
