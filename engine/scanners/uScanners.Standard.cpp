// The standard scanner: folders on disk turned into file objects, with the
// scan filters, plus loading, icons, the folder choice and the small folder services.
#include "engine/scanners/uScanners.Standard.h"

#include "engine/uImageSignature.h"
#include "engine/uImageTypes.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.ImageDecoding.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCodeUtils.h"
#include "foundation/uTranslationSupport.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class TEntryKind { Other, Regular, Directory, Link };

// The entry itself, not what a link points to.
TEntryKind KindOf(const QString &APath)
{
    // lstat reads the entry without following it, so a link to a folder reports as Link. A failed
    // call, such as for an entry that vanished after the listing, gives Other, which the callers
    // leave out.
    struct stat st {};
    if (::lstat(QFile::encodeName(APath).constData(), &st) != 0)
        return TEntryKind::Other;
    if (S_ISLNK(st.st_mode))
        return TEntryKind::Link;
    if (S_ISREG(st.st_mode))
        return TEntryKind::Regular;
    if (S_ISDIR(st.st_mode))
        return TEntryKind::Directory;
    return TEntryKind::Other;
}

// The kind of an entry whose name is not valid UTF-8: only the raw bytes
// reach it.
TEntryKind KindOfRawEntry(const QString &AFolder, const QByteArray &AName)
{
    struct stat st {};
    // The folder is encoded from its QString, but the name is appended byte for byte. Passing it
    // through a QString would replace the invalid bytes, and lstat would then look for a different
    // name.
    const QByteArray path = QFile::encodeName(AFolder) + '/' + AName;
    if (::lstat(path.constData(), &st) != 0)
        return TEntryKind::Other;
    if (S_ISLNK(st.st_mode))
        return TEntryKind::Link;
    if (S_ISREG(st.st_mode))
        return TEntryKind::Regular;
    if (S_ISDIR(st.st_mode))
        return TEntryKind::Directory;
    return TEntryKind::Other;
}

QString SystemErrorText(int AError) { return QString::fromLocal8Bit(std::strerror(AError)); }

// File names on this system may hold anything but "/" and NUL.
bool HasValidFileNameChars(const QString &AName)
{
    return !AName.isEmpty() && !AName.contains(QLatin1Char('/')) && !AName.contains(QChar(0));
}

bool EndsWithSlash(const QString &AText) { return AText.endsWith(QLatin1Char('/')); }

// The ignore-list tests of one entry against a folder's full path.
bool MatchesIgnoreEntry(const QString &AEntry, const QString &AFullPath)
{
    // Variables are expanded first and the home folder second, and every test below uses the
    // expanded text.
    const QString e = ExpandHomeFolder(ExpandEnvironmentVariables(AEntry));
    // The empty check has to come first: every path starts with an empty string, so the prefix
    // test below would otherwise reject every folder. A spared entry is dropped here too, before
    // "*.*" can match.
    if (e.isEmpty() || IsSparedByProtectedMask(e, AFullPath))
        return false;
    if (e == QStringLiteral("*.*"))
        return true;
    if (AFullPath.startsWith(e, Qt::CaseInsensitive))
        return true;
    const QString lowerPath = AFullPath.toLower();
    if (e.startsWith(QLatin1Char('*')) && lowerPath.contains(e.mid(1).toLower()))
        return true;
    QString mask = e.toLower();
    if (!EndsWithSlash(mask))
        mask += QLatin1Char('/');
    return MatchWildcard(mask + QLatin1Char('*'), lowerPath);
}

void LogSkip(const QString &AReason, const QString &APath, int AKind = ltWarning)
{
    // The two texts are joined as they are, so a reason has to bring its own closing ": ".
    WriteLog(AReason + APath, AKind);
}

} // namespace

// "/a" becomes "/a/" and "/a/" stays as it is. An empty folder gives "/", so a name appended to it
// becomes a path from the root.
QString IncludeTrailingSlash(const QString &AFolder)
{
    return EndsWithSlash(AFolder) ? AFolder : AFolder + QLatin1Char('/');
}

