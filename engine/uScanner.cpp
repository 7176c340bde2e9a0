// Scanner base: defaults, the signature of one image and the image data
// record. Matching and grouping live in uScanner.Matching.cpp.
#include "engine/uScanner.h"

#include "engine/uImageSignature.h"
#include "engine/uImageTypes.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.ImageDecoding.h"
#include "foundation/Common.PlatformUtils.h"

#include <cmath>
#include <stdexcept>

// --- TImageData --------------------------------------------------------------

namespace {

// Per orientation: side, list length, cell count and the bytes of its cells.
constexpr int kHeaderFields = 4;
constexpr size_t kHeaderBytes = kHeaderFields * 2;

uint16_t HeaderField(const std::vector<uint8_t> &AData, int AOrientation, int AField)
{
    // The low byte comes first, whatever the machine's own byte order. With four orientations the
    // headers take 32 bytes.
    const size_t at = size_t(AOrientation) * kHeaderBytes + size_t(AField) * 2;
    return uint16_t(AData[at] | AData[at + 1] << 8);
}

// The value is cut to 16 bits. SetSignature stays within that: at side 181 the cells take at most
// 32761 bytes, one for each cell when all of them are signed.
void SetHeaderField(std::vector<uint8_t> &AData, size_t AOrientation, int AField, size_t AValue)
{
    const size_t at = AOrientation * kHeaderBytes + size_t(AField) * 2;
    AData[at] = uint8_t(AValue);
    AData[at + 1] = uint8_t(AValue >> 8);
}

} // namespace

// The record is built in a local buffer and moved in at the end, so a matrix that is refused
// leaves the former signature as it was. A new signature also makes the matrix readable again
// after FreeMatrix.
void TImageData::SetSignature(const std::vector<TSignMatrix> &AMatrices, int ACoefficientCount)
{
    const int m = std::max(ACoefficientCount, 0);
    std::vector<uint8_t> data(AMatrices.size() * kHeaderBytes);
    for (size_t o = 0; o < AMatrices.size(); ++o) {
        const TSignMatrix &s = AMatrices[o];
        // Side 181 has 32761 cells and a highest value of 32760 * 2 + 1 = 65521, which fits 16
        // bits; side 182 would reach 66247.
        if (s.N > MaxSide)
            throw std::invalid_argument("sign matrix too large to keep");
        const size_t first = data.size();
        // Starting at -1 turns a positive cell 0 into a step of 1. Values rise strictly from
        // there, so a real step is never 0 and the byte 0 is free to announce a full cell.
        int previous = -1, count = 0;
        for (int cell = 0; cell < s.N * s.N; ++cell)
            if (const int8_t v = s.Cells[size_t(cell)]) {
                const int value = cell * 2 + (v < 0 ? 1 : 0);
                if (value - previous < 256) {
                    data.push_back(uint8_t(value - previous));
                } else {
                    // After value 10, value 300 is a step of 290: the bytes 0, 44, 1 are written,
                    // and the reader restores 44 + 256 = 300.
                    data.push_back(0);
                    data.push_back(uint8_t(value));
                    data.push_back(uint8_t(value >> 8));
                }
                previous = value;
                ++count;
            }
        SetHeaderField(data, o, 0, size_t(s.N));
        SetHeaderField(data, o, 1, size_t(std::min<int64_t>(int64_t(s.N - 1) * (s.N - 1), m)));
        SetHeaderField(data, o, 2, size_t(count));
        SetHeaderField(data, o, 3, data.size() - first);
    }
    data.shrink_to_fit();
    FData = std::move(data);
    FOrientations = uint8_t(AMatrices.size());
    FMatrixFreed = false;
}

// The result points into FData and is good until SetSignature or FreeData changes it. An index
// outside the record gives the empty value, whose Size of 0 keeps the callers' loops away from the
// null Data.
TImageData::TOrientation TImageData::Orientation(int AOrientation) const
{
    TOrientation o;
    if (AOrientation < 0 || AOrientation >= FOrientations)
        return o;
    // No offsets are stored, so the byte lengths of the earlier orientations are added up: with
    // four orientations and lengths of 100 and 150, orientation 2 starts at 32 + 250 = 282.
    size_t first = size_t(FOrientations) * kHeaderBytes;
    for (int p = 0; p < AOrientation; ++p)
        first += HeaderField(FData, p, 3);
    o.Side = HeaderField(FData, AOrientation, 0);
    o.ListLength = HeaderField(FData, AOrientation, 1);
    o.Size = HeaderField(FData, AOrientation, 2);
    o.Data = FData.data() + first;
    return o;
}

