#pragma once
// Scanners: the plug-in behind one scan mode. The engine reaches them only
// through IScanner; TScanner supplies the settings, the defaults, the
// signature computation of one image and matching and grouping.

#include "engine/uImageFile.h"
#include "engine/uImageSignature.h"
#include "engine/uScanHost.h"
#include "engine/uScanTypes.h"

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QStringList>

#include <any>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TScanSettings;

// The signature record of one image, from the work queue through processing
// to matching. Not shared: owned by exactly one list at a time.
//
// The signature of one orientation is a sign matrix and its two coefficient
// lists; the lists are exactly what ExtractTopCoefficients makes of the
// matrix (the first c positive and the first c negative cells in row-major
// order, padded with (0, 0) to c entries). So one ascending list of the
// matrix's signed cells holds both. It is kept as the steps from one cell to
// the next, a byte each where the step is below 256 (the kept coefficients
// crowd at the coarse levels, so most are): about 1.2 bytes a cell, where
// 16-bit cells took 2. With rotation an image keeps four orientations, and a
// scan of a million photos keeps them all while it matches.
class TImageData {
public:
    // Reads the signed cells of one orientation in ascending order: each is
    // (a * n + b) * 2, plus 1 for -1.
    class TCellReader {
    public:
        explicit TCellReader(const uint8_t *AData) : FData(AData) {}
        uint16_t Next()
        {
            const uint8_t step = *FData++;
            if (step != 0) {
                FCell += step;
            } else {  // a step of 256 or more: the cell itself follows
                FCell = int(FData[0] | FData[1] << 8);
                FData += 2;
            }
            return uint16_t(FCell);
        }

    private:
        const uint8_t *FData;
        int FCell = -1;  // so that cell 0 is a step of 1
    };
    // One orientation as matching reads it.
    struct TOrientation {
        int Side = 0;        // n of the n x n sign matrix
        int ListLength = 0;  // c, the length of each coefficient list
        int Size = 0;        // signed cells
        const uint8_t *Data = nullptr;
        TCellReader Cells() const { return TCellReader(Data); }
    };
    // Sign matrices beyond this side do not fit 16-bit cells; analysis
    // images are at most 128 pixels a side.
    static constexpr int MaxSide = 181;

    explicit TImageData(IFilePtr AFile) : FFile(std::move(AFile)) {}
    ~TImageData() { FreeData(); }
    TImageData(const TImageData &) = delete;
    TImageData &operator=(const TImageData &) = delete;

    const IFilePtr &File() const { return FFile; }
    // Keeps the signature of the sign matrices, one per orientation, whose
    // coefficient lists keep ACoefficientCount entries at most (the
    // coefficient count of the scan). std::invalid_argument for a
    // matrix wider than MaxSide.
    void SetSignature(const std::vector<TSignMatrix> &AMatrices, int ACoefficientCount);
    // The sign matrix of one orientation; empty when the image has none for
    // it (no signature, processed without rotation) or after FreeMatrix.
    TSignMatrix GetWaveletMatrix(int AOrientation) const;
    // The coefficient lists of one orientation, as ExtractTopCoefficients
    // gives them; empty when the image has none for it.
    void GetCoefficients(int AOrientation, TCoefList &APos, TCoefList &ANeg) const;
    TOrientation Orientation(int AOrientation) const;
    int OrientationCount() const { return FOrientations; }
    bool HasSignature() const { return FOrientations > 0; }
    // How the lists of orientation AOrientation score against a sign matrix:
    // what WaveletScore gives for GetCoefficients' lists.
    int Score(const TSignMatrix &AMatrix, int AOrientation) const;
    // Matching no longer asks for the matrix; the lists stay.
    void FreeMatrix() { FMatrixFreed = true; }
    bool MatrixFreed() const { return FMatrixFreed; }
    void FreeData();
    // Heap bytes the signature takes, for measuring.
    size_t SignatureBytes() const { return FData.capacity(); }

