#include "engine/scanners/uScanners.Photos.h"

#include "engine/scanners/uCatalogPaths.h"
#include "engine/uImageTypes.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uTranslationSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <stdexcept>

#include <unistd.h>

namespace {

const QString EnumerationQuery = QStringLiteral(
    "select ass.[ZDIRECTORY], ass.[ZFILENAME], ass.[ZUUID], att.[ZORIGINALFILENAME] from [ZASSET] ass, "
    "[ZADDITIONALASSETATTRIBUTES] att where att.[ZASSET] = ass.[Z_PK]");

const QString AssetTablesQuery = QStringLiteral(
    "SELECT tbl_name FROM sqlite_master WHERE type = 'table' AND tbl_name NOT LIKE 'sqlite_%' AND EXISTS "
    "(SELECT 1 FROM pragma_table_info(tbl_name) WHERE name = 'ZASSET')");

// Removes the directory entry; a file that is already gone counts as removed.
bool RemovePhotoFile(const QString &APath)
{
    if (::unlink(QFile::encodeName(ToSystemPath(APath)).constData()) == 0)
        return true;
    return errno == ENOENT;
}

// Every file below the library's "resources" folder whose name begins with
// the asset's UUID (thumbnails, renders). Failures are ignored: the photo
// itself is gone already.
void RemoveResourceFiles(const QString &ALibraryPath, const QString &AUuid)
{
    const QString resources = PhotosResourcesPath(ALibraryPath);
    // A "resources" that is a link may point anywhere; links below it are
    // not followed either (the iterator's default).
    if (!IsUuid(AUuid) || QFileInfo(resources).isSymLink() || !QFileInfo(resources).isDir())
        return;
    QDirIterator it(resources, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (NameStartsWithUuid(it.fileName(), AUuid))
            QFile::remove(path);
    }
}

// Whether the folder of APath, with every link in it resolved, still lies
// inside the library (itself resolved): a linked folder inside the package
// must not carry a deletion somewhere else. A folder that does not exist
// holds nothing to delete.
bool ResolvesInsideLibrary(const QString &APath, const QString &ALibraryPath)
{
    const QString folder = QFileInfo(QFileInfo(ToSystemPath(APath)).path()).canonicalFilePath();
    if (folder.isEmpty())
        return true;
    const QString library = QFileInfo(ToSystemPath(ALibraryPath)).canonicalFilePath();
    return !library.isEmpty() && IsBelowFolder(folder, library);
}

} // namespace

// ---------------------------------------------------------------------------
// TPhotosFile

TPhotosFile::TPhotosFile(const QString &AFileName, std::shared_ptr<TScannerPhotos> AScanner, IScanHost &AHost)
    : TLocalFile(AFileName), FScanner(std::move(AScanner), AHost)
{
}

QString TPhotosFile::GetDisplayName() const
{
    return FOriginalFileName.isEmpty() ? TLocalFile::GetDisplayName() : FOriginalFileName;
}

bool TPhotosFile::DeleteOrTrash(bool APermanently, TTrashFallback)
{
    try {
        const QString fileName = GetFileName();
        if (!APermanently) {
            WriteLog(QStringLiteral("Moving file to trash not supported: ") + fileName, ltInfo);
            return false;
        }
        WriteLog(QStringLiteral("Deleting file: ") + fileName, ltInfo);
        const QString library = PhotosLibraryPathOf(fileName);
        if (library.isEmpty())
            return false;
        // The UUID selects catalog rows and resource files, the path the file
        // to delete: neither may be anything but what the library itself uses.
        if (!IsUuid(FUUID)) {
            WriteLog(QStringLiteral("Photos scan: no valid asset identifier for ") + fileName, ltWarning);
            return false;
        }
        if (!IsSafePhotosFilePath(fileName, library) || !ResolvesInsideLibrary(fileName, library)) {
            WriteLog(QStringLiteral("Photos scan: file is not inside its library: ") + fileName, ltWarning);
            return false;
        }
        const auto scanner = FScanner.Require("The file's library scanner is not available");
        const auto outcome = scanner->DeleteAsset(library, FUUID, [&] { return RemovePhotoFile(fileName); });
        if (outcome != TScannerPhotos::TAssetDeletion::adDeleted)
            return false;
        RemoveResourceFiles(library, FUUID);
        SetResolved(true);
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to ") +
                              (APermanently ? QStringLiteral("delete") : QStringLiteral("move to trash")) +
                              QStringLiteral(" file ") + FOriginalFileName,
                          e);
        return false;
    }
}

