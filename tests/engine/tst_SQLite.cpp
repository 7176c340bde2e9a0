/*
 * Runs the SQLite wrapper against real databases, in memory or in a temporary folder, and checks
 * both results and error texts. Values travel from a connection to a prepared statement, through
 * named or numbered bindings, and come back by column name or index; failures surface as
 * ESQLiteError. Functions and collations belong to a connection and not to the file, so the Photos
 * and PaintShop Pro tests reopen their database without them, expect the error, and then register
 * them on a fresh connection. Several tests close a connection by ending a block, so the next one
 * sees only what was stored.
 */
#include "engine/uSQLite.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Returns the first column of the first row as text. The marker for a missing row keeps that case
// apart from an empty or NULL value, which both read as empty text.
QString Scalar(TSQLiteConnection &db, const QString &sql)
{
    TSQLiteStatement q = db.Prepare(sql);
    if (!q.Step())
        return QStringLiteral("<no row>");
    return q.ColumnText(0);
}

// A catalog shaped like the Photos one: assets, tables that point at them
// through a ZASSET column, and a trigger that calls the function only the
// Photos application provides.
void CreatePhotosLikeCatalog(TSQLiteConnection &db)
{
    db.Execute("create table ZASSET (Z_PK integer primary key, ZDIRECTORY text, ZFILENAME text, ZUUID text)");
    db.Execute("create table ZADDITIONALASSETATTRIBUTES (Z_PK integer primary key, ZASSET integer, "
               "ZORIGINALFILENAME text)");
    db.Execute("create table ZDETECTEDFACE (Z_PK integer primary key, ZASSET integer)");
    // The name is an SQL keyword, so this table can be reached only through a quoted identifier.
    db.Execute("create table \"order\" (ZASSET integer)");
    // Has no ZASSET column, so the search for tables that point at assets must pass it over.
    db.Execute("create table ZALBUM (Z_PK integer primary key, ZTITLE text)");
    db.Execute("create table TRIGGERLOG (RESULT_IS_NULL integer)");
    // SQLite looks up the function when a delete has to run the trigger, not when the trigger is
    // created, so this works on a connection that lacks it. The log row stores 1 if the function
    // returned NULL and 0 if not.
    db.Execute("create trigger ZT_ZASSET_DELETE after delete on ZASSET begin "
               "insert into TRIGGERLOG values (NSCoreDataTriggerUpdateAffectedObjectValue("
               "'ZASSET', OLD.Z_PK, 1, 2, 3) is null); end");
    // Each asset gets one attribute row, two face rows and one row in "order". The second asset
    // shows that deleting the first leaves other rows alone.
    for (int pk : {1, 2}) {
        db.Prepare("insert into ZASSET values (:pk, 'A', :file, :uuid)")
            .BindInt(":pk", pk)
            .BindText(":file", QStringLiteral("file%1.jpeg").arg(pk))
            .BindText(":uuid", QStringLiteral("UUID-%1").arg(pk))
            .Execute();
        // Numbered parameters count from 1, while result columns count from 0.
        db.Prepare("insert into ZADDITIONALASSETATTRIBUTES (ZASSET, ZORIGINALFILENAME) values (?, ?)")
            .BindInt(1, pk)
            .BindText(2, QStringLiteral("IMG_%1.JPG").arg(pk))
            .Execute();
        db.Prepare("insert into ZDETECTEDFACE (ZASSET) values (?)").BindInt(1, pk).Execute();
        db.Prepare("insert into ZDETECTEDFACE (ZASSET) values (?)").BindInt(1, pk).Execute();
        db.Prepare("insert into \"order\" values (?)").BindInt(1, pk).Execute();
    }
}

// QuoteIdentifier lets this work for keywords such as "order" and throws for a name that is not
// plain. The result of Step needs no check, as count(*) without grouping gives exactly one row.
std::int64_t Count(TSQLiteConnection &db, const QString &table)
{
    TSQLiteStatement q = db.Prepare("select count(*) from " + QuoteIdentifier(table));
    q.Step();
    return q.ColumnInt(0);
}

} // namespace

