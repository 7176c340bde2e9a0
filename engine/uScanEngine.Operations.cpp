// File operations on the checked results (move, link, delete, Trash, removal
// from the lists) and their undo. Each run is a job: its work runs on a
// thread of its own and reports through the operationProgress notification;
// its finish step, on the main thread, pushes the undo entry, rebuilds the
// lists and announces the end. The main thread stays free, and the worker
// never waits for it.
#include "engine/uScanEngine.h"

#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.MainThread.h"
#include "foundation/Common.Parallel.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"

#include <QElapsedTimer>

#include <cerrno>
#include <exception>
#include <optional>
#include <set>
#include <unordered_set>

namespace {

// A run is reported step by step only when it is expected to take longer.
constexpr qint64 ProgressThresholdMs = 1500;

// Outside TOperation: the operation of an undo entry whose first file left
// no undo record.
constexpr TOperation NoOperation = TOperation(255);

struct TOperationTexts {
    TOperation Operation;
    const char *LogTemplate;     // "%s": one file name
    const char *UndoDescription; // "%d": the number of files of the entry
};

constexpr TOperationTexts OperationTexts[] = {
    {opMove, "Move \"%s\" to a specified folder", "Move %d items to a specified folder"},
    {opSymLink, "Replace \"%s\" with a symbolic link to the original",
     "Replace %d items with a symbolic link to the original"},
    {opHardLink, "Replace \"%s\" with NTFS hard link to the original",
     "Replace %d items with NTFS hard link to the original"},
    {opDelete, "Delete \"%s\" permanently", "Delete %d items permanently"},
    {opTrash, "Move \"%s\" to the Recycle Bin", "Move %d items to the Recycle Bin"},
    {opRemoveSelected, "Remove \"%s\" from the results list", "Remove %d selected items from the results list"},
    {opRemoveResolved, "Remove \"%s\" from the results list", "Remove %d resolved items from the results list"},
};

const TOperationTexts *TextsOf(TOperation AOperation)
{
    for (const TOperationTexts &t : OperationTexts)
        if (t.Operation == AOperation)
            return &t;
    return nullptr;
}

// Puts the value in place of the first placeholder. Not QString::arg: a file
// name may itself hold "%1" or "%s".
QString FillIn(const char *ATemplate, const char *APlaceholder, const QString &AValue)
{
    const QString text = QString::fromUtf8(ATemplate);
    const qsizetype at = text.indexOf(QLatin1String(APlaceholder));
    if (at < 0)
        return text;
    return text.left(at) + AValue + text.mid(at + qsizetype(qstrlen(APlaceholder)));
}

QString LogTextOf(TOperation AOperation, const IFile &AFile)
{
    const TOperationTexts *texts = TextsOf(AOperation);
    return texts ? FillIn(texts->LogTemplate, "%s", ToDisplayPath(AFile.GetDisplayName())) : QString();
}

bool IsRemoval(TOperation AOperation) { return AOperation == opRemoveSelected || AOperation == opRemoveResolved; }

bool SameRecord(const TUndoInformation &A, const TUndoInformation &B)
{
    return A.Operation == B.Operation && A.SourcePath == B.SourcePath && A.DestPath == B.DestPath;
}

// The step of a file whose operation has just left its record on top.
TUndoStep StepOf(const IFilePtr &AFile)
{
    TUndoStep step;
    step.File = AFile;
    TUndoList &undo = AFile->GetUndoList();
    step.Depth = undo.size();
    if (!undo.isEmpty())
        step.Record = undo.top();
    return step;
}

// Paths sorted so that every folder comes before the folders below it.
struct TPathLess {
    bool operator()(const QString &A, const QString &B) const { return ComparePaths(A, B) < 0; }
};

} // namespace

