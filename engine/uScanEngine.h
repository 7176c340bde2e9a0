#pragma once
// The single scan engine: scanner registry, scan state machine, the lists of
// one scan, live statistics, result lists, automatic selection, file
// operations with undo and the folder lists of the scan settings.
//
// The class is implemented across several sources, one per concern:
//   uScanEngine.cpp            registry, status, pause/stop, statistics, clean-up
//   uScanEngine.Scan.cpp       start, validation, collection, processing, completion
//   uScanEngine.Results.cpp    the filter, the announced updates, selection info, view
//   uScanEngine.AutoSelect.cpp automatic selection
//   uScanEngine.Operations.cpp file operations and undo
//   uScanEngine.Folders.cpp    folder lists of the scan settings
//
// Threads
// -------
// The engine runs its work on threads it starts and tracks: the scan thread
// (from Start until the status is finished) with the processor thread it
// starts for each scan (the processing iterations and matching run on the
// global thread pool), and one thread per file operation or undo. None is
// detached: Shutdown and the destructor wait for all of them, so no process
// ends in the middle of a move and no thread outlives the engine it uses.
//
// No worker ever waits for the main thread. A scan and each file operation
// or undo is a job (foundation/Common.Jobs.h): its work runs on the job's
// thread and keeps what it produced to itself (the scan's result lists, an
// operation's undo entry); the job's finish step, on the main thread after
// the work returned, applies it - adopts the lists and announces the
// changed results, pushes the undo entry - and announces the end
// (ssFinished, osDone).
// Workers tell the window what happens only by queued notifications
// (uScanEngineEvents.h). The main thread waits for a job only at shutdown,
// in tests, and when a scan starts right after a stop (the stopped scan
// ends first); such a wait runs the job's finish step itself.
//
// Which thread may call what, per member below:
//   [main]   the main thread only (the application object's thread; without
//            one, the thread that uses the engine);
//   [worker] the engine's own worker threads (scanners call these);
//   [any]    any thread.

#include "engine/uScanEngineEvents.h"
#include "engine/uScanFolders.h"
#include "engine/uScanHost.h"
#include "engine/uScanTypes.h"
#include "engine/uScanner.h"
#include "engine/uSearchFilter.h"
#include "foundation/Common.Jobs.h"
#include "foundation/Common.WorkerThreads.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRecursiveMutex>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QThreadPool;

class TScanSettings;
class TSortedStringList;

// One undo entry: the files one operation changed, in order.
using TUndoEntry = std::vector<IFilePtr>;

// One file's part in an entry of the undo stack: the undo record the file's
// operation left and how deep it lay in the file's own undo list then. An
// undo touches the file only while that very record is still its top one,
// so it never reverses a later action that has no entry of its own (such as
// a permanent deletion).
struct TUndoStep {
    IFilePtr File;
    qsizetype Depth = 0; // size of the file's undo list with the record on top
    TUndoInformation Record;
};
using TUndoSteps = std::vector<TUndoStep>;

struct TOperationParams;
// Why a scan, a file operation or an undo did not start.
enum class TStartRefusal : quint8 {
    srNone,               // it started
    srInvalidSettings,    // validation failed; the reason says why
    srNeedsConfirmation,  // a setting needs the user's consent; the reason is the question
    srScanRunning,        // a scan runs
    srOperationRunning,   // a file operation or undo runs
    srPreviousScanEnding, // a stopped scan has not ended yet
    srNothingToDo,        // nothing to undo, or an unknown link type
    srFailed,             // its thread could not be started (logged)
};

// What the user agreed to before a scan starts.
struct TStartOptions {
    // "Continue" to the question of a similarity threshold below 50 %.
    bool LowThresholdConfirmed = false;
};

// The answer of a start: whether it started and, when not, why, in a text
// for the user (English, shown through Translate; empty when there is
// nothing to tell: started or nothing to do). A start that needs the user's
// consent carries the question; the caller asks and starts again with it.
struct TStartResult {
    TStartRefusal Refusal = TStartRefusal::srNone;
    QString Reason;
    bool Started() const { return Refusal == TStartRefusal::srNone; }
};


class TScanEngine : public IScanFolders, public IScanHost {
public:
    TScanEngine();
    TScanEngine(const TScanEngine &) = delete;
    TScanEngine &operator=(const TScanEngine &) = delete;

    // [main] Waits for every thread of the engine (Shutdown).
    ~TScanEngine() override;

    // [any] Where the engine's notifications come from (uScanEngineEvents.h).
    TScanEngineEvents &Events() const { return *FEvents; }

