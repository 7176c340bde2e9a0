// A scan from start to finish: validation, the scan thread, file collection,
// the parallel processing stage, matching and grouping through the scanner,
// and the completion with the totals.
#include "engine/uScanEngine.h"

#include "engine/uImageSelector.h"
#include "engine/uImageSignature.h"
#include "engine/uImageTypes.h"
#include "engine/uScanSettings.h"
#include "engine/uSearchFilter.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.MainThread.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uTranslationSupport.h"

#include <QFile>
#include <QSet>
#include <QThreadPool>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>

// --- state of one scan -------------------------------------------------------

// Everything one run of the scan thread shares with its processor. Workers
// of a processor that was given up keep the run alive until they end; they
// recognise that their scan is over by Closed and by the generation.
struct TScanEngine::TScanRun {
    quint64 Generation = 0;
    IScannerPtr Scanner;

    // Collection (scan thread only): each file and each folder once.
    std::set<std::pair<quint64, quint64>> SeenFiles, SeenFolders;
    QSet<QString> SeenFilePaths, SeenFolderPaths; // entries that cannot be looked up on disk

    // Processing.
    std::atomic<bool> Stalled{false};
    std::atomic<bool> Closed{false};        // set under the processed lock: no more appends
    std::atomic<bool> ProcessorDone{false}; // set under the engine's state lock
    QMutex InFlightLock;
    std::multiset<QString> InFlight; // files a worker has taken but not finished

    // The run's results, grouped and sorted by the scan thread; the scan's
    // finish step adopts them on the main thread, which alone reads the
    // engine's lists.
    TFileList Files;
    TFilePairs Pairs;
    bool Grouped = false; // grouping ran to its end: the views' lists are rebuilt
};

