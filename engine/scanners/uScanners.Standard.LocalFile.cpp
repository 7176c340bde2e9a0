// Files on disk: move, link, delete, Trash and their undo, and the pixel size.
//
// Every operation keeps one undo record per success and never throws. The
// undo steps only ever move a file back out of a Trash; everything else is
// put back as a copy, so an undo can never carry away a file that another
// result still points at.
#include "engine/scanners/uScanners.Standard.h"

#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.Linux.h"
#include "foundation/Common.PlatformUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void RaiseSystemError(int ACode, const char *AFallback)
{
    NoteFileOperationError(ACode);
    throw std::runtime_error(ACode != 0 ? std::strerror(ACode) : AFallback);
}

bool EntryExists(const QString &APath) { return LinuxPlatform::EntryExists(APath); }

// Creates a folder with all missing parents; raises when that is impossible
// (for instance a path that runs through a regular file).
void ForceFolder(const QString &AFolder)
{
    if (QFileInfo(AFolder).isDir())
        return;
    errno = 0;
    if (!QDir().mkpath(AFolder) || !QFileInfo(AFolder).isDir()) {
        NoteFileOperationError(errno);
        throw std::runtime_error("Could not create folder " + AFolder.toStdString());
    }
}

QString FolderOf(const QString &APath) { return QFileInfo(APath).path(); }

// A number of the metadata text; a missing entry is 0, a text that is no
// number raises.
double MetadataNumber(const TExifInfo &AExif, const QString &AKey)
{
    const auto found = AExif.constFind(AKey);
    if (found == AExif.constEnd())
        return 0;
    bool ok = false;
    const double value = found.value().trimmed().toDouble(&ok);
    if (!ok)
        throw std::runtime_error(("Invalid " + AKey + " value: " + found.value()).toStdString());
    return value;
}

// Half to even, as the size texts are rounded everywhere else.
int RoundHalfEvenToInt(double AValue) { return int(std::nearbyint(AValue)); }

// Puts a file that went to a Trash (or, when ASource is not in one, a copy
// of ASource) at ATarget, which must be free.
void RestoreFrom(const QString &ASource, const QString &ATarget)
{
    if (IsTrashFolder(ASource)) {
        errno = 0;
        if (!MoveFileTo(ASource, ATarget))
            RaiseSystemError(errno, "The file could not be moved back from the Trash");
        return;
    }
    if (!QFileInfo(ASource).isFile())
        RaiseSystemError(ENOENT, "");
    errno = 0;
    if (!LinuxPlatform::CopyFileNoReplace(ASource, ATarget))
        RaiseSystemError(errno, "The file could not be copied");
}

bool TrashFile(const QString &AFileName, QString &ATrashPath, QString &AReason)
{
    if (MoveFileToTrash(AFileName, ATrashPath, &AReason))
        return true;
    ATrashPath.clear();
    if (AReason.isEmpty())
        AReason = QStringLiteral("The Trash refused the file");
    return false;
}

