// The desktop's dark appearance, followed without ever waiting for the
// desktop: the settings portal's answers and announcements update a cached
// kind, and everybody reads the cached kind.
#include "foundation/Common.AppRuntime.h"

#include "foundation/Common.AppMessages.h"
#include "foundation/Common.MessageBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// A portal that never answers holds a pool thread this long (and the end of
// the program, which waits for the pool).
constexpr int ReadTimeoutMs = 3000;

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

// Receives the portal's announcements; lives on the main thread as a child
// of the application object. All calls to the bus run on a pool thread: even
// connecting to a session bus that does not answer must not stop the window.
class TSystemThemeListener : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public Q_SLOTS:
    // The whole message: Qt 6.4 refuses a slot taking the value as a
    // QDBusVariant parameter.
    void OnSettingChanged(const QDBusMessage &AMessage)
    {
        const QVariantList args = AMessage.arguments();
        if (args.size() == 3 && args[0].toString() == kNamespace && args[1].toString() == kKey)
            Publish(KindOf(args[2]));
    }
};

namespace {

std::once_flag gListening;

// Pool thread.
void ReadScheme()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    const QDBusMessage reply = bus.call(call, QDBus::Block, ReadTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        Publish(KindOf(reply.arguments().constFirst()));
}

// Pool thread. The application object, and with it the listener, outlives
// the pool's tasks: it waits for them when it ends.
void ListenAndRead(TSystemThemeListener *AListener)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), AListener,
                SLOT(OnSettingChanged(QDBusMessage)));
    ReadScheme();
}

// Starts listening the first time; true when this call started it.
bool EnsureListening()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    bool started = false;
    std::call_once(gListening, [app, &started] {
        started = true;
        auto start = [app] {
            auto *listener = new TSystemThemeListener(app);
            QThreadPool::globalInstance()->start([listener] { ListenAndRead(listener); });
        };
        if (QThread::currentThread() == app->thread())
            start();
        else
            QMetaObject::invokeMethod(app, start, Qt::QueuedConnection);
    });
    return started;
}

} // namespace

TSystemThemeKind DetectSystemDarkTheme()
{
    if (!EnsureListening() && QCoreApplication::instance())
        QThreadPool::globalInstance()->start(ReadScheme);
    return TSystemThemeKind(gThemeKind.load());
}

TSystemThemeKind UpdateSystemDarkTheme()
{
    EnsureListening();
    return TSystemThemeKind(gThemeKind.load());
}

bool IsSystemDarkTheme() { return UpdateSystemDarkTheme() == TSystemThemeKind::Dark; }

#include "Common.AppRuntime.Theme.moc"
