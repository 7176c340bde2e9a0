#pragma once
// The one channel from the scan engine to whoever shows its state: every
// notification of the engine is a signal of this object. Only the engine
// emits; the object lives on the thread that made the engine (the main
// thread) and has no state of its own.
//
// Two kinds of signal:
//
// Notifications - connect with Qt::QueuedConnection. They are emitted on
// whichever thread decided the fact (a worker, or the main thread) and never
// make the emitting thread wait: a worker's emission only posts an event.
// Queued receivers on the main thread see them in the order they were
// emitted; the engine emits facts whose order matters from one thread or
// under one lock (every status change under the engine's state lock), and a
// job's finish step, which emits the end of a run, runs after every
// notification the job's worker emitted. A receiver connected queued may
// open a dialog; later notifications then arrive inside the dialog's loop.
//
// Inside a change - connect with Qt::DirectConnection. Emitted on the main
// thread only, in the middle of a change the receiver must take part in
// (the window's result lists following a change of the results; the
// settings following a scan-mode switch). A receiver must not open a dialog
// nor call an engine method that changes the results.
//
// A test may connect a notification directly: its receiver then runs on the
// emitting thread, possibly under the engine's state lock, and must not call
// the engine.

#include "engine/uScanTypes.h"

#include <QMetaMethod>
#include <QMetaType>
#include <QObject>

#include <vector>

struct TKeptItems;

// What changed in the results, as the engine tells whoever keeps the lists
// the views show (TScanEngineEvents::resultsUpdated). The files, the pairs
// and the files' flags are as the update says when it is announced.
struct TResultsUpdate {
    enum TKind : quint8 {
        // A new result set, or none (a cleanup): every list anew, and none
        // may hold the files of the set before.
        ruNew,
        // Files (marked removed) were taken out of the results; nothing
        // else changed.
        ruTakenOut,
        // The filter, or the files' flags the filter and the operations set
        // (hidden, removed), may have changed; also after a switch of the
        // current view, whose rule the hidden flags follow.
        ruFilter,
    };
    TKind Kind = ruNew;
    TCurrentView View = cvUnknown; // the current view (whose rule the hidden flags follow)
    quint64 Generation = 0;        // the engine's results generation it led to
    // ruTakenOut: the files taken out; only compared, never followed.
    std::vector<const IFile *> Files;
    // ruFilter under the grid's rule: which pairs the grid lists, one mark
    // per pair (worked out with the hidden flags); nullptr otherwise. Only
    // valid during the announcement.
    const TKeptItems *ListedPairs = nullptr;
};

class TScanEngineEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether anybody listens for operationQuestion: without a listener the
    // engine answers "No" itself.
    bool IsQuestionHeard() const
    {
        return isSignalConnected(QMetaMethod::fromSignal(&TScanEngineEvents::operationQuestion));
    }

Q_SIGNALS:
    // --- notifications (queued)
    // The scan status changed (start, each stage, pause, resume, stop, end).
    void scanStatusChanged(TScannerStatus AStatus);
    // The results changed: files, checks or the filter. Emitted on the main
    // thread after the update it follows (resultsUpdated).
    void resultsChanged();
    // The current result view changed; the filter was applied by its rule
    // (resultsUpdated).
    void viewChanged(TCurrentView AView);
    // A selection rule was applied to the results.
    void autoSelected(TAutoSelectMode AMode);
    // A file operation or undo: prepared, in progress (once per whole
    // percent of a slow run), done.
    void operationProgress(const TOperationProgress &AProgress);
    // A file operation waits for the answer to AQuestion before it touches
    // any file; the receiver asks the user and gives the answer with
    // TScanEngine::AnswerOperationQuestion. Emitted on the main thread.
    void operationQuestion(const TOperationQuestion &AQuestion);
    // Whether the undo stack holds an entry.
    void undoAvailableChanged(bool AAvailable);
    // A protected photo library was met (and skipped) during a scan.
    void photosLibraryDetected();

    // --- inside a change (direct, main thread)
    // The engine's scan mode is about to change (csmBefore) or has changed
    // (csmAfter).
    void scanModeChanging(TChangeScanModeEvent AEvent);
    // The results are about to change as AKind says: whoever keeps lists
    // of the files stops reading them now, and with ruNew lets go of them
    // (the files are released next).
    void resultsAboutToUpdate(TResultsUpdate::TKind AKind);
    // The results changed as AUpdate says (its Generation is the engine's
    // new results generation); whoever keeps the views' lists rebuilds them
    // now. Follows every resultsAboutToUpdate, also when the change failed.
    void resultsUpdated(const TResultsUpdate &AUpdate);
};