// --- scan preparation and settings ---------------------------------------------

void TScannerStandard::PrepareScan()
{
    // The warning flag lives for one scan. Without the reset, a second scan with the same scanner
    // would skip a Photos Library without telling the host.
    TScanner::PrepareScan();
    FPhotosWarningShown = false;
}

QStringList TScannerStandard::GetDefaultIgnoreList() { return GetProtectedFolders(); }

const TScanSettings &TScannerStandard::AnalysisSettings()
{
    if (const IScannerPtr current = Host().ModeScanner())
        return current->GetScannerSettings();
    return GetScannerSettings();
}

QString TScannerStandard::GetName() { return QStringLiteral("Standard scan"); }

TScannerFeatures TScannerStandard::GetFeatures()
{
    return TScannerFeatures{} + sfDragDrop + sfDirectPathInput + sfKeepFolderStructure + sfRemoveEmptyFolders;
}

TSupportedOperations TScannerStandard::GetSupportedOperations()
{
    TSupportedOperations all;
    // Builds the set by casting 0 to Count - 1, so the values of TOperation have to run from 0
    // without gaps. An operation added to the enum and its count is supported here at once.
    for (int op = 0; op < TEnumInfo<TOperation>::Count; ++op)
        all += TOperation(op);
    return all;
}

// --- filters -------------------------------------------------------------------

bool TScannerStandard::DirectoryFilter(const QString &APath, const TDirectoryEntry &AEntry)
{
    // The filters work on the display form of the path. With an empty entry name, the folder APath
    // itself is judged, which is how FileFilter and SkipInvalidNames ask about the folder they are
    // in.
    QString fullPath = ToDisplayPath(APath);
    if (!AEntry.Name.isEmpty())
        fullPath = IncludeTrailingSlash(fullPath) + AEntry.Name;

    const TScanSettings &settings = GetScannerSettings();
    // The first matching entry decides. The ignore list comes before the other tests, so a folder
    // that several of them would reject is logged with the ignore list as its reason.
    for (const QString &entry : settings.IgnoreList) {
        if (MatchesIgnoreEntry(entry, fullPath)) {
            LogSkip(QStringLiteral("Folder skipped (ignore list): "), fullPath);
            return false;
        }
    }

    if (AppSettings().ProtectPhotosLibrary() && Host().ScanMode() != smPhotos
        && MatchWildcard(QStringLiteral("*.photoslibrary/*"), fullPath.toLower())) {
        LogSkip(QStringLiteral("Folder skipped (Photos Library): "), fullPath);
        // The host hears of a Photos Library once per scan, while each skipped folder is still
        // logged.
        if (!FPhotosWarningShown) {
            FPhotosWarningShown = true;
            Host().PhotosLibraryDetected();
        }
        return false;
    }

    if (IsTrashFolder(fullPath)) {
        LogSkip(QStringLiteral("Folder skipped (system trash): "), fullPath);
        return false;
    }

    if (settings.SkipHidden && IsHiddenFile(fullPath)) {
        LogSkip(QStringLiteral("Folder skipped (hidden): "), fullPath);
        return false;
    }
    return true;
}

