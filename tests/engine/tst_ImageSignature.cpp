/*
 * Runs the image signature code stage by stage beside a slow reference in the namespace literal,
 * and compares the two results before the next stage starts. Both sides hold a surface that passes
 * through grey conversion, blur, sign matrices and coefficient lists, so a mismatch points at the
 * stage that caused it. Helpers turn reference results into production types for the comparisons.
 * Further tests pin hand-worked numbers for scoring, compression, the DCT hash and the loaders.
 * Surfaces come from seeded generators, so a failing row can be repeated.
 */
#include "engine/uImageSignature.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentMap>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// A slow, step-by-step version of the signature computation, written from
// the definitions alone (per pixel, per channel, full sort), against which
// the production code is checked bit for bit.
namespace literal {

// A square or rectangular block of pixels owned by value. At() does no range check and lets
// callers write through the reference, which Gray and Blur use to change the surface in place.
struct Surface {
    int W = 0, H = 0;
    std::vector<uint32_t> Px;  // row-major, raw 32-bit values
    uint32_t &At(int x, int y) { return Px[size_t(y) * W + x]; }
};

// Copies the pixels out as unconverted 32-bit words, so the image must already be in a 32-bit
// format. The copy shares nothing with the image, and production code can then change the image in
// place without touching the reference.
Surface FromImage(const QImage &img)
{
    Surface s{img.width(), img.height(), {}};
    s.Px.resize(size_t(s.W) * s.H);
    for (int y = 0; y < s.H; ++y)
        for (int x = 0; x < s.W; ++x)
            s.At(x, y) = reinterpret_cast<const uint32_t *>(img.constScanLine(y))[x];
    return s;
}

// Replaces R, G and B by one weighted grey value and keeps alpha, then optionally flips all 32
// bits, alpha included. An opaque pixel therefore ends with alpha 0 after inversion: grey 124 with
// alpha 0x80 becomes 0x807C7C7C, and inverted 0x7F838383.
void Gray(Surface &s, bool invert)
{
    for (int x = 0; x < s.W; ++x)
        for (int y = 0; y < s.H; ++y) {
            uint32_t c = s.At(x, y);
            // Transparent black is skipped before the inversion. Without this test it would turn
            // into 0xFFFFFFFF, while opaque black turns into 0x00FFFFFF.
            if (c == 0)
                continue;
            double R = (c >> 16) & 255, G = (c >> 8) & 255, B = c & 255;
            // nearbyint rounds halves to even in the default rounding mode. The weights add up to
            // 1.0, so white stays at 255 and g fits into one byte, which the multiplication by
            // 0x010101 needs to avoid carries between channels.
            uint32_t g = uint32_t(std::nearbyint(0.587 * G + 0.2989 * R + 0.1141 * B));
            uint32_t v = (c >> 24) * 0x1000000u + g * 0x010101u;
            if (invert)
                v = ~v;
            s.At(x, y) = v;
        }
}

// Blur weights for taps -100 to 100, stored with an offset of 100. After MakeKernel only the taps
// from -Size to Size are in use; the ones further out still hold weights from the first
// normalisation.
struct Kernel {
    int Size;
    float W[201];
    float &w(int j) { return W[j + 100]; }
};

// Builds a Gaussian in three steps: normalise over all 201 taps, cut the negligible tails, then
// normalise what is left. The radius must not be 0, because the centre tap would then compute 0 /
// 0; the callers here pass 1 to 5.
Kernel MakeKernel(double r)
{
    Kernel k{};
    for (int j = -100; j <= 100; ++j)
        k.w(j) = float(std::exp(-((j / r) * (j / r)) / 2));
    // The sum is kept in double while the weights are stored as float. The mix of precisions
    // decides the last bits of each weight, and those decide whether a blurred value truncates to
    // one integer or the one below.
    double sum = 0;
    for (int j = -100; j <= 100; ++j)
        sum += k.w(j);
    for (int j = -100; j <= 100; ++j)
        k.w(j) = float(k.w(j) / sum);
    k.Size = 100;
    // The limit is 1/510, about 0.00196. Taps are dropped in pairs from the outside until their
    // total weight reaches it, and the tap that crosses the limit is dropped too. At radius 1 the
    // pair at 3 weighs about 0.0089, so Size ends at 2.
    double delta = 1.0 / (2 * 255), tail = 0;
    while (tail < delta && k.Size > 1) {
        tail = tail + 2 * k.w(k.Size);
        k.Size = k.Size - 1;
    }
    // The dropped tails took some weight with them, so the remaining taps are scaled up again.
    // Without this second pass the blur would darken the image.
    sum = 0;
    for (int j = -k.Size; j <= k.Size; ++j)
        sum += k.w(j);
    for (int j = -k.Size; j <= k.Size; ++j)
        k.w(j) = float(k.w(j) / sum);
    return k;
}

// Convolves one row or column, treating the four bytes of a pixel as independent channels. Results
// go to a separate buffer because later pixels still need the unblurred values of earlier ones.
void BlurLine(std::vector<uint32_t> &p, Kernel &k)
{
    const int N = int(p.size());
    std::vector<uint32_t> t(N);
    for (int i = 0; i < N; ++i) {
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c) {
            double s = 0;
            for (int j = -k.Size; j <= k.Size; ++j) {
                // Positions beyond either end take the nearest edge pixel, so the weights used for
                // a pixel at the border still add up to the same total as in the middle.
                int idx = std::min(std::max(i - j, 0), N - 1);
                s += k.w(j) * double((p[idx] >> (8 * c)) & 255);
            }
            // The value is truncated, not rounded: 254.99 becomes 254. This makes the result
            // sensitive to the exact weights and to the order of the additions.
            uint32_t v = s < 0 ? 0 : s >= 255 ? 255 : uint32_t(s);
            out |= v << (8 * c);
        }
        t[i] = out;
    }
    p = t;
}

