/*
 * Carries catalog rows along with the files they describe. GetFiles has the derived scanner fill
 * FLibraryFiles and gives each file object its row as FDbInfo. When such a file is later deleted
 * or restored, TCatalogRowFile calls back to its scanner, whose MoveFileRow opens the catalog in a
 * TCatalogSession and runs MoveCatalogRow. The file operation comes first and decides the result;
 * the row follows it.
 */
#include "engine/scanners/uCatalogSupport.h"

#include "engine/uImageTypes.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.h"

#include <sqlite3.h>

#include <algorithm>

void TCatalogConnection::Open(const QString &ADatabasePath,
                              const std::function<void(TSQLiteConnection &)> &APrepare)
{
    // The previous catalog is closed first, so a failure below leaves no connection instead of one
    // to the wrong catalog. The new one becomes visible through Get() only after APrepare has
    // succeeded.
    FConnection.reset();
    auto connection = std::make_unique<TSQLiteConnection>(ADatabasePath, TSQLiteOpenMode::omExisting);
    if (APrepare)
        APrepare(*connection);
    FConnection = std::move(connection);
}

TSQLiteConnection &TCatalogConnection::Get()
{
    if (!FConnection)
        throw ESQLiteError(SQLITE_MISUSE, QStringLiteral("The catalog is not open"));
    return *FConnection;
}

TCatalogSession::TCatalogSession(TCatalogConnection &AConnection, const std::function<bool()> &AOpen)
    : FConnection(AConnection), FLock(AConnection.Mutex())
{
    // FLock is already held here, so no other session can use the connection during the opening.
    // If AOpen throws, the destructor does not run, but FLock still releases the mutex.
    FOpened = AOpen();
}

TCatalogSession::~TCatalogSession()
{
    // Runs before FLock is destroyed, so the connection is closed while the mutex is still held
    // and the next session starts from a closed one.
    FConnection.Close();
}

void MoveCatalogRow(TSQLiteConnection &AConnection, const TCatalogRowMove &AMove, std::int64_t AKey)
{
    TSQLiteTransaction transaction(AConnection);
    AConnection.Execute(AMove.CreateBackup);
    // The copy must come before the delete, which removes its source. Both directions use these
    // same steps; only the statement texts in AMove differ.
    AConnection.Prepare(AMove.Copy).BindInt(AMove.KeyParameter, AKey).Execute();
    AConnection.Prepare(AMove.Delete).BindInt(AMove.KeyParameter, AKey).Execute();
    transaction.Commit();
}

// ---------------------------------------------------------------------------
// Files

TCatalogRowFile::TCatalogRowFile(const QString &AFileName, TCatalogFileTexts ATexts)
    : TLocalFile(AFileName), FTexts(std::move(ATexts))
{
}

void TCatalogRowFile::MoveFileRowLogged(bool ARestore, const QString &AFailure)
{
    try {
        MoveFileRow(ARestore);
    } catch (const std::exception &e) {
        // By now the file itself has been deleted or restored, so letting the exception out would
        // report a finished operation as failed.
        WriteLogException(AFailure, e);
    }
}

bool TCatalogRowFile::DeleteOrTrash(bool APermanently, TTrashFallback AFallback)
{
    const bool result = TLocalFile::DeleteOrTrash(APermanently, AFallback);
    if (result && FDbInfo.IsKnown())
        MoveFileRowLogged(false, FTexts.DeleteFailed);
    return result;
}

bool TCatalogRowFile::UndoLastOperation()
{
    // Read before the base call, which may take the entry off the list. The opMove below only
    // fills the variable when the list is empty; undoing a real move touches no row either.
    const bool hadEntry = !FUndoList.isEmpty();
    const TOperation operation = hadEntry ? FUndoList.top().Operation : opMove;
    const bool result = TLocalFile::UndoLastOperation();
    if (result && hadEntry && (operation == opDelete || operation == opTrash) && FDbInfo.IsKnown())
        MoveFileRowLogged(true, FTexts.RestoreFailed);
    return result;
}

