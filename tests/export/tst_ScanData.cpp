/*
 * Checks how a scan is written to a file and read back: one zlib stream that holds an eight-byte
 * length, a settings block of that many bytes, and a list of paths, one to a line. Helpers build
 * such streams by hand, also damaged ones, so the reader is tested apart from the writer. The
 * tests then go through SaveScanData and LoadScanData on disk, or WriteScanData and ReadScanData
 * on a buffer. Where an import must be refused, the settings object, its file and the change
 * messages are compared with their state before the call.
 */
#include "engine/uImageFile.h"
#include "engine/uScanEngine.h"
#include "engine/uSettingsLinks.h"
#include "export/uExportData.h"
#include "foundation/uAppSettings.h"
#include "support/FakeScanner.h"
#include "support/LogCapture.h"
#include "support/MessageRecorder.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QStringDecoder>
#include <QtEndian>

#include <zlib.h>

#include <limits>

namespace {

// Only puts the path together and creates nothing; a test that needs the folder itself calls
// mkpath.
QString Temp(const QString &name) { return qftest::HomeDir() + QStringLiteral("/scans/") + name; }

// One zlib stream of the given bytes; window bits 31 make a gzip stream.
QByteArray Compress(const QByteArray &content, int windowBits = MAX_WBITS)
{
    // Zeroed members make zlib use its own memory functions, so this has to come before the init
    // call.
    z_stream z{};
    // Positive window bits give a zlib header and checksum, 31 (15 + 16) gives gzip, and a
    // negative value such as -15 gives bare deflate data with neither.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("deflateInit2");
    // deflateBound is the worst case for this size and these parameters, so it is asked after the
    // init call; it lets one deflate call finish the stream.
    QByteArray out(int(deflateBound(&z, uLong(content.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.constData()));
    z.avail_in = uInt(content.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    // With Z_FINISH and enough room, anything but Z_STREAM_END means the stream is incomplete, and
    // a test fed with it would prove nothing.
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        qFatal("deflate");
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// The whole content of one zlib stream (the test's own reader, to look at
// what the writer produced).
QByteArray Decompress(const QByteArray &data)
{
    // Bytes behind the end of the stream are not looked at here; inflate stops at the first end it
    // meets.
    z_stream z{};
    inflateInit(&z);
    QByteArray out;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    int result = Z_OK;
    // Both a damaged and a truncated stream end the loop: the first gives a data error, the second
    // a buffer error once inflate can make no more progress.
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(chunk.data());
        z.avail_out = uInt(chunk.size());
        result = inflate(&z, Z_NO_FLUSH);
        // avail_out is the room left over, so the difference is what this round produced; the last
        // chunk is usually only partly filled.
        out.append(chunk.constData(), chunk.size() - qsizetype(z.avail_out));
    }
    inflateEnd(&z);
    // A marker in place of the partial output makes a comparison fail with a readable text.
    return result == Z_STREAM_END ? out : QByteArray("<damaged>");
}

// The length field as eight little-endian bytes whatever the machine: N(5) is 05 followed by seven
// zero bytes, and N(-1) is eight times FF.
QByteArray N(qint64 n)
{
    const qint64 le = qToLittleEndian(n);
    // The byte array takes a copy, which it must, as the number lives only until the return.
    return QByteArray(reinterpret_cast<const char *>(&le), 8);
}

// A settings block that changes values when applied, so an import that
// should not have happened shows.
const QByteArray kForeignBlock("\xEF\xBB\xBF[General]\nAppTheme=0\nFileSizeUnits=2\n[Logging]\nMaxDays=30\n");
// Starts the path list, and is written even when no path follows it.
const QByteArray kBom("\xEF\xBB\xBF");

// The length counts the bytes of the block alone. For "[Logging]\nMaxDays=30\n" it is 21, so the
// paths begin at offset 8 + 21 = 29 and run to the end of the content without a length of their
// own.
QByteArray Content(const QByteArray &block, const QByteArray &paths)
{
    return N(block.size()) + block + paths;
}

// A stream of ASize bytes of line feeds, deflated in steps: a few hundred
// kilobytes that inflate to ASize.
QByteArray Bomb(qint64 size)
{
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    // A valid length, settings block and byte-order mark come first, so that the size is the one
    // thing left to refuse.
    const QByteArray head = Content(kForeignBlock, kBom);
    QByteArray lines(1 << 20, '\n');
    QByteArray out;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    auto feed = [&](const QByteArray &in, int flush) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = uInt(in.size());
        // A full output chunk means deflate may hold more, so it is called again until room is
        // left over; by then the input is used up too.
        do {
            z.next_out = reinterpret_cast<Bytef *>(chunk.data());
            z.avail_out = uInt(chunk.size());
            deflate(&z, flush);
            out.append(chunk.constData(), chunk.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    // Goes on in steps of 1 MiB, so the result has at least the wanted size and goes beyond it by
    // less than one step.
    for (qint64 done = head.size(); done < size; done += lines.size())
        feed(lines, Z_NO_FLUSH);
    // No new input, but this call writes out what deflate still holds, then the end mark and the
    // checksum.
    feed(QByteArray(), Z_FINISH);
    deflateEnd(&z);
    return out;
}

// A test file that can be given a flag directly, without a scan that would lead to it. Set
// switches a flag on and has no way back.
struct TFlagFile : TTestFile {
    using TTestFile::TTestFile;
    void Set(TFileFlag flag) { SetFileFlag(flag, true); }
};

// Counts messages of one type while it exists. Declare it after the settings are set up and before
// the call under test, or it counts the wrong messages.
template <class M>
using TCounter = qftest::TMessageCounter<M>;

// The settings in the form they take inside a scan file. Comparing two such blocks finds a change
// in any stored value without naming the values.
QByteArray BlockOf(const TAppSettings &settings)
{
    QBuffer block;
    block.open(QIODevice::ReadWrite);
    settings.SaveToStream(&block);
    return block.data();
}

// Covers letters of two and three bytes in UTF-8, one character of four, a space, and a carriage
// return within a name. The last one must survive, so a reader may split the list at line feeds
// only.
const QStringList kPaths{
    QStringLiteral("/home/jörg/Bilder/Überraschung 1.jpg"),
    QStringLiteral("/home/jörg/Bilder/東京/夜景.heic"),
    QStringLiteral("/media/usb/ñandú 🦤.png"),
    QStringLiteral("/tmp/plain/a b.tif"),
    QStringLiteral("/tmp/odd/carriage\rreturn.jpg"),
};

} // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data supplies the rows for
// the slot without that ending. The tests share one home folder, so each uses file names of its
// own.
class TestScanData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesAndFilter()
    {
        // Single digits are padded: 2 March 2025, 14:03:09 becomes 20250302-140309, and names
        // therefore sort by time.
        QCOMPARE(ScanDataProposedFileName(QDateTime(QDate(2025, 3, 2), QTime(14, 3, 9))),
                 QStringLiteral("qfn20250302-140309.scandata"));
        QCOMPARE(ScanDataDefaultExtension(), QStringLiteral("scandata"));
        QCOMPARE(ScanDataFilter(), QStringLiteral("QFN scan data (*.scandata)|*.scandata"));
    }

    void pathsLeaveOutRemovedAndResolvedFiles()
    {
        std::vector<IFilePtr> files;
        auto add = [&](const char *name, std::optional<TFileFlag> flag) {
            auto file = std::make_shared<TFlagFile>(QString::fromUtf8(name));
            if (flag)
                file->Set(*flag);
            files.push_back(file);
        };
        add("/p/keep1.jpg", std::nullopt);
        add("/p/removed.jpg", ffRemoved);
        add("/p/checked.jpg", ffIsChecked);
        add("/p/auto.jpg", ffAutoRemoved);
        add("/p/resolved.jpg", ffResolved);
        // A list may hold null pointers; they are skipped like a removed file.
        files.push_back(nullptr);
        add("/p/master.jpg", ffMaster);
        // Three of the seven entries remain, in their old order. Being checked or being the master
        // does not take a file out of the list, whereas removed, auto-removed and resolved files
        // are gone.
        QCOMPARE(ScanDataPaths(files), QStringList({"/p/keep1.jpg", "/p/checked.jpg", "/p/master.jpg"}));
    }

    void roundTripKeepsBytesSettingsAndPaths()
    {
        // Neither folder exists beforehand, so saving has to create both.
        const QString file = Temp(QStringLiteral("new/folder/round.scandata"));
        // Each value set below differs from what a new settings object holds, so a value that was
        // or was not taken over can be told apart later.
        auto writer = TAppSettings::Create(true, Temp(QStringLiteral("writer.appsettings")));
        writer->SetAppTheme(TAppThemeMode::Light);
        writer->SetFileSizeUnits(TFileSizeUnits::Megabytes);
        writer->SetLoggingMaxDays(21);
        writer->SetLoggingLevel(TLogLevel::Warnings);
        QVERIFY(SaveScanData(file, *writer, kPaths));

        // The exact layout: one zlib stream at the best compression.
        const QByteArray raw = qftest::ReadFile(file);
        // 78 stands for deflate with a 32 KB window, and DA marks the highest compression level;
        // the default level would give 78 9C.
        QCOMPARE(raw.left(2), QByteArray("\x78\xDA"));
        // Taking the block from the settings object keeps this test free of the settings format;
        // it checks only that the block goes in unchanged.
        const QByteArray block = BlockOf(*writer);
        QByteArray lines = kBom;
        for (const QString &p : kPaths)
            lines += p.toUtf8() + '\n';
        QCOMPARE(Decompress(raw), N(block.size()) + block + lines);

        // What describes the scan comes back; the reader's own theme and
        // log settings stay.
        auto reader = TAppSettings::Create(true, Temp(QStringLiteral("reader.appsettings")));
        TCounter<TSettingsChangedMessage> changed;
        // The whole import sends a single change message, not one for each value.
        QCOMPARE(LoadScanData(file, *reader), kPaths);
        QCOMPARE(changed.Count, 1);
        QCOMPARE(reader->FileSizeUnits(), TFileSizeUnits::Megabytes);
        // The file holds Light, 21 days and Warnings; these three checks show the reader's own
        // values.
        QCOMPARE(reader->AppTheme(), TAppThemeMode::Dark);
        QCOMPARE(reader->LoggingMaxDays(), 7);
        QCOMPARE(reader->LoggingLevel(), TLogLevel::All);

        // Saving again replaces the file.
        QVERIFY(SaveScanData(file, *writer, {}));
        // None of the earlier paths may be left behind the shorter content. An empty list still
        // leaves its byte-order mark.
        QCOMPARE(Decompress(qftest::ReadFile(file)), N(block.size()) + block + kBom);
    }

    void importSwitchesTheEnginesScanMode()
    {
        TScanEngine engine;
        // Both modes need a registered scanner before the import, which is to switch from the
        // first to the second.
        engine.AddScanner(smStandard, [] { return std::make_shared<TFakeScanner>(); });
        engine.AddScanner(smFolderComparison, [] { return std::make_shared<TFakeScanner>(); });
        LinkSettingsToEngine(engine);
        const QString settingsFile = Temp(QStringLiteral("import.appsettings"));
        auto settings = TAppSettings::Create(true, settingsFile);
        // Saved first so that there are bytes to compare at the end; an import changes the
        // settings in memory and must not write them to this file.
        settings->SaveSettings();
        const QByteArray before = qftest::ReadFile(settingsFile);
        const QString file = Temp(QStringLiteral("import.scandata"));
        // This block has no byte-order mark, unlike kForeignBlock; both forms are accepted.
        qftest::WriteFile(file, Compress(Content("[General]\nScanMode=2\nViewMode=2\n", kBom + "/m/1.jpg\n")));
        const QStringList paths = LoadScanData(file, *settings);
        // Comes before the checks because a failed QCOMPARE returns at once, and the link would
        // then outlive the engine on the stack.
        UnlinkSettingsFromEngine();
        QCOMPARE(paths, QStringList{QStringLiteral("/m/1.jpg")});
        QCOMPARE(engine.ScanMode(), smFolderComparison);
        QCOMPARE(engine.CurrentView(), cvTree);
        QCOMPARE(qftest::ReadFile(settingsFile), before);
    }

    // A scan file made on another computer, or crafted, that turns the
    // deletion protection and the update check off and moves the log
    // elsewhere changes none of that on import: only what describes the
    // scan is applied, and the log says which was which.
    void importNeverWeakensASafeguard()
    {
        // Must run before the import, whose two log lines are read at the end.
        qftest::StartTestLog();
        TScanEngine engine;
        engine.AddScanner(smStandard, [] { return std::make_shared<TFakeScanner>(); });
        // The scanner's name is also the name of its settings section, so this one is what the
        // [Comparison] part of the block addresses.
        engine.AddScanner(smFolderComparison, [] {
            auto scanner = std::make_shared<TFakeScanner>();
            scanner->Name = QStringLiteral("Comparison");
            return scanner;
        });
        LinkSettingsToEngine(engine);
        auto settings = TAppSettings::Create(true, Temp(QStringLiteral("guarded.appsettings")));
        settings->SaveSettings();
        const QString ownLogs = settings->LogDirectory();
        const QString foreignLogs = Temp(QStringLiteral("foreign-logs/"));
        // The folder really exists, so it cannot be turned down merely for being missing.
        QDir().mkpath(foreignLogs);
        const QString moveSection = QStringLiteral("Comparison");
        // Each guarded key has a value other than the one expected afterwards, and ScanMode,
        // ViewMode and FileSizeUnits are mixed in among them. The import therefore has to decide
        // key by key, not for a whole section.
        const QByteArray block = "[General]\nDisableProtection=1\nProtectPhotosLibrary=0\nSafeSelection=1\n"
                                 "CheckUpdatesOnStartup=0\nConfirmAppExit=0\nScanMode=2\nViewMode=2\n"
                                 "FileSizeUnits=2\n[Logging]\nDirectory=" +
                                 foreignLogs.toUtf8() + "\nLevel=0\n[" + moveSection.toUtf8() +
                                 "]\nFolderToMoveDups=" + foreignLogs.toUtf8() + "\n";
        const QString file = Temp(QStringLiteral("crafted.scandata"));
        qftest::WriteFile(file, Compress(Content(block, kBom + "/m/1.jpg\n")));

        QCOMPARE(LoadScanData(file, *settings), QStringList{QStringLiteral("/m/1.jpg")});
        UnlinkSettingsFromEngine();
        QVERIFY(!settings->DisableProtection());
        QVERIFY(settings->ProtectPhotosLibrary());
        // The rule works in both directions: the file switches this one on, and it stays off.
        QVERIFY(!settings->SafeSelection());
        QVERIFY(settings->CheckUpdatesOnStartup());
        QVERIFY(settings->ConfirmAppExit());
        QCOMPARE(settings->LogDirectory(), ownLogs);
        QCOMPARE(settings->LoggingLevel(), TLogLevel::All);
        // Makes sure the scanner addressed by the file is the current one; otherwise the empty
        // folder in the next check would prove nothing.
        QCOMPARE(engine.CurrentScanner().GetScannerSettings().ScanModeName(), moveSection);
        QCOMPARE(engine.CurrentScanner().GetScannerSettings().FolderToMoveDups, QString());
        // What describes the scan.
        QCOMPARE(engine.ScanMode(), smFolderComparison);
        QCOMPARE(engine.CurrentView(), cvTree);
        QCOMPARE(settings->FileSizeUnits(), TFileSizeUnits::Megabytes);
        const QString log = qftest::LogText();
        // Applied keys are logged with their values, in the order of the file.
        QVERIFY2(log.contains(QStringLiteral("Settings applied from the scan file: General/ScanMode=2, "
                                             "General/ViewMode=2, General/FileSizeUnits=2")),
                 qPrintable(log));
        // Keys left alone are logged by name only, without the value the file had for them.
        QVERIFY2(log.contains(QStringLiteral("Settings of the scan file left as they are on this computer: "
                                             "General/DisableProtection, General/ProtectPhotosLibrary, "
                                             "General/SafeSelection, General/CheckUpdatesOnStartup, "
                                             "General/ConfirmAppExit, Logging/Directory, Logging/Level, ") +
                              moveSection + QStringLiteral("/FolderToMoveDups")),
                 qPrintable(log));
    }

    void pathWithLineFeedIsLeftOut()
    {
        QBuffer target;
        target.open(QIODevice::ReadWrite);
        // Written as it stands, the second path would come back as two, "/a/two" and
        // "/etc/passwd". The writer drops the whole path and keeps its neighbours.
        WriteScanData(target, kForeignBlock, {"/a/one.jpg", "/a/two\n/etc/passwd", "/a/three.jpg"});
        target.seek(0);
        QCOMPARE(ReadScanData(target).Paths, QStringList({"/a/one.jpg", "/a/three.jpg"}));
    }

    void nothingToImport_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("applies");
        QTest::newRow("empty content") << QByteArray() << false;
        // The size is given because the literal contains zero bytes and would otherwise end after
        // the first byte.
        QTest::newRow("shorter than N") << QByteArray("\x05\0\0", 3) << false;
        // A length with nothing at all behind it counts as nothing to import, while a length that
        // is too large for the bytes that do follow is an error, as damagedFilesAreRefused shows.
        QTest::newRow("N alone") << N(5) << false;
        // Without a positive length neither the block nor the path behind it is used, although
        // both are well formed.
        QTest::newRow("N zero") << N(0) + kForeignBlock + kBom + "/a.jpg\n" << false;
        QTest::newRow("N negative") << N(-1) + kForeignBlock + kBom + "/a.jpg\n" << false;
        QTest::newRow("N minimal") << N(std::numeric_limits<qint64>::min()) + kForeignBlock << false;
        // Settings but no paths: the settings still come into force.
        QTest::newRow("settings, no path list") << Content(kForeignBlock, QByteArray()) << true;
        QTest::newRow("settings, empty path list") << Content(kForeignBlock, kBom) << true;
        QTest::newRow("settings, blank lines") << Content(kForeignBlock, kBom + "\n\n") << true;
    }

    void nothingToImport()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, applies);
        const QString file = Temp(QStringLiteral("nothing.scandata"));
        // Even empty content gives a complete zlib stream, so this is not the same case as a file
        // of zero bytes, which is refused.
        qftest::WriteFile(file, Compress(content));
        auto settings = TAppSettings::Create(true, Temp(QStringLiteral("nothing.appsettings")));
        TCounter<TSettingsChangedMessage> changed;
        QVERIFY(LoadScanData(file, *settings).isEmpty());
        // No message may go out when nothing was applied, as listeners would react to a change
        // that did not happen.
        QCOMPARE(changed.Count, applies ? 1 : 0);
        QCOMPARE(settings->FileSizeUnits(), applies ? TFileSizeUnits::Megabytes : TFileSizeUnits::Bytes);
        // Never taken from a scan file.
        QCOMPARE(settings->LoggingMaxDays(), 7);
    }

    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        const QByteArray good = Compress(Content(kForeignBlock, kBom + "/a/b.jpg\n"));
        QByteArray flipped = good;
        // The last byte belongs to the checksum. One changed bit there leaves the data intact, so
        // only the comparison of checksums can notice it.
        flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 0x40);
        QByteArray body = good;
        // Where the damage shows depends on how the data was packed, so its row has an empty
        // reason, which any message contains; the test then asks only for the right exception.
        body[good.size() / 2] = char(body.at(good.size() / 2) ^ 0xFF);

