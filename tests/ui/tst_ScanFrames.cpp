// The progress frame of a running scan (icons, previews, the name link) and
// the summary frame at its end.
#include "foundation/uAppSettings.h"
#include "foundation/uCodeUtils.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppTheme.h"
#include "support/FakeScanner.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "ui/frScanThumbnails.h"
#include "ui/frSummary.h"

#include <QLabel>
#include <QScopeGuard>
#include <QSemaphore>

#include <atomic>

namespace {

// The longest wait for work done on another thread. The waits end as soon as their condition
// holds, so a passing test does not spend this time.
constexpr int kWaitMs = 10000;

// Icons and previews on demand; reveals recorded.
class TFrameScanner : public TFakeScanner {
public:
    // Counters and switches are atomic because previews are decoded off the main thread, while the
    // test reads and flips them on its own.
    std::atomic<int> Icons{0};
    std::atomic<int> Previews{0};
    std::atomic<bool> IconsFail{false};
    std::atomic<bool> PathsAreFolders{true};
    std::atomic<bool> PreviewsFail{false};
    // Makes LoadPreview() wait at the gate until the test releases it, so that a decoder can be
    // kept busy across a Stop().
    std::atomic<bool> HoldPreviews{false};
    QSemaphore PreviewGate;
    // Paths as they were handed over, in the order of the calls, with a trailing slash kept.
    QStringList Revealed;

    // Counts the call before it may fail, so Icons tells the attempts and not the successes. The
    // image comes from the caller and is filled in its own size.
    bool GetFileIcon(const QString &, QImage &AIcon) override
    {
        ++Icons;
        if (IconsFail)
            return false;
        AIcon.fill(Qt::yellow);
        return true;
    }
    // Decides what happens after a failed icon: a path that is a folder still gets a folder
    // picture, any other path gets none.
    bool FolderExists(const QString &) override { return PathsAreFolders; }
    bool LoadPreview(const IFilePtr &, const QSize &ASize, QImage &APreview, bool) override
    {
        // Counted before the gate, so that a test can see that decoding has begun while the call
        // is still held. The gate gives up after kWaitMs, so a forgotten release does not hang the
        // thread for good.
        ++Previews;
        if (HoldPreviews)
            PreviewGate.tryAcquire(1, kWaitMs);
        if (PreviewsFail)
            return false;
        // Half the requested size in both directions, so that a test can tell a preview shown as
        // it is from one stretched to the picture area.
        APreview = QImage(ASize.width() / 2, ASize.height() / 2, QImage::Format_ARGB32_Premultiplied);
        APreview.fill(Qt::blue);
        return true;
    }
    bool ShowLocation(const QString &APath) override
    {
        Revealed << APath;
        return true;
    }
};

// A scan the test drives by hand: its status, progress and clock.
struct TFakeScan {
    TScannerStatus Status = ssScanning;
    TProgressInfo Progress;
    // The clock in milliseconds. It moves when a test sets it, so the intervals are exact and cost
    // no real waiting.
    qint64 Now = 0;
    // The variable part of the preview interval, added to the fixed 2000 ms.
    int Jitter = 0;
    std::shared_ptr<TFrameScanner> Scanner = std::make_shared<TFrameScanner>();

    // The functions capture this object and read its fields at each call, so a change made by the
    // test is seen on the next turn. The scan has to outlive the frame; the tests declare it
    // first, so that it is destroyed last.
    TScanWatchSource Source()
    {
        return {[this] { return Status; }, [this] { return Progress; }, [this] { return IScannerPtr(Scanner); },
                [this] { return Now; }, [this] { return Jitter; }};
    }
    // Sets what the scan is busy with but leaves the clock alone. While it enumerates there is a
    // path and no current file, and the frame shows an icon; in the later stages there is a file
    // to take a preview of.
    void Working(TScannerStatus AStatus, const QString &APath)
    {
        Status = AStatus;
        Progress.Path = APath;
        Progress.CurrentFile = AStatus == ssScanning ? nullptr : std::make_shared<TTestFile>(APath);
    }
};

QString LanguagesFolder()
{
    // The translations are written under the tests' home folder, one entry a line with the English
    // text before the equals sign.
    const QString folder = qftest::HomeDir() + QStringLiteral("/Languages");
    // A translation that puts a semicolon where English has ". " and ", ".
    qftest::WriteFile(folder + QStringLiteral("/xx.lng"),
                      ";LangName=Test\n"
                      "A total of %d photo files were scanned. %d have exact matches, %d are considered to have "
                      "similar content.=Scanned %d files; %d exact; %d similar.\n"
                      "Possible disk space to free up: %s=Space to free - %s\n"
                      "Matches found=Treffer\n");
    return folder;
}

} // namespace

