// The bridge's subscriptions: each message of the bus becomes a signal,
// queued to the main thread's event loop except where the header asks for
// direct delivery. (Minimal form: the engine announces no list rebuilds
// yet, so resultsAboutToRebuild and resultsRebuilt are not emitted here.)
#include "ui/uEngineBridge.h"

#include "engine/uAppMessages.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"

#include <QMetaObject>

namespace {

template <class M, class F>
quint64 On(F AHandler)
{
    return TMessageManager::DefaultManager().Subscribe<M>(std::function<void(const M &)>(AHandler));
}

} // namespace

TEngineBridge::TEngineBridge(QObject *AParent) : QObject(AParent)
{
    auto queue = [this](auto AEmit) { QMetaObject::invokeMethod(this, AEmit, Qt::QueuedConnection); };
    FSubscriptions = {
        On<TScanStatusMessage>([this, queue](const TScanStatusMessage &m) {
            queue([this, v = m.Value] { Q_EMIT scanStatusChanged(v); });
        }),
        On<TViewChangedMessage>([this, queue](const TViewChangedMessage &m) {
            queue([this, v = m.Value] { Q_EMIT viewChanged(v); });
        }),
        On<TChangeScanModeMessage>([this](const TChangeScanModeMessage &m) { Q_EMIT scanModeChanging(m.Value); }),
        On<TSettingsValidationMessage>([this, queue](const TSettingsValidationMessage &m) {
            queue([this, v = m.Value] { Q_EMIT settingsValidationFailed(v); });
        }),
        On<TUndoAvailableMessage>([this, queue](const TUndoAvailableMessage &m) {
            queue([this, v = m.Value] { Q_EMIT undoAvailableChanged(v); });
        }),
        On<TResultsChangedMessage>([this, queue](const TResultsChangedMessage &) { queue([this] { Q_EMIT resultsChanged(); }); }),
        On<TAutoSelectMessage>([this, queue](const TAutoSelectMessage &m) {
            queue([this, v = m.Value] { Q_EMIT autoSelected(v); });
        }),
        On<TOperationProgressMessage>([this, queue](const TOperationProgressMessage &m) {
            queue([this, v = m.Value] { Q_EMIT operationProgress(v); });
        }),
        On<TImportScanMessage>([this, queue](const TImportScanMessage &) { queue([this] { Q_EMIT importScanRequested(); }); }),
        On<TPhotosLibraryDetected>(
            [this, queue](const TPhotosLibraryDetected &) { queue([this] { Q_EMIT photosLibraryDetected(); }); }),
        On<TSettingsChangedMessage>([this, queue](const TSettingsChangedMessage &) { queue([this] { Q_EMIT settingsChanged(); }); }),
        On<TThumbnailSizeChangedMessage>(
            [this, queue](const TThumbnailSizeChangedMessage &) { queue([this] { Q_EMIT thumbnailSizeChanged(); }); }),
        On<TUpdateTranslationsMessage>(
            [this, queue](const TUpdateTranslationsMessage &) { queue([this] { Q_EMIT translationsUpdated(); }); }),
        On<TFadeRequestMessage>([this, queue](const TFadeRequestMessage &m) {
            queue([this, v = m.Value] { Q_EMIT fadeRequested(v); });
        }),
    };
}

TEngineBridge::~TEngineBridge()
{
    for (const quint64 id : FSubscriptions)
        TMessageManager::DefaultManager().Unsubscribe(id);
}

quint64 TEngineBridge::ResultsGeneration() { return 0; }
