#include "dialogs/uSupportArchive.h"

#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ArchiveBase(const QString &AFolder, const QDate &ADate)
{
    return QDir(AFolder).filePath(QStringLiteral("QFN.AppData.") + ADate.toString(QStringLiteral("yyyyMMdd")));
}

QString ZipErrorText(int ACode)
{
    zip_error_t error;
    zip_error_init_with_code(&error, ACode);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Stored flat, two logs of the same name from different subfolders would
// collide; the later one gets a counter so neither is lost.
QString UniqueEntryName(const QString &AName, QSet<QString> &AUsed)
{
    QString name = AName;
    const QFileInfo info(AName);
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    for (int n = 1; AUsed.contains(name); ++n)
        name = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
    AUsed.insert(name);
    return name;
}

struct TZipCloser {
    void operator()(zip_t *AZip) const { zip_discard(AZip); }
};
using TZipHandle = std::unique_ptr<zip_t, TZipCloser>;

class TArchiveWriter {
public:
    explicit TArchiveWriter(zip_t *AZip) : FZip(AZip) {}

    // The settings file is read now: the main thread replaces it as a whole
    // when it saves, and libzip would only read it when the archive closes.
    void AddBuffer(const QString &AName, const QByteArray &ABytes)
    {
        FBuffers.push_back(std::make_unique<QByteArray>(ABytes));
        const QByteArray &held = *FBuffers.back();
        zip_source_t *source = zip_source_buffer(FZip, held.constData(), zip_uint64_t(held.size()), 0);
        Add(AName, source);
    }

    // A log is read when the archive closes, up to the length it has now:
    // the log may append to today's file meanwhile. It is read through the
    // descriptor opened here, which never follows a link and must be a
    // regular file: a name swapped for a link since it was listed cannot
    // bring another file into the archive.
    void AddFile(const QString &APath)
    {
        const int fd = ::open(QFile::encodeName(APath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st {};
        FILE *stream = nullptr;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(stream = ::fdopen(fd, "rb"))) {
            ::close(fd);
            return;
        }
        // A length of 0 would mean "to the end"; an empty file has no end to reach.
        zip_source_t *source = st.st_size > 0 ? zip_source_filep(FZip, stream, 0, zip_int64_t(st.st_size))
                                              : zip_source_buffer(FZip, nullptr, 0, 0);
        if (!source || st.st_size == 0)
            std::fclose(stream);
        Add(QFileInfo(APath).fileName(), source);
    }

    const QStringList &Entries() const { return FEntries; }

private:
    void Add(const QString &AName, zip_source_t *ASource)
    {
        if (!ASource)
            return;
        const QString name = UniqueEntryName(AName, FUsed);
        const zip_int64_t index = zip_file_add(FZip, name.toUtf8().constData(), ASource, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(ASource);
            return;
        }
        zip_set_file_compression(FZip, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
        FEntries << name;
    }

    zip_t *FZip;
    QSet<QString> FUsed;
    QStringList FEntries;
    std::vector<std::unique_ptr<QByteArray>> FBuffers;
};

TSupportArchiveResult Failed(const QString &APath, const QString &AError)
{
    TSupportArchiveResult result;
    result.ArchivePath = APath;
    result.Error = AError;
    return result;
}

} // namespace

QString SupportArchivePath(const QString &AFolder, const QDate &ADate)
{
    const QString first = ArchiveBase(AFolder, ADate);
    QString base = first;
    for (int n = 1; QFileInfo::exists(base + QStringLiteral(".zip")); ++n)
        base = first + QStringLiteral(" (%1)").arg(n);
    return base + QStringLiteral(".zip");
}

QStringList FindSupportLogFiles(const QString &ALogFolder, const QString &APrefix)
{
    QStringList files;
    if (ALogFolder.isEmpty() || !QFileInfo(ALogFolder).isDir())
        return files;
    // Only regular files that lie inside the log folder: a link named like
    // a log (or a linked subfolder) would put whatever the user can read
    // into an archive meant to be sent away. Links are neither listed nor
    // followed; pipes, sockets and devices are not listed either.
    const QString root = QFileInfo(ALogFolder).canonicalFilePath() + QLatin1Char('/');
    QDir folder(ALogFolder);
    folder.setFilter(QDir::Files | QDir::Hidden | QDir::CaseSensitive | QDir::NoSymLinks);
    folder.setNameFilters({APrefix + QStringLiteral("*.log")});
    QDirIterator it(folder, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile() || !info.canonicalFilePath().startsWith(root))
            continue;
        files << path;
    }
    std::sort(files.begin(), files.end());
    return files;
}

TSupportArchiveResult WriteSupportArchive(const TSupportArchiveRequest &ARequest)
{
    const QString folder = ARequest.TargetFolder;
    if (folder.isEmpty())
        return Failed({}, QStringLiteral("The Documents folder is unknown."));
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return Failed({}, QStringLiteral("The folder cannot be created: ") + ToDisplayPath(folder));

    const QString path = SupportArchivePath(folder, ARequest.Date);
    int code = 0;
    // ZIP_EXCL: a name taken since it was chosen is never overwritten.
    TZipHandle zip(zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &code));
    if (!zip)
        return Failed(path, ZipErrorText(code));

    TArchiveWriter writer(zip.get());
    QFile settings(ARequest.SettingsFile);
    if (!ARequest.SettingsFile.isEmpty() && settings.open(QIODevice::ReadOnly))
        writer.AddBuffer(QFileInfo(ARequest.SettingsFile).fileName(), settings.readAll());
    for (const QString &log : FindSupportLogFiles(ARequest.LogFolder, ARequest.LogFileNamePrefix))
        writer.AddFile(log);
    if (writer.Entries().isEmpty())
        return Failed(path, QStringLiteral("There is neither a settings file nor a log file to pack."));

    // libzip writes into a temporary file and renames it at the end, so the
    // archive's name appears only when everything was written.
    if (zip_close(zip.get()) != 0) {
        const QString error = QString::fromLocal8Bit(zip_strerror(zip.get()));
        zip.reset();
        QFile::remove(path);
        return Failed(path, error);
    }
    zip.release();
    if (!QFileInfo(path).isFile())
        return Failed(path, QStringLiteral("The archive was not written."));

    TSupportArchiveResult result;
    result.Ok = true;
    result.ArchivePath = path;
    result.Entries = writer.Entries();
    return result;
}

TSupportArchiveResult PrepareSupportData(const TSupportArchiveRequest &ARequest)
{
    AppLog().Commit();
    AppLog().Detach();
    TSupportArchiveResult result = WriteSupportArchive(ARequest);
    if (!result.Ok)
        WriteLog(QStringLiteral("Failed to create the support archive ") + ToDisplayPath(result.ArchivePath) +
                     QStringLiteral("\n") + result.Error,
                 ltError);
    return result;
}
