#pragma once
// Lightroom Classic catalogs ("*.lrcat"): the scan covers the image files a
// catalog references; deleting a file also moves its catalog row into a
// backup table of the same catalog, and undoing the deletion puts it back.

#include "engine/scanners/uCatalogSupport.h"

#include <QString>

#include <memory>

class TScannerLightroomClassic : public TCatalogScanner,
                                 public std::enable_shared_from_this<TScannerLightroomClassic> {
public:
    TScannerLightroomClassic();

    QString GetName() override;
    TFolderChoice FolderChoice(bool AMultiSelect) override;

    TCatalogFileInfo GetCatalogFileInfo(const QString &APath) override;
    void LoadCatalog(const QString &ACatalogPath) override;

    // The catalog proposed by the dialog: "Lightroom Catalog.lrcat" in the
    // folder "Lightroom" of the user's Pictures folder.
    static QString ProposedCatalog();

protected:
    bool OpenCatalog(const QString &ACatalogPath) override;
    std::shared_ptr<TCatalogRowFile> NewFile(const QString &APath) override;

private:
    std::shared_ptr<TScannerLightroomClassic> Self();
};

class TLightroomFile : public TCatalogScannerFile<TScannerLightroomClassic> {
public:
    TLightroomFile(const QString &AFileName, std::shared_ptr<TScannerLightroomClassic> AScanner,
                   IScanHost &AHost = DetachedScanHost());
};
