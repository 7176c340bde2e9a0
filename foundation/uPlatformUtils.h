#pragma once
// Handing work to other programs: child processes, the desktop's default
// applications for documents and addresses, and the installation of a
// downloaded update.
//
// Nothing here goes through a shell: programs get an argument vector, and
// documents and addresses go to the desktop's opener as URLs.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Starts AProgram with AArguments (each passed as one argument, never parsed
// by a shell), reads its standard output to the end, waits for it to exit and
// returns the output decoded as UTF-8. Standard error is discarded. A program
// that cannot be started or that crashes gives an empty text; a program that
// exits with a non-zero code still gives what it printed. Never throws.
QString RunTask(const QString &AProgram, const QStringList &AArguments);

// There is no AppleScript on this system: always false, with AResult saying so.
bool ExecuteAppleScript(const QString &ASource, QString &AResult);
// The script's result when ExecuteAppleScript succeeds, otherwise empty.
QString RunAppleScript(const QString &ASource);

// Opens a file with its default application. An empty name does nothing.
// Answers whether the desktop accepted the request.
bool OpenDocument(const QString &AFileName);

// Opens a web or mail address, or a local path, with its default
// application. Only file, http, https and mailto addresses are handed on;
// any other scheme is refused and logged. A text without a scheme is taken
// as a local path. An empty text does nothing.
bool OpenURL(const QString &AAddress);

// The address form OpenURL hands to the desktop, or an invalid QUrl when the
// text is empty or its scheme is not allowed.
QUrl AddressToOpenableUrl(const QString &AAddress);

// Installs a downloaded update package. The package must carry a detached
// Ed25519 signature in "<package>.sig" (64 raw bytes) made with the key whose
// public half is the update public key (base64 of 32 bytes). Only a package
// whose signature checks out is handed to the desktop's handler for packages;
// a package that fails the check is deleted with its signature file. Every
// failure is logged as "Failed to run application update: <path>" with the
// reason. Answers whether the package was handed on.
bool RunApplicationUpdate(const QString &AImagePath);

// Checks the detached signature of a file; throws std::runtime_error naming
// the reason when the key, the signature or the file is missing or wrong.
void VerifyUpdateSignature(const QString &AFileName, const QString &APublicKeyBase64);

// --- Seams for the application and for tests -------------------------------

// Hands a URL to the desktop (QDesktopServices by default). Tests replace it
// so that nothing is really opened. Returns the previous opener.
using TUrlOpener = std::function<bool(const QUrl &)>;
TUrlOpener SetUrlOpener(TUrlOpener AOpener);

// Where the update public key comes from. By default the deployment's key
// (cmake -DQF_UPDATE_PUBLIC_KEY=...), which is empty unless configured: with
// no key no update is ever installed. Returns the previous provider.
using TUpdateKeyProvider = std::function<QString()>;
TUpdateKeyProvider SetUpdatePublicKeyProvider(TUpdateKeyProvider AProvider);
