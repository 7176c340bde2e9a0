// The engine object: scanner registry, status, pause and stop, statistics
// and the clean-up between scans.
#include "engine/uScanEngine.h"

#include "engine/uScanSettings.h"
#include "engine/uSearchFilter.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.MainThread.h"
#include "foundation/Common.Parallel.h"
#include "foundation/uTranslationSupport.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>

#include <stdexcept>

namespace {
[[noreturn]] void RaiseLogged(const QString &text)
{
    WriteLog(text, ltError);
    throw std::runtime_error(text.toStdString());
}
} // namespace

namespace {
// How long the end of the process waits for the engine's threads: a
// processor given up as stalled may hang in a decoder for good.
constexpr int kExitJoinTimeoutMs = 30000;

void JoinEngineThreadsAtExit() { ScanEngine().Shutdown(kExitJoinTimeoutMs); }
} // namespace

TScanEngine &ScanEngine()
{
    // Never destroyed: scanners and worker threads may still reach it while
    // the process ends. Its threads are stopped and joined at the end,
    // though, while the application object still exists (or at exit without
    // one): none is cut off in the middle of its work, and none that has
    // ended is left unjoined.
    static TScanEngine *engine = [] {
        auto *created = new TScanEngine;
        // The settings file carries the search filter the engine applies.
        InstallSearchFilterLinks(created->SearchFilter());
        qAddPostRoutine(JoinEngineThreadsAtExit);
        std::atexit(JoinEngineThreadsAtExit);
        return created;
    }();
    return *engine;
}

TScanEngine::TScanEngine() : FEvents(std::make_unique<TScanEngineEvents>())
{
    SetStatus(ssIdle);
}

static void ReleaseFiles(TFileList &files);

TScanEngine::~TScanEngine()
{
    // Every thread uses the engine until it ends: a scan is stopped, a file
    // operation finishes its files.
    Shutdown();
    // A scanner that outlives the engine (held elsewhere) works detached.
    for (auto &[mode, info] : FScanners)
        if (info.Instance)
            info.Instance->SetHost(nullptr);
    // The result set dies with the engine; its files hold each other through
    // their links and would outlive it otherwise.
    ReleaseFiles(FFiles);
    for (const TImageDataPtr &data : FProcessed)
        BreakFileLinks(data->File());
}

// --- registry ----------------------------------------------------------------

void TScanEngine::AddScanner(TScanMode AMode, TScannerClass AClass)
{
    if (FScanners.count(AMode))
        RaiseLogged(QStringLiteral("An attempt to register already existing scan mode"));
    FScanners[AMode] = TScannerInfo{std::move(AClass), nullptr};
}

bool TScanEngine::IsAvailableScanMode(TScanMode AMode) const { return FScanners.count(AMode) != 0; }

IScannerPtr TScanEngine::CurrentScannerPtr()
{
    auto found = FScanners.find(FCurrentScanMode);
    if (found == FScanners.end())
        RaiseLogged(QStringLiteral("Could not instantiate scanner module. Unknown scan mode."));
    TScannerInfo &info = found->second;
    std::lock_guard lock(FScannerLock);
    if (!info.Instance) {
        IScannerPtr instance = info.ScannerClass ? info.ScannerClass() : nullptr;
        if (!instance)
            RaiseLogged(QStringLiteral("Could not instantiate scanner module. Interface not supported."));
        instance->SetHost(this);
        info.Instance = std::move(instance);
    }
    return info.Instance;
}

IScanner &TScanEngine::CurrentScanner() { return *CurrentScannerPtr(); }

IScannerPtr TScanEngine::ModeScanner() { return IsAvailableScanMode(FCurrentScanMode) ? CurrentScannerPtr() : nullptr; }

void TScanEngine::SetScanMode(TScanMode AMode)
{
    if (AMode == FCurrentScanMode)
        return;
    Q_EMIT FEvents->scanModeChanging(csmBefore);
    FCurrentScanMode = AMode;
    Q_EMIT FEvents->scanModeChanging(csmAfter);
}

// --- status ------------------------------------------------------------------

void TScanEngine::SetStatus(TScannerStatus AStatus)
{
    {
        // Under the lock the waiters check their condition with, so no
        // change can fall between their check and their wait; announced
        // under it too, so the announcements keep the order of the changes
        // whichever threads make them.
        std::lock_guard lock(FStateLock);
        if (FStatus.exchange(AStatus) == AStatus)
            return;
        const TQueuedEmission emission;
        Q_EMIT FEvents->scanStatusChanged(AStatus);
    }
    FStateChanged.notify_all();
}

void TScanEngine::SetStatusText(const QString &AText)
{
    QMutexLocker lock(&FDataLock);
    FStatistics.StatusText = AText;
}

