#pragma once
// The single scan engine: scanner registry, scan state machine, the lists of
// one scan, live statistics, result lists, automatic selection, file
// operations with undo and the folder lists of the scan settings.
//
// The class is implemented across several sources, one per concern:
//   uScanEngine.cpp            registry, status, pause/stop, statistics, clean-up
//   uScanEngine.Scan.cpp       start, validation, collection, processing, completion
//   uScanEngine.Results.cpp    filtered lists, export data, selection info, view
//   uScanEngine.AutoSelect.cpp automatic selection
//   uScanEngine.Operations.cpp file operations and undo
//   uScanEngine.Folders.cpp    folder messages and folder lists

#include "engine/uAppMessages.h"
#include "engine/uScanTypes.h"
#include "engine/uScanner.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRecursiveMutex>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QThreadPool;

class TScanSettings;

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

// Answers a question of the confirmation kind (threshold below 50 %): true
// for "Continue". The engine cannot show dialogs; the user interface installs
// a handler that asks. Without a handler the answer is "Cancel", the safe
// default: nobody confirmed the risky setting.
using TConfirmHandler = std::function<bool(const QString &AText)>;


class TScanEngine {
public:
    TScanEngine();
    ~TScanEngine();
    TScanEngine(const TScanEngine &) = delete;
    TScanEngine &operator=(const TScanEngine &) = delete;

    // --- registry and mode
    void AddScanner(TScanMode AMode, TScannerClass AClass);
    bool IsAvailableScanMode(TScanMode AMode) const;
    IScanner &CurrentScanner();
    IScannerPtr CurrentScannerPtr();
    TScanMode ScanMode() const { return FCurrentScanMode; }
    void SetScanMode(TScanMode AMode);

    // --- status and control
    TScannerStatus Status() const { return FStatus.load(); }
    void SetStatusText(const QString &AText);
    void Pause();
    void Resume();
    void Stop();
    TScannerStatus CheckPaused();
    TProgressInfo CurrentProgress();
    TFileStats FileStats();

    // --- a scan
    // Validates and starts a scan over the folders of the current settings,
    // or over the given paths (an imported scan).
    void Start(const QStringList &AFiles = {});
    // Blocks until the scan thread has ended (tests, headless tools). Keeps
    // delivering main-thread messages while it waits.
    bool WaitForScan(int ATimeoutMs = -1);
    void SetConfirmHandler(TConfirmHandler AHandler) { FConfirm = std::move(AHandler); }
    // Images of the last scan that could be analysed ("Total valid files").
    qint32 ValidFileCount() const { return FValidFileCount.load(); }
    void OptimizeFolders(QStringList &AFolders);

    // --- results
    const TFileList &Files() const { return FFiles; }
    const TFilePairs &Pairs() const { return FPairs; }
    const TFilePairs &FilteredPairs() const { return FFilteredPairs; }
    const TFileList &FilteredTree() const { return FFilteredTree; }
    const TFileList &FilteredMultiView() const { return FFilteredMultiView; }
    // Rebuilds the current view's list (on the main thread; a worker waits
    // for it) and, with ADoNotify, announces TResultsChangedMessage.
    void UpdateFilter(bool ADoNotify);
    // Changes with every rebuild or clearing of the filtered lists, which is
    // announced by TResultsAboutToRebuildMessage before and
    // TResultsRebuiltMessage (carrying the new value) after. Any thread.
    quint64 ResultsGeneration() const { return FResultsGeneration.load(); }
    // The views' header sorts reorder the current lists in place (main
    // thread); announced like every rebuild.
    void SortFilteredPairs(const std::function<void(TFilePairs &)> &ASort);
    void ReplaceFilteredTree(TFileList ARows);
    void GetDataForExport(TFilePairs &AData);
    TSelectionInfo SelectionInfo();
    TCurrentView CurrentView() const { return FCurrentView; }
    void SetCurrentView(TCurrentView AView);
    // Replaces the result files and pairs as grouping leaves them (each
    // original followed by its duplicates; pairs are (original, duplicate)).
    // The filtered lists are emptied until the next UpdateFilter. For tests
    // and for restoring a result set; runs on the main thread.
    void SetResults(TFileList AFiles, TFilePairs APairs);

    // --- automatic selection
    void AutoSelect(TAutoSelectMode AMode, bool ASafe, bool ACumulative);
    void AutoFixSelection();

