/*
 * Builds index files in memory byte by byte and checks the paths that the reader makes of them.
 * Header and Entry write the format; Paths runs ReadPicasaIndex and keeps only the path of each
 * entry. One test walks a well-formed index, a table of damaged ones pairs each input with its
 * validity and expected paths, and the last test sets a huge count against real data. An entry
 * refers to its parent by position, so the order of the entries is part of each case.
 */
#include "engine/scanners/uPicasaIndex.h"
#include "support/TestSupport.h"

#include <QtEndian>

namespace {

// Lies above any smaller count, so it marks an entry without parent. Where the count is this same
// value, as in Header(NoParent), the two are equal, which also means no parent.
constexpr quint32 NoParent = 0xFFFFFFFFu;

QByteArray UInt32(quint32 v)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(v, bytes.data());
    return bytes;
}

// The 8 bytes before the first entry: four of magic, then the little-endian count.
QByteArray Header(quint32 count)
{
    return QByteArray("ffF@") + UInt32(count);
}

// A name, its zero byte, 26 bytes the reader ignores, then the parent.
QByteArray Entry(const QByteArray &name, quint32 parent)
{
    // An entry takes the length of its name plus 31 bytes: 1 + 26 + 4. The filler is non-zero, so
    // a parent read from the wrong offset would not look like index 0.
    return name + '\0' + QByteArray(26, '\xAB') + UInt32(parent);
}

QStringList Paths(const QByteArray &data)
{
    QStringList paths;
    for (const PicasaIndexEntry &e : ReadPicasaIndex(data))
        paths << e.Path;
    return paths;
}

} // namespace

class TestPicasaIndex : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsPathsThroughParents()
    {
        // Entry 2 resolves over two steps: parent 1 is "2019", whose parent 0 is the full path.
        // Entry 4 ends in a slash, and its child must not get a second one.
        const QByteArray data = Header(6) + Entry("/home/ann/Pictures", NoParent) + Entry("2019", 0) +
                                Entry("a.jpg", 1) + Entry("\xc3\x84pfel.jpg", 0) +
                                Entry("/media/card/", 6) // exactly N: no parent
                                + Entry("c.jpg", 4);
        TPicasaIndexReader reader(data);
        QVERIFY(reader.IsValid());
        QCOMPARE(reader.DeclaredCount(), 6u);
        PicasaIndexEntry entry;
        QVERIFY(reader.Next(entry));
        QCOMPARE(entry.Path, QStringLiteral("/home/ann/Pictures"));
        QCOMPARE(entry.Parent, NoParent);
        QVERIFY(reader.Next(entry));
        QCOMPARE(entry.Parent, 0u);

        QCOMPARE(Paths(data), QStringList({"/home/ann/Pictures", "/home/ann/Pictures/2019",
                                           "/home/ann/Pictures/2019/a.jpg",
                                           QString::fromUtf8("/home/ann/Pictures/\u00c4pfel.jpg"),
                                           "/media/card/", "/media/card/c.jpg"}));
    }

    void hostileIndexes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("paths");

        const QByteArray root = Entry("/p", NoParent);
        QTest::newRow("empty file") << QByteArray() << false << QStringList();
        // The explicit length keeps the embedded zeros; without it the array would end at the
        // first one. Seven bytes are one short of a header.
        QTest::newRow("short header") << QByteArray("ffF@\x01\0\0", 7) << false << QStringList();
        QTest::newRow("wrong magic") << QByteArray("ffF#") + UInt32(1) + root << false << QStringList();
        QTest::newRow("zero count") << Header(0) + root << false << QStringList();
        QTest::newRow("header only") << Header(3) << true << QStringList();
        // The name and its zero byte are whole, but only 29 of the 30 bytes after them are left,
        // so the entry is dropped and "/p" stays.
        QTest::newRow("cut in the 30 bytes")
            << Header(2) + root + Entry("x.jpg", 0).chopped(1) << true << QStringList({"/p"});
        QTest::newRow("name without zero") << Header(2) + root + QByteArray("x.jpg") << true
                                           << QStringList({"/p"});
        // Length 6 takes in the literal's own terminator: the name is closed, but nothing follows
        // it.
        QTest::newRow("zero as last byte") << Header(2) + root + QByteArray("x.jpg", 6) << true
                                           << QStringList({"/p"});
        // The count only bounds the loop: the data ends the reading.
        QTest::newRow("huge count") << Header(NoParent) + root + Entry("x.jpg", 0) << true
                                    << QStringList({"/p", "/p/x.jpg"});
        QTest::newRow("count smaller than data") << Header(1) + root + Entry("x.jpg", 0) << true
                                                 << QStringList({"/p"});
        // A parent that is not an earlier entry has no known path; the entry
        // must not turn into a path below the file-system root.
        QTest::newRow("forward parent") << Header(3) + root + Entry("x.jpg", 2) + Entry("/q", NoParent) << true
                                        << QStringList({"/p", "", "/q"});
        QTest::newRow("own parent") << Header(2) + root + Entry("x.jpg", 1) << true << QStringList({"/p", ""});
        // The count is huge here so that 1000 stays below it and is taken as a real parent index,
        // not as "no parent".
        QTest::newRow("parent beyond data") << Header(NoParent) + root + Entry("x.jpg", 1000) << true
                                            << QStringList({"/p", ""});
        // The unknown path is inherited: "dir" points forward to 3, so "x.jpg" below it stays
        // empty too, while "/q" is unaffected.
        QTest::newRow("below an unknown folder")
            << Header(4) + root + Entry("dir", 3) + Entry("x.jpg", 1) + Entry("/q", NoParent) << true
            << QStringList({"/p", "", "", "/q"});
        QTest::newRow("empty names")
            << Header(4) + Entry("", NoParent) + Entry("x.jpg", 0) + root + Entry("", 2) << true
            << QStringList({"", "", "/p", "/p/"});
    }

    void hostileIndexes()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, valid);
        QFETCH(QStringList, paths);
        QCOMPARE(TPicasaIndexReader(data).IsValid(), valid);
        QCOMPARE(Paths(data), paths);
    }

    void forgedCountOverLargeDataStaysBounded()
    {
        // 100,000 empty entries behind a count of four billion: the reading
        // ends with the data, one entry per 31 bytes.
        const QByteArray data = Header(NoParent) + QByteArray(31 * 100000, '\0');
        const QList<PicasaIndexEntry> entries = ReadPicasaIndex(data);
        QCOMPARE(entries.size(), 100000);
        QVERIFY(entries.last().Path.isEmpty());
    }
};

QF_TEST_GUILESS_MAIN(TestPicasaIndex)
#include "tst_PicasaIndex.moc"