bool SameInode(const QString &A, const QString &B)
{
    struct stat a {}, b {};
    return ::lstat(QFile::encodeName(A).constData(), &a) == 0 && ::stat(QFile::encodeName(B).constData(), &b) == 0
        && S_ISREG(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

TLocalFile::TLocalFile(const QString &AFileName) { SetFileName(AFileName); }

QString TLocalFile::GetFileName() const { return ToSystemPath(TImageFile::GetFileName()); }

QString TLocalFile::GetDisplayName() const { return ToDisplayPath(TImageFile::GetDisplayName()); }

// --- pixel size ------------------------------------------------------------------

QSize TLocalFile::GetImageSize()
{
    std::lock_guard lock(FSizeLock);
    // Marked before the lookup, so a file that cannot be read is read once.
    if (std::exchange(FSizeGet, true))
        return FSize;
    try {
        if (FSize.width() == 0 && FSize.height() == 0) {
            const TExifInfo exif = ExifInfo();
            const double width = MetadataNumber(exif, QStringLiteral("Width"));
            const double height = MetadataNumber(exif, QStringLiteral("Height"));
            if (width >= 0 && height >= 0 && width <= 65535 && height <= 65535)
                FSize = QSize(RoundHalfEvenToInt(width), RoundHalfEvenToInt(height));
        }
        if (FSize.width() == 0 && FSize.height() == 0) {
            QImageReader reader(GetFileName());
            reader.setDecideFormatFromContent(true);
            const QSize stored = reader.size();
            if (stored.isValid())
                FSize = stored;
        }
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("File: ") + GetDisplayName(), e);
    }
    return FSize;
}

// --- move ------------------------------------------------------------------------

QString TLocalFile::UniqueTarget(const QString &ATarget) const
{
    const QFileInfo info(ATarget);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = IncludeTrailingSlash(info.path()) + (dot < 0 ? name : name.left(dot));
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    for (int n = 1;; ++n) {
        const QString candidate = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + extension;
        if (!EntryExists(candidate))
            return candidate;
    }
}

bool TLocalFile::MoveToFolder(const QString &AFolder, bool AKeepFolderStructure)
{
    try {
        const QString folder = ToSystemPath(AFolder);
        const QString source = GetFileName();
        QString target = MoveTargetPath(source, folder, AKeepFolderStructure);
        // A move onto itself would only rename the file to a numbered copy
        // of its own name.
        if (IsAlreadyAtMoveTarget(source, target)) {
            WriteLog(QStringLiteral("File skipped (already in the destination folder): ") + ToDisplayPath(source),
                     ltInfo);
            return false;
        }
        ForceFolder(folder);

        if (EntryExists(target)) {
            WriteLog(QStringLiteral("Target file already exists: ") + ToDisplayPath(target), ltWarning);
            target = UniqueTarget(target);
            WriteLog(QStringLiteral("New file name: ") + ToDisplayPath(target), ltInfo);
        }

        ForceFolder(FolderOf(target));
        ResetReadOnlyAttribute(source);
        errno = 0;
        if (!MoveFileTo(source, target)) {
            const int error = errno;
            if (IsFileLockedError(error)) {
                const QString process = GetFileLockingProcess(source);
                if (!process.isEmpty())
                    WriteLog(QStringLiteral("File is locked by another process: ") + process, ltWarning);
            }
            RaiseSystemError(error, "The file could not be moved");
        }
        // A move across volumes copies; when the original could not be
        // removed the copy goes again and the file stays where it was.
        if (EntryExists(source)) {
            QFile::remove(target);
            throw std::runtime_error("The file could not be removed from its folder after copying");
        }

        FUndoList.push(TUndoInformation{opMove, source, target});
        SetFileName(target);
        SetIsChecked(false);
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to move file ") + GetFileName(), e);
        return false;
    }
}

// --- links -----------------------------------------------------------------------

bool TLocalFile::ReplaceWithLink(TLinkType ALinkType, TTrashFallback AFallback)
{
    try {
        const IFilePtr original = GetOriginal();
        if (!original) {
            WriteLog(QStringLiteral("The ORIGINAL file ") + GetFileName()
                         + QStringLiteral(" should not be replaced with a link. Skipped..."),
                     ltWarning);
            return false;
        }
        const QString path = GetFileName();
        const QString originalName = ToSystemPath(original->GetFileName());
        // Refused before anything moves: a hard link cannot reach another
        // file system.
        QString reason;
        if (ALinkType == ltNtfsHard && !CanHardLink(originalName, path, &reason))
            throw std::runtime_error(reason.toStdString());

        // The replaced file waits in the Trash, so that the replacement can
        // be undone. Without a Trash it is kept unless the user agreed to
        // lose it.
        QString trashPath;
        if (!TrashFile(path, trashPath, reason)) {
            if (AFallback != tfDeletePermanently)
                throw std::runtime_error(("The Trash cannot take the file (" + reason +
                                          "); the file was left as it was")
                                             .toStdString());
            WriteLog(QStringLiteral("Failed to move to trash file ") + path + QStringLiteral(": ") + reason +
                         QStringLiteral("; it is replaced without a copy in the Trash"),
                     ltWarning);
        }

        bool created = false;
        reason.clear();
        if (ALinkType == ltNtfsHard)
            created = CreateHardLink(originalName, path, &reason);
        else if (ALinkType == ltSymbolic)
            created = ReplaceWithSymlink(originalName, path);

        if (!created) {
            // The file must not stay in the Trash for a link that is not there.
            if (!trashPath.isEmpty() && !MoveFileTo(trashPath, path))
                WriteLog(QStringLiteral("Could not move the file back from the Trash: ") + ToDisplayPath(trashPath),
                         ltError);
            throw std::runtime_error(reason.isEmpty() ? std::string("The link could not be created")
                                                      : "The link could not be created: " + reason.toStdString());
        }

        FLinkTargets.insert(path, QFileInfo(originalName).absoluteFilePath());
        // Without a Trash copy the record has no source: nothing can bring
        // the replaced file back.
        FUndoList.push(TUndoInformation{ALinkType == ltNtfsHard ? opHardLink : opSymLink, path, trashPath});
        SetResolved(true);
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to replace file with link ") + GetFileName(), e);
        return false;
    }
}

bool TLocalFile::IsLinkWeMade(const QString &APath, TOperation AOperation) const
{
    const IFilePtr original = GetOriginal();
    if (AOperation == opHardLink)
        return original && SameInode(APath, ToSystemPath(original->GetFileName()));
    if (!IsLinkFile(APath))
        return false;
    QString expected = FLinkTargets.value(APath);
    if (expected.isEmpty() && original)
        expected = QFileInfo(ToSystemPath(original->GetFileName())).absoluteFilePath();
    return expected.isEmpty() || SamePath(QFileInfo(APath).symLinkTarget(), expected);
}

// --- delete and Trash ------------------------------------------------------------

QString TLocalFile::DeletionSource(const QString &ATrashPath) const
{
    if (!ATrashPath.isEmpty())
        return ATrashPath;
    if (const IFilePtr original = GetOriginal())
        return ToSystemPath(original->GetFileName());
    IFilePtr best;
    int bestSimilarity = 0;
    for (const auto &[file, similarity] : FSimilarImages) {
        if (similarity > bestSimilarity) {
            best = file;
            bestSimilarity = similarity;
        }
    }
    return best ? ToSystemPath(best->GetFileName()) : GetFileName();
}

bool TLocalFile::DeleteOrTrash(bool APermanently, TTrashFallback AFallback)
{
    bool deleting = APermanently;
    try {
        const QString name = GetFileName();
        WriteLog((APermanently ? QStringLiteral("Deleting file: ") : QStringLiteral("Moving file to trash: ")) + name,
                 ltInfo);

        // Deleting what is not there deletes nothing: no success, and no
        // record whose undo would put another file's copy under this name.
        if (!LocalFileExists(name)) {
            WriteLog(QStringLiteral("File not found: ") + name, ltInfo);
            return false;
        }
        bool result = true;
        bool withoutTrash = false; // meant for the Trash, gone for good
        QString trashPath;
        {
            ResetReadOnlyAttribute(name);
            if (!APermanently) {
                QString reason;
                bool trashed = false;
                try {
                    trashed = TrashFile(name, trashPath, reason);
                } catch (const std::exception &e) {
                    reason = QString::fromUtf8(e.what());
                }
                // A file the Trash refuses is deleted instead only when the
                // user agreed; otherwise it stays, and the run says so.
                if (!trashed && AFallback != tfDeletePermanently)
                    throw std::runtime_error(reason.toStdString() + "; the file was left as it was");
                if (!trashed) {
                    WriteLog(QStringLiteral("Failed to move to trash file ") + name + QStringLiteral(": ") + reason,
                             ltWarning);
                    trashPath.clear();
                    deleting = true;
                    withoutTrash = true;
                }
            }
            if (deleting && ::unlink(QFile::encodeName(name).constData()) != 0) {
                const int error = errno;
                if (IsFileLockedError(error)) {
                    const QString process = GetFileLockingProcess(name);
                    if (!process.isEmpty())
                        WriteLog(QStringLiteral("File is locked by another process: ") + process, ltWarning);
                }
                WriteLog(QStringLiteral("Failed to delete file ") + name + QStringLiteral(": ")
                             + QString::fromLocal8Bit(std::strerror(error)),
                         ltInfo);
                result = false;
            }
        }

        if (result) {
            // Only a file that really is in the Trash is undone by moving it
            // back; a file that was already gone is undone by a copy, never
            // by carrying the original away. A file that was meant for the
            // Trash and went for good keeps no source: its undo must not
            // pass another picture off as it.
            const QString source = withoutTrash ? QString() : DeletionSource(trashPath);
            FUndoList.push(TUndoInformation{trashPath.isEmpty() ? opDelete : opTrash, name, source});
        }
        SetResolved(result);
        return result;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to ") + (deleting ? QStringLiteral("delete") : QStringLiteral("move to trash"))
                              + QStringLiteral(" file ") + GetFileName(),
                          e);
        return false;
    }
}