// What a run needs from the main thread, taken before its thread starts, so
// that the run never reads state the main thread may change meanwhile.
struct TOperationParams {
    TOperation Operation = opMove;
    QString Folder; // moves only
    bool KeepFolderStructure = false;
    bool RemoveEmptyFolders = false;
    bool RemoveResolvedSetting = false;
    IScannerPtr Scanner; // null when the current scanner could not be had
    // The files an operation acts on (checked, or resolved for "remove
    // resolved"), in the order of the results list.
    TFileList Files;
    // Each file's place in the results list, and the list's length: a run's
    // progress is how far through the list it has come. Empty Positions:
    // Files is the whole list.
    std::vector<qsizetype> Positions;
    qsizetype ListCount = 0;
    bool EveryFile = false; // process every file of Files, checked or not
    TUndoSteps Entry;    // the popped undo entry, for an undo
    // Trash runs and link replacements: the files whose volume has no
    // usable Trash, and whether the user agreed to lose them for good.
    std::unordered_set<const IFile *> WithoutTrash;
    bool DeleteWithoutTrash = false;
    // The run comes back with the user's answer: its files were looked at
    // and it has been announced already.
    bool Answered = false;
};

// One operation or undo run: the work on the job's thread, the finish step
// on the main thread.
class TOperationRunner {
public:
    TOperationRunner(TScanEngine &AEngine, TOperationParams AParams) : FEngine(AEngine), P(std::move(AParams)) {}

    // Main thread: claims the one operation slot, refusing while a scan or
    // another operation runs.
    static TStartResult TryBegin(TScanEngine &AEngine, bool AUndo)
    {
        const QString what = AUndo ? QStringLiteral("Undo") : QStringLiteral("File operation");
        const TScannerStatus status = AEngine.Status();
        const bool scanning = AEngine.FScanRunning.load() || status == ssScanning || status == ssProcessing ||
                              status == ssMatching || status == ssGrouping;
        if (scanning) {
            WriteLog(what + QStringLiteral(" refused: a scan is running"), ltWarning);
            return {TStartRefusal::srScanRunning,
                    AUndo ? QStringLiteral("The last action cannot be undone while a scan is running. Please wait "
                                           "until the scan has finished or stop it.")
                          : QStringLiteral("Files cannot be changed while a scan is running. Please wait until the "
                                           "scan has finished or stop it.")};
        }
        if (AEngine.FOperationRunning.exchange(true)) {
            WriteLog(what + QStringLiteral(" refused: another file operation is still running"), ltWarning);
            return {TStartRefusal::srOperationRunning,
                    QStringLiteral("Another file operation is still running. Please wait until it has finished.")};
        }
        AEngine.FOperationStop.store(false);
        return {};
    }

    // Main thread: starts the run as a job of the engine, which owns its
    // thread until it has ended.
    static TStartResult Start(TScanEngine &AEngine, TOperationParams AParams, bool AUndo)
    {
        auto runner = std::make_shared<TOperationRunner>(AEngine, std::move(AParams));
        try {
            AEngine.FOperationJobs.Start(
                AUndo ? QStringLiteral("Undo") : QStringLiteral("File operation"),
                [runner, AUndo](TJobControl &) { runner->Guarded(AUndo); }, [runner](TJobEnd) { runner->Conclude(); });
        } catch (const std::exception &e) {
            WriteLogException(QStringLiteral("Failed to start the file operation"), e);
            AEngine.FOperationRunning.store(false);
            return {TStartRefusal::srFailed,
                    QStringLiteral("The file operation could not be started. Please check the application log for "
                                   "more details.")};
        }
        return {};
    }

private:
    TScanEngine &FEngine;
    TOperationParams P;
    TOperationProgress FProgress;
    QElapsedTimer FTimer;
    qsizetype FVisited = 0;
    int FPercentShown = -1; // the whole percent the last progress report showed
    // What the work leaves for the finish step: the question to ask before
    // any file is touched, or the undo entry, whether the lists need a
    // rebuild, and the count the final report's percentage is of.
    QString FQuestion;
    TUndoSteps FChanged;
    bool FRebuild = false;
    qsizetype FCount = 0;

