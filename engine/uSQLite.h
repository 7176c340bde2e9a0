#pragma once
// A small layer over SQLite for the photo-library catalogs.
//
// Catalogs belong to other applications (Photos, Lightroom Classic,
// PaintShop Pro), so the rules here are strict:
//  - a connection lives for one enumeration, one lookup or one file
//    operation: open it on the stack, let the destructor close it;
//  - every value from outside travels as a bound parameter; the only text
//    ever spliced into SQL is a plain identifier through QuoteIdentifier;
//  - every SQLite call is checked, and a failure becomes an ESQLiteError
//    that carries SQLite's own message.
// A connection and its statements are used by one thread at a time.

#include <QLocale>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A failure reported by SQLite (what() is SQLite's message) or a misuse of
// this layer (unknown parameter or column, unbound parameter, NULL read as
// an integer, identifier that is not plain).
class ESQLiteError : public std::runtime_error {
public:
    ESQLiteError(int ACode, const QString &AMessage);
    // SQLite's extended result code.
    int Code() const noexcept { return FCode; }
    QString Message() const { return QString::fromUtf8(what()); }

private:
    int FCode;
};

enum class TSQLiteOpenMode {
    // A catalog must already exist: opening a missing file fails instead of
    // leaving an empty database behind in the user's library.
    omExisting,
    // Creates the file when missing (for databases the program owns).
    omCreate,
};

class TSQLiteStatement;

class TSQLiteConnection {
public:
    // Opens the database at APath with the catalog parameters: write-ahead
    // log, normal locking, normal synchronous, shared cache, UTF-8 text,
    // busy timeout BusyTimeoutMs. ":memory:" opens a private in-memory
    // database. Throws ESQLiteError when the file cannot be opened or is not
    // a database.
    explicit TSQLiteConnection(const QString &APath,
                               TSQLiteOpenMode AMode = TSQLiteOpenMode::omExisting);
    ~TSQLiteConnection();
    TSQLiteConnection(const TSQLiteConnection &) = delete;
    TSQLiteConnection &operator=(const TSQLiteConnection &) = delete;

    static constexpr int BusyTimeoutMs = 10000;

    const QString &Path() const noexcept { return FPath; }

    // Compiles exactly one statement; text after it is refused.
    TSQLiteStatement Prepare(const QString &ASql);
    // Runs one statement without parameters; returns the rows it changed.
    std::int64_t Execute(const QString &ASql);

    // Registers the SQL function AName taking AArgCount arguments whose result
    // is always NULL (a stand-in for functions that a catalog's triggers
    // call and that only the owning application provides).
    void RegisterNullFunction(const QString &AName, int AArgCount);
    // Registers collation AName as the locale-aware comparison of ALocale
    // with default options (case- and accent-sensitive).
    void RegisterLocaleCollation(const QString &AName, const QLocale &ALocale = QLocale::system());

    bool InTransaction() const noexcept;

private:
    friend class TSQLiteTransaction;
    QString FPath;
    sqlite3 *FDb = nullptr;
};

class TSQLiteStatement {
public:
    TSQLiteStatement(TSQLiteStatement &&AOther) noexcept;
    TSQLiteStatement &operator=(TSQLiteStatement &&AOther) noexcept;
    TSQLiteStatement(const TSQLiteStatement &) = delete;
    TSQLiteStatement &operator=(const TSQLiteStatement &) = delete;
    ~TSQLiteStatement();

    // Parameters are 1-based by index, or named with or without their
    // prefix (":id" or "id"). Every parameter must be bound before the
    // first Step. A null QString binds as an empty text; NULL only through
    // BindNull. Each returns *this for chaining.
    TSQLiteStatement &BindInt(int AIndex, std::int64_t AValue);
    TSQLiteStatement &BindInt(const QString &AName, std::int64_t AValue);
    TSQLiteStatement &BindText(int AIndex, const QString &AValue);
    TSQLiteStatement &BindText(const QString &AName, const QString &AValue);
    TSQLiteStatement &BindNull(int AIndex);
    TSQLiteStatement &BindNull(const QString &AName);

    // Advances to the next row: true when a row is available, false when
    // the statement has finished.
    bool Step();
    // Runs the statement to its end; returns the rows it changed.
    std::int64_t Execute();
    // Rewinds for another run; bindings are kept.
    void Reset();

    // Field access on the current row, by 0-based index or by result column
    // name (the alias, or the bare column name; case-insensitive).
    int ColumnCount() const;
    QString ColumnName(int AIndex) const;
    int ColumnIndex(const QString &AName) const;
    bool IsNull(int AIndex) const;
    bool IsNull(const QString &AName) const;
    // NULL reads as an empty text.
    QString ColumnText(int AIndex) const;
    QString ColumnText(const QString &AName) const;
    // Integers, and texts or reals holding an exact integer. NULL or any
    // other value throws: a catalog key must never silently become 0.
    std::int64_t ColumnInt(int AIndex) const;
    std::int64_t ColumnInt(const QString &AName) const;

private:
    friend class TSQLiteConnection;
    explicit TSQLiteStatement(sqlite3_stmt *AStmt);
    int ParameterIndex(const QString &AName) const;
    void CheckBind(int AIndex, int ARc);
    void CheckColumn(int AIndex) const;
    [[noreturn]] void Fail(int ARc) const;

    sqlite3_stmt *FStmt = nullptr;
    std::vector<bool> FBound;
    bool FHasRow = false;
};

// Opens a transaction (BEGIN IMMEDIATE, so a writer waits for the busy
// timeout up front instead of failing half way); the destructor rolls it
// back unless Commit was called.
class TSQLiteTransaction {
public:
    explicit TSQLiteTransaction(TSQLiteConnection &AConnection);
    ~TSQLiteTransaction();
    TSQLiteTransaction(const TSQLiteTransaction &) = delete;
    TSQLiteTransaction &operator=(const TSQLiteTransaction &) = delete;

    void Commit();

private:
    TSQLiteConnection &FConnection;
    bool FActive = true;
};

// True for a regular file that begins with the SQLite database header. Reads
// 16 bytes and nothing else: no lock is taken and nothing is written, so it
// may be asked of a catalog another program holds open.
bool IsSQLiteDatabaseFile(const QString &APath);

// True for a non-empty name of ASCII letters, digits and underscores.
bool IsPlainIdentifier(const QString &AName);
// AName as a quoted SQL identifier ("name"). Throws ESQLiteError for a name
// that is not plain, so catalog text can never change a statement.
QString QuoteIdentifier(const QString &AName);

// What the Photos catalog needs: its triggers call
// NSCoreDataTriggerUpdateAffectedObjectValue with 5 arguments.
inline constexpr const char *PhotosTriggerFunctionName = "NSCoreDataTriggerUpdateAffectedObjectValue";
inline constexpr int PhotosTriggerFunctionArgCount = 5;
void RegisterPhotosCatalogFunctions(TSQLiteConnection &AConnection);

// What the PaintShop Pro catalog needs: its schema declares the collations
// LOCALE_NOCASE, LOCALE_FILENAME and LOCALE_FOLDER; all three are the
// system locale's comparison with default options, registered in that order.
void RegisterPaintShopProCollations(TSQLiteConnection &AConnection,
                                    const QLocale &ALocale = QLocale::system());
