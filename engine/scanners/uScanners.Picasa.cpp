/*
 * Lists the images of a Picasa library and wraps each one in a file object for the scan. GetFiles
 * picks the route: a folder goes through ListFiles with MakePicasaFile as the factory, anything
 * else is parsed by ListIndex. ListIndex loads the whole index into memory, then filters its
 * entries one by one and hands the accepted files to the callback. Its exceptions end in GetFiles.
 */
#include "engine/scanners/uScanners.Picasa.h"

#include "engine/scanners/uCatalogPaths.h"
#include "engine/scanners/uPicasaIndex.h"
#include "engine/uImageTypes.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

TLocalFilePtr MakePicasaFile(const QString &APath)
{
    return std::make_shared<TPicasaFile>(APath);
}

} // namespace

QString TScannerPicasa::GetName() { return QStringLiteral("Picasa scan"); }

// Trash can be offered because TPicasaFile inherits DeleteOrTrash from TLocalFile unchanged.
TSupportedOperations TScannerPicasa::GetSupportedOperations()
{
    return TSupportedOperations{} + opDelete + opTrash + opRemoveSelected + opRemoveResolved + opUndo;
}

IFilePtr TScannerPicasa::CreateFileObject(const QString &APath)
{
    TLocalFilePtr file = MakePicasaFile(APath);
    TDirectoryEntry entry;
    // When the lookup fails the object is still returned, just without size and date.
    if (LookupEntry(APath, entry)) {
        file->SetFileSize(entry.Size);
        file->SetModified(entry.Modified);
    }
    return file;
}

bool TScannerPicasa::IsValidLibrary(const QString &APath)
{
    if (APath.isEmpty())
        return false;
    if (FolderExists(APath))
        return true;
    QFile index(ToSystemPath(APath));
    // The order matters: the header is read only after a successful open, and a file shorter than
    // 8 bytes hands over just what it has.
    return FileExists(APath) && index.open(QIODevice::ReadOnly) && IsPicasaIndexHeader(index.read(8));
}

QStringList TScannerPicasa::GetFiles(const QString &APath, const TGetFilesCallback &ACallback)
{
    if (FolderExists(APath))
        return ListFiles(APath, ACallback, MakePicasaFile);
    try {
        return ListIndex(APath, ACallback);
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Picasa scan: failed to access database ") + APath, e);
        // Files already passed to ACallback stay reported; only the returned list is empty.
        return {};
    }
}

// Without ACallback each entry is skipped, so the result is empty too.
QStringList TScannerPicasa::ListIndex(const QString &AIndexPath, const TGetFilesCallback &ACallback)
{
    QStringList accepted;
    QFile index(ToSystemPath(AIndexPath));
    if (!index.open(QIODevice::ReadOnly))
        throw std::runtime_error(index.errorString().toStdString());
    const QByteArray data = index.readAll();
    // readAll has no failure result of its own; a broken read shows only in error().
    if (index.error() != QFileDevice::NoError)
        throw std::runtime_error(index.errorString().toStdString());
    index.close();

    TPicasaIndexReader reader(data);
    if (!reader.IsValid())
        return accepted;
    IScanHost &host = Host();
    PicasaIndexEntry item;
    for (;;) {
        // Checked before each entry, skipped ones included; a cancel keeps what was accepted so
        // far.
        if (host.CheckPaused() == ssCanceled)
            break;
        if (!reader.Next(item))
            break;
        // Folders and entries whose path cannot be known have nothing to scan.
        if (item.Path.isEmpty() || !ACallback || !IsSupportedImageFile(item.Path))
            continue;
        const QString path = ToSystemPath(item.Path);
        // The index is outside data: only an absolute path without ".." may
        // name a file the user can delete from the results.
        if (!IsSafeCatalogFilePath(path)) {
            WriteLog(QStringLiteral("Picasa scan: unsafe path in database skipped: ") + ToDisplayPath(path),
                     ltWarning);
            continue;
        }
        TDirectoryEntry entry;
        // Drops listed files that can no longer be looked up, then applies the scan's filter.
        if (!LookupEntry(path, entry) || !FileFilter(QFileInfo(path).path(), entry))
            continue;
        accepted << path;
        TLocalFilePtr file = MakePicasaFile(path);
        file->SetFileSize(entry.Size);
        file->SetModified(entry.Modified);
        ACallback(file);
    }
    return accepted;
}

TFolderChoice TScannerPicasa::FolderChoice(bool)
{
    TFolderChoice choice;
    choice.Kind = TFolderChoice::LibraryFile;
    choice.Filter = QStringLiteral("Picasa library index|thumbindex.db");
    return choice;
}