// ---------------------------------------------------------------------------
// TScannerPhotos

QString TScannerPhotos::GetName() { return QStringLiteral("Mac Photos scan"); }

TSupportedOperations TScannerPhotos::GetSupportedOperations()
{
    return TSupportedOperations{} + opDelete + opRemoveSelected + opRemoveResolved + opUndo;
}

void TScannerPhotos::PrepareScan()
{
    TScannerStandard::PrepareScan();
    FOriginalNames.clear();
}

bool TScannerPhotos::OpenPhotosDatabase(const QString &ALibraryPath)
{
    try {
        // The catalog's triggers call a function only the Photos application
        // provides; an empty stand-in lets the deletions fire them here.
        FConnection.Open(PhotosCatalogPath(ALibraryPath), RegisterPhotosCatalogFunctions);
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Photos scan: Failed to connect to Photos database"), e);
        return false;
    }
}

bool TScannerPhotos::IsValidLibrary(const QString &APath)
{
    TCatalogSession session(FConnection, [&] { return OpenPhotosDatabase(APath); });
    return session.Opened();
}

void TScannerPhotos::EnumerateAssets(
    const QString &ALibraryPath,
    const std::function<void(const QString &, const QString &, const QString &)> &AVisit)
{
    TCatalogSession session(FConnection, [&] { return OpenPhotosDatabase(ALibraryPath); });
    if (!session.Opened())
        return;
    IScanHost &host = Host();
    TSQLiteStatement query = FConnection.Get().Prepare(EnumerationQuery);
    while (query.Step()) {
        if (host.CheckPaused() == ssCanceled)
            break;
        const QString path = PhotosOriginalPath(ALibraryPath, query.ColumnText(0), query.ColumnText(1));
        // A catalog value of "../" or an absolute name must never lead a
        // deletion outside the library.
        if (!IsSafePhotosFilePath(path, ALibraryPath)) {
            WriteLog(QStringLiteral("Photos scan: catalog entry outside the library skipped: ") + path, ltWarning);
            continue;
        }
        AVisit(path, query.ColumnText(3), query.ColumnText(2));
    }
}

QStringList TScannerPhotos::GetFiles(const QString &ALibraryPath, const TGetFilesCallback &ACallback)
{
    QStringList result;
    try {
        const auto self = Self();
        EnumerateAssets(ALibraryPath, [&](const QString &APath, const QString &AOriginal, const QString &AUuid) {
            if (!IsSupportedImageFile(APath))
                return;
            FOriginalNames.insert(APath, AOriginal);
            TDirectoryEntry entry;
            if (!LookupEntry(APath, entry))
                return;
            result << APath;
            auto file = std::make_shared<TPhotosFile>(APath, self, Host());
            file->FOriginalFileName = AOriginal;
            file->FUUID = AUuid;
            file->SetFileSize(entry.Size);
            file->SetModified(entry.Modified);
            if (ACallback)
                ACallback(file);
        });
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Photos scan: Failed to enumerate available images"), e);
    }
    return result;
}

