/*
 * Runs child processes, hands documents and addresses to the desktop, and checks the signature of
 * an update package before passing it on. Opening goes through a replaceable function and the
 * update key comes from a replaceable provider. Both are globals behind one mutex; they are copied
 * out under it and called after it is released. An update is verified first and reaches the opener
 * only when verification has not thrown.
 */
#include "foundation/uPlatformUtils.h"

#include "foundation/Common.AppLog.h"

#include <sodium.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QProcess>

#include <stdexcept>

namespace {

bool DesktopOpen(const QUrl &AUrl)
{
    // The desktop services need the GUI application's platform plugin.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QDesktopServices::openUrl(AUrl);
}

#ifndef QF_UPDATE_PUBLIC_KEY
#define QF_UPDATE_PUBLIC_KEY ""
#endif

// The deployment's update key (empty unless the build configured one).
QString DeploymentUpdateKey() { return QStringLiteral(QF_UPDATE_PUBLIC_KEY); }

// Guards gOpener and gUpdateKey; the accessors and the setters below take it for each access.
QMutex gSeamLock;
TUrlOpener gOpener = DesktopOpen;
TUpdateKeyProvider gUpdateKey = DeploymentUpdateKey;

// Returns a copy, so the opener runs without the lock and stays alive even if SetUrlOpener
// replaces it during the call.
TUrlOpener CurrentOpener()
{
    QMutexLocker lock(&gSeamLock);
    return gOpener ? gOpener : TUrlOpener(DesktopOpen);
}

QString CurrentUpdateKey()
{
    TUpdateKeyProvider provider;
    {
        // The inner block releases the mutex before the provider runs. QMutex is not recursive by
        // default, so a provider that called SetUpdatePublicKeyProvider under the lock would
        // deadlock.
        QMutexLocker lock(&gSeamLock);
        provider = gUpdateKey;
    }
    return provider ? provider() : QString();
}

bool IsOpenableScheme(const QString &AScheme)
{
    static const QStringList allowed{QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("mailto")};
    return allowed.contains(AScheme.toLower());
}

QByteArray ReadWholeFile(const QString &AFileName, const char *AWhatIsMissing)
{
    QFile file(AFileName);
    // Only a failed open throws here; an empty file gives empty bytes, which the caller's length
    // check refuses.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(AWhatIsMissing);
    return file.readAll();
}

void DiscardUpdate(const QString &AImagePath)
{
    // A package we cannot vouch for must not stay where someone could open it.
    QFile::remove(AImagePath);
    QFile::remove(AImagePath + QStringLiteral(".sig"));
}

} // namespace

QString RunTask(const QString &AProgram, const QStringList &AArguments)
{
    try {
        QProcess process;
        // With the null device as input, a program that reads its standard input meets the end at
        // once instead of waiting for text that never comes.
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(AProgram, AArguments, QIODevice::ReadOnly);
        if (!process.waitForStarted(-1))
            return {};
        // -1 means no time limit, so the calling thread is blocked until the program ends.
        // QProcess collects the output during the wait, so a full pipe does not stall the child.
        process.waitForFinished(-1);
        if (process.exitStatus() != QProcess::NormalExit)
            return {};
        return QString::fromUtf8(process.readAllStandardOutput());
    } catch (...) {
        return {};
    }
}

bool ExecuteAppleScript(const QString &, QString &AResult)
{
    AResult = QStringLiteral("AppleScript is not available on this system");
    return false;
}

QString RunAppleScript(const QString &ASource)
{
    QString result;
    return ExecuteAppleScript(ASource, result) ? result : QString();
}

QUrl AddressToOpenableUrl(const QString &AAddress)
{
    if (AAddress.isEmpty())
        return {};
    // Parsed first only to learn the scheme. A text such as "docs/a.txt" has none and is made
    // absolute against the current directory; fromLocalFile then takes characters like "#" as part
    // of the name, not as URL syntax.
    const QUrl url(AAddress, QUrl::TolerantMode);
    // A text without a scheme is a path on this machine.
    if (AAddress.startsWith(QLatin1Char('/')) || url.scheme().isEmpty())
        return QUrl::fromLocalFile(QFileInfo(AAddress).absoluteFilePath());
    if (!url.isValid() || !IsOpenableScheme(url.scheme()))
        return {};
    return url;
}

