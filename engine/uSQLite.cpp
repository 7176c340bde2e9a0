/*
 * Turns SQLite's C calls into owning objects whose failures are thrown. A connection compiles text
 * into a statement; the statement is then bound, stepped and read, and finds its connection again
 * through the handle SQLite keeps with it. A transaction holds only a reference to its connection,
 * so it must be destroyed first. The free functions at the end recognise database files by their
 * header, quote identifiers, and register what particular catalogs call or sort by, which has to
 * be done on each new connection.
 */
#include "engine/uSQLite.h"

#include "foundation/Common.AppLog.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// With a handle, the text describes the latest call made on that handle, so it must be fetched
// before any further SQLite call there. Without one, only the general text for the code is
// available.
QString ErrorText(sqlite3 *ADb, int ARc)
{
    if (ADb)
        return QString::fromUtf8(sqlite3_errmsg(ADb));
    return QString::fromUtf8(sqlite3_errstr(ARc));
}

[[noreturn]] void Throw(sqlite3 *ADb, int ARc)
{
    throw ESQLiteError(ADb ? sqlite3_extended_errcode(ADb) : ARc, ErrorText(ADb, ARc));
}

void NullFunction(sqlite3_context *AContext, int, sqlite3_value **)
{
    sqlite3_result_null(AContext);
}