    // --- registry and mode
    // [main] Scanners register at start-up, before any worker exists.
    void AddScanner(TScanMode AMode, TScannerClass AClass);
    bool IsAvailableScanMode(TScanMode AMode) const; // [any]
    // [main], and [worker] during a scan (the mode cannot change then: the
    // window offers no mode change while a scan runs). The scanner is made
    // on first use, also when several workers ask at once.
    // Every scanner the engine makes has the engine as its host.
    IScanner &CurrentScanner();
    IScannerPtr CurrentScannerPtr();
    IScannerPtr ModeScanner() override; // null for a mode without a scanner
    TScanMode ScanMode() const override { return FCurrentScanMode; } // [any]
    void SetScanMode(TScanMode AMode);                       // [main]

    // --- status and control
    TScannerStatus Status() const { return FStatus.load(); } // [any]
    void SetStatusText(const QString &AText) override;       // [any]
    // [main] Pause and Resume change the status; the workers wait in
    // CheckPaused; a finished or stopped scan is not paused. Stop only asks
    // the scan to end and returns at once (the window shows "STOPPING"
    // meanwhile); Shutdown also waits.
    void Pause();
    void Resume();
    void Stop();
    // [worker] Blocks while the scan is paused; returns the status then.
    TScannerStatus CheckPaused() override;
    TProgressInfo CurrentProgress(); // [any]
    TFileStats FileStats();          // [main]

    // --- a scan
    // [main] Validates and starts a scan over the folders of the current
    // settings, or over the given paths (an imported scan). A refused start
    // says why: a failed rule with its text, a threshold below 50 % not yet
    // confirmed with the question to ask. Nothing is shown to the user here.
    TStartResult Start(const QStringList &AFiles = {}, const TStartOptions &AOptions = {});
    // [main] Waits until the scan's work has ended and runs its finish step
    // here if the event loop has not yet; false when the time ran out first.
    bool WaitForScan(int ATimeoutMs = -1);
    // [any] Images of the last scan that could be analysed ("Total valid files").
    qint32 ValidFileCount() const { return FValidFileCount.load(); }
    void OptimizeFolders(QStringList &AFolders); // [main]

    // --- folder lists of the current scan settings [main] (uScanFolders.h)
    TFolderChoice FolderChoice(bool AMultiSelect) override;
    TLibraryAnswer CheckChosenLibrary(const QString &APath) override;
    std::optional<QStringList> AddFolders(TFolderList AList, const QStringList &AFolders) override;
    std::optional<QStringList> AddDroppedFolders(TFolderList AList, const TDragObject &AData) override;
    void RemoveFolders(TFolderList AList, const QStringList &AFolders) override;
    void ClearFolders(TFolderList AList) override;

    // --- ending
    // [main] Stops a running scan and waits until the scan thread, its
    // processor and every file operation and undo have ended. A running file
    // operation is not cut short: it finishes its files. False when the time
    // ran out first (the threads are still tracked; call it again).
    bool Shutdown(int ATimeoutMs = -1);

    // --- results [main]: the lists change only on the main thread. The
    // lists the views show are the window's: the engine announces every
    // change of the files, the pairs and the filter (resultsAboutToUpdate,
    // resultsUpdated) for them to follow.
    const TFileList &Files() const { return FFiles; }
    const TFilePairs &Pairs() const { return FPairs; }
    // [main] Applies the filter to the files' hidden flags by the current
    // view's rule and announces it (an ruFilter update); with ADoNotify
    // resultsChanged too.
    void UpdateFilter(bool ADoNotify);
    // [main] The condition the results are filtered by while it is active
    // (all criteria off until the settings are loaded). Whoever changes it
    // calls UpdateFilter, or SetFilterActive.
    TSearchFilterCondition &SearchFilter() { return FSearchFilter; }
    // [main] Switches the filter on or off and applies it, announcing the
    // changed results.
    void SetFilterActive(bool AActive);
    // Changes with every announced update of the results, which
    // resultsAboutToUpdate comes before and resultsUpdated (carrying the new
    // value) after. Any thread.
    quint64 ResultsGeneration() const { return FResultsGeneration.load(); }
    TSelectionInfo SelectionInfo();
    // [main] The view the results are shown in: its rule decides which
    // files the filter hides (UpdateFilter).
    TCurrentView CurrentView() const { return FCurrentView; }
    void SetCurrentView(TCurrentView AView);
    // Replaces the result files and pairs as grouping leaves them (each
    // original followed by its duplicates; pairs are (original, duplicate)),
    // announced as new results; the views' lists stay empty until the next
    // UpdateFilter. For tests and for restoring a result set; [main].
    void SetResults(TFileList AFiles, TFilePairs APairs);

    // --- automatic selection [main]
    void AutoSelect(TAutoSelectMode AMode, bool ASafe, bool ACumulative);
    void AutoFixSelection();

