/*
 * Works out the application's folders, version, window title and language from the environment,
 * the executable's location and build-time macros. The per-user folders all come from one lookup
 * of an XDG variable with a fallback under the home folder, and the log folder is built on top of
 * the state folder. The installed folders start from the executable's own path, and a check for
 * the build tree switches them to the source or build folders instead. Nothing is cached, so each
 * call reads its sources again.
 */
#include "foundation/Common.AppRuntime.h"

#include "foundation/uTranslationSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>


namespace {

QString XdgFolder(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // Relative values are invalid by the XDG rules and are ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    const QString home = QDir::homePath();
    if (home.isEmpty())
        return {};
    // Cleaning also folds the double slash that arises when the home folder is the root:
    // "//.config" becomes "/.config".
    return QDir::cleanPath(home + fallback);
}

// An empty path becomes "/", so the XDG getters test their base for empty first; otherwise the
// application's folder would land directly under the root.
QString WithSlash(const QString &path) { return path.endsWith(u'/') ? path : path + u'/'; }

} // namespace

QString GetUserAppDataPath(const QString &AName)
{
    const QString base = XdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    if (base.isEmpty())
        return {};
    return WithSlash(base) + AName + u'/';
}

QString GetUserConfigPath(const QString &AName)
{
    const QString base = XdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
    if (base.isEmpty())
        return {};
    return WithSlash(base) + AName + u'/';
}

QString GetUserStatePath(const QString &AName)
{
    const QString base = XdgFolder("XDG_STATE_HOME", QStringLiteral("/.local/state"));
    if (base.isEmpty())
        return {};
    return WithSlash(base) + AName + u'/';
}

QString GetLibraryPath(const QString &AName, const QString &ASubFolder)
{
    const QString state = GetUserStatePath(AName);
    if (state.isEmpty())
        return GetUserAppDataPath(AName) + ASubFolder;
    return state + ASubFolder + u'/';
}

QString GetDefaultLogPath(const QString &AAppName)
{
    QString path = GetLibraryPath(AAppName.toLower(), QStringLiteral("logs"));
    // The fallback of GetLibraryPath has no trailing '/', hence the test. TAppLog::Initialize adds
    // its own '/' to this path.
    if (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString GetExecutablePath()
{
    // applicationFilePath needs an application object; before one exists, the kernel's link to the
    // running binary is resolved instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString GetExecutableFolder() { return WithSlash(QFileInfo(GetExecutablePath()).absolutePath()); }

bool IsRunningFromBuildTree()
{
#ifdef QF_BINARY_DIR
    const QString build = WithSlash(QDir(QStringLiteral(QF_BINARY_DIR)).canonicalPath());
    const QString exeFolder = WithSlash(QDir(GetExecutableFolder()).canonicalPath());
    // canonicalPath is empty for a folder that does not exist, which WithSlash turns into "/", a
    // prefix of every path; the size test rejects that. The closing slash keeps "/src/build2/"
    // from matching "/src/build/".
    return build.size() > 1 && exeFolder.startsWith(build);
#else
    return false;
#endif
}

static QString SourceTreeFolder(const char *sub)
{
#ifdef QF_SOURCE_DIR
    return WithSlash(QStringLiteral(QF_SOURCE_DIR)) + QLatin1String(sub) + u'/';
#else
    Q_UNUSED(sub);
    return {};
#endif
}

QString GetResourcesPath()
{
    if (IsRunningFromBuildTree())
        return SourceTreeFolder("resources");
    // An executable in /usr/bin/ gives /usr/share/quillfen/.
    return WithSlash(QDir::cleanPath(GetExecutableFolder() + QStringLiteral("../share/quillfen")));
}

QString GetLanguagesPath()
{
    if (IsRunningFromBuildTree())
        return SourceTreeFolder("languages");
    return GetResourcesPath() + QStringLiteral("Languages/");
}

QString GetHelpPath()
{
#ifdef QF_BINARY_DIR
    if (IsRunningFromBuildTree())
        return WithSlash(QStringLiteral(QF_BINARY_DIR)) + QStringLiteral("resources/Help/");
#endif
    return GetResourcesPath() + QStringLiteral("Help/");
}

QString GetAppVersion()
{
#ifdef QF_VERSION
    const QString version = QStringLiteral(QF_VERSION);
    if (!version.isEmpty())
        return version;
#endif
    return QStringLiteral("0.0.0.0");
}

QString GetOSVersionText() { return QSysInfo::prettyProductName(); }

QString GetAppTitle(const QString &AName)
{
    QString title = AName + QStringLiteral(" v") + GetAppVersion() + QStringLiteral(" - ") + GetOSVersionText();
    if (IsAdministrator())
        title += QStringLiteral(" - ") + Translate(QStringLiteral("Administrator"));
    return title;
}

// The application asks for no elevated rights and offers no way to gain them.
bool IsAdministrator() { return false; }

// Installation goes through the package manager; there is no installer to wait for.
bool IsSetupRunning(const QString &) { return false; }

QString GetPartnerTagOf(const QString &AFolder)
{
    // Symbolic links are skipped: Debian's /usr/bin/X11 points back at /usr/bin.
    QDirIterator it(AFolder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    if (!it.hasNext())
        return {};
    // The iterator starts before the first entry, so fileName is valid only after this step.
    // Entries come unsorted: among several subfolders, the file system's order decides.
    it.next();
    return it.fileName();
}

QString GetPartnerTag()
{
    if (IsRunningFromBuildTree())
        return {};
    return GetPartnerTagOf(GetExecutableFolder());
}

TSystemThemeKind ThemeKindFromPortalValue(uint AValue)
{
    // The portal's numbers differ from the enum's order (Dark is 1 here but 2 in the enum), so a
    // plain cast would swap the two. Unknown values count as no preference.
    switch (AValue) {
    case 1:
        return TSystemThemeKind::Dark;
    case 2:
        return TSystemThemeKind::Light;
    default:
        return TSystemThemeKind::Unspecified;
    }
}

QString GetSystemLanguage()
{
    const QLocale locale = QLocale::system();
    // The C locale would otherwise yield the code "C", which names no language.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return {};
    return QLocale::languageToCode(locale.language());
}