    void RunOperation()
    {
        FProgress = TOperationProgress{};
        FProgress.IsUndo = false;
        FProgress.Operation = P.Operation;
        if (!P.Answered) {
            Publish(osPrepare);
            // Here on the run's thread rather than before it starts: one look
            // per file can take long on a big selection or a slow disk, and
            // the window must not wait for it. When the Trash cannot take
            // some files the run ends untouched; its finish step asks, and
            // the answer starts it again. The slot stays taken meanwhile.
            FQuestion = FEngine.FindFilesWithoutTrash(P);
            if (!FQuestion.isEmpty())
                return;
        }

        FTimer.start();
        std::set<QString, TPathLess> emptied;
        TUndoSteps changed;
        const qsizetype count = P.ListCount;
        bool stopped = false;
        for (size_t k = 0; k < P.Files.size(); ++k) {
            if ((stopped = StopRequested()))
                break;
            FVisited = PlaceOf(k) + 1;
            const IFilePtr &file = P.Files[k];
            if (!IsToProcess(*file))
                continue;
            ++FProgress.TotalCount;
            if (const QString reason = SkipReason(*file); !reason.isEmpty()) {
                WriteLog(reason + ToDisplayPath(file->GetFileName()), ltInfo);
                ReportIfSlow(count);
                continue;
            }
            const QString folder = file->GetPath();
            TakeFileOperationError();
            if (PerformOn(file)) {
                const TUndoStep step = StepOf(file);
                LogSuccess(*file, step.Record);
                // A file that went for good cannot be brought back: no undo
                // entry may promise it.
                if (!IsUnrestorable(step.Record))
                    changed.push_back(step);
                if (P.RemoveEmptyFolders && (P.Operation == opMove || P.Operation == opDelete || P.Operation == opTrash))
                    emptied.insert(folder);
            } else if (IsMissing(*file)) {
                ++FProgress.MissingCount;
                WriteLog(QStringLiteral("File skipped (not found): ") + ToDisplayPath(file->GetFileName()), ltInfo);
            } else {
                CountFailure();
            }
            ReportIfSlow(count);
        }
        // Every file after the last one acted on was passed over.
        if (!stopped)
            FVisited = count;
        RemoveEmptiedFolders(emptied);
        // A permanent deletion cannot be taken back as a whole run.
        if (P.Operation != opDelete)
            FChanged = std::move(changed);
        FRebuild = IsRemoval(P.Operation) || P.RemoveResolvedSetting;
        FCount = count;
    }

    void RunUndo()
    {
        FProgress = TOperationProgress{};
        FProgress.IsUndo = true;
        FProgress.Operation = P.Entry.front().Depth > 0 ? P.Entry.front().Record.Operation : NoOperation;
        Publish(osPrepare);

        FTimer.start();
        const qsizetype count = qsizetype(P.Entry.size());
        for (const TUndoStep &step : P.Entry) {
            if (StopRequested())
                break;
            ++FVisited;
            if (step.File->GetUndoList().isEmpty())
                continue;
            ++FProgress.TotalCount;
            TakeFileOperationError();
            if (!UndoStep(step))
                CountFailure();
            ReportIfSlow(count);
        }
        if (FProgress.Operation == opTrash)
            RefreshRecycleBin();
        FRebuild = IsRemoval(FProgress.Operation) || P.RemoveResolvedSetting;
        FCount = count;
    }

