/*
 * Fetches a short update list, compares the version it names with the running one, and downloads a
 * package together with its signature. TUpdateCheck collects the list in memory and reports
 * through Done, which Fail also uses. TUpdateDownload goes through stages: a HEAD request gives
 * the package size, then the signature and the package are written to ".part" files, which get
 * their final names once the package has exactly that size. Both keep the current request in
 * FReply and clear it before aborting, so late signals find nothing to do. The signature is stored
 * here, not verified.
 */
#include "dialogs/uUpdateClient.h"

#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uAppRuntime.h"
#include "foundation/uCodeUtils.h"
#include "foundation/uProductInfo.h"
#include "foundation/uTranslationSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// An update list is a few lines; anything longer is not one.
constexpr qint64 MaxListSize = 64 * 1024;
// A detached Ed25519 signature is 64 bytes; room to spare for a wrong one,
// which the installation step then refuses.
constexpr qint64 MaxSignatureSize = 4096;

QNetworkRequest MakeRequest(const QUrl &AUrl, const QByteArray &AContentType)
{
    QNetworkRequest request(AUrl);
    // Every hop of a redirect is checked against the address rules.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Neither cookies nor a cached answer take part: an old list from the cache would hide a new
    // version.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::ContentTypeHeader, AContentType);
    return request;
}

// Follows a redirect only to an address the rules allow; otherwise the
// reply ends with an error that the caller reports.
void GuardRedirects(QNetworkReply *AReply)
{
    QObject::connect(AReply, &QNetworkReply::redirected, AReply, [AReply](const QUrl &ATo) {
        if (IsAllowedUpdateUrl(ATo)) {
            Q_EMIT AReply->redirectAllowed();
            return;
        }
        WriteLog(QStringLiteral("Update redirect refused (not https): ") + ATo.toDisplayString(), ltWarning);
        // Set before abort(), which emits finished at once: the handler asks ReplyFailure for the
        // reason, and the plain error text would only tell of a cancelled operation.
        AReply->setProperty("qfRefusedRedirect", true);
        AReply->abort();
    });
}

int StatusOf(const QNetworkReply *AReply)
{
    // Without an HTTP answer the attribute is missing and this gives 0, which ReplyFailure takes
    // as "no status".
    return AReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Why a reply failed, for the user.
QString ReplyFailure(const QNetworkReply *AReply)
{
    if (AReply->property("qfRefusedRedirect").toBool())
        return Translate("The server redirected to an address that is not secure.");
    // A server's own answer says more than the transfer error built on it.
    if (const int status = StatusOf(AReply); status != 0 && status != 200) {
        const QString phrase = AReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // The reason phrase may be empty; trimming then turns "404 " into "404".
        return Translate("The server answered: %1").arg(QStringLiteral("%1 %2").arg(status).arg(phrase).trimmed());
    }
    return AReply->errorString();
}

// Replaces ATarget by ASource in one step (an older download of the same
// name is overwritten, never half replaced).
bool ReplaceFile(const QString &ASource, const QString &ATarget)
{
    return std::rename(QFile::encodeName(ASource).constData(), QFile::encodeName(ATarget).constData()) == 0;
}

// The part file lies beside its final name, hence on the same file system, which rename() needs to
// replace the target in one step.
QString PartName(const QString &AFinalPath) { return AFinalPath + QStringLiteral(".part"); }

} // namespace

// ---------------------------------------------------------------------------
// Update list and versions

bool ParseUpdateInfo(QString &AVersion, QString &AUrl, const QByteArray &AContent)
{
    // The first line with a given name wins, even when its value is empty, because the optional is
    // then set. Both outputs are written whatever the result, and TUpdateCheck::ReplyFinished
    // relies on that to tell a missing address from a missing version.
    std::optional<QString> version, url;
    for (const QByteArray &raw : AContent.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        // Only the first colon separates, so the one after "https" stays in the value. Trimming
        // also removes the carriage return of a line that ends in CR LF.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString name = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        if (!version && name.compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0)
            version = value;
        else if (!url && name.compare(QLatin1String("DownloadUrl"), Qt::CaseInsensitive) == 0)
            url = value;
    }
    AVersion = version.value_or(QString());
    AUrl = url.value_or(QString());
    return !AVersion.isEmpty() && !AUrl.isEmpty();
}

