#pragma once
// Image signatures: the wavelet sign signature that a scan compares, the
// 64-bit DCT hash of the fragment search, and the loaders that decode images
// for analysis, thumbnails and previews.
//
// Surfaces are QImages in Format_ARGB32_Premultiplied. A pixel is read and
// written as its raw 32-bit value (blue in bits 0-7, green 8-15, red 16-23,
// alpha 24-31), never un-premultiplied: the inverted grey image has alpha 0
// and must keep its colour bytes. Surfaces in another format are converted
// first.
//
// All arithmetic is plain binary64 in a fixed order, rounding halves to even,
// so that every machine computes the same bits for the same image.

#include "foundation/Common.ImageDecoding.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

// ---------------------------------------------------------------------------
// Module-wide tables

struct TBlurKernel {
    static constexpr int MaxSize = 100;
    uint8_t Size = 1;                     // half-width actually used, 1..100
    float Weights[2 * MaxSize + 1] = {};  // indexed -100..100 through W()
    float W(int j) const { return Weights[j + MaxSize]; }
    float &W(int j) { return Weights[j + MaxSize]; }
};

// Written before a scan's workers start, only read while they run.
extern TBlurKernel BlurKernel;
// The coefficients a signature keeps before any scan chose its count.
constexpr int DefaultWaveletCoefficientCount = 200;

// The number of coefficients a signature keeps for an analysis image size;
// any size without its own count gives Current back unchanged.
int WaveletCoefficientCountForImageSize(int ImageSize, int Current);

// ---------------------------------------------------------------------------
// Signature types

// n x n cells of -1, 0, +1, indexed [x][y]; stored with the first index
// outer (cell [a][b] at a*n + b), the layout the compressed form keeps.
struct TSignMatrix {
    int N = 0;
    std::vector<int8_t> Cells;

    bool IsEmpty() const { return N == 0; }
    int8_t At(int a, int b) const { return Cells[size_t(a) * N + b]; }
    bool operator==(const TSignMatrix &) const = default;
};

// One kept coefficient: X is the first matrix index, Y the second. Analysis
// images are far below 65536 pixels a side, so 16 bits each keep the lists
// small in memory across a scan of many images.
struct TCoefPoint {
    uint16_t X = 0;
    uint16_t Y = 0;
    bool IsOrigin() const { return X == 0 && Y == 0; }
    bool operator==(const TCoefPoint &) const = default;
};
using TCoefList = std::vector<TCoefPoint>;

// A matrix of doubles indexed [a][b], stored with a outer.
struct TWaveletMatrix {
    int N = 0;
    std::vector<double> V;

    TWaveletMatrix() = default;
    explicit TWaveletMatrix(int n) : N(n), V(size_t(n) * n, 0.0) {}
    double &operator()(int a, int b) { return V[size_t(a) * N + b]; }
    double operator()(int a, int b) const { return V[size_t(a) * N + b]; }
    double *Row(int a) { return V.data() + size_t(a) * N; }
};

// ---------------------------------------------------------------------------
// Signature steps, in the order a scan calls them

// Grey from the weighted colour channels, alpha kept; Invert then complements
// the whole 32-bit value. A pixel whose value is 0 is left alone.
void ConvertToGray(QImage &Surface, bool Invert);

TBlurKernel MakeBlurKernel(double Radius);
void BuildBlurKernel(double Radius);  // writes BlurKernel

// Separable blur, rows first, then columns, each channel byte on its own.
void BlurBitmap(QImage &Surface);
void BlurBitmap(QImage &Surface, const TBlurKernel &Kernel);

// ExtraOrientations is 0 or 3; empty when the surface is not square.
std::vector<TSignMatrix> ComputeSignMatrices(const QImage &Surface, int ExtraOrientations,
                                             int CoefficientCount);

void HaarDecompose1D(double *A, int Length);
void HaarDecompose1D(std::vector<double> &A);
void HaarTransform2D(TWaveletMatrix &M);
void QuantizeWaveletCoefficients(TWaveletMatrix &M, int CoefficientCount);

void ExtractTopCoefficients(const TSignMatrix &S, TCoefList &Pos, TCoefList &Neg, int CoefficientCount);

QByteArray CompressSignMatrix(const TSignMatrix &S);
// Throws std::runtime_error for a block that is not a deflated square matrix.
TSignMatrix DecompressSignMatrix(const QByteArray &Data);

// How many of B's strong coefficients have the same sign in A, in percent.
int WaveletScore(const TSignMatrix &SA, const TCoefList &PosB, const TCoefList &NegB);

// ---------------------------------------------------------------------------
// Perceptual hash of the fragment search

extern double DctTable[9][32];
void InitDctTable();
// The surface must be exactly 32 x 32 (std::invalid_argument otherwise).
uint64_t ComputeDctHash(const QImage &Surface);
int HashDistance(uint64_t A, uint64_t B);

// ---------------------------------------------------------------------------
// Loading

// Decodes fitted into ImageSize x ImageSize (scaled decoding when Scaled)
// and stretches the result to exactly ImageSize x ImageSize. The scanner
// passes its current settings' ImageSize and UseEmbeddedThumbnails.
bool LoadAnalysisImage(const QString &FileName, TExifDictionary *ExifInfo, QImage &Target, int ImageSize,
                       bool Scaled);
// Decodes fitted into the surface's current width and height.
bool LoadImageAtSurfaceSize(const QString &FileName, QImage &Surface, bool Scaled,
                            TExifDictionary *ExifInfo = nullptr);
// The engine has no widgets: the caller passes the control's size and
// assigns ControlBitmap to the control when this returns true.
bool LoadImageIntoControl(const QString &FileName, const QSizeF &ControlSize, QImage &ControlBitmap,
                          bool Scaled, TExifDictionary *ExifInfo = nullptr);
