// Screenshots of the About box and of every state of the updater in the
// light and the dark theme (<build>/screenshots/about-*.png, update-*.png),
// with the checks a user would notice first: the theme's caption bar and
// fill, and no text cut off.
#include "dialogs/About.h"
#include "dialogs/Update.h"
#include "foundation/uAppSettings.h"
#include "foundation/widgets/uAppTheme.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/UpdateSigning.h"
#include "dialogs/ResultDialogFixture.h"

#include <QApplication>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>

namespace {

using TState = TfmUpdate::TState;
// The same path serves three purposes: the list names it in DownloadUrl, the package is served
// there, and the signature is served there with ".sig" added. The file name stays the same even
// when a row lists another version.
const QByteArray PackagePath = "/pkg/quillfen_9.0.0_amd64.deb";

QString ThemeName(bool ADark) { return ADark ? QStringLiteral("dark") : QStringLiteral("light"); }

// Leaves the window shown. VerifyNothingCut relies on that, because it skips invisible widgets, so
// it has to run after this. The events are processed once before the shot so that what showing the
// window has queued is handled first.
QImage Shoot(QWidget &AWindow, const QString &AName)
{
    AWindow.show();
    QCoreApplication::processEvents();
    return QImage(qftest::SaveWidgetShot(&AWindow, AName));
}

} // namespace

class TestAboutUpdateShots : public QObject {
    Q_OBJECT
    std::unique_ptr<QMainWindow> FMain;
    qftest::TLocalHttpServer FServer;
    // Its public half goes to the updater in initTestCase() and its private half signs in Serve(),
    // so a signature made here is one the updater can check.
    qftest::TKeyPair FKey;
    // 200 * 1024 = 204800 bytes. Serve() signs exactly these bytes, so a package route must carry
    // them as its body for the signature to match.
    QByteArray FPackage = QByteArray(200 * 1024, 'q');

    // Sets the stored mode and the applied theme together, so the two never disagree while a
    // window is built.
    void UseTheme(bool ADark)
    {
        AppSettings().SetAppTheme(ADark ? TAppThemeMode::Dark : TAppThemeMode::Light);
        TAppTheme::Instance().Apply(ADark);
    }
    // The caption bar and the fill of the theme.
    void VerifyFrame(const QImage &AShot, bool ADark, const QColor &ALightCaption)
    {
        // In the dark theme both windows share one caption colour. In the light theme they differ,
        // so the caller passes its own.
        const QColor caption = ADark ? QColor(0x11, 0x11, 0x11) : ALightCaption;
        // Samples the middle of the width, four pixels below the top edge. A failed comparison
        // returns from this helper only: the row is marked as failed, but the calling test goes
        // on.
        QCOMPARE(AShot.pixelColor(AShot.width() / 2, 4), caption);
        if (ADark)
            QCOMPARE(AShot.pixelColor(4, AShot.height() - 4), QColor(0x22, 0x22, 0x22));
    }
    // Publishes the list, the package and its signature as one matching set. Rows that need a
    // fault replace a route after this call, because Clear() here drops whatever was set before,
    // including the faults of the previous row.
    void Serve(const char *AVersion, const qftest::THttpRoute &APackage)
    {
        FServer.Clear();
        qftest::THttpRoute list;
        list.Body = QByteArray("Version: ") + AVersion + "\nDownloadUrl: " + FServer.Url(PackagePath).toUtf8() + "\n";
        FServer.SetRoute("/list.txt", list);
        FServer.SetRoute(PackagePath, APackage);
        qftest::THttpRoute signature;
        // Signs FPackage and not the body of APackage, so a route with another body would no
        // longer fit its signature.
        signature.Body = FKey.Sign(FPackage);
        FServer.SetRoute(PackagePath + ".sig", signature);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qftest::StartTestLog();
        // Comes before the calls to Url(), whose results go into the updater's hooks and must
        // point at the running server.
        QVERIFY(FServer.Listen());
        UpdaterHooks().AllowLoopbackHttp = true;
        UpdaterHooks().DownloadFolder = qftest::HomeDir() + QStringLiteral("/updates/");
        UpdaterHooks().ListUrl = FServer.Url("/list.txt");
        const QString key = FKey.PublicBase64();
        SetUpdatePublicKeyProvider([key] { return key; });
        FMain = qftest::ShowMainWindow();
    }
    // The last rows run in the dark theme, so the light one is put back at the end.
    void cleanupTestCase()
    {
        FMain.reset();
        UseTheme(false);
    }

