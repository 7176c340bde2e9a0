/*
 * Moves the process's home, XDG folders and log below one root, so the call has to come before
 * anything looks these folders up.
 */
#include "BenchCommand.h"

#include "foundation/Common.AppLog.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <utility>

void IsolateBenchEnvironment(const QString &root)
{
    const QByteArray base = QFile::encodeName(root);
    const std::pair<const char *, const char *> dirs[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_CACHE_HOME", "/.cache"},
    };
    for (const auto &[name, sub] : dirs) {
        const QByteArray value = base + sub;
        QDir().mkpath(QFile::decodeName(value));
        // The last argument overwrites inherited values; with 0, folders set by the user's session
        // would stay in force.
        setenv(name, value.constData(), 1);
    }
    const QString logs = root + QStringLiteral("/logs");
    QDir().mkpath(logs);
    AppLog().Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), logs, 0, TLogLevel::All);
}
