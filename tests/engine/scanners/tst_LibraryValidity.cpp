// Which paths each scanner accepts as its library: the library setup frame
// lists only these. Folder scanners take any path; the catalog scanners an
// SQLite file (without opening it); Picasa a folder or an index file; Photos
// a package whose catalog opens.
#include "engine/scanners/uScanners.FolderComp.h"
#include "engine/scanners/uScanners.FragmentSearch.h"
#include "engine/scanners/uScanners.LightroomClassic.h"
#include "engine/scanners/uScanners.PaintShopPro.h"
#include "engine/scanners/uScanners.Photos.h"
#include "engine/scanners/uScanners.Picasa.h"
#include "engine/scanners/uScanners.Standard.h"
#include "engine/uSQLite.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using TScannerFactory = std::function<std::shared_ptr<IScanner>()>;
// QtTest carries column values in QVariant, so the meta-type system must know the factory type.
// The macro has to stand at namespace scope, before the first addColumn or QFETCH that names the
// type.
Q_DECLARE_METATYPE(TScannerFactory)

class TestLibraryValidity : public QObject {
    Q_OBJECT
    QTemporaryDir FRoot;

    QString P(const QString &ARel) const { return FRoot.filePath(ARel); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(P("folder")));
        {
            TSQLiteConnection db(P("catalog.lrcat"), TSQLiteOpenMode::omCreate);
            // SQLite writes nothing to a new file until something is stored, so without a table
            // the catalog could stay at zero bytes and look like empty.lrcat below. The connection
            // closes at the end of the block, before the link is made and the tests read the file.
            db.Execute("create table AgLibraryFile (id_local integer primary key)");
        }
        qftest::WriteFile(P("text.lrcat"), "not a database at all, only text");
        // SQLite itself opens a file of zero bytes as a new, empty database, so a check that
        // merely tried to open it would accept it; the rows below expect false.
        qftest::WriteFile(P("empty.lrcat"), QByteArray());
        // A header that claims no entries is still an index (it lists nothing).
        qftest::WriteFile(P("thumbindex.db"), QByteArray("ffF@\0\0\0\0", 8));
        // The explicit length matters for the index above, whose zero bytes would end a plain C
        // string. Here it cuts the same beginning to three bytes, so the header is incomplete.
        qftest::WriteFile(P("short.db"), QByteArray("ffF", 3));
        QVERIFY(QFile::link(P("catalog.lrcat"), P("link.lrcat")));
    }

    void isValidLibrary_data()
    {
        QTest::addColumn<TScannerFactory>("scanner");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("valid");

        // Factories instead of scanners: this function runs once before the rows, and a scanner is
        // made only when its row is checked, so no scanner state passes from one row to the next.
        const TScannerFactory standard = [] { return std::make_shared<TScannerStandard>(); };
        const TScannerFactory comparison = [] { return std::make_shared<TScannerFolderComp>(); };
        const TScannerFactory fragment = [] { return std::make_shared<TScannerFragmentSearch>(); };
        const TScannerFactory lightroom = [] { return std::make_shared<TScannerLightroomClassic>(); };
        const TScannerFactory paintShop = [] { return std::make_shared<TScannerPaintShopPro>(); };
        const TScannerFactory picasa = [] { return std::make_shared<TScannerPicasa>(); };
        const TScannerFactory photos = [] { return std::make_shared<TScannerPhotos>(); };

        QTest::newRow("standard: folder") << standard << P("folder") << true;
        QTest::newRow("standard: missing path") << standard << P("missing") << true;
        QTest::newRow("folder comparison: any") << comparison << P("missing") << true;
        QTest::newRow("fragment search: any") << fragment << P("text.lrcat") << true;

        // Both catalog scanners must give the same seven answers. The braced list needs pairs of
        // one type, which works because the factories are declared as TScannerFactory; two auto
        // lambdas would have different types.
        for (const auto &[name, factory] : {std::pair{"lightroom", lightroom}, std::pair{"paintshop", paintShop}}) {
            const QString n = QString::fromLatin1(name);
            QTest::newRow(qPrintable(n + ": sqlite file")) << factory << P("catalog.lrcat") << true;
            QTest::newRow(qPrintable(n + ": link to sqlite file")) << factory << P("link.lrcat") << true;
            QTest::newRow(qPrintable(n + ": text file")) << factory << P("text.lrcat") << false;
            QTest::newRow(qPrintable(n + ": empty file")) << factory << P("empty.lrcat") << false;
            QTest::newRow(qPrintable(n + ": folder")) << factory << P("folder") << false;
            QTest::newRow(qPrintable(n + ": missing")) << factory << P("missing.lrcat") << false;
            QTest::newRow(qPrintable(n + ": empty path")) << factory << QString() << false;
        }

        QTest::newRow("picasa: index") << picasa << P("thumbindex.db") << true;
        QTest::newRow("picasa: folder") << picasa << P("folder") << true;
        QTest::newRow("picasa: cut header") << picasa << P("short.db") << false;
        // This file exists and is accepted by the catalog scanners above, but it has no index
        // header, so existence alone is not enough for Picasa.
        QTest::newRow("picasa: sqlite file") << picasa << P("catalog.lrcat") << false;
        QTest::newRow("picasa: missing") << picasa << P("missing") << false;
        QTest::newRow("picasa: empty path") << picasa << QString() << false;

        QTest::newRow("photos: plain folder") << photos << P("folder") << false;
        QTest::newRow("photos: missing") << photos << P("missing.photoslibrary") << false;
    }

    void isValidLibrary()
    {
        QFETCH(TScannerFactory, scanner);
        QFETCH(QString, path);
        QFETCH(bool, valid);
        QCOMPARE(scanner()->IsValidLibrary(path), valid);
    }

    void checkingACatalogLeavesItUntouched()
    {
        // Opening would switch the journal mode; the check must only read.
        const QByteArray before = qftest::ReadFile(P("catalog.lrcat"));
        TScannerLightroomClassic scanner;
        QVERIFY(scanner.IsValidLibrary(P("catalog.lrcat")));
        QCOMPARE(qftest::ReadFile(P("catalog.lrcat")), before);
        // The byte comparison shows a changed journal mode, which SQLite keeps in the database
        // header; this line catches a write-ahead log left beside the file.
        QVERIFY(!QFile::exists(P("catalog.lrcat-wal")));
    }
};

QF_TEST_GUILESS_MAIN(TestLibraryValidity)
#include "tst_LibraryValidity.moc"
