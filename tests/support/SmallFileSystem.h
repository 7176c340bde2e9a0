#pragma once
// A small file system of its own for tests of what happens when a disk is
// full or when a file lives on another volume: a tmpfs mounted on a folder
// inside the test's temporary folder, unmounted again when the object goes.
//
// Mounting needs root (CI runs as root). Elsewhere, or where the kernel
// refuses, IsMounted() is false and SkipReason() says why: call
// QF_SKIP_WITHOUT(fs) at the start of a test.

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace qftest {

class TSmallFileSystem {
public:
    // Mounts AKilobytes of tmpfs on AMountPoint (created when missing).
    explicit TSmallFileSystem(const QString &AMountPoint, int AKilobytes = 256) : FRoot(AMountPoint)
    {
        QDir().mkpath(FRoot);
        if (::geteuid() != 0) {
            FSkipReason = QStringLiteral("mounting a small file system needs root");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(AKilobytes) + "k,mode=0755";
        if (::mount("tmpfs", QFile::encodeName(FRoot).constData(), "tmpfs", 0, options.constData()) != 0) {
            FSkipReason = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        FMounted = true;
    }
    ~TSmallFileSystem()
    {
        if (FMounted)
            ::umount2(QFile::encodeName(FRoot).constData(), MNT_DETACH);
    }
    TSmallFileSystem(const TSmallFileSystem &) = delete;
    TSmallFileSystem &operator=(const TSmallFileSystem &) = delete;

    bool IsMounted() const { return FMounted; }
    QString SkipReason() const { return FSkipReason; }
    QString Root() const { return FRoot; }
    QString Path(const QString &ARelative) const { return FRoot + QLatin1Char('/') + ARelative; }

    // Takes every free byte with a filler file, so that the next write of
    // any size fails with "No space left on device". Returns the bytes taken.
    qint64 Fill()
    {
        const int fd = ::open(QFile::encodeName(Path(QStringLiteral(".filler"))).constData(),
                              O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return 0;
        const QByteArray block(4096, 'f');
        qint64 taken = 0;
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            if (n <= 0)
                break;
            taken += n;
        }
        // The last partial page as well, a byte at a time.
        while (::write(fd, "f", 1) == 1)
            ++taken;
        ::close(fd);
        return taken;
    }
    void Unfill() { QFile::remove(Path(QStringLiteral(".filler"))); }

    // The entries of a folder on it, the filler left out.
    QStringList Entries(const QString &ARelative = QString()) const
    {
        QStringList names = QDir(ARelative.isEmpty() ? FRoot : Path(ARelative))
                                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral(".filler"));
        return names;
    }

private:
    QString FRoot;
    QString FSkipReason;
    bool FMounted = false;
};

} // namespace qftest

#define QF_SKIP_WITHOUT(fs)                                                                                  \
    do {                                                                                                     \
        if (!(fs).IsMounted())                                                                               \
            QSKIP(qPrintable((fs).SkipReason()));                                                            \
    } while (false)
