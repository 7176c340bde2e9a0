/*
 * Answers questions about paths and carries out moves, links, Trash work and desktop requests,
 * handing most system calls to LinuxPlatform. Path tests work on text: several clean both sides
 * first, while the prefix and substring tests take the text as given. Operations that can fail
 * return false or a listing with an error number, and some also fill an optional reason. Replacing
 * a file with a link keeps the old file under another name until the link stands. State kept
 * between calls is small: a Trash answer per volume inside TTrashCheck, and one process-wide
 * handler for failed reveals.
 */
#include "foundation/Common.PlatformUtils.h"

#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.Linux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Path comparison

QString NormalizePath(const QString &APath) { return APath.isEmpty() ? QString() : QDir::cleanPath(APath); }

// Only the text is compared after cleaning: "/a//b/" equals "/a/b", but a symbolic link and its
// target stay different. Two empty paths are the same.
bool SamePath(const QString &A, const QString &B)
{
    return QString::compare(NormalizePath(A), NormalizePath(B), PathCaseSensitivity) == 0;
}

// The sign orders the paths and zero means what SamePath calls equal, so a list sorted by this
// puts equal paths side by side.
int ComparePaths(const QString &A, const QString &B)
{
    return QString::compare(NormalizePath(A), NormalizePath(B), PathCaseSensitivity);
}

bool IsSubPath(const QString &APath, const QString &AFolder)
{
    const QString folder = NormalizePath(AFolder);
    const QString path = NormalizePath(APath);
    // Being strictly longer rules out the folder itself and keeps the at() below within the text.
    if (folder.isEmpty() || path.length() <= folder.length())
        return false;
    // A matching prefix is not enough: "/a/bc" starts with "/a/b", but the character at index 4 is
    // "c" and not a separator, so it is not inside.
    if (!path.startsWith(folder, PathCaseSensitivity))
        return false;
    // cleanPath leaves a trailing "/" only on the root itself.
    return folder.endsWith(QLatin1Char('/')) || path.at(folder.length()) == QLatin1Char('/');
}

bool IsSameOrSubPath(const QString &APath, const QString &AFolder)
{
    return SamePath(APath, AFolder) || IsSubPath(APath, AFolder);
}

// Neither side is cleaned and no separator is required, so "/a/bc" does start with "/a/b" here;
// use IsSubPath for a question about folders.
bool PathTextStartsWith(const QString &AText, const QString &APrefix)
{
    return AText.startsWith(APrefix, PathCaseSensitivity);
}

bool PathTextContains(const QString &AText, const QString &APart)
{
    return AText.contains(APart, PathCaseSensitivity);
}

// ---------------------------------------------------------------------------
// Paths and attributes

QString ToSystemPath(const QString &APath) { return APath; }
QString ToDisplayPath(const QString &APath) { return APath; }

void ResetReadOnlyAttribute(const QString &AFileName) { LinuxPlatform::MakeOwnerWritable(AFileName); }

bool MoveFileToTrash(const QString &AFileName, QString &ATrashPath, QString *AReason)
{
    return LinuxPlatform::MoveToTrash(AFileName, ATrashPath, AReason);
}

// Asks LinuxPlatform::TrashAccepts once per device number and reuses that answer, with its reason,
// for later files on the same volume. A change to the Trash in between is therefore not noticed by
// the same object.
bool TTrashCheck::Accepts(const QString &AFileName, QString *AReason)
{
    struct stat st {};
    // A file that cannot be examined has no device to file an answer under; it gets the same true
    // that TrashAccepts gives, and nothing is stored.
    if (::lstat(QFile::encodeName(ToSystemPath(AFileName)).constData(), &st) != 0)
        return true;
    const quint64 volume = quint64(st.st_dev);
    auto known = FByVolume.constFind(volume);
    if (known == FByVolume.constEnd()) {
        TAnswer answer;
        answer.Accepts = LinuxPlatform::TrashAccepts(ToSystemPath(AFileName), &answer.Reason);
        known = FByVolume.insert(volume, answer);
    }
    if (AReason)
        *AReason = known->Reason;
    return known->Accepts;
}