// Blurs the rows first and then the columns of the row result. The order matters because each pass
// truncates to bytes, so swapping the two could change single pixels.
void Blur(Surface &s, Kernel &k)
{
    for (int y = 0; y < s.H; ++y) {
        std::vector<uint32_t> line(s.W);
        for (int x = 0; x < s.W; ++x)
            line[x] = s.At(x, y);
        BlurLine(line, k);
        for (int x = 0; x < s.W; ++x)
            s.At(x, y) = line[x];
    }
    for (int x = 0; x < s.W; ++x) {
        std::vector<uint32_t> line(s.H);
        for (int y = 0; y < s.H; ++y)
            line[y] = s.At(x, y);
        BlurLine(line, k);
        for (int y = 0; y < s.H; ++y)
            s.At(x, y) = line[y];
    }
}

using Matrix = std::vector<std::vector<double>>;

// Haar transform in place: each pass writes scaled sums of neighbouring pairs to the front and
// their differences behind them, then goes on with the sums alone. The initial division by the
// square root of the length happens once, before the passes.
void Haar1D(std::vector<double> &A)
{
    int h = int(A.size());
    // The zeros matter for odd lengths. A first pass over 3 entries fills only T[0] and T[1], and
    // copying T back then sets the third entry to 0.
    std::vector<double> T(A.size(), 0.0);
    for (double &v : A)
        v = v / std::sqrt(double(h));
    while (h > 1) {
        h = h / 2;
        for (int i = 0; i < h; ++i) {
            T[i] = (A[2 * i] + A[2 * i + 1]) / std::sqrt(2.0);
            T[h + i] = (A[2 * i] - A[2 * i + 1]) / std::sqrt(2.0);
        }
        // The whole buffer is copied, not just the 2 * h entries of this pass. T still holds the
        // differences of earlier passes, so they survive the copy.
        A = T;
    }
}

// Reads from a copy, since an in-place loop over all pairs would overwrite cells it still has to
// read. The matrix must be square.
void Transpose(Matrix &M)
{
    Matrix t = M;
    for (size_t a = 0; a < M.size(); ++a)
        for (size_t b = 0; b < M.size(); ++b)
            M[a][b] = t[b][a];
}

// Transforms the rows, then the columns by way of a transpose, and transposes back so that [a][b]
// keeps its meaning.
void Haar2D(Matrix &M)
{
    for (auto &row : M)
        Haar1D(row);
    Transpose(M);
    for (auto &row : M)
        Haar1D(row);
    Transpose(M);
}

// Reduces the matrix to 1, -1 and 0, keeping at most the m largest magnitudes. The [0][0] cell,
// which carries the average, enters the ranking as 0 and is dropped. The matrix must have more
// than m cells for the threshold index to be valid.
void Quantize(Matrix &M, int m)
{
    const int n = int(M.size());
    std::vector<double> mags;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            mags.push_back(a == 0 && b == 0 ? 0.0 : std::fabs(M[a][b]));
    std::sort(mags.begin(), mags.end());
    // With ascending order this is the (m + 1)-th largest magnitude: for 16 cells and m = 3 it is
    // index 12. The strict comparison below then drops every cell equal to it, so ties give fewer
    // than m entries, never more.
    const double threshold = mags[size_t(n * n - m - 1)];
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            bool keep = std::fabs(M[a][b]) > threshold && !(a == 0 && b == 0);
            M[a][b] = !keep ? 0 : M[a][b] > 0 ? 1 : -1;
        }
}

// Builds k + 1 sign matrices, one per quarter turn, from a square surface. Matrices are indexed
// [x][y], column first, and the coefficient points inherit that order.
std::vector<Matrix> Signs(Surface &s, int k, int m)
{
    const int n = s.W;
    Matrix M0(n, std::vector<double>(n));
    long long sum = 0;
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            uint32_t c = s.At(x, y);
            int R = (c >> 16) & 255, G = (c >> 8) & 255, B = c & 255;
            M0[x][y] = std::nearbyint((R + G + B) / 3.0);
            sum += (long long)M0[x][y];
        }
    // The mean is rounded to a whole byte before it is subtracted, halves going to even.
    // Subtracting the exact mean instead would shift every cell slightly and could flip signs of
    // weak coefficients.
    uint8_t mean = uint8_t(std::nearbyint(double(sum) / (n * n)));
    for (auto &row : M0)
        for (double &v : row)
            v -= mean;
    std::vector<Matrix> Ms{M0};
    // Each orientation is made from the one before it, a quarter turn clockwise: the bottom row,
    // read left to right, becomes the left column, read top to bottom. The turn is applied to the
    // centred pixels, before the transform, so every orientation gets its own full decomposition.
    for (int o = 1; o <= k; ++o) {
        Matrix next(n, std::vector<double>(n));
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                next[a][b] = Ms[o - 1][b][n - 1 - a];
        Ms.push_back(next);
    }
    for (auto &M : Ms) {
        Haar2D(M);
        Quantize(M, m);
    }
    return Ms;
}

// Collects the positions of positive and negative cells in row order, up to m of each. Both lists
// get their final length up front, so places that are not filled remain (0, 0), which the score
// treats as no match.
void Extract(const Matrix &S, int m, std::vector<std::pair<int, int>> &pos, std::vector<std::pair<int, int>> &neg)
{
    const int n = int(S.size());
    const int c = std::min((n - 1) * (n - 1), m);
    pos.assign(c, {0, 0});
    neg.assign(c, {0, 0});
    int p = 0, q = 0;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            if (p >= m && q >= m)
                return;
            if (S[a][b] > 0 && p < m)
                pos[p++] = {a, b};
            else if (S[a][b] < 0 && q < m)
                neg[q++] = {a, b};
        }
}

} // namespace literal

