#pragma once
// Everything that differs between operating systems, as one set of free
// functions: path forms and comparison, file attributes, the Trash, moves and
// links, volumes, hidden and link tests, revealing files, key modifiers and
// the application's appearance. The OS calls themselves live in
// Common.PlatformUtils.Linux; the folder dialogs need Qt Widgets and live in
// foundation/widgets/Common.PlatformUtils.Dialogs.h.
//
// Unless noted, every function may run on a worker thread; the reveal
// functions and SetWindowAppearance belong to the main thread.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QWindow;

// ---------------------------------------------------------------------------
// Path comparison: the ONE place that decides when two paths are the same.
//
// Linux file names are case-sensitive, so "/Photos/a.jpg" and "/photos/a.jpg"
// are different files. Wherever a comparison of paths or of path masks has to
// follow the platform's rule, use these helpers (or pass PathCaseSensitivity
// to QString's compare/startsWith/contains) instead of choosing a case rule
// locally.
//
// The path helpers compare the lexical, cleaned form (QDir::cleanPath):
// repeated and trailing separators and "." segments do not matter, ".." is
// folded lexically. Links are not resolved and nothing touches the disk.

constexpr Qt::CaseSensitivity PathCaseSensitivity = Qt::CaseSensitive;

// The cleaned form the comparisons use; an empty path stays empty.
QString NormalizePath(const QString &APath);
// True when both name the same path ("/a//b/" and "/a/b" do; "/A" and "/a"
// do not). Two empty texts are the same; an empty and a non-empty are not.
bool SamePath(const QString &A, const QString &B);
// Ordering consistent with SamePath (<0, 0, >0), for sorted path lists.
int ComparePaths(const QString &A, const QString &B);
// True when APath lies strictly below AFolder, on a separator boundary:
// "/a/b/c" is below "/a/b", "/a/bc" is not, "/a/b" is not below itself,
// everything absolute but "/" is below "/". An empty folder contains nothing.
bool IsSubPath(const QString &APath, const QString &AFolder);
// IsSubPath or SamePath.
bool IsSameOrSubPath(const QString &APath, const QString &AFolder);
// Plain text prefix / containment test with the platform's case rule, for
// path texts that are not whole paths (masks, fragments).
bool PathTextStartsWith(const QString &AText, const QString &APrefix);
bool PathTextContains(const QString &AText, const QString &APart);

// ---------------------------------------------------------------------------
// Paths and attributes

// The form the file-system calls take and the form shown and logged: on
// Linux both are the path as it is.
QString ToSystemPath(const QString &APath);
QString ToDisplayPath(const QString &APath);

// Gives the owner write permission back to a file so that it can be moved,
// replaced or deleted; other permission bits stay. Failures are ignored.
// A symbolic link is left alone (its target is not the file in question).
void ResetReadOnlyAttribute(const QString &AFileName);

// Moves the file to the user's Trash (freedesktop Trash; a file on another
// volume may go to that volume's Trash). On success ATrashPath is the file's
// path inside the Trash, which MoveFileTo accepts to put it back; on
// failure AReason (when given) says why.
bool MoveFileToTrash(const QString &AFileName, QString &ATrashPath, QString *AReason = nullptr);

// Tells, before anything is moved, which files the Trash can take: the
// Trash of each file's volume must exist or be creatable, writable, on that
// volume. A file that is not there needs no Trash. Nothing is created. The
// answer is kept per volume, so a whole selection costs one look per volume
// and one directory lookup per file.
class TTrashCheck {
public:
    // AReason (when given) receives why the Trash of the file's volume
    // cannot take it.
    bool Accepts(const QString &AFileName, QString *AReason = nullptr);

private:
    struct TAnswer {
        bool Accepts;
        QString Reason;
    };
    QHash<quint64, TAnswer> FByVolume;
};

// Moves a file: a rename, or a copy and delete across volumes (the copy
// keeps the modification time). Never replaces an existing destination.
// Returns true when the file now stands at the destination; when the copy
// worked but the source could not be deleted, both exist and the caller
// decides. Moving a file out of a Trash "files" folder also removes its
// ".trashinfo" entry, so a restored file does not linger in the Trash view.
// Failures are not reported beyond the result.
bool MoveFileTo(const QString &ASource, const QString &ADestination);

// The root of the removable volume a path lies on, with a trailing "/":
// "/media/<user>/<volume>/", "/run/media/<user>/<volume>/" or
// "/mnt/<volume>/". An empty text when the path ends at the volume name
// (no "/" after it); "/" for every other path.
QString GetVolumeRoot(const QString &APath);