    // The job's work. A run that failed half-way leaves no undo entry and
    // no rebuild, but still ends with its final report.
    void Guarded(bool AUndo)
    {
        try {
            if (AUndo)
                RunUndo();
            else
                RunOperation();
        } catch (const std::exception &e) {
            WriteLogException(QStringLiteral("File operation failed"), e);
        } catch (...) {
            WriteLog(QStringLiteral("File operation failed"), ltError);
        }
    }

public:
    // The job's finish step, on the main thread after the work returned (and
    // after every report it sent): a run with a question waits for the
    // answer; any other pushes its undo entry, rebuilds the lists the views
    // read and announces its end, in that order, so a receiver of osDone
    // finds both in place.
    void Conclude()
    {
        if (!FQuestion.isEmpty()) {
            FEngine.ParkRun(std::move(P), FQuestion);
            return;
        }
        // A removal's files are all it changed: the lists lose their entries
        // without being built again.
        std::optional<std::vector<const IFile *>> removed;
        if (FRebuild && !FProgress.IsUndo && IsRemoval(P.Operation)) {
            removed.emplace();
            removed->reserve(FChanged.size());
            for (const TUndoStep &step : FChanged)
                removed->push_back(step.File.get());
        }
        if (!FChanged.empty())
            FEngine.PushUndoSteps(std::move(FChanged));
        if (FRebuild)
            UpdateResults(removed);
        // The window waits for the end of the run to give its controls back.
        FEngine.FOperationRunning.store(false);
        Publish(osDone, FCount);
    }

private:

    // Checked before each file: a stop lets the file in hand finish and
    // leaves the rest as they are.
    bool StopRequested()
    {
        if (!FEngine.FOperationStop.load())
            return false;
        WriteLog(QStringLiteral("File operation stopped after %1 files; the other files were left as they are")
                     .arg(FProgress.TotalCount),
                 ltWarning);
        return true;
    }

    // A failed file, and whether it failed for a full destination: that the
    // user can act on, so the result says it instead of only pointing to
    // the log.
    void CountFailure()
    {
        ++FProgress.ErrorCount;
        const int error = TakeFileOperationError();
        if (error == ENOSPC || error == EDQUOT)
            ++FProgress.NoSpaceCount;
    }

    qsizetype PlaceOf(size_t AFile) const { return P.Positions.empty() ? qsizetype(AFile) : P.Positions[AFile]; }

    // A file taken when the run started but unchecked since is left alone.
    bool IsToProcess(const IFile &AFile) const
    {
        if (P.EveryFile)
            return true;
        return P.Operation == opRemoveResolved ? AFile.GetResolved() : AFile.GetIsChecked();
    }

    // Why a file to process is left as it is, as the start of its log line,
    // counted by its reason; empty when it is processed.
    QString SkipReason(const IFile &AFile)
    {
        const QString name = AFile.GetFileName();
        if (P.Operation == opMove && IsAlreadyAtMoveTarget(name, MoveTargetPath(name, P.Folder, P.KeepFolderStructure))) {
            ++FProgress.SkippedCount;
            return QStringLiteral("File skipped (already in the destination folder): ");
        }
        if (!P.DeleteWithoutTrash && P.WithoutTrash.count(&AFile)) {
            ++FProgress.KeptCount;
            return QStringLiteral("File kept (the Trash is not available): ");
        }
        return {};
    }

    // A file a deletion did not find was gone before the run: it was not
    // deleted by it (no success, nothing an undo could bring back), and it
    // did not fail either.
    bool IsMissing(const IFile &AFile) const
    {
        return (P.Operation == opDelete || P.Operation == opTrash) && P.Scanner &&
               !P.Scanner->FileExists(AFile.GetFileName());
    }

    TTrashFallback FallbackFor(const IFile &AFile) const
    {
        return P.DeleteWithoutTrash && P.WithoutTrash.count(&AFile) ? tfDeletePermanently : tfKeepFile;
    }

    // A file that went for good instead of into the Trash is reported as
    // such, never as a move to the Trash.
    void LogSuccess(const IFile &AFile, const TUndoInformation &ARecord)
    {
        const bool gone = IsUnrestorable(ARecord);
        if (gone)
            ++FProgress.DeletedCount;
        if (gone && P.Operation == opTrash)
            WriteLog(LogTextOf(opDelete, AFile) + QStringLiteral(": successful (the Trash is not available)"), ltInfo);
        else if (gone)
            WriteLog(LogTextOf(P.Operation, AFile) +
                         QStringLiteral(": successful (the replaced file was deleted permanently, the Trash is not "
                                        "available)"),
                     ltInfo);
        else
            WriteLog(LogTextOf(P.Operation, AFile) + QStringLiteral(": successful"), ltInfo);
    }