bool IsNewerVersion(const QString &AVersion, const QString &ARunning)
{
    // Versions that cannot be compared give no order and count as not newer.
    const std::optional<int> order = CompareVersions(AVersion.trimmed(), ARunning.trimmed());
    return order && *order > 0;
}

bool IsNewerVersion(const QString &AVersion) { return IsNewerVersion(AVersion, GetProductVersion()); }

TUpdaterHooks &UpdaterHooks()
{
    // One shared object, handed out by reference. Address, folder and timeouts are read from it at
    // each use, so a change applies from the next use on.
    static TUpdaterHooks hooks;
    return hooks;
}

QString UpdateListAddress()
{
    const QString hooked = UpdaterHooks().ListUrl;
    return hooked.isEmpty() ? GetUpdateListUrl() : hooked;
}

bool UpdatesConfigured() { return !UpdateListAddress().isEmpty(); }

bool IsAllowedUpdateUrl(const QUrl &AUrl)
{
    if (!AUrl.isValid() || AUrl.host().isEmpty())
        return false;
    const QString scheme = AUrl.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // The host must be written as the IPv4 loopback number. The name "localhost" does not parse as
    // a QHostAddress and is refused, so no name lookup decides this.
    return scheme == QLatin1String("http") && UpdaterHooks().AllowLoopbackHttp &&
           QHostAddress(AUrl.host()) == QHostAddress(QHostAddress::LocalHost);
}

