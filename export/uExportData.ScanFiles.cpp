// Scan files as the application saves and imports them: the file on disk,
// the application settings and the engine's results. The dialogs belong to
// the main window.
#include "export/uExportData.h"

#include "engine/uImageFile.h"
#include "engine/uScanEngine.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.AtomicFile.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uAppSettings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// Being [[noreturn]], it can end the catch block of ReadScanData below without a return after it.
[[noreturn]] void FailScanFile(const QString &AText) { throw EScanDataError(AText); }
} // namespace

QString ScanDataDefaultExtension() { return QStringLiteral("scandata"); }

// The pattern spells out the extension that ScanDataDefaultExtension returns, so the two must
// change together.
QString ScanDataFilter() { return QStringLiteral("QFN scan data (*.scandata)|*.scandata"); }

QString ScanDataProposedFileName(const QDateTime &ANow)
{
    return QStringLiteral("qfn") + ANow.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('.') +
           ScanDataDefaultExtension();
}

// Keeps the order of AFiles and drops null entries and files marked removed or resolved; the
// result may be empty.
QStringList ScanDataPaths(const std::vector<std::shared_ptr<IFile>> &AFiles)
{
    QStringList paths;
    paths.reserve(qsizetype(AFiles.size()));
    for (const IFilePtr &file : AFiles)
        if (file && !file->GetRemoved() && !file->GetResolved())
            paths.append(file->GetFileName());
    return paths;
}

// Wraps the device overload with the file handling. A failure before the commit leaves by
// exception, and QSaveFile then discards its temporary file.
void WriteScanData(const QString &AFileName, const QByteArray &ASettingsBlock, const QStringList &APaths)
{
    const QString path = ToSystemPath(AFileName);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        FailScanFile(QStringLiteral("The folder %1 could not be created.").arg(ToDisplayPath(folder)));
    // Written beside the target and renamed over it when complete: a failed
    // save never leaves a damaged file, nor destroys an earlier one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        FailScanFile(QStringLiteral("%1 could not be created: %2").arg(ToDisplayPath(AFileName), file.errorString()));
    // The device overload drops these paths without a word, so this log entry is the only trace of
    // them.
    for (const QString &skipped : APaths)
        if (skipped.contains(QLatin1Char('\n')))
            WriteLog(QStringLiteral("File left out of the scan file (line break in its name): ") +
                         ToDisplayPath(skipped),
                     ltWarning);
    WriteScanData(file, ASettingsBlock, APaths);
    QString reason;
    if (!CommitSaveFile(file, reason))
        FailScanFile(QStringLiteral("%1 could not be written: %2").arg(ToDisplayPath(AFileName), reason));
}

// Turns exceptions into a log entry and false, where the overload it calls throws.
bool SaveScanData(const QString &AFileName, const TAppSettings &ASettings, const QStringList &APaths)
{
    try {
        QBuffer block;
        block.open(QIODevice::ReadWrite);
        // UTF-8 is required: on reading, CheckSettingsBlock rejects a block that does not decode
        // as such.
        ASettings.SaveToStream(&block, TTextEncoding::Utf8);
        WriteScanData(AFileName, block.data(), APaths);
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to save scan"), e);
        return false;
    }
}

TScanData ReadScanData(const QString &AFileName)
{
    QFile file(ToSystemPath(AFileName));
    if (!file.open(QIODevice::ReadOnly))
        FailScanFile(QStringLiteral("%1 could not be opened: %2").arg(ToDisplayPath(AFileName), file.errorString()));
    try {
        return ReadScanData(file);
    } catch (const EScanDataError &e) {
        // The device overload knows no file name, so it is put in front here. what() holds UTF-8
        // because EScanDataError stores toStdString().
        FailScanFile(ToDisplayPath(AFileName) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

// ASettings is touched only after the whole file, path list included, has passed ReadScanData; a
// damaged file throws before that.
QStringList LoadScanData(const QString &AFileName, TAppSettings &ASettings)
{
    TScanData data = ReadScanData(AFileName);
    // Content of 8 bytes or fewer, or a settings length of zero or below, arrives here as an empty
    // TScanData.
    if (data.Settings.isEmpty())
        return {};
    ASettings.LoadScanFileBlock(data.Settings);
    return data.Paths;
}

QStringList LoadScanData(const QString &AFileName) { return LoadScanData(AFileName, AppSettings()); }