    // One file's operation. The file operations report their own failures;
    // one that raises all the same is logged here.
    bool PerformOn(const IFilePtr &AFile)
    {
        try {
            switch (P.Operation) {
            case opMove:
                return AFile->MoveToFolder(P.Folder, P.KeepFolderStructure);
            case opSymLink:
                return AFile->ReplaceWithLink(ltSymbolic, FallbackFor(*AFile));
            case opHardLink:
                return AFile->ReplaceWithLink(ltNtfsHard, FallbackFor(*AFile));
            case opDelete:
                return AFile->DeleteOrTrash(true);
            case opTrash:
                return AFile->DeleteOrTrash(false, FallbackFor(*AFile));
            case opRemoveSelected:
            case opRemoveResolved:
                AFile->SetRemoved(true);
                AFile->GetUndoList().push(TUndoInformation{P.Operation, QString(), QString()});
                return true;
            case opUndo:
                return false;
            }
        } catch (const std::exception &e) {
            WriteLogException(LogTextOf(P.Operation, *AFile) + QStringLiteral(" failed with error: "), e);
        } catch (...) {
            WriteLog(LogTextOf(P.Operation, *AFile) + QStringLiteral(" failed with error: unknown error"), ltError);
        }
        return false;
    }

    // Reverses exactly the record this entry holds for the file. When a later
    // action has put its own record on top (one that is not on the undo
    // stack, like a permanent deletion), undoing the file now would reverse
    // that later action instead, so the file is left alone and counts as
    // failed.
    bool UndoStep(const TUndoStep &AStep)
    {
        IFile &file = *AStep.File;
        TUndoList &undo = file.GetUndoList();
        if (undo.size() != AStep.Depth || !SameRecord(undo.top(), AStep.Record)) {
            WriteLog(QStringLiteral("Undo skipped for file ") + ToDisplayPath(file.GetDisplayName()) +
                         QStringLiteral(": it was changed by a later action that cannot be undone first"),
                     ltWarning);
            return false;
        }
        if (IsRemoval(AStep.Record.Operation)) {
            file.SetRemoved(false);
            undo.pop();
            return true;
        }
        try {
            return file.UndoLastOperation();
        } catch (const std::exception &e) {
            WriteLogException(QStringLiteral("Failed to undo last operation for file ") +
                                  ToDisplayPath(file.GetDisplayName()),
                              e);
        } catch (...) {
            WriteLog(QStringLiteral("Failed to undo last operation for file ") + ToDisplayPath(file.GetDisplayName()),
                     ltError);
        }
        return false;
    }

    // Subfolders sort after their parents: walking backwards empties the
    // deepest folders first, so a parent can be empty by the time it comes.
    void RemoveEmptiedFolders(const std::set<QString, TPathLess> &AFolders)
    {
        if (!P.Scanner)
            return;
        for (auto it = AFolders.rbegin(); it != AFolders.rend(); ++it) {
            try {
                if (P.Scanner->IsFolderEmpty(*it))
                    P.Scanner->DeleteFolder(*it);
            } catch (const std::exception &e) {
                WriteLogException(QStringLiteral("Failed to delete empty folder ") + ToDisplayPath(*it), e);
            }
        }
    }

    // Only on a new whole percent: the window redraws no finer, and a fast
    // worker that never waits must not flood the main thread's queue.
    void ReportIfSlow(qsizetype ACount)
    {
        if (FVisited == 0 || double(FTimer.elapsed()) * double(ACount) / double(FVisited) <= ProgressThresholdMs)
            return;
        const int percent = int(double(FVisited) * 100.0 / double(ACount));
        if (percent == FPercentShown)
            return;
        FPercentShown = percent;
        Publish(osInProgress, ACount);
    }

