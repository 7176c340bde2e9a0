// The fragment window search. For one image and one window size the hash of
// every window is computed from the same numbers, in the same order of
// floating-point operations, as ComputeDctHash(ResampleForHash(window)):
//
// 1. Box-mean images. A window's hash pixels are box means of at most two
//    cell widths and two cell heights, so for each of the (up to four) cell
//    shapes the grey value ComputeDctHash would read from a hash pixel is
//    computed once for every position of the image (integer box sums,
//    channel means rounded half to even, then the hash's grey formula).
// 2. Column pass. For one window column x, the horizontal DCT sums
//    U[k][row] = sum over i of DctTable[k][i] * grey(cell i at image row row)
//    are computed for every image row and both cell heights. A window at
//    (x, y) reads its 32 rows of U from these at y + the cell's top, so the
//    column pass is shared by all windows of the column.
// 3. Window. The vertical DCT sums, the mean of the 64 coefficients and the
//    hash bits, as in ComputeDctHash (row 0 and column 0 of the DCT take no
//    part in the hash and are not computed).
//
// The per-window work is thus 2048 multiply-adds instead of a copy, a
// rescale and a full 32 x 32 DCT, done for eight windows of a column at once
// on vectors; the search gives exactly the hashes of the plain computation
// (the tests check every window against it). Splitting the targets over
// threads is the caller's: one search object per target and thread.
#include "engine/uFragmentSearch.h"

#include "engine/uImageSignature.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <vector>

