#include "engine/scanners/uScanners.FragmentSearch.h"

#include "engine/uFragmentSearch.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.ImageDecoding.h"
#include "foundation/Common.PlatformUtils.h"

#include <cmath>
#include <cstdlib>

namespace {

int FragmentScore(const TImageData &AImage)
{
    const int *score = std::any_cast<int>(&AImage.FAuxData);
    return score ? *score : 0;
}

} // namespace

QString TScannerFragmentSearch::GetName() { return QStringLiteral("Fragment Search"); }

bool TScannerFragmentSearch::IsWholeImageSelected()
{
    const TSelectorData d = TSelectorData::FromString(GetScannerSettings().RawSettings);
    if (d.IsEmpty())
        return false;
    return std::abs(qint64(d.ContainerSize.cx) - d.FragmentSize.cx) <= 5 &&
           std::abs(qint64(d.ContainerSize.cy) - d.FragmentSize.cy) <= 5;
}

bool TScannerFragmentSearch::IsSourceFile(const QString &AFileName) const
{
    return !FSourceFileName.isEmpty() && ToSystemPath(AFileName) == ToSystemPath(FSourceFileName);
}

void TScannerFragmentSearch::PrepareScan()
{
    TScannerFolderComp::PrepareScan();
    const TScanSettings &settings = GetScannerSettings();
    FSourceFileName = settings.SourceImageFileName;
    FWholeImage = IsWholeImageSelected();
    // A hash left from an earlier scan belongs to another picture or region:
    // it must never score this scan's images.
    FSearchReady = false;
    if (FWholeImage)
        return;
    FSelectorData = TSelectorData::FromString(settings.RawSettings);
    if (!IsSearchableSelection(FSelectorData))
        return;
    QImage source;
    if (!DecodeImage(FSourceFileName, FSelectorData.ContainerSize.cx, FSelectorData.ContainerSize.cy, false,
                     source)) {
        WriteLog(QStringLiteral("Failed to load source image ") + ToDisplayPath(FSourceFileName), ltError);
        return;
    }
    QImage region;
    if (!CutRegion(source, region)) {
        WriteLog(QStringLiteral("Fragment outside the source image ") + ToDisplayPath(FSourceFileName), ltError);
        return;
    }
    FSourcePHash = ComputeRegionHash(region);
    FWindowSize = region.size();
    FSearchReady = true;
}

bool TScannerFragmentSearch::CutRegion(const QImage &ASource, QImage &ARegion) const
{
    // The decoded picture can be a pixel smaller than the displayed one (the
    // fitted size is rounded down), and a stored selection may not fit at
    // all: keep the region's size where the picture allows it and move it
    // inside, so that it still matches windows of the same size.
    const int w = std::min(FSelectorData.FragmentSize.cx, ASource.width());
    const int h = std::min(FSelectorData.FragmentSize.cy, ASource.height());
    if (w <= 0 || h <= 0)
        return false;
    const int left = std::clamp(int(std::nearbyint(FSelectorData.FragmentPos.X)), 0, ASource.width() - w);
    const int top = std::clamp(int(std::nearbyint(FSelectorData.FragmentPos.Y)), 0, ASource.height() - h);
    ARegion = ASource.copy(left, top, w, h);
    return !ARegion.isNull();
}

QStringList TScannerFragmentSearch::GetFiles(const QString &AFolder, const TGetFilesCallback &ACallback)
{
    // The source image is queued by the engine, first and as the master.
    // The name is the one this scan started with (PrepareScan), not the
    // settings' current one, which the user interface may change meanwhile.
    auto isSource = [this](const QString &APath) { return IsSourceFile(APath); };
    QStringList files = TScannerFolderComp::GetFiles(AFolder, [&](const IFilePtr &AFile) {
        if (!isSource(AFile->GetFileName()) && ACallback)
            ACallback(AFile);
    });
    files.removeIf(isSource);
    return files;
}

bool TScannerFragmentSearch::ProcessImage(TImageData &AData)
{
    if (FWholeImage)
        return TScannerFolderComp::ProcessImage(AData);
    const IFilePtr &file = AData.File();
    if (IsSourceFile(file->GetFileName()))
        return true;
    AData.FAuxData = 0;
    // Without a region hash no window can match: the image is valid and
    // scores nothing.
    if (!FSearchReady)
        return true;
    IScanHost &host = Host();
    QImage image;
    TExifInfo exif = file->ExifInfo();
    const bool decoded = DecodeImage(file->GetFileName(), FSelectorData.ContainerSize.cx,
                                     FSelectorData.ContainerSize.cy, false, image, &exif);
    file->SetExifInfo(std::move(exif));
    if (!decoded) {
        LogAnalysisLoadFailure(host, file->GetFileName());
        return false;
    }
    auto proceed = [&host] { return host.CheckPaused() == ssProcessing; };
    if (!proceed())
        return false;
    // No pause between columns: the search runs on the pool's worker
    // threads, and the main thread stays responsive without one (measured
    // with quillfen-bench fragment); a pause would only slow the scan.
    TFragmentWindowSearch search(image, FWindowSize.width(), FWindowSize.height());
    const std::optional<int> score = search.FindFirstHit(FSourcePHash, proceed);
    if (!score)
        return false;
    AData.FAuxData = *score;
    return true;
}

int TScannerFragmentSearch::CompareImages(const TSignMatrix &AMatrix, const TImageData &AImage, int AMaxOrientation)
{
    if (FWholeImage)
        return TScannerFolderComp::CompareImages(AMatrix, AImage, AMaxOrientation);
    return FragmentScore(AImage);
}

void TScannerFragmentSearch::FindMatches(TImageDataList &AList, QMutex &ADataLock, TScanStatistics &AStatistics)
{
    if (FWholeImage) {
        TScannerFolderComp::FindMatches(AList, ADataLock, AStatistics);
        return;
    }
    IScanHost &host = Host();
    IFilePtr source;
    for (const TImageDataPtr &data : AList)
        if (IsSourceFile(data->File()->GetFileName())) {
            source = data->File();
            break;
        }
    host.CheckPaused();
    if (!source) {
        WriteLog(QStringLiteral("Fragment info not found"), ltError);
        return;
    }
    for (size_t j = 0; j < AList.size(); ++j) {
        if (host.CheckPaused() == ssCanceled)
            break;
        const TImageData &data = *AList[j];
        const IFilePtr &file = data.File();
        if (file == source)
            continue;
        ReportAnalyzing(ADataLock, AStatistics, qint32(j), file);
        // Every hit counts, whatever the similarity threshold: the lowest
        // score of a hit is 65.
        const int similarity = CompareImages(TSignMatrix(), data, 0);
        if (similarity > 64)
            source->GetSimilarImages().AddOrSetValue(file, similarity);
    }
}
