/*
 * Classifies a settings file by its content and stored version, and keeps a dated copy of it under
 * a name that does not displace a different backup. Inspection only reads, and settles the cases
 * without usable text before it looks for a version. Keeping a copy first chooses the name, then
 * copies or moves the file.
 */
#include "foundation/uSettingsFileCheck.h"

#include "foundation/Common.AppLog.h"
#include "foundation/Common.IniFile.h"
#include "foundation/uCodeUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

TSettingsFileCheck Unreadable(const QString &AReason)
{
    TSettingsFileCheck check;
    check.Kind = TSettingsFileKind::sfkUnreadable;
    check.Reason = AReason;
    return check;
}

QByteArray ReadAll(const QString &AFileName, bool &AOk)
{
    QFile file(AFileName);
    AOk = file.open(QIODevice::ReadOnly);
    if (!AOk)
        return {};
    const QByteArray bytes = file.readAll();
    // Opening can succeed and reading still fail, so the error state is checked again after the
    // read.
    AOk = file.error() == QFileDevice::NoError;
    return bytes;
}

bool SameBytes(const QString &AFileName, const QByteArray &ABytes)
{
    bool ok = false;
    const QByteArray bytes = ReadAll(AFileName, ok);
    return ok && bytes == ABytes;
}

} // namespace

TSettingsFileCheck InspectSettingsFile(const QString &AFileName, const QString &AAppVersion)
{
    const QFileInfo info(AFileName);
    // exists() follows links and is false for a dangling one; the second test sends that case on
    // to be reported as unreadable, not as missing.
    if (!info.exists() && !info.isSymLink())
        return {};
    if (info.isDir())
        return Unreadable(QStringLiteral("it is a folder"));
    bool ok = false;
    QByteArray bytes = ReadAll(AFileName, ok);
    if (!ok)
        return Unreadable(QStringLiteral("it cannot be opened for reading"));
    // The byte order mark goes before the empty test, so a file holding nothing else counts as
    // empty.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    TSettingsFileCheck check;
    if (bytes.trimmed().isEmpty()) {
        check.Kind = TSettingsFileKind::sfkEmpty;
        return check;
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(bytes);
    // A zero byte is valid UTF-8 and causes no decoding error, so it is looked for separately.
    if (utf8.hasError() || bytes.contains('\0'))
        return Unreadable(QStringLiteral("it is not text"));
    TMemIniFile ini;
    ini.SetText(text);
    const auto version = ini.Value(QStringLiteral("Other"), QStringLiteral("AppVersion"));
    if (!version)
        return Unreadable(QStringLiteral("it names no version"));
    check.Version = version->trimmed();
    const std::optional<int> order = CompareVersions(check.Version, AAppVersion);
    // Equal text is required for sfkCurrent: "2.1" against "2.1.0" compares as 0 yet ends as
    // sfkOtherVersion, as do older versions and those that cannot be compared.
    if (check.Version == AAppVersion)
        check.Kind = TSettingsFileKind::sfkCurrent;
    else if (order && *order > 0)
        check.Kind = TSettingsFileKind::sfkNewer;
    else
        check.Kind = TSettingsFileKind::sfkOtherVersion;
    return check;
}

QString SettingsBackupName(const QString &AFileName, const QDate &ADate)
{
    bool ok = false;
    const QByteArray bytes = ReadAll(AFileName, ok);
    const QString stem = AFileName + QLatin1Char('.') + ADate.toString(QStringLiteral("yyyy-MM-dd"));
    QString name = stem + QStringLiteral(".bak");
    // Tries ".bak", "-2.bak", "-3.bak" and so on until a name is free or already holds the same
    // bytes. If the source could not be read, only a free name will do.
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n) {
        if (ok && SameBytes(name, bytes))
            break;
        name = stem + QStringLiteral("-%1.bak").arg(n);
    }
    return name;
}

QString KeepSettingsCopy(const QString &AFileName, bool AMoveAside, const QDate &ADate)
{
    const QString backup = SettingsBackupName(AFileName, ADate);
    bool done = false;
    if (QFileInfo::exists(backup)) {
        // The same bytes were kept before (asked again at a later start).
        done = !AMoveAside || QFile::remove(AFileName);
    } else {
        // Neither QFile::rename nor QFile::copy overwrites an existing target, so a backup that
        // appears in the meantime makes this step fail and is not lost.
        done = AMoveAside ? QFile::rename(AFileName, backup) : QFile::copy(AFileName, backup);
    }
    if (!done) {
        WriteLog(QStringLiteral("The settings file could not be kept as ") + backup, ltError);
        return {};
    }
    return backup;
}
