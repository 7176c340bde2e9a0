#include "foundation/Common.AppMessages.h"
#include "foundation/Common.AppRuntime.h"
#include "support/MessageRecorder.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// A stand-in for the desktop's settings portal, serving on its own thread.
// While Hold is set a Read waits for Release, like a desktop that is slow to
// answer.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    std::atomic<uint> Scheme{0};
    std::atomic<bool> Hold{false};
    std::atomic<int> Reads{0};
    QSemaphore Entered, Release;
public Q_SLOTS:
    QDBusVariant Read(const QString &ANamespace, const QString &AKey)
    {
        ++Reads;
        if (Hold) {
            Entered.release();
            Release.acquire();
        }
        if (ANamespace != QLatin1String("org.freedesktop.appearance") || AKey != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant(QStringLiteral("wrong key")));
        // The portal wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(uint(Scheme)))));
    }
};

const QString kConnection = QStringLiteral("portal");

// What the portal sends when the user switches the appearance.
void AnnounceScheme(const QString &ANamespace, const QString &AKey, uint AScheme)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << ANamespace << AKey << QVariant::fromValue(QDBusVariant(QVariant(AScheme)));
    QVERIFY(QDBusConnection(kConnection).send(signal));
}

} // namespace

class TestDarkTheme : public QObject {
    Q_OBJECT
    QProcess FBus;
    QThread FServer;
    FakePortal *FPortal = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        FBus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(FBus.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(FBus.canReadLine(), 10000);
        const QByteArray address = FBus.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        FServer.start();
        FPortal = new FakePortal;
        FPortal->moveToThread(&FServer);
        QDBusConnection server = QDBusConnection::connectToBus(QString::fromLatin1(address), kConnection);
        QVERIFY(server.isConnected());
        QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), FPortal,
                                      QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    void cleanupTestCase()
    {
        if (FPortal)
            FPortal->Release.release(100);
        QDBusConnection::disconnectFromBus(kConnection);
        FServer.quit();
        FServer.wait();
        delete FPortal;
        FBus.kill();
        FBus.waitForFinished();
    }

    // The first question returns at once while the desktop is still thinking;
    // the main thread goes on with its events, and the answer, when it comes,
    // is kept and announced.
    void firstAnswerIsNotWaitedFor()
    {
        qftest::TMessageRecorder<TSystemThemeChangedMessage> changes;
        FPortal->Scheme = 1;
        FPortal->Hold = true;
        QCOMPARE(int(UpdateSystemDarkTheme()), int(TSystemThemeKind::Unspecified));
        QVERIFY(!IsSystemDarkTheme());
        bool eventsRan = false;
        QTimer::singleShot(0, this, [&] { eventsRan = true; });
        QVERIFY(FPortal->Entered.tryAcquire(1, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(eventsRan, 5000);
        QVERIFY(!IsSystemDarkTheme());
        FPortal->Hold = false;
        FPortal->Release.release();
        QTRY_VERIFY_WITH_TIMEOUT(IsSystemDarkTheme(), 10000);
        QCOMPARE(int(UpdateSystemDarkTheme()), int(TSystemThemeKind::Dark));
        // The pool thread stores the answer before it posts the announcement,
        // so the answer can be seen a moment before the message arrives.
        QTRY_COMPARE_WITH_TIMEOUT(changes.Count(), 1, 10000);
        QCOMPARE(changes.Seen.front().Value, true);
    }

    // Changes announced by the desktop are followed without asking again.
    // Only a change of darkness is announced to the window.
    void followsThePortal_data()
    {
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("announced");
        QTest::newRow("light") << 2u << int(TSystemThemeKind::Light) << 1;
        QTest::newRow("no preference") << 0u << int(TSystemThemeKind::Unspecified) << 1;
        QTest::newRow("dark") << 1u << int(TSystemThemeKind::Dark) << 0;
    }
    void followsThePortal()
    {
        QFETCH(uint, scheme);
        QFETCH(int, kind);
        QFETCH(int, announced);
        // Each row starts from dark.
        AnnounceScheme(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(IsSystemDarkTheme(), 10000);
        QCoreApplication::processEvents();
        qftest::TMessageRecorder<TSystemThemeChangedMessage> changes;
        const int reads = FPortal->Reads;
        AnnounceScheme(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), scheme);
        QTRY_COMPARE_WITH_TIMEOUT(int(UpdateSystemDarkTheme()), kind, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(changes.Count(), announced);
        if (announced)
            QCOMPARE(changes.Seen.front().Value, false);
        QCOMPARE(FPortal->Reads.load(), reads);
    }

    // Other settings of the portal leave the answer alone.
    void otherSettingsAreIgnored()
    {
        AnnounceScheme(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
        QTRY_COMPARE_WITH_TIMEOUT(int(UpdateSystemDarkTheme()), int(TSystemThemeKind::Light), 10000);
        QCoreApplication::processEvents();
        qftest::TMessageRecorder<TSystemThemeChangedMessage> changes;
        AnnounceScheme(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 1);
        AnnounceScheme(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 1);
        // Signals arrive in order: once this one is seen, so were the others.
        AnnounceScheme(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(int(UpdateSystemDarkTheme()), int(TSystemThemeKind::Unspecified), 10000);
        QCoreApplication::processEvents();
        QCOMPARE(changes.Count(), 0);
    }

    // Asking again reads the portal's current value, again without waiting.
    void detectAsksAgain()
    {
        FPortal->Scheme = 1;
        const int reads = FPortal->Reads;
        DetectSystemDarkTheme();
        QTRY_VERIFY_WITH_TIMEOUT(IsSystemDarkTheme(), 10000);
        QCOMPARE(FPortal->Reads.load(), reads + 1);
    }
};

QF_TEST_GUILESS_MAIN(TestDarkTheme)
#include "tst_DarkTheme.moc"