    // Main thread (the finish step). With AOnlyRemoved, the files the run
    // took out of the results were all that changed.
    void UpdateResults(const std::optional<std::vector<const IFile *>> &AOnlyRemoved)
    {
        try {
            if (AOnlyRemoved)
                FEngine.TakeOutRemoved(*AOnlyRemoved);
            else
                FEngine.UpdateFilter(false);
        } catch (const std::exception &e) {
            WriteLogException(QStringLiteral("Failed to update the results list"), e);
        }
    }

    void Publish(TOperationStatus AStatus, qsizetype ACount = 0)
    {
        FProgress.Status = AStatus;
        // An empty list has nothing to show progress of (and 0 of 0 files is
        // no percentage at all).
        FProgress.Progress = ACount > 0 ? float(double(FVisited) * 100.0 / double(ACount)) : 0.0f;
        const TQueuedEmission emission;
        Q_EMIT FEngine.Events().operationProgress(FProgress);
    }
};

// --- public operations -------------------------------------------------------

void TScanEngine::StopOperation()
{
    if (FOperationRunning.load())
        FOperationStop.store(true);
}

TStartResult TScanEngine::MoveSelected(const QString &ADestFolder) { return ProcessSelected(opMove, ADestFolder); }

TStartResult TScanEngine::LinkSelected(TLinkType ALinkType)
{
    switch (ALinkType) {
    case ltSymbolic:
        return ProcessSelected(opSymLink);
    case ltNtfsHard:
        return ProcessSelected(opHardLink);
    }
    return {TStartRefusal::srNothingToDo, {}};
}

TStartResult TScanEngine::DeleteSelected(bool ADeletePermanently)
{
    if (ADeletePermanently)
        return ProcessSelected(opDelete);
    TStartResult result = ProcessSelected(opTrash);
    RefreshRecycleBin();
    return result;
}

TStartResult TScanEngine::RemoveSelected() { return ProcessSelected(opRemoveSelected); }

TStartResult TScanEngine::RemoveResolved() { return ProcessSelected(opRemoveResolved); }

// Main thread: the files the run acts on, with their places in the list,
// found on every core. Only those are taken: a million references counted
// one by one, and walked again on the run's thread, would keep the window
// waiting for a run that touches a thousand files.
void TScanEngine::TakeFilesToActOn(TOperationParams &AParams) const
{
    const bool resolved = AParams.Operation == opRemoveResolved;
    const TKeptItems acted = ParallelMarkKept(int(FFiles.size()), [&](size_t AIndex) {
        const IFile &file = *FFiles[AIndex];
        return resolved ? file.GetResolved() : file.GetIsChecked();
    });
    AParams.Files.resize(acted.Offsets.back());
    AParams.Positions.resize(acted.Offsets.back());
    ParallelVisitKept(acted, [&](size_t AIndex, size_t AAt) {
        AParams.Files[AAt] = FFiles[AIndex];
        AParams.Positions[AAt] = qsizetype(AIndex);
        return true;
    });
    AParams.ListCount = qsizetype(FFiles.size());
}

TStartResult TScanEngine::ProcessSelected(TOperation AOperation, const QString &AFolder)
{
    if (TStartResult refused = TOperationRunner::TryBegin(*this, false); !refused.Started())
        return refused;
    // Taken here on the main thread: the run never reads the engine's list
    // or the settings while the main thread may change them.
    TOperationParams params;
    params.Operation = AOperation;
    if (AOperation == opMove)
        params.Folder = AFolder;
    TakeFilesToActOn(params);
    params.RemoveResolvedSetting = AppSettings().RemoveResolved();
    try {
        params.Scanner = CurrentScannerPtr();
        const TScanSettings &settings = params.Scanner->GetScannerSettings();
        params.KeepFolderStructure = settings.KeepFolderStructure;
        params.RemoveEmptyFolders = settings.RemoveEmptyFolders;
    } catch (const std::exception &e) {
        // Only the folder structure and the emptied folders depend on it.
        WriteLogException(QStringLiteral("Failed to read the scanner settings"), e);
        params.Scanner.reset();
    }
    return TOperationRunner::Start(*this, std::move(params), false);
}

