// The bridge between the message bus and the widgets: every message becomes
// its signal on the main thread; a worker that publishes is released before
// any widget code runs.
#include "ui/uEngineBridge.h"

#include "foundation/Common.AppMessages.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "support/TestSupport.h"

#include <QSemaphore>
#include <QThread>

#include <functional>
#include <memory>

namespace {

using TRecord = std::function<void(const QString &)>;

// One message class: how to publish it, how to listen to its signal (the
// listener writes the signal's arguments as text) and what must arrive.
struct TBridgeCase {
    const char *Name;
    std::function<void()> Publish;
    std::function<void(TEngineBridge &, TRecord)> Listen;
    const char *Expected;
    bool Direct;
};

const std::vector<TBridgeCase> &Cases()
{
    auto &bus = TMessageManager::DefaultManager();
    static const std::vector<TBridgeCase> cases = {
        {"settings changed", [&] { bus.SendMessage(TSettingsChangedMessage(nullptr)); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::settingsChanged, [r] { r(QStringLiteral("-")); });
         },
         "-", false},
        {"thumbnail size", [&] { bus.SendMessage(TThumbnailSizeChangedMessage(nullptr)); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::thumbnailSizeChanged, [r] { r(QStringLiteral("-")); });
         },
         "-", false},
        {"translations", [&] { bus.SendMessage(TUpdateTranslationsMessage()); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::translationsUpdated, [r] { r(QStringLiteral("-")); });
         },
         "-", false},
        {"fade", [&] { bus.SendMessage(TFadeRequestMessage(true)); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::fadeRequested, [r](bool f) { r(QString::number(f)); });
         },
         "1", true},
        {"system theme", [&] { bus.SendMessage(TSystemThemeChangedMessage(true)); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::systemDarkThemeChanged, [r](bool d) { r(QString::number(d)); });
         },
         "1", false},
    };
    return cases;
}

const TBridgeCase &CaseNamed(const QString &AName)
{
    for (const TBridgeCase &c : Cases())
        if (AName == QLatin1String(c.Name))
            return c;
    qFatal("no such case");
}

} // namespace

class TEngineBridgeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachMessageBecomesItsSignal_data()
    {
        QTest::addColumn<QString>("name");
        for (const TBridgeCase &c : Cases())
            QTest::newRow(c.Name) << QString::fromLatin1(c.Name);
    }
    // Published on the main thread: the signal carries the message's value,
    // arrives on the main thread, and only the messages whose receivers must
    // act before the publisher goes on arrive during the publish itself.
    void eachMessageBecomesItsSignal()
    {
        QFETCH(QString, name);
        const TBridgeCase &c = CaseNamed(name);
        TEngineBridge bridge;
        QStringList seen;
        QList<QThread *> threads;
        c.Listen(bridge, [&](const QString &AText) {
            seen << AText;
            threads << QThread::currentThread();
        });
        c.Publish();
        QCOMPARE(seen.size(), c.Direct ? 1 : 0);
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 2000);
        QCoreApplication::processEvents();
        QCOMPARE(seen, QStringList{QString::fromLatin1(c.Expected)});
        QCOMPARE(threads.first(), qApp->thread());
    }

    // A widget's handler may open a dialog, which waits in a nested event
    // loop: had the bridge emitted inside the bus delivery, the worker that
    // published would still be blocked there, and anything the handler
    // waits for from the worker would deadlock.
    void workerIsReleasedBeforeWidgetsRun()
    {
        TEngineBridge bridge;
        QSemaphore firstPublishReturned;
        std::vector<bool> themes;
        QList<QThread *> threads;
        bool workerWasFree = false;
        connect(&bridge, &TEngineBridge::systemDarkThemeChanged, [&](bool ADark) {
            themes.push_back(ADark);
            threads << QThread::currentThread();
            if (themes.size() == 1)
                workerWasFree = firstPublishReturned.tryAcquire(1, 2000);
        });
        const std::unique_ptr<QThread> worker(QThread::create([&] {
            auto &bus = TMessageManager::DefaultManager();
            bus.SendMessage(TSystemThemeChangedMessage(true));
            firstPublishReturned.release();
            bus.SendMessage(TSystemThemeChangedMessage(false));
            bus.SendMessage(TSystemThemeChangedMessage(true));
        }));
        worker->start();
        QTRY_COMPARE_WITH_TIMEOUT(themes.size(), size_t(3), 5000);
        QVERIFY(worker->wait(5000));
        QVERIFY(workerWasFree);
        QCOMPARE(themes, (std::vector<bool>{true, false, true}));
        for (QThread *t : std::as_const(threads))
            QCOMPARE(t, qApp->thread());
    }

    // A queued emission whose bridge is gone is dropped, and a destroyed
    // bridge leaves no subscription behind.
    void destroyedBridgeEmitsNothing()
    {
        auto &bus = TMessageManager::DefaultManager();
        const int before = bus.SubscriberCount<TSystemThemeChangedMessage>();
        int seen = 0;
        {
            TEngineBridge bridge;
            QCOMPARE(bus.SubscriberCount<TSystemThemeChangedMessage>(), before + 1);
            connect(&bridge, &TEngineBridge::systemDarkThemeChanged, [&] { ++seen; });
            bus.SendMessage(TSystemThemeChangedMessage(true));
        }
        QCoreApplication::processEvents();
        QCOMPARE(seen, 0);
        QCOMPARE(bus.SubscriberCount<TSystemThemeChangedMessage>(), before);
    }
};

QF_TEST_GUILESS_MAIN(TEngineBridgeTest)
#include "tst_EngineBridge.moc"