    // --- file operations and undo [main]
    // Each starts its run on a thread of its own and returns at once. Only
    // one runs at a time, never during a scan: a refused request is logged,
    // changes nothing and says why.
    TStartResult MoveSelected(const QString &ADestFolder);
    TStartResult LinkSelected(TLinkType ALinkType);
    TStartResult DeleteSelected(bool ADeletePermanently);
    TStartResult RemoveSelected();
    TStartResult RemoveResolved();
    TStartResult UndoLastAction();
    // One file, whether checked or not (the preview's own move, delete and
    // move to the Trash): the same run as the operations above, on that file
    // alone; a run that changed it goes onto the undo stack, except a
    // permanent deletion. Other operations do nothing.
    TStartResult ProcessFile(TOperation AOperation, const IFilePtr &AFile, const QString &AFolder = {});
    QString LastActionDescription(); // [any]
    // [main] The answer to an operationQuestion: whether the files the Trash
    // cannot take may be deleted permanently instead ("Yes"). A run that uses
    // the Trash (move to the Trash, replacement by a link) looks at the Trash
    // of its files first; when it cannot take some, the run ends having
    // touched nothing and waits, holding the operation slot, until this
    // answer starts it again. Nobody listening to the question counts as
    // "No": those files are kept. An answer naming another run, or given
    // twice, changes nothing (logged).
    void AnswerOperationQuestion(quint64 ARun, bool AYes);
    // [any] Pushes an entry onto the undo stack and announces that undo is
    // available (used by actions outside the engine, e.g. the preview's own
    // delete).
    void PushUndo(TUndoEntry AEntry);
    // [any] True from the start of a file operation or undo until just before
    // its final progress message (sent by the run's finish step on the main
    // thread), so that the message's receivers may start the next one; also
    // while a run waits for the answer to its question.
    bool IsOperationRunning() const { return FOperationRunning.load(); }
    // [main] Waits until no operation or undo job is left, running their
    // finish steps here; false when the time ran out first. A run whose
    // finish asks its question and gets the answer at once (a receiver
    // connected directly) is waited for too; one waiting for a queued answer
    // is not.
    bool WaitForOperation(int ATimeoutMs = -1);
    // [any] Asks a running file operation or undo to stop: it finishes the
    // file in hand, keeps the undo records of what it did, says in the log
    // how far it came, and ends. Nothing happens when none runs.
    void StopOperation();

    // --- matching helpers shared by the scanners
    static void RemoveSingles(TImageDataList &AList);

    // The scan's data lock (statistics) and statistics.
    QMutex &DataLock() { return FDataLock; }
    TScanStatistics &Statistics() { return FStatistics; }

    // [any] Counts a file (or folder) the scan could not read, or an image
    // file left out for its name, for the summary; the log line is the
    // caller's.
    void CountUnreadable(bool AFolder) override;
    void CountInvalidName() override;
    void PhotosLibraryDetected() override; // [any]
    // [any] The coefficient count of the current (or last) scan's
    // signatures: chosen at each start from the analysis image size, kept
    // for sizes without a count of their own.
    int CoefficientCount() const override { return FCoefficientCount.load(); }

private:
    friend class TScanEngineTest;
    friend class TOperationRunner;

    void SetStatus(TScannerStatus AStatus);
    void ResetStatistics(bool ARestartStopWatch);
    void CleanupScanData();

    TStartResult ValidateSettings(const TStartOptions &AOptions, bool AGivenFiles);
    void DoScan();
    void GetItemsToProcess(const QString &AFolder);
    void AddToQueue(const IFilePtr &AFile);
    // The scan pipeline's helpers (uScanEngine.Scan.cpp).
    struct TScanRun;
    using TScanRunPtr = std::shared_ptr<TScanRun>;
    void RunScanThread(TScanRunPtr ARun);
    void FinishScan(const TScanRunPtr &ARun); // [main] the scan job's finish step
    void QueueFragmentSource();
    void CollectFromFolders();
    void CollectFromList();
    bool QueueFile(const IFilePtr &AFile);
    void ProcessAndMatch(qint32 ATotal);
    bool WaitForProcessor(TScanRun &ARun);
    bool ProcessOneItem(TScanRun &ARun);
    void ReportUnfinished(TScanRun &ARun);
    void CompleteScan(TScanRun &ARun, qint32 ATotal);
    TFileStats FileStatsOf(const TFileList &AFiles); // [any] over lists the caller owns

    TStartResult ProcessSelected(TOperation AOperation, const QString &AFolder = {});
    void TakeFilesToActOn(TOperationParams &AParams) const; // [main]
    QString FindFilesWithoutTrash(TOperationParams &AParams); // [worker] the run's own thread
    void ParkRun(TOperationParams AParams, const QString &AQuestion); // [main] a run's finish step
    void DropWaitingRun(); // [main]
    void UndoNotify();
    void PushUndoSteps(TUndoSteps ASteps);

