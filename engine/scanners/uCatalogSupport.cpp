#include "engine/scanners/uCatalogSupport.h"

#include <sqlite3.h>

void TCatalogConnection::Open(const QString &ADatabasePath,
                              const std::function<void(TSQLiteConnection &)> &APrepare)
{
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
    FOpened = AOpen();
}

TCatalogSession::~TCatalogSession()
{
    FConnection.Close();
}

void MoveCatalogRow(TSQLiteConnection &AConnection, const TCatalogRowMove &AMove, std::int64_t AKey)
{
    TSQLiteTransaction transaction(AConnection);
    AConnection.Execute(AMove.CreateBackup);
    AConnection.Prepare(AMove.Copy).BindInt(AMove.KeyParameter, AKey).Execute();
    AConnection.Prepare(AMove.Delete).BindInt(AMove.KeyParameter, AKey).Execute();
    transaction.Commit();
}