void TScanEngine::Pause()
{
    {
        // Decided under the lock the scan thread changes the status with: a
        // scan that finishes or is stopped just now stays finished or
        // stopped, instead of being paused for good.
        std::lock_guard lock(FStateLock);
        const TScannerStatus current = FStatus.load();
        if (current == ssPaused || current == ssFinished || current == ssCanceled)
            return;
        FPrevStatus = current;
        FStatus.store(ssPaused);
        const TQueuedEmission emission;
        Q_EMIT FEvents->scanStatusChanged(ssPaused);
    }
    FStateChanged.notify_all();
}

void TScanEngine::Resume()
{
    {
        // Only a paused scan resumes: a Stop during the pause has already
        // decided the status.
        std::lock_guard lock(FStateLock);
        if (FStatus.load() != ssPaused)
            return;
        const TScannerStatus resumed = FPrevStatus;
        FStatus.store(resumed);
        const TQueuedEmission emission;
        Q_EMIT FEvents->scanStatusChanged(resumed);
    }
    FStateChanged.notify_all();
}

void TScanEngine::Stop()
{
    if (Status() == ssFinished)
        return;
    if (FScanRunning.load())
        FScanStopped = true;
    WriteLog(QStringLiteral("Scan canceled by user"));
    SetStatusText(Translate(QStringLiteral("Stopping scan ...")));
    SetStatus(ssCanceled);
}

TScannerStatus TScanEngine::CheckPaused()
{
    if (Status() == ssPaused) {
        std::unique_lock lock(FStateLock);
        FStateChanged.wait(lock, [this] { return FStatus.load() != ssPaused; });
    }
    return Status();
}

bool TScanEngine::Shutdown(int ATimeoutMs)
{
    const TScannerStatus status = Status();
    if (FScanRunning.load() && status != ssCanceled && status != ssFinished)
        Stop();
    QElapsedTimer timer;
    timer.start();
    auto left = [&] { return ATimeoutMs < 0 ? -1 : std::max(0, ATimeoutMs - int(timer.elapsed())); };
    bool ended = WaitForScan(left());
    ended = WaitForOperation(left()) && ended;
    DropWaitingRun();
    // Last: a processor given up as stalled may still be in its image.
    ended = FScanThreads.WaitAll(left()) && ended;
    return ended;
}

// --- statistics --------------------------------------------------------------

namespace {

bool Shown(const IFile &AFile) { return !AFile.GetHiddenByFilter() && !AFile.GetRemoved(); }

// The counts of the results' files, each shown duplicate's similarity
// looked up in its original's map, file by file: the exact count, for any
// list.
TFileStats CountFileStatsByLookup(const TFileList &AFiles, TFileStats AInit)
{
    return ParallelReduce(
        int(AFiles.size()), AInit,
        [&](TFileStats &APart, int AIndex) {
            const IFilePtr &f = AFiles[size_t(AIndex)];
            if (!Shown(*f))
                return;
            ++APart.TotalFiles;
            if (!f->HasOriginal())
                return;
            const IFilePtr original = f->GetOriginal();
            if (!original)
                return;
            ++APart.Duplicates;
            APart.FreeUpSpace += f->GetFileSize();
            int similarity = 0;
            if (original->GetSimilarImages().TryGetValue(f.get(), similarity) && similarity == 100)
                ++APart.ExactMatches;
            else
                ++APart.SimilarFiles;
        },
        [](TFileStats &AInto, const TFileStats &AFrom) {
            AInto.TotalFiles += AFrom.TotalFiles;
            AInto.Duplicates += AFrom.Duplicates;
            AInto.FreeUpSpace += AFrom.FreeUpSpace;
            AInto.ExactMatches += AFrom.ExactMatches;
            AInto.SimilarFiles += AFrom.SimilarFiles;
        });
}

// The same counts from the originals' side: each file's own counts, and
// each original's map entries of the shown duplicates it is the original
// of, which carry their similarity. That needs no duplicate's lock, no
// reference to its original and no search through its map. When every
// shown duplicate was met that way (a results list holds each file once
// and the originals with it), the counts are those of the lookups; a
// duplicate whose original is not in the list, or not in its original's
// map, sends the count back to the lookups.
TFileStats CountFileStats(const TFileList &AFiles, const TFileStats &AInit)
{
    struct TPart {
        TFileStats Stats;
        qint64 Duplicates = 0; // shown files with an original
        qint64 Met = 0;        // of those, met in their original's map
        qint64 Exact = 0;      // of those, at 100 %
    };
    TPart init;
    init.Stats = AInit;
    const TPart all = ParallelReduce(
        int(AFiles.size()), init,
        [&](TPart &APart, int AIndex) {
            IFile &f = *AFiles[size_t(AIndex)];
            if (Shown(f)) {
                ++APart.Stats.TotalFiles;
                if (f.HasOriginal()) {
                    ++APart.Duplicates;
                    APart.Stats.FreeUpSpace += f.GetFileSize();
                }
            }
            for (const auto &[similar, similarity] : f.GetSimilarImages())
                if (similar->OriginalIs(&f) && Shown(*similar)) {
                    ++APart.Met;
                    APart.Exact += similarity == 100 ? 1 : 0;
                }
        },
        [](TPart &AInto, const TPart &AFrom) {
            AInto.Stats.TotalFiles += AFrom.Stats.TotalFiles;
            AInto.Stats.FreeUpSpace += AFrom.Stats.FreeUpSpace;
            AInto.Duplicates += AFrom.Duplicates;
            AInto.Met += AFrom.Met;
            AInto.Exact += AFrom.Exact;
        });
    if (all.Met != all.Duplicates)
        return CountFileStatsByLookup(AFiles, AInit);
    TFileStats stats = all.Stats;
    stats.Duplicates = qint32(all.Duplicates);
    stats.ExactMatches = qint32(all.Exact);
    stats.SimilarFiles = qint32(all.Duplicates - all.Exact);
    return stats;
}

} // namespace

