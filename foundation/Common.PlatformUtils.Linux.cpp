#include "foundation/Common.PlatformUtils.Linux.h"

#include "foundation/Common.PlatformUtils.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace LinuxPlatform {

namespace {

QByteArray Native(const QString &APath) { return QFile::encodeName(APath); }

bool LStat(const QString &APath, struct stat &st) { return ::lstat(Native(APath).constData(), &st) == 0; }

} // namespace

bool EntryExists(const QString &APath)
{
    struct stat st;
    return !APath.isEmpty() && LStat(APath, st);
}

bool IsSymlink(const QString &APath)
{
    struct stat st;
    return !APath.isEmpty() && LStat(APath, st) && S_ISLNK(st.st_mode);
}

bool RenameNoReplace(const QString &ASource, const QString &ADestination, int *AError)
{
    const QByteArray src = Native(ASource), dst = Native(ADestination);
    int rc = ::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // The file system cannot refuse a replacement by itself. A hard link
        // fails on an existing name, so link-then-unlink keeps the promise;
        // file systems without hard links get a check right before rename.
        if (::link(src.constData(), dst.constData()) == 0) {
            rc = ::unlink(src.constData());
            if (rc != 0) {
                const int saved = errno;
                ::unlink(dst.constData());
                errno = saved;
            }
        } else if (errno == EEXIST) {
            rc = -1;
        } else if (EntryExists(ADestination)) {
            errno = EEXIST;
            rc = -1;
        } else {
            rc = ::rename(src.constData(), dst.constData());
        }
    }
    if (rc != 0 && AError)
        *AError = errno;
    return rc == 0;
}

QString RenameAside(const QString &APath, const QString &ASuffix)
{
    const QString base = APath + ASuffix;
    for (int n = 0; n < 100; ++n) {
        const QString candidate = n == 0 ? base : base + QString::number(n);
        int error = 0;
        if (RenameNoReplace(APath, candidate, &error))
            return candidate;
        if (error != EEXIST && error != ENOTEMPTY)
            return QString();
    }
    return QString();
}

bool CopyFileNoReplace(const QString &ASource, const QString &ADestination)
{
    struct stat st;
    if (!LStat(ASource, st) || !S_ISREG(st.st_mode) || EntryExists(ADestination))
        return false;
    // QFile::copy writes a temporary file and renames it into place without
    // replacing, so a failure never leaves a half-written destination.
    errno = 0;
    if (!QFile::copy(ASource, ADestination)) {
        // QFile keeps no reason of its own, and its clean-up may leave errno
        // at something else; a destination without room for the file is the
        // reason the user can act on, so it is told apart for certain.
        int error = errno;
        struct statvfs fs {};
        const QByteArray folder = Native(QFileInfo(ADestination).absolutePath());
        if (::statvfs(folder.constData(), &fs) == 0 && qint64(fs.f_bavail) * qint64(fs.f_frsize) < qint64(st.st_size))
            error = ENOSPC;
        errno = error;
        return false;
    }
    // The modification time is what "keep oldest/newest" decides on.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, Native(ADestination).constData(), times, 0);
    return true;
}

bool CreateSymlink(const QString &ATarget, const QString &ALinkPath)
{
    return ::symlink(Native(ATarget).constData(), Native(ALinkPath).constData()) == 0;
}

bool RemoveEntry(const QString &APath) { return ::unlink(Native(APath).constData()) == 0; }

void MakeOwnerWritable(const QString &APath)
{
    struct stat st;
    if (!LStat(APath, st) || S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR))
        return;
    ::chmod(Native(APath).constData(), (st.st_mode & 07777) | S_IWUSR);
}

QString HomeTrashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

