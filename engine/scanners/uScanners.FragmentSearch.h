#pragma once
// The fragment search: one region of a source image, marked on the picture
// as it was displayed, looked for inside every image of the chosen folders.
// Every image is decoded at the displayed size and searched with a sliding
// window of the region's size (uFragmentSearch.h); the first window whose
// DCT hash lies close to the region's scores the image. A region that is
// (nearly) the whole picture falls back to the folder comparison of wavelet
// signatures: the source image against the images of the folders.
//
// In this mode the include list holds the folders to search; the engine
// queues the source image itself first, as the master file.

#include "engine/scanners/uScanners.FolderComp.h"
#include "engine/uImageSelector.h"

#include <QSize>

#include <cstdint>

class TScannerFragmentSearch : public TScannerFolderComp {
public:
    void PrepareScan() override;
    void FindMatches(TImageDataList &AList, QMutex &ADataLock, TScanStatistics &AStatistics) override;
    // The score the window search left in AImage (the signatures play no
    // part unless the whole image is selected).
    int CompareImages(const TSignMatrix &AMatrix, const TImageData &AImage, int AMaxOrientation) override;
    bool ProcessImage(TImageData &AData) override;
    // The standard listing without the source image.
    QStringList GetFiles(const QString &AFolder, const TGetFilesCallback &ACallback) override;
    QString GetName() override;

    // Whether the selection in the current settings is (nearly) the whole
    // displayed picture: not empty, and each size within 5 pixels of it.
    bool IsWholeImageSelected();

    // What PrepareScan settled for the scan (tests, diagnostics).
    uint64_t SourceHash() const { return FSourcePHash; }
    const TSelectorData &SelectorData() const { return FSelectorData; }
    QSize WindowSize() const { return FWindowSize; }
    bool IsSearchReady() const { return FSearchReady; }

private:
    bool IsSourceFile(const QString &AFileName) const;
    // The region cut from the decoded source, kept inside it. False when
    // nothing of the region lies on the picture.
    bool CutRegion(const QImage &ASource, QImage &ARegion) const;

    // Settled by PrepareScan before the workers start; only read while they
    // run, so a selection changed during the scan does not mix two searches.
    uint64_t FSourcePHash = 0;
    TSelectorData FSelectorData;
    QSize FWindowSize;
    QString FSourceFileName;
    bool FWholeImage = false;
    bool FSearchReady = false; // a source hash of this scan exists
};
