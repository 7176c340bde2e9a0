#include "export/uExportEngineData.h"

#include "engine/uImageFile.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"

TExportFile ToExportFile(IFile &AFile)
{
    return {AFile.GetFileName(), AFile.GetDisplayName(), AFile.GetFileSize(), AFile.GetModified()};
}

TExportData MakeExportData(TScanEngine &AEngine)
{
    TExportData data;
    TFilePairs pairs;
    AEngine.GetDataForExport(pairs);
    for (const TFilePair &pair : pairs) {
        int similarity = 0; // a duplicate without an entry in its original's map
        pair.first->GetSimilarImages().TryGetValue(pair.second.get(), similarity);
        data.Pairs.append({ToExportFile(*pair.first), ToExportFile(*pair.second), similarity});
    }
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