    void about_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void about()
    {
        QFETCH(bool, dark);
        UseTheme(dark);
        TfmAbout box;
        box.FillAboutInfo(QStringLiteral("https://example.org/quillfen"));
        const QImage shot = Shoot(box, QStringLiteral("about-") + ThemeName(dark));
        VerifyFrame(shot, dark, QColor(0xD3, 0xD3, 0xD3));
        qftest::VerifyNothingCut(&box);
        // With the callout shown.
        box.findChild<QPushButton *>(QStringLiteral("lCopyToClipboard"))->click();
        Shoot(box, QStringLiteral("about-copied-") + ThemeName(dark));
    }

    void update_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("state");
        // Two themes by nine states give 18 rows, named like "offer-light" and "refused-dark".
        for (const bool dark : {false, true})
            for (const char *state : {"checking", "offer", "no-updates", "check-failed", "not-configured",
                                      "downloading", "download-error", "refused", "installed"})
                QTest::addRow("%s-%s", state, dark ? "dark" : "light") << dark << QString::fromLatin1(state);
    }
    // Each row prepares the server, starts the check, drives the window to its state and takes the
    // shot there. Server faults and the list URL have to be in place before StartCheck().
    void update()
    {
        QFETCH(bool, dark);
        QFETCH(QString, state);
        UseTheme(dark);
        qftest::TRecordingOpener opener;
        qftest::THttpRoute package;
        package.Body = FPackage;
        QByteArray version = "9.0.0";
        // The rows count on 9.0.0 being newer than the running program and 7.0.0 not being newer.
        if (state == QLatin1String("no-updates"))
            version = "7.0.0";
        // A chunk is 204800 / 20 = 10240 bytes, or 5 percent. Stopping at 45 percent lies just
        // above the 40 the test waits for below, so the bar gets there and the download is still
        // unfinished when the shot is taken.
        if (state == QLatin1String("downloading")) {
            package.ChunkSize = FPackage.size() / 20;
            package.ChunkDelayMs = 10;
            package.StopAtPercent = 45;
        }
        if (state == QLatin1String("download-error"))
            package.HeadLength = false;
        Serve(version, package);
        // Signed with the right key but over other bytes, so the key is accepted and only the
        // match with the package fails.
        if (state == QLatin1String("refused"))
            FServer.SetRoute(PackagePath + ".sig", qftest::THttpRoute{200, FKey.Sign("another package")});
        if (state == QLatin1String("check-failed")) {
            qftest::THttpRoute missing;
            missing.Status = 404;
            FServer.SetRoute("/list.txt", missing);
        }
        // The list request gets no answer, which keeps the window in its checking state for the
        // shot.
        if (state == QLatin1String("checking")) {
            qftest::THttpRoute silent;
            silent.Hang = true;
            FServer.SetRoute("/list.txt", silent);
        }
        // Set in each row because the hook outlives the window: the rows after "not-configured"
        // need the list URL back.
        UpdaterHooks().ListUrl = state == QLatin1String("not-configured") ? QString() : FServer.Url("/list.txt");

        TfmUpdate window;
        window.show();
        window.StartCheck();
        // The "checking" row must not leave that state, and "not-configured" has no list to wait
        // for.
        if (state != QLatin1String("checking") && state != QLatin1String("not-configured"))
            QTRY_VERIFY_WITH_TIMEOUT(window.State() != TState::Checking, 8000);
        // Only "downloading", "download-error", "refused" and "installed" go beyond the offer.
        // They accept it, and then either the progress or a final state is awaited.
        if (window.State() == TState::Offer && state != QLatin1String("offer")) {
            window.findChild<QPushButton *>(QStringLiteral("bYes"))->click();
            if (state == QLatin1String("downloading"))
                QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QProgressBar *>(QStringLiteral("DownloadProgress"))->value() >= 40,
                                         8000);
            else
                QTRY_VERIFY_WITH_TIMEOUT(window.State() == TState::Error || window.State() == TState::Installed, 8000);
        }
        const QImage shot = Shoot(window, QStringLiteral("update-") + state + QLatin1Char('-') + ThemeName(dark));
        VerifyFrame(shot, dark, QColor(0xE4, 0xE4, 0xE4));
        qftest::VerifyNothingCut(&window);
        // The window keeps its width in every state (texts wrap) and is
        // never taller than its texts need.
        QCOMPARE(window.width(), 514);
        QVERIFY(window.height() < 320);
        // The "checking" and "downloading" rows still have a request open here, so the window is
        // cancelled before the folder is removed. Removing the folder lets the next row start
        // without an old package.
        window.findChild<QPushButton *>(QStringLiteral("bCancel"))->click();
        QDir(UpdaterHooks().DownloadFolder).removeRecursively();
    }
};

QF_TEST_WIDGETS_MAIN(TestAboutUpdateShots)
#include "tst_AboutUpdateShots.moc"
