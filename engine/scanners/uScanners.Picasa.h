#pragma once
// Picasa libraries: the scan covers the existing image files that Picasa's
// index "thumbindex.db" lists; a folder given instead is scanned like a
// standard folder. Deleting a file leaves the index untouched. The scanner
// is complete but not offered on this platform.

#include "engine/scanners/uScanners.Standard.h"

class TPicasaFile : public TLocalFile {
public:
    using TLocalFile::TLocalFile;
};

class TScannerPicasa : public TScannerStandard {
public:
    bool AcceptsDroppedFolders(const TDragObject &) override { return false; }
    QStringList GetDroppedFolders(const TDragObject &) override { return {}; }
    TScannerFeatures GetFeatures() override { return {}; }
    IFilePtr CreateFileObject(const QString &APath) override;
    QStringList GetFiles(const QString &APath, const TGetFilesCallback &ACallback) override;
    QString GetName() override;
    QString SelectFolder() override;
    QStringList SelectFolders() override;
    TSupportedOperations GetSupportedOperations() override;

private:
    QStringList ListIndex(const QString &AIndexPath, const TGetFilesCallback &ACallback);
};
