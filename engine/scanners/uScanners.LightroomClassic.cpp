/*
 * Turns a Lightroom catalog, an SQLite database, into a dictionary of the existing image files it
 * references, and supplies the SQL that moves a file's row to a backup table and back.
 * GetCatalogFileInfo fills FLibraryFiles when it is empty by running LoadCatalog over the include
 * list. LoadCatalog opens the database through OpenCatalog, takes the rows from FetchRows and
 * records the paths that pass its checks. The recorded catalog path and id lead from a file back
 * to its row.
 */
#include "engine/scanners/uScanners.LightroomClassic.h"

#include "engine/scanners/uCatalogPaths.h"
#include "engine/uImageTypes.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

namespace {

// The three parts are joined with no separator added, so the stored folder parts must bring their
// own slashes: "/pics/", "2020/" and "a.jpg" give "/pics/2020/a.jpg". FetchRows reads the columns
// by position, so their order here matters.
const QString CatalogQuery = QStringLiteral(
    "select f.[id_local] as id, \n"
    "       r.[absolutePath] || d.[pathFromRoot] || f.[originalFilename] as FileName, \n"
    "       r.[absolutePath] || d.[pathFromRoot] || f.[idx_filename] as IdxFileName \n"
    "  from [AgLibraryFile] f, [AgLibraryFolder] d, [AgLibraryRootFolder] r \n"
    " where f.[folder] = d.[id_local] \n"
    "   and d.[rootFolder] = r.[id_local]");

// Built when a scanner is made, so no order of static initialisation matters.
TCatalogRowMoves RowMoves()
{
    // The first group serves deletion, the second undo. The condition 1=2 matches no row, so the
    // create statement copies the columns without any data. Copying with "select *" pairs columns
    // by position, so both tables must keep the same columns in the same order. The copy is listed
    // before the delete, since the reverse order would leave nothing to copy.
    return {
        {
            QStringLiteral("create table if not exists AgLibraryFileBackup as select * from AgLibraryFile where 1=2"),
            QStringLiteral("insert or replace into [AgLibraryFileBackup] select * from [AgLibraryFile] where [id_local] = :id"),
            QStringLiteral("delete from [AgLibraryFile] where [id_local] = :id"),
            QStringLiteral(":id")},
        {
            QStringLiteral("create table if not exists AgLibraryFileBackup as select * from AgLibraryFile where 1=2"),
            QStringLiteral("insert or replace into [AgLibraryFile] select * from [AgLibraryFileBackup] where [id_local] = :id"),
            QStringLiteral("delete from [AgLibraryFileBackup] where [id_local] = :id"),
            QStringLiteral(":id")}};
}

// One row of the catalog query. A NULL anywhere in a path's parts makes the
// whole path NULL; such a path names no file.
struct TCatalogRow {
    // Kept apart from Id, so that no id value has to stand for NULL.
    bool HasId = false;
    std::int64_t Id = -1;
    QString FileName;    // empty when NULL
    QString IdxFileName; // empty when NULL
};

std::vector<TCatalogRow> FetchRows(TSQLiteConnection &AConnection)
{
    // All rows are read before the first file is checked. LoadCatalog thus knows the total for its
    // progress text, and the statement is finished before the slow file checks and possible pauses
    // begin.
    std::vector<TCatalogRow> rows;
    TSQLiteStatement query = AConnection.Prepare(CatalogQuery);
    while (query.Step()) {
        TCatalogRow row;
        row.HasId = !query.IsNull(0);
        if (row.HasId)
            row.Id = query.ColumnInt(0);
        row.FileName = ToSystemPath(query.ColumnText(1));
        row.IdxFileName = ToSystemPath(query.ColumnText(2));
        rows.push_back(std::move(row));
    }
    return rows;
}

const TCatalogFileTexts FileTexts{QStringLiteral("Lightroom Classic: failed to update DB when deleting file"),
                                  QStringLiteral("Lightroom Classic: failed to update DB when restoring file")};

} // namespace

// ---------------------------------------------------------------------------
// TLightroomFile

TLightroomFile::TLightroomFile(const QString &AFileName, std::shared_ptr<TScannerLightroomClassic> AScanner,
                               IScanHost &AHost)
    : TCatalogScannerFile(AFileName, std::move(AScanner), AHost, FileTexts)
{
}

// ---------------------------------------------------------------------------
// TScannerLightroomClassic

std::shared_ptr<TScannerLightroomClassic> TScannerLightroomClassic::Self()
{
    // Null when the scanner is not owned by a shared pointer; its files then
    // reach the current scanner of its host.
    return weak_from_this().lock();
}

TScannerLightroomClassic::TScannerLightroomClassic()
    : TCatalogScanner(RowMoves(), {QStringLiteral("Lightroom Classic: failed to enumerate files in catalog "), QStringLiteral("File "), QStringLiteral(" not found, skipping")})
{
}

std::shared_ptr<TCatalogRowFile> TScannerLightroomClassic::NewFile(const QString &APath)
{
    return std::make_shared<TLightroomFile>(APath, Self(), Host());
}

