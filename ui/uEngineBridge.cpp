#include "ui/uEngineBridge.h"

#include "foundation/Common.AppMessages.h"
#include "foundation/Common.MessageBus.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"

#include <QMetaObject>

namespace {

// How a message reaches the widgets (the bus delivers on the main thread
// only): Queued hands the emission to the main thread's event loop, so the
// publisher goes on before any widget code runs; Direct emits inside the
// delivery, for the messages whose receivers must have acted before a
// publisher on the main thread goes on.
enum class TDelivery { Queued, Direct };

} // namespace

// Subscribes to one message class; AEmit turns the message into a signal.
// The emission gets a copy of what it needs (the message itself is only
// valid during delivery).
template <class M, class TEmit>
static quint64 Forward(TEngineBridge *ABridge, TDelivery ADelivery, TEmit AEmit)
{
    return TMessageManager::DefaultManager().Subscribe<M>([ABridge, ADelivery, AEmit](const M &AMessage) {
        if (ADelivery == TDelivery::Direct) {
            AEmit(ABridge, AMessage);
            return;
        }
        // Invoked on the bridge: dropped if the bridge is gone by then.
        QMetaObject::invokeMethod(
            ABridge, [ABridge, AEmit, copy = AMessage] { AEmit(ABridge, copy); }, Qt::QueuedConnection);
    });
}

TEngineBridge::TEngineBridge(QObject *AParent) : QObject(AParent)
{
    using D = TDelivery;
    auto add = [this](quint64 AId) { FSubscriptions.push_back(AId); };

    // Foundation
    add(Forward<TSettingsChangedMessage>(this, D::Queued, [](TEngineBridge *b, const TSettingsChangedMessage &) {
        Q_EMIT b->settingsChanged();
    }));
    add(Forward<TThumbnailSizeChangedMessage>(this, D::Queued,
                                              [](TEngineBridge *b, const TThumbnailSizeChangedMessage &) {
                                                  Q_EMIT b->thumbnailSizeChanged();
                                              }));
    add(Forward<TUpdateTranslationsMessage>(this, D::Queued, [](TEngineBridge *b, const TUpdateTranslationsMessage &) {
        Q_EMIT b->translationsUpdated();
    }));
    // A dialog asks before it shows and releases after it has closed: the
    // window dims the window the dialog opens over, which is known only at
    // that moment (queued, the request would arrive once the dialog itself
    // is the active window). Moving the veil opens nothing, so this is safe
    // inside the publish.
    add(Forward<TFadeRequestMessage>(this, D::Direct, [](TEngineBridge *b, const TFadeRequestMessage &m) {
        Q_EMIT b->fadeRequested(m.Value);
    }));
    add(Forward<TSystemThemeChangedMessage>(this, D::Queued, [](TEngineBridge *b, const TSystemThemeChangedMessage &m) {
        Q_EMIT b->systemDarkThemeChanged(m.Value);
    }));
}

TEngineBridge::~TEngineBridge()
{
    auto &bus = TMessageManager::DefaultManager();
    for (quint64 id : FSubscriptions)
        bus.Unsubscribe(id);
}
