#pragma once
// Picasa libraries: the scan covers the existing image files that Picasa's
// index "thumbindex.db" lists; a folder given instead is scanned like a
// standard folder. Deleting a file leaves the index untouched. The scanner
// is complete but not offered on this platform.

#include "engine/scanners/uCatalogSupport.h"

class TPicasaFile : public TLocalFile {
public:
    using TLocalFile::TLocalFile;
};

class TScannerPicasa : public TLibraryScanner {
public:
    IFilePtr CreateFileObject(const QString &APath) override;
    QStringList GetFiles(const QString &APath, const TGetFilesCallback &ACallback) override;
    QString GetName() override;
    // A folder (scanned like a standard folder) or a file that begins like
    // an index.
    bool IsValidLibrary(const QString &APath) override;
    TFolderChoice FolderChoice(bool AMultiSelect) override;
    TSupportedOperations GetSupportedOperations() override;

private:
    QStringList ListIndex(const QString &AIndexPath, const TGetFilesCallback &ACallback);
};