bool TScannerStandard::FileFilter(const QString &APath, const TDirectoryEntry &AEntry)
{
    // The folder is judged again for every file, through the virtual DirectoryFilter, so an
    // override in a derived scanner also decides about files. A rejected folder has already logged
    // its reason by then.
    if (!DirectoryFilter(APath, TDirectoryEntry{}))
        return false;

    const QString fullPath = IncludeTrailingSlash(ToDisplayPath(APath)) + AEntry.Name;
    const TScanSettings &settings = GetScannerSettings();
    const qint64 size = AEntry.Size;

    // A link whose target is gone has no size of its own: it is a link, not
    // an empty file.
    if (size <= 0 && IsLinkFile(ToSystemPath(fullPath))) {
        LogSkip(QStringLiteral("File skipped (symlink): "), fullPath);
        return false;
    }
    if (size <= 0) {
        LogSkip(QStringLiteral("File skipped (zero size): "), fullPath);
        return false;
    }
    // Both limits are inclusive: with 1000 and 5000, sizes 1000 and 5000 pass while 999 and 5001
    // are skipped. A maximum of -1 means no upper limit.
    if (size < settings.MinFileSize) {
        LogSkip(QStringLiteral("File skipped (min size): "), fullPath);
        return false;
    }
    if (settings.MaxFileSize != -1 && size > settings.MaxFileSize) {
        LogSkip(QStringLiteral("File skipped (max size): "), fullPath);
        return false;
    }
    if (settings.SkipHidden && IsHiddenFile(fullPath)) {
        LogSkip(QStringLiteral("File skipped (hidden): "), fullPath);
        return false;
    }
    if (settings.SkipCloudSynced && IsCloudPlaceholder(ToSystemPath(fullPath))) {
        LogSkip(QStringLiteral("File skipped (cloud sync): "), fullPath);
        return false;
    }
    // Catches the links whose target exists. LookupEntry reports the target's size for them, so
    // they get past the zero-size test above and may also be rejected earlier for the target's
    // size.
    if (IsLinkFile(ToSystemPath(fullPath))) {
        LogSkip(QStringLiteral("File skipped (symlink): "), fullPath);
        return false;
    }

    // Name and type are both lowered, so the type "JPG" becomes "*.jpg" and accepts "Photo.JPG".
    // One matching type is enough, and an empty type list rejects every file.
    const QString lowerName = AEntry.Name.toLower();
    const bool validName = HasValidFileNameChars(AEntry.Name);
    for (const QString &type : settings.IncludeFileTypes) {
        if (validName && MatchWildcard(QStringLiteral("*.") + type.toLower(), lowerName))
            return true;
    }
    // Logged as information, unlike the other rejections in this filter, which are warnings.
    LogSkip(QStringLiteral("File skipped (include masks): "), fullPath, ltInfo);
    return false;
}

// --- enumeration ---------------------------------------------------------------

bool TScannerStandard::LookupEntry(const QString &APath, TDirectoryEntry &AEntry)
{
    const QFileInfo info(ToSystemPath(APath));
    // exists() follows links, so a link whose target is gone needs the second test to be found at
    // all. It then gets size 0 and no date, which FileFilter recognises and reports as a link.
    if (!info.exists() && !info.isSymLink())
        return false;
    AEntry.Name = info.fileName();
    AEntry.Size = info.exists() ? info.size() : 0;
    AEntry.Modified = info.exists() ? info.lastModified() : QDateTime();
    return true;
}