TSignMatrix TImageData::GetWaveletMatrix(int AOrientation) const
{
    // FreeMatrix sets just this flag; the bytes stay, since the coefficient lists are read from
    // the same cells.
    if (FMatrixFreed)
        return {};
    const TOrientation o = Orientation(AOrientation);
    TSignMatrix s;
    s.N = o.Side;
    s.Cells.assign(size_t(o.Side) * o.Side, 0);
    TCellReader cells = o.Cells();
    for (int t = 0; t < o.Size; ++t) {
        const uint16_t value = cells.Next();
        s.Cells[value >> 1] = (value & 1) ? -1 : 1;
    }
    return s;
}

// The lists take the first c cells of each sign in row-major order, which
// is the order of the cells; a cell at the origin takes its place in a list
// like any other (and never counts).
void TImageData::GetCoefficients(int AOrientation, TCoefList &APos, TCoefList &ANeg) const
{
    const TOrientation o = Orientation(AOrientation);
    APos.assign(size_t(o.ListLength), TCoefPoint{});
    ANeg.assign(size_t(o.ListLength), TCoefPoint{});
    int p = 0, q = 0;
    TCellReader cells = o.Cells();
    for (int t = 0; t < o.Size; ++t) {
        const uint16_t value = cells.Next();
        const int cell = value >> 1;
        // With side 128, value 261 is cell 130 with the sign bit set, so the negative point (1,
        // 2).
        const TCoefPoint point{uint16_t(cell / o.Side), uint16_t(cell % o.Side)};
        if (!(value & 1)) {
            if (p < o.ListLength)
                APos[size_t(p++)] = point;
        } else if (q < o.ListLength) {
            ANeg[size_t(q++)] = point;
        }
    }
}

// Gives a percentage without building the lists. Positive and negative hits share one counter:
// with lists of 40 entries, 25 and 20 hits make 45, which is capped to 40 and scores 100.
int TImageData::Score(const TSignMatrix &AMatrix, int AOrientation) const
{
    const TOrientation o = Orientation(AOrientation);
    if (o.ListLength == 0)
        return 0;
    int p = 0, q = 0, matches = 0;
    TCellReader cells = o.Cells();
    for (int t = 0; t < o.Size; ++t) {
        const uint16_t value = cells.Next();
        const bool negative = value & 1;
        // The counter moves before the cell is examined, so the origin or a cell beyond AMatrix
        // still uses up its place in the list.
        if (negative ? q++ >= o.ListLength : p++ >= o.ListLength)
            continue;
        const int cell = value >> 1;
        const int a = cell / o.Side, b = cell % o.Side;
        if (cell == 0 || a >= AMatrix.N || b >= AMatrix.N)
            continue;
        const int8_t v = AMatrix.At(a, b);
        if (negative ? v < 0 : v > 0)
            ++matches;
    }
    // The comparison stops counting once every list entry could have matched.
    matches = std::min(matches, o.ListLength);
    // In the default rounding mode halves go to the even number: 1 match of 8 is 12.5 and gives
    // 12.
    return int(std::nearbyint(100.0 * double(matches) / double(o.ListLength)));
}

void TImageData::FreeData()
{
    // Clearing alone would keep the allocation. FOrientations has to drop to 0 as well, or
    // Orientation would read headers that are gone.
    FData.clear();
    FData.shrink_to_fit();
    FOrientations = 0;
}

// --- the detached host --------------------------------------------------------

namespace {

// Behaves like an engine that never scans: nothing pauses or cancels the
// scanner's work, and nothing it counts is kept.
class TDetachedScanHost final : public IScanHost {
public:
    TScanMode ScanMode() const override { return smStandard; }
    TScannerStatus CheckPaused() override { return ssIdle; }
    void SetStatusText(const QString &) override {}
    void CountUnreadable(bool) override {}
    void CountInvalidName() override {}
    void PhotosLibraryDetected() override {}
    int CoefficientCount() const override { return DefaultWaveletCoefficientCount; }
    IScannerPtr ModeScanner() override { return nullptr; }
};

} // namespace

IScanHost &DetachedScanHost()
{
    static TDetachedScanHost host;
    return host;
}

// --- TScanner ----------------------------------------------------------------

TScanner::TScanner() = default;
// Defined here because the header merely declares TScanSettings, and unique_ptr needs the complete
// type to delete it.
TScanner::~TScanner() = default;

