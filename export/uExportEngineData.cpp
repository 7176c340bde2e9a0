#include "export/uExportEngineData.h"

#include "engine/uImageFile.h"
#include "engine/uResultListing.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"

TExportFile ToExportFile(IFile &AFile)
{
    return {AFile.GetFileName(), AFile.GetDisplayName(), AFile.GetFileSize(), AFile.GetModified()};
}

TExportData MakeExportSummary(TScanEngine &AEngine, TFilePairs &APairs)
{
    TExportData data;
    // The pairs the grid lists, whatever the current view.
    ListPairs(AEngine.SearchFilter(), AEngine.Pairs(), APairs);
    const TFileStats stats = AEngine.FileStats();
    data.TotalScanned = stats.TotalScanned;
    data.ExactMatches = stats.ExactMatches;
    data.SimilarFiles = stats.SimilarFiles;
    data.FreeUpSpace = stats.FreeUpSpace;
    // Without a scanner for the current mode there are no scan settings and
    // so no folders to list; the results still export.
    if (AEngine.IsAvailableScanMode(AEngine.ScanMode())) {
        const TScanSettings &settings = AEngine.CurrentScanner().GetScannerSettings();
        data.IncludeFolders = settings.IncludeList.Items();
        data.TargetFolders = settings.TargetList.Items();
    }
    return data;
}

void AddExportPairs(TExportData &AData, const TFilePairs &APairs)
{
    AData.Pairs.reserve(AData.Pairs.size() + qsizetype(APairs.size()));
    for (const TFilePair &pair : APairs) {
        int similarity = 0; // a duplicate without an entry in its original's map
        pair.first->GetSimilarImages().TryGetValue(pair.second.get(), similarity);
        AData.Pairs.append({ToExportFile(*pair.first), ToExportFile(*pair.second), similarity});
    }
}

TExportData MakeExportData(TScanEngine &AEngine)
{
    TFilePairs pairs;
    TExportData data = MakeExportSummary(AEngine, pairs);
    AddExportPairs(data, pairs);
    return data;
}