QStringList TScannerStandard::ListFiles(const QString &AFolder, const TGetFilesCallback &ACallback,
                                        const TLocalFileFactory &AFactory)
{
    QStringList accepted;
    const QString folder = ToSystemPath(AFolder);
    // Accepted paths are built on the folder as the caller wrote it. The system form is used only
    // to reach the disk.
    const QString prefix = IncludeTrailingSlash(AFolder);
    const TFolderListing listing = ListFolderEntries(folder);
    // Listing the files reports a folder that cannot be read; listing its
    // subfolders then says nothing more.
    if (listing.Error != 0) {
        LogSkip(QStringLiteral("Folder skipped (cannot be read): "),
                ToDisplayPath(AFolder) + QStringLiteral(": ") + SystemErrorText(listing.Error));
        Host().CountUnreadable(true);
        // A listing may fail partway and still hold names. Those are processed as usual, although
        // the folder has been counted as unreadable.
        if (listing.Names.isEmpty())
            return accepted;
    }
    SkipInvalidNames(AFolder, listing.InvalidNames);

    IScanHost &host = Host();
    for (const QString &name : listing.Names) {
        // Asked before each name, so a pause or cancel takes effect between two files. After a
        // cancel, the paths accepted so far are still returned.
        if (host.CheckPaused() == ssCanceled)
            break;
        // The name test comes before the disk lookups, so entries of unsupported types cost no
        // lstat.
        if (!IsSupportedImageFile(name))
            continue;
        // Only regular files are ever opened: a FIFO or device with an image
        // name would block or feed the decoder forever. Links reach the file
        // filter, which reports and rejects them.
        const QString path = prefix + name;
        const TEntryKind kind = KindOf(ToSystemPath(path));
        if (kind != TEntryKind::Regular && kind != TEntryKind::Link)
            continue;
        TDirectoryEntry entry;
        // The entry can vanish between the lstat above and this lookup; it is then left out
        // without a log line.
        if (!LookupEntry(path, entry))
            continue;
        entry.Name = name;
        if (!FileFilter(AFolder, entry))
            continue;
        accepted << path;
        // The factory runs only when there is a callback, so a caller that needs just the paths
        // may pass an empty one. The object receives the size and date that the filter has just
        // judged.
        if (ACallback) {
            TLocalFilePtr file = AFactory(path);
            file->SetFileSize(entry.Size);
            file->SetModified(entry.Modified);
            ACallback(file);
        }
    }
    return accepted;
}

// A file whose name is not valid UTF-8 cannot be named to the decoder or to
// any file operation: it is left out, said so, and counted.
void TScannerStandard::SkipInvalidNames(const QString &AFolder, const QList<QByteArray> &ANames)
{
    const QString folder = ToSystemPath(AFolder);
    for (const QByteArray &name : ANames) {
        const QString shown = EscapedFileName(name);
        if (!IsSupportedImageFile(shown))
            continue;
        const TEntryKind kind = KindOfRawEntry(folder, name);
        if (kind != TEntryKind::Regular && kind != TEntryKind::Link)
            continue;
        // Asked last, and about the folder itself: files in a skipped folder are not counted as
        // invalid names, and the filter logs its reason only where an image file is concerned.
        if (!DirectoryFilter(AFolder, TDirectoryEntry{}))
            continue;
        LogSkip(QStringLiteral("File skipped (name is not valid UTF-8): "), IncludeTrailingSlash(ToDisplayPath(AFolder)) + shown);
        Host().CountInvalidName();
    }
}

QStringList TScannerStandard::GetFiles(const QString &AFolder, const TGetFilesCallback &ACallback)
{
    return ListFiles(AFolder, ACallback, [](const QString &APath) { return std::make_shared<TLocalFile>(APath); });
}

QStringList TScannerStandard::GetFolders(const QString &AFolder)
{
    QStringList folders;
    const QString folder = ToSystemPath(AFolder);
    const QString prefix = IncludeTrailingSlash(AFolder);
    const TFolderListing listing = ListFolderEntries(folder);
    for (const QByteArray &name : listing.InvalidNames) {
        // The filter is asked about the parent, because the entry's own name cannot be given to it
        // as text. The folder counts as unreadable, since nothing below it will be scanned.
        if (KindOfRawEntry(folder, name) == TEntryKind::Directory && DirectoryFilter(AFolder, TDirectoryEntry{})) {
            LogSkip(QStringLiteral("Folder skipped (name is not valid UTF-8): "),
                    ToDisplayPath(prefix) + EscapedFileName(name));
            Host().CountUnreadable(true);
        }
    }
    for (const QString &name : listing.Names) {
        const QString path = prefix + name;
        const TEntryKind kind = KindOf(ToSystemPath(path));
        // KindOf sees the link and QFileInfo its target, so this branch takes links to folders
        // only. Links to files fall through to the next test and are left to ListFiles.
        if (kind == TEntryKind::Link && QFileInfo(ToSystemPath(path)).isDir()) {
            // The filter goes first, so a link that is skipped anyway is logged once, with the
            // filter's reason.
            if (DirectoryFilter(AFolder, TDirectoryEntry{name, 0, {}}))
                // Never followed: a link back up the tree would recurse
                // forever, and photos reached twice would match themselves.
                LogSkip(QStringLiteral("Folder skipped (symlink): "), ToDisplayPath(path), ltInfo);
            continue;
        }
        if (kind != TEntryKind::Directory)
            continue;
        if (DirectoryFilter(AFolder, TDirectoryEntry{name, 0, {}}))
            folders << path;
    }
    return folders;
}

