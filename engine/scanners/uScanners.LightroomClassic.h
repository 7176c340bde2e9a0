#pragma once
// Lightroom Classic catalogs ("*.lrcat"): the scan covers the image files a
// catalog references; deleting a file also moves its catalog row into a
// backup table of the same catalog, and undoing the deletion puts it back.

#include "engine/scanners/uCatalogSupport.h"
#include "engine/scanners/uScanners.Standard.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>

class TScannerLightroomClassic;

class TLightroomFile : public TLocalFile {
public:
    // AScanner is the scanner that found the file: its catalog operations
    // stay with that scanner even when the scan mode changes meanwhile.
    TLightroomFile(const QString &AFileName, std::shared_ptr<TScannerLightroomClassic> AScanner);

    bool DeleteOrTrash(bool APermanently) override;
    bool UndoLastOperation() override;

    TCatalogFileInfo FDbInfo;

private:
    std::shared_ptr<TScannerLightroomClassic> Scanner() const;
    std::shared_ptr<TScannerLightroomClassic> FScanner;
};

class TScannerLightroomClassic : public TScannerStandard,
                                 public std::enable_shared_from_this<TScannerLightroomClassic> {
public:
    void PrepareScan() override;
    bool AcceptsDroppedFolders(const TDragObject &) override { return false; }
    QStringList GetDroppedFolders(const TDragObject &) override { return {}; }
    TScannerFeatures GetFeatures() override { return {}; }
    IFilePtr CreateFileObject(const QString &APath) override;
    QStringList GetFiles(const QString &ACatalogPath, const TGetFilesCallback &ACallback) override;
    QString GetName() override;
    QString SelectFolder() override;
    QStringList SelectFolders() override;
    TSupportedOperations GetSupportedOperations() override;

    // The catalog row of a file, loading the include list's catalogs when
    // nothing is loaded yet; (empty, -1) when unknown.
    TCatalogFileInfo GetCatalogFileInfo(const QString &APath);
    // Records every existing file of the catalog.
    void LoadCatalog(const QString &ACatalogPath);

    // Moves the file's row into the backup table (ARestore false) or back
    // (ARestore true), in one transaction. False when the catalog cannot be
    // opened; a failing statement throws and leaves the catalog unchanged.
    bool MoveFileRow(const TCatalogFileInfo &AInfo, bool ARestore);

    // The catalog proposed by the dialog: "Lightroom Catalog.lrcat" in the
    // folder "Lightroom" of the user's Pictures folder.
    static QString ProposedCatalog();

private:
    bool OpenCatalog(const QString &ACatalogPath);
    void CloseCatalog() { FConnection.Close(); }
    std::shared_ptr<TScannerLightroomClassic> Self();

    TCatalogConnection FConnection;
    // Full path -> catalog row, for one scan and the operations after it.
    QHash<QString, TCatalogFileInfo> FLibraryFiles;
    // Paths already handed to the scan, so a file that several catalogs (or
    // one catalog listed twice) reference is scanned once.
    QSet<QString> FHandedOver;
};