namespace {

// Device and inode of a path (links followed), so that a file or folder
// reached under a second name is recognised.
bool FileKey(const QString &APath, std::pair<quint64, quint64> &AKey)
{
    struct stat st {};
    if (::stat(QFile::encodeName(ToSystemPath(APath)).constData(), &st) != 0)
        return false;
    AKey = {quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}

// True the first time a path's file (or folder) is met in this run.
bool FirstVisit(const QString &APath, std::set<std::pair<quint64, quint64>> &AKeys, QSet<QString> &APaths)
{
    std::pair<quint64, quint64> key;
    if (FileKey(APath, key))
        return AKeys.insert(key).second;
    const QString normal = NormalizePath(APath);
    if (APaths.contains(normal))
        return false;
    APaths.insert(normal);
    return true;
}

bool IsStopped(TScannerStatus AStatus) { return AStatus == ssCanceled || AStatus == ssFinished; }

// The processor's own pool. Qt's painting splits large fills over the
// application's global pool and waits for them; the processor keeps its
// threads busy for a whole stage (and parked while paused), so on the global
// pool it would freeze every such paint of the window until it let go.
Q_GLOBAL_STATIC(QThreadPool, ScanPool)

// A parallel loop of ACount iterations on the scan pool. ABody returns false
// to break the loop: iterations already running finish, no new ones start.
// Returns when every started iteration has ended.
void ParallelFor(int ACount, const std::function<bool()> &ABody)
{
    if (ACount <= 0)
        return;
    QThreadPool *pool = ScanPool();
    const int workers = std::max(1, std::min(ACount, pool->maxThreadCount()));
    struct TShared {
        std::atomic<int> Next{0};
        std::atomic<bool> Broken{false};
        std::mutex Lock;
        std::condition_variable Done;
        int Running = 0;
    };
    auto shared = std::make_shared<TShared>();
    shared->Running = workers;
    // The pool hands its tasks over out of ThreadSanitizer's sight; the key
    // must not be read from the task itself before taking over.
    static const char handOff = 0;
    for (int w = 0; w < workers; ++w) {
        QRunnable *task = QRunnable::create([shared, ACount, ABody] {
            TakeOverFromThread(&handOff);
            while (!shared->Broken.load() && shared->Next.fetch_add(1) < ACount) {
                if (!ABody())
                    shared->Broken = true;
            }
            std::lock_guard lock(shared->Lock);
            if (--shared->Running == 0)
                shared->Done.notify_all();
        });
        HandOverToThread(&handOff);
        pool->start(task);
    }
    std::unique_lock lock(shared->Lock);
    shared->Done.wait(lock, [&] { return shared->Running == 0; });
}

template <typename T, typename Compare, typename Tie>
void SortWith(std::vector<T> &AList, Compare ACompare, Tie ATie)
{
    // Equal elements keep a fixed order, so the same files give the same
    // result lists on every run whatever order the workers finished in.
    std::stable_sort(AList.begin(), AList.end(), [&](const T &a, const T &b) {
        const int c = ACompare(a, b);
        return c != 0 ? c < 0 : ATie(a, b);
    });
}

} // namespace

QThreadPool &ScanThreadPool() { return *ScanPool(); }

// --- start -------------------------------------------------------------------

TStartResult TScanEngine::Start(const QStringList &AFiles, const TStartOptions &AOptions)
{
    if (FScanRunning.load()) {
        // The previous scan thread is still ending (a stop was just given):
        // its completion would free this scan's queue.
        const bool ending = IsStopped(Status());
        if (!ending || !WaitForScan(10000)) {
            WriteLog(QStringLiteral("Scan not started: the previous scan has not ended yet"), ltWarning);
            if (!ending)
                return {TStartRefusal::srScanRunning,
                        QStringLiteral("A scan is already running. Please wait until it has finished or stop it.")};
            return {TStartRefusal::srPreviousScanEnding,
                    QStringLiteral("The previous scan is still ending. Please try again in a moment.")};
        }
    }
    if (IsOperationRunning()) {
        // The clean-up would empty the undo stack and the result lists under
        // the running file operation.
        WriteLog(QStringLiteral("Scan not started: a file operation is still running"), ltWarning);
        return {TStartRefusal::srOperationRunning,
                QStringLiteral("A scan cannot start while files are being processed. Please wait until the file "
                               "operation has finished.")};
    }
    if (TStartResult refused = ValidateSettings(AOptions, !AFiles.isEmpty()); !refused.Started())
        return refused;
    IScannerPtr scanner = CurrentScannerPtr();
    TScanSettings &settings = scanner->GetScannerSettings();
    WriteLog(QStringLiteral("Starting scan: ") + scanner->GetName());
    FCoefficientCount = WaveletCoefficientCountForImageSize(settings.ImageSize, FCoefficientCount.load());
    SetStatus(ssScanning);
    // Workers of an abandoned processor must not touch this scan's lists.
    const quint64 generation = ++FScanGeneration;
    try {
        CleanupScanData();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to cleanup scanner data"), e);
    }
    FFilesToScan = AFiles;
    ResetStatistics(true);
    FValidFileCount = 0;
    FScanStopped = false;
    try {
        scanner->PrepareScan();
        // Every scan starts unfiltered; switching rebuilds the now empty
        // filtered lists.
        SetFilterActive(false);
        auto run = std::make_shared<TScanRun>();
        run->Generation = generation;
        run->Scanner = scanner;
        FRun = run;
        FScanRunning = true;
        FScanJob = FScanJobs.Start(
            QStringLiteral("Scan"), [this, run](TJobControl &) { RunScanThread(run); },
            [this, run](TJobEnd) { FinishScan(run); });
    } catch (...) {
        FScanRunning = false;
        SetStatusText(Translate(QStringLiteral("Scan finished")));
        SetStatus(ssFinished);
        throw;
    }
    return {};
}

// The rules in the order the user meets them: the first that fails is the
// one reported.
TStartResult TScanEngine::ValidateSettings(const TStartOptions &AOptions, bool AGivenFiles)
{
    const TScanSettings &s = CurrentScanner().GetScannerSettings();
    auto fail = [](const QString &text) { return TStartResult{TStartRefusal::srInvalidSettings, text}; };
    if (s.MinFileSize >= 0 && s.MaxFileSize >= 0 && s.MaxFileSize < s.MinFileSize)
        return fail(QStringLiteral("Maximum file size must be greater than or equal to the minimum file size. "
                                   "Please correct values in search filter."));
    // A given list of files (an imported scan) needs no folders to walk;
    // only a folder comparison still needs its include folders, which say
    // which side of the comparison each file is on.
    if (s.IncludeList.IsEmpty() && (!AGivenFiles || FCurrentScanMode == smFolderComparison))
        return fail(QStringLiteral("Please add the folders you want to scan to the Include to Scan area and try again."));
    if (FCurrentScanMode == smFragmentSearch && s.SourceImageFileName.isEmpty())
        return fail(QStringLiteral("Please choose the source image you want to search and try again."));
    // Without a marked region there is nothing to look for: the search
    // would run with an empty window over images decoded at their own size.
    if (FCurrentScanMode == smFragmentSearch && !IsSearchableSelection(TSelectorData::FromString(s.RawSettings)))
        return fail(QStringLiteral("Please mark the region of the source image you want to search for and try again."));
    // Nobody confirming means no scan: the safe answer to a risky setting.
    if (s.SimilarityThreshold < 50 && !AOptions.LowThresholdConfirmed)
        return {TStartRefusal::srNeedsConfirmation,
                QStringLiteral("Setting the similarity threshold below 50% broadens the search to the point where you "
                               "could be getting too many false matches.")};
    return {};
}

bool TScanEngine::WaitForScan(int ATimeoutMs)
{
    if (!FScanJobs.Wait(FScanJob, ATimeoutMs))
        return false;
    // Joins the processor the scan thread waited for.
    FScanThreads.ReapFinished();
    return true;
}

// --- the scan thread ---------------------------------------------------------

void TScanEngine::RunScanThread(TScanRunPtr) { DoScan(); }

// The main thread, once the scan thread has ended. Whatever happened, the
// scan ends finished - or stopped, when the user stopped it - and only after
// its results are in place: a receiver of ssFinished reads them at once.
void TScanEngine::FinishScan(const TScanRunPtr &ARun)
{
    try {
        // The lists were emptied when the scan started; a result set put in
        // meanwhile gives way.
        for (const IFilePtr &f : FFiles)
            BreakFileLinks(f);
        FFiles = std::move(ARun->Files);
        FPairs = std::move(ARun->Pairs);
        if (ARun->Grouped)
            UpdateFilter(true);
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to show the results of the scan"), e);
    }
    SetStatusText(Translate(FScanStopped.load() ? QStringLiteral("Scan stopped") : QStringLiteral("Scan finished")));
    SetStatus(ssFinished);
    FScanRunning = false;
}

void TScanEngine::DoScan()
{
    try {
        if (FFilesToScan.isEmpty())
            CollectFromFolders();
        else
            CollectFromList();
        qint32 total;
        {
            QMutexLocker lock(&FQueueLock);
            total = qint32(FQueue.size());
        }
        ProcessAndMatch(total);
        CompleteScan(*FRun, total);
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Scan process failed with error"), e);
    } catch (...) {
        WriteLogException(QStringLiteral("Scan process failed with error"), std::runtime_error("unknown exception"));
    }
}

// --- collection --------------------------------------------------------------

void TScanEngine::QueueFragmentSource()
{
    if (FCurrentScanMode != smFragmentSearch)
        return;
    IScanner &scanner = *FRun->Scanner;
    IFilePtr source = scanner.CreateFileObject(scanner.GetScannerSettings().SourceImageFileName);
    source->SetMaster(true);
    QueueFile(source);
}

void TScanEngine::CollectFromFolders()
{
    WriteLog(QStringLiteral("Scanning folders"));
    QueueFragmentSource();
    const TScanSettings &s = FRun->Scanner->GetScannerSettings();
    const QStringList include = s.IncludeList.Items();
    const QStringList targets = s.TargetList.Items();
    FScanningMaster = true;
    try {
        for (const QString &folder : include) {
            if (CheckPaused() == ssCanceled)
                break;
            GetItemsToProcess(folder);
        }
    } catch (...) {
        FScanningMaster = false;
        throw;
    }
    FScanningMaster = false;
    for (const QString &folder : targets) {
        if (CheckPaused() == ssCanceled)
            break;
        GetItemsToProcess(folder);
    }
}

void TScanEngine::CollectFromList()
{
    WriteLog(QStringLiteral("Scanning file list"));
    QueueFragmentSource();
    IScanner &scanner = *FRun->Scanner;
    const QStringList include = scanner.GetScannerSettings().IncludeList.Items();
    for (const QString &path : std::as_const(FFilesToScan)) {
        if (CheckPaused() == ssCanceled)
            break;
        if (!IsSupportedImageFile(path))
            continue;
        if (!scanner.FileExists(path)) {
            WriteLog(QStringLiteral("File skipped (missing): ") + ToDisplayPath(path), ltWarning);
            CountUnreadable(false);
            continue;
        }
        IFilePtr file = scanner.CreateFileObject(path);
        if (FCurrentScanMode == smFolderComparison) {
            // The source side of a comparison: below one of the include folders.
            const bool master = std::any_of(include.begin(), include.end(), [&](const QString &folder) {
                return IsSubPath(ToSystemPath(path), ToSystemPath(folder));
            });
            file->SetMaster(master);
        }
        QueueFile(file);
    }
}

void TScanEngine::GetItemsToProcess(const QString &AFolder)
{
    const QString p = ToDisplayPath(AFolder);
    // A folder reached twice (a link back up the tree, a folder listed twice
    // under two names) would queue its files twice or never end.
    if (!FirstVisit(AFolder, FRun->SeenFolders, FRun->SeenFolderPaths)) {
        WriteLog(QStringLiteral("Folder skipped (already scanned): ") + p, ltWarning);
        return;
    }
    WriteLog(QStringLiteral("Scanning ") + p);
    {
        QMutexLocker lock(&FDataLock);
        FStatistics.StatusText = Translate(QStringLiteral("Scanning")) + QLatin1Char(' ') + p;
        FStatistics.CurrentPath = p;
        FStatistics.CurrentFile.reset();
    }
    IScanner &scanner = *FRun->Scanner;
    scanner.GetFiles(AFolder, [this](const IFilePtr &file) { AddToQueue(file); });
    if (!scanner.GetScannerSettings().ScanSubfolders)
        return;
    const QStringList subfolders = scanner.GetFolders(AFolder);
    for (const QString &sub : subfolders) {
        if (CheckPaused() == ssCanceled)
            return;
        GetItemsToProcess(sub);
    }
}

void TScanEngine::AddToQueue(const IFilePtr &AFile)
{
    AFile->SetMaster(FScanningMaster && FCurrentScanMode == smFolderComparison);
    QueueFile(AFile);
}

// Queues a file unless the scan already holds it under this or another name
// (a hard link, a folder reached twice, a target folder inside an include
// folder): a file must never be compared with itself.
bool TScanEngine::QueueFile(const IFilePtr &AFile)
{
    if (!FirstVisit(AFile->GetFileName(), FRun->SeenFiles, FRun->SeenFilePaths)) {
        WriteLog(QStringLiteral("File skipped (second name of a queued file): ") + ToDisplayPath(AFile->GetFileName()));
        return false;
    }
    {
        QMutexLocker lock(&FQueueLock);
        if (FScanGeneration.load() != FRun->Generation)
            return false;
        FQueue.push_back(std::make_unique<TImageData>(AFile));
    }
    QMutexLocker lock(&FDataLock);
    ++FStatistics.Total;
    return true;
}

// --- processing --------------------------------------------------------------

void TScanEngine::ProcessAndMatch(qint32 ATotal)
{
    TScanRun &run = *FRun;
    IScanner &scanner = *run.Scanner;
    const TScanSettings &settings = scanner.GetScannerSettings();
    BuildBlurKernel(settings.Accuracy);
    if (CheckPaused() == ssCanceled)
        return;
    SetStatus(ssProcessing);
    WriteLog(QStringLiteral("Processing a total of %1 files").arg(ATotal));
    run.Stalled = false;

    // The processor stays tracked even when given up below: the engine
    // waits for it before it goes.
    TScanRunPtr keep = FRun;
    FScanThreads.Start([this, keep, ATotal] {
        ParallelFor(ATotal, [this, keep] { return ProcessOneItem(*keep); });
        {
            std::lock_guard lock(FStateLock);
            keep->ProcessorDone = true;
        }
        FStateChanged.notify_all();
    });
    // Done: the processor's thread ends at once and is joined with the scan.
    if (!WaitForProcessor(run)) {
        WriteLog(QStringLiteral("Processor thread NOT finished!"));
        // Stopped: the items in flight still read the scan's settings, which
        // the user may change as soon as the scan has ended; they end with
        // their current file. One that hangs (a stalled read) is given up
        // after the stall time like a stalled processor.
        if (!run.Stalled) {
            std::unique_lock lock(FStateLock);
            FStateChanged.wait_for(lock, std::chrono::milliseconds(FStallTimeoutMs),
                                   [&] { return run.ProcessorDone.load(); });
        }
    }
    if (run.Stalled)
        ReportUnfinished(run);

    TImageDataList &list = FProcessed; // the processor is finished or closed out
    WriteLog(QStringLiteral("Total files to analyze: %1").arg(list.size()));
    CheckPaused();
    SortWith(list, [](const TImageDataPtr &a, const TImageDataPtr &b) { return CompareProcessedImages(*a, *b); },
             [](const TImageDataPtr &a, const TImageDataPtr &b) {
                 return a->File()->GetFileName() < b->File()->GetFileName();
             });
    WriteLog(QStringLiteral("Preliminary sorting done"));
    if (CheckPaused() != ssCanceled) {
        ResetStatistics(false);
        SetStatus(ssMatching);
    }
    {
        QMutexLocker lock(&FDataLock);
        FStatistics.Total = qint32(list.size());
    }
    WriteLog(QStringLiteral("Starting search for duplicates..."));
    scanner.FindMatches(list, FDataLock, FStatistics);

    ResetStatistics(false);
    if (CheckPaused() != ssCanceled)
        SetStatus(ssGrouping);
    WriteLog(QStringLiteral("Total valid files: %1").arg(list.size()));
    FValidFileCount = qint32(list.size());
    {
        QMutexLocker lock(&FDataLock);
        FStatistics.Total = qint32(list.size());
        FStatistics.Current = 0;
        FFreeUpSpace = 0;
    }
    WriteLog(QStringLiteral("Grouping results..."));
    scanner.CreateGroups(list, run.Files, run.Pairs, FStatistics, FDataLock);

    for (const IFilePtr &f : run.Files) {
        for (const auto &entry : f->GetSimilarImages().ToArray()) {
            if (entry.first->GetOriginal())
                continue;
            entry.first->SetOriginal(f);
            WriteLog(QStringLiteral("Fixup tree links for ") + entry.first->GetFileName());
        }
    }
    WriteLog(QStringLiteral("Sorting results (pairs)..."));
    SortWith(run.Pairs, CompareResultPairs, [](const TFilePair &, const TFilePair &) { return false; });
    WriteLog(QStringLiteral("Sorting results (files)..."));
    SortWith(run.Files, CompareResultFiles, [](const IFilePtr &, const IFilePtr &) { return false; });
    run.Grouped = true;
}

// Waits for the processor. True when it finished; false when the scan was
// cancelled or the processor made no progress for the stall time of running
// (paused time does not count). Either way no worker appends afterwards.
bool TScanEngine::WaitForProcessor(TScanRun &ARun)
{
    // Wakes only when the processor ends, the status changes (cancel, pause,
    // resume) or the stall time is up: the workers get every core.
    QElapsedTimer watch;
    watch.start();
    qint32 last = 0;
    {
        std::unique_lock lock(FStateLock);
        for (;;) {
            if (ARun.ProcessorDone.load() || FStatus.load() == ssCanceled)
                break;
            if (FStatus.load() == ssPaused) {
                // Time spent paused never counts towards a stall.
                FStateChanged.wait(lock, [&] { return ARun.ProcessorDone.load() || FStatus.load() != ssPaused; });
                watch.restart();
                continue;
            }
            const qint64 left = FStallTimeoutMs - watch.elapsed();
            if (left > 0) {
                FStateChanged.wait_for(lock, std::chrono::milliseconds(left));
                continue;
            }
            lock.unlock();
            qint32 current;
            {
                QMutexLocker data(&FDataLock);
                current = FStatistics.Current;
            }
            lock.lock();
            if (current == last) {
                ARun.Stalled = true;
                break;
            }
            last = current;
            watch.restart();
        }
    }
    QMutexLocker lock(&FProcessedLock);
    ARun.Closed = true;
    return ARun.ProcessorDone.load();
}

// One iteration of the processor's loop: the last queued item. False
// breaks the loop (stalled, cancelled or finished).
bool TScanEngine::ProcessOneItem(TScanRun &ARun)
{
    TImageDataPtr item;
    {
        QMutexLocker lock(&FQueueLock);
        if (ARun.Closed || FScanGeneration.load() != ARun.Generation || FQueue.empty())
            return true;
        item = std::move(FQueue.back());
        FQueue.pop_back();
    }
    const IFilePtr file = item->File();
    QString p;
    bool goOn = true;
    try {
        p = ToDisplayPath(file->GetFileName());
        {
            QMutexLocker lock(&ARun.InFlightLock);
            ARun.InFlight.insert(p);
        }
        WriteLog(QStringLiteral("Processing ") + p);
        CheckPaused();
        if (ARun.Stalled || IsStopped(Status())) {
            file->SetValid(false);
            goOn = false;
        } else {
            file->SetValid(ARun.Scanner->ProcessImage(*item));
        }
        try {
            QMutexLocker lock(&FDataLock);
            ++FStatistics.Current;
            FStatistics.StatusText =
                Translate(QStringLiteral("Processing (%1 of %2):")).arg(FStatistics.Current).arg(FStatistics.Total) +
                QLatin1Char(' ') + p;
            if (file->GetValid()) {
                FStatistics.CurrentPath = file->GetFileName();
                FStatistics.CurrentFile = file;
            }
        } catch (const std::exception &e) {
            WriteLogException(QStringLiteral("Failed to update statistics during data initialization for file ") + p, e);
        }
        // Check and append under one lock: once the scan thread has closed
        // the run (finished, cancelled, stalled) nothing more is added.
        QMutexLocker lock(&FProcessedLock);
        if (file->GetValid() && !ARun.Stalled && !ARun.Closed && !IsStopped(Status()) &&
            FScanGeneration.load() == ARun.Generation)
            FProcessed.push_back(std::move(item));
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to initialize data for file ") + p, e);
    } catch (...) {
        WriteLogException(QStringLiteral("Failed to initialize data for file ") + p,
                          std::runtime_error("unknown exception"));
    }
    QMutexLocker lock(&ARun.InFlightLock);
    if (auto found = ARun.InFlight.find(p); found != ARun.InFlight.end())
        ARun.InFlight.erase(found);
    return goOn;
}

// A stalled processor is given up: say which files the result lacks, so a
// scan that looks complete is not silently missing them.
void TScanEngine::ReportUnfinished(TScanRun &ARun)
{
    QStringList missing;
    {
        QMutexLocker lock(&ARun.InFlightLock);
        for (const QString &p : ARun.InFlight)
            missing << p;
    }
    {
        QMutexLocker lock(&FQueueLock);
        for (const TImageDataPtr &item : FQueue)
            missing << ToDisplayPath(item->File()->GetFileName());
    }
    WriteLog(QStringLiteral("Processing stalled: %1 files were not analyzed").arg(missing.size()), ltWarning);
    for (const QString &p : std::as_const(missing))
        WriteLog(QStringLiteral("File not analyzed (processing stalled): ") + p, ltWarning);
}

// --- completion --------------------------------------------------------------

// The totals of the run's results; the status becomes finished in the
// scan's finish step, once the results are the engine's.
void TScanEngine::CompleteScan(TScanRun &ARun, qint32 ATotal)
{
    {
        QMutexLocker lock(&FQueueLock);
        FQueue.clear();
    }
    {
        QMutexLocker lock(&FProcessedLock);
        FProcessed.clear();
    }
    {
        QMutexLocker lock(&FDataLock);
        FStatistics.Total = ATotal;
    }
    const TFileStats stats = FileStatsOf(ARun.Files);
    qint32 duplicates;
    {
        QMutexLocker lock(&FDataLock);
        FExactMatch = stats.ExactMatches;
        FSimalar = stats.SimilarFiles;
        FStatistics.Duplicates = duplicates = stats.ExactMatches + stats.SimilarFiles;
        FFreeUpSpace = stats.FreeUpSpace;
    }
    if (stats.InvalidNames > 0)
        WriteLog(QStringLiteral("Files skipped because their names are not valid UTF-8: %1").arg(stats.InvalidNames),
                 ltWarning);
    if (stats.UnreadableFiles > 0 || stats.UnreadableFolders > 0)
        WriteLog(QStringLiteral("Files that could not be read: %1, folders that could not be read: %2")
                     .arg(stats.UnreadableFiles)
                     .arg(stats.UnreadableFolders),
                 ltWarning);
    WriteLog(QStringLiteral("%1 duplicates found (%2 exact + %3 similar), free up space = %4")
                 .arg(duplicates)
                 .arg(stats.ExactMatches)
                 .arg(stats.SimilarFiles)
                 .arg(stats.FreeUpSpace));
}