// SQLite passes lengths in bytes while a QStringView counts 2-byte units, hence the halving: 10
// bytes make a view of 5 characters.
int LocaleCompare(void *ACollator, int ALen1, const void *AText1, int ALen2, const void *AText2)
{
    // Registered as UTF-16 (native order, aligned), which is QString's own
    // form, so no text is converted per comparison.
    const QStringView a(static_cast<const QChar *>(AText1), ALen1 / 2);
    const QStringView b(static_cast<const QChar *>(AText2), ALen2 / 2);
    const int r = static_cast<const QCollator *>(ACollator)->compare(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Runs when SQLite drops the collation, at the latest when the connection really closes. From a
// successful registration on, this is the only place that frees the collator.
void DestroyCollator(void *ACollator)
{
    delete static_cast<QCollator *>(ACollator);
}

// Explicit ranges rather than QChar::isLetter, which would also accept letters beyond ASCII.
bool IsAsciiIdentChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

} // namespace

// The message is kept as UTF-8 in the base class, which is why Message() decodes what() as UTF-8.
ESQLiteError::ESQLiteError(int ACode, const QString &AMessage)
    : std::runtime_error(AMessage.toStdString()), FCode(ACode)
{
}

// ---------------------------------------------------------------------------
// TSQLiteConnection

TSQLiteConnection::TSQLiteConnection(const QString &APath, TSQLiteOpenMode AMode) : FPath(APath)
{
    // An empty name would silently give a private temporary database.
    if (APath.isEmpty())
        throw ESQLiteError(SQLITE_CANTOPEN, QStringLiteral("No database file given"));

    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_SHAREDCACHE;
    if (AMode == TSQLiteOpenMode::omCreate)
        flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(APath.toUtf8().constData(), &FDb, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, and the message lives in it. The error is
        // therefore built before the handle is closed.
        const ESQLiteError error(FDb ? sqlite3_extended_errcode(FDb) : rc, ErrorText(FDb, rc));
        sqlite3_close_v2(FDb);
        FDb = nullptr;
        throw error;
    }
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_busy_timeout(FDb, BusyTimeoutMs);
    try {
        // The first statement reads the file header, so a file that is not a
        // database fails here rather than later in the caller's query.
        Execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        Execute(QStringLiteral("PRAGMA locking_mode=NORMAL"));
        Execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the handle has to
        // be closed here.
        sqlite3_close_v2(FDb);
        FDb = nullptr;
        throw;
    }
}

TSQLiteConnection::~TSQLiteConnection()
{
    // close_v2 defers the close until the last statement is finalised, so a
    // statement that outlives its connection object stays safe to destroy.
    sqlite3_close_v2(FDb);
}

TSQLiteStatement TSQLiteConnection::Prepare(const QString &ASql)
{
    // Must stay alive to the end of the method, because tail points into this buffer.
    const QByteArray sql = ASql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(FDb, sql.constData(), int(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK)
        Throw(FDb, rc);
    // Text that is empty or holds only a comment compiles without an error but gives no statement.
    if (!stmt)
        throw ESQLiteError(SQLITE_MISUSE, QStringLiteral("Empty SQL statement"));
    // Takes ownership before the tail is examined, so the throw below finalises the statement.
    TSQLiteStatement result(stmt);
    // For "SELECT 1; " the rest is a blank, which trims to nothing and is accepted; "SELECT 1;
    // SELECT 2" leaves "SELECT 2" and is refused. A comment after the semicolon counts as text
    // too.
    const QByteArray rest = QByteArray(tail, int(sql.constData() + sql.size() - tail)).trimmed();
    if (!rest.isEmpty())
        throw ESQLiteError(SQLITE_MISUSE, QStringLiteral("Only one SQL statement is allowed"));
    return result;
}

std::int64_t TSQLiteConnection::Execute(const QString &ASql)
{
    // The temporary statement is finalised as soon as the count is returned. SQL that contains a
    // parameter throws in Step, since nothing is bound here.
    return Prepare(ASql).Execute();
}

void TSQLiteConnection::RegisterNullFunction(const QString &AName, int AArgCount)
{
    // Innocuous: it has no side effects, so a catalog's triggers may call it
    // even where the schema is not trusted.
    const int rc = sqlite3_create_function_v2(FDb, AName.toUtf8().constData(), AArgCount,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                              nullptr, NullFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Throw(FDb, rc);
}

void TSQLiteConnection::RegisterLocaleCollation(const QString &AName, const QLocale &ALocale)
{
    // Each registration gets a collator of its own, because SQLite will delete it separately for
    // each name.
    auto *collator = new QCollator(ALocale);
    const int rc = sqlite3_create_collation_v2(FDb, AName.toUtf8().constData(), SQLITE_UTF16_ALIGNED,
                                               collator, LocaleCompare, DestroyCollator);
    if (rc != SQLITE_OK) {
        // SQLite does not call the destructor when registration fails.
        delete collator;
        Throw(FDb, rc);
    }
}

// Asks SQLite rather than a flag, so a BEGIN run through Execute counts as well, and so does a
// rollback SQLite made by itself.
bool TSQLiteConnection::InTransaction() const noexcept
{
    return FDb && sqlite3_get_autocommit(FDb) == 0;
}

// ---------------------------------------------------------------------------
// TSQLiteStatement

TSQLiteStatement::TSQLiteStatement(sqlite3_stmt *AStmt)
    : FStmt(AStmt), FBound(size_t(sqlite3_bind_parameter_count(AStmt)) + 1, false)
{
}

// The source is left with a null handle, which its destructor passes to sqlite3_finalize
// harmlessly.
TSQLiteStatement::TSQLiteStatement(TSQLiteStatement &&AOther) noexcept
    : FStmt(std::exchange(AOther.FStmt, nullptr)), FBound(std::move(AOther.FBound)),
      FHasRow(std::exchange(AOther.FHasRow, false))
{
}

TSQLiteStatement &TSQLiteStatement::operator=(TSQLiteStatement &&AOther) noexcept
{
    // Without this test, self-assignment would finalise the very statement it is meant to keep.
    if (this != &AOther) {
        sqlite3_finalize(FStmt);
        FStmt = std::exchange(AOther.FStmt, nullptr);
        FBound = std::move(AOther.FBound);
        FHasRow = std::exchange(AOther.FHasRow, false);
    }
    return *this;
}

TSQLiteStatement::~TSQLiteStatement()
{
    sqlite3_finalize(FStmt);
}

void TSQLiteStatement::Fail(int ARc) const
{
    Throw(sqlite3_db_handle(FStmt), ARc);
}

// A name that carries its prefix is looked up as written. A bare "id" is tried as ":id", "@id" and
// "$id" in that order, and the first hit wins. "?" is not tried, so a numbered parameter must be
// given as "?5", not "5".
int TSQLiteStatement::ParameterIndex(const QString &AName) const
{
    const auto lookup = [this](const QString &name) {
        return sqlite3_bind_parameter_index(FStmt, name.toUtf8().constData());
    };
    int index = 0;
    if (!AName.isEmpty() && QStringLiteral(":@$?").contains(AName.front())) {
        index = lookup(AName);
    } else {
        for (const QChar prefix : {QChar(':'), QChar('@'), QChar('$')}) {
            index = lookup(prefix + AName);
            if (index > 0)
                break;
        }
    }
    if (index <= 0)
        throw ESQLiteError(SQLITE_RANGE, QStringLiteral("Unknown SQL parameter: ") + AName);
    return index;
}

// FBound has one entry more than there are parameters, so 1-based indexes fit directly: 2
// parameters give 3 entries and entry 0 stays unused. An index out of range has already been
// refused by SQLite before the write. SQLite also refuses to bind after a Step until Reset is
// called.
void TSQLiteStatement::CheckBind(int AIndex, int ARc)
{
    if (ARc != SQLITE_OK)
        Fail(ARc);
    FBound[size_t(AIndex)] = true;
}

TSQLiteStatement &TSQLiteStatement::BindInt(int AIndex, std::int64_t AValue)
{
    CheckBind(AIndex, sqlite3_bind_int64(FStmt, AIndex, AValue));
    return *this;
}

TSQLiteStatement &TSQLiteStatement::BindInt(const QString &AName, std::int64_t AValue)
{
    return BindInt(ParameterIndex(AName), AValue);
}

TSQLiteStatement &TSQLiteStatement::BindText(int AIndex, const QString &AValue)
{
    // This buffer dies on return, so SQLITE_TRANSIENT makes SQLite take its own copy. constData()
    // is not null even for a null QString, which is why that binds as empty text and not as NULL.
    const QByteArray text = AValue.toUtf8();
    CheckBind(AIndex, sqlite3_bind_text64(FStmt, AIndex, text.constData(), sqlite3_uint64(text.size()),
                                          SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

TSQLiteStatement &TSQLiteStatement::BindText(const QString &AName, const QString &AValue)
{
    return BindText(ParameterIndex(AName), AValue);
}

TSQLiteStatement &TSQLiteStatement::BindNull(int AIndex)
{
    CheckBind(AIndex, sqlite3_bind_null(FStmt, AIndex));
    return *this;
}

TSQLiteStatement &TSQLiteStatement::BindNull(const QString &AName)
{
    return BindNull(ParameterIndex(AName));
}

bool TSQLiteStatement::Step()
{
    // Not busy means a run is about to start, so the bindings are checked once per run and not for
    // each row.
    if (!sqlite3_stmt_busy(FStmt)) {
        // SQLite would quietly read an unbound parameter as NULL; a forgotten
        // key must fail loudly instead of matching nothing (or everything).
        for (size_t i = 1; i < FBound.size(); ++i)
            if (!FBound[i]) {
                // A plain "?" has no name, so its number is reported instead.
                const char *name = sqlite3_bind_parameter_name(FStmt, int(i));
                throw ESQLiteError(SQLITE_RANGE, QStringLiteral("SQL parameter not bound: ") +
                                                     (name ? QString::fromUtf8(name) : QString::number(i)));
            }
    }
    const int rc = sqlite3_step(FStmt);
    // Updated on every outcome, so after the end or a failure CheckColumn refuses to read fields.
    FHasRow = (rc == SQLITE_ROW);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return FHasRow;
    // Keep SQLite's message before the reset that readies the statement
    // for another run.
    const ESQLiteError error(sqlite3_extended_errcode(sqlite3_db_handle(FStmt)),
                             ErrorText(sqlite3_db_handle(FStmt), rc));
    sqlite3_reset(FStmt);
    throw error;
}

std::int64_t TSQLiteStatement::Execute()
{
    sqlite3 *db = sqlite3_db_handle(FStmt);
    // sqlite3_changes() keeps the count of the last data change, so a
    // statement that changes nothing (DDL, a select) would report a stale
    // number; the total tells whether this run changed anything.
    const std::int64_t before = sqlite3_total_changes64(db);
    while (Step()) {
    }
    // If an update of 3 rows moves the total from 10 to 13, the result is 3; a CREATE TABLE
    // afterwards leaves it at 13 and gives 0. Rows changed by triggers raise the total but are not
    // in the returned count.
    return sqlite3_total_changes64(db) == before ? 0 : sqlite3_changes64(db);
}

void TSQLiteStatement::Reset()
{
    // The old row is gone after the rewind, so fields cannot be read until the next Step.
    FHasRow = false;
    sqlite3_reset(FStmt);
}

int TSQLiteStatement::ColumnCount() const
{
    return sqlite3_column_count(FStmt);
}

// Needs no current row, so names can be asked for before the first Step.
QString TSQLiteStatement::ColumnName(int AIndex) const
{
    if (AIndex < 0 || AIndex >= ColumnCount())
        throw ESQLiteError(SQLITE_RANGE, QStringLiteral("Column index out of range: %1").arg(AIndex));
    return QString::fromUtf8(sqlite3_column_name(FStmt, AIndex));
}

// The first match wins when several columns share a name. The scan runs on every call, so a loop
// over many rows does better to look the index up once.
int TSQLiteStatement::ColumnIndex(const QString &AName) const
{
    const int count = ColumnCount();
    for (int i = 0; i < count; ++i)
        if (QString::fromUtf8(sqlite3_column_name(FStmt, i)).compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    throw ESQLiteError(SQLITE_RANGE, QStringLiteral("Unknown result column: ") + AName);
}

// SQLite leaves the result undefined when a column is read without a row or outside the range, so
// each field reader comes through here first.
void TSQLiteStatement::CheckColumn(int AIndex) const
{
    if (!FHasRow)
        throw ESQLiteError(SQLITE_MISUSE, QStringLiteral("No current row"));
    if (AIndex < 0 || AIndex >= ColumnCount())
        throw ESQLiteError(SQLITE_RANGE, QStringLiteral("Column index out of range: %1").arg(AIndex));
}

bool TSQLiteStatement::IsNull(int AIndex) const
{
    CheckColumn(AIndex);
    return sqlite3_column_type(FStmt, AIndex) == SQLITE_NULL;
}

bool TSQLiteStatement::IsNull(const QString &AName) const
{
    return IsNull(ColumnIndex(AName));
}

QString TSQLiteStatement::ColumnText(int AIndex) const
{
    CheckColumn(AIndex);
    // The text is fetched before its byte count, so the count belongs to the UTF-8 form. A number
    // is converted by SQLite, so 42 reads as "42". The QString copies the bytes, which the next
    // Step would invalidate.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(FStmt, AIndex));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(FStmt, AIndex)) : QString();
}

QString TSQLiteStatement::ColumnText(const QString &AName) const
{
    return ColumnText(ColumnIndex(AName));
}

std::int64_t TSQLiteStatement::ColumnInt(int AIndex) const
{
    CheckColumn(AIndex);
    const auto mismatch = [&](const QString &what) {
        return ESQLiteError(SQLITE_MISMATCH, QStringLiteral("Field %1 %2").arg(ColumnName(AIndex), what));
    };
    switch (sqlite3_column_type(FStmt, AIndex)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(FStmt, AIndex);
    // 5.0 gives 5, while 5.5 and 1e19 throw. The lower bound is included because -2^63 is itself a
    // valid 64-bit integer.
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(FStmt, AIndex);
        // 2^63 is exact as a double; anything at or beyond it does not fit.
        if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return std::int64_t(d);
        throw mismatch(QStringLiteral("is not an integer"));
    }
    // " 42 " gives 42; an empty text, "42.0" or a number too large for 64 bits fails the
    // conversion and throws.
    case SQLITE_TEXT: {
        bool ok = false;
        const qlonglong v = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(FStmt, AIndex)),
                                       sqlite3_column_bytes(FStmt, AIndex))
                                .trimmed()
                                .toLongLong(&ok);
        if (ok)
            return v;
        throw mismatch(QStringLiteral("is not an integer"));
    }
    case SQLITE_NULL:
        throw mismatch(QStringLiteral("is NULL"));
    default:
        throw mismatch(QStringLiteral("is not an integer"));
    }
}

std::int64_t TSQLiteStatement::ColumnInt(const QString &AName) const
{
    return ColumnInt(ColumnIndex(AName));
}

// ---------------------------------------------------------------------------
// TSQLiteTransaction

TSQLiteTransaction::TSQLiteTransaction(TSQLiteConnection &AConnection) : FConnection(AConnection)
{
    // If this throws, the object never exists and no rollback is attempted. SQLite refuses a BEGIN
    // inside an open transaction, so these objects cannot be nested on one connection.
    FConnection.Execute(QStringLiteral("BEGIN IMMEDIATE"));
}

TSQLiteTransaction::~TSQLiteTransaction()
{
    // SQLite may already have rolled back on its own (for example after a
    // full disk); a second ROLLBACK would only fail.
    if (!FActive || !FConnection.InTransaction())
        return;
    // Calls SQLite directly because Execute throws, and an exception must not leave a destructor.
    // A failure is only logged.
    const int rc = sqlite3_exec(FConnection.FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        WriteLog(QStringLiteral("Failed to roll back a catalog transaction in ") + FConnection.Path() +
                     QStringLiteral(": ") + ErrorText(FConnection.FDb, rc),
                 ltError);
}

void TSQLiteTransaction::Commit()
{
    FConnection.Execute(QStringLiteral("COMMIT"));
    // Reached only when COMMIT succeeded; if it throws, the destructor still rolls back.
    FActive = false;
}

// ---------------------------------------------------------------------------
// Identifiers and catalog registrations

bool IsSQLiteDatabaseFile(const QString &APath)
{
    // The explicit length keeps the closing zero byte, which belongs to the header and which a
    // length taken from the string would drop.
    static const QByteArray Header("SQLite format 3\0", 16);
    if (APath.isEmpty() || !QFileInfo(APath).isFile())
        return false;
    QFile file(APath);
    // A file shorter than the header, including an empty one, yields fewer bytes and so compares
    // unequal.
    return file.open(QIODevice::ReadOnly) && file.read(Header.size()) == Header;
}

bool IsPlainIdentifier(const QString &AName)
{
    return !AName.isEmpty() && std::all_of(AName.begin(), AName.end(), IsAsciiIdentChar);
}

QString QuoteIdentifier(const QString &AName)
{
    if (!IsPlainIdentifier(AName))
        throw ESQLiteError(SQLITE_MISUSE, QStringLiteral("Not a plain SQL identifier: ") + AName);
    // No quote needs doubling, since a plain name cannot contain one. A leading digit is
    // acceptable because the result is quoted.
    return QLatin1Char('"') + AName + QLatin1Char('"');
}

// Holds for this connection only, so call it before running a statement that fires the catalog's
// triggers.
void RegisterPhotosCatalogFunctions(TSQLiteConnection &AConnection)
{
    AConnection.RegisterNullFunction(QString::fromLatin1(PhotosTriggerFunctionName),
                                     PhotosTriggerFunctionArgCount);
}

void RegisterPaintShopProCollations(TSQLiteConnection &AConnection, const QLocale &ALocale)
{
    // A failure throws at once and leaves the names before it registered.
    for (const char *name : {"LOCALE_NOCASE", "LOCALE_FILENAME", "LOCALE_FOLDER"})
        AConnection.RegisterLocaleCollation(QString::fromLatin1(name), ALocale);
}