    std::any FAuxData; // a scanner's own per-image result; the base never touches it

private:
    // Per orientation a header (side, list length, cell count, bytes of its
    // cells, 16 bits each), then the cells of every orientation back to
    // back: one allocation.
    std::vector<uint8_t> FData;
    uint8_t FOrientations = 0;
    bool FMatrixFreed = false;
    IFilePtr FFile;
};

using TImageDataPtr = std::unique_ptr<TImageData>;
using TImageDataList = std::vector<TImageDataPtr>;
using TFilePair = std::pair<IFilePtr, IFilePtr>; // (original, duplicate)
using TFilePairs = std::vector<TFilePair>;
using TFileList = std::vector<IFilePtr>;

class IScanner {
public:
    virtual ~IScanner() = default;

    // The engine that makes the scanner hands itself over before any other
    // call, and null when it goes (the scanner then has the detached host).
    virtual void SetHost(IScanHost *AHost) = 0;
    virtual void SetScannerDefaults() = 0;
    virtual void PrepareScan() = 0;
    virtual void SwapFiles(const IFilePtr &AFile1, const IFilePtr &AFile2) = 0;
    virtual void FindMatches(TImageDataList &AList, QMutex &ADataLock, TScanStatistics &AStatistics) = 0;
    virtual void CreateGroups(TImageDataList &AList, TFileList &AFiles, TFilePairs &APairs,
                              TScanStatistics &AStatistics, QMutex &ADataLock) = 0;
    virtual int CompareImages(const TSignMatrix &AMatrix, const TImageData &AImage, int AMaxOrientation) = 0;
    virtual QStringList GetDefaultIgnoreList() = 0;
    virtual bool DeleteFolder(const QString &APath) = 0;
    virtual bool AcceptsDroppedFolders(const TDragObject &AData) = 0;
    virtual bool FileExists(const QString &APath) = 0;
    virtual bool FolderExists(const QString &APath) = 0;
    virtual IFilePtr CreateFileObject(const QString &APath) = 0;
    virtual QStringList GetFiles(const QString &AFolder, const TGetFilesCallback &ACallback) = 0;
    virtual QStringList GetFolders(const QString &AFolder) = 0;
    virtual bool GetFileIcon(const QString &APath, QImage &AIcon) = 0;
    virtual bool LoadImage(const IFilePtr &AFile, QImage &ASurface) = 0;
    virtual QString GetName() = 0;
    virtual TScanSettings &GetScannerSettings() = 0;
    virtual bool IsFolderEmpty(const QString &APath) = 0;
    // The image fitted into a control of the given size.
    virtual bool LoadPreview(const IFilePtr &AFile, const QSize &AControlSize, QImage &APreview,
                             bool AScaled) = 0;
    // The image fitted into the surface's current size.
    virtual bool LoadThumbnail(const IFilePtr &AFile, QImage &ASurface, bool AScaled) = 0;
    virtual QStringList GetDroppedFolders(const TDragObject &AData) = 0;
    virtual bool ProcessImage(TImageData &AData) = 0;
    // Whether APath is something this scanner can scan as its library (a
    // catalog, an index, a library package); folder scanners accept any
    // path. The library setup frame lists only paths that pass. Main thread;
    // cheap enough to ask for every listed entry.
    virtual bool IsValidLibrary(const QString &APath) = 0;
    // What the user is asked for to add to the include list (one folder
    // when AMultiSelect is false); the window shows the dialog. Main thread.
    virtual TFolderChoice FolderChoice(bool AMultiSelect) = 0;
    // The scanner's look at a library the user chose through FolderChoice:
    // what to add, and what to tell the user when it cannot be scanned.
    // Folder scanners accept what was chosen. Main thread.
    virtual TLibraryAnswer CheckChosenLibrary(const QString &APath) = 0;
    virtual bool ShowLocation(const QString &APath) = 0;
    virtual TScannerFeatures GetFeatures() = 0;
    virtual TSupportedOperations GetSupportedOperations() = 0;
};

// Base of all scanners. Supplies the settings object, the defaults, the
// signature of one image and matching and grouping; enumeration, file
// creation and loading come with the standard scanner.
class TScanner : public IScanner {
public:
    TScanner();
    ~TScanner() override;