namespace {

dev_t DeviceOf(const QString &APath)
{
    struct stat st {};
    return ::stat(QFile::encodeName(APath).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

bool HomeTrashUsable()
{
    const QString trash = HomeTrashFolder();
    return QDir().mkpath(trash + QStringLiteral("/files")) && QDir().mkpath(trash + QStringLiteral("/info"));
}

// Qt 6.4 reports success when it cannot set up the Trash and has put the
// file into "files" below the working folder instead. Such a file goes back
// where it was, and the Trash counts as refused.
void PutBackMisplaced(const QString &AFileName, const QString &AWhere)
{
    const QFileInfo misplaced(AWhere);
    const QString stray = misplaced.absoluteFilePath();
    if (RenameNoReplace(stray, AFileName))
        QFile::remove(QFileInfo(misplaced.absolutePath()).absolutePath() + QStringLiteral("/info/")
                      + misplaced.fileName() + QStringLiteral(".trashinfo"));
    else
        std::fprintf(stderr, "The Trash is not available and the file was left as %s\n", qPrintable(stray));
}

} // namespace

bool MoveToTrash(const QString &AFileName, QString &ATrashPath, QString *AReason)
{
    ATrashPath.clear();
    auto fail = [AReason](const QString &AText) {
        if (AReason)
            *AReason = AText;
        return false;
    };
    // The home Trash lives under the data folder; a fresh account may not
    // have that folder yet, and the Trash is not created without it.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (DeviceOf(AFileName) == DeviceOf(QDir::homePath()) && !HomeTrashUsable())
        return fail(QStringLiteral("The Trash folder %1 cannot be created").arg(HomeTrashFolder()));
    QFile file(AFileName);
    if (!file.moveToTrash())
        return fail(file.errorString().isEmpty() ? QStringLiteral("The Trash refused the file") : file.errorString());
    const QString inTrash = file.fileName();
    if (!QFileInfo(inTrash).isAbsolute() || !IsTrashFolder(inTrash)) {
        PutBackMisplaced(AFileName, inTrash);
        return fail(QStringLiteral("The Trash is not available"));
    }
    ATrashPath = inTrash;
    return true;
}

namespace {

// A volume's Trash folder as the move would take it: one that exists, or
// one the move can make because its parent is a writable folder.
QString VolumeTrashCandidate(const QString &AFolder)
{
    if (QFileInfo(AFolder).isDir())
        return AFolder;
    const QString parent = QFileInfo(AFolder).path();
    if (!QFileInfo::exists(AFolder) && QFileInfo(parent).isDir()
        && ::access(Native(parent).constData(), W_OK | X_OK) == 0)
        return AFolder;
    return QString();
}

// The nearest folder of APath that exists; empty when what stands in the
// way is not a folder (a file where a folder is expected).
QString NearestExistingFolder(const QString &APath)
{
    QString path = QDir::cleanPath(APath);
    for (;;) {
        struct stat st {};
        if (::stat(Native(path).constData(), &st) == 0)
            return S_ISDIR(st.st_mode) ? path : QString();
        if (errno != ENOENT)
            return QString();
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return QString();
        path = parent;
    }
}

// "files" and "info" of the Trash exist, or can be created, as writable
// folders on the given volume.
bool TrashFoldersUsable(const QString &ATrash, dev_t ADevice, QString &AReason)
{
    for (const char *sub : {"/files", "/info"}) {
        const QString wanted = ATrash + QLatin1String(sub);
        const QString folder = NearestExistingFolder(wanted);
        if (folder.isEmpty()) {
            AReason = QStringLiteral("%1 cannot be created").arg(wanted);
            return false;
        }
        if (::access(Native(folder).constData(), W_OK | X_OK) != 0) {
            AReason = QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (DeviceOf(folder) != ADevice) {
            AReason = QStringLiteral("%1 is on another volume").arg(ATrash);
            return false;
        }
    }
    return true;
}

} // namespace

QString TrashFolderFor(const QString &AFileName)
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    const QStorageInfo source(QFileInfo(AFileName).absolutePath());
    if (!source.isValid() || source == QStorageInfo(QDir::home()))
        return home;
    const QString top = source.rootPath();
    const QString uid = QString::number(::getuid());
    const QString shared = top + QStringLiteral("/.Trash");
    struct stat st {};
    QString trash;
    if (::lstat(Native(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))
        trash = VolumeTrashCandidate(shared + QLatin1Char('/') + uid);
    if (trash.isEmpty())
        trash = VolumeTrashCandidate(top + QStringLiteral("/.Trash-") + uid);
    return trash.isEmpty() ? home : QDir::cleanPath(trash);
}

bool TrashAccepts(const QString &AFileName, QString *AReason)
{
    struct stat st {};
    if (::lstat(Native(AFileName).constData(), &st) != 0)
        return true; // nothing there to put into the Trash
    QString reason;
    const bool usable = TrashFoldersUsable(TrashFolderFor(AFileName), st.st_dev, reason);
    if (!usable && AReason)
        *AReason = reason;
    return usable;
}

namespace {

// "<dir>" is a Trash folder: the home Trash, "<top>/.Trash-<uid>" or
// "<top>/.Trash/<uid>".
bool IsTrashRoot(const QString &ADir)
{
    if (SamePath(ADir, HomeTrashFolder()))
        return true;
    const QFileInfo info(ADir);
    const QString uid = QString::number(::getuid());
    if (info.fileName() == QStringLiteral(".Trash-") + uid)
        return true;
    return info.fileName() == uid && QFileInfo(info.path()).fileName() == QStringLiteral(".Trash");
}

} // namespace

void RemoveTrashInfo(const QString &APath)
{
    const QFileInfo file(QDir::cleanPath(APath));
    const QFileInfo filesDir(file.path());
    if (filesDir.fileName() != QStringLiteral("files"))
        return;
    const QString trash = filesDir.path();
    if (!IsTrashRoot(trash))
        return;
    QFile::remove(trash + QStringLiteral("/info/") + file.fileName() + QStringLiteral(".trashinfo"));
}

bool OpenLocalPath(const QString &APath)
{
    // Opening needs the GUI platform plugin; a headless process has none.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(APath));
}

void RevealFile(const QString &AFileName, std::function<void()> AFailed)
{
    const QString folder = QFileInfo(AFileName).absolutePath();
    // Without the file manager's bus service the folder is opened instead;
    // when nothing can open it either, the caller hears of it.
    const auto openFolder = [folder, AFailed] {
        if (!OpenLocalPath(folder) && AFailed)
            AFailed();
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(AFileName).toString()} << QString();
    // Asynchronous: starting a file manager can take seconds, and the user
    // interface must not freeze meanwhile.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [openFolder](QDBusPendingCallWatcher *w) {
                         if (w->isError())
                             openFolder();
                         w->deleteLater();
                     });
}

Qt::KeyboardModifiers KeyboardModifiers()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return Qt::NoModifier;
    return QGuiApplication::queryKeyboardModifiers();
}

void ApplyAppearance(bool ADark)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (!ADark) {
        // An empty palette hands the colours back to the platform theme.
        QGuiApplication::setPalette(QPalette());
        return;
    }
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 30), text(230, 230, 230), accent(42, 130, 218);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    QGuiApplication::setPalette(p);
}

} // namespace LinuxPlatform