namespace {

// 48, 80, 92 and 112 are not powers of two, so halving them reaches odd lengths above 1, such as
// 48, 24, 12, 6, 3. Those passes exercise the leftover handling of the Haar transform.
const int kSizes[] = {32, 48, 64, 80, 92, 112, 128};

// Smooth shapes with noise on top, some transparent black pixels, so that
// blur, rounding and ties all get exercised.
QImage RandomSurface(int n, quint32 seed, bool grey, bool varyAlpha = false)
{
    // One generator supplies the frequencies, the noise and the transparent pixels in turn. Adding
    // or moving a draw changes every surface built from the same seed, and with it tests that
    // depend on how a surface happens to look.
    QRandomGenerator rng(seed);
    QImage img(n, n, QImage::Format_ARGB32_Premultiplied);
    const double fx = 1 + rng.bounded(5.0), fy = 1 + rng.bounded(5.0);
    const int noise = rng.bounded(1, 80);
    for (int y = 0; y < n; ++y) {
        uint32_t *row = reinterpret_cast<uint32_t *>(img.scanLine(y));
        for (int x = 0; x < n; ++x) {
            auto ch = [&](double phase) {
                // The wave spans 38 to 218 and the noise adds up to about 40 either way, so values
                // can leave the byte range and are clamped before the conversion to an unsigned
                // type.
                double v = 128 + 90 * std::sin(fx * x / n * 6.28 + phase) * std::cos(fy * y / n * 6.28) +
                           rng.bounded(noise) - noise / 2;
                return uint32_t(std::clamp(v, 0.0, 255.0));
            };
            uint32_t r = ch(0), g = grey ? r : ch(1), b = grey ? r : ch(2);
            // Colour is not multiplied by alpha here, so with varying alpha a colour byte can
            // exceed it. The pixels serve as four plain bytes, not as valid premultiplied colours.
            uint32_t a = varyAlpha ? rng.bounded(256) : 255;
            row[x] = a << 24 | r << 16 | g << 8 | b;
            if (rng.bounded(500) == 0)
                row[x] = 0;
        }
    }
    return img;
}

// Rebuilds an image in the same format as the tested surfaces, because QImage equality also
// compares the format.
QImage SurfaceOf(const literal::Surface &s)
{
    QImage img(s.W, s.H, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < s.H; ++y)
        for (int x = 0; x < s.W; ++x)
            reinterpret_cast<uint32_t *>(img.scanLine(y))[x] = s.Px[size_t(y) * s.W + x];
    return img;
}

// Flattens the rows one after another, so cell (a, b) ends up at a * N + b, the layout the
// production matrix is compared in.
TSignMatrix SignOf(const literal::Matrix &M)
{
    TSignMatrix s;
    s.N = int(M.size());
    for (const auto &row : M)
        for (double v : row)
            s.Cells.push_back(int8_t(v));
    return s;
}

TCoefList ListOf(const std::vector<std::pair<int, int>> &l)
{
    TCoefList out;
    for (auto [a, b] : l)
        out.push_back(TCoefPoint{uint16_t(a), uint16_t(b)});
    return out;
}

int NonZero(const TSignMatrix &s) { return int(std::count_if(s.Cells.begin(), s.Cells.end(), [](int8_t v) { return v; })); }

struct Signature {
    std::vector<TSignMatrix> S;
    std::vector<TCoefList> Pos, Neg;
};

// Runs the production steps in their required order: inverted grey, blur, sign matrices, then one
// pair of lists per orientation. The image is taken by value since the first two steps modify it
// in place; entry i of S, Pos and Neg belongs to the same orientation.
Signature Sign(QImage img, int accuracy, int k, int m)
{
    ConvertToGray(img, true);
    BlurBitmap(img, MakeBlurKernel(accuracy));
    Signature sig;
    sig.S = ComputeSignMatrices(img, k, m);
    for (const auto &s : sig.S) {
        sig.Pos.emplace_back();
        sig.Neg.emplace_back();
        ExtractTopCoefficients(s, sig.Pos.back(), sig.Neg.back(), m);
    }
    return sig;
}

// The similarity matching records: A's orientation outer, B's inner, the
// first that reaches the threshold, otherwise the last.
int PairScore(const Signature &a, const Signature &b, int threshold)
{
    int s = 0;
    for (const auto &sa : a.S)
        for (size_t j = 0; j < b.Pos.size(); ++j) {
            s = WaveletScore(sa, b.Pos[j], b.Neg[j]);
            if (s >= threshold)
                return s;
        }
    return s;
}

void FillRect(QImage &img, const QRect &r, uint32_t colour)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            reinterpret_cast<uint32_t *>(img.scanLine(y))[x] = colour;
}

// Cells are given row by row. The list must hold nine values to agree with N = 3, which nothing
// here checks.
TSignMatrix Matrix3x3(std::initializer_list<int8_t> cells)
{
    TSignMatrix s;
    s.N = 3;
    s.Cells = cells;
    return s;
}

} // namespace

