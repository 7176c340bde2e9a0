/*
 * Fills a scan engine with the offered scanners and holds the one process-wide version query that
 * decides whether the Photos scan is among them. The query is read at registration, so installing
 * another one later does not change an engine already filled.
 */
#include "engine/scanners/uScannerRegistry.h"

#include "engine/scanners/uScanners.FolderComp.h"
#include "engine/scanners/uScanners.FragmentSearch.h"
#include "engine/scanners/uScanners.LightroomClassic.h"
#include "engine/scanners/uScanners.Photos.h"
#include "engine/scanners/uScanners.Standard.h"
#include "engine/uScanEngine.h"

namespace {
// A function-local static is built on first call, so the query exists even for a caller that runs
// during static initialisation.
std::shared_ptr<IPhotosVersionQuery> &InstalledQuery()
{
    static std::shared_ptr<IPhotosVersionQuery> query = std::make_shared<TLinuxPhotosVersionQuery>();
    return query;
}
} // namespace

bool IsPhotosScanSupported(const IPhotosVersionQuery &AQuery)
{
    const int version = AQuery.MajorVersion();
    return version >= 5 && version <= 11;
}

void SetPhotosVersionQuery(std::shared_ptr<IPhotosVersionQuery> AQuery)
{
    // Null brings the Linux query back, so the stored pointer is never null and PhotosVersionQuery
    // can dereference it unchecked.
    InstalledQuery() = AQuery ? std::move(AQuery) : std::make_shared<TLinuxPhotosVersionQuery>();
}

const IPhotosVersionQuery &PhotosVersionQuery() { return *InstalledQuery(); }

void RegisterScanners(TScanEngine &AEngine) { RegisterScanners(AEngine, PhotosVersionQuery()); }

void RegisterScanners(TScanEngine &AEngine, const IPhotosVersionQuery &AQuery)
{
    // In scan-mode order. Picasa and PaintShop Pro have scanners that are
    // not offered; the mobile scan has none.
    AEngine.AddScanner(smStandard, [] { return std::make_shared<TScannerStandard>(); });
    AEngine.AddScanner(smFolderComparison, [] { return std::make_shared<TScannerFolderComp>(); });
    // With the Linux query the version is 0, below 5, and this scan is left out.
    if (IsPhotosScanSupported(AQuery))
        AEngine.AddScanner(smPhotos, [] { return std::make_shared<TScannerPhotos>(); });
    AEngine.AddScanner(smLightroomClassic, [] { return std::make_shared<TScannerLightroomClassic>(); });
    AEngine.AddScanner(smFragmentSearch, [] { return std::make_shared<TScannerFragmentSearch>(); });
}
