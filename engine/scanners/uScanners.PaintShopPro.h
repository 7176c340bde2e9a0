#pragma once
// PaintShop Pro image databases ("ImageDB.db"): built like the Lightroom
// Classic scanner. The catalog is read into a dictionary of existing files;
// deleting a file moves its Images row into a backup table that an undo
// restores. The scanner is complete but not offered on this platform.

#include "engine/scanners/uCatalogSupport.h"

#include <QLocale>
#include <QString>

#include <memory>

class TScannerPaintShopPro : public TCatalogScanner, public std::enable_shared_from_this<TScannerPaintShopPro> {
public:
    TScannerPaintShopPro();

    QString GetName() override;
    TFolderChoice FolderChoice(bool AMultiSelect) override;

    TCatalogFileInfo GetCatalogFileInfo(const QString &APath) override;
    // Records every existing file of the catalog. A path recorded already
    // (the same catalog listed twice) ends the loading with an exception.
    void LoadCatalog(const QString &ACatalogPath) override;

    // The newest catalog of the versions 2023 down to 2018 below ACacheFolder
    // ("Corel PaintShop Pro/<version>/Database/ImageDB.db"); empty when none.
    static QString ProposedCatalog(const QString &ACacheFolder);

    // The locale of the catalog's collations (the system's by default).
    void SetCollationLocale(const QLocale &ALocale) { FCollationLocale = ALocale; }

protected:
    bool OpenCatalog(const QString &ACatalogPath) override;
    std::shared_ptr<TCatalogRowFile> NewFile(const QString &APath) override;

private:
    std::shared_ptr<TScannerPaintShopPro> Self() { return weak_from_this().lock(); }

    QLocale FCollationLocale = QLocale::system();
};

// A file of the catalog; its row moves through the scanner that found it.
class TPaintShopProFile : public TCatalogScannerFile<TScannerPaintShopPro> {
public:
    TPaintShopProFile(const QString &AFileName, std::shared_ptr<TScannerPaintShopPro> AScanner,
                      IScanHost &AHost = DetachedScanHost());
};