namespace {

constexpr int N = FragmentHashSide;
constexpr int DctRows = 8; // DCT rows/columns 1..8 make the hash
constexpr int Lanes = 8;   // windows of one column hashed together

// The two hot kernels are built for AVX2 too and chosen at load time where
// the processor has it: the same operations on twice the lanes, so the same
// results.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(QF_NO_TARGET_CLONES)
#define QF_WITH_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define QF_WITH_AVX2_CLONE
#endif

// Four doubles, one multiply and one add per element and never fused, so
// every element gets the bits of the plain scalar expression. The helpers
// below are always inlined: the warning about passing such vectors between
// functions built with and without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double TQuad __attribute__((vector_size(32)));

inline TQuad LoadQuad(const double *p)
{
    TQuad v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void StoreQuad(double *p, TQuad v) { std::memcpy(p, &v, sizeof v); }
inline TQuad Splat(double x) { return TQuad{x, x, x, x}; }
inline TQuad QuadOfBytes(const uint8_t *p) { return TQuad{double(p[0]), double(p[1]), double(p[2]), double(p[3])}; }

// The horizontal DCT sums of one window column for ARows image rows (a
// multiple of 4 is written; the caller leaves room): AU[k][row] =
// 0 + T[k][0] * cell 0 + ... + T[k][31] * cell 31, in that order, as in
// ComputeDctHash. ACell[i] points at the grey values of cell i, by row.
QF_WITH_AVX2_CLONE
void ColumnSums(const uint8_t *const (&ACell)[N], int ARows, const double (&AT)[DctRows][N],
                double *const (&AU)[DctRows])
{
    for (int y = 0; y < ARows; y += 4) {
        TQuad acc[DctRows];
        for (int k = 0; k < DctRows; ++k)
            acc[k] = Splat(0.0);
        for (int i = 0; i < N; ++i) {
            const TQuad g = QuadOfBytes(ACell[i] + y);
            for (int k = 0; k < DctRows; ++k)
                acc[k] += Splat(AT[k][i]) * g;
        }
        for (int k = 0; k < DctRows; ++k)
            StoreQuad(AU[k] + y, acc[k]);
    }
}

// Hashes of Lanes windows of one column. AU[k][class] points at the
// horizontal sums of DCT row k + 1 for the cell height class, at the first
// window's row; cell j of lane b reads element AStart[j] + b. Per lane, the
// same sums in the same order as ComputeDctHash's vertical pass, then its
// mean and comparison.
QF_WITH_AVX2_CLONE
void HashLanes(const double *const (&AU)[DctRows][2], const int *AStart, const int *AClass,
               const double (&AT)[DctRows][N], uint64_t (&AHashes)[Lanes])
{
    static_assert(Lanes == 8, "two quads of windows");
    // Four DCT columns at a time: eight independent sums keep the adders
    // busy instead of waiting for one long chain.
    double D[DctRows][DctRows][Lanes];
    for (int k = 0; k < DctRows; ++k)
        for (int l0 = 0; l0 < DctRows; l0 += 4) {
            TQuad a0 = Splat(0.0), a1 = a0, b0 = a0, b1 = a0, c0 = a0, c1 = a0, d0 = a0, d1 = a0;
            for (int j = 0; j < N; ++j) {
                const double *src = AU[k][AClass[j]] + AStart[j];
                const TQuad s0 = LoadQuad(src), s1 = LoadQuad(src + 4);
                const TQuad ta = Splat(AT[l0][j]), tb = Splat(AT[l0 + 1][j]);
                const TQuad tc = Splat(AT[l0 + 2][j]), td = Splat(AT[l0 + 3][j]);
                a0 += ta * s0;
                a1 += ta * s1;
                b0 += tb * s0;
                b1 += tb * s1;
                c0 += tc * s0;
                c1 += tc * s1;
                d0 += td * s0;
                d1 += td * s1;
            }
            StoreQuad(D[k][l0], a0);
            StoreQuad(D[k][l0] + 4, a1);
            StoreQuad(D[k][l0 + 1], b0);
            StoreQuad(D[k][l0 + 1] + 4, b1);
            StoreQuad(D[k][l0 + 2], c0);
            StoreQuad(D[k][l0 + 2] + 4, c1);
            StoreQuad(D[k][l0 + 3], d0);
            StoreQuad(D[k][l0 + 3] + 4, d1);
        }
    double total[Lanes] = {};
    for (int k = 0; k < DctRows; ++k)
        for (int l = 0; l < DctRows; ++l)
            for (int b = 0; b < Lanes; ++b)
                total[b] += D[k][l][b];
    for (int b = 0; b < Lanes; ++b) {
        const double mean = total[b] / 64;
        uint64_t hash = 0;
        for (int k = 0; k < DctRows; ++k)
            for (int l = 0; l < DctRows; ++l)
                if (D[k][l][b] > mean)
                    hash |= uint64_t(1) << (k * 8 + l);
        AHashes[b] = hash;
    }
}


// The cells of one side of a window: where each of the 32 cells starts, and
// which of the (at most two) cell sizes it has.
struct TAxisCells {
    std::array<int, N> Start{};
    std::array<int, N> Class{};
    int Sizes[2] = {1, 1};
    int ClassCount = 1;

    explicit TAxisCells(int ALength)
    {
        std::array<int, N> size{};
        for (int i = 0; i < N; ++i) {
            Start[size_t(i)] = int((int64_t(i) * ALength) / N);
            const int end = int((int64_t(i + 1) * ALength) / N);
            size[size_t(i)] = std::max(end - Start[size_t(i)], 1);
        }
        Sizes[0] = *std::min_element(size.begin(), size.end());
        Sizes[1] = *std::max_element(size.begin(), size.end());
        ClassCount = Sizes[0] == Sizes[1] ? 1 : 2;
        for (int i = 0; i < N; ++i)
            Class[size_t(i)] = size[size_t(i)] == Sizes[0] ? 0 : 1;
    }
    int SizeOf(int i) const { return Sizes[Class[size_t(i)]]; }
};

// ASum / ACount rounded to the nearest integer, halves to even.
inline uint32_t RoundDivHalfEven(uint64_t ASum, uint64_t ACount)
{
    uint64_t q = ASum / ACount;
    const uint64_t twiceRem = 2 * (ASum % ACount);
    if (twiceRem > ACount || (twiceRem == ACount && (q & 1)))
        ++q;
    return uint32_t(q);
}

// The grey value ComputeDctHash reads from a pixel of the 32 x 32 surface.
inline uint8_t HashGrey(uint32_t r, uint32_t g, uint32_t b)
{
    return uint8_t(std::min(std::nearbyint(0.587 * double(g) + 0.2989 * double(r) + 0.1141 * double(b)), 255.0));
}

QImage SurfaceOf(const QImage &AImage)
{
    return AImage.format() == QImage::Format_ARGB32_Premultiplied
               ? AImage
               : AImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

inline uint32_t Channel(uint32_t APixel, int AShift) { return (APixel >> AShift) & 0xFF; }

} // namespace

QImage ResampleForHash(const QImage &ARegion)
{
    if (ARegion.isNull() || ARegion.width() <= 0 || ARegion.height() <= 0)
        return {};
    const QImage src = SurfaceOf(ARegion);
    const TAxisCells cols(src.width()), rows(src.height());
    QImage out(N, N, QImage::Format_ARGB32_Premultiplied);
    for (int j = 0; j < N; ++j) {
        auto *outRow = reinterpret_cast<uint32_t *>(out.scanLine(j));
        for (int i = 0; i < N; ++i) {
            uint64_t sum[4] = {0, 0, 0, 0};
            const int x0 = cols.Start[size_t(i)], y0 = rows.Start[size_t(j)];
            const int w = cols.SizeOf(i), h = rows.SizeOf(j);
            for (int y = y0; y < y0 + h; ++y) {
                const auto *line = reinterpret_cast<const uint32_t *>(src.constScanLine(y));
                for (int x = x0; x < x0 + w; ++x)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += Channel(line[x], 8 * c);
            }
            const uint64_t n = uint64_t(w) * uint64_t(h);
            uint32_t px = 0;
            for (int c = 0; c < 4; ++c)
                px |= RoundDivHalfEven(sum[c], n) << (8 * c);
            outRow[i] = px;
        }
    }
    return out;
}

uint64_t ComputeRegionHash(const QImage &ARegion)
{
    const QImage small = ResampleForHash(ARegion);
    return small.isNull() ? 0 : ComputeDctHash(small);
}

int FragmentScoreForDistance(int ADistance)
{
    static constexpr int Scores[10] = {100, 95, 90, 87, 83, 80, 77, 75, 70, 65};
    return ADistance >= 0 && ADistance < 10 ? Scores[ADistance] : 0;
}

// --- TFragmentWindowSearch -----------------------------------------------------

struct TFragmentWindowSearch::TData {
    int ImageW = 0, ImageH = 0;
    int WinW = 0, WinH = 0;
    TAxisCells XCells{1}, YCells{1};

    // Grey of every cell shape at every image position, column-major:
    // Grey[xc][yc][X * ShapeRows[yc] + Y].
    std::vector<uint8_t> Grey[2][2];
    int ShapeRows[2] = {0, 0};

    // DctTable rows 1..8, and the same transposed for the window pass.
    double T[DctRows][N];
    double Tt[N][DctRows];

    // Column pass of the current column: U[k][yc][row], with Lanes rows
    // of slack so that a block of windows may read past the last row.
    int UColumn = -1;
    std::vector<double> U[DctRows][2];

    TData(const QImage &AImage, int AWinW, int AWinH);
    void BuildShapes(const QImage &ASurface);
    void ColumnPass(int AX);
    // Hashes of the windows at rows AY .. AY + Lanes - 1 of the current
    // column (those past the last row are garbage).
    void HashBlock(int AY, uint64_t (&AHashes)[Lanes]) const;
};

TFragmentWindowSearch::TData::TData(const QImage &AImage, int AWinW, int AWinH)
    : WinW(AWinW), WinH(AWinH), XCells(std::max(AWinW, 1)), YCells(std::max(AWinH, 1))
{
    for (int k = 0; k < DctRows; ++k)
        for (int i = 0; i < N; ++i) {
            T[k][i] = DctTable[k + 1][i];
            Tt[i][k] = DctTable[k + 1][i];
        }
    if (AImage.isNull() || AWinW <= 0 || AWinH <= 0 || AWinW > AImage.width() || AWinH > AImage.height())
        return;
    ImageW = AImage.width();
    ImageH = AImage.height();
    BuildShapes(SurfaceOf(AImage));
}

void TFragmentWindowSearch::TData::BuildShapes(const QImage &ASurface)
{
    const int W = ImageW, H = ImageH;
    // Colour planes, column-major, so that both passes below run over
    // contiguous memory.
    std::vector<uint32_t> plane[3];
    for (auto &p : plane)
        p.resize(size_t(W) * H);
    for (int y = 0; y < H; ++y) {
        const auto *line = reinterpret_cast<const uint32_t *>(ASurface.constScanLine(y));
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                plane[c][size_t(x) * H + y] = Channel(line[x], 8 * c);
    }
    std::vector<uint32_t> hsum[3], vsum[3];
    for (int xc = 0; xc < XCells.ClassCount; ++xc) {
        const int cw = XCells.Sizes[xc];
        const int cols = W - cw + 1;
        // Horizontal box sums of width cw: hsum[X] = plane[X] + ... + plane[X + cw - 1].
        for (int c = 0; c < 3; ++c) {
            hsum[c].assign(size_t(cols) * H, 0);
            for (int u = 0; u < cw; ++u)
                for (size_t e = 0; e < size_t(H); ++e)
                    hsum[c][e] += plane[c][size_t(u) * H + e];
            for (int X = 1; X < cols; ++X) {
                const uint32_t *prev = &hsum[c][size_t(X - 1) * H];
                const uint32_t *out = &plane[c][size_t(X - 1) * H];
                const uint32_t *in = &plane[c][size_t(X - 1 + cw) * H];
                uint32_t *cur = &hsum[c][size_t(X) * H];
                for (int y = 0; y < H; ++y)
                    cur[y] = prev[y] - out[y] + in[y];
            }
        }
        for (int yc = 0; yc < YCells.ClassCount; ++yc) {
            const int ch = YCells.Sizes[yc];
            const int rows = H - ch + 1;
            const uint64_t n = uint64_t(cw) * uint64_t(ch);
            // Rounded means of every possible sum of this shape.
            std::vector<uint8_t> mean(size_t(255 * n + 1));
            for (uint64_t s = 0; s < mean.size(); ++s)
                mean[s] = uint8_t(RoundDivHalfEven(s, n));
            ShapeRows[yc] = rows;
            std::vector<uint8_t> &grey = Grey[xc][yc];
            grey.resize(size_t(cols) * rows + 4); // the column pass reads rows in fours
            for (int X = 0; X < cols; ++X) {
                const uint32_t *col[3] = {&hsum[0][size_t(X) * H], &hsum[1][size_t(X) * H],
                                          &hsum[2][size_t(X) * H]};
                uint32_t s[3] = {0, 0, 0};
                for (int c = 0; c < 3; ++c)
                    for (int v = 0; v < ch; ++v)
                        s[c] += col[c][v];
                uint8_t *out = &grey[size_t(X) * rows];
                for (int Y = 0; Y < rows; ++Y) {
                    if (Y > 0)
                        for (int c = 0; c < 3; ++c)
                            s[c] = s[c] - col[c][Y - 1] + col[c][Y - 1 + ch];
                    // Channels: bits 0-7 blue, 8-15 green, 16-23 red.
                    out[Y] = HashGrey(mean[s[2]], mean[s[1]], mean[s[0]]);
                }
            }
        }
    }
    for (int k = 0; k < DctRows; ++k)
        for (int yc = 0; yc < YCells.ClassCount; ++yc)
            U[k][yc].assign(size_t(ShapeRows[yc] + Lanes), 0.0);
}

void TFragmentWindowSearch::TData::ColumnPass(int AX)
{
    if (UColumn == AX)
        return;
    for (int yc = 0; yc < YCells.ClassCount; ++yc) {
        const int rows = ShapeRows[yc];
        const uint8_t *cell[N];
        for (int i = 0; i < N; ++i)
            cell[i] = &Grey[XCells.Class[size_t(i)]][yc][size_t(AX + XCells.Start[size_t(i)]) * rows];
        double *u[DctRows];
        for (int k = 0; k < DctRows; ++k)
            u[k] = U[k][yc].data();
        ColumnSums(cell, rows, T, u);
    }
    UColumn = AX;
}

void TFragmentWindowSearch::TData::HashBlock(int AY, uint64_t (&AHashes)[Lanes]) const
{
    const double *u[DctRows][2];
    for (int k = 0; k < DctRows; ++k) {
        u[k][0] = U[k][0].data() + AY;
        u[k][1] = U[k][YCells.ClassCount - 1].data() + AY;
    }
    HashLanes(u, YCells.Start.data(), YCells.Class.data(), T, AHashes);
}

TFragmentWindowSearch::TFragmentWindowSearch(const QImage &AImage, int AWindowWidth, int AWindowHeight)
    : D(std::make_unique<TData>(AImage, AWindowWidth, AWindowHeight))
{
}

TFragmentWindowSearch::~TFragmentWindowSearch() = default;

int TFragmentWindowSearch::Columns() const { return D->ImageW > 0 ? D->ImageW - D->WinW + 1 : 0; }
int TFragmentWindowSearch::Rows() const { return D->ImageH > 0 ? D->ImageH - D->WinH + 1 : 0; }

uint64_t TFragmentWindowSearch::HashAt(int AX, int AY)
{
    if (AX < 0 || AY < 0 || AX >= Columns() || AY >= Rows())
        return 0;
    D->ColumnPass(AX);
    uint64_t hashes[Lanes];
    D->HashBlock(AY, hashes);
    return hashes[0];
}

std::optional<int> TFragmentWindowSearch::FindFirstHit(uint64_t ASourceHash, const std::function<bool()> &AProceed,
                                                       const std::function<void()> &AAfterColumn)
{
    const int columns = Columns(), rows = Rows();
    uint64_t hashes[Lanes];
    for (int x = 0; x < columns; ++x) {
        if (AProceed && !AProceed())
            return std::nullopt;
        D->ColumnPass(x);
        for (int y0 = 0; y0 < rows; y0 += Lanes) {
            D->HashBlock(y0, hashes);
            for (int b = 0; b < Lanes && y0 + b < rows; ++b) {
                if (AProceed && !AProceed())
                    return std::nullopt;
                const int score = FragmentScoreForDistance(HashDistance(hashes[b], ASourceHash));
                if (score > 0)
                    return score;
            }
        }
        if (AAfterColumn)
            AAfterColumn();
    }
    return 0;
}