        QTest::newRow("empty file") << QByteArray() << "empty";
        QTest::newRow("plain text") << QByteArray("[General]\nAppTheme=0\n") << "not a scan file";
        QTest::newRow("gzip framing") << Compress(Content(kForeignBlock, kBom), 31) << "not a scan file";
        QTest::newRow("raw deflate") << Compress(Content(kForeignBlock, kBom), -15) << "not a scan file";
        QTest::newRow("header only") << good.left(2) << "ends early";
        QTest::newRow("cut in the middle") << good.left(good.size() / 2) << "ends early";
        // The last four bytes are the checksum: all data is present here, yet the stream counts as
        // cut short.
        QTest::newRow("checksum cut off") << good.left(good.size() - 4) << "ends early";
        QTest::newRow("checksum wrong") << flipped << "not a scan file";
        QTest::newRow("data damaged") << body << "";
        QTest::newRow("data after the stream") << good + "more" << "after its end";
        QTest::newRow("two streams") << good + good << "after its end";
        // Behind the block come 3 bytes of mark and 7 of path, so a length 20 too large reaches 10
        // bytes past the end.
        QTest::newRow("N beyond content")
            << Compress(N(kForeignBlock.size() + 20) + kForeignBlock + kBom + "/a.jpg\n") << "longer than";
        // Adding the eight bytes of the length field to this value would overflow, so the bounds
        // check has to manage without that sum.
        QTest::newRow("N huge") << Compress(N(std::numeric_limits<qint64>::max()) + kForeignBlock) << "longer than";
        QTest::newRow("N one past the end") << Compress(N(kForeignBlock.size() + 1) + kForeignBlock) << "longer than";
        // C3 opens a character of two bytes, and 28 cannot be its second byte.
        QTest::newRow("settings not UTF-8")
            << Compress(Content("[General]\nAppTheme=\xC3\x28\n", kBom)) << "settings are not readable";
        QTest::newRow("settings UTF-16")
            << Compress(Content(QByteArray("\xFF\xFE[\0G\0", 6), kBom)) << "settings are not readable";
        // Ten bytes of section line, ten of key and value, the zero byte and a line feed make 22.
        QTest::newRow("settings with NUL")
            << Compress(Content(QByteArray("[General]\nAppTheme=0\0\n", 22), kBom)) << "settings are not readable";
        QTest::newRow("settings of something else")
            << Compress(Content("[Logging]\nMaxDays=30\n", kBom)) << "no application settings";
        // The settings in this row and the next two are valid. They must still not be applied, so
        // the path list has to be checked before any setting changes.
        QTest::newRow("path list not UTF-8")
            << Compress(Content(kForeignBlock, kBom + "/a/\xFF\xFE.jpg\n")) << "file list is not readable";
        QTest::newRow("path with NUL")
            << Compress(Content(kForeignBlock, kBom + QByteArray("/a/b\0c.jpg\n", 11))) << "file list is not readable";
        // D800 is the first half of a surrogate pair, and the second half is not there.
        QTest::newRow("path list bad UTF-16")
            << Compress(Content(kForeignBlock, QByteArray("\xFF\xFE/\0\x00\xD8", 6))) << "file list is not readable";
    }

    void damagedFilesAreRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        const QString path = Temp(QStringLiteral("damaged.scandata"));
        qftest::WriteFile(path, file);
        const QString settingsFile = Temp(QStringLiteral("damaged.appsettings"));
        auto settings = TAppSettings::Create(true, settingsFile);
        settings->SaveSettings();
        const QByteArray fileBefore = qftest::ReadFile(settingsFile);
        const QByteArray valuesBefore = BlockOf(*settings);
        TCounter<TSettingsChangedMessage> changed;
        try {
            LoadScanData(path, *settings);
            QFAIL("a damaged file was imported");
        } catch (const EScanDataError &e) {
            const QString text = QString::fromUtf8(e.what());
            // The message names the file first, so that a user with several files knows which one
            // was meant.
            QVERIFY2(text.startsWith(path + QStringLiteral(": ")), qPrintable(text));
            QVERIFY2(text.contains(reason), qPrintable(text));
        }
        QCOMPARE(changed.Count, 0);
        QCOMPARE(BlockOf(*settings), valuesBefore);
        QCOMPARE(settings->FileName(), settingsFile);
        QCOMPARE(qftest::ReadFile(settingsFile), fileBefore);
    }

    void missingOrUnreadableFile()
    {
        auto settings = TAppSettings::Create(true, Temp(QStringLiteral("missing.appsettings")));
        QVERIFY_THROWS_EXCEPTION(EScanDataError, LoadScanData(Temp(QStringLiteral("none.scandata")), *settings));
        // A folder with the name of a scan file exists but cannot be read as one.
        QDir().mkpath(Temp(QStringLiteral("folder.scandata")));
        QVERIFY_THROWS_EXCEPTION(EScanDataError, LoadScanData(Temp(QStringLiteral("folder.scandata")), *settings));
    }

    void contentIsCappedWhileInflating()
    {
        // At the limit a file is read; one byte beyond, it is refused.
        const QByteArray content = Content(kForeignBlock, kBom + QByteArray(1000, '\n'));
        QBuffer source;
        source.setData(Compress(content));
        source.open(QIODevice::ReadOnly);
        // The limit counts the whole inflated content, length field included: 8 + 61 + 3 + 1000 =
        // 1072 bytes pass a limit of 1072, and a limit of 1071 refuses them. The block comes back
        // with its own byte-order mark.
        QVERIFY(ReadScanData(source, content.size()).Settings == kForeignBlock);
        source.seek(0);
        QVERIFY_THROWS_EXCEPTION(EScanDataError, ReadScanData(source, content.size() - 1));
    }

    void inflateBombIsRefused()
    {
        // Well under a megabyte that would inflate beyond the real limit.
        const QByteArray bomb = Bomb(kMaxScanDataContent + (1 << 20));
        // The size on disk gives no hint of what is inside, so the limit has to be applied to the
        // bytes as they inflate.
        QVERIFY(bomb.size() < (1 << 20));
        const QString path = Temp(QStringLiteral("bomb.scandata"));
        qftest::WriteFile(path, bomb);
        auto settings = TAppSettings::Create(true, Temp(QStringLiteral("bomb.appsettings")));
        try {
            LoadScanData(path, *settings);
            QFAIL("the bomb was read");
        } catch (const EScanDataError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("more data than a scan file can")), e.what());
        }
        // The settings at the head of the stream inflate long before the limit is reached; they
        // must wait until the whole content has been accepted.
        QCOMPARE(settings->LoggingMaxDays(), 7);
        QCOMPARE(settings->FileSizeUnits(), TFileSizeUnits::Bytes);
    }

    void saveFailureIsLoggedAndReported()
    {
        const QString logFolder = Temp(QStringLiteral("log"));
        // AppLog() is shared by the whole program, so it is pointed at a folder of this test
        // before the failure.
        AppLog().Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), logFolder, 0, TLogLevel::All);
        const QString blocker = Temp(QStringLiteral("plain-file"));
        qftest::WriteFile(blocker, "x");
        auto settings = TAppSettings::Create(true, Temp(QStringLiteral("save.appsettings")));
        // A plain file where a folder is needed makes creating the path impossible. Saving reports
        // this by returning false, whereas loading throws.
        QVERIFY(!SaveScanData(blocker + QStringLiteral("/sub/scan.scandata"), *settings, kPaths));
        QCOMPARE(qftest::ReadFile(blocker), QByteArray("x"));
        // No Commit is needed first: an error line is flushed as soon as it is written.
        const QString log = QStringDecoder(QStringConverter::Utf16LE).decode(qftest::ReadFile(AppLog().LogFileName()));
        QVERIFY2(log.contains(QStringLiteral("[Error]: Failed to save scan\n")), qPrintable(log));
    }
};

// The generated file included below is needed because a class with Q_OBJECT is defined in a source
// file and not in a header.
QF_TEST_GUILESS_MAIN(TestScanData)
#include "tst_ScanData.moc"