QString UpdateDownloadFolder()
{
    QString folder = UpdaterHooks().DownloadFolder;
    if (folder.isEmpty())
        folder = GetAppDataPath() + QStringLiteral("Updates");
    // Callers append a file name directly, so the result has to end in a slash.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString UpdateFileNameFor(const QUrl &AUrl)
{
    // Decoding comes first, so an encoded space is one character and becomes one underscore:
    // "App%202(b).run" turns into "App_2_b_.run". A path that ends in a slash gives an empty name,
    // which TUpdateDownload::Start reports as a failure.
    QString name = AUrl.fileName(QUrl::FullyDecoded);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    for (QChar &c : name) {
        const bool safe = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                          c == QLatin1Char('_') || c == QLatin1Char('+') || c == QLatin1Char('-');
        if (!safe)
            c = QLatin1Char('_');
    }
    // No hidden files, and nothing that names a folder.
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return name;
}

// ---------------------------------------------------------------------------
// TUpdateCheck

TUpdateCheck::TUpdateCheck(QObject *AParent) : QObject(AParent), FManager(new QNetworkAccessManager(this))
{
    FDeadline.setSingleShot(true);
    connect(&FDeadline, &QTimer::timeout, this, [this] { Fail(Translate("The server did not answer in time.")); });
}

TUpdateCheck::~TUpdateCheck() { Abort(); }

void TUpdateCheck::Start()
{
    // Everything left from an earlier check is reset, above all FDone, which would otherwise
    // swallow the new outcome.
    FDone = false;
    FContent.clear();
    FInfo = {};
    FFailure.clear();
    const QUrl url(UpdateListAddress());
    if (!IsAllowedUpdateUrl(url)) {
        // Answered from the event loop, like every other outcome.
        QTimer::singleShot(0, this, [this, url] {
            Fail(url.isEmpty() ? Translate("No update address is configured.")
                               : Translate("The update address is not a secure (https) address."));
        });
        return;
    }
    FReply = FManager->get(MakeRequest(url, "*/*"));
    GuardRedirects(FReply);
    connect(FReply, &QNetworkReply::readyRead, this, [this] {
        // The limit is tested as data arrives, so an endless answer is cut off early: 65536 bytes
        // pass, one more fails.
        FContent += FReply->readAll();
        if (FContent.size() > MaxListSize)
            Fail(Translate("The answer is too long to be an update list."));
    });
    connect(FReply, &QNetworkReply::finished, this, &TUpdateCheck::ReplyFinished);
    // Started once and not renewed by arriving data, so it limits the whole check. The download's
    // FStall, in contrast, limits only the silence between two signs of life.
    FDeadline.start(UpdaterHooks().CheckTimeoutMs);
}

void TUpdateCheck::Abort()
{
    FDeadline.stop();
    if (QNetworkReply *reply = FReply) {
        // FReply is cleared and the signals are cut before abort(), since abort() emits finished
        // at once and would otherwise re-enter ReplyFinished. The reply is deleted later because
        // this may run inside one of its own signals. Finished is not emitted from here.
        FReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void TUpdateCheck::ReplyFinished()
{
    if (!FReply || FDone)
        return;
    FContent += FReply->readAll();
    const bool ok = FReply->error() == QNetworkReply::NoError && StatusOf(FReply) == 200;
    if (!ok) {
        Fail(ReplyFailure(FReply));
        return;
    }
    // "No new updates" only for a list that names a readable version: an
    // answer that is not an update list must not look up to date.
    ParseUpdateInfo(FInfo.Version, FInfo.DownloadUrl, FContent);
    // A text without a readable version, such as a login page answered with status 200, ends here.
    if (!CompareVersions(FInfo.Version, GetProductVersion())) {
        Fail(Translate("The answer is not a valid update list."));
        return;
    }
    if (!IsNewerVersion(FInfo.Version)) {
        Done(false);
        return;
    }
    // The address matters only once a newer version is offered. A list with the running version
    // and no address is still a valid "no update", which is why the result of ParseUpdateInfo is
    // not used above.
    if (FInfo.DownloadUrl.isEmpty()) {
        Fail(Translate("The update list names no download address."));
        return;
    }
    Done(true);
}

void TUpdateCheck::Fail(const QString &AReason)
{
    if (FDone)
        return;
    WriteLog(QStringLiteral("Update check failed: ") + AReason, ltWarning);
    // Finished(false) stands for both "up to date" and "failed"; FFailure tells them apart. It is
    // therefore set before Done emits the signal, and stays empty when the check succeeded.
    FFailure = AReason;
    Done(false);
}

void TUpdateCheck::Done(bool AAvailable)
{
    if (FDone)
        return;
    // Marked done before anything else, so one check gives one outcome. The signal comes last,
    // when the request is gone and a slot may start the next check.
    FDone = true;
    Abort();
    Q_EMIT Finished(AAvailable, FInfo);
}

// ---------------------------------------------------------------------------
// TUpdateDownload

TUpdateDownload::TUpdateDownload(QObject *AParent) : QObject(AParent), FManager(new QNetworkAccessManager(this))
{
    FStall.setSingleShot(true);
    connect(&FStall, &QTimer::timeout, this, [this] { Fail(Translate("The server did not answer in time.")); });
}

TUpdateDownload::~TUpdateDownload()
{
    // Destruction in mid-download removes the part files but emits neither Failed nor Canceled. A
    // finished package is left in place.
    if (IsRunning()) {
        if (QNetworkReply *reply = FReply) {
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
        Cleanup();
    }
}

void TUpdateDownload::Start(const QString &ADownloadUrl)
{
    FUrl = QUrl(ADownloadUrl.trimmed());
    FFileSize = -1;
    FWritten = 0;
    // ProgressChanged can yield -1 for an unknown total, so -2 is a value that makes the first
    // report differ and go out.
    FLastPercent = -2;
    // The stage is set before the address is checked: Fail does nothing while the stage is Idle,
    // so the delayed failures below would be lost. For the same reason a Cancel that comes before
    // them silences them.
    FStage = Stage::Head;
    if (!IsAllowedUpdateUrl(FUrl)) {
        QTimer::singleShot(0, this, [this] { Fail(Translate("The update address is not a secure (https) address.")); });
        return;
    }
    const QString name = UpdateFileNameFor(FUrl);
    if (name.isEmpty()) {
        QTimer::singleShot(0, this, [this] { Fail(Translate("Server response incorrect")); });
        return;
    }
    FPackagePath = UpdateDownloadFolder() + name;
    // For "a.run" the signature is "a.run.sig", and the part files are "a.run.part" and
    // "a.run.sig.part".
    FSignaturePath = FPackagePath + QStringLiteral(".sig");
    FReply = Send(FUrl, true);
    connect(FReply, &QNetworkReply::finished, this, &TUpdateDownload::HeadFinished);
}

QNetworkReply *TUpdateDownload::Send(const QUrl &AUrl, bool AHead)
{
    const QNetworkRequest request = MakeRequest(AUrl, AHead ? "text/html, */*" : "*/*");
    QNetworkReply *reply = AHead ? FManager->head(request) : FManager->get(request);
    GuardRedirects(reply);
    // Each sign of life restarts the stall timer, so a slow but steady download may take as long
    // as it needs.
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { WatchStall(); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { WatchStall(); });
    WatchStall();
    return reply;
}

void TUpdateDownload::WatchStall() { FStall.start(UpdaterHooks().StallTimeoutMs); }

void TUpdateDownload::HeadFinished()
{
    QNetworkReply *reply = FReply;
    if (!reply || FStage != Stage::Head)
        return;
    // Cleared first, so that Fail does not abort a reply that has already ended. deleteLater acts
    // only back in the event loop, so the reply can still be read below.
    FReply = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError || StatusOf(reply) != 200) {
        Fail(ReplyFailure(reply));
        return;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    FFileSize = length.isValid() ? length.toLongLong() : -1;
    // A missing length and an empty file are both refused: the size serves as the disk space
    // needed, the upper limit while writing, the base of the percentage and the final test of
    // completeness.
    if (FFileSize < 1) {
        Fail(Translate("Server response incorrect"));
        return;
    }
    // The folder has to exist before its free space is asked for.
    if (!QDir().mkpath(UpdateDownloadFolder())) {
        Fail(Translate("The folder %1 could not be created.").arg(ToDisplayPath(UpdateDownloadFolder())));
        return;
    }
    // Refused before a byte is written: a download must never fill the disk.
    if (const QStorageInfo disk(UpdateDownloadFolder()); disk.isValid() && FFileSize > disk.bytesAvailable()) {
        Fail(Translate("There is not enough free disk space for the update (%1 bytes needed).").arg(FFileSize));
        return;
    }
    // The signature comes first, so a server without one ends the download before the large
    // transfer begins.
    FStage = Stage::Signature;
    if (!OpenPart(FSignaturePath))
        return;
    // Only the path is extended and a query stays as it is: "/a.run?x=1" becomes "/a.run.sig?x=1".
    QUrl signature = FUrl;
    signature.setPath(FUrl.path() + QStringLiteral(".sig"));
    FReply = Send(signature, false);
    connect(FReply, &QNetworkReply::readyRead, this, &TUpdateDownload::BodyReadyRead);
    connect(FReply, &QNetworkReply::finished, this, &TUpdateDownload::BodyFinished);
}

bool TUpdateDownload::OpenPart(const QString &AFinalPath)
{
    // QFile takes a new name only while closed. Truncating drops what an interrupted run left, and
    // FWritten restarts because it counts one file at a time. On false, Fail has already reported
    // the error and the caller just returns.
    FPart.close();
    FPart.setFileName(PartName(AFinalPath));
    FWritten = 0;
    if (!FPart.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Fail(Translate("The update could not be saved: %1").arg(FPart.errorString()));
        return false;
    }
    return true;
}

void TUpdateDownload::BodyReadyRead()
{
    if (!FReply || (FStage != Stage::Signature && FStage != Stage::Package))
        return;
    const QByteArray data = FReply->readAll();
    if (data.isEmpty())
        return;
    const qint64 limit = FStage == Stage::Signature ? MaxSignatureSize : FFileSize;
    // Tested before writing, so the part file cannot outgrow its limit: with 1000 bytes announced
    // and 990 written, a piece of 20 is refused.
    if (FWritten + data.size() > limit) {
        Fail(Translate("Server response incorrect"));
        return;
    }
    if (FPart.write(data) != data.size()) {
        Fail(Translate("The update could not be saved: %1").arg(FPart.errorString()));
        return;
    }
    FWritten += data.size();
    if (FStage == Stage::Package)
        ProgressChanged(FWritten, FFileSize);
}

void TUpdateDownload::ProgressChanged(qint64 AReceived, qint64 ATotal)
{
    // Multiplied before dividing, so 999 of 1000 gives 99, and 100 appears only with the last
    // byte. Equal percentages are not repeated, which spares listeners a signal for each small
    // piece.
    const int percent = ATotal > 0 ? int(std::min<qint64>(100, AReceived * 100 / ATotal)) : -1;
    if (percent == FLastPercent)
        return;
    FLastPercent = percent;
    Q_EMIT Progress(percent);
}

void TUpdateDownload::BodyFinished()
{
    QNetworkReply *reply = FReply;
    if (!reply)
        return;
    // Data may still wait in the reply when finished arrives. Reading it can fail, or a Progress
    // slot can cancel; both clear FReply, which the comparison below detects.
    BodyReadyRead();
    if (FReply != reply)
        return; // failed while reading the rest
    FReply = nullptr;
    reply->deleteLater();
    // The status is judged before StageDone, so the text of an error page is never taken for a
    // signature or a package.
    if (reply->error() != QNetworkReply::NoError || StatusOf(reply) != 200) {
        Fail(ReplyFailure(reply));
        return;
    }
    // QFile buffers its writes, so a full disk may show only here. close() returns nothing, hence
    // the separate flush.
    if (!FPart.flush()) {
        Fail(Translate("The update could not be saved: %1").arg(FPart.errorString()));
        return;
    }
    FPart.close();
    StageDone();
}

void TUpdateDownload::StageDone()
{
    if (FStage == Stage::Signature) {
        // An empty signature file would pass the size limit, so it is refused here.
        if (FWritten == 0) {
            Fail(Translate("Server response incorrect"));
            return;
        }
        FStage = Stage::Package;
        if (!OpenPart(FPackagePath))
            return;
        ProgressChanged(0, FFileSize);
        FReply = Send(FUrl, false);
        connect(FReply, &QNetworkReply::readyRead, this, &TUpdateDownload::BodyReadyRead);
        connect(FReply, &QNetworkReply::finished, this, &TUpdateDownload::BodyFinished);
        return;
    }
    // The package: complete only at exactly the announced size.
    if (FWritten != FFileSize) {
        Fail(Translate("The download is incomplete: %1 of %2 bytes.").arg(FWritten).arg(FFileSize));
        return;
    }
    FStall.stop();
    // The signature is renamed first, so a new package does not appear under its final name before
    // its signature is there.
    if (!ReplaceFile(PartName(FSignaturePath), FSignaturePath) || !ReplaceFile(PartName(FPackagePath), FPackagePath)) {
        // errno is read at once, as the removal below may change it. If the package could not be
        // renamed, the new signature must not stay beside an older package of the same name.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(FSignaturePath);
        Fail(Translate("The update could not be saved: %1").arg(reason));
        return;
    }
    // Idle before the signal: a slot may start another download, and a later Fail or Cancel does
    // nothing to the finished files.
    FStage = Stage::Idle;
    WriteLog(QStringLiteral("Update downloaded: ") + ToDisplayPath(FPackagePath), ltInfo);
    Q_EMIT Finished(FPackagePath);
}

void TUpdateDownload::Fail(const QString &AReason)
{
    // The first failure sets the stage to Idle through Cleanup, so any that follow are dropped and
    // one download reports one outcome.
    if (FStage == Stage::Idle)
        return;
    if (QNetworkReply *reply = FReply) {
        FReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    Cleanup();
    WriteLog(QStringLiteral("Error downloading the update: ") + FUrl.toDisplayString() + QStringLiteral(": ") + AReason,
             ltError);
    Q_EMIT Failed(AReason);
}

void TUpdateDownload::Cancel()
{
    if (FStage == Stage::Idle)
        return;
    if (QNetworkReply *reply = FReply) {
        FReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // Cleanup runs before the signal, so a slot finds the part files gone and the object ready for
    // a new Start.
    Cleanup();
    WriteLog(QStringLiteral("Update download cancelled"), ltInfo);
    Q_EMIT Canceled();
}

void TUpdateDownload::Cleanup()
{
    FStall.stop();
    FStage = Stage::Idle;
    // Closed before the files are removed. Only ".part" names are deleted, so a package finished
    // earlier under the same name survives a failed or cancelled download. The path is still empty
    // when the very first Start was refused.
    FPart.close();
    // Nothing of an unfinished download stays behind.
    if (!FPackagePath.isEmpty()) {
        QFile::remove(PartName(FPackagePath));
        QFile::remove(PartName(FSignaturePath));
    }
}
