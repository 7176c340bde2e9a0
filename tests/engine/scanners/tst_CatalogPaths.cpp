/*
 * Checks the string rules for catalog and library paths: joining them, finding the library a file
 * lies in, recognising and extracting UUIDs, and deciding which paths a deletion may accept. Qt
 * Test calls each _data function first and then runs the function of the same name once per row.
 * QFETCH reads the columns by name and type, so a column and its QFETCH must change together.
 * Where a path or UUID is expected, an empty string stands for no result.
 */
#include "engine/scanners/uCatalogPaths.h"
#include "support/TestSupport.h"

namespace {
// Upper-case and 36 characters long: 8, 4, 4, 4 and 12 hex digits with four dashes. Rows count on
// both, since they expect this spelling back from a lower-case name and cut or extend it by one
// character to miss the length.
const QString Uuid = QStringLiteral("5F1D2C3B-AAAA-4BBB-8CCC-0123456789AB");
// Kept without a trailing slash, because rows append "/" or "2" to it to build their variants.
const QString Library = QStringLiteral("/home/ann/Pictures/Photos Library.photoslibrary");
} // namespace

class TestCatalogPaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void joinsCatalogPaths()
    {
        // The first two parts bring their own trailing slashes, so the expected path has exactly
        // one slash at each join.
        QCOMPARE(LightroomFilePath("/home/ann/Pictures/", "2019/01/", "IMG_1.JPG"),
                 QStringLiteral("/home/ann/Pictures/2019/01/IMG_1.JPG"));
        QCOMPARE(PaintShopProFilePath("/pics", "a.jpg"), QStringLiteral("/pics/a.jpg"));
        QCOMPARE(PaintShopProFilePath("/pics/", "a.jpg"), QStringLiteral("/pics/a.jpg"));
        // A chosen library has no trailing "/", a library taken from a file's
        // path has one: both must give the same paths, or lookups miss.
        for (const QString &lib : {Library, Library + '/'}) {
            QCOMPARE(PhotosCatalogPath(lib), Library + "/database/Photos.sqlite");
            QCOMPARE(PhotosResourcesPath(lib), Library + "/resources");
            QCOMPARE(PhotosOriginalPath(lib, "A", Uuid + ".jpeg"), Library + "/originals/A/" + Uuid + ".jpeg");
        }
        // The library taken back from a file's path ends in "/", and joining it again must not
        // double that slash.
        const QString original = PhotosOriginalPath(Library, "A", Uuid + ".jpeg");
        QCOMPARE(PhotosOriginalPath(PhotosLibraryPathOf(original), "A", Uuid + ".jpeg"), original);
    }

    void findsLibraryOfAFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("library");
        QTest::newRow("original") << Library + "/originals/A/x.jpeg" << Library + '/';
        // The first ".photoslibrary/" ends the library, so a package nested in another belongs to
        // the outer one.
        QTest::newRow("first of two") << "/a.photoslibrary/b.photoslibrary/x" << "/a.photoslibrary/";
        // The folder name must end right after ".photoslibrary"; here an X follows, so no library
        // is found.
        QTest::newRow("longer folder name") << "/a.photoslibraryX/x.jpeg" << "";
        QTest::newRow("package itself") << Library << "";
        QTest::newRow("plain file") << "/home/ann/x.jpeg" << "";
        QTest::newRow("empty") << "" << "";
    }

    void findsLibraryOfAFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, library);
        QCOMPARE(PhotosLibraryPathOf(path), library);
    }

    void recognisesUuids_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isUuid");
        QTest::newRow("upper") << Uuid << true;
        QTest::newRow("lower") << Uuid.toLower() << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("short") << Uuid.chopped(1) << false;
        QTest::newRow("long") << Uuid + "0" << false;
        // Still 36 characters, but the first dash sits at index 9 instead of 8, so a length check
        // alone would let it pass.
        QTest::newRow("dash moved") << "5F1D2C3BA-AAA-4BBB-8CCC-0123456789AB" << false;
        QTest::newRow("not hex") << "5F1D2C3B-AAAA-4BBB-8CCC-0123456789AG" << false;
        // Length and dash positions fit, so only the demand for hex digits between the dashes
        // refuses this.
        QTest::newRow("all dashes") << QString(36, '-') << false;
        QTest::newRow("wildcards") << "********-****-****-****-************" << false;
    }

    void recognisesUuids()
    {
        QFETCH(QString, text);
        QFETCH(bool, isUuid);
        QCOMPARE(IsUuid(text), isUuid);
    }

    void takesUuidFromFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("uuid");
        // The UUID comes back in upper case even from a lower-case name; this matters because
        // NameStartsWithUuid tells the cases apart.
        QTest::newRow("uuid and extension") << Uuid.toLower() + ".jpeg" << Uuid;
        // Something must follow the UUID in the name; the bare 36 characters give nothing.
        QTest::newRow("exactly 36 characters") << Uuid << "";
        QTest::newRow("long ordinary name") << "holiday_at_the_beach_with_everybody_2019.jpg" << "";
        QTest::newRow("short name") << "IMG_1.JPG" << "";
        QTest::newRow("quote in name") << "5F1D2C3B-AAAA-4BBB-8CCC-0123456789A\"; x.jpg" << "";
    }

    void takesUuidFromFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, uuid);
        QCOMPARE(PhotosUuidFromFileName(name), uuid);
    }

    void uuidSelectsOnlyItsOwnFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<bool>("selected");
        QTest::newRow("derivative") << Uuid + "_1_105_c.jpeg" << Uuid << true;
        QTest::newRow("exact name") << Uuid << Uuid << true;
        QTest::newRow("other asset") << "6F1D2C3B-AAAA-4BBB-8CCC-0123456789AB_1.jpeg" << Uuid << false;
        // Every string starts with the empty string, so a plain prefix test would select this
        // file.
        QTest::newRow("empty uuid") << Uuid + "_1_105_c.jpeg" << "" << false;
        // The first eight characters are a true prefix of the name, yet only a whole UUID may
        // select a file.
        QTest::newRow("partial uuid") << Uuid + "_1_105_c.jpeg" << Uuid.left(8) << false;
        QTest::newRow("other case") << Uuid.toLower() + "_1.jpeg" << Uuid << false;
        QTest::newRow("uuid later in name") << "x" + Uuid << Uuid << false;
    }

    void uuidSelectsOnlyItsOwnFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, uuid);
        QFETCH(bool, selected);
        QCOMPARE(NameStartsWithUuid(fileName, uuid), selected);
    }

    void checksPathsToDelete_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("safe");
        QTest::addColumn<bool>("safeInLibrary");
        const QString original = Library + "/originals/A/x.jpeg";
        QTest::newRow("original") << original << Library << true << true;
        QTest::newRow("library with slash") << original << Library + '/' << true << true;
        QTest::newRow("double slash") << Library + "/originals//x.jpeg" << Library << true << true;
        // Two dots within a name do not climb; only a whole ".." component does.
        QTest::newRow("dots inside a name") << Library + "/originals/A/x..jpeg" << Library << true << true;
        // Three steps up from originals lead to /home/ann, so this names /home/ann/.bashrc
        // although its text begins with the library path.
        QTest::newRow("climbs out") << Library + "/originals/../../../.bashrc" << Library << false << false;
        QTest::newRow("ends in ..") << Library + "/originals/A/.." << Library << false << false;
        QTest::newRow("leading ..") << "/../etc/passwd" << Library << false << false;
        QTest::newRow("relative") << "originals/A/x.jpeg" << Library << false << false;
        QTest::newRow("relative ..") << "../x.jpeg" << Library << false << false;
        QTest::newRow("empty") << "" << Library << false << false;
        QTest::newRow("Windows path") << "C:\\Users\\ann\\x.jpg" << Library << false << false;
        QTest::newRow("NUL") << Library + "/originals/A/x.jpeg" + QChar(0) + "/../y" << Library << false << false;
        QTest::newRow("outside the library") << "/home/ann/Documents/x.jpeg" << Library << true << false;
        // The text begins with the library path, but the next character is "2" and not "/", so the
        // comparison has to include the slash.
        QTest::newRow("sibling with same prefix") << Library + "2/originals/x.jpeg" << Library << true << false;
        // A path must name something below the library, or deleting it would take the whole
        // package.
        QTest::newRow("the library itself") << Library << Library << true << false;
        QTest::newRow("library folder with slash") << Library + '/' << Library << true << false;
        QTest::newRow("empty library") << original << "" << true << false;
        QTest::newRow("relative library") << "lib.photoslibrary/originals/x.jpeg" << "lib.photoslibrary" << false
                                          << false;
        QTest::newRow("library with ..") << "/home/ann/../ann/P.photoslibrary/x.jpeg"
                                         << "/home/ann/../ann/P.photoslibrary" << false << false;
    }

    void checksPathsToDelete()
    {
        QFETCH(QString, path);
        QFETCH(QString, library);
        QFETCH(bool, safe);
        QFETCH(bool, safeInLibrary);
        QCOMPARE(IsSafeCatalogFilePath(path), safe);
        QCOMPARE(IsSafePhotosFilePath(path, library), safeInLibrary);
    }
};

QF_TEST_GUILESS_MAIN(TestCatalogPaths)
#include "tst_CatalogPaths.moc"
