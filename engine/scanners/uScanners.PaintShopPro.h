#pragma once
// PaintShop Pro image databases ("ImageDB.db"): built like the Lightroom
// Classic scanner. The catalog is read into a dictionary of existing files;
// deleting a file moves its Images row into a backup table that an undo
// restores. The scanner is complete but not offered on this platform.

#include "engine/scanners/uCatalogSupport.h"
#include "engine/scanners/uScanners.Standard.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>

#include <memory>

class TScannerPaintShopPro;

class TPaintShopProFile : public TLocalFile {
public:
    // AScanner is the scanner that found the file (see TLightroomFile).
    TPaintShopProFile(const QString &AFileName, std::shared_ptr<TScannerPaintShopPro> AScanner);

    bool DeleteOrTrash(bool APermanently) override;
    bool UndoLastOperation() override;

    // (catalog path, ImageID)
    TCatalogFileInfo FDbInfo;

private:
    std::shared_ptr<TScannerPaintShopPro> Scanner() const;
    std::shared_ptr<TScannerPaintShopPro> FScanner;
};

class TScannerPaintShopPro : public TScannerStandard, public std::enable_shared_from_this<TScannerPaintShopPro> {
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

    TCatalogFileInfo GetCatalogFileInfo(const QString &APath);
    // Records every existing file of the catalog. A path recorded already
    // (the same catalog listed twice) ends the loading with an exception.
    void LoadCatalog(const QString &ACatalogPath);
    // As TScannerLightroomClassic::MoveFileRow, for the Images table.
    bool MoveFileRow(const TCatalogFileInfo &AInfo, bool ARestore);

    // The newest catalog of the versions 2023 down to 2018 below ACacheFolder
    // ("Corel PaintShop Pro/<version>/Database/ImageDB.db"); empty when none.
    static QString ProposedCatalog(const QString &ACacheFolder);

    // The locale of the catalog's collations (the system's by default).
    void SetCollationLocale(const QLocale &ALocale) { FCollationLocale = ALocale; }

private:
    bool OpenCatalog(const QString &ACatalogPath);
    std::shared_ptr<TScannerPaintShopPro> Self() { return weak_from_this().lock(); }

    TCatalogConnection FConnection;
    QLocale FCollationLocale = QLocale::system();
    QHash<QString, TCatalogFileInfo> FLibraryFiles;
    QSet<QString> FHandedOver;
};