IFilePtr TScannerPhotos::CreateFileObject(const QString &APath)
{
    auto file = std::make_shared<TPhotosFile>(APath, Self(), Host());
    TDirectoryEntry entry;
    if (LookupEntry(APath, entry)) {
        file->SetFileSize(entry.Size);
        file->SetModified(entry.Modified);
    }
    // Photos stores an original under the asset's UUID and the extension.
    file->FUUID = PhotosUuidFromFileName(QFileInfo(APath).fileName());

    auto found = FOriginalNames.constFind(APath);
    if (found == FOriginalNames.cend() && FOriginalNames.isEmpty()) {
        const QString library = PhotosLibraryPathOf(APath);
        if (!library.isEmpty()) {
            try {
                EnumerateAssets(library, [&](const QString &APhoto, const QString &AOriginal, const QString &) {
                    FOriginalNames.insert(APhoto, AOriginal);
                });
            } catch (const std::exception &e) {
                WriteLogException(QStringLiteral("Photos scan: Failed to enumerate available images"), e);
            }
            found = FOriginalNames.constFind(ToDisplayPath(APath));
        }
    }
    if (found != FOriginalNames.cend())
        file->FOriginalFileName = found.value();
    return file;
}

TScannerPhotos::TAssetDeletion TScannerPhotos::DeleteAsset(const QString &ALibraryPath, const QString &AUuid,
                                                           const std::function<bool()> &ARemoveFile)
{
    TCatalogSession session(FConnection, [&] { return OpenPhotosDatabase(ALibraryPath); });
    if (!session.Opened())
        return TAssetDeletion::adNoCatalog;
    TSQLiteConnection &db = FConnection.Get();
    TSQLiteTransaction transaction(db);

    std::int64_t key = 0;
    {
        TSQLiteStatement lookup = db.Prepare(QStringLiteral("select [Z_PK] from [ZASSET] where [ZUUID] = :uuid"));
        lookup.BindText(QStringLiteral(":uuid"), AUuid);
        if (!lookup.Step() || lookup.IsNull(0))
            return TAssetDeletion::adNotFound;
        key = lookup.ColumnInt(0);
    }

    std::int64_t deleted =
        db.Prepare(QStringLiteral("delete from [ZASSET] where [Z_PK] = :pk")).BindInt(QStringLiteral(":pk"), key).Execute();

    QStringList tables;
    {
        TSQLiteStatement list = db.Prepare(AssetTablesQuery);
        while (list.Step())
            tables << list.ColumnText(0);
    }
    for (const QString &table : std::as_const(tables)) {
        // A table name is catalog text: only a plain identifier, quoted, may
        // become part of a statement; anything else aborts the whole deletion.
        const QString sql = QStringLiteral("delete from ") + QuoteIdentifier(table) +
                            QStringLiteral(" where [ZASSET] = :pk");
        deleted += db.Prepare(sql).BindInt(QStringLiteral(":pk"), key).Execute();
    }

    if (deleted == 0)
        return TAssetDeletion::adNotFound;
    // The file goes while the rows are still uncommitted: a file that cannot
    // be removed leaves the catalog as it was.
    if (!ARemoveFile())
        return TAssetDeletion::adFileNotRemoved;
    transaction.Commit();
    return TAssetDeletion::adDeleted;
}

TFolderChoice TScannerPhotos::FolderChoice(bool)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    TFolderChoice choice;
    choice.Kind = TFolderChoice::LibraryFolder;
    choice.InitialFolder = pictures;
    choice.ProposedFile = QDir(pictures).filePath(QStringLiteral("Photos Library.photoslibrary"));
    choice.Filter = QStringLiteral("Photos library|*.photoslibrary");
    return choice;
}

TLibraryAnswer TScannerPhotos::CheckChosenLibrary(const QString &APath)
{
    if (APath.isEmpty() || !FolderExists(APath))
        return {};
    if (IsValidLibrary(APath))
        return {APath, {}};
    return {{},
            Translate(QStringLiteral("Unable to access Photos library.")) + QLatin1Char('\n') +
                Translate(QStringLiteral("Please refer to the Quillfen user guide to learn how to grant the "
                                         "application the necessary permissions in the Mac OS Security && "
                                         "Privacy."))};
}
