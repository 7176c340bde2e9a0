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
// (an item model's reset around the rebuild of a result list; the settings
// following a scan-mode switch). A receiver must not open a dialog nor call
// an engine method that changes the lists.
//
// A test may connect a notification directly: its receiver then runs on the
// emitting thread, possibly under the engine's state lock, and must not call
// the engine.

#include "engine/uScanTypes.h"

#include <QMetaMethod>
#include <QMetaType>
#include <QObject>

#include <vector>

// A tree group's head travels in a queued notification only to be compared.
Q_DECLARE_OPAQUE_POINTER(const IFile *)
Q_DECLARE_METATYPE(const IFile *)

// What one rebuild of the filtered lists did to the list of the view it
// rebuilt (TScanEngine::LastResultsChange, read in a receiver of
// resultsRebuilt), so that whoever shows the list can pass the change on
// row by row instead of comparing the lists. Every other list of the views
// stayed as it was, unless the change is a reset of all of them.
struct TResultsChange {
    enum TKind : quint8 {
        // A new list, not described: from a new result set, a cleanup, a
        // list put in whole. With View cvUnknown every list is new.
        rcReset,
        // The same entries in the same order (files' checks, colours or
        // marks may have changed).
        rcSame,
        // Entries left (Removed) and came in (Inserted); every entry that
        // stayed kept its place among the others.
        rcRows,
    };
    struct TRun {
        int At = 0;    // the first new list index the run takes
        int Count = 0; // entries in the run
        bool operator==(const TRun &) const = default;
    };
    TKind Kind = rcReset;
    TCurrentView View = cvUnknown; // whose list it describes
    quint64 Generation = 0;        // the results generation it led to
    int OldCount = 0;              // entries of the list before
    int NewCount = 0;              // and after
    std::vector<int> Removed;      // old list indexes of the entries that left, ascending
    std::vector<TRun> Inserted;    // where entries came in, in new list indexes, ascending

    // Each old entry's new list index, -1 for one that left; for rcRows only.
    std::vector<int> NewIndexes() const;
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
    // The results changed: files, checks, the filter or the lists. Emitted
    // on the main thread after the rebuild it follows.
    void resultsChanged();
    // Only groups of the tree opened or closed (no file, check or filter
    // changed; the rows kept their order). AGroup is the head of the group
    // that changed, only to be compared, never followed: the notification
    // may outlive the file. nullptr when any group may have.
    void treeExpansionChanged(const IFile *AGroup);
    // The current result view changed; its list has been rebuilt.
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
    // The filtered result lists are about to be rebuilt: a model that reads
    // them must stop reading now.
    void resultsAboutToRebuild();
    // The filtered result lists were rebuilt; AGeneration is the engine's
    // new results generation. TScanEngine::LastResultsChange says what the
    // rebuild did to them.
    void resultsRebuilt(quint64 AGeneration);
};
