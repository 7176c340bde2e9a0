#pragma once
// The Linux calls behind Common.PlatformUtils. Callers use the facade; this
// header is for the facade and for tests of the system-facing pieces.

#include <QString>

#include <functional>
#include <QtGlobal>

namespace LinuxPlatform {

// True when anything, even a dangling symbolic link, stands at the path.
bool EntryExists(const QString &APath);
bool IsSymlink(const QString &APath);

// rename() that fails with EEXIST instead of replacing the destination.
// On failure AError (when given) receives errno.
bool RenameNoReplace(const QString &ASource, const QString &ADestination, int *AError = nullptr);

// Moves the entry at APath to a free name next to it, APath + ASuffix (a
// number appended while that is taken); empty when it cannot.
QString RenameAside(const QString &APath, const QString &ASuffix);

// Copies a regular file to a destination that must not exist, keeping the
// modification time. A failed copy leaves no partial destination behind and
// errno telling why (ENOSPC when the destination has no room for the file).
bool CopyFileNoReplace(const QString &ASource, const QString &ADestination);

bool CreateSymlink(const QString &ATarget, const QString &ALinkPath);
bool RemoveEntry(const QString &APath);

// Adds the owner write bit to a file that is not a symbolic link.
void MakeOwnerWritable(const QString &APath);

// The user's home Trash: $XDG_DATA_HOME/Trash (default ~/.local/share/Trash).
QString HomeTrashFolder();
// On failure AReason (when given) says why in the system's words.
bool MoveToTrash(const QString &AFileName, QString &ATrashPath, QString *AReason = nullptr);
// The Trash folder a move to the Trash would use for the file, chosen as
// the freedesktop Trash specification places it (and as Qt's move to the
// Trash chooses it): the home Trash for a file on the home volume; on
// another volume "<top>/.Trash/<uid>" when "<top>/.Trash" is a sticky
// folder, else "<top>/.Trash-<uid>", else the home Trash. Creates no folder.
QString TrashFolderFor(const QString &AFileName);
// Whether that Trash can take the file: its "files" and "info" folders
// exist as writable folders, or can be created, on the file's own volume
// (putting a file into the Trash is a rename). Creates nothing.
bool TrashAccepts(const QString &AFileName, QString *AReason = nullptr);
// When APath is "<trash>/files/<name>" of a Trash folder, deletes
// "<trash>/info/<name>.trashinfo". Anything else is left alone.
void RemoveTrashInfo(const QString &APath);

// Asks the desktop's file manager to show the file selected; falls back to
// opening the file's folder when no file manager answers, and calls AFailed
// (on the main thread) when that cannot be done either.
void RevealFile(const QString &AFileName, std::function<void()> AFailed = {});
// Opens a local folder or file through the desktop (never a shell).
bool OpenLocalPath(const QString &APath);

Qt::KeyboardModifiers KeyboardModifiers();
void ApplyAppearance(bool ADark);

} // namespace LinuxPlatform
