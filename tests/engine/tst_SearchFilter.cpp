/*
 * Exercises the search filter from a single criterion up to the running engine. Most tests fill a
 * TSearchFilterCondition, build fake files in memory and compare DoesMatch with a table of
 * expected answers, first for one file and then for a pair of original and duplicate. Others check
 * the summary text, the round trip through an ini section and the effect of switching the filter
 * on in the engine. Pairs link their files to each other, so Pair records them and cleanup unlinks
 * them after each test. The engine and the application settings are shared objects, so tests that
 * use them first put the filter into a known state.
 */
#include "AnnouncedGridList.h"
#include "engine/uSearchFilter.h"

#include "engine/uScanEngine.h"
#include "foundation/Common.ImageDecoding.h"
#include "foundation/Common.IniFile.h"
#include "foundation/uAppSettings.h"
#include "support/FakeScanner.h"
#include "support/SignalRecorder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QLocale>

// Lets whole conditions travel through a QVariant, which the data table of the summary test needs
// for its "condition" column.
Q_DECLARE_METATYPE(TSearchFilterCondition)

namespace {
// Builds a local time without an offset. The defaults give midnight, so At(2024, 3, 11) is the
// first instant of that day.
QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// The path is only a name here and nothing is read from disk. Without AModified the file gets an
// invalid time, which stands for "no modification time".
std::shared_ptr<TTestFile> File(const QString &APath, qint64 ASize = 0, const QDateTime &AModified = {})
{
    auto f = std::make_shared<TTestFile>(APath);
    f->SetFileSize(ASize);
    f->SetModified(AModified);
    return f;
}

// The files Pair linked, unlinked again after each test.
TFileList &LinkedFiles()
{
    static TFileList files;
    return files;
}

// An original with one duplicate at the given similarity.
TFilePair Pair(const IFilePtr &AOriginal, const IFilePtr &ADuplicate, int ASimilarity)
{
    // Both files are recorded before they are linked, so cleanup can undo the link in both
    // directions. A file that appears in several pairs is recorded several times.
    LinkedFiles().push_back(AOriginal);
    LinkedFiles().push_back(ADuplicate);
    ADuplicate->SetOriginal(AOriginal);
    // The similarity is kept with the original under the duplicate as key, while the duplicate
    // only knows its original. A similarity criterion needs both parts.
    AOriginal->GetSimilarImages().AddOrSetValue(ADuplicate, ASimilarity);
    return {AOriginal, ADuplicate};
}

// The size criterion holds for the probe file (10 KB), the name criterion
// does not (pattern "*.png").
TSearchFilterCondition Logics(int ASize, int AName)
{
    // The arguments are plain integers cast to TSearchLogic, so a test can also pass numbers that
    // no enumerator has.
    TSearchFilterCondition c;
    c.FSearchBySize = TSearchLogic(ASize);
    c.FSizeCondition = sscEqual;
    c.FFileSize = 10;
    c.FSizeUnit = ssuKB;
    c.FSearchByFileName = TSearchLogic(AName);
    c.FFileNamePattern = QStringLiteral("*.png");
    return c;
}
} // namespace

class TestSearchFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The summary test expects dates such as 3/5/24, which is the short form of US English.
    // Setting the locale before each test makes the result independent of the machine.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup()
    {
        // Unlinking has to come before the list is cleared, because the list is how the linked
        // files are found. Otherwise links of one test would live on into the next.
        for (const IFilePtr &f : LinkedFiles())
            BreakFileLinks(f);
        LinkedFiles().clear();
    }
    // Puts back the plain C locale once all tests have run.
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    // The rows amount to one rule: an item matches when no required criterion fails, or when at
    // least one alternative holds. The size criterion holds for the probe and the name criterion
    // fails, so each row shows one combination by choosing only the logic of the two.
    void joiningCriteria_data()
    {
        QTest::addColumn<int>("size"); // holds
        QTest::addColumn<int>("name"); // fails
        QTest::addColumn<bool>("matches");
        QTest::newRow("no criteria") << int(slNone) << int(slNone) << true;
        QTest::newRow("required holds") << int(slAnd) << int(slNone) << true;
        QTest::newRow("required fails") << int(slNone) << int(slAnd) << false;
        QTest::newRow("one required of two fails") << int(slAnd) << int(slAnd) << false;
        // The required name criterion fails, but the size alternative holds and is enough by
        // itself.
        QTest::newRow("alternative holds, required fails") << int(slOr) << int(slAnd) << true;
        // A failing alternative does not reject anything. With no required criterion that could
        // fail, the item still passes.
        QTest::newRow("only alternatives, none holds") << int(slNone) << int(slOr) << true;
        QTest::newRow("alternative fails, required holds") << int(slAnd) << int(slOr) << true;
        QTest::newRow("must not hold, holds") << int(slAndNot) << int(slNone) << false;
        QTest::newRow("must not hold, fails") << int(slNone) << int(slAndNot) << true;
        // The size holds, so "and not" fails. The name does not hold, so "or not" is a satisfied
        // alternative and decides the result.
        QTest::newRow("failing or-not wins over and-not") << int(slAndNot) << int(slOrNot) << true;
        // The size holds, so its negated form is no satisfied alternative, and the failing name
        // criterion rejects the item.
        QTest::newRow("holding or-not is no alternative") << int(slOrNot) << int(slAnd) << false;
        // No logic value has the number 7, so the name criterion counts neither as required nor as
        // an alternative, although it fails.
        QTest::newRow("out-of-range logic takes no part") << int(slAnd) << 7 << true;
        QTest::newRow("out-of-range logic alone") << 9 << 7 << true;
    }
    void joiningCriteria()
    {
        QFETCH(int, size);
        QFETCH(int, name);
        QFETCH(bool, matches);
        const TSearchFilterCondition c = Logics(size, name);
        const IFilePtr probe = File(QStringLiteral("/p/photo.jpg"), 10 * 1024);
        QCOMPARE(c.DoesMatch(probe), matches);
        const IFilePtr other = File(QStringLiteral("/p/other.jpg"), 10 * 1024);
        // The second file has the same size and also misses "*.png", so both files of the pair
        // give the same answer for each criterion and the pair must agree with the single file.
        QCOMPARE(c.DoesMatch(Pair(probe, other, 90)), matches);
    }

    // Sizes are compared in whole units with the remainder cut off. For 10 KB everything from
    // 10240 to 11263 bytes is equal, and 10239 bytes counts as 9 KB.
    void size_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("condition");
        QTest::addColumn<int>("unit");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<bool>("holds");
        QTest::newRow("10 KB, lowest") << qint64(10 * 1024) << int(sscEqual) << int(ssuKB) << qint64(10) << true;
        QTest::newRow("10 KB, highest") << qint64(11 * 1024 - 1) << int(sscEqual) << int(ssuKB) << qint64(10) << true;
        QTest::newRow("10 KB, one byte short") << qint64(10 * 1024 - 1) << int(sscEqual) << int(ssuKB) << qint64(10)
                                               << false;
        QTest::newRow("10 KB, 11 KB") << qint64(11 * 1024) << int(sscEqual) << int(ssuKB) << qint64(10) << false;
        // One byte less than 2 MB is 1 whole MB, and 1 is not larger than 1. The criterion
        // therefore starts to hold at exactly 2 MB.
        QTest::newRow("> 1 MB, just under 2 MB")
            << qint64(2 * 1024 * 1024 - 1) << int(sscLargeThan) << int(ssuMB) << qint64(1) << false;
        QTest::newRow("> 1 MB, 2 MB") << qint64(2 * 1024 * 1024) << int(sscLargeThan) << int(ssuMB) << qint64(1)
                                      << true;
        QTest::newRow("< 5 B") << qint64(4) << int(sscLessThan) << int(ssuBytes) << qint64(5) << true;
        QTest::newRow("< 5 B, 5 B") << qint64(5) << int(sscLessThan) << int(ssuBytes) << qint64(5) << false;
        // The first factor is cast so that the product is computed in 64 bits; 3221225472 does not
        // fit a 32-bit int.
        QTest::newRow("= 3 GB") << qint64(3) * 1024 * 1024 * 1024 << int(sscEqual) << int(ssuGB) << qint64(3) << true;
        // A comparison kind outside the enum never holds, so a required criterion with it rejects
        // the file.
        QTest::newRow("unknown condition") << qint64(1) << 40 << int(ssuBytes) << qint64(1) << false;
        // With a unit number past the enum, a file of 1 byte compares equal to 0, and the row
        // fixes that result.
        QTest::newRow("unit beyond the list") << qint64(1) << int(sscEqual) << 7 << qint64(0) << true;
    }
    void size()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, condition);
        QFETCH(int, unit);
        QFETCH(qint64, number);
        QFETCH(bool, holds);
        TSearchFilterCondition c;
        c.FSearchBySize = slAnd;
        c.FSizeCondition = TSizeSearchCondition(condition);
        c.FSizeUnit = TSizeSearchUnit(unit);
        c.FFileSize = number;
        QCOMPARE(c.DoesMatch(File(QStringLiteral("/f.jpg"), bytes)), holds);
        // A pair holds when either file does.
        const IFilePtr small = File(QStringLiteral("/s.jpg"), -1);
        // The partner of -1 bytes can satisfy the criterion by itself: in the row "< 5 B, 5 B" the
        // tested file fails, but -1 is below 5 and the pair holds. The expected value therefore
        // includes the partner's own answer.
        QCOMPARE(c.DoesMatch(Pair(small, File(QStringLiteral("/f.jpg"), bytes), 50)),
                 holds || c.DoesMatch(small));
    }

    // "Between" works on instants, the other kinds on calendar days. Older, newer and equal look
    // only at the start date, 5 March; the end date matters only for "between".
    void date_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QDateTime>("modified");
        QTest::addColumn<bool>("holds");
        // Start 2024-03-05, end 2024-03-10.
        QTest::newRow("between, first instant") << int(sdBetween) << At(2024, 3, 5) << true;
        QTest::newRow("between, a moment before") << int(sdBetween) << At(2024, 3, 4, 23, 59, 59, 999) << false;
        QTest::newRow("between, end day") << int(sdBetween) << At(2024, 3, 10, 18) << true;
        // The upper bound is midnight after the end day and is itself included. 11 March
        // 00:00:00.000 still holds and one millisecond later does not.
        QTest::newRow("between, first instant after the end") << int(sdBetween) << At(2024, 3, 11) << true;
        QTest::newRow("between, a moment later") << int(sdBetween) << At(2024, 3, 11, 0, 0, 0, 1) << false;
        QTest::newRow("older, day before") << int(sdOlder) << At(2024, 3, 4, 23, 59) << true;
        // One minute into the start day is the same day, so it is neither older nor newer.
        QTest::newRow("older, same day") << int(sdOlder) << At(2024, 3, 5, 0, 1) << false;
        QTest::newRow("newer, same day") << int(sdNewer) << At(2024, 3, 5, 23, 59) << false;
        QTest::newRow("newer, day after") << int(sdNewer) << At(2024, 3, 6) << true;
        QTest::newRow("equal, same day") << int(sdEqual) << At(2024, 3, 5, 23, 59, 59) << true;
        QTest::newRow("equal, next day") << int(sdEqual) << At(2024, 3, 6) << false;
        // Tested with sdOlder because an empty date could easily pass for a very early one; a file
        // without a time must fail instead.
        QTest::newRow("no modification time") << int(sdOlder) << QDateTime() << false;
        QTest::newRow("unknown kind") << 9 << At(2024, 3, 6) << false;
    }
    void date()
    {
        QFETCH(int, type);
        QFETCH(QDateTime, modified);
        QFETCH(bool, holds);
        TSearchFilterCondition c;
        c.FSearchByDate = slAnd;
        c.FSearchByDateType = TSearchByDateType(type);
        c.FStartDate = QDate(2024, 3, 5);
        c.FEndDate = QDate(2024, 3, 10);
        QCOMPARE(c.DoesMatch(File(QStringLiteral("/f.jpg"), 0, modified)), holds);
        // A pair holds when either file does; a file without a time never does.
        const IFilePtr timeless = File(QStringLiteral("/o.jpg"));
        // The pair is tried in both orders, so a dated file counts as the original and as the
        // duplicate. The timeless partner adds nothing, so the expected answer is that of the
        // dated file alone.
        QCOMPARE(c.DoesMatch(Pair(timeless, File(QStringLiteral("/f.jpg"), 0, modified), 80)), holds);
        QCOMPARE(c.DoesMatch(Pair(File(QStringLiteral("/f.jpg"), 0, modified), timeless, 80)), holds);
    }

    // Which bound is used depends on the comparison: "less than" and "equal" take the lower one,
    // "larger than" takes the upper one, and "between" includes both.
    void similarity_data()
    {
        QTest::addColumn<int>("condition");
        QTest::addColumn<int>("similarity");
        QTest::addColumn<bool>("holds");
        // Bounds 80 and 95.
        QTest::newRow("between, lower bound") << int(svBetween) << 80 << true;
        QTest::newRow("between, upper bound") << int(svBetween) << 95 << true;
        QTest::newRow("between, above") << int(svBetween) << 96 << false;
        QTest::newRow("less than the lower bound") << int(svLessThan) << 79 << true;
        QTest::newRow("less than, at the lower bound") << int(svLessThan) << 80 << false;
        QTest::newRow("larger than the upper bound") << int(svLargerThan) << 96 << true;
        // 90 is above 80 but not above 95, which shows that only the upper bound counts here.
        QTest::newRow("larger than, only the lower bound passed") << int(svLargerThan) << 90 << false;
        QTest::newRow("equal to the lower bound") << int(svEqual) << 80 << true;
        QTest::newRow("equal, upper bound") << int(svEqual) << 95 << false;
    }
    void similarity()
    {
        QFETCH(int, condition);
        QFETCH(int, similarity);
        QFETCH(bool, holds);
        TSearchFilterCondition c;
        c.FSearchBySimilarity = slAnd;
        c.FSimilarityCond = TSearchBySimilarity(condition);
        c.FMinSimilarity = 80;
        c.FMaxSimilarity = 95;
        const IFilePtr original = File(QStringLiteral("/o.jpg"));
        const IFilePtr duplicate = File(QStringLiteral("/d.jpg"));
        // The link must exist before the first check, because the duplicate asked alone has its
        // percentage only through its original.
        const TFilePair pair = Pair(original, duplicate, similarity);
        QCOMPARE(c.DoesMatch(duplicate), holds);
        QCOMPARE(c.DoesMatch(pair), holds);
        // An original, and a duplicate without an entry, always pass.
        QVERIFY(c.DoesMatch(original));
        // Removes the percentage but leaves the duplicate linked to its original. With nothing to
        // compare, the criterion lets the file and the pair through, unlike a missing date, which
        // fails.
        original->GetSimilarImages().Remove(duplicate.get());
        QVERIFY(c.DoesMatch(duplicate));
        QVERIFY(c.DoesMatch(pair));
    }

    // Each row puts at most one entry into the EXIF dictionary of the file. The text fields use
    // the pattern in "value", the capture time uses the dates set in the test, and the weekday
    // uses "day".
    void exif_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value"); // pattern
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("holds");
        const QString captured = QStringLiteral("Capture time");
        QTest::newRow("artist by pattern") << int(efArtist) << "ann*" << 0 << "Artist" << "Ann Lee" << true;
        QTest::newRow("artist, other name") << int(efArtist) << "bob*" << 0 << "Artist" << "Ann Lee" << false;
        // The key in the dictionary can differ from the name of the field: efAuthor is looked up
        // under "Authors".
        QTest::newRow("author key") << int(efAuthor) << "*" << 0 << "Authors" << "x" << true;
        // The pattern "*" would accept any text, so the row fails only because the entry belongs
        // to another key.
        QTest::newRow("keywords, other key") << int(efKeywords) << "*" << 0 << "Title" << "sea" << false;
        QTest::newRow("empty dictionary") << int(efTitle) << "*" << 0 << QString() << QString() << false;
        QTest::newRow("location") << int(efLocation) << "*paris*" << 0 << "Location" << "Near Paris, FR" << true;
        QTest::newRow("capture time, EXIF form") << int(efCaptureTime) << "" << 0 << captured << "2021:07:04 10:20:30"
                                                 << true;
        // Fractions of a second and the offset are accepted in this form, and the time is taken as
        // written.
        QTest::newRow("capture time, ISO form") << int(efCaptureTime) << "" << 0 << captured
                                                << "2021-07-04T10:20:30.25+02:00" << true;
        // The range is 1 to 4 July and ends, as for file dates, at the midnight after the last
        // day, included. One second later is outside.
        QTest::newRow("capture time, first instant after the end")
            << int(efCaptureTime) << "" << 0 << captured << "2021:07:05 00:00:00" << true;
        QTest::newRow("capture time, a second later")
            << int(efCaptureTime) << "" << 0 << captured << "2021:07:05 00:00:01" << false;
        QTest::newRow("capture time, unparseable") << int(efCaptureTime) << "" << 0 << captured << "July 4" << false;
        // Days count from Monday as 1 to Sunday as 7, as in QDate. 4 July 2021 was a Sunday.
        QTest::newRow("Sunday, EXIF form") << int(efDayOfWeek) << "" << 7 << captured << "2021:07:04 10:20:30" << true;
        QTest::newRow("Sunday, ISO form") << int(efDayOfWeek) << "" << 7 << captured << "2021-07-04T10:20:30.25Z"
                                          << true;
        QTest::newRow("Monday asked") << int(efDayOfWeek) << "" << 1 << captured << "2021:07:04 10:20:30" << false;
        // -1 equals no weekday, so a required criterion without a chosen day rejects even a file
        // with a valid capture time.
        QTest::newRow("no day chosen") << int(efDayOfWeek) << "" << -1 << captured << "2021:07:04 10:20:30" << false;
    }
    void exif()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(int, day);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, holds);
        TSearchFilterCondition c;
        c.FSearchByExif = slAnd;
        c.FExifFilter = TExifFilter(field);
        c.FExifFilterValue = value;
        c.FExifDayOfWeek = day;
        c.FExifStartDate = QDate(2021, 7, 1);
        c.FExifEndDate = QDate(2021, 7, 4);
        const IFilePtr f = File(QStringLiteral("/f.jpg"));
        // An empty key means that the file keeps an empty dictionary; inserting the empty key
        // would test something else.
        if (!key.isEmpty())
            f->GetExifInfo().insert(key, text);
        QCOMPARE(c.DoesMatch(f), holds);
        const IFilePtr bare = File(QStringLiteral("/bare.jpg"));
        // The partner has no EXIF entries and cannot satisfy the criterion, so the pair has to
        // give the answer of f, whichever side f is on.
        QCOMPARE(c.DoesMatch(Pair(bare, f, 80)), holds);
        QCOMPARE(c.DoesMatch(Pair(f, File(QStringLiteral("/bare2.jpg")), 80)), holds);
    }

    // Here the dictionary is filled by the real metadata reader, so the rows also check that tags
    // from different sources end up under the keys the filter looks up.
    void exifTextsOfTaggedPhotos_data()
    {
        // Photos tagged by exiftool as cameras, Windows and photo managers
        // write these fields (data/metadata/make.sh).
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("photo"); // the one photo that matches
        QTest::newRow("comment, EXIF") << int(efComments) << "*dawn" << "comment.jpg";
        QTest::newRow("comment, Windows") << int(efComments) << "*dusk" << "comment-windows.jpg";
        QTest::newRow("location, IPTC core") << int(efLocation) << "Old Town*" << "location.jpg";
        // This row and the next find the same photo, once by its sublocation and once by its city,
        // so both parts must be in the location text.
        QTest::newRow("location, sublocation") << int(efLocation) << "*Charles Bridge*" << "location-iptc.jpg";
        QTest::newRow("location, city") << int(efLocation) << "*Prague*" << "location-iptc.jpg";
        QTest::newRow("subject") << int(efSubject) << "*lighthouse*" << "subject.jpg";
    }
    void exifTextsOfTaggedPhotos()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, photo);
        TSearchFilterCondition c;
        c.FSearchByExif = slAnd;
        c.FExifFilter = TExifFilter(field);
        c.FExifFilterValue = value;
        const QDir folder(qftest::SourceDir() + QStringLiteral("/tests/engine/data/metadata"));
        const QStringList photos = folder.entryList({QStringLiteral("*.jpg")}, QDir::Files);
        // Without this check a missing photo or an empty folder would let the loop below pass
        // without having tested the match.
        QVERIFY(photos.contains(photo));
        for (const QString &name : photos) {
            const IFilePtr f = File(folder.filePath(name));
            ReadImageMetadata(folder.filePath(name), f->GetExifInfo());
            // A photo whose metadata could not be read would also count as "does not match", so an
            // empty dictionary has to fail the test.
            QVERIFY2(!f->GetExifInfo().isEmpty(), qPrintable(name));
            // Runs over all photos in the folder: the named one must match and each other one must
            // not. A photo added to the folder therefore takes part in every row.
            QVERIFY2(c.DoesMatch(f) == (name == photo), qPrintable(name));
        }
    }

    // The parser ignores the fraction and the offset instead of converting to local time, so
    // +05:00 still gives 10:20:30. A date alone means midnight, and month 13 gives an invalid
    // time.
    void captureTimeForms()
    {
        const QDateTime exif = ParseExifCaptureTime(QStringLiteral("2021:07:04 10:20:30"));
        QCOMPARE(exif, At(2021, 7, 4, 10, 20, 30));
        QCOMPARE(ParseExifCaptureTime(QStringLiteral("2021-07-04T10:20:30.123+05:00")), exif);
        QCOMPARE(ParseExifCaptureTime(QStringLiteral("2021:07:04")), At(2021, 7, 4));
        QVERIFY(!ParseExifCaptureTime(QStringLiteral("2021:13:04 10:20:30")).isValid());
    }

    // The pattern is matched against the full path and must cover all of it. A bare file name
    // therefore finds nothing, while "*.jpg" works because the star also takes in the folders.
    void pathAndName_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("holds");
        QTest::newRow("extension in other case") << "*.jpg" << "/p/IMG_1.JPG" << true;
        QTest::newRow("whole path must be covered") << "IMG_1.JPG" << "/p/IMG_1.JPG" << false;
        QTest::newRow("one character") << "/p/IMG_?.JPG" << "/p/IMG_1.JPG" << true;
        QTest::newRow("ASCII letters ignore case") << "/P/img_1.jpg" << "/p/IMG_1.JPG" << true;
        QTest::newRow("other folder") << "/q/*" << "/p/IMG_1.JPG" << false;
    }
    void pathAndName()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, path);
        QFETCH(bool, holds);
        TSearchFilterCondition c;
        c.FSearchByFileName = slAnd;
        c.FFileNamePattern = pattern;
        QCOMPARE(c.DoesMatch(File(path)), holds);
        // "/zz/none" fits none of the patterns in the table, so only the other file can make the
        // pair hold, first as duplicate and then as original.
        QCOMPARE(c.DoesMatch(Pair(File(QStringLiteral("/zz/none")), File(path), 90)), holds);
        QCOMPARE(c.DoesMatch(Pair(File(path), File(QStringLiteral("/zz/none")), 90)), holds);
    }

    // The pass over a whole list against DoesMatch item by item, for pairs
    // and for files: lists shorter than the distance the pass looks ahead,
    // and longer ones, whose end comes with fewer items ahead.
    void passesOverAListAreTheLoopsAnswers_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("empty list") << 0;
        QTest::newRow("short list") << 7;
        QTest::newRow("long list") << 5000;
    }
    void passesOverAListAreTheLoopsAnswers()
    {
        QFETCH(int, count);
        TSearchFilterCondition c;
        c.FSearchByFileName = slAnd;
        c.FFileNamePattern = QStringLiteral("*7.jpg");
        TFilePairs pairs;
        TFileList files;
        // The first matches are at index 3 for the pairs and index 5 for the files, so even the
        // list of 7 items has one of each. With 5000 items there are 52 and 57.
        for (int i = 0; i < count; ++i) {
            // Every 97th duplicate and every 89th file match.
            const QString duplicate = QStringLiteral("/d/%1.%2").arg(i).arg(i % 97 == 3 ? "7.jpg" : "png");
            pairs.push_back(Pair(File(QStringLiteral("/o/%1.png").arg(i)), File(duplicate), 90));
            // The upper-case ending has to fit "*7.jpg" too, so the pass over the list must ignore
            // case just as the single check does.
            files.push_back(File(QStringLiteral("/f/%1.%2").arg(i).arg(i % 89 == 5 ? "JPG7.JPG" : "png")));
        }
        // Builds the expected answers, one char per item in list order. The generic parameter lets
        // the same loop serve pairs and files.
        const auto each = [&](const auto &AList) {
            std::vector<char> matches;
            for (const auto &item : AList)
                matches.push_back(c.DoesMatch(item) ? 1 : 0);
            return matches;
        };
        // Comparing the whole vectors checks the length and the position of each answer, not just
        // the number of matches.
        QVERIFY(MatchEach(c, pairs) == each(pairs));
        QVERIFY(MatchEach(c, files) == each(files));
    }

    // The base condition has values for all five criteria but no logic, so nothing is active. Each
    // row switches on only what it needs, and values of criteria left off must not show up in the
    // text.
    void summary_data()
    {
        QTest::addColumn<TSearchFilterCondition>("condition");
        QTest::addColumn<QString>("text");
        TSearchFilterCondition c;
        c.FFileNamePattern = QStringLiteral("*.jpg");
        c.FStartDate = QDate(2024, 3, 5);
        c.FEndDate = QDate(2024, 4, 1);
        c.FMinSimilarity = 50;
        c.FMaxSimilarity = 90;
        c.FFileSize = 10;
        c.FSizeUnit = ssuKB;
        c.FSizeCondition = sscLargeThan;
        c.FExifFilterValue = QStringLiteral("sea*");
        c.FExifFilter = efKeywords;
        c.FExifStartDate = QDate(2021, 7, 1);
        c.FExifEndDate = QDate(2021, 7, 4);
        c.FExifDayOfWeek = 7;
        c.FActive = true; // makes no difference
        QTest::newRow("nothing") << c << "Filter by:";
        // Changes a copy, so no row can affect a later one. The rows pass generic lambdas because
        // the same helper takes any change.
        auto with = [&](auto change) {
            TSearchFilterCondition d = c;
            change(d);
            return d;
        };
        QTest::newRow("name") << with([](auto &d) { d.FSearchByFileName = slAnd; }) << "Filter by: (\"*.jpg\")";
        // Required criteria come before alternatives whatever their usual order: similarity
        // normally precedes size, but as an alternative it moves to the end here.
        QTest::newRow("required first, alternatives after")
            << with([](auto &d) {
                   d.FSearchBySimilarity = slOr;
                   d.FSimilarityCond = svLargerThan;
                   d.FSearchBySize = slAndNot;
                   d.FSearchByFileName = slAnd;
               })
            << "Filter by: (\"*.jpg\") and not (file size > 10 KB) or ( similarity > 90%)";
        // The first criterion drops its joining word but keeps the negation, so "or not" leaves
        // just "not".
        QTest::newRow("first alternative negated") << with([](auto &d) {
            d.FSearchByDate = slOrNot;
            d.FSearchByDateType = sdEqual;
        }) << "Filter by: not (Modified 3/5/24)";
        QTest::newRow("date between") << with([](auto &d) { d.FSearchByDate = slAnd; })
                                      << "Filter by: (Modified modified between 3/5/24 and 4/1/24)";
        QTest::newRow("older and newer") << with([](auto &d) {
            d.FSearchByDate = slAnd;
            d.FSearchByDateType = sdOlder;
        }) << "Filter by: (Modified older than 3/5/24)";
        QTest::newRow("newer") << with([](auto &d) {
            d.FSearchByDate = slOr;
            d.FSearchByDateType = sdNewer;
        }) << "Filter by: (Modified newer than 3/5/24)";
        QTest::newRow("similarity between") << with([](auto &d) { d.FSearchBySimilarity = slAnd; })
                                            << "Filter by: (similarity between 50% and 90%)";
        QTest::newRow("similarity below and equal") << with([](auto &d) {
            d.FSearchBySimilarity = slAnd;
            d.FSimilarityCond = svLessThan;
            d.FSearchBySize = slOr;
            d.FSizeCondition = sscEqual;
            d.FSizeUnit = ssuBytes;
        }) << "Filter by: (similarity < 50%) or (file size = 10 B)";
        // "Equal" shows the lower bound, 50, just as the match uses it. As the first entry the
        // similarity loses its "or", while the size keeps "or not".
        QTest::newRow("similarity equal, size in GB") << with([](auto &d) {
            d.FSearchBySimilarity = slOr;
            d.FSimilarityCond = svEqual;
            d.FSearchBySize = slOrNot;
            d.FSizeCondition = sscLessThan;
            d.FSizeUnit = ssuGB;
        }) << "Filter by: (similarity = 50%) or not (file size < 10 GB)";
        QTest::newRow("exif text") << with([](auto &d) { d.FSearchByExif = slAnd; })
                                   << "Filter by: (EXIF: keywords = sea*)";
        QTest::newRow("exif capture date") << with([](auto &d) {
            d.FSearchByExif = slAnd;
            d.FExifFilter = efCaptureTime;
        }) << "Filter by: (EXIF: capture date between 7/1/21 and 7/4/21)";
        QTest::newRow("exif day of week") << with([](auto &d) {
            d.FSearchByExif = slAnd;
            d.FExifFilter = efDayOfWeek;
        }) << "Filter by: (EXIF: day of week = Sunday)";
        // A weekday outside 1 to 7 has no name, so a question mark takes its place.
        QTest::newRow("exif no day chosen") << with([](auto &d) {
            d.FSearchByExif = slAnd;
            d.FExifFilter = efDayOfWeek;
            d.FExifDayOfWeek = -1;
        }) << "Filter by: (EXIF: day of week = ?)";
        // Fixes the order for criteria of equal rank: name, similarity, date, size, EXIF. The
        // assignments are made in another order to show that it does not matter.
        QTest::newRow("all five, in summary order") << with([](auto &d) {
            d.FSearchByExif = slAnd;
            d.FSearchBySize = slAnd;
            d.FSearchByDate = slAnd;
            d.FSearchBySimilarity = slAnd;
            d.FSearchByFileName = slAnd;
        }) << "Filter by: (\"*.jpg\") and (similarity between 50% and 90%) and (Modified modified between 3/5/24 and "
              "4/1/24) and (file size > 10 KB) and (EXIF: keywords = sea*)";
        // Logic 7 keeps the date out of the text, in line with the match, where such a criterion
        // takes no part. The name is then the only entry and appears without "or".
        QTest::newRow("out-of-range logic adds nothing") << with([](auto &d) {
            d.FSearchByDate = TSearchLogic(7);
            d.FSearchByFileName = slOr;
        }) << "Filter by: (\"*.jpg\")";
    }
    void summary()
    {
        QFETCH(TSearchFilterCondition, condition);
        QFETCH(QString, text);
        // The expected texts are English, so the language is set explicitly and does not depend on
        // what the settings held before.
        AppSettings().SetCurrentLanguage(QStringLiteral("en"));
        QCOMPARE(condition.SearchFilterToText(), text);
    }

    // Saves a condition, checks the stored form and then reads it back through bytes. Nearly all
    // values differ from the defaults, so a key that is not written or not read shows up as a
    // difference.
    void savesAndLoadsTheSection()
    {
        TSearchFilterCondition c;
        c.FSearchByFileName = slOrNot;
        c.FFileNamePattern = QStringLiteral("/p/*.jpg");
        c.FSearchByDate = slAnd;
        c.FSearchByDateType = sdNewer;
        c.FStartDate = QDate(1999, 12, 31);
        c.FEndDate = QDate(2024, 2, 29);
        c.FSearchBySimilarity = slOr;
        c.FSimilarityCond = svEqual;
        c.FMinSimilarity = 77;
        c.FMaxSimilarity = 88;
        c.FSearchBySize = slAndNot;
        c.FSizeCondition = sscLessThan;
        c.FFileSize = qint64(1) << 40; // beyond 32 bits
        c.FSizeUnit = ssuGB;
        c.FSearchByExif = slAnd;
        c.FExifFilter = efDayOfWeek;
        // The value contains the character that separates key and value in an ini line, so reading
        // must split only at the first one.
        c.FExifFilterValue = QStringLiteral("a=b");
        c.FExifDayOfWeek = -1;
        c.FExifStartDate = QDate(2021, 7, 1);
        c.FExifEndDate = QDate(2021, 7, 4);
        c.FActive = true;
        TMemIniFile ini;
        c.SaveToIniFile(ini);
        // Fixes the key names, their spelling and their order. A renamed key would no longer find
        // the value in existing settings and would fall back to the default.
        QCOMPARE(ini.ReadSection(QStringLiteral("SearchFilter")),
                 QStringList({"SearchByFileName", "FileNamePattern", "SearchByDate", "SearchByDateType", "StartDate",
                              "EndDate", "SearchBySize", "SizeCondition", "FileSize", "SizeMeathure", "SearchByExif",
                              "ExifFilter", "ExifFilterValue", "ExifDayOfWeek", "ExifStartDate", "ExifEndDate",
                              "SearchBySimilarity", "SimilarityCond", "SearchMinSimilarity",
                              "SearchMaxSimilarity"}));
        // Dates are stored in ISO form, although the locale set for the test writes them as
        // month/day/year. The file stays readable after a change of locale.
        QCOMPARE(ini.ReadString(QStringLiteral("SearchFilter"), QStringLiteral("StartDate"), {}),
                 QStringLiteral("1999-12-31"));
        // 2 to the power of 40 written out in full, so the size is not cut to 32 bits on the way
        // to the file.
        QCOMPARE(ini.ReadString(QStringLiteral("SearchFilter"), QStringLiteral("FileSize"), {}),
                 QStringLiteral("1099511627776"));
        // The logic is stored as its ordinal, and slOrNot is 4. Reordering the enum would change
        // the meaning of saved filters.
        QCOMPARE(ini.ReadString(QStringLiteral("SearchFilter"), QStringLiteral("SearchByFileName"), {}),
                 QStringLiteral("4"));

        TSearchFilterCondition read;
        // Going through bytes and a new ini object makes sure the values come from the serialized
        // text and not from the first object.
        read.LoadFromIniFile(TMemIniFile::FromBytes(ini.ToBytes()));
        QCOMPARE(read.FSearchByFileName, c.FSearchByFileName);
        QCOMPARE(read.FFileNamePattern, c.FFileNamePattern);
        QCOMPARE(read.FSearchByDate, c.FSearchByDate);
        QCOMPARE(read.FSearchByDateType, c.FSearchByDateType);
        QCOMPARE(read.FStartDate, c.FStartDate);
        QCOMPARE(read.FEndDate, c.FEndDate);
        QCOMPARE(read.FSearchBySimilarity, c.FSearchBySimilarity);
        QCOMPARE(read.FSimilarityCond, c.FSimilarityCond);
        QCOMPARE(read.FMinSimilarity, c.FMinSimilarity);
        QCOMPARE(read.FMaxSimilarity, c.FMaxSimilarity);
        QCOMPARE(read.FSearchBySize, c.FSearchBySize);
        QCOMPARE(read.FSizeCondition, c.FSizeCondition);
        QCOMPARE(read.FFileSize, c.FFileSize);
        QCOMPARE(read.FSizeUnit, c.FSizeUnit);
        QCOMPARE(read.FSearchByExif, c.FSearchByExif);
        QCOMPARE(read.FExifFilter, c.FExifFilter);
        QCOMPARE(read.FExifFilterValue, c.FExifFilterValue);
        QCOMPARE(read.FExifDayOfWeek, c.FExifDayOfWeek);
        QCOMPARE(read.FExifStartDate, c.FExifStartDate);
        QCOMPARE(read.FExifEndDate, c.FExifEndDate);
        QVERIFY(!read.FActive); // never stored
    }

    // Covers three cases: keys that are absent, keys whose text cannot be read and keys that are
    // empty. Each gives the default, so a damaged file still loads.
    void missingAndDamagedKeysGiveDefaults()
    {
        TMemIniFile ini;
        // "many" is no number, "someday" is no date and the similarity is empty, so these three
        // fall back. 7 is a valid number and is kept, and 0x10 is read as hexadecimal 16.
        ini.SetText(QStringLiteral("[SearchFilter]\nSearchBySize=many\nSearchByDate=7\nStartDate=someday\n"
                                   "SearchMinSimilarity=\nFileSize=0x10\n"));
        TSearchFilterCondition c;
        c.FActive = true;
        c.LoadFromIniFile(ini);
        // The default range is the last twelve months up to today, so the expected dates have to
        // be computed when the test runs.
        const QDate today = QDate::currentDate();
        QCOMPARE(c.FSearchBySize, slNone);
        QCOMPARE(int(c.FSearchByDate), 7); // taken as read
        // A missing pattern becomes "*", which fits every path, so switching on the name criterion
        // without a pattern hides nothing.
        QCOMPARE(c.FFileNamePattern, QStringLiteral("*"));
        QCOMPARE(c.FStartDate, today.addMonths(-12));
        QCOMPARE(c.FEndDate, today);
        QCOMPARE(c.FExifStartDate, today.addMonths(-12));
        QCOMPARE(c.FExifEndDate, today);
        QCOMPARE(c.FMinSimilarity, 50);
        QCOMPARE(c.FMaxSimilarity, 100);
        QCOMPARE(c.FFileSize, qint64(16));
        QCOMPARE(c.FSizeUnit, ssuKB);
        QCOMPARE(c.FSizeCondition, sscEqual);
        QCOMPARE(c.FExifFilter, efArtist);
        QCOMPARE(c.FExifDayOfWeek, 0);
        QCOMPARE(c.FSimilarityCond, svBetween);
        QVERIFY(c.FActive); // loading leaves the flag alone
    }

    // The short form has the month first. A two-digit year is placed in a century: 24 becomes 2024
    // and 99 becomes 1999.
    void readsShortDatesOfOlderSettings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("ISO") << "2023-11-30" << QDate(2023, 11, 30);
        QTest::newRow("short, this century") << "3/5/24" << QDate(2024, 3, 5);
        QTest::newRow("short, last century") << "12/31/99" << QDate(1999, 12, 31);
        QTest::newRow("short, four-digit year") << "3/5/2024" << QDate(2024, 3, 5);
    }
    void readsShortDatesOfOlderSettings()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        TMemIniFile ini;
        // One start key and one end key, one from the file dates and one from the EXIF dates, so
        // both groups are shown to accept the old form.
        ini.WriteString(QStringLiteral("SearchFilter"), QStringLiteral("EndDate"), text);
        ini.WriteString(QStringLiteral("SearchFilter"), QStringLiteral("ExifStartDate"), text);
        TSearchFilterCondition c;
        c.LoadFromIniFile(ini);
        QCOMPARE(c.FEndDate, date);
        QCOMPARE(c.FExifStartDate, date);
    }

    void travelsWithTheApplicationSettings()
    {
        ScanEngine(); // the engine links the filter to the settings file
        AppSettings();
        // The engine is shared, so the filter is reset first; values left by another test would
        // otherwise be saved too.
        ScanEngine().SearchFilter() = TSearchFilterCondition();
        ScanEngine().SearchFilter().FSearchBySize = slAnd;
        ScanEngine().SearchFilter().FFileSize = 12345678901;
        ScanEngine().SearchFilter().FStartDate = QDate(2020, 2, 29);
        AppSettings().SaveSettings();
        // Wipes the values in memory, so whatever the checks find afterwards can only have come
        // from loading.
        ScanEngine().SearchFilter() = TSearchFilterCondition();
        AppSettings().LoadSettings();
        QCOMPARE(ScanEngine().SearchFilter().FSearchBySize, slAnd);
        QCOMPARE(ScanEngine().SearchFilter().FFileSize, qint64(12345678901));
        QCOMPARE(ScanEngine().SearchFilter().FStartDate, QDate(2020, 2, 29));
        // The pattern was saved as an empty text and comes back empty. The default "*" is only for
        // a key that is absent.
        QCOMPARE(ScanEngine().SearchFilter().FFileNamePattern, QString()); // as saved
    }

    // Follows the filter from the engine switch to the visible list: each switch announces one
    // change, updates the hidden marks of the files and leaves the grid with the pairs that pass.
    void switchingOnRebuildsAndAnnounces()
    {
        TScanEngine &engine = ScanEngine();
        auto keep = File(QStringLiteral("/p/keep.jpg"));
        auto drop = File(QStringLiteral("/q/drop.jpg"));
        auto original = File(QStringLiteral("/r/orig.jpg"));
        TFilePairs pairs{Pair(original, keep, 90), Pair(original, drop, 80)};
        engine.SetResults({original, keep, drop}, pairs);
        engine.SetCurrentView(cvGrid);
        // Starts from an empty condition, because the shared engine may still hold the filter of
        // an earlier test. This also leaves the filter switched off until SetFilterActive.
        engine.SearchFilter() = TSearchFilterCondition();
        engine.SearchFilter().FSearchByFileName = slAnd;
        // Only keep.jpg lies in /p, so the first pair passes through its duplicate. In the second
        // pair neither /r/orig.jpg nor /q/drop.jpg fits.
        engine.SearchFilter().FFileNamePattern = QStringLiteral("/p/*");
        // Created after the results and the view are set, so their announcements are not counted
        // and the first switch gives exactly 1.
        qftest::TSignalCounter changed(&engine.Events(), &TScanEngineEvents::resultsChanged);
        // Has to exist before the switch, because its pair list is checked after each announcement
        // without being refreshed here.
        const TAnnouncedGridList grid(engine);
        engine.SetFilterActive(true);
        QVERIFY(engine.SearchFilter().FActive);
        QCOMPARE(changed.Count(), 1);
        QCOMPARE(grid.Pairs.size(), size_t(1));
        QVERIFY(drop->GetHiddenByFilter());
        // Switching off announces again and must also clear the hidden mark; otherwise drop.jpg
        // would stay out of the list although no filter is active.
        engine.SetFilterActive(false);
        QCOMPARE(changed.Count(), 2);
        QCOMPARE(grid.Pairs.size(), size_t(2));
        QVERIFY(!drop->GetHiddenByFilter());
        // Empties the shared engine, so the files of this test do not remain as results for later
        // tests.
        engine.SetResults({}, {});
    }
};

QF_TEST_GUILESS_MAIN(TestSearchFilter)
#include "tst_SearchFilter.moc"