QString FormatElapsedTime(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    const int hours = int((seconds / 3600) % 24); // whole days are dropped
    const int minutes = int((seconds / 60) % 60);
    const int secs = int(seconds % 60);
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

TProgressInfo TScanEngine::CurrentProgress()
{
    QMutexLocker lock(&FDataLock);
    TProgressInfo p;
    p.Total = FStatistics.Total;
    p.Current = FStatistics.Current;
    p.Duplicates = FStatistics.Duplicates;
    p.Exact = FExactMatch;
    p.Similar = FSimalar;
    p.FreeUpSpace = FFreeUpSpace;
    p.StatusText = FStatistics.StatusText;
    p.Path = FStatistics.CurrentPath;
    p.CurrentFile = FStatistics.CurrentFile;
    p.PercentDone = p.Total < 1 ? 0 : int(double(p.Current) / (double(p.Total) / 100.0));
    p.TimeElapsed = FormatElapsedTime(FStopWatch.isValid() ? FStopWatch.elapsed() : 0);
    return p;
}

TFileStats TScanEngine::FileStats() { return FileStatsOf(FFiles); }

TFileStats TScanEngine::FileStatsOf(const TFileList &AFiles)
{
    TFileStats s;
    {
        QMutexLocker lock(&FDataLock);
        s.TotalScanned = FStatistics.Total;
        s.InvalidNames = FStatistics.InvalidNames;
        s.UnreadableFiles = FStatistics.UnreadableFiles;
        s.UnreadableFolders = FStatistics.UnreadableFolders;
    }
    s.Stopped = FScanStopped.load();
    s.Analysed = FValidFileCount.load();
    // Counted on every core: it is read after every change of the results.
    return CountFileStats(AFiles, s);
}

void TScanEngine::CountUnreadable(bool AFolder)
{
    QMutexLocker lock(&FDataLock);
    ++(AFolder ? FStatistics.UnreadableFolders : FStatistics.UnreadableFiles);
}

void TScanEngine::CountInvalidName()
{
    QMutexLocker lock(&FDataLock);
    ++FStatistics.InvalidNames;
}

void TScanEngine::PhotosLibraryDetected() { Q_EMIT FEvents->photosLibraryDetected(); }

void TScanEngine::ResetStatistics(bool ARestartStopWatch)
{
    QMutexLocker lock(&FDataLock);
    FStatistics.Total = 0;
    FStatistics.Current = 0;
    FStatistics.Duplicates = 0;
    FStatistics.StatusText.clear();
    FStatistics.CurrentPath.clear();
    FStatistics.CurrentFile.reset();
    FProgress = 0;
    FExactMatch = 0;
    FSimalar = 0;
    FFreeUpSpace = 0;
    if (ARestartStopWatch) {
        FStatistics.InvalidNames = 0;
        FStatistics.UnreadableFiles = 0;
        FStatistics.UnreadableFolders = 0;
        FStopWatch.restart();
    }
}

// --- clean-up ----------------------------------------------------------------

static void ReleaseFiles(TFileList &files)
{
    for (const IFilePtr &f : files) {
        try {
            BreakFileLinks(f);
        } catch (const std::exception &e) {
            WriteLogException(QStringLiteral("Failed to cleanup file object"), e);
        }
    }
    files.clear();
}

void TScanEngine::CleanupScanData()
{
    WriteLog(QStringLiteral("Cleanup: undo"));
    {
        QMutexLocker lock(&FUndoLock);
        FUndo.clear();
    }
    UndoNotify();
    // The window lets go of its lists before the files go.
    AnnounceUpdate(TResultsUpdate::ruNew, [this](TResultsUpdate &) {
        WriteLog(QStringLiteral("Cleanup: pairs"));
        FPairs.clear();
        WriteLog(QStringLiteral("Cleanup: files"));
        ReleaseFiles(FFiles);
    });
    WriteLog(QStringLiteral("Cleanup: image data"));
    {
        QMutexLocker lock(&FProcessedLock);
        FProcessed.clear();
    }
    WriteLog(QStringLiteral("Cleanup: queue"));
    {
        QMutexLocker lock(&FQueueLock);
        FQueue.clear();
    }
}
