#include "foundation/Common.AppRuntime.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace {

// A stand-in for the desktop's settings portal, serving on its own thread so
// the blocking call of the code under test can be answered.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint Scheme = 0;
    bool Silent = false;
public Q_SLOTS:
    QDBusVariant Read(const QString &ANamespace, const QString &AKey)
    {
        if (Silent)
            QThread::msleep(2000);
        if (ANamespace != QLatin1String("org.freedesktop.appearance") || AKey != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant(QStringLiteral("wrong key")));
        // The portal wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(Scheme))));
    }
};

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
        QDBusConnection server = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("portal"));
        QVERIFY(server.isConnected());
        QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), FPortal,
                                      QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        FServer.quit();
        FServer.wait();
        delete FPortal;
        FBus.kill();
        FBus.waitForFinished();
    }

    void followsThePortal_data()
    {
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << 1u << int(TSystemThemeKind::Dark) << true;
        QTest::newRow("light") << 2u << int(TSystemThemeKind::Light) << false;
        QTest::newRow("no preference") << 0u << int(TSystemThemeKind::Unspecified) << false;
    }
    void followsThePortal()
    {
        QFETCH(uint, scheme);
        QFETCH(int, kind);
        QFETCH(bool, dark);
        FPortal->Scheme = scheme;
        QCOMPARE(int(UpdateSystemDarkTheme()), kind);
        QCOMPARE(IsSystemDarkTheme(), dark);
    }

    void slowPortalIsNotDark()
    {
        FPortal->Scheme = 1;
        FPortal->Silent = true;
        // The portal would say dark, but too late: the answer is "not dark".
        QCOMPARE(int(UpdateSystemDarkTheme()), int(TSystemThemeKind::Unspecified));
        QVERIFY(!IsSystemDarkTheme());
        FPortal->Silent = false;
    }
};

QF_TEST_GUILESS_MAIN(TestDarkTheme)
#include "tst_DarkTheme.moc"
