#pragma once
// Apple Photos libraries: the user chooses a ".photoslibrary" package and the
// scan covers the original images its catalog lists. Deleting a photo removes
// its catalog rows, its original and its resource files; it cannot be undone.

#include "engine/scanners/uCatalogSupport.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class TScannerPhotos;

class TPhotosFile : public TLocalFile {
public:
    // AScanner is the scanner that found the file: its catalog operations
    // stay with that scanner even when the scan mode changes meanwhile.
    // Without one they go to the current scanner of AHost, the scanner's
    // engine.
    TPhotosFile(const QString &AFileName, std::shared_ptr<TScannerPhotos> AScanner,
                IScanHost &AHost = DetachedScanHost());

    // The file name the photo had when it was imported, when known.
    QString GetDisplayName() const override;
    // Only a permanent deletion is possible.
    bool DeleteOrTrash(bool APermanently, TTrashFallback AFallback = tfKeepFile) override;

    QString FOriginalFileName; // catalog column ZORIGINALFILENAME
    QString FUUID;             // catalog column ZUUID

private:
    TScannerLink<TScannerPhotos> FScanner;
};

class TScannerPhotos : public TLibraryScanner, public std::enable_shared_from_this<TScannerPhotos> {
public:
    void PrepareScan() override;
    IFilePtr CreateFileObject(const QString &APath) override;
    QStringList GetFiles(const QString &ALibraryPath, const TGetFilesCallback &ACallback) override;
    // A library has no subfolders to recurse into.
    QStringList GetFolders(const QString &) override { return {}; }
    QString GetName() override;
    // Whether the catalog of the library at APath can be opened.
    bool IsValidLibrary(const QString &APath) override;
    TFolderChoice FolderChoice(bool AMultiSelect) override;
    TLibraryAnswer CheckChosenLibrary(const QString &APath) override;
    TSupportedOperations GetSupportedOperations() override;

    enum class TAssetDeletion { adNoCatalog, adNotFound, adFileNotRemoved, adDeleted };
    // Deletes the asset AUuid from the catalog of ALibraryPath: its ZASSET row
    // and its rows in every table with a ZASSET column, then ARemoveFile
    // removes the photo's file. All of it happens in one transaction: when
    // a statement fails (it throws) or ARemoveFile answers false, the
    // catalog stays as it was.
    TAssetDeletion DeleteAsset(const QString &ALibraryPath, const QString &AUuid,
                               const std::function<bool()> &ARemoveFile);

private:
    bool OpenPhotosDatabase(const QString &ALibraryPath);
    void ClosePhotosDatabase() { FConnection.Close(); }
    // Walks the enumeration query: AVisit gets the photo's full path, its
    // original file name and its UUID. Stops when the scan is cancelled.
    void EnumerateAssets(const QString &ALibraryPath,
                         const std::function<void(const QString &, const QString &, const QString &)> &AVisit);
    std::shared_ptr<TScannerPhotos> Self() { return weak_from_this().lock(); }

    TCatalogConnection FConnection;
    // Full path -> original file name.
    QHash<QString, QString> FOriginalNames;
};