IFilePtr TScannerStandard::CreateFileObject(const QString &APath)
{
    auto file = std::make_shared<TLocalFile>(APath);
    TDirectoryEntry entry;
    // No scan filter applies here. A path where nothing stands still gives an object, whose size
    // and date stay as the constructor left them.
    if (LookupEntry(APath, entry)) {
        file->SetFileSize(entry.Size);
        file->SetModified(entry.Modified);
    }
    return file;
}

// --- paths and folders ---------------------------------------------------------

bool TScannerStandard::FileExists(const QString &APath) { return LocalFileExists(APath); }

bool LocalFileExists(const QString &APath)
{
    // QFileInfo follows links: a link to a folder counts as a folder, and one whose target is gone
    // counts as absent.
    const QFileInfo info(ToSystemPath(APath));
    return info.exists() && !info.isDir();
}

bool TScannerStandard::FolderExists(const QString &APath) { return QFileInfo(ToSystemPath(APath)).isDir(); }

bool TScannerStandard::IsFolderEmpty(const QString &APath)
{
    // A missing folder is not an empty one, so false here does not prove that the folder has
    // content.
    if (!FolderExists(APath))
        return false;
    // Hidden and system entries count as content, so a folder holding only a dot file or a FIFO is
    // not empty.
    return QDir(ToSystemPath(APath)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool TScannerStandard::DeleteFolder(const QString &APath)
{
    WriteLog(QStringLiteral("Deleting folder: ") + APath, ltInfo);
    const QString folder = ToSystemPath(APath);
    // A folder that is already gone counts as deleted.
    if (!FolderExists(folder))
        return true;
    try {
        // Only an empty folder goes: a file left in it is never deleted here.
        if (::rmdir(QFile::encodeName(folder).constData()) != 0)
            throw std::runtime_error(std::strerror(errno));
        return !FolderExists(folder);
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to delete folder: ") + APath, e);
        return false;
    }
}

bool TScannerStandard::ShowLocation(const QString &APath)
{
    if (!FileExists(APath) && !FolderExists(APath))
        return false;
    ShowFileLocation(ToSystemPath(APath));
    return true;
}

bool TScannerStandard::AcceptsDroppedFolders(const TDragObject &AData)
{
    // One folder among the dropped paths is enough. GetDroppedFolders then returns all of the
    // paths, without testing them.
    for (const QString &item : AData.Files)
        for (const QString &path : GetDroppedPaths(item))
            if (FolderExists(path))
                return true;
    return false;
}

QStringList TScannerStandard::GetDroppedFolders(const TDragObject &AData)
{
    QStringList paths;
    for (const QString &item : AData.Files)
        paths += GetDroppedPaths(item);
    return paths;
}

TFolderChoice TScannerStandard::FolderChoice(bool AMultiSelect)
{
    TFolderChoice choice;
    choice.MultiSelect = AMultiSelect;
    choice.Caption = QStringLiteral("Select Folders");
    return choice;
}

// Any path is accepted unchanged, in line with IsValidLibrary, which is true for every folder
// here.
TLibraryAnswer TScannerStandard::CheckChosenLibrary(const QString &APath) { return {APath, {}}; }

// --- images --------------------------------------------------------------------

bool TScannerStandard::LoadImage(const IFilePtr &AFile, QImage &ASurface)
{
    const TScanSettings &settings = AnalysisSettings();
    // The loader works on a copy of the metadata, which is stored back whether or not the load
    // succeeded. LoadPreview and LoadThumbnail do the same.
    TExifInfo exif = AFile->ExifInfo();
    const bool loaded = LoadAnalysisImage(AFile->GetFileName(), &exif, ASurface, settings.ImageSize,
                                          settings.UseEmbeddedThumbnails);
    AFile->SetExifInfo(std::move(exif));
    return loaded;
}

bool TScannerStandard::LoadPreview(const IFilePtr &AFile, const QSize &AControlSize, QImage &APreview, bool AScaled)
{
    TExifInfo exif = AFile->ExifInfo();
    const bool loaded = LoadImageIntoControl(AFile->GetFileName(), QSizeF(AControlSize), APreview, AScaled, &exif);
    AFile->SetExifInfo(std::move(exif));
    return loaded;
}

bool TScannerStandard::LoadThumbnail(const IFilePtr &AFile, QImage &ASurface, bool AScaled)
{
    TExifInfo exif = AFile->ExifInfo();
    const bool loaded = LoadImageAtSurfaceSize(AFile->GetFileName(), ASurface, AScaled, &exif);
    AFile->SetExifInfo(std::move(exif));
    return loaded;
}

bool TScannerStandard::GetFileIcon(const QString &APath, QImage &AIcon)
{
    // The leading "::" is needed: without it the name would find this method again, and the call
    // would never end.
    return ::GetFileIcon(ToSystemPath(APath), AIcon);
}

// --- swapping ------------------------------------------------------------------

namespace {
// Filled by position in SwapFiles, so the field order has to match the list there. Two exchanged
// bool fields would still compile.
struct TSwapData {
    QString FileName;
    bool Valid, Master, Hidden, Removed, Checked;
    qint64 FileSize;
    QDateTime Modified;
    QSize PixelSize;
    bool SizeGet;
    TExifInfo Exif;
};
} // namespace

void TScannerStandard::SwapFiles(const IFilePtr &AFile1, const IFilePtr &AFile2)
{
    auto a = std::dynamic_pointer_cast<TLocalFile>(AFile1);
    auto b = std::dynamic_pointer_cast<TLocalFile>(AFile2);
    // A null pointer or another file class fails the cast, and nothing is swapped. The objects
    // keep their addresses and trade contents, so whoever holds one of them now sees the other
    // file.
    if (!a || !b || a == b)
        return;

    auto save = [](TLocalFile &f) {
        // The lock is held until the whole record is built, including the ExifInfo call. ExifInfo
        // must therefore not take FSizeLock itself, as this mutex cannot be locked twice by one
        // thread.
        std::lock_guard lock(f.FSizeLock);
        return TSwapData{f.TImageFile::GetFileName(), f.GetValid(),     f.GetMaster(),
                         f.GetHiddenByFilter(),       f.GetRemoved(),   f.GetIsChecked(),
                         f.FFileSize,                 f.FModified,      f.FSize,
                         f.FSizeGet,                  f.ExifInfo()};
    };
    // The checked state goes last: the setters before it decide whether the
    // file may be checked at all.
    auto restore = [](TLocalFile &f, const TSwapData &d) {
        f.SetFileName(d.FileName);
        f.SetValid(d.Valid);
        f.SetMaster(d.Master);
        f.SetHiddenByFilter(d.Hidden);
        f.SetRemoved(d.Removed);
        f.SetIsChecked(d.Checked);
        f.FFileSize = d.FileSize;
        f.FModified = d.Modified;
        {
            // Size and flag change under one lock, so a GetImageSize on another thread cannot pair
            // one file's size with the other's flag.
            std::lock_guard lock(f.FSizeLock);
            f.FSize = d.PixelSize;
            f.FSizeGet = d.SizeGet;
        }
        f.SetExifInfo(d.Exif);
    };
    // The first file is copied before it is overwritten; otherwise the second would only get its
    // own data back. Each save releases its lock before a restore starts, so the locks of both
    // files are never held together.
    const TSwapData saved = save(*a);
    restore(*a, save(*b));
    restore(*b, saved);
}
