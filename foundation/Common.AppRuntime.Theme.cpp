// The desktop's dark appearance, followed without ever waiting for the
// desktop: a listener on the main thread keeps the answer of the settings
// portal, and everybody else reads the cached answer.
#include "foundation/Common.AppRuntime.h"

#include "foundation/Common.AppMessages.h"
#include "foundation/Common.MessageBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// A portal that never answers costs nothing but this call's slot.
constexpr int ReadTimeoutMs = 10000;

std::atomic<int> gThemeKind{int(TSystemThemeKind::Unspecified)};

TSystemThemeKind KindOf(QVariant AValue)
{
    // The portal wraps the value in a variant, some versions twice.
    while (AValue.userType() == qMetaTypeId<QDBusVariant>())
        AValue = AValue.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = AValue.toUInt(&ok);
    return ok ? ThemeKindFromPortalValue(scheme) : TSystemThemeKind::Unspecified;
}

void Publish(TSystemThemeKind AKind)
{
    const bool wasDark = gThemeKind.exchange(int(AKind)) == int(TSystemThemeKind::Dark);
    const bool dark = AKind == TSystemThemeKind::Dark;
    if (dark != wasDark)
        TMessageManager::DefaultManager().PostMessage(TSystemThemeChangedMessage(dark));
}

} // namespace

// Lives on the main thread, as a child of the application object.
class TSystemThemeListener : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void Listen()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        // The whole message: Qt 6.4 refuses a slot taking the value as a
        // QDBusVariant parameter.
        bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(OnSettingChanged(QDBusMessage)));
        Read();
    }

    void Read()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        call << kNamespace << kKey;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, ReadTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher *AWatcher) {
            AWatcher->deleteLater();
            const QDBusMessage reply = AWatcher->reply();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                Publish(KindOf(reply.arguments().constFirst()));
        });
    }

public Q_SLOTS:
    void OnSettingChanged(const QDBusMessage &AMessage)
    {
        const QVariantList args = AMessage.arguments();
        if (args.size() == 3 && args[0].toString() == kNamespace && args[1].toString() == kKey)
            Publish(KindOf(args[2]));
    }
};

namespace {

QPointer<TSystemThemeListener> gListener;
std::once_flag gListening;

// Runs AWork with the listener on the main thread, creating it the first
// time; from another thread the work is queued there.
void OnListener(void (TSystemThemeListener::*AWork)())
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    auto work = [AWork, app] {
        bool created = false;
        std::call_once(gListening, [&] {
            gListener = new TSystemThemeListener(app);
            gListener->Listen();
            created = true;
        });
        if (gListener && !created && AWork)
            (gListener->*AWork)();
    };
    if (QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, work, Qt::QueuedConnection);
}

} // namespace

TSystemThemeKind DetectSystemDarkTheme()
{
    OnListener(&TSystemThemeListener::Read);
    return TSystemThemeKind(gThemeKind.load());
}

TSystemThemeKind UpdateSystemDarkTheme()
{
    OnListener(nullptr);
    return TSystemThemeKind(gThemeKind.load());
}

bool IsSystemDarkTheme() { return UpdateSystemDarkTheme() == TSystemThemeKind::Dark; }

#include "Common.AppRuntime.Theme.moc"
