#include "foundation/Common.AtomicFile.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// The device's own text when it recorded the failure, else the system's
// error number; Qt leaves some failures with no text or "Unknown error".
QString ReasonOf(const QSaveFile &AFile, int AErrno)
{
    const QString text = AFile.errorString();
    if (AFile.error() != QFileDevice::NoError && !text.isEmpty() && text != QLatin1String("Unknown error"))
        return text;
    if (AErrno != 0)
        return QString::fromLocal8Bit(std::strerror(AErrno));
    return QStringLiteral("The file could not be written");
}

} // namespace

bool CommitSaveFile(QSaveFile &AFile, QString &AReason)
{
    if (!AFile.isOpen()) {
        AReason = ReasonOf(AFile, 0);
        return false;
    }
    int error = 0;
    // Buffered data reaches the file here, where a failure can still be
    // seen; commit() would flush it inside close() and rename regardless.
    errno = 0;
    bool ok = AFile.flush() && AFile.error() == QFileDevice::NoError;
    if (!ok)
        error = errno;
    // Some file systems report a lack of space only when the data is
    // written out (delayed allocation, network file systems).
    if (ok && ::fsync(AFile.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        AReason = ReasonOf(AFile, error);
        AFile.cancelWriting();
        AFile.commit(); // with the write cancelled: removes the temporary file
        return false;
    }
    if (!AFile.commit()) {
        AReason = ReasonOf(AFile, 0);
        return false;
    }
    return true;
}

bool WriteFileAtomically(const QString &AFileName, const QByteArray &AData, QString &AReason)
{
    QSaveFile file(AFileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        AReason = ReasonOf(file, errno);
        return false;
    }
    errno = 0;
    if (file.write(AData) != AData.size()) {
        AReason = ReasonOf(file, errno);
        file.cancelWriting();
        file.commit();
        return false;
    }
    return CommitSaveFile(file, AReason);
}
