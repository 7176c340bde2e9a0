#pragma once
// Ending by signal: SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C in
// a terminal) reach the main thread as an ordinary event, so the program can
// end through the same path as closing its window, instead of dying in the
// middle of a file operation or a log line.
//
// A signal handler may only do async-signal-safe work: it writes the
// signal's number into a pipe and returns. A socket notifier on the thread
// that made the object reads the pipe and emits Received there.
//
// Threads: make, use and destroy the object on the main thread; one object
// at a time. The handler runs on whatever thread the signal is delivered to.

#include <QObject>
#include <QString>

class QSocketNotifier;

class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers for SIGTERM, SIGINT and SIGHUP.
    explicit TTerminationSignals(QObject *AParent = nullptr);
    // Puts the handlers back that were in place before.
    ~TTerminationSignals() override;

    // Whether the handlers are in place (the pipe could be made).
    bool IsActive() const { return FNotifier != nullptr; }
    // "SIGTERM", "SIGINT", "SIGHUP", else "signal <n>".
    static QString SignalName(int ASignal);

Q_SIGNALS:
    // Once per signal received, on the owning thread.
    void Received(int ASignal);

private:
    void ReadPipe();

    QSocketNotifier *FNotifier = nullptr;
};
