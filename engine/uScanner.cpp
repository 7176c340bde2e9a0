// Scanner base: defaults, the signature of one image and the image data
// record. Matching and grouping live in uScanner.Matching.cpp.
#include "engine/uScanner.h"

#include "engine/uImageSignature.h"
#include "engine/uImageTypes.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.ImageDecoding.h"
#include "foundation/Common.PlatformUtils.h"

// --- TImageData --------------------------------------------------------------

TSignMatrix TImageData::GetWaveletMatrix(int AOrientation) const
{
    if (AOrientation < 0 || AOrientation >= int(FCompressedMatrix.size()))
        return {};
    return DecompressSignMatrix(FCompressedMatrix[size_t(AOrientation)]);
}

void TImageData::FreeMatrix() { FCompressedMatrix.clear(); }

void TImageData::FreeData()
{
    FreeMatrix();
    FWaveletCoefsPos.clear();
    FWaveletCoefsNeg.clear();
}

// --- TScanner ----------------------------------------------------------------

TScanner::TScanner() = default;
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

bool TScanner::IsMasterOnlyMode()
{
    const TScanMode mode = ScanEngine().ScanMode();
    return mode == smFolderComparison || mode == smFragmentSearch;
}

bool TScanner::ProcessImage(TImageData &AData)
{
    TScanEngine &engine = ScanEngine();
    engine.CheckPaused();
    QImage surface;
    ClearLastDecodeError();
    if (!engine.CurrentScanner().LoadImage(AData.File(), surface)) {
        LogAnalysisLoadFailure(AData.File()->GetFileName());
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
    const std::vector<TSignMatrix> matrices = ComputeSignMatrices(surface, k);
    AData.FWaveletCoefsPos.assign(size_t(k + 1), {});
    AData.FWaveletCoefsNeg.assign(size_t(k + 1), {});
    AData.FCompressedMatrix.assign(size_t(k + 1), {});
    for (int o = 0; o <= k && o < int(matrices.size()); ++o) {
        ExtractTopCoefficients(matrices[size_t(o)], AData.FWaveletCoefsPos[size_t(o)],
                               AData.FWaveletCoefsNeg[size_t(o)]);
        AData.FCompressedMatrix[size_t(o)] = CompressSignMatrix(matrices[size_t(o)]);
    }
    return true;
}

int TScanner::CompareImages(const TSignMatrix &AMatrix, const TImageData &AImage, int AMaxOrientation)
{
    // An image without a signature has no lists to index: it matches nothing.
    const int threshold = GetScannerSettings().SimilarityThreshold;
    const int last = qMin(AMaxOrientation, AImage.OrientationCount() - 1);
    int score = 0;
    for (int b = 0; b <= last; ++b) {
        score = WaveletScore(AMatrix, AImage.FWaveletCoefsPos[size_t(b)], AImage.FWaveletCoefsNeg[size_t(b)]);
        if (score >= threshold)
            return score;
    }
    return score;
}

void LogAnalysisLoadFailure(const QString &AFileName)
{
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
    case TDecodeFailure::dfNone:
    case TDecodeFailure::dfUnrecognized:
        break;
    }
    WriteLog(file + QStringLiteral(" has an invalid or unrecognized image data format"), ltWarning);
}
