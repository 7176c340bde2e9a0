#pragma once
// The standard scan: files on disk (TLocalFile, with move, link, delete,
// Trash and undo) and the folder scanner every other scanner builds on
// (TScannerStandard: enumeration with the scan filters, file creation, image
// loading, the folder choice).
//
// TLocalFile's operations are implemented in uScanners.Standard.LocalFile.cpp,
// the scanner in uScanners.Standard.cpp.

#include "engine/uImageFile.h"
#include "engine/uScanner.h"

#include <QDateTime>
#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// ---------------------------------------------------------------------------
// Files on a local or mounted disk

class TLocalFile : public TImageFile {
public:
    explicit TLocalFile(const QString &AFileName);

    QString GetFileName() const override;
    QString GetDisplayName() const override;
    // Looked up once, at the first call (also when that lookup fails): the
    // metadata's "Width"/"Height", else the image header. Any thread: a
    // second caller waits for the first one's lookup.
    QSize GetImageSize() override;
    // A size known from elsewhere (a catalog); a later GetImageSize returns
    // it without looking at the file.
    void SetImageSize(const QSize &AValue)
    {
        std::lock_guard lock(FSizeLock);
        FSize = AValue;
    }

    // Each pushes one undo record when it succeeds; none throws.
    bool MoveToFolder(const QString &AFolder, bool AKeepFolderStructure) override;
    bool ReplaceWithLink(TLinkType ALinkType, TTrashFallback AFallback = tfKeepFile) override;
    bool UndoLastOperation() override;
    bool DeleteOrTrash(bool APermanently, TTrashFallback AFallback = tfKeepFile) override;

protected:
    // The steps of UndoLastOperation by record kind, for file classes that
    // undo their own records first and then the file's.
    bool UndoMove(const TUndoInformation &AInfo);
    bool UndoLink(const TUndoInformation &AInfo);
    bool UndoDelete(const TUndoInformation &AInfo);
    bool UndoTrash(const TUndoInformation &AInfo);
    // The undo record of a deletion: the Trash path, else a file a copy can
    // be made from (the original, else the most similar file, else itself).
    QString DeletionSource(const QString &ATrashPath) const;

private:
    friend class TScannerStandard; // SwapFiles exchanges the data directly

    bool IsLinkWeMade(const QString &APath, TOperation AOperation) const;
    QString UniqueTarget(const QString &ATarget) const;

    std::mutex FSizeLock; // FSize and FSizeGet
    bool FSizeGet = false;
    // Where each link this file was replaced by points, by link path: undo
    // removes only that link, never a file someone put there since.
    QHash<QString, QString> FLinkTargets;
};

using TLocalFilePtr = std::shared_ptr<TLocalFile>;

// ---------------------------------------------------------------------------
// The standard scanner

// One entry of a folder listing (or of a lookup of one path). An empty name
// stands for the listed folder itself.
struct TDirectoryEntry {
    QString Name;
    qint64 Size = 0;
    QDateTime Modified;
};

class TScannerStandard : public TScanner {
public:
    void PrepareScan() override;
    QStringList GetDefaultIgnoreList() override;
    bool DeleteFolder(const QString &APath) override;
    bool AcceptsDroppedFolders(const TDragObject &AData) override;
    QStringList GetDroppedFolders(const TDragObject &AData) override;
    bool ShowLocation(const QString &APath) override;
    TScannerFeatures GetFeatures() override;

    bool FileExists(const QString &APath) override;
    bool FolderExists(const QString &APath) override;
    IFilePtr CreateFileObject(const QString &APath) override;
    QStringList GetFiles(const QString &AFolder, const TGetFilesCallback &ACallback) override;
    QStringList GetFolders(const QString &AFolder) override;
    bool GetFileIcon(const QString &APath, QImage &AIcon) override;
    bool LoadImage(const IFilePtr &AFile, QImage &ASurface) override;
    QString GetName() override;
    bool IsFolderEmpty(const QString &APath) override;
    bool LoadPreview(const IFilePtr &AFile, const QSize &AControlSize, QImage &APreview, bool AScaled) override;
    bool LoadThumbnail(const IFilePtr &AFile, QImage &ASurface, bool AScaled) override;
    bool IsValidLibrary(const QString &) override { return true; }
    TFolderChoice FolderChoice(bool AMultiSelect) override;
    TLibraryAnswer CheckChosenLibrary(const QString &APath) override;
    TSupportedOperations GetSupportedOperations() override;
    void SwapFiles(const IFilePtr &AFile1, const IFilePtr &AFile2) override;

    // Whether a folder entry of APath (AEntry.Name empty: APath itself) is
    // scanned. Logs the reason of a rejection.
    virtual bool DirectoryFilter(const QString &APath, const TDirectoryEntry &AEntry);
    // Whether a file entry of the folder APath is scanned. Logs the reason
    // of a rejection (a rejected folder through DirectoryFilter).
    virtual bool FileFilter(const QString &APath, const TDirectoryEntry &AEntry);

    // A directory lookup of one path (the entry's name is the path's last
    // name). False when nothing stands there.
    static bool LookupEntry(const QString &APath, TDirectoryEntry &AEntry);

protected:
    using TLocalFileFactory = std::function<TLocalFilePtr(const QString &APath)>;
    // The standard listing of GetFiles with the file class of the caller:
    // regular files and links directly in the folder, with pause and cancel
    // checks, supported types only and FileFilter. Returns the accepted paths.
    QStringList ListFiles(const QString &AFolder, const TGetFilesCallback &ACallback,
                          const TLocalFileFactory &AFactory);
    // Logs and counts the image files of a folder listing whose names are
    // not valid UTF-8 (names as bytes).
    void SkipInvalidNames(const QString &AFolder, const QList<QByteArray> &ANames);
    // The analysis settings of the scan: the host's current scanner's, or
    // this scanner's own when the host has no scanner for its mode.
    const TScanSettings &AnalysisSettings();

    // Set once photosLibraryDetected was announced in the current scan.
    bool FPhotosWarningShown = false;
};

// Whether something other than a folder stands at APath (a file, a link):
// what every scanner's FileExists asks. Any thread.
bool LocalFileExists(const QString &APath);

// Joins a folder and a name with exactly one "/" between them.
QString IncludeTrailingSlash(const QString &AFolder);