// The run's thread, before a run that puts files into the Trash touches any
// file: finds the files whose volume has no usable Trash. The question to
// ask about them; empty when the Trash takes every file.
QString TScanEngine::FindFilesWithoutTrash(TOperationParams &AParams)
{
    if (AParams.Operation != opTrash && AParams.Operation != opSymLink && AParams.Operation != opHardLink)
        return {};
    TTrashCheck trash;
    QStringList reasons;
    for (const IFilePtr &file : AParams.Files) {
        if (!AParams.EveryFile && !file->GetIsChecked())
            continue;
        // An original is never replaced by a link: its Trash does not matter.
        if (AParams.Operation != opTrash && !file->GetOriginal())
            continue;
        QString reason;
        if (trash.Accepts(file->GetFileName(), &reason))
            continue;
        AParams.WithoutTrash.insert(file.get());
        if (!reasons.contains(reason))
            reasons << reason;
    }
    if (AParams.WithoutTrash.empty())
        return {};
    for (const QString &reason : std::as_const(reasons))
        WriteLog(QStringLiteral("The Trash is not available: ") + reason, ltWarning);
    const QString question =
        Translate(QStringLiteral("The Trash is not available for %d files. Delete them permanently?"))
            .replace(QStringLiteral("%d"), QString::number(AParams.WithoutTrash.size()));
    WriteLog(QStringLiteral("The Trash is not available for %1 files").arg(AParams.WithoutTrash.size()), ltWarning);
    return question;
}

// The finish step of a run the Trash cannot take all files of: the run waits,
// untouched, under a number of its own, and the question goes out. Nobody
// listening is a "No".
void TScanEngine::ParkRun(TOperationParams AParams, const QString &AQuestion)
{
    FWaitingQuestion = {++FLastRun, AQuestion, qint32(AParams.WithoutTrash.size())};
    FWaiting = std::make_shared<TOperationParams>(std::move(AParams));
    const TOperationQuestion question = FWaitingQuestion;
    if (FEvents->IsQuestionHeard())
        Q_EMIT FEvents->operationQuestion(question);
    else
        AnswerOperationQuestion(question.Run, false);
}

void TScanEngine::AnswerOperationQuestion(quint64 ARun, bool AYes)
{
    std::shared_ptr<TOperationParams> params;
    if (FWaiting && FWaitingQuestion.Run == ARun)
        params = std::move(FWaiting);
    if (!params) {
        WriteLog(QStringLiteral("An answer for a file operation that does not wait for one was ignored"), ltWarning);
        return;
    }
    params->DeleteWithoutTrash = AYes;
    params->Answered = true;
    WriteLog(AYes ? QStringLiteral("Files the Trash cannot take will be deleted permanently")
                  : QStringLiteral("Files the Trash cannot take are kept"),
             ltInfo);
    const TOperation operation = params->Operation;
    if (!TOperationRunner::Start(*this, std::move(*params), false).Started()) {
        // The slot is free again (logged): the window gets its controls back.
        TOperationProgress done;
        done.Operation = operation;
        done.Status = osDone;
        Q_EMIT FEvents->operationProgress(done);
    }
}

// Shutting down: a run waiting for its answer has touched nothing; it ends
// here and frees the slot.
void TScanEngine::DropWaitingRun()
{
    const std::shared_ptr<TOperationParams> params = std::move(FWaiting);
    if (!params)
        return;
    WriteLog(QStringLiteral("The file operation waiting for an answer was not run; no file was changed"), ltWarning);
    FOperationRunning.store(false);
    TOperationProgress done;
    done.Operation = params->Operation;
    done.Status = osDone;
    Q_EMIT FEvents->operationProgress(done);
}