// --- undo ------------------------------------------------------------------------

bool TLocalFile::UndoLastOperation()
{
    try {
        if (FUndoList.isEmpty())
            return false;
        const TUndoInformation info = FUndoList.pop();
        ForceFolder(FolderOf(info.SourcePath));
        switch (info.Operation) {
        case opMove:
            return UndoMove(info);
        case opSymLink:
        case opHardLink:
            return UndoLink(info);
        case opDelete:
            return UndoDelete(info);
        case opTrash:
            return UndoTrash(info);
        default:
            return false;
        }
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to undo last operation for file ") + GetFileName(), e);
        return false;
    }
}

bool TLocalFile::UndoMove(const TUndoInformation &AInfo)
{
    try {
        if (EntryExists(AInfo.SourcePath)) {
            WriteLog(QStringLiteral("Target file already exists: ") + AInfo.SourcePath, ltWarning);
            return false;
        }
        errno = 0;
        if (!MoveFileTo(AInfo.DestPath, AInfo.SourcePath))
            RaiseSystemError(errno, "The file could not be moved back");
        SetFileName(AInfo.SourcePath);
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to UNDO move for file ") + GetFileName(), e);
        return false;
    }
}

bool TLocalFile::UndoLink(const TUndoInformation &AInfo)
{
    try {
        // The link stays: a copy of the original is not the file it replaced.
        if (IsUnrestorable(AInfo))
            throw std::runtime_error("The replaced file was deleted permanently (the Trash was not available) and "
                                     "cannot be restored");
        const QString path = AInfo.SourcePath;
        QString aside;
        if (EntryExists(path)) {
            // Whatever stands there now is someone else's unless it is still
            // the link this file was replaced by.
            if (!IsLinkWeMade(path, AInfo.Operation)) {
                WriteLog(QStringLiteral("Target file already exists: ") + path, ltWarning);
                return false;
            }
            aside = LinuxPlatform::RenameAside(path, QStringLiteral(".qfnundo"));
            if (aside.isEmpty())
                RaiseSystemError(errno, "The link could not be removed");
        }
        try {
            RestoreFrom(AInfo.DestPath, path);
        } catch (...) {
            // The link stays when the file cannot come back.
            if (!aside.isEmpty())
                LinuxPlatform::RenameNoReplace(aside, path);
            throw;
        }
        if (!aside.isEmpty())
            LinuxPlatform::RemoveEntry(aside);
        FLinkTargets.remove(path);
        SetResolved(false);
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to UNDO link for file ") + GetFileName(), e);
        return false;
    }
}

