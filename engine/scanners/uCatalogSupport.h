#pragma once
// What the catalog scanners (Photos, Lightroom Classic, PaintShop Pro) share:
// one connection per scanner, opened for one enumeration, lookup or file
// operation at a time, and the move of a catalog row into a backup table and
// back.

#include "engine/uSQLite.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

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
