#pragma once
// The one seam between the scan engine's message bus and the widgets.
//
// TEngineBridge subscribes to the engine's, the settings' and the language
// controller's messages and re-emits each as a Qt signal on the main thread.
// Widgets connect to these signals and never subscribe to the bus themselves,
// so a handler that opens a dialog (and with it a nested event loop) never
// runs while a worker thread is blocked inside the bus waiting for delivery.
//
// Delivery rule:
//  - A message published on a worker thread is queued: the worker's publish
//    returns as soon as the bridge has taken it, and the signal is emitted
//    from the main thread's event loop afterwards, in publishing order.
//  - A message published on the main thread whose receivers must act before
//    the publisher goes on (the scan-mode change before/after, the results
//    rebuild announcements, the fade requests of dialogs) is emitted at once
//    (direct).
//  - Everything else published on the main thread is queued too.
//
// Results generations: every rebuild of the engine's filtered lists (the
// grid's pairs, the tree list, the thumbnail list) is announced twice:
// resultsAboutToRebuild() before the lists change and resultsRebuilt(g)
// after, where g is the engine's new results generation. An item model
// calls beginResetModel()/endResetModel() around them. Background work
// (thumbnails, previews) tags its requests with the generation it started
// from and drops an answer whose generation is no longer current.
//
// Threads: construct, connect and destroy on the main thread only.

#include "engine/uScanTypes.h"

#include <QObject>

#include <vector>

class TEngineBridge : public QObject {
    Q_OBJECT
public:
    explicit TEngineBridge(QObject *AParent = nullptr);
    ~TEngineBridge() override;

    // The engine's current results generation (main thread).
    static quint64 ResultsGeneration();

Q_SIGNALS:
    // Engine
    void scanStatusChanged(TScannerStatus AStatus);
    void viewChanged(TCurrentView AView);
    void scanModeChanging(TChangeScanModeEvent AEvent); // direct
    void settingsValidationFailed(const QString &AText);
    void undoAvailableChanged(bool AAvailable);
    void resultsAboutToRebuild();                       // direct
    void resultsRebuilt(quint64 AGeneration);           // direct
    void resultsChanged();                              // TResultsChangedMessage (rcAll)
    // TResultsChangedMessage (rcTreeExpansion): AGroup is only compared.
    void treeExpansionChanged(const IFile *AGroup);
    void autoSelected(TAutoSelectMode AMode);
    void operationProgress(const TOperationProgress &AProgress);
    void importScanRequested();
    void photosLibraryDetected();
    // Foundation
    void settingsChanged();
    void thumbnailSizeChanged();
    void translationsUpdated();
    void fadeRequested(bool AFade);                     // direct on the main thread
    // The system's dark appearance changed (settings portal).
    void systemDarkThemeChanged(bool ADark);

private:
    std::vector<quint64> FSubscriptions;
};
