#pragma once
// What the library scanners (Photos, Lightroom Classic, PaintShop Pro,
// Picasa) share: one library chosen instead of folders; for the catalog
// scanners one connection per scanner, opened for one enumeration, lookup or
// file operation at a time, the move of a catalog row into a backup table and
// back, and the files whose deletion and undo carry their row along.

#include "engine/scanners/uScanners.Standard.h"
#include "engine/uSQLite.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

// Where a file stands in a catalog: the catalog's path and the key of its
// row. An unknown file has an empty path and the key -1.
struct TCatalogFileInfo {
    QString CatalogPath;
    std::int64_t Id = -1;
    bool IsKnown() const { return !CatalogPath.isEmpty(); }
};

// The connection of one scanner. A session holds it from opening to closing,
// so a file operation on the operation thread and an enumeration on the scan
// thread never share a half-used connection.
class TCatalogConnection {
public:
    // Opens ADatabasePath (an existing database; nothing is created) and
    // runs APrepare on the new connection (functions, collations). Throws
    // what the opening or APrepare throws; the connection is closed then.
    void Open(const QString &ADatabasePath,
              const std::function<void(TSQLiteConnection &)> &APrepare = {});
    void Close() noexcept { FConnection.reset(); }
    bool IsOpen() const noexcept { return FConnection != nullptr; }
    // The open connection; throws when there is none.
    TSQLiteConnection &Get();

    std::recursive_mutex &Mutex() { return FMutex; }

private:
    std::recursive_mutex FMutex;
    std::unique_ptr<TSQLiteConnection> FConnection;
};

// Holds a scanner's connection for one operation and closes it at the end,
// also when the operation throws. AOpen is the scanner's own opening (with
// its log lines); Opened() tells whether it succeeded.
class TCatalogSession {
public:
    TCatalogSession(TCatalogConnection &AConnection, const std::function<bool()> &AOpen);
    ~TCatalogSession();
    TCatalogSession(const TCatalogSession &) = delete;
    TCatalogSession &operator=(const TCatalogSession &) = delete;

    bool Opened() const noexcept { return FOpened; }

private:
    TCatalogConnection &FConnection;
    std::unique_lock<std::recursive_mutex> FLock;
    bool FOpened = false;
};

// The three statements that move one row between a catalog table and its
// backup table, keyed by an integer parameter.
struct TCatalogRowMove {
    QString CreateBackup; // creates the backup table when missing
    QString Copy;         // copies the row (insert or replace)
    QString Delete;       // removes the row from where it came from
    QString KeyParameter; // the name of the key parameter in Copy and Delete
};

// Runs the move in one transaction: the row is either moved whole or, when
// any statement fails, the catalog stays as it was (and the failure is
// thrown).
void MoveCatalogRow(TSQLiteConnection &AConnection, const TCatalogRowMove &AMove, std::int64_t AKey);

// The two moves of one catalog: into the backup table and back.
struct TCatalogRowMoves {
    TCatalogRowMove Backup;
    TCatalogRowMove Restore;
};

// ---------------------------------------------------------------------------
// Files

// Keeps the scanner that found a file: its library operations stay with that
// scanner even when the scan mode changes meanwhile. A scanner not owned by
// a shared pointer cannot be kept: its files then use the current scanner
// of its host (the scanner's own engine).
template <class TScannerClass>
class TScannerLink {
public:
    TScannerLink(std::shared_ptr<TScannerClass> AScanner, IScanHost &AHost)
        : FScanner(std::move(AScanner)), FHost(&AHost)
    {
    }

    // The kept scanner, else the host's current one when it is of that
    // kind; null otherwise.
    std::shared_ptr<TScannerClass> Get() const
    {
        if (FScanner)
            return FScanner;
        return std::dynamic_pointer_cast<TScannerClass>(FHost->ModeScanner());
    }
    // As Get; throws AMissing when there is no scanner.
    std::shared_ptr<TScannerClass> Require(const char *AMissing) const
    {
        auto scanner = Get();
        if (!scanner)
            throw std::runtime_error(AMissing);
        return scanner;
    }

private:
    std::shared_ptr<TScannerClass> FScanner;
    IScanHost *FHost;
};

// The log texts of a catalog file, each scanner's own.
struct TCatalogFileTexts {
    QString DeleteFailed;  // the deletion's row move failed
    QString RestoreFailed; // the undo's row move failed
};

