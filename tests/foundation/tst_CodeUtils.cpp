/*
 * Checks the helpers for zlib streams, ISO dates, wildcards, file sizes and token splitting
 * against literal expected values. The tests are mostly table-driven: a slot ending in _data fills
 * rows, and the slot with the same stem runs once for each row and fetches its columns by name.
 * The rows share no state apart from the default QLocale, which is set to C before the first test;
 * the one test that changes it puts it back.
 */
#include "foundation/uCodeUtils.h"
#include "support/TestSupport.h"

#include <QLocale>

#include <stdexcept>

class TestCodeUtils : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The size texts contain a decimal separator taken from the default locale, so rows such as
    // "1.00 MB" would fail on a machine with, say, German settings without this.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void zlibRoundTripAtEveryLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QByteArray>("data");
        QByteArray big;
        // The pattern repeats after 251 bytes, because 7 and 251 have no common factor, and runs
        // through the byte values 0 to 250, zero bytes included.
        for (int i = 0; i < 200000; ++i)
            big.append(char(i * 7 % 251));
        // The test casts these numbers to TZCompressionLevel, so a level numbered 4 or more is
        // covered only once this bound is raised.
        for (int level = 0; level < 4; ++level) {
            QTest::addRow("level %d empty", level) << level << QByteArray();
            QTest::addRow("level %d text", level) << level << QByteArray("settings\nC:\\path\n");
            QTest::addRow("level %d large", level) << level << big;
        }
    }
    void zlibRoundTripAtEveryLevel()
    {
        QFETCH(int, level);
        QFETCH(QByteArray, data);
        const QByteArray packed = ToZCompressed(data, TZCompressionLevel(level));
        // A plain zlib stream: CMF byte 0x78, header check, no length prefix.
        QCOMPARE(quint8(packed[0]), quint8(0x78));
        // zlib chooses the second byte so that both, read as one big-endian number, divide by 31:
        // 0x789C is 30876, which is 31 * 996.
        QCOMPARE(((quint8(packed[0]) << 8) | quint8(packed[1])) % 31, 0);
        QCOMPARE(ToZDeCompressed(packed), data);
    }

    void readsStreamsOfOtherZlibWriters()
    {
        // zlib.compress(b"hello") as Python writes it.
        QCOMPARE(ToZDeCompressed(QByteArray::fromHex("789ccb48cdc9c90700062c0215")), QByteArray("hello"));
    }

    void badStreamsThrow_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray good = ToZCompressed(QByteArray(5000, 'x') + "end", TZCompressionLevel::zcMax);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not zlib") << QByteArray("plain text, no stream");
        // Six bytes take away the four-byte checksum at the end and the last two bytes of the
        // compressed data.
        QTest::newRow("truncated") << good.left(good.size() - 6);
        QByteArray flipped = good;
        // XOR with a nonzero value changes the byte whatever it was, so the row stays bad if the
        // compressor's output changes.
        flipped[flipped.size() - 1] = char(flipped[flipped.size() - 1] ^ 0x55); // checksum
        QTest::newRow("bad checksum") << flipped;
        // qCompress output: a four-byte length in front of the stream.
        QTest::newRow("length-prefixed") << qCompress(QByteArray("hello"));
    }
    void badStreamsThrow()
    {
        QFETCH(QByteArray, data);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ToZDeCompressed(data));
    }

    void isoDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected"); // invalid = rejected
        QTest::newRow("dashes") << "2025-12-21" << QDate(2025, 12, 21);
        QTest::newRow("slashes") << "2025/12/21" << QDate(2025, 12, 21);
        // Only the positions of the two separators count, not which characters stand there.
        QTest::newRow("any separators") << "2025x12y21" << QDate(2025, 12, 21);
        QTest::newRow("time after it") << "2025-12-21T10:00" << QDate(2025, 12, 21);
        QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29);
        QTest::newRow("no 30 February") << "2025-02-30" << QDate();
        QTest::newRow("month 13") << "2025-13-01" << QDate();
        QTest::newRow("day 00") << "2025-01-00" << QDate();
        QTest::newRow("too short") << "2025-12-2" << QDate();
        // A general number parser would take "+025" as 25 and " 1" in the next row as 1; both rows
        // demand digits in every place.
        QTest::newRow("sign") << "+025-12-21" << QDate();
        QTest::newRow("blank") << "2025-12- 1" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void isoDates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        // The start value is a valid date that no row expects, so a write on the failure path
        // shows up: after "2025-13-01" the date must still be 1 January 1999.
        QDate date(1999, 1, 1);
        QCOMPARE(TryParseIsoDate(text, date), expected.isValid());
        QCOMPARE(date, expected.isValid() ? expected : QDate(1999, 1, 1));
    }

    void wildcards_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("match");
        QTest::newRow("star, empty text") << "*" << "" << true;
        QTest::newRow("question, empty text") << "?" << "" << false;
        QTest::newRow("empty both") << "" << "" << true;
        QTest::newRow("empty pattern") << "" << "a" << false;
        QTest::newRow("case") << "*.JPG" << "photo.jpg" << true;
        QTest::newRow("slash is ordinary for star") << "/home/*/Pictures" << "/home/ann/x/Pictures" << true;
        QTest::newRow("slash is ordinary for question") << "a?b" << "a/b" << true;
        QTest::newRow("stars in a row") << "a**b" << "ab" << true;
        // The second star first tries the "a" at index 4, finds "b" after it, and has to move on
        // to the "ac" at index 6.
        QTest::newRow("backtracking") << "*ab*ac" << "xabyabac" << true;
        QTest::newRow("suffix must end") << "*.jpg" << "a.jpg.bak" << false;
        QTest::newRow("exactly one") << "img?.png" << "img12.png" << false;
        QTest::newRow("brackets are literal") << "[a].png" << "[a].png" << true;
        QTest::newRow("bracket not a class") << "[a].png" << "a.png" << false;
        QTest::newRow("non-latin case") << "ÄRGER*" << "ärger.txt" << true;
        // This character takes two UTF-16 units in a QString, and a single question mark has to
        // cover both.
        QTest::newRow("one code point") << "?" << QString::fromUcs4(U"\U0001F600") << true;
        // Plain ASCII is compared in place, anything else after full folding:
        // both must agree where the two meet.
        QTest::newRow("ascii case both ways") << "img_*.Jpg" << "IMG_0001.JPG" << true;
        // "@" (0x40) and "`" (0x60) differ by the same bit as "A" and "a", so folding by that bit
        // without checking for letters would match them.
        QTest::newRow("ascii next to the letters") << "[@]" << "[`]" << false;
        // The Kelvin sign folds to "k", so an ASCII pattern meets a text that is not ASCII; the
        // next row turns this around with a long s that folds to "s".
        QTest::newRow("kelvin sign in the text") << "k*" << QString::fromUtf8("\u212A.png") << true;
        QTest::newRow("long s in the pattern") << QString::fromUtf8("\u017F*") << "S.png" << true;
        QTest::newRow("many stars do not explode")
            << "*a*a*a*a*a*a*a*a*a*a*a*b" << QString(60, u'a') << false;
    }
    void wildcards()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, match);
        QCOMPARE(MatchWildcard(pattern, text), match);
    }

    void fileSizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("negative") << qint64(-5) << "-5 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1 KB";
        // KB values are cut, not rounded: 1048575 / 1024 is 1023.999 and shows as 1023.
        QTest::newRow("1048575") << qint64(1048575) << "1023 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.00 MB";
        // The unit is chosen from the byte count before rounding, so one byte below 1 GB stays in
        // MB and rounds up to 1024.00.
        QTest::newRow("1073741823") << qint64(1073741823) << "1024.00 MB";
        QTest::newRow("1073741824") << qint64(1073741824) << "1.00 GB";
        // GB is the largest unit, and the qint64 factor comes first so that the whole product is
        // computed in 64 bits.
        QTest::newRow("5 TB, no grouping") << qint64(5) * 1024 * 1073741824 << "5120.00 GB";
    }
    void fileSizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(FormatFileSize(bytes), text);
    }

    void fileSizeUsesTheLocaleSeparator()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString text = FormatFileSize(1572864);
        // The C locale returns before the comparison, because a failing QCOMPARE leaves the
        // function at once and the German default would reach later tests.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(text, QStringLiteral("1,50 MB"));
    }

    void tokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("version") << "7.1.2" << QStringList{"7", "1", "2"};
        QTest::newRow("no delimiter") << "712" << QStringList{"712"};
        QTest::newRow("empty parts") << "7..2" << QStringList{"7", "", "2"};
        // A delimiter at the very end opens no further empty token, unlike two delimiters in a
        // row.
        QTest::newRow("trailing delimiter") << "7.1." << QStringList{"7", "1"};
    }
    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, tokens);
        QStringList got;
        // Positions count from 1, and GetNextToken moves the position past the token and its
        // delimiter. For "7.1.2" it goes 1, 3, 5, 6, and 6 is beyond the five characters, so the
        // loop ends.
        int position = 1;
        while (position <= text.size())
            got << GetNextToken(position, text, u'.');
        QCOMPARE(got, tokens);
        QCOMPARE(position, int(text.size()) + 1);
    }
};

QF_TEST_GUILESS_MAIN(TestCodeUtils)
#include "tst_CodeUtils.moc"