// The test functions share one temporary folder, so each uses file names of its own. The folder is
// deleted together with the test object.
class TestSQLite : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    QString TempDb(const QString &name) const { return FDir.filePath(name); }

private Q_SLOTS:
    void opensFileWithCatalogParameters()
    {
        const QString path = TempDb(QStringLiteral("params.db"));
        TSQLiteConnection db(path, TSQLiteOpenMode::omCreate);
        QCOMPARE(Scalar(db, "PRAGMA journal_mode"), QStringLiteral("wal"));
        QCOMPARE(Scalar(db, "PRAGMA locking_mode"), QStringLiteral("normal"));
        QCOMPARE(Scalar(db, "PRAGMA synchronous"), QStringLiteral("1"));
        QCOMPARE(Scalar(db, "PRAGMA encoding"), QStringLiteral("UTF-8"));
        QCOMPARE(db.Path(), path);
        QVERIFY(QFile::exists(path));
    }

    void opensInMemoryDatabase()
    {
        TSQLiteConnection db(QStringLiteral(":memory:"));
        db.Execute("create table t (x)");
        QCOMPARE(db.Execute("insert into t values (1)"), 1);
    }

    void refusesWhatIsNotACatalog_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // The default mode opens existing files only, unlike omCreate, so a missing file is an
        // error and not a new database.
        QTest::newRow("missing file") << "missing.lrcat" << QByteArray() << "unable to open database file";
        // SQLite does not read the file on opening; it notices a wrong header at the first access.
        // For the constructor to throw here, it has to touch the content itself.
        QTest::newRow("text file") << "notes.lrcat" << QByteArray(200, 'x') << "file is not a database";
        QTest::newRow("through a regular file") << "notes2.lrcat/x.db" << QByteArray("x")
                                                << "unable to open database file";
        // SQLite itself would accept an empty name and open a temporary database, so the wrapper
        // has to refuse it.
        QTest::newRow("empty name") << "" << QByteArray() << "No database file given";
    }

    void refusesWhatIsNotACatalog()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        // An empty name is passed on as it is; joined with the folder it would become the path of
        // the folder.
        QString full = path.isEmpty() ? QString() : TempDb(path);
        // Writes to the first part of the path. For "notes2.lrcat/x.db" that creates a regular
        // file where the path needs a folder.
        if (!content.isEmpty())
            qftest::WriteFile(TempDb(path.section('/', 0, 0)), content);
        try {
            TSQLiteConnection db(full);
            QFAIL("opened");
        } catch (const ESQLiteError &e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        }
        // Opening an existing catalog never leaves an empty database behind.
        if (content.isEmpty() && !full.isEmpty())
            QVERIFY(!QFile::exists(full));
    }

    void bindsAndReadsValues()
    {
        TSQLiteConnection db(":memory:");
        db.Execute("create table t (id integer, name text, note text)");
        // If this were pasted into the SQL text, it would end the literal and drop the table.
        const QString hostile = QStringLiteral("x'); drop table t; --");
        const QString unicode = QStringLiteral("Fotos \u00e4 \u5199\u771f");
        // The names are given both with and without the colon, and both have to find their
        // parameter. The id is 2 to the power of 62, far beyond 32 bits.
        db.Prepare("insert into t values (:id, :name, :note)")
            .BindInt("id", 4611686018427387904LL)
            .BindText(":name", hostile)
            .BindNull("note")
            .Execute();
        // The id is bound as text, but the column has integer affinity, so SQLite converts "12" to
        // a number when it stores the row.
        db.Prepare("insert into t values (?, ?, ?)").BindText(1, "12").BindText(2, unicode).BindText(3, "").Execute();

        TSQLiteStatement q = db.Prepare("select id as Key, name, note from t order by rowid");
        QCOMPARE(q.ColumnCount(), 3);
        QCOMPARE(q.ColumnName(0), QStringLiteral("Key"));
        QVERIFY(q.Step());
        // Column names are matched without regard to case: the alias is "Key", and "NAME" below
        // finds "name".
        QCOMPARE(q.ColumnInt("key"), 4611686018427387904LL);
        QCOMPARE(q.ColumnText("NAME"), hostile);
        QVERIFY(q.IsNull("note"));
        // NULL reads as empty text, so only IsNull tells it from an empty string. Reading it as an
        // integer throws and does not give 0.
        QVERIFY(q.ColumnText(2).isEmpty());
        QVERIFY_THROWS_EXCEPTION(ESQLiteError, q.ColumnInt(2));
        QVERIFY(q.Step());
        QCOMPARE(q.ColumnInt(0), 12); // a key stored as text
        QCOMPARE(q.ColumnText(1), unicode);
        QVERIFY(!q.IsNull(2)); // an empty text is not NULL
        QVERIFY_THROWS_EXCEPTION(ESQLiteError, q.ColumnInt(1));
        QVERIFY_THROWS_EXCEPTION(ESQLiteError, q.ColumnText("missing"));
        // With three columns, the valid indexes are 0 to 2.
        QVERIFY_THROWS_EXCEPTION(ESQLiteError, q.ColumnText(3));
        QVERIFY(!q.Step());
        QVERIFY_THROWS_EXCEPTION(ESQLiteError, q.ColumnText(0)); // no current row
        // Had the table been dropped, this count would throw.
        QCOMPARE(Count(db, "t"), 2); // the hostile text stayed a value
    }

    void integerReadsAreExact_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        QTest::newRow("integer") << "-7" << true << qint64(-7);
        QTest::newRow("integral real") << "3.0" << true << qint64(3);
        QTest::newRow("fraction") << "3.5" << false << qint64(0);
        // The largest 64-bit integer is about 9.22e18, so this value is whole but does not fit.
        QTest::newRow("too large real") << "9.3e18" << false << qint64(0);
        // Text is accepted when it is a complete integer; blanks around it do not matter.
        QTest::newRow("text digits") << "' 42 '" << true << qint64(42);
        QTest::newRow("text word") << "'abc'" << false << qint64(0);
        QTest::newRow("empty text") << "''" << false << qint64(0);
        QTest::newRow("blob") << "x'01'" << false << qint64(0);
        QTest::newRow("null") << "null" << false << qint64(0);
    }

    // SQLite's own integer read would quietly turn 3.5 into 3 and 'abc' into 0. The wrapper must
    // throw wherever the value is not exactly an integer, because a wrong key could address
    // another row.
    void integerReadsAreExact()
    {
        QFETCH(QString, expr);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        TSQLiteConnection db(":memory:");
        // The expression is put into the SQL text on purpose: binding it would make every value
        // text, and the real, blob and NULL cases would be lost.
        TSQLiteStatement q = db.Prepare("select " + expr + " as v");
        QVERIFY(q.Step());
        if (ok)
            QCOMPARE(q.ColumnInt("v"), value);
        else
            QVERIFY_THROWS_EXCEPTION(ESQLiteError, q.ColumnInt("v"));
    }

    void reportsMisuseAndSQLiteErrors()
    {
        TSQLiteConnection db(":memory:");
        db.Execute("create table t (id integer primary key)");
        // Runs the call and returns the error text. The marker returned when nothing was thrown
        // contains none of the expected phrases, so a missing error fails the check.
        const auto message = [](auto &&call) {
            try {
                call();
            } catch (const ESQLiteError &e) {
                return e.Message();
            }
            return QStringLiteral("<no error>");
        };
        // The statement has a parameter, but not one of this name; the binding must not be
        // silently dropped.
        QVERIFY(message([&] { db.Prepare("select * from t where id = :id").BindInt(":nope", 1); })
                    .contains("Unknown SQL parameter"));
        QVERIFY(message([&] { db.Prepare("select * from t where id = ?").BindInt(2, 1); })
                    .contains("column index out of range"));
        // A forgotten key must not quietly read as NULL.
        QVERIFY(message([&] { db.Prepare("delete from t where id = :id").Execute(); })
                    .contains("not bound: :id"));
        // Refused while preparing, so not even the first of the two statements runs.
        QVERIFY(message([&] { db.Prepare("delete from t; drop table t"); }).contains("Only one SQL statement"));
        QVERIFY(message([&] { db.Execute("selec 1"); }).contains("syntax error"));
        QVERIFY(message([&] { db.Execute("select * from nowhere"); }).contains("no such table: nowhere"));
        QVERIFY(message([&] { db.Execute("   "); }).contains("Empty SQL statement"));
        db.Execute("insert into t values (1)");
        try {
            db.Execute("insert into t values (1)");
            QFAIL("duplicate key accepted");
        } catch (const ESQLiteError &e) {
            // The extended code: 6 * 256 + 19 = 1555, where 19 is the general constraint error.
            QCOMPARE(e.Code(), 1555); // SQLITE_CONSTRAINT_PRIMARYKEY
            QVERIFY(e.Message().contains("UNIQUE constraint failed"));
        }
        // A statement that failed can run again.
        TSQLiteStatement insert = db.Prepare("insert into t values (?)");
        insert.BindInt(1, 1);
        QVERIFY_THROWS_EXCEPTION(ESQLiteError, insert.Execute());
        // SQLite refuses to bind to a statement that has run and was not reset. This line passes
        // only if Execute resets the statement on failure too.
        insert.BindInt(1, 2);
        QCOMPARE(insert.Execute(), 1);
    }

    // SQLite keeps the change count of the last insert, update or delete across other statements.
    // The create statement follows a delete of two rows, so without special care it would report
    // 2.
    void countsChangedRowsOfTheStatementOnly()
    {
        TSQLiteConnection db(":memory:");
        db.Execute("create table t (x)");
        db.Execute("insert into t values (1), (2), (3)");
        QCOMPARE(db.Execute("delete from t where x < 3"), 2);
        // Statements that change nothing report 0, not the last count.
        QCOMPARE(db.Execute("create table if not exists u as select * from t where 1=2"), 0);
        QCOMPARE(db.Execute("delete from t where x = 99"), 0);
        QCOMPARE(db.Prepare("select * from t").Execute(), 0);
    }

    void triggerCallsPhotosFunction()
    {
        const QString path = TempDb(QStringLiteral("Photos.sqlite"));
        {
            // The block closes this connection before the catalog is opened again without the
            // function.
            TSQLiteConnection db(path, TSQLiteOpenMode::omCreate);
            CreatePhotosLikeCatalog(db);
        }
        {
            // Without the function the catalog's own trigger refuses deletes.
            TSQLiteConnection db(path);
            try {
                db.Prepare("delete from ZASSET where Z_PK = :pk").BindInt("pk", 1).Execute();
                QFAIL("deleted without the trigger function");
            } catch (const ESQLiteError &e) {
                QVERIFY2(e.Message().contains("no such function: NSCoreDataTriggerUpdateAffectedObjectValue"),
                         qPrintable(e.Message()));
            }
            // The failed delete must leave both assets in place.
            QCOMPARE(Count(db, "ZASSET"), 2);
        }
        TSQLiteConnection db(path);
        // Needed on each new connection before anything is deleted from ZASSET.
        RegisterPhotosCatalogFunctions(db);
        // The deletion of one asset, as the Photos catalog needs it: the key
        // by its UUID, then the asset row and every row pointing at it.
        TSQLiteStatement lookup = db.Prepare("select Z_PK from ZASSET where ZUUID = :uuid");
        lookup.BindText(":uuid", "UUID-1");
        QVERIFY(lookup.Step());
        const std::int64_t key = lookup.ColumnInt("Z_PK");
        // A statement that stopped on a row keeps its read open. The key has been copied, so the
        // lookup is ended before the transaction starts.
        lookup.Reset();

        TSQLiteTransaction tx(db);
        // Returns 1: the row the trigger adds to TRIGGERLOG is not part of the count, as SQLite
        // counts only direct changes.
        std::int64_t deleted = db.Prepare("delete from ZASSET where Z_PK = :pk").BindInt(":pk", key).Execute();
        QStringList tables;
        // Asks the schema which tables have a ZASSET column. The asset table has that name but no
        // such column, so it does not list itself and is deleted from separately.
        TSQLiteStatement list = db.Prepare(
            "SELECT tbl_name FROM sqlite_master WHERE type = 'table' AND tbl_name NOT LIKE 'sqlite_%' "
            "AND EXISTS (SELECT 1 FROM pragma_table_info(tbl_name) WHERE name = 'ZASSET')");
        // The names are gathered first, so that no schema query is still open while the rows are
        // deleted.
        while (list.Step())
            tables << list.ColumnText("tbl_name");
        QCOMPARE(tables, QStringList({"ZADDITIONALASSETATTRIBUTES", "ZDETECTEDFACE", "order"}));
        // A table name cannot be bound as a parameter. It has to go into the SQL text, hence the
        // quoting, while the key stays a bound value.
        for (const QString &table : tables)
            deleted += db.Prepare("delete from " + QuoteIdentifier(table) + " where ZASSET = :pk")
                           .BindInt(":pk", key)
                           .Execute();
        tx.Commit();

        // One asset, one attribute row, two faces and one row of "order", 5 in all.
        QCOMPARE(deleted, 1 + 1 + 2 + 1);
        QCOMPARE(Count(db, "ZASSET"), 1);
        QCOMPARE(Count(db, "ZDETECTEDFACE"), 2);
        QCOMPARE(Count(db, "order"), 1);
        // The trigger ran once and the function answered NULL.
        QCOMPARE(Scalar(db, "select group_concat(RESULT_IS_NULL) from TRIGGERLOG"), QStringLiteral("1"));
        // A call with another argument count is still an error.
        QVERIFY_THROWS_EXCEPTION(ESQLiteError,
                                 db.Execute("select NSCoreDataTriggerUpdateAffectedObjectValue(1, 2)"));
    }

    void transactionRollsBackUnlessCommitted()
    {
        const QString path = TempDb(QStringLiteral("tx.db"));
        TSQLiteConnection db(path, TSQLiteOpenMode::omCreate);
        db.Execute("create table t (x integer primary key)");
        db.Execute("create table u (x)");
        db.Execute("insert into t values (1), (2)");

        // An exception half way leaves the catalog as it was.
        try {
            TSQLiteTransaction tx(db);
            db.Execute("insert into u select * from t");
            db.Execute("delete from t");
            // The table is empty by now, so the first value fits and the second collides with it.
            // The two statements before this one have succeeded and must be undone as well.
            db.Execute("insert into t values (1), (1)"); // fails
            tx.Commit();
            QFAIL("no failure");
        } catch (const ESQLiteError &) {
        }
        // The transaction object was destroyed while the exception left the block, so the rollback
        // is already done here.
        QVERIFY(!db.InTransaction());
        QCOMPARE(Count(db, "t"), 2);
        QCOMPARE(Count(db, "u"), 0);

        try {
            TSQLiteTransaction tx(db);
            db.Execute("delete from t");
            // Not an SQLite error: the rollback hangs on the destructor running without a Commit,
            // not on the kind of exception.
            throw std::runtime_error("caller gave up");
        } catch (const std::runtime_error &) {
        }
        QCOMPARE(Count(db, "t"), 2);

        {
            TSQLiteTransaction tx(db);
            db.Execute("delete from t where x = 1");
            // The destructor still runs at the end of the block and must not undo what has been
            // committed.
            tx.Commit();
        }
        QVERIFY(!db.InTransaction());
        QCOMPARE(Count(db, "t"), 1);

        // Committed work is on disk for the next connection.
        TSQLiteConnection other(path);
        QCOMPARE(Count(other, "t"), 1);
    }

    void paintShopProCollations()
    {
        const QString path = TempDb(QStringLiteral("ImageDB.db"));
        // A fixed locale keeps the expected order independent of the settings of the machine.
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        {
            TSQLiteConnection db(path, TSQLiteOpenMode::omCreate);
            // Has to come before the indexes, which are sorted with these collations from the
            // moment they are created.
            RegisterPaintShopProCollations(db, english);
            db.Execute("create table Folders (FolderID integer primary key, "
                       "FolderPath text collate LOCALE_FOLDER)");
            db.Execute("create table Images (ImageID integer primary key, Filename text collate LOCALE_FILENAME, "
                       "FolderID integer, Title text collate LOCALE_NOCASE)");
            db.Execute("create index ImagesByName on Images (Filename)");
            db.Execute("create index ImagesByTitle on Images (Title)");
            TSQLiteStatement insert = db.Prepare("insert into Images (Filename, FolderID, Title) values (?, 1, ?)");
            for (const char *name : {"cherry.jpg", "Banana.jpg", "\u00c4pfel.jpg", "apple.jpg", "Zebra.jpg"}) {
                // The statement is reused for each name, so it is reset after every run before new
                // values are bound.
                insert.BindText(1, QString::fromUtf8(name)).BindText(2, QString::fromUtf8(name)).Execute();
                insert.Reset();
            }
            db.Execute("insert into Folders (FolderPath) values ('/pics')");
        }
        {
            // The schema names collations that only PaintShop Pro provides.
            TSQLiteConnection db(path);
            try {
                Scalar(db, "select Filename from Images order by Filename");
                QFAIL("sorted without the collation");
            } catch (const ESQLiteError &e) {
                QVERIFY2(e.Message().contains("no such collation sequence: LOCALE_FILENAME"),
                         qPrintable(e.Message()));
            }
        }
        TSQLiteConnection db(path);
        RegisterPaintShopProCollations(db, english);
        // The inner query does the sorting, and group_concat joins the rows in the order they
        // arrive.
        QCOMPARE(Scalar(db, "select group_concat(Filename, ',') from (select Filename from Images order by Filename)"),
                 QString::fromUtf8("\u00c4pfel.jpg,apple.jpg,Banana.jpg,cherry.jpg,Zebra.jpg"));
        QCOMPARE(Scalar(db, "select group_concat(Title, ',') from (select Title from Images order by Title)"),
                 QString::fromUtf8("\u00c4pfel.jpg,apple.jpg,Banana.jpg,cherry.jpg,Zebra.jpg"));
        // Default options: the comparison keeps case and accents apart.
        QCOMPARE(Scalar(db, "select 'a' = 'A' collate LOCALE_NOCASE"), QStringLiteral("0"));
        QCOMPARE(Scalar(db, "select 'b' > 'A' collate LOCALE_FOLDER"), QStringLiteral("1"));
        QCOMPARE(Scalar(db, "select 'b' > 'A' collate BINARY"), QStringLiteral("1"));
        // This pair tells the collations apart: the locale puts b after a whatever the case, while
        // by bytes B is 66 and a is 97, so BINARY answers 0 on the next line. The two comparisons
        // before come out the same either way.
        QCOMPARE(Scalar(db, "select 'B' > 'a' collate LOCALE_FOLDER"), QStringLiteral("1"));
        QCOMPARE(Scalar(db, "select 'B' > 'a' collate BINARY"), QStringLiteral("0"));
        // Rows under collated indexes can be looked up and deleted, and the
        // indexes stay sound.
        QCOMPARE(db.Prepare("delete from Images where Filename = :f").BindText(":f", "Banana.jpg").Execute(), 1);
        QCOMPARE(Scalar(db, "select count(*) from Images where Title = 'Zebra.jpg'"), QStringLiteral("1"));
        // The check also verifies that index entries are in order, for which SQLite needs the
        // registered collations.
        QCOMPARE(Scalar(db, "PRAGMA integrity_check"), QStringLiteral("ok"));
    }

    void quotesOnlyPlainIdentifiers_data()
    {
        QTest::addColumn<QString>("name");
        // An empty value means that the name must be refused.
        QTest::addColumn<QString>("quoted");
        QTest::newRow("table") << "ZASSET" << "\"ZASSET\"";
        QTest::newRow("digits and underscore") << "Z_28ASSETS" << "\"Z_28ASSETS\"";
        QTest::newRow("keyword") << "order" << "\"order\"";
        // Allowed because the result is always quoted; unquoted, SQL would not take this as a
        // name.
        QTest::newRow("leading digit") << "9lives" << "\"9lives\"";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("bracket") << "odd]name" << "";
        QTest::newRow("bracketed") << "[ZASSET]" << "";
        QTest::newRow("double quote") << "a\"b" << "";
        QTest::newRow("statement") << "t; drop table t" << "";
        QTest::newRow("line comment") << "t--c" << "";
        QTest::newRow("block comment") << "t/*c*/" << "";
        QTest::newRow("blank") << "my table" << "";
        QTest::newRow("non-ASCII letter") << "\u00c4SSET" << "";
        // The NUL is appended separately, since a plain literal would end at it.
        QTest::newRow("NUL") << QString("ab") + QChar(0) << "";
    }

    void quotesOnlyPlainIdentifiers()
    {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        // The test and the quoting must agree: a name is plain exactly when QuoteIdentifier
        // accepts it.
        QCOMPARE(IsPlainIdentifier(name), !quoted.isEmpty());
        if (quoted.isEmpty())
            QVERIFY_THROWS_EXCEPTION(ESQLiteError, QuoteIdentifier(name));
        else
            QCOMPARE(QuoteIdentifier(name), quoted);
    }

    void catalogTableWithOddNameIsNeverSpliced()
    {
        TSQLiteConnection db(":memory:");
        db.Execute("create table ZASSET (Z_PK integer primary key)");
        db.Execute("create table \"odd]name\" (ZASSET integer)");
        // Inside a quoted name, two double quotes stand for one. The table is really called x" ;
        // drop table ZASSET; -- and would end the quoting if pasted between plain quotes.
        db.Execute("create table \"x\"\" ; drop table ZASSET; --\" (ZASSET integer)");
        TSQLiteStatement list = db.Prepare(
            "SELECT tbl_name FROM sqlite_master WHERE type = 'table' AND tbl_name NOT LIKE 'sqlite_%' "
            "AND EXISTS (SELECT 1 FROM pragma_table_info(tbl_name) WHERE name = 'ZASSET')");
        int listed = 0;
        while (list.Step()) {
            ++listed;
            QVERIFY_THROWS_EXCEPTION(ESQLiteError, QuoteIdentifier(list.ColumnText(0)));
        }
        // Shows that the loop met both odd tables; with an empty list, the checks inside it would
        // never run.
        QCOMPARE(listed, 2);
        // The table has no rows, so 0 is expected; if it had been dropped, the count would throw.
        QCOMPARE(Count(db, "ZASSET"), 0);
    }

    void statementMayOutliveItsConnection()
    {
        // Created with new so that it can be destroyed while the statement is still in scope.
        auto *db = new TSQLiteConnection(":memory:");
        TSQLiteStatement q = db->Prepare("select 1");
        delete db;
        // close_v2 keeps the handle until the statement is finalised.
        QVERIFY(q.Step());
        QCOMPARE(q.ColumnInt(0), 1);
    }
};

QF_TEST_GUILESS_MAIN(TestSQLite)
#include "tst_SQLite.moc"