TScanSettings &TScanner::GetScannerSettings()
{
    if (!FSettings)
        FSettings = std::make_unique<TScanSettings>(this);
    return *FSettings;
}

void TScanner::SetScannerDefaults()
{
    TScanSettings &s = GetScannerSettings();
    s.MinFileSize = -1;
    s.MaxFileSize = -1;
    s.SimilarityThreshold = 75;
    s.Accuracy = 3;
    s.ScanSubfolders = true;
    s.SkipHidden = true;
    s.SkipCloudSynced = true;
    s.UseEmbeddedThumbnails = true;
    s.UseGrayscale = true;
    s.ImageSize = 128;
    s.EnableRotation = false;
    s.FolderToMoveDups.clear();
    s.KeepFolderStructure = false;
    s.RemoveEmptyFolders = false;
    s.SourceImageFileName.clear();
    s.RawSettings.clear();
    // This is a virtual call, so a derived scanner's own list takes effect; the base gives an
    // empty one.
    s.IgnoreList.Assign(GetDefaultIgnoreList());
    s.IncludeFileTypes.Clear();
    for (const TSupportedImageType &t : GetSupportedImageTypes())
        s.IncludeFileTypes.Add(t.Extension);
}

bool TScanner::DeleteFolder(const QString &APath)
{
    WriteLog(QStringLiteral("Folder deletion not supported for ") + APath, ltWarning);
    return false;
}

bool TScanner::IsMasterOnlyMode() const
{
    const TScanMode mode = Host().ScanMode();
    return mode == smFolderComparison || mode == smFragmentSearch;
}

// False means that the image could not be loaded. True does not promise a signature, so users of
// the record have to cope with an orientation count of 0.
bool TScanner::ProcessImage(TImageData &AData)
{
    IScanHost &host = Host();
    host.CheckPaused();
    QImage surface;
    // Cleared before loading, so that a failure logged below carries this file's reason and not
    // one left by an earlier image on the same thread.
    ClearLastDecodeError();
    if (!LoadImage(AData.File(), surface)) {
        LogAnalysisLoadFailure(host, AData.File()->GetFileName());
        return false;
    }
    // Images of 7 pixels or less, and surfaces that are not square, stay
    // valid without a signature: they can never match anything.
    if (surface.width() <= 7 || surface.height() <= 7 || surface.width() != surface.height())
        return true;

    const TScanSettings &settings = GetScannerSettings();
    if (settings.UseGrayscale)
        ConvertToGray(surface, true);
    BlurBitmap(surface);
    const int k = settings.EnableRotation ? 3 : 0;
    const int count = host.CoefficientCount();
    AData.SetSignature(ComputeSignMatrices(surface, k, count), count);
    return true;
}

// Returns the first score that reaches the threshold, otherwise that of the last orientation
// tried, not the highest: at 75, scores of 40, 80, 90 give 80, and scores of 60, 20 give 20.
int TScanner::CompareImages(const TSignMatrix &AMatrix, const TImageData &AImage, int AMaxOrientation)
{
    // An image without a signature has no lists to index: it matches nothing.
    const int threshold = GetScannerSettings().SimilarityThreshold;
    const int last = qMin(AMaxOrientation, AImage.OrientationCount() - 1);
    int score = 0;
    for (int b = 0; b <= last; ++b) {
        score = AImage.Score(AMatrix, b);
        if (score >= threshold)
            return score;
    }
    return score;
}

void LogAnalysisLoadFailure(IScanHost &AHost, const QString &AFileName)
{
    AHost.CountUnreadable(false);
    const QString file = QStringLiteral("File ") + ToDisplayPath(AFileName);
    const TDecodeError error = LastDecodeError();
    switch (error.Kind) {
    case TDecodeFailure::dfMissing:
        WriteLog(file + QStringLiteral(" is no longer there (it was moved or deleted during the scan)"), ltWarning);
        return;
    case TDecodeFailure::dfUnreadable:
        WriteLog(file + QStringLiteral(" cannot be read: ") + error.Reason, ltWarning);
        return;
    case TDecodeFailure::dfTooLarge:
        WriteLog(file + QStringLiteral(" was not analyzed: ") + error.Reason, ltWarning);
        return;
    // A load that failed without leaving a reason is reported like unrecognized data.
    case TDecodeFailure::dfNone:
    case TDecodeFailure::dfUnrecognized:
        break;
    }
    WriteLog(file + QStringLiteral(" has an invalid or unrecognized image data format"), ltWarning);
}
