#pragma once
// Where the application's folders are, which version it is, and what the
// desktop around it looks like. Folder names end with '/' unless stated.

#include <QString>

enum class TSystemThemeKind { Unspecified, Light, Dark };

// $XDG_DATA_HOME/<name>/ (default ~/.local/share/<name>/); empty when no
// home folder is known.
QString GetUserAppDataPath(const QString &AName);
// $XDG_CONFIG_HOME/<name>/ (default ~/.config/<name>/), where settings
// belong; empty when no home folder is known.
QString GetUserConfigPath(const QString &AName);
// $XDG_STATE_HOME/<name>/ (default ~/.local/state/<name>/), where logs
// belong; empty when no home folder is known.
QString GetUserStatePath(const QString &AName);
// GetUserStatePath(name) + subfolder + '/'; when no state folder is known,
// GetUserAppDataPath(name) + subfolder (no '/').
QString GetLibraryPath(const QString &AName, const QString &ASubFolder);
// The log folder of an application: GetLibraryPath of its name in lower
// case and "logs", without a trailing '/'.
QString GetDefaultLogPath(const QString &AAppName);
// The installed data folder (<prefix>/share/quillfen/ next to the bin folder
// of the executable); in a build tree, the source tree's resources/ folder.
QString GetResourcesPath();
// The folder of the language files: the installed data folder's Languages/,
// or the source tree's languages/ when run from a build tree.
QString GetLanguagesPath();
// The folder of the bundled user guides (<language>/Quillfen.pdf below it):
// the installed data folder's Help/, or the build tree's resources/Help/,
// where the build writes the guides, when run from a build tree.
QString GetHelpPath();
// The running executable, and the folder that holds it.
QString GetExecutablePath();
QString GetExecutableFolder();
// True when the executable runs from the build tree it was compiled in.
bool IsRunningFromBuildTree();

QString GetAppVersion();
QString GetOSVersionText();
QString GetAppTitle(const QString &AName);
bool IsAdministrator();
bool IsSetupRunning(const QString &AMarkerName);

// The name of the first real subfolder (symbolic links skipped) of the folder
// holding the executable; empty when there is none or it cannot be listed.
// A build tree has no partner tag.
QString GetPartnerTag();
QString GetPartnerTagOf(const QString &AFolder);

// The desktop's colour scheme, from the freedesktop settings portal. None of
// these waits for the desktop: the first call starts listening to the
// portal's SettingChanged signal and asks for the current value, and the
// answers arrive on the main thread's event loop, which keeps the cached
// kind; each change of darkness is posted as TSystemThemeChangedMessage.
// Without a session bus, a portal or an application object: Unspecified.
// Any thread.
// Asks the portal for the value again and returns the kind known now.
TSystemThemeKind DetectSystemDarkTheme();
// The kind known now (the theme timer's question).
TSystemThemeKind UpdateSystemDarkTheme();
// Whether the kind known now is dark.
bool IsSystemDarkTheme();
// Maps the portal's color-scheme value (0 none, 1 dark, 2 light).
TSystemThemeKind ThemeKindFromPortalValue(uint AValue);

// The language code of the user's locale ("de"); empty for the C locale.
QString GetSystemLanguage();
