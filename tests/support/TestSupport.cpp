/*
 * Redirects the process environment into one temporary home that lasts until exit, and gives tests
 * whole-file reads and writes.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace qftest {

static QTemporaryDir *gHome = nullptr;

void IsolateEnvironment()
{
    // A repeated call keeps the first home, so paths already handed out stay valid.
    if (gHome)
        return;
    gHome = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/qftest-XXXXXX"));
    const QByteArray home = gHome->path().toLocal8Bit();
    // The suffix is appended as is: "/.config" becomes <home>/.config, created before the variable
    // points there.
    auto set = [&](const char *name, const char *sub) {
        const QByteArray value = home + sub;
        QDir().mkpath(QString::fromLocal8Bit(value));
        setenv(name, value.constData(), 1);
    };
    set("HOME", "");
    set("XDG_DATA_HOME", "/.local/share");
    set("XDG_STATE_HOME", "/.local/state");
    set("XDG_CONFIG_HOME", "/.config");
    set("XDG_CACHE_HOME", "/.cache");
    set("XDG_RUNTIME_DIR", "/.runtime");
    // The final 0 keeps a platform already set by the caller, such as xcb for real screenshots.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Deleting the object is what removes the folder tree.
    std::atexit([] { delete gHome; gHome = nullptr; });
}

QString HomeDir() { return gHome ? gHome->path() : QDir::homePath(); }

QString SourceDir()
{
    const QByteArray env = qgetenv("QF_SOURCE_DIR");
    return env.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(env);
}

void WriteFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(data);
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file looks the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace qftest
