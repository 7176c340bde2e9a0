/*
 * Writes lines through TAppLog and reads the resulting files back as UTF-16 text, which shows the
 * line format, the level filter, the moment of flushing, the choice of file and folder, and the
 * clean-up of old files. Most of this depends on time, so TestLog gives the log a clock that moves
 * only when a test moves it. The usual path is Initialize, then WriteLog, then Commit where a line
 * may still be waiting; PendingText shows what has not reached the file. The last tests use real
 * timers and threads and need the event loop to run.
 */
#include "foundation/Common.AppLog.h"
#include "foundation/Common.AppRuntime.h"
#include "foundation/Common.MainThread.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <stdexcept>
#include <tuple>

#include <cstdio>
#include <unistd.h>

namespace {

// Four minutes and five seconds past one, whatever the name says; lines show it as 13:04:05 and
// file names as 2025-12-21.
const QDateTime Noon(QDate(2025, 12, 21), QTime(13, 4, 5));

// Tests that compare a whole file first cut off the two bytes of its byte-order mark with mid(2).
QString FromUtf16LE(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf16LE);
    return decoder.decode(bytes);
}

// A log with a settable clock and a fixed thread number.
struct TestLog {
    TAppLog log;
    // The clock function reads this at each call, so a test moves time by assigning to it.
    QDateTime now = Noon;
    TestLog(quint64 thread = 4242)
    {
        // The function keeps a pointer to this object, so a TestLog must stay where it was built
        // and not be copied.
        log.SetClock([this] { return now; });
        log.SetThreadIdSource([thread] { return thread; });
        // Tests with blocked file names would otherwise spend real time waiting between attempts.
        log.SetRetryDelay(0);
    }
};

QString FreshFolder(const QString &name)
{
    const QString path = qftest::HomeDir() + QStringLiteral("/logs/") + name;
    // Removes what an earlier run left but does not create the folder again, and the returned path
    // has no slash at its end.
    QDir(path).removeRecursively();
    return path;
}

} // namespace

