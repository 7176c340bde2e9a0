/*
 * Runs the scanner on index files written to a temporary folder and checks which files it hands
 * out, what it logs and what it leaves alone. Before each test and each data row, init recreates
 * the photos on disk and BuildEntries the matching entries; Index puts a header before them,
 * WriteIndex stores the result and Enumerate collects the file names the scanner reports. The
 * expected lists depend on both sides, since an entry counts only if its file exists and passes
 * the filters.
 */
#include "engine/scanners/uScanners.Picasa.h"
#include "engine/scanners/uScannerRegistry.h"
#include "engine/uScanEngine.h"
#include "LibraryFixtures.h"

#include <QTemporaryDir>
#include <QtEndian>

using namespace libfix;

namespace {

constexpr quint32 NoParent = 0xFFFFFFFFu;

QByteArray LE32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// One entry: the name, its zero byte, 26 unused bytes, the parent index.
QByteArray Entry(const QString &name, quint32 parent)
{
    return name.toUtf8() + QByteArray(1, '\0') + QByteArray(26, '\x7f') + LE32(parent);
}

} // namespace

class TestPicasaScanner : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    QString FPics;
    // The entries without header. FCount must grow with them, as Index writes it as the declared
    // count; Add keeps the two in step.
    QByteArray FEntries;
    quint32 FCount = 0;

    QString P(const QString &name) const { return FDir.filePath(name); }

    void Add(const QString &name, quint32 parent)
    {
        FEntries += Entry(name, parent);
        ++FCount;
    }

    QString WriteIndex(const QByteArray &data)
    {
        const QString path = P("Picasa/db3/thumbindex.db");
        qftest::WriteFile(path, data);
        return path;
    }

    // Starts from nothing on each call, because both init and damagedIndexes_data call it. The
    // numbers beside the entries are the positions that parents refer to, so an entry put in the
    // middle shifts the later ones.
    void BuildEntries()
    {
        FPics = P("pics");
        FEntries.clear();
        FCount = 0;
        Add(FPics, NoParent);       // 0: a folder with its full path
        Add("a.jpg", 0);            // 1
        Add("b.png", 0);            // 2
        Add("missing.jpg", 0);      // 3: gone from disk, skipped silently
        Add("notes.txt", 0);        // 4: not an image type
        Add("sub", 0);              // 5
        Add("c.jpg", 5);            // 6
        Add("../secret.jpg", 0);    // 7: leaves its folder
        Add("rel.jpg", NoParent);   // 8: not a full path
        Add("late.jpg", 10);        // 9: its folder comes later, path unknown
        Add(P("late"), NoParent);   // 10
        Add("", NoParent);          // 11: no name at all
        Add("empty.jpg", 0);        // 12: zero bytes, refused by the file filter
    }

    QByteArray Index() const { return "ffF@" + LE32(FCount) + FEntries; }

    QStringList Enumerate(const QString &path)
    {
        TScannerPicasa scanner;
        scanner.SetScannerDefaults();
        QStringList files;
        // The checks sit in a lambda returning void, as QVERIFY and QCOMPARE leave the enclosing
        // function with a plain return. A failed check therefore ends only this callback, and the
        // file is missing from the list.
        scanner.GetFiles(path, [&](const IFilePtr &f) {
            QVERIFY(std::dynamic_pointer_cast<TPicasaFile>(f));
            QCOMPARE(f->GetFileSize(), QFileInfo(f->GetFileName()).size());
            files << f->GetFileName();
        });
        return files;
    }