// One folder's entries as the file system holds them ("." and ".." left
// out). Linux names may hold any bytes but "/" and NUL; a name that is not
// valid UTF-8 has no QString that names the same file again, so such names
// are kept apart as bytes.
struct TFolderListing {
    QStringList Names;              // valid UTF-8 names, sorted
    QList<QByteArray> InvalidNames; // the other names, sorted
    int Error = 0;                  // errno when the folder could not be read to its end
};
TFolderListing ListFolderEntries(const QString &AFolder);
// A name for showing and logging: every byte that is not part of a valid
// UTF-8 character, and every control character, as "\xHH" ("caf\xE9.jpg").
QString EscapedFileName(const QByteArray &AName);

// No cloud placeholder files on Linux: always false.
bool IsCloudPlaceholder(const QString &AFileName);
// True for a symbolic link (also a dangling one).
bool IsLinkFile(const QString &APath);
// True when the text or its last name begins with "." (the Linux rule).
bool IsHiddenFile(const QString &APath);
// True for a path strictly inside a Trash folder: below the user's Trash
// ($XDG_DATA_HOME/Trash) or below a path segment ".Trash" or ".Trash-<uid>".
bool IsTrashFolder(const QString &APath);
// Masks of the system folders a scan must stay out of, in scan-ignore-list
// form ("<folder>/*"), ending with the user's Trash.
QStringList GetProtectedFolders();
// True when AMask is one of those masks and APath lies in a folder inside
// it that holds the user's own files: removable drives are mounted below
// /run/media/<user>/ (Fedora, Arch, openSUSE), inside the protected /run.
// The user's own masks never spare anything.
bool IsSparedByProtectedMask(const QString &AMask, const QString &APath);
// The paths one dropped item stands for: the item's text, a file:// address
// turned into its local path.
QStringList GetDroppedPaths(const QString &AItem);
// A path typed as in a shell: "~" alone or before "/" at its start stands
// for the home folder ("~/Pictures"). Other texts come back unchanged.
QString ExpandHomeFolder(const QString &APath);
// Replaces each "$NAME" whose variable has a value by that value. A name is
// the longest run of letters, digits and "_" after "$"; names without a value
// stay as written.
QString ExpandEnvironmentVariables(const QString &APath);

// ---------------------------------------------------------------------------
// Trash, links and locks

// Nothing to refresh on Linux.
void RefreshRecycleBin();
// Replaces "the Recycle Bin" (any letter case) by "Trash".
QString AdaptRecycleBinText(const QString &AText);
// Puts a symbolic link to AOriginal at ALinkPath, setting aside whatever
// stands there first and bringing it back if the link cannot be made. True
// when ALinkPath is a link to AOriginal afterwards.
bool ReplaceWithSymlink(const QString &AOriginal, const QString &ALinkPath);
// Puts a hard link to ATarget at ALink, which must be free. A hard link
// joins names on one file system only: across file systems, and where the
// file system has no hard links, it fails, and AReason (when given) says
// why.
bool CreateHardLink(const QString &ATarget, const QString &ALink, QString *AReason = nullptr);
// Whether a hard link to ATarget can stand at ALink: both on one file
// system. AReason (when given) says why not.
bool CanHardLink(const QString &ATarget, const QString &ALink, QString *AReason = nullptr);
// Linux has hard links: true. Whether one can be made is decided per file.
bool IsHardLinkSupported();
// No lock diagnosis on Linux: false and an empty text.
bool IsFileLockedError(int AErrorCode);
QString GetFileLockingProcess(const QString &AFileName);

// ---------------------------------------------------------------------------
// Revealing, keys and appearance (main thread)

// Shows the file selected in the file manager (or, for a folder, the folder).
// A path that does not exist does nothing.
void ShowFileLocation(const QString &APath);
// Opens the folder in the file manager; an empty text does nothing.
void ShowFolderLocation(const QString &AFolder);
// Called on the main thread, with the path that was to be shown, when no
// file manager answered a reveal (none on the session bus, and nothing
// could open the folder). The window installs one that tells the user;
// while it is empty the failure is only logged.
std::function<void(const QString &APath)> &RevealFailedHandler();
bool IsShiftPressed();
bool IsCtrlPressed();
// Switches the whole application between a dark and the default palette.
void SetWindowAppearance(QWindow *AWindow, bool ADark);
void SetupMainWindow(QWindow *AWindow);
void PreventSystemShutdown(bool APrevent);
bool IsShutdownPreventionSupported();