bool TLocalFile::UndoDelete(const TUndoInformation &AInfo)
{
    try {
        if (IsUnrestorable(AInfo))
            throw std::runtime_error("The file was deleted permanently (the Trash was not available) and cannot be "
                                     "restored");
        if (EntryExists(AInfo.SourcePath)) {
            WriteLog(QStringLiteral("Target file already exists: ") + AInfo.SourcePath, ltWarning);
            return false;
        }
        // Always a copy: the source is another result's file.
        if (!QFileInfo(AInfo.DestPath).isFile())
            RaiseSystemError(ENOENT, "");
        errno = 0;
        if (!LinuxPlatform::CopyFileNoReplace(AInfo.DestPath, AInfo.SourcePath))
            RaiseSystemError(errno, "The file could not be copied");
        SetResolved(false);
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to UNDO delete for file ") + GetFileName(), e);
        return false;
    }
}

bool TLocalFile::UndoTrash(const TUndoInformation &AInfo)
{
    try {
        if (EntryExists(AInfo.SourcePath)) {
            WriteLog(QStringLiteral("Target file already exists: ") + AInfo.SourcePath, ltWarning);
            return false;
        }
        RestoreFrom(AInfo.DestPath, AInfo.SourcePath);
        SetResolved(false);
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to UNDO move to trash for file ") + GetFileName(), e);
        return false;
    }
}