// Each test that needs a folder asks FreshFolder for a name of its own, so no file of one test is
// continued by another. Tests ending in _data supply the rows of the test they are named after.
class TestAppLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linesFollowLevelAndKind_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        // Time, three spaces, then the thread number filled up with spaces so that the texts line
        // up.
        const QString head = QStringLiteral("13:04:05   #4242          ");
        QTest::newRow("all/error") << 3 << 1 << head + "[Error]: disk gone\n";
        QTest::newRow("all/warning") << 3 << 2 << head + "[Warning]: disk gone\n";
        QTest::newRow("all/info") << 3 << 3 << head + "[Info]: disk gone\n";
        // A line passes when its kind is not above the level; 4 is above 3, the highest level.
        QTest::newRow("all/kind 4 is above every level") << 3 << 4 << QString();
        // Passes the filter, since -1 is below 3, but a kind without a label gives a line with
        // neither label nor message.
        QTest::newRow("all/kind -1 has no text") << 3 << -1 << head + "\n";
        QTest::newRow("all/kind 0 has no text") << 3 << 0 << head + "\n";
        QTest::newRow("warnings/error") << 2 << 1 << head + "[Error]: disk gone\n";
        QTest::newRow("warnings/warning") << 2 << 2 << head + "[Warning]: disk gone\n";
        QTest::newRow("warnings/info") << 2 << 3 << QString();
        QTest::newRow("errors/error") << 1 << 1 << head + "[Error]: disk gone\n";
        QTest::newRow("errors/warning") << 1 << 2 << QString();
        QTest::newRow("none/error") << 0 << 1 << QString();
        // By the comparison alone 0 would pass at level 0, so the level for no logging has to
        // refuse every line by a rule of its own.
        QTest::newRow("none/kind 0") << 0 << 0 << QString();
    }
    void linesFollowLevelAndKind()
    {
        QFETCH(int, level);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        TestLog t;
        // No folder: nothing is flushed, the buffer shows exactly what was built.
        t.log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), FreshFolder("levels"), 0, TLogLevel(level));
        // Leaves no trace here: a blank line is put in only when an existing file is continued,
        // and there is none yet.
        t.log.Detach();
        TestLog direct;
        direct.log.SetClock([] { return Noon; });
        // Lines written before Initialize are dropped.
        direct.log.WriteLog(QStringLiteral("early"), ltError);
        // The buffer stays empty before Initialize; linesBeforeTheStartAreKept follows such lines
        // further.
        QVERIFY(direct.log.PendingText().isEmpty());

        t.log.WriteLog(QStringLiteral("disk gone"), kind);
        t.log.Commit();
        // The name is the prefix given to Initialize and the date of the log's clock; LogPath
        // already ends in a slash.
        const QString file = t.log.LogPath() + QStringLiteral("qfn2025-12-21.log");
        const QByteArray bytes = qftest::ReadFile(file);
        if (expected.isEmpty()) {
            // Not even a byte-order mark may be there when the only line was filtered out.
            QVERIFY(bytes.isEmpty());
        } else {
            QVERIFY(bytes.startsWith("\xFF\xFE"));
            QCOMPARE(FromUtf16LE(bytes.mid(2)), expected);
        }
    }

    // With the system clock the time text is kept for a second at most: each
    // line shows the second it was written in, also after the second turns.
    void systemClockLinesShowTheirSecond()
    {
        // No clock is set, unlike in TestLog, because the kept time text belongs to the system
        // clock.
        TAppLog log;
        log.SetRetryDelay(0);
        log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), FreshFolder("clock"), 0, TLogLevel::All);
        log.Detach();
        // Takes the time just before and just after the call, as the second may turn in between;
        // the written time has to lie within the two.
        const auto lineTime = [&log] {
            const QString before = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
            log.WriteLog(QStringLiteral("tick"), ltInfo);
            const QString after = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
            // An information line may still be waiting for the next millisecond, and the file is
            // read right after this.
            log.Commit();
            const QString file = log.LogPath() + QStringLiteral("qfn")
                                 + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
            const QStringList lines = FromUtf16LE(qftest::ReadFile(file).mid(2)).split(u'\n', Qt::SkipEmptyParts);
            const QString time = lines.isEmpty() ? QString() : lines.last().left(8);
            return std::make_tuple(before, time, after);
        };
        const auto [before1, time1, after1] = lineTime();
        // Within a day, texts of the fixed form hh:mm:ss compare in the order of time, so no
        // parsing is needed.
        QVERIFY2(before1 <= time1 && time1 <= after1, qPrintable(time1));
        const QTime start = QTime::currentTime();
        // Waits for the second to turn, up to three seconds, so that a time text kept too long
        // would show in the next line.
        QTRY_VERIFY_WITH_TIMEOUT(QTime::currentTime().second() != start.second(), 3000);
        const auto [before2, time2, after2] = lineTime();
        QVERIFY2(before2 <= time2 && time2 <= after2, qPrintable(time2));
        QVERIFY(time2 != time1);
    }

    // A failure met before the log starts (a settings file reset at start-up)
    // is not lost: it goes to the standard error at once and into the file
    // once the log starts, at its own time, if the level admits it.
    void linesBeforeTheStartAreKept_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("expected");
        const QString head = QStringLiteral("13:04:05   #4242          ");
        const QString error = head + "[Error]: settings reset\n";
        const QString warning = head + "[Warning]: folder missing\n";
        const QString info = head + "[Info]: loading\n";
        // The level given to Initialize also filters the earlier lines: "started" and "loading"
        // are information and appear only here.
        QTest::newRow("all") << 3 << error + warning + info + head + "[Info]: started\n";
        QTest::newRow("warnings") << 2 << error + warning;
        QTest::newRow("errors") << 1 << error;
        QTest::newRow("none") << 0 << QString();
    }
    void linesBeforeTheStartAreKept()
    {
        QFETCH(int, level);
        QFETCH(QString, expected);
        TestLog t;
        QTemporaryFile captured;
        QVERIFY(captured.open());
        // Empties the buffer while it still leads to the real standard error, or older text would
        // end up in the capture.
        std::fflush(stderr);
        // A second descriptor for the real standard error, the only way back after the next call.
        // No check stands between here and the restoring, since a failing one would return with
        // the output still redirected.
        const int saved = dup(STDERR_FILENO);
        dup2(captured.handle(), STDERR_FILENO);
        t.log.WriteLog(QStringLiteral("settings reset"), ltError);
        t.log.WriteLog(QStringLiteral("folder missing"), ltWarning);
        t.log.WriteLog(QStringLiteral("loading"), ltInfo);
        // What is still buffered has to go out before the descriptor is switched back, or it would
        // miss the capture.
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        const QString stderrText = QString::fromLocal8Bit(qftest::ReadFile(captured.fileName()));
        QVERIFY2(stderrText.contains(QLatin1String("[Error]: settings reset")), qPrintable(stderrText));
        QVERIFY(stderrText.contains(QLatin1String("[Info]: loading")));
        // Early lines are held apart from the normal buffer, so PendingText does not show them.
        QVERIFY(t.log.PendingText().isEmpty());

        t.log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), FreshFolder("early"), 0, TLogLevel(level));
        t.log.WriteLog(QStringLiteral("started"), ltInfo);
        t.log.Commit();
        const QString file = t.log.LogPath() + QStringLiteral("qfn2025-12-21.log");
        if (expected.isEmpty()) {
            // With logging off, no file is created at all.
            QVERIFY(!QFileInfo::exists(file));
        } else {
            // The early lines come before "started" and have the time at which they were written,
            // not that of the start.
            QCOMPARE(FromUtf16LE(qftest::ReadFile(file).mid(2)), expected);
        }

        // Written once: starting the log again does not repeat them.
        t.log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), t.log.LogPath(), 0, TLogLevel::All);
        t.log.WriteLog(QStringLiteral("again"), ltWarning);
        // With level 0 the early lines were discarded at the first start. The second start at the
        // full level does not bring them back, so the count stays 0.
        QCOMPARE(FromUtf16LE(qftest::ReadFile(file)).count(QStringLiteral("settings reset")), level > 0 ? 1 : 0);
    }

    void longThreadNumbersAreNotCut()
    {
        // Fifteen digits are written in full with four spaces after them, where 4242 has ten; that
        // fits a number padded to ten characters and then four spaces.
        TestLog t(123456789012345ULL);
        t.log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), FreshFolder("thread"), 0, TLogLevel::All);
        t.log.WriteLog(QStringLiteral("x"), ltWarning);
        QCOMPARE(FromUtf16LE(qftest::ReadFile(t.log.LogFileName()).mid(2)),
                 QStringLiteral("13:04:05   #123456789012345    [Warning]: x\n"));
    }

    void infoLinesWaitForTheNextMillisecond()
    {
        TestLog t;
        t.log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), FreshFolder("due"), 0, TLogLevel::All);
        t.log.WriteLog(QStringLiteral("first"), ltInfo); // due: nothing passed before
        QVERIFY(t.log.PendingText().isEmpty());
        t.log.WriteLog(QStringLiteral("second"), ltInfo); // same millisecond
        // The clock stands still, so the second line meets the same millisecond as the first and
        // stays in the buffer.
        QVERIFY(FromUtf16LE(t.log.PendingText()).endsWith(QStringLiteral("[Info]: second\n")));
        // Flushing an error takes along whatever waits before it, so the order in the file is the
        // order of writing.
        t.log.WriteLog(QStringLiteral("bad"), ltError); // errors flush at once
        QVERIFY(t.log.PendingText().isEmpty());
        t.log.WriteLog(QStringLiteral("third"), ltInfo); // errors left the due time alone
        QVERIFY(!t.log.PendingText().isEmpty());
        // One millisecond is enough; the next information line then takes "third" with it.
        t.now = t.now.addMSecs(1);
        t.log.WriteLog(QStringLiteral("fourth"), ltInfo);
        QVERIFY(t.log.PendingText().isEmpty());
        const QString text = FromUtf16LE(qftest::ReadFile(t.log.LogFileName()).mid(2));
        // One line each for first, second, bad, third and fourth: waiting neither loses nor
        // repeats a line.
        QCOMPARE(text.count(u'\n'), 5);
    }

    void fileIsContinuedOrRecreated()
    {
        TestLog t;
        const QString folder = FreshFolder("continue");
        t.log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), folder, 0, TLogLevel::All);
        // The folder was passed without a slash; LogPath adds it, and file names are simply
        // appended to it.
        QCOMPARE(t.log.LogPath(), folder + u'/');
        t.log.WriteLog(QStringLiteral("one"), ltError);
        const QString file = folder + QStringLiteral("/qfn2025-12-21.log");
        QCOMPARE(t.log.LogFileName(), file);
        // Ends the current run on the file; the next write opens it anew and continues it.
        t.log.Detach();
        t.log.WriteLog(QStringLiteral("two"), ltError);
        const QString head = QStringLiteral("13:04:05   #4242          ");
        QByteArray bytes = qftest::ReadFile(file);
        QCOMPARE(bytes.left(2), QByteArray("\xFF\xFE"));
        // A blank line parts the two runs. A second byte-order mark would appear in the middle of
        // this text and fail the comparison.
        QCOMPARE(FromUtf16LE(bytes.mid(2)), head + "[Error]: one\n\n" + head + "[Error]: two\n");

        // Deleted by hand while running: a new file with its byte-order mark.
        QVERIFY(QFile::remove(file));
        // On Unix a removed file that is still open goes on taking writes that nobody can read, so
        // the log has to notice that the name is gone.
        t.log.WriteLog(QStringLiteral("three"), ltError);
        bytes = qftest::ReadFile(file);
        // A recreated file does not begin with the blank line used when continuing one.
        QCOMPARE(FromUtf16LE(bytes.mid(2)), head + "[Error]: three\n");
        QCOMPARE(bytes.left(2), QByteArray("\xFF\xFE"));
    }

    void blockedNamesMoveOnToCopies()
    {
        TestLog t;
        const QString folder = FreshFolder("copies");
        // Folders in the way of the first two names make them unopenable.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/qfn2025-12-21.log")));
        // The second name of a day is copy2; there is no copy1.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/qfn2025-12-21copy2.log")));
        t.log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), folder, 0, TLogLevel::All);
        t.log.WriteLog(QStringLiteral("moved"), ltError);
        QCOMPARE(QFileInfo(t.log.LogFileName()).fileName(), QStringLiteral("qfn2025-12-21copy3.log"));

        // A second writer of the same day (another running instance) takes the next name.
        TestLog other;
        other.log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), folder, 0, TLogLevel::All);
        other.log.WriteLog(QStringLiteral("also"), ltError);
        // The first log is still alive and holds copy3, so the second log passes over it as well
        // as over the two folders.
        QCOMPARE(QFileInfo(other.log.LogFileName()).fileName(), QStringLiteral("qfn2025-12-21copy4.log"));
    }

    void allNamesBlockedKeepsLinesAndBacksOff()
    {
        TestLog t;
        const QString folder = FreshFolder("blocked");
        QStringList names{QStringLiteral("qfn2025-12-21.log")};
        // A day has five names, the plain one and copy2 to copy5; blocking them all leaves the log
        // nowhere to write.
        for (int i = 2; i <= 5; ++i)
            names << QStringLiteral("qfn2025-12-21copy%1.log").arg(i);
        for (const QString &n : names)
            QVERIFY(QDir().mkpath(folder + u'/' + n));
        t.log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), folder, 0, TLogLevel::All);
        t.log.WriteLog(QStringLiteral("kept"), ltError);
        // A flush that finds no file to open puts nothing aside: the line stays in the buffer for
        // the next attempt.
        QVERIFY(FromUtf16LE(t.log.PendingText()).endsWith(QStringLiteral("[Error]: kept\n")));

        // The way clears, but the log waits out its pause before trying again.
        QVERIFY(QDir(folder + u'/' + names[0]).removeRecursively());
        t.log.WriteLog(QStringLiteral("still kept"), ltError);
        // The clock has not moved since the failure, so not even an error line makes the log try
        // again.
        QVERIFY(!QFileInfo::exists(folder + u'/' + names[0]));
        // A pause of exactly this length is enough.
        t.now = t.now.addMSecs(TAppLog::ReopenBackoffMs);
        t.log.WriteLog(QStringLiteral("now written"), ltError);
        QVERIFY(t.log.PendingText().isEmpty());
        const QString text = FromUtf16LE(qftest::ReadFile(folder + u'/' + names[0]).mid(2));
        // The label in front keeps "still kept" from matching in place of the first line.
        QVERIFY(text.contains(QStringLiteral("[Error]: kept\n")));
        QVERIFY(text.endsWith(QStringLiteral("[Error]: now written\n")));
    }

    void unwritableLogKeepsMemoryBounded()
    {
        TestLog t;
        const QString blocker = qftest::HomeDir() + QStringLiteral("/blocker-bound");
        qftest::WriteFile(blocker, "file");
        t.log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), blocker, 0, TLogLevel::All);
        // Every name of the day blocked in the folder the log fell back to.
        for (int i = 1; i <= 5; ++i)
            QVERIFY(QDir().mkpath(t.log.LogPath() + QStringLiteral("qfn2025-12-21") +
                                  (i == 1 ? QString() : QStringLiteral("copy%1").arg(i)) + QStringLiteral(".log")));
        const QString text(200, u'x');
        // A line has about 243 characters, or 486 bytes in UTF-16, so the loop writes some 24
        // million bytes; the test means something only as long as that is well above
        // MaxPendingBytes.
        for (int n = 0; n < 50000; ++n)
            t.log.WriteLog(text + QString::number(n), ltWarning);
        const QByteArray pending = t.log.PendingText();
        QVERIFY(pending.size() <= TAppLog::MaxPendingBytes);
        // Dropping old lines must not empty the buffer: a good part of the latest text has to
        // remain.
        QVERIFY(pending.size() > TAppLog::MaxPendingBytes / 4);
        const QString lines = FromUtf16LE(pending);
        // The cut falls between two lines, so the buffer begins with a whole line and not in the
        // middle of one or of a character.
        QVERIFY(lines.startsWith(QStringLiteral("13:04:05   #4242")));
        // The oldest lines are given up first, and the newest one is still there.
        QVERIFY(lines.endsWith(text + QStringLiteral("49999\n")));
        // This is the default folder, which other logs that fall back share, so the blocked names
        // have to be cleared away.
        for (int i = 1; i <= 5; ++i)
            QDir(t.log.LogPath() + QStringLiteral("qfn2025-12-21") +
                 (i == 1 ? QString() : QStringLiteral("copy%1").arg(i)) + QStringLiteral(".log"))
                .removeRecursively();
    }

    void unusableFoldersFallBack()
    {
        TestLog t;
        const QString blocker = qftest::HomeDir() + QStringLiteral("/blocker");
        qftest::WriteFile(blocker, "a file, not a folder");
        // At Initialize: the default folder under the application's data folder.
        t.log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), blocker + QStringLiteral("/x"), 0,
                         TLogLevel::All);
        // The default path comes without a slash and is completed like one given by the caller.
        QCOMPARE(t.log.LogPath(), GetDefaultLogPath(QStringLiteral("Quillfen")) + u'/');
        QVERIFY(QFileInfo(t.log.LogPath()).isDir());

        // At a flush: the folder of the executable's name under Library/Logs.
        const QString folder = FreshFolder("vanishing");
        t.log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), folder, 0, TLogLevel::All);
        // Only after Initialize has accepted the folder is it replaced by a file, so the failure
        // shows at the flush, and the folder cannot simply be created again.
        QVERIFY(QDir(folder).removeRecursively());
        qftest::WriteFile(folder, "now a file");
        t.log.WriteLog(QStringLiteral("elsewhere"), ltError);
        // This fallback uses the name of the test program, not the name passed to Initialize, and
        // the returned path already ends in a slash.
        const QString expected = GetLibraryPath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(),
                                                QStringLiteral("logs"));
        QCOMPARE(t.log.LogPath(), expected);
        QCOMPARE(t.log.LogFileName(), expected + QStringLiteral("qfn2025-12-21.log"));
        QVERIFY(QFileInfo::exists(t.log.LogFileName()));
    }

    void exceptionsFormatsAndRawText()
    {
        TestLog t;
        const QString folder = FreshFolder("texts");
        t.log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), folder, 0, TLogLevel::All);
        try {
            try {
                throw std::runtime_error("inner cause");
            } catch (...) {
                // Thrown inside the handler so that the inner exception is stored within the outer
                // one; the log then writes one line for each, outermost first.
                std::throw_with_nested(std::runtime_error("outer failure"));
            }
        } catch (const std::exception &e) {
            t.log.WriteLogException(QStringLiteral("Failed to move /a/b.jpg"), e);
        }
        // Arguments are put in during a single pass: %2 becomes the text "%1", which is not
        // replaced again, and %10 is not read as %1 followed by 0. The result is "%1 of 40 (5%,
        // %10)".
        t.log.WriteLogFmt(QStringLiteral("%2 of %1 (%3%, %10)"), {40, QStringLiteral("%1"), 5}, ltWarning);
        // Goes into the file as it stands, without time, thread number or label.
        t.log.AppendToLogStream(QStringLiteral("=====\nSettings\n"));
        t.log.Commit();
        const QString head = QStringLiteral("13:04:05   #4242          ");
        QCOMPARE(FromUtf16LE(qftest::ReadFile(t.log.LogFileName()).mid(2)),
                 head + "[Error]: Failed to move /a/b.jpg\nouter failure\ninner cause\n" + head +
                     "[Warning]: %1 of 40 (5%, %10)\n=====\nSettings\n");
    }

    void cleanupDeletesOnlyOnEvidence_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("period");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("old by name") << "qfn2025-12-10.log" << 7 << true;
        // With a period of 7 days on 21 December the limit is the 14th; that day is deleted too,
        // and the 15th is the first one kept.
        QTest::newRow("exactly at the limit day") << "qfn2025-12-14.log" << 7 << true;
        QTest::newRow("within the period") << "qfn2025-12-15.log" << 7 << false;
        // Zero and negative periods switch the clean-up off, however old a file is.
        QTest::newRow("period 0") << "qfn2020-01-01.log" << 0 << false;
        QTest::newRow("negative period") << "qfn2020-01-01.log" << -1 << false;
        QTest::newRow("copy names never") << "qfn2020-01-01copy2.log" << 7 << false;
        QTest::newRow("other prefix") << "abc2020-01-01.log" << 7 << false;
        QTest::newRow("upper-case prefix") << "QFN2020-01-01.log" << 7 << false;
        // A name that gives no real date is no evidence of age, so the file is kept.
        QTest::newRow("invalid date in name") << "qfn2025-02-30.log" << 7 << false;
        QTest::newRow("no number in name") << "qfnyyyy-mm-dd.log" << 7 << false;
        // The digits are read by their places in the name, and what stands between them does not
        // matter.
        QTest::newRow("slashes in place of dashes") << "qfn2020x01x01.log" << 7 << true;
    }
    void cleanupDeletesOnlyOnEvidence()
    {
        QFETCH(QString, name);
        QFETCH(int, period);
        QFETCH(bool, deleted);
        TestLog t;
        t.now = QDateTime(QDate(2025, 12, 21), QTime(12, 0));
        const QString folder = FreshFolder("cleanup");
        // The file has to be there before the log starts, so that the clean-up finds it.
        qftest::WriteFile(folder + u'/' + name, "x");
        t.log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), folder, period, TLogLevel::All);
        // By the time an error line has been flushed, the clean-up has run.
        t.log.WriteLog(QStringLiteral("flush"), ltError);
        QCOMPARE(!QFileInfo::exists(folder + u'/' + name), deleted);
        // The log's own file of today survives its own cleanup.
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/qfn2025-12-21.log")));
    }

    void cleanupUsesCreationTimeWhenReadable()
    {
        TestLog t;
        const QString folder = FreshFolder("creation");
        // Named in the future, created now: only its creation time can make it old.
        const QString file = folder + QStringLiteral("/qfn2999-01-01.log");
        qftest::WriteFile(file, "x");
        // The clock is put 30 days ahead, so a file created a moment ago is well past the period
        // of 7 days.
        t.now = QDateTime::currentDateTime().addDays(30);
        t.log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), folder, 7, TLogLevel::All);
        t.log.WriteLog(QStringLiteral("flush"), ltError);
        // Not every file system records when a file was created. A file that is gone can no longer
        // be asked, so its absence also counts as a readable time.
        const bool readable = QFileInfo(file).birthTime().isValid() || !QFileInfo::exists(file);
        if (readable)
            QVERIFY(!QFileInfo::exists(file));
        else
            QVERIFY(QFileInfo::exists(file)); // no evidence of age: kept
    }

    void timerFlushesLeftoverLines()
    {
        TAppLog log;
        const QString folder = FreshFolder("timer");
        log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), folder, 0, TLogLevel::All);
        // Frozen clock: the second line is not due, only the timer can flush it
        // once the clock moves on.
        QDateTime now = QDateTime::currentDateTime();
        // Captured by reference, so moving the variable moves the log's time.
        log.SetClock([&now] { return now; });
        log.WriteLog(QStringLiteral("one"), ltInfo);
        log.WriteLog(QStringLiteral("two"), ltInfo);
        QVERIFY(!log.PendingText().isEmpty());
        now = now.addMSecs(5);
        // This macro runs the event loop while it waits, which the timer needs; a plain sleep
        // would never let it fire.
        QTRY_VERIFY_WITH_TIMEOUT(log.PendingText().isEmpty(), 3000);
        QVERIFY(FromUtf16LE(qftest::ReadFile(log.LogFileName())).endsWith(QStringLiteral("[Info]: two\n")));
    }

    void timerOfALogCreatedOnAWorkerRunsOnTheMainThread()
    {
        TAppLog *log = nullptr;
        // QThread::wait orders the worker's writes before what follows, out
        // of the race checker's sight: the hand-over states it.
        QThread *worker = QThread::create([&log] {
            log = new TAppLog;
            // Passes the pointer over formally; TakeOverFromThread on the main thread is the other
            // half and has to come after the wait.
            HandOverToThread(&log);
        });
        worker->start();
        worker->wait();
        TakeOverFromThread(&log);
        delete worker;
        const QString folder = FreshFolder("worker");
        log->Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), folder, 0, TLogLevel::All);
        QDateTime now = QDateTime::currentDateTime();
        log->SetClock([&now] { return now; });
        log->WriteLog(QStringLiteral("one"), ltInfo);
        log->WriteLog(QStringLiteral("two"), ltInfo);
        now = now.addMSecs(5);
        // The worker has ended by now. A timer tied to its thread would never fire, so this
        // succeeds only if the timer runs here.
        QTRY_VERIFY_WITH_TIMEOUT(log->PendingText().isEmpty(), 3000);
        delete log;

        // A log gone before its timer request is served leaves nothing behind.
        worker = QThread::create([] { delete new TAppLog; });
        worker->start();
        worker->wait();
        delete worker;
        // Serves whatever the short-lived log had asked of the main thread; such a request must
        // not touch the deleted object.
        QCoreApplication::processEvents();
    }

    void writersOnManyThreadsLoseNothing()
    {
        TAppLog log;
        const QString folder = FreshFolder("threads");
        log.Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), folder, 0, TLogLevel::All);
        QList<QThread *> threads;
        for (int i = 0; i < 4; ++i)
            threads << QThread::create([&log] {
                // Alternates the two kinds, so that warnings and information lines, which may
                // wait, meet in the one buffer.
                for (int n = 0; n < 200; ++n)
                    log.WriteLog(QStringLiteral("line"), n % 2 ? ltInfo : ltWarning);
            });
        for (auto *th : threads)
            th->start();
        for (auto *th : threads) {
            th->wait();
            delete th;
        }
        // Called once all writers have ended, to bring out the lines still waiting.
        log.Commit();
        // Four threads with 200 lines each. The pattern runs from the label to the line feed, so a
        // line broken up by another thread would be missing from the count.
        QCOMPARE(FromUtf16LE(qftest::ReadFile(log.LogFileName()).mid(2)).count(QStringLiteral("]: line\n")), 800);
    }
};

QF_TEST_GUILESS_MAIN(TestAppLog)
#include "tst_AppLog.moc"