    // Every change of the files, the pairs or the filter runs inside this
    // (main thread): resultsAboutToUpdate before, the new generation and
    // resultsUpdated after, also when the change fails, so whoever keeps
    // the views' lists never stays mid-change. AChange fills in the update
    // (Kind is AKind unless it says otherwise).
    template <class F>
    void AnnounceUpdate(TResultsUpdate::TKind AKind, F AChange)
    {
        TResultsUpdate update;
        update.Kind = AKind;
        update.View = FCurrentView;
        Q_EMIT FEvents->resultsAboutToUpdate(AKind);
        try {
            AChange(update);
        } catch (...) {
            // Whatever changed is not known: the lists are built whole.
            update.ListedPairs = nullptr;
            if (update.Kind == TResultsUpdate::ruTakenOut)
                update.Kind = TResultsUpdate::ruFilter;
            EndUpdate(update);
            throw;
        }
        EndUpdate(update);
    }
    void EndUpdate(TResultsUpdate &AUpdate);
    // [main] AFiles were taken out of the results (marked removed) and
    // nothing else changed (the finish of an operation that only removed
    // files from the results): announced as such while the grid is the
    // current view, whose list loses their pairs alone; as UpdateFilter(false)
    // otherwise.
    void TakeOutRemoved(const std::vector<const IFile *> &AFiles);

    TSortedStringList &FolderListOf(TFolderList AList);

    // First, so it goes last: every thread that emits has ended by then.
    const std::unique_ptr<TScanEngineEvents> FEvents;
    TScannerStatus FPrevStatus = ssIdle; // the status a pause ended; under FStateLock
    std::atomic<TScannerStatus> FStatus{ssIdle};
    bool FScanningMaster = false;
    QMutex FDataLock;
    QMutex FProcessedLock;
    TImageDataList FProcessed;
    TScanStatistics FStatistics;
    qint32 FExactMatch = 0;
    qint32 FSimalar = 0;
    qint64 FFreeUpSpace = 0;
    QElapsedTimer FStopWatch;
    qint32 FProgress = 0;
    TCurrentView FCurrentView = cvUnknown;
    std::map<TScanMode, TScannerInfo> FScanners;
    std::mutex FScannerLock; // the scanners' instances, made on first use by whichever thread asks first
    TScanMode FCurrentScanMode = smStandard;
    TFileList FFiles;
    TFilePairs FPairs;
    TSearchFilterCondition FSearchFilter;
    QMutex FQueueLock;
    TImageDataList FQueue;
    QMutex FUndoLock;
    std::vector<TUndoSteps> FUndo;
    QStringList FFilesToScan;

    // A run waiting for the answer to its question (main thread only).
    std::shared_ptr<TOperationParams> FWaiting;
    TOperationQuestion FWaitingQuestion;
    quint64 FLastRun = 0;
    TScanRunPtr FRun;                // the scan thread's run; replaced only between scans
    int FStallTimeoutMs = 30001;     // no progress for this long while running: give up
    std::atomic<qint32> FValidFileCount{0};
    std::atomic<bool> FOperationRunning{false};
    std::atomic<bool> FOperationStop{false};
    std::atomic<bool> FScanRunning{false};
    // The user stopped the current or last scan before it finished.
    std::atomic<bool> FScanStopped{false};
    std::atomic<quint64> FScanGeneration{0};
    std::atomic<quint64> FResultsGeneration{0};
    // Atomic: a worker of a processor given up as stalled may still read it
    // when the next scan starts.
    std::atomic<int> FCoefficientCount{DefaultWaveletCoefficientCount};

    // Status changes and the processor's end wake the threads waiting on
    // them (CheckPaused, the scan thread waiting for its processor).
    std::mutex FStateLock;
    std::condition_variable FStateChanged;
    quint64 FScanJob = 0; // the last scan's job (main thread only)
    // Last, so they are destroyed first: every thread has ended before the
    // state it uses goes.
    TWorkerThreads FScanThreads; // the scans' processors
    TJobs FScanJobs;             // scans
    TJobs FOperationJobs;        // file operations and undos
};

// The pool the processing stage runs its parallel loop on: a pool of its
// own, not Qt's global one, which painting uses and must never find busy
// for a whole stage (or parked while a scan is paused). Any thread.
QThreadPool &ScanThreadPool();

// Elapsed time as "hh:mm:ss"; whole days are dropped from the hours.
QString FormatElapsedTime(qint64 AMilliseconds);

// The one engine, created on first use.
TScanEngine &ScanEngine();
