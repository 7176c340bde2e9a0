#pragma once
// A private session bus with a stand-in for the desktop's settings portal,
// for window tests that follow the system's light or dark appearance.
//
// Start() must run before anything in the process touches the session bus
// (call it first in initTestCase). SetScheme() changes the value the portal
// answers and announces the change the way a desktop does (0 no preference,
// 1 dark, 2 light).

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <atomic>

namespace qftest {

// Answers Read of org.freedesktop.appearance / color-scheme.
class TPortalObject : public QDBusVirtualObject {
public:
    std::atomic<uint> Scheme{2};

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &AMessage, const QDBusConnection &AConnection) override
    {
        if (AMessage.member() != QLatin1String("Read"))
            return false;
        // The portal wraps the value in a second variant.
        const QVariant value = QVariant::fromValue(QDBusVariant(QVariant(uint(Scheme))));
        AConnection.send(AMessage.createReply(QVariant::fromValue(QDBusVariant(value))));
        return true;
    }
};

class TFakePortal {
public:
    ~TFakePortal()
    {
        QDBusConnection::disconnectFromBus(kConnection);
        if (FBus.state() != QProcess::NotRunning) {
            FBus.kill();
            FBus.waitForFinished();
        }
    }

    // False (with the reason in AWhy) when no bus could be started.
    bool Start(QString &AWhy)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            AWhy = QStringLiteral("dbus-daemon is not installed");
            return false;
        }
        FBus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!FBus.waitForStarted() || !FBus.waitForReadyRead(10000)) {
            AWhy = QStringLiteral("dbus-daemon did not start");
            return false;
        }
        const QByteArray address = FBus.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection server = QDBusConnection::connectToBus(QString::fromLatin1(address), kConnection);
        if (!server.isConnected() ||
            !server.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &FObject) ||
            !server.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
            AWhy = QStringLiteral("the portal could not be registered");
            return false;
        }
        return true;
    }

    void SetScheme(uint AScheme)
    {
        FObject.Scheme = AScheme;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant(AScheme)));
        QDBusConnection(kConnection).send(signal);
    }

private:
    static inline const QString kConnection = QStringLiteral("fakeportal");
    QProcess FBus;
    TPortalObject FObject;
};

} // namespace qftest