// Qt Test runs each private slot as a test. Where a slot with the same name and the suffix _data
// exists, it runs first and the test is repeated for each of its rows.
class TestImageSignature : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void productionMatchesLiteralSteps_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<int>("accuracy");
        QTest::addColumn<int>("extra");
        // The counter only numbers the rows in their names. The surface itself is seeded from the
        // row's values inside the test.
        quint32 seed = 1;
        for (int n : kSizes)
            for (bool grey : {true, false})
                for (int accuracy : {1, 3, 5})
                    for (int extra : {0, 3}) {
                        // This leaves six rows per size for grey and four for colour, 70 in all.
                        if (!grey && extra == 3 && accuracy != 3)
                            continue;  // colour paths are covered at one accuracy with rotation
                        QTest::addRow("n%d %s a%d k%d #%u", n, grey ? "grey" : "colour", accuracy, extra, seed)
                            << n << grey << accuracy << extra;
                        ++seed;
                    }
    }

    // Grey, blur, sign matrices and coefficient lists equal the literal
    // definition bit for bit, for every analysis size, with and without the
    // grey step (one-plane and four-plane blur) and rotation.
    void productionMatchesLiteralSteps()
    {
        QFETCH(int, size);
        QFETCH(bool, grey);
        QFETCH(int, accuracy);
        QFETCH(int, extra);
        // The second argument is the fallback for sizes without an entry of their own. The sizes
        // in kSizes all have one, so 200 is used here only where the table itself says so, at 128.
        const int m = WaveletCoefficientCountForImageSize(size, 200);
        // The surface is coloured in every row. The grey column decides whether the conversion
        // runs, after which R, G and B are equal and alpha is 0 everywhere: opaque pixels invert
        // to alpha 0 and transparent black is left alone.
        QImage img = RandomSurface(size, quint32(size * 131 + accuracy * 7 + extra + grey), false);
        literal::Surface ref = literal::FromImage(img);

        if (grey) {
            ConvertToGray(img, true);
            literal::Gray(ref, true);
            QCOMPARE(img, SurfaceOf(ref));
        }
        literal::Kernel k = literal::MakeKernel(accuracy);
        const TBlurKernel kernel = MakeBlurKernel(accuracy);
        // The sizes are compared first because the loop below relies on Size to cover the taps
        // both kernels use.
        QCOMPARE(int(kernel.Size), k.Size);
        for (int j = -k.Size; j <= k.Size; ++j)
            QCOMPARE(kernel.W(j), k.w(j));
        BlurBitmap(img, kernel);
        literal::Blur(ref, k);
        QCOMPARE(img, SurfaceOf(ref));

        const auto signs = ComputeSignMatrices(img, extra, m);
        const auto refSigns = literal::Signs(ref, extra, m);
        QCOMPARE(int(signs.size()), extra + 1);
        for (int o = 0; o <= extra; ++o) {
            QCOMPARE(signs[o], SignOf(refSigns[o]));
            QVERIFY(NonZero(signs[o]) <= m);
            // The upper bound follows from the strict threshold. The lower bound guards against
            // two implementations agreeing on a matrix that is nearly empty.
            QVERIFY(NonZero(signs[o]) >= m - 2);  // ties are rare on these surfaces
            TCoefList pos, neg;
            ExtractTopCoefficients(signs[o], pos, neg, m);
            std::vector<std::pair<int, int>> rp, rn;
            literal::Extract(refSigns[o], m, rp, rn);
            QCOMPARE(pos, ListOf(rp));
            QCOMPARE(neg, ListOf(rn));
        }
    }

    // Planes that repeat or stay constant are blurred once: the result must
    // be the same as blurring all four bytes of every pixel.
    void blurShortcutsMatchFourChannelBlur_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("accuracy");
        // The names are indexed by kind, so their order must follow the cases of the switch in the
        // test.
        const char *names[] = {"grey, alpha 255", "grey, alpha varies", "inverted grey (alpha 0)", "colour",
                               "red = green only", "all white", "flat colour"};
        for (int kind = 0; kind < 7; ++kind)
            for (int accuracy = 1; accuracy <= 5; ++accuracy)
                QTest::addRow("%s a%d", names[kind], accuracy) << kind << accuracy;
    }

    void blurShortcutsMatchFourChannelBlur()
    {
        QFETCH(int, kind);
        QFETCH(int, accuracy);
        const quint32 seed = quint32(kind * 10 + accuracy);
        QImage img;
        switch (kind) {
        case 0: img = RandomSurface(64, seed, true); break;
        case 1: img = RandomSurface(64, seed, true, true); break;
        case 2: img = RandomSurface(64, seed, true); ConvertToGray(img, true); break;
        case 3: img = RandomSurface(64, seed, false); break;
        case 4: {
            img = RandomSurface(64, seed, false);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    uint32_t &p = reinterpret_cast<uint32_t *>(img.scanLine(y))[x];
                    // Copies red into green and leaves alpha, red and blue alone: 0xFF102030
                    // becomes 0xFF101030. Two planes are then equal while blue differs.
                    p = (p & 0xFF0000FFu) | ((p >> 16) & 0xFF) << 8 | (p & 0xFF0000u);
                }
            break;
        }
        case 5: img = QImage(48, 48, QImage::Format_ARGB32_Premultiplied); img.fill(0xFFFFFFFFu); break;
        default: img = QImage(40, 40, QImage::Format_ARGB32_Premultiplied); img.fill(0xFF3C78B4u); break;
        }
        // The reference has to be taken before BlurBitmap, which overwrites the image.
        literal::Surface ref = literal::FromImage(img);
        literal::Kernel k = literal::MakeKernel(accuracy);
        BlurBitmap(img, MakeBlurKernel(accuracy));
        literal::Blur(ref, k);
        QCOMPARE(img, SurfaceOf(ref));
    }

    void blurKernelSizes_data()
    {
        QTest::addColumn<double>("radius");
        QTest::addColumn<int>("size");
        // Hand-worked: at radius 1 the tail reaches 1/510 once the weight of
        // tap 3 is added, at radius 3 with tap 9.
        QTest::newRow("radius 1") << 1.0 << 2;
        QTest::newRow("radius 3") << 3.0 << 8;
        QTest::newRow("radius 0 does not blur") << 0.0 << 1;
    }

    void blurKernelSizes()
    {
        QFETCH(double, radius);
        QFETCH(int, size);
        const TBlurKernel k = MakeBlurKernel(radius);
        QCOMPARE(int(k.Size), size);
        double sum = 0;
        for (int j = -k.Size; j <= k.Size; ++j) {
            // The kernel must be symmetric, otherwise a blur would shift the image and a turned
            // copy would blur differently.
            QCOMPARE(k.W(j), k.W(-j));
            sum += k.W(j);
        }
        QVERIFY(std::fabs(sum - 1) < 1e-6);
        // Size is still 1 at radius 0, so the outer taps exist; comparing the image shows that
        // they have no effect.
        if (radius == 0) {
            QImage img = RandomSurface(32, 5, false), before = img;
            BlurBitmap(img, k);
            QCOMPARE(img, before);
        }
        BuildBlurKernel(radius);
        QCOMPARE(int(BlurKernel.Size), size);
        // BlurKernel is shared by the whole program. Ending with radius 3 leaves the same kernel
        // behind whichever row ran last.
        BuildBlurKernel(3);
    }

    // White does not stay 255 at every accuracy: the single-precision
    // weights sum to a little under 1 and each pass truncates.
    void allWhiteBlursToItsComputedValue_data()
    {
        QTest::addColumn<int>("accuracy");
        QTest::addColumn<int>("value");
        // Index 0 is filler so that the accuracy can serve as the index. A value of 253 comes from
        // two losses: the row pass truncates 254.99 to 254, and the column pass truncates just
        // under 254 to 253.
        const int expected[] = {0, 255, 253, 255, 253, 253};
        for (int a = 1; a <= 5; ++a)
            QTest::addRow("accuracy %d", a) << a << expected[a];
    }

    void allWhiteBlursToItsComputedValue()
    {
        QFETCH(int, accuracy);
        QFETCH(int, value);
        QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
        img.fill(0xFFFFFFFFu);
        BlurBitmap(img, MakeBlurKernel(accuracy));
        // Repeats the value in all four bytes, alpha included: 253 gives 0xFDFDFDFD.
        const uint32_t expected = uint32_t(value) * 0x01010101u;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                QCOMPARE(reinterpret_cast<const uint32_t *>(img.constScanLine(y))[x], expected);
    }

    void grayConversion_data()
    {
        QTest::addColumn<uint>("pixel");
        QTest::addColumn<bool>("invert");
        QTest::addColumn<uint>("expected");
        QTest::newRow("transparent black stays") << 0u << true << 0u;
        QTest::newRow("white inverted") << 0xFFFFFFFFu << true << 0u;
        QTest::newRow("white") << 0xFFFFFFFFu << false << 0xFFFFFFFFu;
        // 0.587*100 + 0.2989*200 + 0.1141*50 = 124.19
        QTest::newRow("colour keeps alpha") << 0x80C86432u << false << 0x807C7C7Cu;
        QTest::newRow("colour inverted with alpha") << 0x80C86432u << true << 0x7F838383u;
        // 0.587*0 + 0.2989*0 + 0.1141*0 on a visible black pixel
        QTest::newRow("opaque black inverted") << 0xFF000000u << true << 0x00FFFFFFu;
    }

    void grayConversion()
    {
        QFETCH(uint, pixel);
        QFETCH(bool, invert);
        QFETCH(uint, expected);
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        reinterpret_cast<uint32_t *>(img.scanLine(0))[0] = pixel;
        ConvertToGray(img, invert);
        QCOMPARE(uint(reinterpret_cast<const uint32_t *>(img.constScanLine(0))[0]), expected);
    }

    void haarHandVectors()
    {
        // [1 2 3 4] / 2 = [.5 1 1.5 2]; pass 1: [1.5 3.5 -.5 -.5]/sqrt2; pass 2: [5/2, -2/2].
        std::vector<double> four{1, 2, 3, 4};
        HaarDecompose1D(four);
        const double r = 0.5 / std::sqrt(2.0);
        QVERIFY(std::fabs(four[0] - 2.5) < 1e-12);
        QVERIFY(std::fabs(four[1] + 1.0) < 1e-12);
        QVERIFY(std::fabs(four[2] + r) < 1e-12);
        QVERIFY(std::fabs(four[3] + r) < 1e-12);

        // Length 3: one pass with h = 1 combines the first two; the third
        // entry takes the pass buffer's untouched initial 0.
        std::vector<double> three{1, 2, 3};
        HaarDecompose1D(three);
        QVERIFY(std::fabs(three[0] - std::sqrt(3.0) / std::sqrt(2.0)) < 1e-12);
        QVERIFY(std::fabs(three[1] + 1 / std::sqrt(6.0)) < 1e-12);
        QCOMPARE(three[2], 0.0);

        // Length 6: 6 -> 3 -> 1; the odd pass leaves element 2 as it was.
        std::vector<double> six{1, 2, 3, 4, 5, 6}, ref = six;
        HaarDecompose1D(six);
        literal::Haar1D(ref);
        // Compared for exact equality, unlike the hand-worked values above, because both sides
        // should perform the same operations in the same order.
        QCOMPARE(six, ref);
        const double s6 = std::sqrt(6.0), s2 = std::sqrt(2.0);
        QVERIFY(std::fabs(six[2] - (11 / s6) / s2) < 1e-12);  // (5+6)/sqrt6/sqrt2 from pass 1
    }

    void quantizeKeepsStrongestAndHandlesTies()
    {
        // 4 x 4 with integer magnitudes: [0][0] is never kept; with m = 3 the
        // threshold is the 4th largest magnitude (5), and the two cells tied
        // at 5 are both dropped.
        TWaveletMatrix M(4);
        // Without the first cell the magnitudes run 9, 8, 6, 5, 5, 4, 3, 2, 2, 1, 1, 1 and three
        // zeros. With m = 4 the threshold is the fifth largest, again 5, so 9, -8 and 6 remain;
        // with m = 200 the 12 non-zero cells remain.
        const double v[16] = {99, 9, -8, 5, -5, 1, 0, 2, 3, -1, 4, 0, 0, 1, -2, 6};
        std::copy(v, v + 16, M.V.begin());
        QuantizeWaveletCoefficients(M, 3);
        const double expected[16] = {0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        for (int i = 0; i < 16; ++i)
            QCOMPARE(M.V[i], expected[i]);

        // A tie at the threshold keeps fewer than m.
        std::copy(v, v + 16, M.V.begin());
        QuantizeWaveletCoefficients(M, 4);
        QCOMPARE(int(std::count_if(M.V.begin(), M.V.end(), [](double x) { return x != 0; })), 3);

        // Fewer cells than m: every non-zero cell but the mean is kept.
        std::copy(v, v + 16, M.V.begin());
        QuantizeWaveletCoefficients(M, 200);
        QCOMPARE(int(std::count_if(M.V.begin(), M.V.end(), [](double x) { return x != 0; })), 12);

        // Random matrices: the selection equals a full sort.
        QRandomGenerator rng(9);
        for (int round = 0; round < 20; ++round) {
            const int n = kSizes[round % 7];
            TWaveletMatrix R(n);
            literal::Matrix L(n, std::vector<double>(n));
            // Only 201 different magnitudes are spread over at least 1024 cells, so ties are
            // common. Every third round uses whole numbers, the others sevenths.
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b)
                    R(a, b) = L[a][b] = double(int(rng.bounded(401)) - 200) / (round % 3 ? 7 : 1);
            QuantizeWaveletCoefficients(R, 150 + round);
            literal::Quantize(L, 150 + round);
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b)
                    QCOMPARE(R(a, b), L[a][b]);
        }
    }

    void extractFillsListsInScanOrder()
    {
        const TSignMatrix s = Matrix3x3({0, 1, -1, 1, 0, 0, -1, 1, 0});
        TCoefList pos, neg;
        ExtractTopCoefficients(s, pos, neg, 2);
        QCOMPARE(pos, (TCoefList{{0, 1}, {1, 0}}));
        QCOMPARE(neg, (TCoefList{{0, 2}, {2, 0}}));
        // Room for min((n-1)^2, m) = 4 entries; unfilled ones stay (0, 0).
        ExtractTopCoefficients(s, pos, neg, 10);
        QCOMPARE(pos, (TCoefList{{0, 1}, {1, 0}, {2, 1}, {0, 0}}));
        QCOMPARE(neg, (TCoefList{{0, 2}, {2, 0}, {0, 0}, {0, 0}}));

        // A tiny image can have more signed cells than list room.
        QImage img = RandomSurface(8, 77, false);
        const auto signs = ComputeSignMatrices(img, 0, 200);
        // All 64 coefficients except the average are non-zero, yet each list has room for only 7 *
        // 7 = 49 entries. This checks that the lists keep that length when m is much larger.
        QCOMPARE(NonZero(signs[0]), 63);
        ExtractTopCoefficients(signs[0], pos, neg, 200);
        QCOMPARE(int(pos.size()), 49);
        QCOMPARE(int(neg.size()), 49);
    }

    // A mean of exactly k + 0.5 rounds to the even k. At sizes that are not
    // powers of two the subtracted mean reaches coefficients besides the
    // average, so the rounding shows in the signs.
    void meanHalfwayRoundsToEven()
    {
        for (int n : {48, 80, 92, 112}) {
            QImage img = RandomSurface(n, quint32(n + 1000), true);
            // Make the channel sum a multiple of n*n plus half of it.
            int64_t sum = 0;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    sum += reinterpret_cast<const uint32_t *>(img.constScanLine(y))[x] & 0xFF;
            // n is even, so half of n * n is a whole number. For n = 48 and a sum of 300000 the
            // excess is (300000 - 1152) % 2304 = 1632; removing it leaves 298368, which is exactly
            // 129.5 per pixel and rounds to 130.
            int64_t excess = (sum - int64_t(n) * n / 2) % (int64_t(n) * n);
            for (int y = 0; y < n && excess > 0; ++y)
                for (int x = 0; x < n && excess > 0; ++x) {
                    uint32_t &p = reinterpret_cast<uint32_t *>(img.scanLine(y))[x];
                    // Pixels at 0 are passed over, because subtracting 1 would borrow from outside
                    // the byte. The surface is walked once, so each pixel loses at most one level.
                    if ((p & 0xFF) > 0) {
                        p = 0xFF000000u | ((p & 0xFF) - 1) * 0x010101u;
                        --excess;
                    }
                }
            literal::Surface ref = literal::FromImage(img);
            const auto signs = ComputeSignMatrices(img, 0, 175);
            QCOMPARE(signs[0], SignOf(literal::Signs(ref, 0, 175)[0]));
        }
    }

    void signMatricesNeedASquareSurface()
    {
        // A surface that is not square, or a null image, yields no matrices at all, and callers
        // can test for an empty result.
        QVERIFY(ComputeSignMatrices(QImage(32, 16, QImage::Format_ARGB32_Premultiplied), 0, 150).empty());
        QVERIFY(ComputeSignMatrices(QImage(), 3, 150).empty());
        QCOMPARE(int(ComputeSignMatrices(RandomSurface(32, 3, false), 3, 150).size()), 4);
        QImage empty;
        ConvertToGray(empty, true);
        BlurBitmap(empty);
        QVERIFY(empty.isNull());
        // Other pixel formats are taken through the premultiplied form.
        QImage rgb = RandomSurface(32, 8, false).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(ComputeSignMatrices(rgb, 0, 150), ComputeSignMatrices(rgb.convertToFormat(
                                                        QImage::Format_ARGB32_Premultiplied), 0, 150));
    }

    // Processor threads compute signatures side by side, each with its own
    // work buffers: results equal those computed one after another.
    void concurrentSignaturesEqualSequentialOnes()
    {
        std::vector<QImage> surfaces;
        for (int i = 0; i < 16; ++i)
            surfaces.push_back(RandomSurface(kSizes[i % 7], quint32(300 + i), i % 2));
        std::vector<Signature> sequential;
        for (const QImage &s : surfaces)
            sequential.push_back(Sign(s, 2, 3, 170));
        // blockingMapped returns the results in the order of its input, so index i refers to the
        // same surface in both lists.
        const QList<Signature> parallel = QtConcurrent::blockingMapped(
            QList<QImage>(surfaces.begin(), surfaces.end()), [](const QImage &s) { return Sign(s, 2, 3, 170); });
        for (size_t i = 0; i < surfaces.size(); ++i) {
            QCOMPARE(parallel[qsizetype(i)].S, sequential[i].S);
            QCOMPARE(parallel[qsizetype(i)].Pos, sequential[i].Pos);
            for (const TSignMatrix &m : sequential[i].S)
                QCOMPARE(DecompressSignMatrix(CompressSignMatrix(m)), m);
        }
    }

    void compressionRoundTrip()
    {
        const auto signs = ComputeSignMatrices(RandomSurface(92, 4, true), 0, 175);
        const QByteArray block = CompressSignMatrix(signs[0]);
        // The limit is 2116 bytes, a quarter of a byte per cell.
        QVERIFY(block.size() < 92 * 92 / 4);
        QCOMPARE(DecompressSignMatrix(block), signs[0]);
        // Stored row after row, -1 as 0xFF, in a zlib stream.
        const QByteArray raw = qUncompress(QByteArray::fromHex("00000009") + CompressSignMatrix(
                                                                                 Matrix3x3({0, 1, -1, 0, 0, 0, 0, 0, 1})));
        QCOMPARE(raw, QByteArray::fromHex("0001ff000000000001"));
        QVERIFY(DecompressSignMatrix(QByteArray()).IsEmpty());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, DecompressSignMatrix(QByteArray("not zlib")));
        // Five cells decompress without error but cannot form a square matrix, so the size check
        // has to reject them.
        TSignMatrix five;
        five.N = 1;
        five.Cells = {1, 0, 0, 0, 0};
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, DecompressSignMatrix(CompressSignMatrix(five)));
    }

    void scoreOfIdenticalSignatureIs100()
    {
        for (int n : kSizes) {
            const int m = WaveletCoefficientCountForImageSize(n, 200);
            const Signature sig = Sign(RandomSurface(n, quint32(n), false), 3, 0, m);
            // Each list has m entries, but the m signed cells are divided between them and the
            // rest is padding. Matches from both lists are added and divided by the length of one,
            // so at size 32 this gives 150 of 150.
            QCOMPARE(NonZero(sig.S[0]), m);
            QCOMPARE(WaveletScore(sig.S[0], sig.Pos[0], sig.Neg[0]), 100);
        }
    }

    void scoreCases()
    {
        const TSignMatrix s = Matrix3x3({1, 1, -1, 0, 0, -1, 1, 0, 0});
        // The origin never counts, even where the matrix is +1.
        QCOMPARE(WaveletScore(s, {{0, 0}}, {{0, 0}}), 0);
        QCOMPARE(WaveletScore(s, {{0, 0}, {0, 1}}, {{0, 0}, {1, 2}}), 100);
        // Empty lists, or one of them empty.
        QCOMPARE(WaveletScore(s, {}, {}), 0);
        QCOMPARE(WaveletScore(s, {{0, 1}}, {}), 0);
        // Count is the shorter list; matches stop at count, never above 100.
        QCOMPARE(WaveletScore(s, {{0, 1}, {2, 0}, {0, 1}}, {{0, 2}, {1, 2}, {0, 2}}), 100);
        QCOMPARE(WaveletScore(s, {{0, 1}, {1, 1}}, {{1, 1}, {1, 1}}), 50);
        // A point outside A's matrix, or A without a signature, cannot match.
        QCOMPARE(WaveletScore(s, {{7, 1}}, {{1, 9}}), 0);
        QCOMPARE(WaveletScore(TSignMatrix(), {{0, 1}}, {{0, 2}}), 0);

        // 149 of 200 is 74.5 %, which rounds to the even 74 and misses 75.
        TSignMatrix big;
        big.N = 20;
        big.Cells.assign(400, 0);
        TCoefList pos, neg;
        // The positive points fill rows 1 to 10 without repeats and stay clear of the origin,
        // while the negative ones all lie on it. The score therefore depends only on how many
        // cells are set below.
        for (int i = 0; i < 200; ++i) {
            pos.push_back({uint16_t(1 + i / 20), uint16_t(i % 20)});
            neg.push_back({0, 0});
        }
        for (int i = 0; i < 149; ++i)
            big.Cells[size_t(pos[i].X) * 20 + pos[i].Y] = 1;
        QCOMPARE(WaveletScore(big, pos, neg), 74);
        big.Cells[size_t(pos[149].X) * 20 + pos[149].Y] = 1;
        QCOMPARE(WaveletScore(big, pos, neg), 75);
        // 1 of 8 is 12.5 %, which rounds to 12.
        pos.resize(8);
        neg.resize(8);
        big.Cells.assign(400, 0);
        big.Cells[size_t(pos[0].X) * 20 + pos[0].Y] = 1;
        QCOMPARE(WaveletScore(big, pos, neg), 12);
    }

    // A copy turned by 90 degrees matches its original when four
    // orientations are compared, and not with one.
    void rotatedCopyMatchesOnlyWithRotation()
    {
        for (int n : {64, 128}) {
            QImage original = RandomSurface(n, 21, false);
            // Two rectangles of different size and colour, placed off centre, make the picture
            // clearly different from its turned copy. Without them a smooth surface might score
            // well in the wrong orientation.
            FillRect(original, QRect(n / 8, n / 6, n / 3, n / 5), 0xFFFAF01Eu);
            FillRect(original, QRect(n / 2, n / 2, n / 4, n / 3), 0xFF0A145Au);
            const QImage turned = original.transformed(QTransform().rotate(90));
            const int m = WaveletCoefficientCountForImageSize(n, 200);
            const Signature a0 = Sign(original, 3, 0, m), b0 = Sign(turned, 3, 0, m);
            const Signature a3 = Sign(original, 3, 3, m), b3 = Sign(turned, 3, 3, m);
            QVERIFY2(PairScore(a0, b0, 75) < 75, qPrintable(QString::number(PairScore(a0, b0, 75))));
            QVERIFY2(PairScore(b0, a0, 75) < 75, qPrintable(QString::number(PairScore(b0, a0, 75))));
            QVERIFY2(PairScore(a3, b3, 75) >= 75, qPrintable(QString::number(PairScore(a3, b3, 75))));
            QVERIFY2(PairScore(b3, a3, 75) >= 75, qPrintable(QString::number(PairScore(b3, a3, 75))));
            // The first pair compared is the unturned orientation with itself, which reaches the
            // threshold at once, so the result is 100 and not the score of a later pair.
            QCOMPARE(PairScore(a3, a3, 75), 100);
        }
    }

    void coefficientCountPerImageSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("count");
        QTest::newRow("32") << 32 << 150;
        QTest::newRow("48") << 48 << 170;
        QTest::newRow("64") << 64 << 175;
        QTest::newRow("80") << 80 << 175;
        QTest::newRow("92") << 92 << 175;
        QTest::newRow("96") << 96 << 175;
        QTest::newRow("112") << 112 << 180;
        QTest::newRow("128") << 128 << 200;
        // A size without an entry returns the second argument unchanged, which the test sets to
        // 123, a value that no listed size uses.
        QTest::newRow("100 keeps the previous") << 100 << 123;
    }

    void coefficientCountPerImageSize()
    {
        QFETCH(int, size);
        QFETCH(int, count);
        QCOMPARE(WaveletCoefficientCountForImageSize(size, 123), count);
    }

    void dctTable()
    {
        // Row 0 is constant at 1 / sqrt(32). In the other rows checked, entry x of row k is (2 /
        // sqrt(32)) * cos((2x + 1) * k * pi / 64), so x = 31 and k = 8 give the factor 63 * 8.
        QVERIFY(std::fabs(DctTable[0][0] - 0.17677669529663687) < 1e-15);
        QVERIFY(std::fabs(DctTable[0][31] - 0.17677669529663687) < 1e-15);
        // (2/sqrt32) cos(pi/64) and (2/sqrt32) cos(63*8*pi/64)
        QVERIFY(std::fabs(DctTable[1][0] - 0.35355339059327373 * std::cos(M_PI / 64)) < 1e-15);
        QVERIFY(std::fabs(DctTable[8][31] - 0.35355339059327373 * std::cos(63 * 8 * M_PI / 64)) < 1e-15);
    }

    void dctHash_data()
    {
        QTest::addColumn<uint>("fill");
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint64>("hash");
        // Flat images: black gives 0; any other flat image leaves only the
        // rounding noise of the transform in D[1..8][1..8], and the bits are
        // whatever of that noise stands above its mean (so not 0). Recorded
        // values: they change only if the order of operations changes.
        QTest::newRow("flat black") << 0xFF000000u << 0 << Q_UINT64_C(0);
        QTest::newRow("flat grey 128") << 0xFF808080u << 0 << Q_UINT64_C(9977009692925594250);
        QTest::newRow("flat white") << 0xFFFFFFFFu << 0 << Q_UINT64_C(9976728222243850868);
        // One cosine of order (1, 1): only D[1][1] stands above the mean.
        QTest::newRow("cosine 1,1") << 0u << 1 << Q_UINT64_C(1);
        // The same cosine negated: everything but D[1][1] lies above the
        // (now negative) mean.
        QTest::newRow("cosine 1,1 negated") << 0u << 2 << ~Q_UINT64_C(1);
    }

    void dctHash()
    {
        QFETCH(uint, fill);
        QFETCH(int, kind);
        QFETCH(quint64, hash);
        QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
        img.fill(fill);
        if (kind) {
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const double c = std::cos((2 * x + 1) * M_PI / 64) * std::cos((2 * y + 1) * M_PI / 64);
                    // An amplitude of 100 around 128 keeps the grey between 28 and 228, so no
                    // clipping adds other frequencies to the cosine.
                    const int g = int(std::lround(128 + (kind == 1 ? 100 : -100) * c));
                    reinterpret_cast<uint32_t *>(img.scanLine(y))[x] = 0xFF000000u | uint32_t(g) * 0x010101u;
                }
        }
        QCOMPARE(ComputeDctHash(img), hash);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 ComputeDctHash(QImage(31, 32, QImage::Format_ARGB32_Premultiplied)));
    }

    void hashDistance_data()
    {
        QTest::addColumn<quint64>("a");
        QTest::addColumn<quint64>("b");
        QTest::addColumn<int>("distance");
        QTest::newRow("same") << Q_UINT64_C(0x123456789abcdef0) << Q_UINT64_C(0x123456789abcdef0) << 0;
        QTest::newRow("0 vs all ones") << Q_UINT64_C(0) << ~Q_UINT64_C(0) << 64;
        // The distance is the number of differing bits: 1011 and 0001 differ in 1010, which has
        // two bits set.
        QTest::newRow("two bits") << Q_UINT64_C(0b1011) << Q_UINT64_C(0b0001) << 2;
        QTest::newRow("top bit") << Q_UINT64_C(0x8000000000000000) << Q_UINT64_C(0) << 1;
    }

    void hashDistance()
    {
        QFETCH(quint64, a);
        QFETCH(quint64, b);
        QFETCH(int, distance);
        QCOMPARE(HashDistance(a, b), distance);
        QCOMPARE(HashDistance(b, a), distance);
    }

    void loadersFitAndStretch()
    {
        const QString path = qftest::HomeDir() + "/wide.png";
        QImage wide(100, 50, QImage::Format_ARGB32);
        wide.fill(QColor(200, 30, 40));
        QVERIFY(wide.save(path));

        // Both modes must deliver the full 48 x 48 square from a picture twice as wide as high, in
        // the premultiplied format the signature steps work on. The centre is checked because it
        // shows the picture in either mode.
        for (bool scaled : {true, false}) {
            QImage target;
            TExifDictionary exif;
            QVERIFY(LoadAnalysisImage(path, &exif, target, 48, scaled));
            QCOMPARE(target.size(), QSize(48, 48));
            QCOMPARE(target.format(), QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(target.pixel(24, 24), qRgb(200, 30, 40));
        }

        // The surface is input and output: its size gives the box to fit into. The smaller factor
        // of 20 / 100 and 20 / 50 is 0.2, which gives 20 x 10.
        QImage surface(20, 20, QImage::Format_ARGB32_Premultiplied);
        QVERIFY(LoadImageAtSurfaceSize(path, surface, true));
        QCOMPARE(surface.size(), QSize(20, 10));

        QImage bitmap;
        // The box behaves like 40 x 30 pixels. The smaller factor of 40 / 100 and 30 / 50 is 0.4,
        // hence 40 x 20.
        QVERIFY(LoadImageIntoControl(path, QSizeF(39.5, 30.4), bitmap, false));
        QCOMPARE(bitmap.size(), QSize(40, 20));

        QImage untouched;
        QVERIFY(!LoadAnalysisImage(path + ".missing", nullptr, untouched, 48, true));
        QVERIFY(untouched.isNull());
        QVERIFY(!LoadImageAtSurfaceSize(path + ".missing", surface, true));
        qftest::WriteFile(qftest::HomeDir() + "/broken.png", "not an image");
        QVERIFY(!LoadAnalysisImage(qftest::HomeDir() + "/broken.png", nullptr, untouched, 48, true));
        QVERIFY(!LoadImageIntoControl(qftest::HomeDir() + "/broken.png", QSizeF(10, 10), bitmap, true));
        // A failed load must leave the target as it was, so the bitmap keeps the size from the
        // successful load above.
        QCOMPARE(bitmap.size(), QSize(40, 20));
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so the moc output is included after it
// to supply the meta-object code.
QF_TEST_GUILESS_MAIN(TestImageSignature)
#include "tst_ImageSignature.moc"
