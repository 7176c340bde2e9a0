#pragma once
// Helpers of the library scanner tests: a text dump of a whole catalog (to
// prove that an operation changed exactly what it should, or nothing), the
// log as text, and small file helpers.

#include "engine/scanners/uScannerRegistry.h"
#include "engine/uScanEngine.h"
#include "engine/uSQLite.h"
#include "foundation/Common.AppLog.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace libfix {

// A name as a quoted identifier, whatever it holds (test code only: the
// program itself refuses names that are not plain).
inline QString AnyIdentifier(QString AName)
{
    return QLatin1Char('"') + AName.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Every schema entry and every row of every table, values with their types
// (quote() tells 5 from '5' and X'05'), rows in rowid order.
inline QString DumpCatalog(const QString &APath)
{
    TSQLiteConnection db(APath);
    RegisterPaintShopProCollations(db);
    RegisterPhotosCatalogFunctions(db);
    QString dump;
    QStringList tables;
    {
        TSQLiteStatement schema =
            db.Prepare("select type, name, ifnull(sql, '') from sqlite_master order by type, name");
        while (schema.Step()) {
            // One line per schema entry (a table made by "create ... as
            // select" has a schema text of several lines).
            const QString sql = schema.ColumnText(2).simplified();
            dump += schema.ColumnText(0) + ' ' + schema.ColumnText(1) + ": " + sql + '\n';
            if (schema.ColumnText(0) == QLatin1String("table"))
                tables << schema.ColumnText(1);
        }
    }
    for (const QString &table : std::as_const(tables)) {
        QStringList columns;
        {
            TSQLiteStatement info = db.Prepare("select name from pragma_table_info(?)");
            info.BindText(1, table);
            while (info.Step())
                columns << "quote(" + AnyIdentifier(info.ColumnText(0)) + ")";
        }
        dump += "rows of " + table + ":\n";
        TSQLiteStatement rows =
            db.Prepare("select " + columns.join(" || '|' || ") + " from " + AnyIdentifier(table) + " order by rowid");
        while (rows.Step())
            dump += "  " + rows.ColumnText(0) + '\n';
    }
    return dump;
}

// The dump without the named tables (their schema lines and their rows).
inline QString DumpCatalogExcept(const QString &APath, const QStringList &ATables)
{
    QStringList kept;
    bool skipping = false;
    const QStringList lines = DumpCatalog(APath).split('\n');
    for (const QString &line : lines) {
        if (line.startsWith("rows of "))
            skipping = ATables.contains(line.mid(8).chopped(1));
        bool schemaOfSkipped = false;
        for (const QString &t : ATables)
            schemaOfSkipped = schemaOfSkipped || line.startsWith("table " + t + ": ");
        if (!skipping && !schemaOfSkipped)
            kept << line;
    }
    return kept.join('\n');
}

// The rows of one table only, in the form of DumpCatalog.
inline QString DumpTable(const QString &APath, const QString &ATable)
{
    const QString dump = DumpCatalog(APath);
    const qsizetype from = dump.indexOf("rows of " + ATable + ":\n");
    if (from < 0)
        return QString();
    const qsizetype to = dump.indexOf("rows of ", from + 1);
    return dump.mid(from, to < 0 ? -1 : to - from);
}

inline qint64 Count(const QString &APath, const QString &ASql)
{
    TSQLiteConnection db(APath);
    RegisterPaintShopProCollations(db);
    TSQLiteStatement q = db.Prepare(ASql);
    q.Step();
    return q.ColumnInt(0);
}

// Starts a log of every level in the test's home folder.
inline void StartLog()
{
    AppLog().Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), qftest::HomeDir() + QStringLiteral("/log"),
                        0, TLogLevel::All);
}

// Everything logged so far.
inline QString LogText()
{
    AppLog().Commit();
    return QStringDecoder(QStringConverter::Utf16LE).decode(qftest::ReadFile(AppLog().LogFileName()));
}

inline void Touch(const QString &APath, const QByteArray &AData = QByteArray("image data"))
{
    qftest::WriteFile(APath, AData);
}

// The start of every library scanner test: the log, and the engine with
// all scanners.
inline void StartLibraryTests()
{
    StartLog();
    RegisterScanners(ScanEngine());
}

// An empty temporary folder again, for a fresh library per test.
inline void EmptyFolder(const QTemporaryDir &ADir)
{
    QDir(ADir.path()).removeRecursively();
    QDir().mkpath(ADir.path());
}

// Every file object the scanner hands over for the library at APath.
template <class TScannerClass>
std::vector<IFilePtr> EnumerateFiles(TScannerClass &AScanner, const QString &APath)
{
    std::vector<IFilePtr> files;
    AScanner.GetFiles(APath, [&](const IFilePtr &f) { files.push_back(f); });
    return files;
}

// The file named AName among AFiles, as TFileClass; null when missing.
template <class TFileClass>
std::shared_ptr<TFileClass> FileNamed(const std::vector<IFilePtr> &AFiles, const QString &AName)
{
    for (const IFilePtr &f : AFiles)
        if (f->GetName() == AName)
            return std::dynamic_pointer_cast<TFileClass>(f);
    return nullptr;
}

} // namespace libfix