private Q_SLOTS:
    void initTestCase()
    {
        StartLibraryTests();
    }

    // Runs before every test and data row, so a file deleted by one test is back for the next.
    // secret.jpg really exists next to pics: its absence from the results comes from the path
    // check, not from a missing file.
    void init()
    {
        EmptyFolder(FDir);
        for (const QString name : {"pics/a.jpg", "pics/b.png", "pics/notes.txt", "pics/sub/c.jpg", "secret.jpg"})
            Touch(P(name), QByteArray("content of ") + name.toUtf8());
        Touch(P("pics/empty.jpg"), QByteArray());

        BuildEntries();
    }

    void listsTheExistingImagesOfTheIndex()
    {
        // The order is that of the index. c.jpg is found through entry 5, "sub", which is a folder
        // and not reported itself.
        QCOMPARE(Enumerate(WriteIndex(Index())), QStringList({FPics + "/a.jpg", FPics + "/b.png", FPics + "/sub/c.jpg"}));
        const QString log = LogText();
        // The path is logged as joined, with the ".." still in it.
        QVERIFY(log.contains("Picasa scan: unsafe path in database skipped: " + FPics + "/../secret.jpg"));
        QVERIFY(log.contains("Picasa scan: unsafe path in database skipped: rel.jpg"));
        QVERIFY(log.contains("File skipped (zero size): " + FPics + "/empty.jpg"));
        QVERIFY(!log.contains("missing.jpg"));
    }

    void damagedIndexes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("expected");
        // Cut inside the fourth entry's 30 bytes: the three complete ones count.
        BuildEntries();
        const QByteArray whole = Index();
        // 8 bytes of header, three whole entries, then 12 bytes: the 11 letters of missing.jpg and
        // its zero. Of the three whole entries the first is the folder, which leaves two images.
        const int cut = 8 + Entry(FPics, 0).size() + Entry("a.jpg", 0).size() + Entry("b.png", 0).size() + 12;
        QTest::newRow("truncated in an entry") << whole.left(cut) << 2;
        // Ends after "a.j", so only the folder entry is complete and no file is listed.
        QTest::newRow("truncated in a name") << whole.left(8 + Entry(FPics, 0).size() + 3) << 0;
        QTest::newRow("wrong magic") << ("ffF?" + whole.mid(4)) << 0;
        QTest::newRow("zero count") << ("ffF@" + LE32(0) + FEntries) << 0;
        // The folder's parent 0xFFFFFFFF is above even this count, so it still has no parent and
        // a.jpg resolves below it.
        QTest::newRow("forged huge count") << ("ffF@" + LE32(0xFFFFFFF0u) + FEntries.left(Entry(FPics, 0).size()) +
                                               Entry("a.jpg", 0))
                                        << 1;
        QTest::newRow("header only") << QByteArray("ffF@") << 0;
        QTest::newRow("empty file") << QByteArray() << 0;
    }

    void damagedIndexes()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, expected);
        // Compared as a difference, so messages logged before this row do not matter.
        const int logged = LogText().count("Picasa scan");
        QCOMPARE(Enumerate(WriteIndex(data)).size(), expected);
        // A damaged index is no failure to report: it simply lists less.
        QCOMPARE(LogText().count("Picasa scan"), logged);
    }

    void aFolderIsScannedLikeAStandardFolder()
    {
        // Given a folder instead of an index, the scanner lists its images without descending:
        // sub/c.jpg is not expected, nor are notes.txt and the empty file.
        QCOMPARE(Enumerate(FPics), QStringList({FPics + "/a.jpg", FPics + "/b.png"}));
    }

    void anUnreadableIndexIsLogged()
    {
        // A path through a regular file cannot be opened, even by root.
        const QString path = P("pics/a.jpg/thumbindex.db");
        QVERIFY(Enumerate(path).isEmpty());
        QVERIFY(LogText().contains("Picasa scan: failed to access database " + path));
    }

    void deletingLeavesTheIndexUntouched()
    {
        const QString index = WriteIndex(Index());
        TScannerPicasa scanner;
        scanner.SetScannerDefaults();
        std::vector<IFilePtr> files;
        scanner.GetFiles(index, [&](const IFilePtr &f) { files.push_back(f); });
        QCOMPARE(files.size(), size_t(3));
        // Index 1 is b.png, as the files arrive in index order: a.jpg, b.png, sub/c.jpg.
        QVERIFY(files[1]->DeleteOrTrash(true));
        QVERIFY(!QFileInfo::exists(FPics + "/b.png"));
        // Byte for byte the same, so the entry of the deleted photo remains. A later scan passes
        // over it silently, like missing.jpg.
        QCOMPARE(qftest::ReadFile(index), Index());
    }

    void nameAndOperations()
    {
        TScannerPicasa scanner;
        QCOMPARE(scanner.GetName(), QStringLiteral("Picasa scan"));
        // Compares the whole set, so an operation added to or taken from the scanner has to be
        // changed here too.
        QCOMPARE(scanner.GetSupportedOperations(),
                 TSupportedOperations{} + opDelete + opTrash + opRemoveSelected + opRemoveResolved + opUndo);
        QVERIFY(scanner.GetFeatures().IsEmpty());
        QVERIFY(!scanner.AcceptsDroppedFolders(TDragObject{{FPics}}));
        auto file = scanner.CreateFileObject(FPics + "/a.jpg");
        QVERIFY(std::dynamic_pointer_cast<TPicasaFile>(file));
        QVERIFY(file->GetFileSize() > 0);
    }
};

QF_TEST_GUILESS_MAIN(TestPicasaScanner)
#include "tst_PicasaScanner.moc"