    // --- file operations and undo
    void MoveSelected(const QString &ADestFolder);
    void LinkSelected(TLinkType ALinkType);
    void DeleteSelected(bool ADeletePermanently);
    void RemoveSelected();
    void RemoveResolved();
    void UndoLastAction();
    QString LastActionDescription();
    // Pushes an entry onto the undo stack and announces that undo is available
    // (used by actions outside the engine, e.g. the preview's own delete).
    void PushUndo(TUndoEntry AEntry);
    // True from the start of a file operation or undo until just before its
    // final progress message, so that the message's receivers may start the
    // next one. Only one runs at a time, never during a scan; a refused
    // request is logged and does nothing.
    bool IsOperationRunning() const { return FOperationRunning.load(); }
    // Blocks until no operation or undo thread is left (tests, closing the
    // window), delivering main-thread messages meanwhile. Never call it from
    // a handler of the engine's messages: the worker waits for that handler.
    bool WaitForOperation(int ATimeoutMs = -1);

    // --- matching helpers shared by the scanners
    void RemoveSingles(TImageDataList &AList);

    // The scan's data lock (statistics) and statistics, for scanners.
    QMutex &DataLock() { return FDataLock; }
    TScanStatistics &Statistics() { return FStatistics; }

private:
    friend class TScanEngineTest;
    friend class TOperationRunner;

    void SetStatus(TScannerStatus AStatus);
    void ResetStatistics(bool ARestartStopWatch);
    void CleanupScanData();

    bool ValidateSettings();
    void DoScan();
    void GetItemsToProcess(const QString &AFolder);
    void AddToQueue(const IFilePtr &AFile);
    // The scan pipeline's helpers (uScanEngine.Scan.cpp).
    struct TScanRun;
    using TScanRunPtr = std::shared_ptr<TScanRun>;
    void RunScanThread(TScanRunPtr ARun);
    void QueueFragmentSource();
    void CollectFromFolders();
    void CollectFromList();
    bool QueueFile(const IFilePtr &AFile);
    void ProcessAndMatch(qint32 ATotal);
    bool WaitForProcessor(TScanRun &ARun);
    bool ProcessOneItem(TScanRun &ARun);
    void ReportUnfinished(TScanRun &ARun);
    void CompleteScan(qint32 ATotal);

    void ProcessSelected(TOperation AOperation, const QString &AFolder = {});
    void UndoNotify();
    void PushUndoSteps(TUndoSteps ASteps);

    // Every change of the filtered lists runs inside this (main thread): the
    // announcement before, the new generation and its announcement after,
    // also when the change fails, so a view model never stays mid-reset.
    template <class F>
    void RebuildResults(F AChange)
    {
        BeginResultsRebuild();
        try {
            AChange();
        } catch (...) {
            EndResultsRebuild();
            throw;
        }
        EndResultsRebuild();
    }
    void BeginResultsRebuild();
    void EndResultsRebuild();

    void HandleFolderMessage(const TMessageBase &AMessage);
    void SubscribeListeners();
    void UnsubscribeListeners();

    TScannerStatus FPrevStatus = ssIdle;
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
    TScanMode FCurrentScanMode = smStandard;
    TFileList FFiles;
    TFilePairs FPairs;
    TFilePairs FFilteredPairs;
    TFileList FFilteredTree;
    TFileList FFilteredMultiView;
    QMutex FQueueLock;
    TImageDataList FQueue;
    QMutex FUndoLock;
    std::vector<TUndoSteps> FUndo;
    QStringList FFilesToScan;

    std::vector<quint64> FSubscriptions;
    TConfirmHandler FConfirm;
    TScanRunPtr FRun;                // the scan thread's run; replaced only between scans
    int FStallTimeoutMs = 30001;     // no progress for this long while running: give up
    std::atomic<qint32> FValidFileCount{0};
    std::atomic<bool> FOperationRunning{false};
    std::atomic<int> FOperationThreads{0};
    std::atomic<bool> FScanRunning{false};
    std::atomic<quint64> FScanGeneration{0};
    std::atomic<quint64> FResultsGeneration{0};
};

// The pool the processing stage runs its parallel loop on: a pool of its
// own, not Qt's global one, which painting uses and must never find busy
// for a whole stage (or parked while a scan is paused). Any thread.
QThreadPool &ScanThreadPool();

// Elapsed time as "hh:mm:ss"; whole days are dropped from the hours.
QString FormatElapsedTime(qint64 AMilliseconds);

// The one engine, created on first use.
TScanEngine &ScanEngine();