    void SetHost(IScanHost *AHost) override { FHost = AHost; }
    void SetScannerDefaults() override;
    void PrepareScan() override {}
    void FindMatches(TImageDataList &AList, QMutex &ADataLock, TScanStatistics &AStatistics) override;
    void CreateGroups(TImageDataList &AList, TFileList &AFiles, TFilePairs &APairs, TScanStatistics &AStatistics,
                      QMutex &ADataLock) override;
    int CompareImages(const TSignMatrix &AMatrix, const TImageData &AImage, int AMaxOrientation) override;
    QStringList GetDefaultIgnoreList() override { return {}; }
    bool DeleteFolder(const QString &APath) override;
    bool AcceptsDroppedFolders(const TDragObject &) override { return false; }
    TScanSettings &GetScannerSettings() override;
    QStringList GetDroppedFolders(const TDragObject &) override { return {}; }
    bool ProcessImage(TImageData &AData) override;
    bool ShowLocation(const QString &) override { return false; }
    TScannerFeatures GetFeatures() override { return {}; }

    // Matching by scoring every pair through CompareImages, one image after
    // the other. FindMatches finds exactly the same pairs through an index of
    // the signatures; this is its reference, and its fallback for signatures
    // the index cannot hold exactly. FindMatches scores pairs as the base
    // CompareImages does: a scanner that scores differently overrides
    // FindMatches as well.
    void FindMatchesPairwise(TImageDataList &AList, QMutex &ADataLock, TScanStatistics &AStatistics);
    // FindMatches through the index; with AAllPairs every earlier image is a
    // candidate for the index's bound and exact count (no prefix filter):
    // the same pairs as FindMatches, for checking the filter on lists too
    // long to score pair by pair.
    void FindMatchesIndexed(TImageDataList &AList, QMutex &ADataLock, TScanStatistics &AStatistics,
                            bool AAllPairs);
    // Shows and logs that AFile, the ACurrent-th of the images, is being
    // compared with the others.
    static void ReportAnalyzing(QMutex &ADataLock, TScanStatistics &AStatistics, qint32 ACurrent,
                                const IFilePtr &AFile);

protected:
    // The engine this scanner works for (uScanHost.h).
    IScanHost &Host() const { return FHost ? *FHost : DetachedScanHost(); }
    // Whether only pairs of one source-side and one other file count
    // (folder comparison, fragment search).
    bool IsMasterOnlyMode() const;

private:
    std::unique_ptr<TScanSettings> FSettings;
    // Set before the scanner's first scan, never while one runs.
    IScanHost *FHost = nullptr;
};

// Logs why an image could not be loaded for analysis, from the reason the
// decoder gave on this thread: a file that vanished or cannot be read is
// named as such, an image beyond the decoding limit with the limit, anything
// else as data the decoders do not read. The file counts as one the scan
// of AHost could not read (the summary says how many).
void LogAnalysisLoadFailure(IScanHost &AHost, const QString &AFileName);

// The orders of matching and grouping: negative when A comes first. Where
// the listed criteria tie, the file names compared exactly (by code unit)
// decide, so that a stable sort gives the same order on every run; only two
// entries for the same path compare equal.
//
// Master files first, then lower-case names ascending.
int CompareProcessedImages(const TImageData &A, const TImageData &B);
// Non-master first, then fewer similar images, then names ignoring ASCII case.
int CompareGroupHeads(const TImageData &A, const TImageData &B);
// Master first, larger area, larger size, higher similarity, names ignoring
// ASCII case descending (ties: exact names descending).
int ComparePairCandidates(const std::pair<IFilePtr, int> &A, const std::pair<IFilePtr, int> &B);
// Higher similarity first, then lower-case original names, then lower-case
// duplicate names, ascending.
int CompareResultPairs(const TFilePair &A, const TFilePair &B);
// A null file last; originals (no original of their own) before duplicates;
// originals by the larger total size of the file and the files of its
// similar-image map, then lower-case names ascending. Two
// duplicates compare equal: a stable sort keeps them in group order.
int CompareResultFiles(const IFilePtr &A, const IFilePtr &B);