// A local file listed in a catalog: deleting or trashing it also moves its
// catalog row into the backup table, and undoing that puts the row back. A
// failing row move is logged; the file operation stands.
class TCatalogRowFile : public TLocalFile {
public:
    bool DeleteOrTrash(bool APermanently, TTrashFallback AFallback = tfKeepFile) override;
    bool UndoLastOperation() override;

    TCatalogFileInfo FDbInfo;

protected:
    TCatalogRowFile(const QString &AFileName, TCatalogFileTexts ATexts);
    // Moves FDbInfo's row through the file's scanner; throws when it fails.
    virtual void MoveFileRow(bool ARestore) = 0;

private:
    void MoveFileRowLogged(bool ARestore, const QString &AFailure);

    TCatalogFileTexts FTexts;
};

// A catalog file whose row moves through the scanner (of TScannerClass, with
// MoveFileRow(info, restore)) that found it.
template <class TScannerClass>
class TCatalogScannerFile : public TCatalogRowFile {
public:
    TCatalogScannerFile(const QString &AFileName, std::shared_ptr<TScannerClass> AScanner, IScanHost &AHost,
                        TCatalogFileTexts ATexts)
        : TCatalogRowFile(AFileName, std::move(ATexts)), FScanner(std::move(AScanner), AHost)
    {
    }

protected:
    void MoveFileRow(bool ARestore) override
    {
        FScanner.Require("The file's catalog scanner is not available")->MoveFileRow(FDbInfo, ARestore);
    }

private:
    TScannerLink<TScannerClass> FScanner;
};

// ---------------------------------------------------------------------------
// Scanners

// A scanner of one library the user chooses (a catalog file or package):
// nothing to drop and none of the folder features.
class TLibraryScanner : public TScannerStandard {
public:
    bool AcceptsDroppedFolders(const TDragObject &) override { return false; }
    QStringList GetDroppedFolders(const TDragObject &) override { return {}; }
    TScannerFeatures GetFeatures() override { return {}; }
    // The library chosen through FolderChoice when it is a file there.
    TLibraryAnswer CheckChosenLibrary(const QString &APath) override;
};

// The log texts of a catalog scanner, each scanner's own.
struct TCatalogScannerTexts {
    QString EnumerationFailed; // followed by the catalog path
    QString FileMissing;       // "<text><path><after>"; empty: skipped silently
    QString FileMissingAfter;
};

// A scanner of catalogs that list files by path, each with its row key:
// the catalog is read into a dictionary of existing files, which the scan
// hands over and the file operations move rows for.
class TCatalogScanner : public TLibraryScanner {
public:
    void PrepareScan() override;
    IFilePtr CreateFileObject(const QString &APath) override;
    QStringList GetFiles(const QString &ACatalogPath, const TGetFilesCallback &ACallback) override;
    TSupportedOperations GetSupportedOperations() override;
    // An existing SQLite database file. The catalog is not opened: opening
    // switches its journal mode, and a catalog its application holds locked
    // would stall the window for the busy timeout.
    bool IsValidLibrary(const QString &APath) override;

    // The catalog row of a file, loading the include list's catalogs when
    // nothing is loaded yet; (empty, -1) when unknown.
    virtual TCatalogFileInfo GetCatalogFileInfo(const QString &APath) = 0;
    // Records every existing file of the catalog.
    virtual void LoadCatalog(const QString &ACatalogPath) = 0;

    // Moves the file's row into the backup table (ARestore false) or back
    // (ARestore true), in one transaction. False when the catalog cannot be
    // opened; a failing statement throws and leaves the catalog unchanged.
    bool MoveFileRow(const TCatalogFileInfo &AInfo, bool ARestore);

protected:
    TCatalogScanner(TCatalogRowMoves AMoves, TCatalogScannerTexts ATexts);
    // Opens the catalog on FConnection (with the scanner's own log lines).
    virtual bool OpenCatalog(const QString &ACatalogPath) = 0;
    // A new file object of the scanner's kind, keeping this scanner.
    virtual std::shared_ptr<TCatalogRowFile> NewFile(const QString &APath) = 0;

    TCatalogConnection FConnection;
    // Full path -> catalog row, for one scan and the operations after it.
    QHash<QString, TCatalogFileInfo> FLibraryFiles;
    // Paths already handed to the scan, so a file that several catalogs (or
    // one catalog listed twice) reference is scanned once.
    QSet<QString> FHandedOver;

private:
    TCatalogRowMoves FMoves;
    TCatalogScannerTexts FTexts;
};