// ---------------------------------------------------------------------------
// Scanners

TLibraryAnswer TLibraryScanner::CheckChosenLibrary(const QString &APath)
{
    return {!APath.isEmpty() && FileExists(APath) ? APath : QString(), {}};
}

TCatalogScanner::TCatalogScanner(TCatalogRowMoves AMoves, TCatalogScannerTexts ATexts)
    : FMoves(std::move(AMoves)), FTexts(std::move(ATexts))
{
}

bool TCatalogScanner::IsValidLibrary(const QString &APath)
{
    return IsSQLiteDatabaseFile(ToSystemPath(APath));
}

TSupportedOperations TCatalogScanner::GetSupportedOperations()
{
    return TSupportedOperations{} + opDelete + opTrash + opRemoveSelected + opRemoveResolved + opUndo;
}

void TCatalogScanner::PrepareScan()
{
    TScannerStandard::PrepareScan();
    // Cleared when a scan starts, not when it ends, because file operations after the scan still
    // look up their rows here.
    FLibraryFiles.clear();
    FHandedOver.clear();
}

QStringList TCatalogScanner::GetFiles(const QString &ACatalogPath, const TGetFilesCallback &ACallback)
{
    QStringList result;
    if (!FileExists(ACatalogPath))
        return result;
    try {
        LoadCatalog(ACatalogPath);
        QStringList paths;
        // The dictionary may also hold files of catalogs loaded earlier in the same scan; those
        // are left out here.
        for (auto it = FLibraryFiles.cbegin(); it != FLibraryFiles.cend(); ++it)
            if (it.value().CatalogPath == ACatalogPath)
                paths << it.key();
        // Sorted, so every run hands the files over in the same order.
        std::sort(paths.begin(), paths.end());
        for (const QString &path : std::as_const(paths)) {
            // A repeated path is missing from the returned list as well, not just from the
            // callbacks.
            if (FHandedOver.contains(path))
                continue;
            TDirectoryEntry entry;
            // An unsupported file type and a path without an entry both end here and share one log
            // text. Neither is marked as handed over.
            if (!IsSupportedImageFile(path) || !LookupEntry(path, entry)) {
                if (!FTexts.FileMissing.isEmpty())
                    WriteLog(FTexts.FileMissing + path + FTexts.FileMissingAfter, ltWarning);
                continue;
            }
            FHandedOver.insert(path);
            result << path;
            auto file = NewFile(path);
            file->SetFileSize(entry.Size);
            file->SetModified(entry.Modified);
            // Set before the callback, so the receiver gets a file that already knows its row.
            file->FDbInfo = FLibraryFiles.value(path);
            if (ACallback)
                ACallback(file);
        }
    } catch (const std::exception &e) {
        // Ends this catalog only: files handed over before the exception stay in the result.
        WriteLogException(FTexts.EnumerationFailed + ACatalogPath, e);
    }
    return result;
}

IFilePtr TCatalogScanner::CreateFileObject(const QString &APath)
{
    auto file = NewFile(APath);
    TDirectoryEntry entry;
    if (LookupEntry(APath, entry)) {
        file->SetFileSize(entry.Size);
        file->SetModified(entry.Modified);
        // Without an entry FDbInfo stays unknown, and deleting such a file moves no row.
        file->FDbInfo = GetCatalogFileInfo(APath);
    }
    return file;
}

bool TCatalogScanner::MoveFileRow(const TCatalogFileInfo &AInfo, bool ARestore)
{
    // Opens the catalog named in AInfo, since one scan may cover several.
    TCatalogSession session(FConnection, [&] { return OpenCatalog(AInfo.CatalogPath); });
    if (!session.Opened())
        return false;
    MoveCatalogRow(FConnection.Get(), ARestore ? FMoves.Restore : FMoves.Backup, AInfo.Id);
    return true;
}