// The frame tests build a hand-driven scan, give its source to the frame and call Turn() where
// they want exact steps. Started frames also turn by their own timer as soon as events are
// processed, so a test that counts calls either runs no event loop or holds the clock still.
class TestScanFrames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void itemDisplayName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("file") << "/home/ann/Pictures/IMG_0001.jpg" << "IMG_0001.jpg";
        QTest::newRow("folder with trailing slash") << "/home/ann/Pictures/" << "Pictures";
        QTest::newRow("folder") << "/home/ann/Pictures" << "Pictures";
        QTest::newRow("name only") << "photo.png" << "photo.png";
    }
    void itemDisplayName()
    {
        QFETCH(QString, path);
        // QTEST compares with the column "name" of the current data row.
        QTEST(ItemDisplayName(path), "name");
    }

    // While the engine enumerates, a new icon at most once a second; a failed
    // icon is tried again on the next turn.
    void iconsAtMostOncePerSecond()
    {
        // This test runs no event loop of its own, so the turns counted below are the ones it
        // makes by hand.
        TFakeScan scan;
        TfrAppScanThumbnails frame(nullptr, scan.Source());
        frame.Start();
        scan.Working(ssScanning, QStringLiteral("/home/ann/Pictures/2023/"));
        frame.Turn();
        // The first icon is not held back: it comes on the first turn, with the clock still at 0.
        QCOMPARE(scan.Scanner->Icons.load(), 1);
        QVERIFY(frame.HasPicture());
        QCOMPARE(frame.ShownName(), QStringLiteral("2023"));
        // The trailing slash is dropped from the name shown but kept in the path to reveal.
        QCOMPARE(frame.ItemToReveal(), QStringLiteral("/home/ann/Pictures/2023/"));
        // A shown icon fits the picture area whole.
        QVERIFY(frame.Picture()->pixmap().height() <= frame.Picture()->height());

        scan.Working(ssScanning, QStringLiteral("/home/ann/Pictures/2024"));
        // All three are less than 1000 ms after the icon shown at 0, so the scanner is not even
        // asked, though the path has changed.
        for (const qint64 at : {1, 500, 999}) {
            scan.Now = at;
            frame.Turn();
        }
        QCOMPARE(scan.Scanner->Icons.load(), 1);
        QCOMPARE(frame.ShownName(), QStringLiteral("2023"));
        scan.Now = 1000;
        // With no icon and no folder to draw, both turns end without a picture. Each of them asks
        // again, which takes the count from 1 to 3, and the old name stays beside the old picture.
        scan.Scanner->IconsFail = true;
        scan.Scanner->PathsAreFolders = false;
        frame.Turn();
        frame.Turn();
        QCOMPARE(scan.Scanner->Icons.load(), 3);
        QCOMPARE(frame.ShownName(), QStringLiteral("2023"));
        // The clock still stands at 1000. A failed attempt does not start a new interval, so this
        // turn asks again and succeeds as the fourth call.
        scan.Scanner->IconsFail = false;
        frame.Turn();
        QCOMPARE(frame.ShownName(), QStringLiteral("2024"));
        QCOMPARE(scan.Scanner->Icons.load(), 4);

        // Without an icon from the desktop a folder is still shown as one.
        scan.Scanner->IconsFail = true;
        scan.Scanner->PathsAreFolders = true;
        scan.Working(ssScanning, QStringLiteral("/home/ann/Pictures/2025"));
        // One full second after the last icon shown at 1000, so the next one is due.
        scan.Now = 2000;
        frame.Turn();
        QCOMPARE(frame.ShownName(), QStringLiteral("2025"));
        const QImage shown = frame.Picture()->pixmap().toImage();
        // The middle of the picture has the colour of the drawn folder and not the yellow the
        // scanner fills its icons with.
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(0x5B, 0x93, 0xCF));
    }

    // While images are analysed, a new preview every 2 to 4 seconds, decoded
    // off the main thread.
    void previewsEveryTwoToFourSeconds()
    {
        TFakeScan scan;
        // Makes the interval 2000 + 1500 = 3500 ms.
        scan.Jitter = 1500;
        TfrAppScanThumbnails frame(nullptr, scan.Source());
        frame.Start();
        scan.Working(ssProcessing, QStringLiteral("/p/a.jpg"));
        frame.Turn();
        // Turn() only asks for the preview. It is decoded on another thread, so its arrival has to
        // be waited for.
        QTRY_VERIFY_WITH_TIMEOUT(frame.HasPicture(), kWaitMs);
        QCOMPARE(frame.ShownName(), QStringLiteral("a.jpg"));
        QCOMPARE(frame.ItemToReveal(), QStringLiteral("/p/a.jpg"));
        QCOMPARE(frame.Picture()->pixmap().size(), frame.Picture()->size() / 2); // shown unscaled

        scan.Working(ssMatching, QStringLiteral("/p/b.jpg"));
        // 3499 ms is one short of the interval, so b.jpg must not be asked for yet.
        scan.Now = 2000 + 1500 - 1;
        frame.Turn();
        // Leaves time for a preview requested too early to reach the counter.
        QTest::qWait(50);
        QCOMPARE(scan.Scanner->Previews.load(), 1);
        scan.Now = 2000 + 1500;
        frame.Turn();
        QTRY_COMPARE_WITH_TIMEOUT(frame.ShownName(), QStringLiteral("b.jpg"), kWaitMs);

        // A failed preview shows nothing new; the next turns try again at
        // once (the watcher's timer turns on its own as well).
        scan.Scanner->PreviewsFail = true;
        scan.Working(ssGrouping, QStringLiteral("/p/c.jpg"));
        // Far beyond the interval, so each turn finds a preview due for as long as the attempts
        // fail.
        scan.Now = 10000;
        // Two previews succeeded before, so four calls mean at least two failed attempts. The test
        // makes no turn of its own here; the timer has to do it.
        QTRY_VERIFY_WITH_TIMEOUT(scan.Scanner->Previews.load() >= 4, kWaitMs);
        QCOMPARE(frame.ShownName(), QStringLiteral("b.jpg"));
    }

    void otherStatesClearThePicture_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("paused") << int(ssPaused);
        QTest::newRow("stopping") << int(ssCanceled);
        QTest::newRow("finished") << int(ssFinished);
        QTest::newRow("idle") << int(ssIdle);
    }
    void otherStatesClearThePicture()
    {
        QFETCH(int, status);
        TFakeScan scan;
        TfrAppScanThumbnails frame(nullptr, scan.Source());
        frame.Start();
        scan.Working(ssScanning, QStringLiteral("/a"));
        frame.Turn();
        QVERIFY(frame.HasPicture());
        // The path stays set and only the status changes, so it is the status that clears the
        // picture.
        scan.Status = TScannerStatus(status);
        frame.Turn();
        QVERIFY(!frame.HasPicture());
        // Clearing the picture asks the scanner for nothing.
        QCOMPARE(scan.Scanner->Icons.load(), 1);
    }

    // Stop ends the watcher at once and drops a preview still decoding;
    // after Start exactly one watcher runs again.
    void stopAndStartAgain()
    {
        TFakeScan scan;
        // Set before Start(), so that the very first preview is caught at the gate.
        scan.Scanner->HoldPreviews = true;
        TfrAppScanThumbnails frame(nullptr, scan.Source());
        scan.Working(ssProcessing, QStringLiteral("/p/old.jpg"));
        frame.Start();
        QVERIFY(frame.IsWatching());
        QTRY_COMPARE_WITH_TIMEOUT(scan.Scanner->Previews.load(), 1, kWaitMs); // the timer turned
        // The decoder is still held at this point, so Stop() has to return without waiting for it.
        frame.Stop();
        QVERIFY(!frame.IsWatching());
        // Lets the old preview finish after the watcher has stopped, which is the late answer the
        // test is about.
        scan.Scanner->PreviewGate.release();
        // Three turns' time for the late answer to arrive, and for a timer that went on running to
        // give itself away.
        QTest::qWait(3 * TfrAppScanThumbnails::kTurnMs);
        QVERIFY(!frame.HasPicture()); // the answer of the stopped watcher is dropped
        QCOMPARE(scan.Scanner->Previews.load(), 1);

        scan.Scanner->HoldPreviews = false;
        scan.Working(ssProcessing, QStringLiteral("/p/new.jpg"));
        frame.Start();
        // A second Start() on a running watcher must not add another one.
        frame.Start();
        QVERIFY(frame.IsWatching());
        QTRY_COMPARE_WITH_TIMEOUT(frame.ShownName(), QStringLiteral("new.jpg"), kWaitMs);
        // One preview per interval, not one per watcher.
        QTest::qWait(5 * TfrAppScanThumbnails::kTurnMs);
        // The clock has stood at 0 since the start, so no further preview is due: one for old.jpg
        // and one for new.jpg. A second watcher would have asked once more.
        QCOMPARE(scan.Scanner->Previews.load(), 2);
    }

    void nameLink()
    {
        AppSettings().SetAppTheme(TAppThemeMode::Light);
        TFakeScan scan;
        TfrAppScanThumbnails frame(nullptr, scan.Source());
        // The link has to be laid out and visible before its width and the mouse positions mean
        // anything.
        frame.show();
        frame.Start();
        scan.Working(ssScanning, QStringLiteral("/home/ann/Holiday pictures/"));
        frame.Turn();
        TFileNameLink *link = frame.FileNameLink();
        const QFontMetrics metrics = link->fontMetrics();
        // The text is centred, so it begins half of the spare width from the left edge.
        const int left = (link->width() - metrics.horizontalAdvance(link->text())) / 2;
        const int y = link->height() / 2;
        // Gives a point one pixel inside the character with this index, found by measuring the
        // text before it.
        auto at = [&](int AChars) {
            return QPoint(left + metrics.horizontalAdvance(link->text().left(AChars)) + 1, y);
        };

        QCOMPARE(link->CharacterAt(at(0)), 0);
        QCOMPARE(link->CharacterAt(at(3)), 3);
        // Left of the text there is no character, although the point is still on the widget.
        QCOMPARE(link->CharacterAt(QPoint(left - 5, y)), -1);
        // The first character counts as outside.
        QTest::mouseMove(link, at(0));
        QVERIFY(!link->IsHovered());
        QTest::mouseMove(link, at(3));
        QVERIFY(link->IsHovered());
        QVERIFY(link->font().underline());
        // The theme's link blue (darker on the light theme, to read at 4.5:1).
        QCOMPARE(link->palette().color(QPalette::WindowText), TAppTheme::Colors(AppSettings().UseDarkTheme()).Link);
        QTest::mouseClick(link, Qt::LeftButton, {}, at(3));
        // The whole path is revealed and not the shorter name the link shows.
        QCOMPARE(scan.Scanner->Revealed, QStringList{QStringLiteral("/home/ann/Holiday pictures/")});

        // Sent by hand, because the pointer of the test does not leave the widget by itself.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(link, &leave);
        QVERIFY(!link->font().underline());
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0x4E, 0x4E, 0x4E));
        // Not a link while not hovered.
        QTest::mouseClick(link, Qt::LeftButton, {}, at(0));
        // The click on the first character, which counts as outside, has revealed nothing more.
        QCOMPARE(scan.Scanner->Revealed.size(), 1);
        // A double click on the picture opens the same place and does not depend on the link being
        // hovered.
        QTest::mouseDClick(frame.Picture(), Qt::LeftButton);
        QCOMPARE(scan.Scanner->Revealed.size(), 2);

        AppSettings().SetAppTheme(TAppThemeMode::Dark);
        // The link takes its colour from the theme when its style is reset, so a theme change
        // needs this call.
        link->ResetStyle();
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0xCC, 0xCC, 0xCC));
    }

    // The summary: the count, the totals sentence, then the hint (no
    // duplicates) or the space to free; the numbers are emphasised.
    void summary_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("exact");
        QTest::addColumn<int>("similar");
        QTest::addColumn<int>("duplicates");
        QTest::addColumn<qint64>("space");
        QTest::addColumn<QString>("secondSentence");
        QTest::addColumn<QStringList>("emphasised");
        const QString hint = QStringLiteral("Please select more file types and configure the similarity threshold "
                                            "in the settings to get better results.");
        // Without duplicates the hint takes the place of the space to free, so three numbers are
        // emphasised and not four.
        QTest::newRow("no duplicates") << 120 << 0 << 0 << 0 << qint64(0) << hint
                                       << QStringList{QStringLiteral("120"), QStringLiteral("0"), QStringLiteral("0")};
        const QString space = FormatFileSize(3 * 1024 * 1024);
        QTest::newRow("duplicates") << 1500 << 12 << 30 << 42 << qint64(3 * 1024 * 1024)
                                    << QStringLiteral("Possible disk space to free up: ") + space
                                    << QStringList{QStringLiteral("1500"), QStringLiteral("12"), QStringLiteral("30"),
                                                   space};
        // Equal numbers: each range is found after its own punctuation.
        QTest::newRow("equal numbers") << 7 << 7 << 7 << 7 << qint64(100)
                                       << QStringLiteral("Possible disk space to free up: ") + FormatFileSize(100)
                                       << QStringList{QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("7"),
                                                      FormatFileSize(100)};
    }
    void summary()
    {
        QFETCH(int, total);
        QFETCH(int, exact);
        QFETCH(int, similar);
        QFETCH(int, duplicates);
        QFETCH(qint64, space);
        QFETCH(QString, secondSentence);
        QFETCH(QStringList, emphasised);
        TFileStats stats;
        stats.TotalScanned = total;
        stats.ExactMatches = exact;
        stats.SimilarFiles = similar;
        stats.Duplicates = duplicates;
        stats.FreeUpSpace = space;
        const TSummaryText s = BuildSummaryText(stats);
        // The large count is the number of duplicates, in the second row 12 + 30 = 42, and not the
        // number of files scanned.
        QCOMPARE(s.Count, QString::number(duplicates));
        QCOMPARE(s.Info, QStringLiteral("A total of %1 photo files were scanned. %2 have exact matches, %3 are "
                                        "considered to have similar content.\n\n%4")
                             .arg(total)
                             .arg(exact)
                             .arg(similar)
                             .arg(secondSentence));
        QStringList shown;
        // Each pair is a start and a length in Info. Cutting the ranges out shows which text they
        // really cover.
        for (const auto &[start, length] : s.Emphasis)
            shown << s.Info.mid(start, length);
        QCOMPARE(shown, emphasised);
        // Each on its own place in the sentence.
        QSet<int> starts;
        // With equal numbers the comparison above cannot see that two ranges cover the same 7.
        // Different starts prove that each number has its own range.
        for (const auto &range : s.Emphasis)
            starts.insert(range.first);
        QCOMPARE(starts.size(), s.Emphasis.size());
    }

    // A stopped scan says it was stopped, how far it came and what it found
    // so far - never the finished wording or the advice about file types.
    void stoppedSummary_data()
    {
        QTest::addColumn<int>("duplicates");
        QTest::addColumn<QString>("end");
        QTest::newRow("nothing found yet") << 0 << QString();
        // Two exact and three similar matches make five duplicates of 1000 bytes, hence 5000.
        QTest::newRow("some found") << 5 << QStringLiteral("\n\nPossible disk space to free up: ") + FormatFileSize(5000);
    }
    void stoppedSummary()
    {
        QFETCH(int, duplicates);
        QFETCH(QString, end);
        TFileStats stats;
        // This flag selects the caption and the wording of a stopped scan; the numbers are filled
        // in as for a finished one.
        stats.Stopped = true;
        stats.TotalScanned = 523;
        stats.Analysed = 157;
        stats.ExactMatches = duplicates > 0 ? 2 : 0;
        stats.SimilarFiles = duplicates > 0 ? 3 : 0;
        stats.Duplicates = duplicates;
        stats.FreeUpSpace = duplicates * 1000;
        const TSummaryText s = BuildSummaryText(stats);
        QCOMPARE(s.Count, QString::number(duplicates));
        QCOMPARE(s.Caption, QStringLiteral("Matches found so far"));
        QCOMPARE(s.Info, QStringLiteral("The scan was stopped before it finished. 157 of 523 photo files were "
                                        "analyzed; among them %1 have exact matches, %2 are considered to have "
                                        "similar content.")
                                 .arg(stats.ExactMatches)
                                 .arg(stats.SimilarFiles) +
                             end);
        QStringList shown;
        for (const auto &[start, length] : s.Emphasis)
            shown << s.Info.mid(start, length);
        // Compares the four numbers of the sentence. The space to free may follow as a fifth range
        // when something was found.
        QCOMPARE(shown.mid(0, 4), (QStringList{"157", "523", QString::number(stats.ExactMatches),
                                               QString::number(stats.SimilarFiles)}));
        TfrScanSummary frame(nullptr, [&] { return stats; });
        frame.ShowInfo();
        QCOMPARE(frame.MatchesFoundLabel()->text(), QStringLiteral("Matches found so far"));
        QVERIFY(!frame.InfoLabel()->text().contains(QStringLiteral("Please select more file types")));
    }

    void summaryFrame_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("emphasis");
        QTest::newRow("dark") << true << QColor(0xCC, 0xCC, 0xCC) << QColor(0xFF, 0xFF, 0xFF);
        QTest::newRow("light") << false << QColor(0x57, 0x57, 0x57) << QColor(0x00, 0x00, 0x00);
    }
    void summaryFrame()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, text);
        QFETCH(QColor, emphasis);
        AppSettings().SetAppTheme(dark ? TAppThemeMode::Dark : TAppThemeMode::Light);
        TFileStats stats;
        stats.TotalScanned = 10;
        stats.Duplicates = 0;
        // The frame gets a function and not the numbers. It refers to stats, so a later ShowInfo()
        // picks up what was changed in between.
        TfrScanSummary frame(nullptr, [&] { return stats; });
        // The size without the line about unreadable items; with that line the frame grows taller.
        QCOMPARE(frame.size(), QSize(401, 293));
        frame.ShowInfo();
        QCOMPARE(frame.CountLabel()->text(), QStringLiteral("0"));
        // The count's blue, darker on the light window and lighter on the
        // dark one than the pie's, so that it reads at 4.5:1.
        QCOMPARE(frame.CountLabel()->palette().color(QPalette::WindowText),
                 dark ? QColor(0x5C, 0x95, 0xF8) : QColor(0x25, 0x63, 0xD0));
        QCOMPARE(frame.MatchesFoundLabel()->text(), QStringLiteral("Matches found"));
        QCOMPARE(frame.MatchesFoundLabel()->palette().color(QPalette::WindowText), text);
        QCOMPARE(frame.InfoLabel()->palette().color(QPalette::WindowText), text);
        // name() gives the colour as #rrggbb, the form in which it stands in the label's HTML.
        const QString bold = QStringLiteral("<b style=\"color:%1\">10</b>").arg(emphasis.name());
        QVERIFY(frame.InfoLabel()->text().contains(bold));
        // The label shows HTML, so the two line breaks of the plain summary have to become <br>
        // tags.
        QVERIFY(frame.InfoLabel()->text().contains(QStringLiteral("<br><br>Please select")));

        // Shown again after the scan or the theme changed.
        stats.Duplicates = 3;
        stats.FreeUpSpace = 2048;
        frame.ShowInfo();
        QCOMPARE(frame.CountLabel()->text(), QStringLiteral("3"));
        // The size text is escaped before it is put into the HTML, so the expected text is escaped
        // as well.
        QVERIFY(frame.InfoLabel()->text().contains(FormatFileSize(2048).toHtmlEscaped() + QStringLiteral("</b>")));
    }

    // What the scan could not read reaches the summary as one line with
    // counts and the way to the log; nothing when it read everything.
    void unreadableLine_data()
    {
        QTest::addColumn<int>("invalidNames");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("folders");
        QTest::addColumn<QString>("line");
        QTest::newRow("everything read") << 0 << 0 << 0 << "";
        // Invalid names count as files: 11 + 1 = 12. Folders are counted apart, and each word has
        // its own singular.
        QTest::newRow("names and folders") << 11 << 1 << 1 << "12 files and 1 folder could not be read";
        QTest::newRow("one file") << 0 << 1 << 0 << "1 file could not be read";
        QTest::newRow("one name") << 1 << 0 << 0 << "1 file could not be read";
        QTest::newRow("folders only") << 0 << 0 << 3 << "3 folders could not be read";
        QTest::newRow("one of each") << 1 << 0 << 1 << "1 file and 1 folder could not be read";
    }
    void unreadableLine()
    {
        QFETCH(int, invalidNames);
        QFETCH(int, files);
        QFETCH(int, folders);
        QFETCH(QString, line);
        TFileStats stats;
        stats.TotalScanned = 40;
        stats.InvalidNames = invalidNames;
        stats.UnreadableFiles = files;
        stats.UnreadableFolders = folders;
        QCOMPARE(BuildSummaryText(stats).Unreadable, line);

        TfrScanSummary frame(nullptr, [&] { return stats; });
        // A child of a hidden window is never visible, so isVisible() below would be false for
        // every row without this.
        frame.show();
        frame.ShowInfo();
        QLabel *label = frame.UnreadableLabel();
        QCOMPARE(label->isVisible(), !line.isEmpty());
        if (line.isEmpty())
            return;
        // The line from BuildSummaryText() carries no link; the frame adds the dash and the way to
        // the log.
        QVERIFY2(label->text().startsWith(line + QStringLiteral(" \u2014 <a href=")), qPrintable(label->text()));
        QVERIFY(label->text().endsWith(QStringLiteral(">View&nbsp;log</a>")));
        QVERIFY(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
        QVERIFY(!label->accessibleName().isEmpty());
        // Inside the frame, below the totals.
        QVERIFY(label->geometry().top() >= frame.InfoLabel()->geometry().top());
        QVERIFY(frame.rect().contains(label->geometry()));
    }

    // With large totals and the space to free, the line still fits below
    // them in the frame, whole, in either theme (shots: summary-unreadable-*).
    void unreadableLineFits_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void unreadableLineFits()
    {
        QFETCH(bool, dark);
        AppSettings().SetAppTheme(dark ? TAppThemeMode::Dark : TAppThemeMode::Light);
        TFileStats stats;
        stats.TotalScanned = 152340;
        stats.ExactMatches = 12345;
        stats.SimilarFiles = 23456;
        stats.Duplicates = 35801;
        // The factor is widened first, because 5300 * 1024 * 1024 is 5557452800 and does not fit a
        // 32-bit int.
        stats.FreeUpSpace = qint64(5300) * 1024 * 1024;
        stats.InvalidNames = 11;
        stats.UnreadableFiles = 1;
        stats.UnreadableFolders = 1;
        QWidget host;
        host.setStyleSheet(dark ? QStringLiteral("background: #222222") : QStringLiteral("background: #FFFFFF"));
        // The host owns the frame and deletes it. stats is declared before the host, so the
        // function given to the frame stays valid as long as the frame does.
        auto *frame = new TfrScanSummary(&host, [&] { return stats; });
        host.show();
        frame->ShowInfo();
        // Comes after ShowInfo(), which makes the frame taller when it has a line to add. An
        // earlier resize would cut the new part off.
        host.resize(frame->size());
        QCoreApplication::processEvents();
        QCOMPARE(frame->width(), 401);
        QVERIFY(frame->height() > 293);
        QLabel *line = frame->UnreadableLabel();
        QLabel *info = frame->InfoLabel();
        QVERIFY(line->isVisible());
        // heightForWidth() is the height the wrapped text needs at this width. A smaller label
        // would lose its last line.
        QVERIFY2(line->height() >= line->heightForWidth(line->width()), qPrintable(QString::number(line->height())));
        QVERIFY2(info->height() >= info->heightForWidth(info->width()), qPrintable(QString::number(info->height())));
        QVERIFY(frame->rect().contains(line->geometry()));
        QVERIFY(!qftest::SaveWidgetShot(&host, QStringLiteral("summary-unreadable-") +
                                                   (dark ? QStringLiteral("dark") : QStringLiteral("light")))
                     .isEmpty());
    }

    // A translation that punctuates otherwise leaves the numbers it cannot
    // place plain, rather than emphasising a wrong range.
    void translatedSummary()
    {
        LanguageController().SetLanguagesPath(LanguagesFolder());
        LanguageController().SetCurrentLanguage(QStringLiteral("xx"));
        // The language holds for the whole program, so it is set back even if a check below fails.
        const auto restore = qScopeGuard([] { LanguageController().SetCurrentLanguage(QStringLiteral("en")); });
        TFileStats stats;
        stats.TotalScanned = 50;
        stats.ExactMatches = 4;
        stats.SimilarFiles = 6;
        stats.Duplicates = 10;
        stats.FreeUpSpace = 512;
        const TSummaryText s = BuildSummaryText(stats);
        QCOMPARE(s.Info, QStringLiteral("Scanned 50 files; 4 exact; 6 similar.\n\nSpace to free - ") +
                             FormatFileSize(512));
        // The 50 begins after the eight characters of "Scanned " and is two long. The other
        // numbers are followed by punctuation the summary does not look for, so they get no range.
        QCOMPARE(s.Emphasis, (QList<std::pair<int, int>>{{8, 2}}));
        TfrScanSummary frame(nullptr, [&] { return stats; });
        frame.ShowInfo();
        QCOMPARE(frame.MatchesFoundLabel()->text(), QStringLiteral("Treffer"));
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("result");
        QTest::newRow("in order") << "%d of %d items" << QStringList{"3", "7"} << "3 of 7 items";
        QTest::newRow("text") << "Free: %s" << QStringList{"1 MB"} << "Free: 1 MB";
        // A placeholder without a value stays in the text as it is.
        QTest::newRow("more placeholders than values") << "%d and %d" << QStringList{"1"} << "1 and %d";
        // The space after the sign makes it an ordinary percent sign. It uses up no value, so the
        // 5 is left for %d.
        QTest::newRow("a percent sign alone") << "100% of %d" << QStringList{"5"} << "100% of 5";
        // An inserted value is not searched again. Replacing the first placeholder found each time
        // would put the 2 into the inserted %d and give "2 %d".
        QTest::newRow("a value with a placeholder") << "%s %d" << QStringList{"%d", "2"} << "%d 2";
    }
    void placeholders()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, args);
        QTEST(FormatPlaceholders(format, args), "result");
    }
};

QF_TEST_WIDGETS_MAIN(TestScanFrames)
#include "tst_ScanFrames.moc"