QString TScannerLightroomClassic::GetName() { return QStringLiteral("Lightroom Classic"); }

bool TScannerLightroomClassic::OpenCatalog(const QString &ACatalogPath)
{
    // A failed opening is logged and becomes false, which LoadCatalog sees through the session's
    // Opened().
    try {
        FConnection.Open(ACatalogPath);
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Lightroom Classic scan: Failed to connect to catalog database"), e);
        return false;
    }
}

void TScannerLightroomClassic::LoadCatalog(const QString &ACatalogPath)
{
    // The handler covers the whole load, so a catalog that fails is logged and GetCatalogFileInfo
    // goes on to the next one. Files recorded before the failure stay in the dictionary.
    try {
        WriteLog(QStringLiteral("Processing library ") + ACatalogPath, ltInfo);
        TCatalogSession session(FConnection, [&] { return OpenCatalog(ACatalogPath); });
        if (!session.Opened()) {
            WriteLog(QStringLiteral("Failed to connect to library DB"), ltInfo);
            return;
        }
        const std::vector<TCatalogRow> rows = FetchRows(FConnection.Get());
        const int count = int(rows.size());
        int found = 0;
        IScanHost &host = Host();
        for (int i = 0; i < count; ++i) {
            // Cancelling keeps the entries found so far and skips the closing total.
            if (host.CheckPaused() == ssCanceled)
                return;
            const TCatalogRow &row = rows[size_t(i)];
            // The status changes at entries 0, 100, 200 and so on; 250 rows give three updates
            // instead of 250.
            if (i % 100 == 0)
                host.SetStatusText(QStringLiteral("Checking file entry %1 of %2, valid entries found: %3")
                                       .arg(i)
                                       .arg(count)
                                       .arg(found));
            // The row is later addressed by its id, so an entry without one is skipped even if its
            // file exists. One usable name is enough.
            if (!row.HasId || (row.FileName.isEmpty() && row.IdxFileName.isEmpty())) {
                WriteLog(QStringLiteral("Lightroom Classic: catalog entry without file name skipped"), ltWarning);
                continue;
            }
            // A catalog is outside data: only an absolute path without ".."
            // may ever name a file the user can delete from the results.
            const auto usable = [this](const QString &APath) {
                // The text checks come first, so the disk is not asked about an empty or rejected
                // path.
                return !APath.isEmpty() && IsSafeCatalogFilePath(APath) && FileExists(APath);
            };
            QString path;
            // The original file name wins, and the indexed name is tried only when it differs,
            // which saves a second check of the same path. If "A.JPG" is missing but "a.jpg"
            // exists, the latter is recorded.
            if (usable(row.FileName))
                path = row.FileName;
            else if (row.IdxFileName != row.FileName && usable(row.IdxFileName))
                path = row.IdxFileName;
            if (!path.isEmpty()) {
                // The key is the display form of the path, and GetCatalogFileInfo must convert its
                // argument the same way or the lookup misses.
                FLibraryFiles.insert(ToDisplayPath(path), TCatalogFileInfo{ACatalogPath, row.Id});
                // This counts rows, not distinct paths: two rows naming one file add two.
                ++found;
                continue;
            }
            WriteLog(QStringLiteral("Found an invalid reference to file ") + ToDisplayPath(row.FileName), ltWarning);
            if (row.IdxFileName != row.FileName)
                WriteLog(QStringLiteral("Found an invalid reference to file ") + ToDisplayPath(row.IdxFileName),
                         ltWarning);
        }
        // The total is the number of rows read, including skipped ones: 10 rows with 7 usable
        // files log 10.
        WriteLog(QStringLiteral("A total of %1 library entries found").arg(count), ltInfo);
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to process library"), e);
    }
}

TCatalogFileInfo TScannerLightroomClassic::GetCatalogFileInfo(const QString &APath)
{
    // An empty dictionary counts as not loaded, so catalogs that yielded nothing are read again on
    // the next call. A path no catalog lists gives a default-constructed result.
    if (FLibraryFiles.isEmpty()) {
        // This scanner's own include list: the catalogs it was asked to scan.
        const QStringList catalogs = GetScannerSettings().IncludeList.Items();
        for (const QString &catalog : catalogs)
            LoadCatalog(catalog);
    }
    return FLibraryFiles.value(ToDisplayPath(APath));
}

QString TScannerLightroomClassic::ProposedCatalog()
{
    // The proposal is only a composed path; whether the catalog exists is not checked here.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QDir(pictures).filePath(QStringLiteral("Lightroom/Lightroom Catalog.lrcat"));
}

TFolderChoice TScannerLightroomClassic::FolderChoice(bool)
{
    TFolderChoice choice;
    choice.Kind = TFolderChoice::LibraryFile;
    choice.ProposedFile = ProposedCatalog();
    // The dialog's starting folder is derived from the proposal, so the two stay in step.
    choice.InitialFolder = QFileInfo(choice.ProposedFile).path();
    choice.Filter = QStringLiteral("Lightroom Catalog|*.lrcat");
    return choice;
}

