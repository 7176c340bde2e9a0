#pragma once
// The network side of the updater: reading the update list, comparing
// versions, and downloading an update package with its detached signature.
// Everything runs asynchronously on QNetworkAccessManager in the thread that
// owns the objects (the main thread for the updater window); no call blocks.
//
// Addresses must use https. A test may allow plain http to 127.0.0.1 through
// UpdaterHooks(); the product never does.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
#include <QNetworkReply>
class QNetworkRequest;

// What the updater reads from the update list.
struct TUpdateInfo {
    QString Version;
    QString DownloadUrl;
};

// Reads "name: value" lines (split at the first colon, names without case,
// the first line of a name counts, blanks around values removed). True when
// both "Version" and "DownloadUrl" are there and not empty.
bool ParseUpdateInfo(QString &AVersion, QString &AUrl, const QByteArray &AContent);

// Whether AVersion is newer than ARunning. Both are dot-separated whole
// numbers; a part that one of them lacks counts as 0, so 2.1.1 is newer than
// 2.1 and 2.1.0 is not. A part that is not a whole number makes the answer
// false: nothing unreadable is ever offered.
bool IsNewerVersion(const QString &AVersion, const QString &ARunning);
// The same against the running product version.
bool IsNewerVersion(const QString &AVersion);

// Settings the tests change; the product keeps the defaults.
struct TUpdaterHooks {
    QString ListUrl;               // empty: GetUpdateListUrl()
    bool AllowLoopbackHttp = false; // http://127.0.0.1 accepted (tests only)
    int CheckTimeoutMs = 10000;    // the whole update-list check
    int StallTimeoutMs = 30000;    // a transfer with no data for this long fails
    QString DownloadFolder;        // empty: GetAppDataPath() + "Updates/"
};
TUpdaterHooks &UpdaterHooks();

// The update list's address, or empty when the deployment configured none.
QString UpdateListAddress();
// Whether updates can be checked at all in this installation.
bool UpdatesConfigured();
// https, or http to 127.0.0.1 when the test hook allows it.
bool IsAllowedUpdateUrl(const QUrl &AUrl);
// The folder downloads go to, with a trailing '/'.
QString UpdateDownloadFolder();
// The local file name for a package address: the address's file name with
// every character outside [A-Za-z0-9._+-] replaced by '_'; empty when the
// address names no usable file.
QString UpdateFileNameFor(const QUrl &AUrl);

// One check of the update list. Emits Finished exactly once.
class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit TUpdateCheck(QObject *AParent = nullptr);
    ~TUpdateCheck() override;
    void Start();
    void Abort();
    bool IsRunning() const { return FReply != nullptr; }

    // Why the last check failed, for the user; empty when the list was read
    // and verified (whether or not it offered a newer version).
    const QString &FailureReason() const { return FFailure; }

Q_SIGNALS:
    // AAvailable: the list was read and offers a newer version. Without it,
    // FailureReason tells a failed check from a list without an update.
    void Finished(bool AAvailable, const TUpdateInfo &AInfo);

private:
    void Done(bool AAvailable);
    void Fail(const QString &AReason);
    void ReplyFinished();

    QNetworkAccessManager *FManager;
    QPointer<QNetworkReply> FReply;
    QTimer FDeadline;
    QByteArray FContent;
    TUpdateInfo FInfo;
    QString FFailure;
    bool FDone = false;
};

// Downloads a package and "<address>.sig": a HEAD request announces the
// size, the signature and then the package are written to "<name>.part"
// files in the download folder and renamed when complete and of the
// announced size. Emits exactly one of Finished, Failed or Canceled; a
// failed or cancelled download leaves no file behind.
class TUpdateDownload : public QObject {
    Q_OBJECT
public:
    explicit TUpdateDownload(QObject *AParent = nullptr);
    ~TUpdateDownload() override;

    void Start(const QString &ADownloadUrl);
    void Cancel();
    bool IsRunning() const { return FStage != Stage::Idle; }
    // The announced package size (after the HEAD request), else -1.
    qint64 FileSize() const { return FFileSize; }

Q_SIGNALS:
    // 0..100, or -1 while the size is not known.
    void Progress(int APercent);
    // The complete package; its signature lies beside it as "<path>.sig".
    void Finished(const QString &APackagePath);
    // A reason for the user (not translated by the caller).
    void Failed(const QString &AReason);
    void Canceled();

private:
    enum class Stage { Idle, Head, Signature, Package };

    QNetworkReply *Send(const QUrl &AUrl, bool AHead);
    void HeadFinished();
    void BodyReadyRead();
    void BodyFinished();
    void StageDone();
    bool OpenPart(const QString &AFinalPath);
    void Fail(const QString &AReason);
    void Cleanup();
    void WatchStall();
    void ProgressChanged(qint64 AReceived, qint64 ATotal);

    QNetworkAccessManager *FManager;
    QPointer<QNetworkReply> FReply;
    QTimer FStall;
    Stage FStage = Stage::Idle;
    QUrl FUrl;
    QString FPackagePath;
    QString FSignaturePath;
    QFile FPart;
    qint64 FFileSize = -1;
    qint64 FWritten = 0;
    int FLastPercent = -2;
};
