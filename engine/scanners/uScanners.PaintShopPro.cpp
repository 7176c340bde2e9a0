/*
 * Reads a PaintShop Pro image database into a dictionary of existing files and supplies the SQL
 * that moves an image's row to a backup table and back. GetCatalogFileInfo loads the include
 * list's catalogs when the dictionary is empty. LoadCatalog opens each through OpenCatalog, which
 * installs the collations the schema needs, and then checks and records row by row. It lets
 * exceptions from reading pass to its caller, and GetCatalogFileInfo logs them for each catalog.
 */
#include "engine/scanners/uScanners.PaintShopPro.h"

#include "engine/scanners/uCatalogPaths.h"
#include "engine/uImageTypes.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <stdexcept>

namespace {

// The join drops images whose folder row is missing. LoadCatalog reads the columns by position: 0
// the id, 1 the file name, 2 the folder.
const QString PaintShopProQuery = QStringLiteral(
    "SELECT i.[ImageID], i.[Filename], f.[FolderPath] FROM [Images] i, [Folders] f WHERE i.[FolderID] = f.[FolderID]");

// Built when a scanner is made, so no order of static initialisation matters.
TCatalogRowMoves PaintShopProRowMoves()
{
    // Deletion comes first, undo second. Both groups create the backup table if needed, with
    // columns but no rows, because 1=2 is never true. The copies rely on equal column order in
    // both tables, and the name in the last field must match the placeholder in the statements.
    return {
        {
            QStringLiteral("create table if not exists ImagesBackup as select * from Images where 1=2"),
            QStringLiteral("insert or replace into [ImagesBackup] select * from [Images] where [ImageID] = :ImageID"),
            QStringLiteral("delete from [Images] where [ImageID] = :ImageID"),
            QStringLiteral(":ImageID")},
        {
            QStringLiteral("create table if not exists ImagesBackup as select * from Images where 1=2"),
            QStringLiteral("insert or replace into [Images] select * from [ImagesBackup] where [ImageID] = :ImageID"),
            QStringLiteral("delete from [ImagesBackup] where [ImageID] = :ImageID"),
            QStringLiteral(":ImageID")}};
}

const TCatalogFileTexts PaintShopProFileTexts{QStringLiteral("PaintShop Pro: failed to update DB when deleting file"),
                                  QStringLiteral("PaintShop Pro: failed to update DB when restoring file")};

} // namespace

// ---------------------------------------------------------------------------
// TPaintShopProFile

TPaintShopProFile::TPaintShopProFile(const QString &AFileName, std::shared_ptr<TScannerPaintShopPro> AScanner,
                                     IScanHost &AHost)
    : TCatalogScannerFile(AFileName, std::move(AScanner), AHost, PaintShopProFileTexts)
{
}

// ---------------------------------------------------------------------------
// TScannerPaintShopPro

TScannerPaintShopPro::TScannerPaintShopPro()
    : TCatalogScanner(PaintShopProRowMoves(), {QStringLiteral("PaintShop Pro: failed to enumerate files in catalog "), QString(), QString()})
{
}

std::shared_ptr<TCatalogRowFile> TScannerPaintShopPro::NewFile(const QString &APath)
{
    return std::make_shared<TPaintShopProFile>(APath, Self(), Host());
}

QString TScannerPaintShopPro::GetName() { return QStringLiteral("PaintShop Pro"); }

bool TScannerPaintShopPro::OpenCatalog(const QString &ACatalogPath)
{
    try {
        // The schema declares columns and indexes with collations that only
        // PaintShop Pro provides; without them SQLite refuses those columns.
        FConnection.Open(ACatalogPath, [this](TSQLiteConnection &AConnection) {
            // The locale is read at the moment of opening, so SetCollationLocale must be called
            // before that to affect a catalog.
            RegisterPaintShopProCollations(AConnection, FCollationLocale);
        });
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("PaintShop Pro: Failed to connect to catalog database"), e);
        return false;
    }
}

void TScannerPaintShopPro::LoadCatalog(const QString &ACatalogPath)
{
    TCatalogSession session(FConnection, [&] { return OpenCatalog(ACatalogPath); });
    if (!session.Opened())
        return;
    IScanHost &host = Host();
    // Declared after the session, the statement is destroyed before it on every way out, including
    // the early returns and the exception below. Rows are checked while the query is still
    // running, so no total is known.
    TSQLiteStatement query = FConnection.Get().Prepare(PaintShopProQuery);
    while (query.Step()) {
        // Cancelling keeps what has been recorded so far.
        if (host.CheckPaused() == ssCanceled)
            return;
        // The id, file name and folder are all needed to locate the file and its row later, so a
        // NULL in one of them drops the row without a log entry.
        if (query.IsNull(0) || query.IsNull(1) || query.IsNull(2))
            continue;
        const QString path = ToSystemPath(PaintShopProFilePath(query.ColumnText(2), query.ColumnText(1)));
        // Only an absolute path without ".." may name a file the user can
        // delete from the results.
        if (!IsSafeCatalogFilePath(path)) {
            WriteLog(QStringLiteral("PaintShop Pro: unsafe path in catalog skipped: ") + ToDisplayPath(path),
                     ltWarning);
            continue;
        }
        // Files that no longer exist are passed over without a log entry.
        if (!FileExists(path))
            continue;
        const QString key = ToDisplayPath(path);
        // With the same catalog listed twice, the first existing file of the second reading
        // throws. GetCatalogFileInfo logs that and continues, and the entries from the first
        // reading remain.
        if (FLibraryFiles.contains(key))
            throw std::runtime_error(
                QStringLiteral("Duplicate catalog file entry: %1").arg(key).toStdString());
        FLibraryFiles.insert(key, TCatalogFileInfo{ACatalogPath, query.ColumnInt(0)});
    }
}

TCatalogFileInfo TScannerPaintShopPro::GetCatalogFileInfo(const QString &APath)
{
    if (FLibraryFiles.isEmpty()) {
        const QStringList catalogs = GetScannerSettings().IncludeList.Items();
        for (const QString &catalog : catalogs) {
            // The handler sits inside the loop, so one failing catalog does not keep the following
            // ones from loading.
            try {
                LoadCatalog(catalog);
            } catch (const std::exception &e) {
                WriteLogException(QStringLiteral("PaintShop Pro: failed to enumerate files in catalog ") + catalog,
                                  e);
            }
        }
    }
    return FLibraryFiles.value(ToDisplayPath(APath));
}

QString TScannerPaintShopPro::ProposedCatalog(const QString &ACacheFolder)
{
    // Counting down makes the newest version win: with databases for 2021 and 2019, the tests for
    // 2023 and 2022 fail and the 2021 path is returned. A directory of that name does not count.
    for (int version = 2023; version >= 2018; --version) {
        const QString path = QDir(ACacheFolder).filePath(
            QStringLiteral("Corel PaintShop Pro/%1/Database/ImageDB.db").arg(version));
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

TFolderChoice TScannerPaintShopPro::FolderChoice(bool)
{
    TFolderChoice choice;
    choice.Kind = TFolderChoice::LibraryFile;
    choice.ProposedFile = ProposedCatalog(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    // Without a proposal there is no folder to derive, and InitialFolder keeps its default.
    if (!choice.ProposedFile.isEmpty())
        choice.InitialFolder = QFileInfo(choice.ProposedFile).path();
    choice.Filter = QStringLiteral("PaintShop Pro|ImageDB.db");
    return choice;
}