bool OpenDocument(const QString &AFileName)
{
    if (AFileName.isEmpty())
        return false;
    // The name is turned into a file URL whatever it looks like, so the scheme list is not needed
    // here.
    return CurrentOpener()(QUrl::fromLocalFile(AFileName));
}

bool OpenURL(const QString &AAddress)
{
    if (AAddress.isEmpty())
        return false;
    const QUrl url = AddressToOpenableUrl(AAddress);
    if (!url.isValid()) {
        WriteLog(QStringLiteral("Address not opened (unsupported scheme): ") + AAddress, ltWarning);
        return false;
    }
    return CurrentOpener()(url);
}

void VerifyUpdateSignature(const QString &AFileName, const QString &APublicKeyBase64)
{
    // sodium_init may be called repeatedly: it returns 1 when the library is already set up, so
    // only a negative result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("The signature library could not be initialised");
    if (APublicKeyBase64.trimmed().isEmpty())
        throw std::runtime_error("No update public key is configured");
    // Without the abort option Qt skips characters that are not base64, and a damaged key could
    // decode to different bytes instead of being refused.
    const auto decoded = QByteArray::fromBase64Encoding(APublicKeyBase64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_PUBLICKEYBYTES)
        throw std::runtime_error("The update public key is not valid");
    const QByteArray key = decoded.decoded;

    const QByteArray signature =
        ReadWholeFile(AFileName + QStringLiteral(".sig"), "The update signature file is missing");
    if (signature.size() != crypto_sign_BYTES)
        throw std::runtime_error("The update signature file is not a signature");

    // Map rather than read: update packages can be large.
    QFile package(AFileName);
    if (!package.open(QIODevice::ReadOnly))
        throw std::runtime_error("The update package cannot be read");
    const qint64 size = package.size();
    static const unsigned char empty = 0;
    // An empty file cannot be mapped, so a static byte with length 0 takes its place; null then
    // means only that mapping failed. The mapping lasts as long as package, which must therefore
    // outlive the verification call.
    const unsigned char *data = size > 0 ? package.map(0, size) : &empty;
    if (!data)
        throw std::runtime_error("The update package cannot be read");
    const int verdict = crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                                    data, static_cast<unsigned long long>(size),
                                                    reinterpret_cast<const unsigned char *>(key.constData()));
    if (verdict != 0)
        throw std::runtime_error("The update signature does not match the package");
}

bool RunApplicationUpdate(const QString &AImagePath)
{
    try {
        // The inner try covers verification alone: its failure, a missing key included, deletes
        // the package and is passed on to the outer handlers for logging. When the desktop refuses
        // a verified package, the failure is logged but the files stay.
        try {
            VerifyUpdateSignature(AImagePath, CurrentUpdateKey());
        } catch (...) {
            DiscardUpdate(AImagePath);
            throw;
        }
        if (!CurrentOpener()(QUrl::fromLocalFile(AImagePath)))
            throw std::runtime_error("The desktop has no handler for the update package");
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to run application update: ") + AImagePath, e);
    } catch (...) {
        WriteLogException(QStringLiteral("Failed to run application update: ") + AImagePath,
                          std::runtime_error("unknown error"));
    }
    return false;
}

TUrlOpener SetUrlOpener(TUrlOpener AOpener)
{
    QMutexLocker lock(&gSeamLock);
    TUrlOpener previous = std::move(gOpener);
    // An empty opener brings back the desktop's. The previous one is returned so that a caller can
    // restore it afterwards.
    gOpener = AOpener ? std::move(AOpener) : TUrlOpener(DesktopOpen);
    return previous;
}

TUpdateKeyProvider SetUpdatePublicKeyProvider(TUpdateKeyProvider AProvider)
{
    QMutexLocker lock(&gSeamLock);
    TUpdateKeyProvider previous = std::move(gUpdateKey);
    // Unlike the opener, an empty provider is stored as it is; CurrentUpdateKey then yields an
    // empty key, which VerifyUpdateSignature refuses.
    gUpdateKey = std::move(AProvider);
    return previous;
}