TStartResult TScanEngine::ProcessFile(TOperation AOperation, const IFilePtr &AFile, const QString &AFolder)
{
    if (!AFile || (AOperation != opMove && AOperation != opDelete && AOperation != opTrash))
        return {TStartRefusal::srNothingToDo, {}};
    if (TStartResult refused = TOperationRunner::TryBegin(*this, false); !refused.Started())
        return refused;
    TOperationParams params;
    params.Operation = AOperation;
    if (AOperation == opMove)
        params.Folder = AFolder;
    params.Files = {AFile};
    params.ListCount = 1;
    params.EveryFile = true;
    params.RemoveResolvedSetting = AppSettings().RemoveResolved();
    try {
        params.Scanner = CurrentScannerPtr();
        params.KeepFolderStructure = params.Scanner->GetScannerSettings().KeepFolderStructure;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to read the scanner settings"), e);
        params.Scanner.reset();
    }
    // One file chosen by pointing at it: no folder is removed that the user
    // did not see emptied.
    params.RemoveEmptyFolders = false;
    TStartResult result = TOperationRunner::Start(*this, std::move(params), false);
    if (AOperation == opTrash)
        RefreshRecycleBin();
    return result;
}

TStartResult TScanEngine::UndoLastAction()
{
    if (TStartResult refused = TOperationRunner::TryBegin(*this, true); !refused.Started())
        return refused;
    TUndoSteps entry;
    bool popped = false;
    {
        QMutexLocker lock(&FUndoLock);
        if (!FUndo.empty()) {
            entry = std::move(FUndo.back());
            FUndo.pop_back();
            popped = true;
        }
    }
    if (popped)
        UndoNotify();
    if (entry.empty()) {
        FOperationRunning.store(false);
        return {TStartRefusal::srNothingToDo, {}};
    }
    TOperationParams params;
    params.Entry = std::move(entry);
    params.RemoveResolvedSetting = AppSettings().RemoveResolved();
    return TOperationRunner::Start(*this, std::move(params), true);
}

QString TScanEngine::LastActionDescription()
{
    TUndoStep first;
    qsizetype count = 0;
    {
        QMutexLocker lock(&FUndoLock);
        if (FUndo.empty() || FUndo.back().empty())
            return {};
        first = FUndo.back().front();
        count = qsizetype(FUndo.back().size());
    }
    if (first.Depth == 0)
        return {};
    const TOperationTexts *texts = TextsOf(first.Record.Operation);
    if (!texts)
        return {};
    QString description = QString::fromUtf8(texts->UndoDescription);
    if (first.Record.Operation == opTrash)
        description = AdaptRecycleBinText(description);
    const QString translated = Translate(description);
    const qsizetype at = translated.indexOf(QLatin1String("%d"));
    if (at < 0)
        return translated;
    return translated.left(at) + QString::number(count) + translated.mid(at + 2);
}

// --- undo stack ----------------------------------------------------------------

void TScanEngine::PushUndo(TUndoEntry AEntry)
{
    TUndoSteps steps;
    steps.reserve(AEntry.size());
    for (const IFilePtr &file : AEntry)
        if (file)
            steps.push_back(StepOf(file));
    PushUndoSteps(std::move(steps));
}

void TScanEngine::PushUndoSteps(TUndoSteps ASteps)
{
    {
        QMutexLocker lock(&FUndoLock);
        FUndo.push_back(std::move(ASteps));
    }
    UndoNotify();
}

void TScanEngine::UndoNotify()
{
    bool available;
    {
        QMutexLocker lock(&FUndoLock);
        available = !FUndo.empty();
    }
    Q_EMIT FEvents->undoAvailableChanged(available);
}

// A finish step that starts the next job (an answer given at once starts
// the waiting run) is waited for too.
bool TScanEngine::WaitForOperation(int ATimeoutMs) { return FOperationJobs.WaitAll(ATimeoutMs); }
