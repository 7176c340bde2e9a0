#pragma once
// The seam between the application's message bus and the widgets: the
// settings', the language controller's and the dialogs' messages, re-emitted
// as Qt signals on the main thread. Widgets
// connect to these signals and never subscribe to the bus themselves. The
// scan engine's notifications do not travel here: they are signals of the
// engine's events object (engine/uScanEngineEvents.h).
//
// Delivery rule:
//  - A message published on a worker thread is queued by the bus: the
//    publish returns at once, and the signal is emitted from the main
//    thread's event loop afterwards, in publishing order.
//  - A message published on the main thread whose receivers must act before
//    the publisher goes on (the fade requests of dialogs) is emitted at once
//    (direct).
//  - Everything else published on the main thread is queued too.
//
// Threads: construct, connect and destroy on the main thread only.

#include <QObject>

#include <vector>

class TEngineBridge : public QObject {
    Q_OBJECT
public:
    explicit TEngineBridge(QObject *AParent = nullptr);
    ~TEngineBridge() override;

Q_SIGNALS:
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
