/*
 * Lets a test describe folders, files and pictures in memory and hand them to code that works
 * through the scanner interface. The test fills the public fields first; GetFiles and GetFolders
 * then look folders up in the two maps, and LoadImage passes a file on to the test's function.
 * Queries with no field behind them give fixed answers.
 */
#pragma once
// A scanner for engine tests: files come from a list of paths given by the
// test, images from a function the test supplies. No disk access unless the
// test's functions do it.

#include "engine/uScanner.h"
#include "engine/uScanSettings.h"

#include <QImage>

#include <functional>

class TTestFile : public TImageFile {
public:
    using TImageFile::TImageFile;
    // The file operations return false and do nothing, so made-up paths are enough.
    bool DeleteOrTrash(bool, TTrashFallback = tfKeepFile) override { return false; }
    bool ReplaceWithLink(TLinkType, TTrashFallback = tfKeepFile) override { return false; }
    bool MoveToFolder(const QString &, bool) override { return false; }
    bool UndoLastOperation() override { return false; }
};

class TFakeScanner : public TScanner {
public:
    QString Name = QStringLiteral("Fake");
    // Folder -> files it holds, and folder -> subfolders.
    std::map<QString, QStringList> FilesOf;
    std::map<QString, QStringList> FoldersOf;
    std::function<bool(const IFilePtr &, QImage &)> Loader;
    QStringList DroppedFolders;
    bool DragDrop = true;
    bool AcceptDrop = true;
    QStringList DefaultIgnoreList;

    void SwapFiles(const IFilePtr &, const IFilePtr &) override {}
    // True even for a path that is absent from the maps.
    bool FileExists(const QString &) override { return true; }
    bool FolderExists(const QString &) override { return true; }
    IFilePtr CreateFileObject(const QString &APath) override { return std::make_shared<TTestFile>(APath); }
    QStringList GetFiles(const QString &AFolder, const TGetFilesCallback &ACallback) override
    {
        // A copy, so a callback that changes FilesOf does not disturb the loop. For an unlisted
        // folder, operator[] adds an empty entry and the result is empty.
        const QStringList files = FilesOf[AFolder];
        for (const QString &f : files)
            ACallback(CreateFileObject(f));
        return files;
    }
    QStringList GetFolders(const QString &AFolder) override { return FoldersOf[AFolder]; }
    bool GetFileIcon(const QString &, QImage &) override { return false; }
    // Loader is tested first because calling an empty std::function throws; without one, loading
    // returns false.
    bool LoadImage(const IFilePtr &AFile, QImage &ASurface) override { return Loader && Loader(AFile, ASurface); }
    QString GetName() override { return Name; }
    QStringList GetDefaultIgnoreList() override { return DefaultIgnoreList; }
    bool IsFolderEmpty(const QString &) override { return false; }
    bool LoadPreview(const IFilePtr &, const QSize &, QImage &, bool) override { return false; }
    bool LoadThumbnail(const IFilePtr &, QImage &, bool) override { return false; }
    bool IsValidLibrary(const QString &) override { return true; }
    TFolderChoice FolderChoice(bool AMultiSelect) override
    {
        return {TFolderChoice::Folders, AMultiSelect, QStringLiteral("Select Folders"), {}, {}, {}};
    }
    TLibraryAnswer CheckChosenLibrary(const QString &APath) override { return {APath, {}}; }
    bool AcceptsDroppedFolders(const TDragObject &) override { return AcceptDrop; }
    QStringList GetDroppedFolders(const TDragObject &) override { return DroppedFolders; }
    // With DragDrop false the feature set is empty, whatever AcceptDrop holds.
    TScannerFeatures GetFeatures() override { return DragDrop ? TScannerFeatures{} + sfDragDrop : TScannerFeatures{}; }
    TSupportedOperations GetSupportedOperations() override { return {}; }
};
