#include "foundation/uEarlierPlaces.h"

#include "foundation/Common.AppLog.h"
#include "foundation/Common.AppRuntime.h"
#include "foundation/Common.AtomicFile.h"
#include "foundation/Common.IniFile.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/Common.Settings.h"
#include "foundation/uAppRuntime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kLogging = QStringLiteral("Logging");
const QString kDirectory = QStringLiteral("Directory");

// The earlier settings file: the same name in the data folder of the
// program's name.
QString EarlierSettingsFile(const QString &ANow)
{
    const QFileInfo now(ANow);
    const QString folder = GetUserAppDataPath(now.dir().dirName());
    return folder.isEmpty() ? QString() : folder + now.fileName();
}

void MoveSettingsFile()
{
    const QString now = TSettingsBase::GetSettingsFileName();
    const QString before = EarlierSettingsFile(now);
    if (before.isEmpty() || !QFileInfo(before).isFile() || QFileInfo::exists(now))
        return;
    if (QDir().mkpath(QFileInfo(now).absolutePath()) && MoveFileTo(before, now) && !QFileInfo::exists(before)) {
        WriteLog(QStringLiteral("Settings file moved from ") + before + QStringLiteral(" to ") + now, ltInfo);
        QDir().rmdir(QFileInfo(before).absolutePath());
    } else {
        WriteLog(QStringLiteral("Failed to move the settings file from ") + before + QStringLiteral(" to ") + now,
                 ltWarning);
    }
}

// The stored log folder, when it is the earlier default (or unset), turns
// into the new default. True when the logs belong in the new default.
bool FollowDefaultLogFolder(const QString &AEarlier)
{
    const QString file = TSettingsBase::GetSettingsFileName();
    QFile settings(file);
    if (!settings.open(QIODevice::ReadOnly))
        return true;
    TMemIniFile ini = TMemIniFile::FromBytes(settings.readAll());
    settings.close();
    const QString stored = ini.ReadString(kLogging, kDirectory, QString());
    if (!stored.isEmpty() && !SamePath(stored, AEarlier))
        return false;
    if (stored.isEmpty())
        return true;
    ini.WriteString(kLogging, kDirectory, GetDefaultLogDirectory());
    QString reason;
    if (!WriteFileAtomically(file, ini.ToBytes(), reason))
        WriteLog(QStringLiteral("Failed to update the log folder in ") + file + QStringLiteral(": ") + reason,
                 ltWarning);
    return true;
}

void MoveLogFiles()
{
    const QString before = GetEarlierDefaultLogDirectory();
    if (before.isEmpty() || !QFileInfo(before).isDir() || !FollowDefaultLogFolder(before))
        return;
    const QString now = GetDefaultLogDirectory();
    QDir().mkpath(now);
    int moved = 0;
    for (const QString &name : QDir(before).entryList(QDir::Files | QDir::Hidden)) {
        // A file of that name in the new folder wins; the old one stays.
        if (!QFileInfo::exists(now + name) && MoveFileTo(before + name, now + name))
            ++moved;
    }
    if (moved > 0)
        WriteLog(QStringLiteral("Log files moved from ") + before + QStringLiteral(" to ") + now, ltInfo);
    // Emptied folders go, the earlier "Logs" folder too when nothing else
    // is in it.
    if (QDir().rmdir(before))
        QDir().rmdir(QFileInfo(QDir::cleanPath(before)).absolutePath());
}

} // namespace

void MoveFilesFromEarlierPlaces()
{
    MoveSettingsFile();
    MoveLogFiles();
}
