// The updater against a server on 127.0.0.1 started by the test: versions
// and the update list, the check's outcomes, downloads that succeed, are
// tampered with, lack a length, stop halfway, are cancelled or time out, the
// refused installation, and the silent start-up mode.
#include "dialogs/Update.h"
#include "dialogs/uUpdateClient.h"
#include "foundation/Common.AppMessages.h"
#include "foundation/uAppSettings.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "support/UpdateSigning.h"
#include "dialogs/ResultDialogFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>

namespace {

using TState = TfmUpdate::TState;

// A certificate nobody trusts, for 127.0.0.1, and its key.
const QByteArray kUntrustedCertificate = "-----BEGIN CERTIFICATE-----\n"
                                         "MIIBkDCCATagAwIBAgIUU6EGUn6OSmTgzO791g/YurYIo7swCgYIKoZIzj0EAwIw\n"
                                         "FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNzE4NDgxNloYDzIxMjYxMTIz\n"
                                         "MTg0ODE2WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO\n"
                                         "PQMBBwNCAATYqwAM6TEzYPvi9iwmYahVzW2TRRswnWtXwZL5J2Wq8V7c9ooW3i/c\n"
                                         "6lMuyyttiTxEr0wToVO2BDh9hpXQIXaOo2QwYjAdBgNVHQ4EFgQU2LcaMO/slGnL\n"
                                         "fg5gans+0KiSYswwHwYDVR0jBBgwFoAU2LcaMO/slGnLfg5gans+0KiSYswwDwYD\n"
                                         "VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC\n"
                                         "IQD4bCP/sjqakkLDu/F3OQBrhXjqc40V70lNQBYbwUVfEwIgWxWOmR3BRwk9KeQq\n"
                                         "1Ma2HPvOQ0yizlcEXTsfeyNbSXc=\n"
                                         "-----END CERTIFICATE-----\n";
const QByteArray kUntrustedKey = "-----BEGIN PRIVATE KEY-----\n"
                                 "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgWelssnoZQIyy2QRl\n"
                                 "Ovd9wpiJxy5iMVJE4s0ycUt/7sehRANCAATYqwAM6TEzYPvi9iwmYahVzW2TRRsw\n"
                                 "nWtXwZL5J2Wq8V7c9ooW3i/c6lMuyyttiTxEr0wToVO2BDh9hpXQIXaO\n"
                                 "-----END PRIVATE KEY-----\n";

const QByteArray PackagePath = "/pkg/quillfen_9.0.0_amd64.deb";
const QString PackageName = QStringLiteral("quillfen_9.0.0_amd64.deb");

QLabel *Label(QWidget *AWindow, const char *AName) { return AWindow->findChild<QLabel *>(QLatin1String(AName)); }
QPushButton *Button(QWidget *AWindow, const char *AName)
{
    return AWindow->findChild<QPushButton *>(QLatin1String(AName));
}

QByteArray RandomBytes(int ASize)
{
    QByteArray bytes(ASize, '\0');
    QRandomGenerator generator(20251221);
    for (char &b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(qftest::THttpRoute)
Q_DECLARE_METATYPE(TfmUpdate::TState)

class TestUpdater : public QObject {
    Q_OBJECT

    qftest::TLocalHttpServer FServer;
    qftest::TKeyPair FKey;
    QByteArray FPackage;
    TUpdateKeyProvider FPreviousKey;

    QString Folder() const { return UpdaterHooks().DownloadFolder; }
    QStringList DownloadedFiles() const
    {
        return QDir(Folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    void ServeList(const QString &AVersion)
    {
        qftest::THttpRoute list;
        list.Body = "Product: Quillfen\r\nVersion: " + AVersion.toUtf8() + "\r\nDownloadUrl: " +
                    FServer.Url(PackagePath).toUtf8() + "\r\n";
        FServer.SetRoute("/list.txt", list);
    }
    void ServeSignature(const QByteArray &ASignature)
    {
        qftest::THttpRoute signature;
        signature.Body = ASignature;
        FServer.SetRoute(PackagePath + ".sig", signature);
    }
    // Shows a window that checks and waits until it offers the update.
    void OpenAtOffer(TfmUpdate &AWindow)
    {
        ServeList(QStringLiteral("9.0.0"));
        AWindow.show();
        AWindow.StartCheck();
        QTRY_COMPARE_WITH_TIMEOUT(AWindow.State(), TState::Offer, 8000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qftest::StartTestLog();
        QVERIFY(FServer.Listen());
        FPackage = RandomBytes(300 * 1024);
        UpdaterHooks().ListUrl = FServer.Url("/list.txt");
        UpdaterHooks().AllowLoopbackHttp = true;
        UpdaterHooks().DownloadFolder = qftest::HomeDir() + QStringLiteral("/updates/");
        const QString key = FKey.PublicBase64();
        FPreviousKey = SetUpdatePublicKeyProvider([key] { return key; });
    }
    void cleanupTestCase() { SetUpdatePublicKeyProvider(FPreviousKey); }
    void init()
    {
        FServer.Clear();
        QDir(Folder()).removeRecursively();
        UpdaterHooks().CheckTimeoutMs = 5000;
        UpdaterHooks().StallTimeoutMs = 5000;
        UpdaterHooks().ListUrl = FServer.Url("/list.txt");
    }

    // A missing part counts as 0; anything unreadable is never newer.
    void versions_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("newer");
        QTest::newRow("equal") << "7.0.0" << "7.0.0" << false;
        QTest::newRow("patch newer") << "7.0.1" << "7.0.0" << true;
        QTest::newRow("older") << "6.9.9" << "7.0.0" << false;
        QTest::newRow("7.10 after 7.9") << "7.10" << "7.9" << true;
        QTest::newRow("7.9 before 7.10") << "7.9" << "7.10" << false;
        QTest::newRow("2.1.1 after 2.1") << "2.1.1" << "2.1" << true;
        QTest::newRow("2.1 equals 2.1.0") << "2.1" << "2.1.0" << false;
        QTest::newRow("2.1.0 equals 2.1") << "2.1.0" << "2.1" << false;
        QTest::newRow("2.2 after 2.1.5") << "2.2" << "2.1.5" << true;
        QTest::newRow("blanks around") << "  7.1  " << "7.0.0" << true;
        QTest::newRow("letters") << "7.1-beta" << "7.0.0" << false;
        QTest::newRow("sign") << "+8" << "7.0.0" << false;
        QTest::newRow("empty part") << "7..1" << "7.0.0" << false;
        QTest::newRow("empty") << "" << "7.0.0" << false;
        QTest::newRow("beyond 64 bits") << "99999999999999999999999" << "7" << false;
        QTest::newRow("large but valid") << "7.4294967296" << "7.1" << true;
    }
    void versions()
    {
        QFETCH(QString, remote);
        QFETCH(QString, running);
        QFETCH(bool, newer);
        QCOMPARE(IsNewerVersion(remote, running), newer);
    }

    void updateList_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << QByteArray("Version:7.1\nDownloadUrl:https://h/p.deb\n") << true << "7.1"
                               << "https://h/p.deb";
        QTest::newRow("blanks and CRLF") << QByteArray("Version :  7.1 \r\nDownloadUrl:  https://h/p.deb \r\n")
                                         << true << "7.1" << "https://h/p.deb";
        QTest::newRow("split at the first colon") << QByteArray("Version: 7.1\nDownloadUrl: https://h:8443/p.deb")
                                                  << true << "7.1" << "https://h:8443/p.deb";
        QTest::newRow("names without case, first counts")
            << QByteArray("version: 7.2\nVERSION: 7.3\ndownloadurl: https://h/a\nDownloadUrl: https://h/b")
            << true << "7.2" << "https://h/a";
        QTest::newRow("no DownloadUrl") << QByteArray("Version: 7.1\n") << false << "7.1" << "";
        QTest::newRow("empty version") << QByteArray("Version:\nDownloadUrl: https://h/p") << false << ""
                                       << "https://h/p";
        QTest::newRow("not a list") << QByteArray("<html>error</html>") << false << "" << "";
    }
    void updateList()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, valid);
        QString version, url;
        QCOMPARE(ParseUpdateInfo(version, url, content), valid);
        QTEST(version, "version");
        QTEST(url, "url");
    }

    // https only; plain http only to 127.0.0.1 and only with the test hook.
    void addresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("hook");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://example.org/u.txt" << false << true;
        QTest::newRow("http") << "http://example.org/u.txt" << false << false;
        QTest::newRow("http loopback without hook") << "http://127.0.0.1:8080/u.txt" << false << false;
        QTest::newRow("http loopback with hook") << "http://127.0.0.1:8080/u.txt" << true << true;
        QTest::newRow("http elsewhere with hook") << "http://192.0.2.1/u.txt" << true << false;
        QTest::newRow("file") << "file:///etc/passwd" << true << false;
        QTest::newRow("ftp") << "ftp://example.org/u.txt" << false << false;
        QTest::newRow("no host") << "https:///u.txt" << false << false;
    }
    void addresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, hook);
        QFETCH(bool, allowed);
        UpdaterHooks().AllowLoopbackHttp = hook;
        const bool answer = IsAllowedUpdateUrl(QUrl(url));
        UpdaterHooks().AllowLoopbackHttp = true;
        QCOMPARE(answer, allowed);
    }

    // Downloads are named after the address, and never outside their folder.
    void fileNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "https://h/files/quillfen_7.1_amd64.deb" << "quillfen_7.1_amd64.deb";
        QTest::newRow("query ignored") << "https://h/q.deb?token=1" << "q.deb";
        QTest::newRow("escaped slash") << "https://h/a%2F..%2Fb.deb" << "b.deb";
        QTest::newRow("hidden") << "https://h/.bashrc" << "_bashrc";
        QTest::newRow("dot dot") << "https://h/x/.." << "";
        QTest::newRow("folder") << "https://h/files/" << "";
        QTest::newRow("blanks") << "https://h/new%20version.deb" << "new_version.deb";
    }
    void fileNames()
    {
        QFETCH(QString, url);
        QTEST(UpdateFileNameFor(QUrl(url)), "name");
    }

    void check_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("listThere");
        QTest::addColumn<bool>("hang");
        QTest::addColumn<TState>("state");
        QTest::addColumn<QString>("status");
        QTest::newRow("newer") << "9.0.0" << true << false << TState::Offer << "New version available: 9.0.0";
        QTest::newRow("same") << "7.0.0" << true << false << TState::NoUpdates << "There are no new updates";
        QTest::newRow("older") << "6.5" << true << false << TState::NoUpdates << "There are no new updates";
        QTest::newRow("no list") << "9.0.0" << false << false << TState::CheckFailed
                                 << "Could not check for updates: The server answered: 404 Not Found";
        QTest::newRow("server silent") << "9.0.0" << true << true << TState::CheckFailed
                                       << "Could not check for updates: The server did not answer in time.";
    }
    void check()
    {
        QFETCH(QString, version);
        QFETCH(bool, listThere);
        QFETCH(bool, hang);
        QFETCH(TState, state);
        QFETCH(QString, status);
        if (listThere)
            ServeList(version);
        if (hang) {
            qftest::THttpRoute silent;
            silent.Hang = true;
            FServer.SetRoute("/list.txt", silent);
            UpdaterHooks().CheckTimeoutMs = 300;
        }
        TfmUpdate window;
        window.show();
        window.StartCheck();
        QCOMPARE(window.State(), TState::Checking);
        QVERIFY(!Button(&window, "bOK")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(window.State() != TState::Checking, 8000);
        QCOMPARE(window.State(), state);
        QCOMPARE(Label(&window, "StatusText")->text(), status);
        const bool offer = state == TState::Offer;
        QCOMPARE(Button(&window, "bYes")->isVisible(), offer);
        QCOMPARE(Button(&window, "bNo")->isVisible(), offer);
        QCOMPARE(Button(&window, "bOK")->isVisible(), !offer);
        QVERIFY(offer || Button(&window, "bOK")->isEnabled());
        QCOMPARE(FServer.Requests().value(0), QByteArray("GET /list.txt"));
        qftest::VerifyControlsNamed(&window);
    }

    // A check that fails says so, with its reason and the link to the log:
    // a blocked or tampered update channel never looks up to date.
    void failedCheckSaysWhy_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("http list address") << "http" << "The update address is not a secure (https) address.";
        QTest::newRow("untrusted certificate") << "tls" << "certificate";
        QTest::newRow("server down") << "down" << "refused";
        QTest::newRow("no list") << "404" << "The server answered: 404 Not Found";
        QTest::newRow("not an update list") << "junk" << "The answer is not a valid update list.";
        QTest::newRow("newer, without an address") << "nourl" << "The update list names no download address.";
    }
    void failedCheckSaysWhy()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        qftest::TLogCapture log;
        log.Start(qftest::HomeDir() + QStringLiteral("/logs/"));
        QSslServer tls;
        const auto restore = qScopeGuard([] { UpdaterHooks().AllowLoopbackHttp = true; });
        qftest::THttpRoute route;
        if (setup == QLatin1String("http")) {
            UpdaterHooks().AllowLoopbackHttp = false;
            ServeList(QStringLiteral("9.0.0"));
        } else if (setup == QLatin1String("tls")) {
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(QSslCertificate(kUntrustedCertificate));
            config.setPrivateKey(QSslKey(kUntrustedKey, QSsl::Ec));
            tls.setSslConfiguration(config);
            QVERIFY(tls.listen(QHostAddress::LocalHost, 0));
            UpdaterHooks().ListUrl = QStringLiteral("https://127.0.0.1:%1/list.txt").arg(tls.serverPort());
        } else if (setup == QLatin1String("down")) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            UpdaterHooks().ListUrl = QStringLiteral("http://127.0.0.1:%1/list.txt").arg(closed.serverPort());
        } else if (setup == QLatin1String("junk")) {
            route.Body = "<html><body>Welcome to the hotel network</body></html>";
            FServer.SetRoute("/list.txt", route);
        } else if (setup == QLatin1String("nourl")) {
            route.Body = "Version: 9.0.0\r\n";
            FServer.SetRoute("/list.txt", route);
        }
        TfmUpdate window;
        window.show();
        window.StartCheck();
        QTRY_VERIFY_WITH_TIMEOUT(window.State() != TState::Checking, 8000);
        QCOMPARE(window.State(), TState::CheckFailed);
        QVERIFY(!window.UpdateAvailable());
        const QString status = Label(&window, "StatusText")->text();
        QVERIFY2(status.startsWith(QStringLiteral("Could not check for updates: ")), qPrintable(status));
        QVERIFY2(status.contains(reason, Qt::CaseInsensitive), qPrintable(status));
        QVERIFY(Button(&window, "txtViewLog")->isVisible());
        QVERIFY(Button(&window, "bOK")->isVisible() && Button(&window, "bOK")->isEnabled());
        QCOMPARE(log.Count(QStringLiteral("[Warning]: Update check failed: ")), 1);
        qftest::VerifyControlsNamed(&window);
    }

    void download_data()
    {
        QTest::addColumn<qftest::THttpRoute>("package");
        QTest::addColumn<QString>("signature"); // "good", "other", "none"
        QTest::addColumn<bool>("installerAccepts");
        QTest::addColumn<TState>("state");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reason"); // the start of the red text; "" when none
        QTest::addColumn<bool>("viewLog");
        QTest::addColumn<QStringList>("files");

        const QStringList both{PackageName, PackageName + QStringLiteral(".sig")};
        qftest::THttpRoute whole;
        whole.Body = FPackage;
        QTest::newRow("signed package") << whole << "good" << true << TState::Installed
                                        << "The update has been handed to the installer." << "" << false << both;
        qftest::THttpRoute unknownLength = whole;
        unknownLength.GetLength = false;
        unknownLength.ChunkSize = 32 * 1024;
        unknownLength.ChunkDelayMs = 5;
        QTest::newRow("unknown length, in pieces")
            << unknownLength << "good" << true << TState::Installed << "The update has been handed to the installer."
            << "" << false << both;
        QTest::newRow("tampered package") << whole << "other" << true << TState::Error
                                          << "The update could not be installed." << "The downloaded package was refused"
                                          << true << QStringList();
        QTest::newRow("installer refuses") << whole << "good" << false << TState::Error
                                           << "The update could not be installed."
                                           << "The downloaded package was refused" << true << both;
        qftest::THttpRoute noLength = whole;
        noLength.HeadLength = false;
        QTest::newRow("no length announced") << noLength << "good" << true << TState::Error
                                             << "Error downloading the update:" << "Server response incorrect" << false
                                             << QStringList();
        qftest::THttpRoute shorter = whole;
        shorter.GetLength = false;
        shorter.AnnouncedLength = FPackage.size() + 100;
        QTest::newRow("shorter than announced") << shorter << "good" << true << TState::Error
                                                << "Error downloading the update:" << "The download is incomplete"
                                                << false << QStringList();
        qftest::THttpRoute huge = whole;
        huge.AnnouncedLength = qint64(1) << 52;
        QTest::newRow("larger than the free space") << huge << "good" << true << TState::Error
                                                    << "Error downloading the update:"
                                                    << "There is not enough free disk space" << false << QStringList();
        qftest::THttpRoute missing;
        missing.Status = 404;
        QTest::newRow("package missing") << missing << "good" << true << TState::Error
                                         << "Error downloading the update:" << "The server answered: 404 Not Found" << false
                                         << QStringList();
        QTest::newRow("signature missing") << whole << "none" << true << TState::Error
                                           << "Error downloading the update:" << "The server answered: 404"
                                           << false << QStringList();
    }
    void download()
    {
        QFETCH(qftest::THttpRoute, package);
        QFETCH(QString, signature);
        QFETCH(bool, installerAccepts);
        QFETCH(TState, state);
        QFETCH(QString, status);
        QFETCH(QString, reason);
        QFETCH(bool, viewLog);
        QFETCH(QStringList, files);

        FServer.SetRoute(PackagePath, package);
        if (signature == QLatin1String("good"))
            ServeSignature(FKey.Sign(FPackage));
        else if (signature == QLatin1String("other"))
            ServeSignature(FKey.Sign(RandomBytes(1000)));
        qftest::TRecordingOpener opener;
        opener.Accept = installerAccepts;

        TfmUpdate window;
        OpenAtOffer(window);
        QTest::mouseClick(Button(&window, "bYes"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window.State() == TState::Installed || window.State() == TState::Error, 10000);
        QCOMPARE(window.State(), state);
        QCOMPARE(Label(&window, "StatusText")->text(), status);
        QLabel *details = Label(&window, "ConfirmText");
        if (state == TState::Error) {
            QVERIFY(details->isVisible());
            QVERIFY2(details->text().startsWith(reason), qPrintable(details->text()));
            QCOMPARE(details->property("error").toBool(), true);
        }
        QCOMPARE(Button(&window, "txtViewLog")->isVisible(), viewLog);
        QVERIFY(Button(&window, "bOK")->isVisible() && Button(&window, "bOK")->isEnabled());
        QCOMPARE(DownloadedFiles(), files);

        // The installer is asked only for a package whose signature holds.
        const QString packageFile = Folder() + PackageName;
        const bool verified = signature == QLatin1String("good") && status.startsWith(QLatin1String("The update"));
        QCOMPARE(opener.Opened.size(), verified ? 1 : 0);
        if (verified) {
            QCOMPARE(opener.Opened.first().toLocalFile(), packageFile);
            QCOMPARE(qftest::ReadFile(packageFile), FPackage);
        }
    }

    // Cancel closes the window and leaves nothing behind.
    void cancelAt40Percent()
    {
        qftest::THttpRoute slow;
        slow.Body = FPackage;
        slow.ChunkSize = FPackage.size() / 50;
        slow.ChunkDelayMs = 10;
        slow.StopAtPercent = 60; // then the server holds the line open
        FServer.SetRoute(PackagePath, slow);
        ServeSignature(FKey.Sign(FPackage));
        qftest::TRecordingOpener opener;

        TfmUpdate window;
        OpenAtOffer(window);
        QTest::mouseClick(Button(&window, "bYes"), Qt::LeftButton);
        auto *bar = window.findChild<QProgressBar *>(QStringLiteral("DownloadProgress"));
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() >= 40, 10000);
        QCOMPARE(window.State(), TState::Downloading);
        QVERIFY(Button(&window, "bCancel")->isVisible());
        QVERIFY(!DownloadedFiles().isEmpty()); // the partial file exists meanwhile
        QTest::mouseClick(Button(&window, "bCancel"), Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(mrOk));
        QCOMPARE(DownloadedFiles(), QStringList());
        QVERIFY(opener.Opened.isEmpty());
    }

    // A server that stops sending fails the download within the stall time.
    void downloadStalls()
    {
        qftest::THttpRoute stuck;
        stuck.Body = FPackage;
        stuck.StopAtPercent = 30;
        FServer.SetRoute(PackagePath, stuck);
        ServeSignature(FKey.Sign(FPackage));
        UpdaterHooks().StallTimeoutMs = 400;

        TfmUpdate window;
        OpenAtOffer(window);
        QTest::mouseClick(Button(&window, "bYes"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(window.State(), TState::Error, 8000);
        QCOMPARE(Label(&window, "ConfirmText")->text(), QStringLiteral("The server did not answer in time."));
        QCOMPARE(DownloadedFiles(), QStringList());
    }

    // Escape answers "No" at the offer and closes; during a download it
    // cancels; the window refuses other ways of closing while installing.
    void escape_data()
    {
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<int>("result");
        QTest::newRow("at the offer") << false << int(mrNo);
        QTest::newRow("while downloading") << true << int(mrOk);
    }
    void escape()
    {
        QFETCH(bool, downloading);
        qftest::THttpRoute slow;
        slow.Body = FPackage;
        slow.StopAtPercent = 10;
        FServer.SetRoute(PackagePath, slow);
        ServeSignature(FKey.Sign(FPackage));
        TfmUpdate window;
        OpenAtOffer(window);
        if (downloading) {
            QTest::mouseClick(Button(&window, "bYes"), Qt::LeftButton);
            QCOMPARE(window.State(), TState::Downloading);
        }
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QTEST(window.result(), "result");
        QCOMPARE(DownloadedFiles(), QStringList());
    }

    // The Help menu's command: modal, dimmed, answers whether one was offered.
    void helpMenuCommand()
    {
        ServeList(QStringLiteral("9.0.0"));
        qftest::TModalWatchdog watchdog;
        qftest::TMessageRecorder<TFadeRequestMessage> fades;
        bool sawOffer = false;
        qftest::WhenModal([&sawOffer](QWidget *AModal) {
            auto *window = qobject_cast<TfmUpdate *>(AModal);
            QVERIFY(window);
            QTRY_COMPARE_WITH_TIMEOUT(window->State(), TState::Offer, 8000);
            sawOffer = true;
            QTest::mouseClick(Button(window, "bNo"), Qt::LeftButton);
        });
        QVERIFY(CheckForUpdates());
        QVERIFY(sawOffer);
        QVERIFY(!watchdog.Fired());
        QCOMPARE(fades.Count(), 2);
        QCOMPARE(fades.Seen[0].Value, true);
        QCOMPARE(fades.Seen[1].Value, false);
    }

    // No configured address: the window says so and asks nobody.
    void notConfigured()
    {
        UpdaterHooks().ListUrl.clear();
        QVERIFY(!UpdatesConfigured()); // no product host in a test build
        TfmUpdate window;
        window.show();
        window.StartCheck();
        QCOMPARE(window.State(), TState::NotConfigured);
        QCOMPARE(Label(&window, "StatusText")->text(),
                 QStringLiteral("Updates are not configured for this installation."));
        QVERIFY(Button(&window, "bOK")->isEnabled());

        int answers = 0;
        CheckForUpdatesSilently([&answers](bool AOffered) { answers += AOffered ? 10 : 1; });
        QTRY_COMPARE(answers, 1);
        QVERIFY(FServer.Requests().isEmpty());
    }

    // The start-up check shows nothing without a newer version.
    void silentWithoutUpdate()
    {
        ServeList(QStringLiteral("7.0.0"));
        bool modalSeen = false;
        QTimer spy;
        connect(&spy, &QTimer::timeout, this, [&modalSeen] { modalSeen |= QApplication::activeModalWidget() != nullptr; });
        spy.start(5);
        int answers = 0;
        CheckForUpdatesSilently([&answers](bool AOffered) { answers += AOffered ? 10 : 1; });
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 8000);
        QTest::qWait(50);
        QVERIFY(!modalSeen);
        QCOMPARE(FServer.Requests(), QList<QByteArray>{"GET /list.txt"});
    }

    // ... and the offer when there is one.
    void silentWithUpdate()
    {
        ServeList(QStringLiteral("9.0.0"));
        qftest::TModalWatchdog watchdog;
        TState seen = TState::Checking;
        qftest::WhenModal(
            [&seen](QWidget *AModal) {
                auto *window = qobject_cast<TfmUpdate *>(AModal);
                QVERIFY(window);
                seen = window->State();
                QTest::keyClick(window, Qt::Key_Escape);
            },
            nullptr, 8000);
        int answers = 0;
        CheckForUpdatesSilently([&answers](bool AOffered) { answers += AOffered ? 10 : 1; });
        QTRY_COMPARE_WITH_TIMEOUT(answers, 10, 10000);
        QCOMPARE(seen, TState::Offer);
        QVERIFY(!watchdog.Fired());
        // The window offers what the silent check found, without asking again.
        QCOMPARE(FServer.Requests(), QList<QByteArray>{"GET /list.txt"});
    }

    void startupBoxAppliesAtOnce()
    {
        AppSettings().SetCheckUpdatesOnStartup(true);
        TfmUpdate window;
        auto *box = window.findChild<QCheckBox *>(QStringLiteral("chkCheckForUpdates"));
        QVERIFY(box->isChecked());
        box->setChecked(false);
        QCOMPARE(AppSettings().CheckUpdatesOnStartup(), false);
        box->setChecked(true);
        QCOMPARE(AppSettings().CheckUpdatesOnStartup(), true);
    }
};

QF_TEST_WIDGETS_MAIN(TestUpdater)
#include "tst_Updater.moc"