namespace {

// Length of the valid UTF-8 character starting at AAt (1 to 4), or 0 when
// the bytes there are not one (bad lead byte, missing continuation, overlong
// form, surrogate, beyond U+10FFFF).
int Utf8CharLength(const QByteArray &ABytes, qsizetype AAt)
{
    // Reading past the end gives 0, which is no continuation byte, so a character cut off at the
    // end of the name is rejected by the loop below.
    const auto byte = [&](qsizetype i) { return i < ABytes.size() ? uchar(ABytes[i]) : 0; };
    const uchar b0 = byte(AAt);
    if (b0 < 0x80)
        return 1;
    int length;
    // The smallest code point that needs this many bytes. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    uint min;
    uint code;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = b0 & 0x07;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        const uchar b = byte(AAt + i);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC, which
        // is at least 0x800, so the length 3 is returned.
        code = (code << 6) | (b & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool IsValidUtf8(const QByteArray &ABytes)
{
    for (qsizetype i = 0; i < ABytes.size();) {
        const int n = Utf8CharLength(ABytes, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

} // namespace

// Error stays 0 for a complete listing. When reading breaks off midway, the names found so far are
// returned together with the error, so a caller must check Error before taking the listing as
// whole.
TFolderListing ListFolderEntries(const QString &AFolder)
{
    TFolderListing listing;
    DIR *dir = ::opendir(QFile::encodeName(ToSystemPath(AFolder)).constData());
    if (!dir) {
        listing.Error = errno;
        return listing;
    }
    for (;;) {
        // readdir returns null both at the end and on failure; only errno tells them apart, so it
        // has to be cleared before each call.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            listing.Error = errno;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // Names that are not UTF-8 stay raw bytes, because decoding would replace the bad ones and
        // the result would no longer name the entry on disk.
        if (IsValidUtf8(name))
            listing.Names << QString::fromUtf8(name);
        else
            listing.InvalidNames << name;
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes repeated listings of an unchanged folder come out
    // alike.
    std::sort(listing.Names.begin(), listing.Names.end());
    std::sort(listing.InvalidNames.begin(), listing.InvalidNames.end());
    return listing;
}

// Makes a name readable by writing invalid bytes and control characters as \xNN: the bytes 61 FF
// 0A become "a\xFF\x0A". A backslash already in the name is left alone, so the text is for display
// and not for finding the file again.
QString EscapedFileName(const QByteArray &AName)
{
    QString text;
    for (qsizetype i = 0; i < AName.size();) {
        const int n = Utf8CharLength(AName, i);
        const uchar b = uchar(AName[i]);
        if (n == 0 || b < 0x20 || b == 0x7F) {
            text += QStringLiteral("\\x") + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            // Only the one bad byte is skipped, so a valid character right behind it survives: C3
            // 41 gives "\xC3" followed by "A".
            ++i;
        } else {
            text += QString::fromUtf8(AName.constData() + i, n);
            i += n;
        }
    }
    return text;
}

bool MoveFileTo(const QString &ASource, const QString &ADestination)
{
    int error = 0;
    bool moved = LinuxPlatform::RenameNoReplace(ASource, ADestination, &error);
    // A rename cannot cross file systems, so only EXDEV leads to copy and unlink. Other errors, an
    // existing destination among them, end the move, and the copy does not replace anything
    // either.
    if (!moved && error == EXDEV) {
        moved = LinuxPlatform::CopyFileNoReplace(ASource, ADestination);
        if (moved)
            LinuxPlatform::RemoveEntry(ASource);
    }
    // The Trash record goes only once the source is really gone; a source that could not be
    // unlinked after the copy still needs it. For a source outside a Trash the call does nothing.
    if (moved && !LinuxPlatform::EntryExists(ASource))
        LinuxPlatform::RemoveTrashInfo(ASource);
    return moved;
}

QString GetVolumeRoot(const QString &APath)
{
    // Removable and extra volumes are mounted one folder below these (after
    // a user folder for the first two); everything else is the root volume.
    struct Mounts {
        const char *prefix;
        int levels;
    };
    static const Mounts mounts[] = {{"/run/media/", 2}, {"/media/", 2}, {"/mnt/", 1}};
    for (const Mounts &m : mounts) {
        const QString prefix = QString::fromLatin1(m.prefix);
        if (!APath.startsWith(prefix))
            continue;
        // Starts on the prefix's last slash and steps to the next one per level. For "/mnt/d/x"
        // end goes from 4 to 6, and left(7) gives "/mnt/d/".
        qsizetype end = prefix.length() - 1;
        for (int i = 0; i < m.levels; ++i) {
            end = APath.indexOf(QLatin1Char('/'), end + 1);
            // The path stops before the slash that would close the volume's folder, as
            // "/media/user" or "/mnt/d" do, so no volume is named.
            if (end < 0)
                return QString();
        }
        return APath.left(end + 1);
    }
    return QStringLiteral("/");
}

bool IsCloudPlaceholder(const QString &) { return false; }

bool IsLinkFile(const QString &APath) { return LinuxPlatform::IsSymlink(APath); }

// Judges the last segment alone, so "/a/.b/c" is not hidden although its folder is. A path that
// itself begins with a dot is hidden whatever follows.
bool IsHiddenFile(const QString &APath)
{
    if (APath.startsWith(QLatin1Char('.')))
        return true;
    QString path = APath;
    // With a trailing slash left on, the last segment of "/a/.b/" would be empty and the folder
    // would pass as visible.
    while (path.length() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).startsWith(QLatin1Char('.'));
}

// LinuxPlatform::MoveToTrash also relies on this to confirm where a file landed: a place not
// recognised here makes it put the file back and report failure.
bool IsTrashFolder(const QString &APath)
{
    if (IsSubPath(APath, LinuxPlatform::HomeTrashFolder()))
        return true;
    // A Trash of another volume: a segment ".Trash" or ".Trash-<uid>" with
    // more path after it (the Trash folder itself is caught as hidden).
    static const QRegularExpression segment(QStringLiteral("/\\.Trash(-\\d+)?/."));
    return segment.match(APath).hasMatch();
}

QStringList GetProtectedFolders()
{
    return {QStringLiteral("/proc/*"),   QStringLiteral("/sys/*"),   QStringLiteral("/dev/*"),
            QStringLiteral("/run/*"),    QStringLiteral("/boot/*"),  QStringLiteral("/usr/*"),
            QStringLiteral("/bin/*"),    QStringLiteral("/sbin/*"),  QStringLiteral("/lib/*"),
            QStringLiteral("/lib32/*"),  QStringLiteral("/lib64/*"), QStringLiteral("/libx32/*"),
            QStringLiteral("/etc/*"),    QStringLiteral("/var/lib/*"),
            LinuxPlatform::HomeTrashFolder() + QStringLiteral("/*")};
}

bool IsSparedByProtectedMask(const QString &AMask, const QString &APath)
{
    struct TSpared {
        const char *Mask;
        const char *Folder;
    };
    static const TSpared spared[] = {{"/run/*", "/run/media"}};
    for (const TSpared &s : spared)
        if (AMask == QLatin1String(s.Mask) && IsSameOrSubPath(APath, QLatin1String(s.Folder)))
            return true;
    return false;
}

QStringList GetDroppedPaths(const QString &AItem)
{
    if (AItem.startsWith(QStringLiteral("file:"))) {
        const QUrl url(AItem);
        if (url.isLocalFile())
            return {url.toLocalFile()};
    }
    return {AItem};
}

QString ExpandHomeFolder(const QString &APath)
{
    // "~name/x" is left alone, since only the current user's home is looked up.
    if (APath != QLatin1String("~") && !APath.startsWith(QLatin1String("~/")))
        return APath;
    const QString home = QDir::homePath();
    return home.isEmpty() ? APath : home + APath.mid(1);
}

QString ExpandEnvironmentVariables(const QString &APath)
{
    // One pass over the text, one whole name per "$": a variable never
    // stands in for the beginning of a longer name ($HOME inside $HOMEDIR),
    // and a value that itself holds "$" is not expanded again.
    auto isNameChar = [](QChar c) {
        // Only ASCII characters are accepted, so the later toLatin1 loses nothing from the name.
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
    };
    QString result;
    result.reserve(APath.size());
    qsizetype i = 0;
    while (i < APath.size()) {
        if (APath.at(i) != QLatin1Char('$')) {
            result += APath.at(i++);
            continue;
        }
        qsizetype end = i + 1;
        while (end < APath.size() && isNameChar(APath.at(end)))
            ++end;
        const QString name = APath.mid(i + 1, end - i - 1);
        const QString value = name.isEmpty() ? QString() : qEnvironmentVariable(name.toLatin1().constData());
        // An unset or empty variable stays as written, "$" included. A lone "$" has end at i + 1
        // and is copied too, so the loop moves on.
        result += value.isEmpty() ? APath.mid(i, end - i) : value;
        i = end;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Trash, links and locks

void RefreshRecycleBin() {}

// The article is part of the match and goes with it: "Move to the Recycle Bin" becomes "Move to
// Trash".
QString AdaptRecycleBinText(const QString &AText)
{
    QString text = AText;
    return text.replace(QStringLiteral("the Recycle Bin"), QStringLiteral("Trash"), Qt::CaseInsensitive);
}

namespace {

[[noreturn]] void RaiseSystemError(const char *what, int code)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(code));
}

// Returns true when ALinkPath ends as a link to AOriginal. It throws in a single case, when the
// old file can be neither replaced nor given its name back; ReplaceWithSymlink turns that into a
// log entry and false.
bool ReplaceWithSymlinkUnguarded(const QString &AOriginal, const QString &ALinkPath)
{
    if (!QFileInfo::exists(AOriginal)) {
        WriteLog(QStringLiteral("Failed to create symlink. Original file does not exist: ") + AOriginal, ltError);
        return false;
    }
    // The target must be absolute, because a relative one would be resolved from the link's own
    // folder.
    const QString target = QFileInfo(AOriginal).absoluteFilePath();
    // EntryExists does not follow links, so a dangling link counts as present and is moved aside
    // like a file.
    if (!LinuxPlatform::EntryExists(ALinkPath))
        return LinuxPlatform::CreateSymlink(target, ALinkPath);
    if (IsLinkFile(ALinkPath)
        && SamePath(ToDisplayPath(QFileInfo(ALinkPath).symLinkTarget()), ToDisplayPath(target)))
        return true;

    ResetReadOnlyAttribute(ALinkPath);
    // Renaming frees the name without giving up the content; deleting first would lose the file if
    // the link could not be made.
    const QString aside = LinuxPlatform::RenameAside(ALinkPath, QStringLiteral(".qfntmp"));
    if (aside.isEmpty())
        return false;
    if (LinuxPlatform::CreateSymlink(target, ALinkPath)) {
        if (!QFile::remove(aside))
            WriteLog(QStringLiteral("Could not remove temporary file: ") + aside, ltWarning);
        return true;
    }
    // Put the file back under its own name. Should even that fail, say
    // where the file is now rather than lose track of it.
    int error = 0;
    // If something else has taken the name meanwhile, it is not overwritten; both entries remain
    // and the error names the one set aside.
    if (!LinuxPlatform::RenameNoReplace(aside, ALinkPath, &error))
        RaiseSystemError(qPrintable(QStringLiteral("the file was left as ") + aside), error);
    return false;
}

} // namespace

bool ReplaceWithSymlink(const QString &AOriginal, const QString &ALinkPath)
{
    try {
        return ReplaceWithSymlinkUnguarded(AOriginal, ALinkPath);
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to create symlink ") + AOriginal + QStringLiteral(" <- ") + ALinkPath,
                          e);
        return false;
    }
}

namespace {

const char kOtherFileSystem[] = "The file and its original are on different file systems; a hard link cannot "
                                "join them";

bool FailWith(QString *AReason, const QString &AText)
{
    if (AReason)
        *AReason = AText;
    return false;
}

QString HardLinkError(int AError)
{
    if (AError == EXDEV)
        return QString::fromLatin1(kOtherFileSystem);
    if (AError == EPERM)
        return QStringLiteral("The file system does not allow hard links");
    return QString::fromLocal8Bit(std::strerror(AError));
}

} // namespace

bool CreateHardLink(const QString &ATarget, const QString &ALink, QString *AReason)
{
    if (::link(QFile::encodeName(ATarget).constData(), QFile::encodeName(ALink).constData()) == 0)
        return true;
    return FailWith(AReason, HardLinkError(errno));
}

// A check in advance that creates nothing. ALink need not exist, but its folder must, as the
// device numbers of that folder and of the target are compared. Permissions, a taken name and file
// system support are not tested, so CreateHardLink can still fail after a true.
bool CanHardLink(const QString &ATarget, const QString &ALink, QString *AReason)
{
    struct stat target {}, folder {};
    if (::stat(QFile::encodeName(ATarget).constData(), &target) != 0)
        return FailWith(AReason, QStringLiteral("The original: ") + QString::fromLocal8Bit(std::strerror(errno)));
    const QString parent = QFileInfo(ALink).absolutePath();
    if (::stat(QFile::encodeName(parent).constData(), &folder) != 0)
        return FailWith(AReason, parent + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    if (target.st_dev != folder.st_dev)
        return FailWith(AReason, QString::fromLatin1(kOtherFileSystem));
    return true;
}

bool IsHardLinkSupported() { return true; }
bool IsFileLockedError(int) { return false; }
QString GetFileLockingProcess(const QString &) { return QString(); }

// ---------------------------------------------------------------------------
// Revealing, keys and appearance

std::function<void(const QString &APath)> &RevealFailedHandler()
{
    // One handler for the whole program, built on first use and empty until someone assigns it;
    // RevealFailed then only logs.
    static std::function<void(const QString &)> handler;
    return handler;
}

namespace {

void RevealFailed(const QString &APath)
{
    WriteLog(QStringLiteral("No file manager answered to show ") + APath, ltWarning);
    if (RevealFailedHandler())
        RevealFailedHandler()(APath);
}

} // namespace

void ShowFolderLocation(const QString &AFolder)
{
    if (AFolder.isEmpty())
        return;
    if (!LinuxPlatform::OpenLocalPath(AFolder))
        RevealFailed(AFolder);
}

void ShowFileLocation(const QString &APath)
{
    const QString path = ToDisplayPath(APath);
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (info.isFile()) {
        WriteLog(QStringLiteral("Show file location: ") + path, ltInfo);
        // The callback holds its own copy of the path, since the file manager's reply can arrive
        // after this function has returned.
        LinuxPlatform::RevealFile(info.absoluteFilePath(), [path] { RevealFailed(path); });
    } else if (info.isDir()) {
        WriteLog(QStringLiteral("Show folder location: ") + path, ltInfo);
        ShowFolderLocation(path);
    }
}

bool IsShiftPressed() { return LinuxPlatform::KeyboardModifiers().testFlag(Qt::ShiftModifier); }
bool IsCtrlPressed() { return LinuxPlatform::KeyboardModifiers().testFlag(Qt::ControlModifier); }

// The window is ignored: the palette is set for the whole application.
void SetWindowAppearance(QWindow *, bool ADark) { LinuxPlatform::ApplyAppearance(ADark); }
void SetupMainWindow(QWindow *) {}
void PreventSystemShutdown(bool) {}
bool IsShutdownPreventionSupported() { return false; }
