/*
 * Builds a small scan engine with known results and checks what MakeExportData takes from it, both
 * as data and as the finished text of ExportToTXT. TEngineResults registers a fake scanner with
 * its folders, links duplicates to originals, marks one as removed and only then hands the file
 * list and the pairs to the engine. Tests that need results build a fresh one, so a filter set in
 * one does not reach another.
 */
#include "export/uExportEngineData.h"

#include "engine/uScanEngine.h"
#include "engine/uSearchFilter.h"
#include "support/FakeScanner.h"
#include "support/TestSupport.h"

#include <QLocale>

namespace {
QDateTime At(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

IFilePtr File(const char *APath, qint64 ASize, const QDateTime &AModified)
{
    auto f = std::make_shared<TTestFile>(QString::fromUtf8(APath));
    f->SetFileSize(ASize);
    f->SetModified(AModified);
    return f;
}

// Two groups; the second one's only duplicate was removed from the results.
struct TEngineResults {
    TScanEngine Engine;
    IFilePtr A = File("/p/a.jpg", 2048, At(2024, 1, 2, 3, 4, 5));
    IFilePtr ACopy = File("/p/a copy.jpg", 2048, At(2024, 1, 2, 3, 4, 5));
    IFilePtr ASmall = File("/q/a-small.jpg", 1000, At(2024, 2, 3, 10, 0, 0));
    IFilePtr B = File("/p/b.png", 500, At(2023, 5, 6, 7, 8, 9));
    IFilePtr BCopy = File("/p/b (1).png", 400, At(2023, 5, 6, 7, 8, 10));

    TEngineResults()
    {
        auto scanner = std::make_shared<TFakeScanner>();
        // The factory captures the shared pointer and returns the same scanner on each call, so
        // the folder list set below is the one the engine's scanner carries.
        Engine.AddScanner(smStandard, [scanner] { return scanner; });
        scanner->SetScannerDefaults();
        scanner->GetScannerSettings().IncludeList.Assign({QStringLiteral("/q"), QStringLiteral("/p")});
        TFilePairs pairs;
        auto link = [&](const IFilePtr &original, const IFilePtr &duplicate, int similarity) {
            // A link is recorded three times: on the duplicate, in the original's map and in the
            // pair list. The pair is given just the two files; the percentage goes in through the
            // map.
            duplicate->SetOriginal(original);
            original->GetSimilarImages().AddOrSetValue(duplicate, similarity);
            pairs.push_back({original, duplicate});
        };
        // Given out of order: the writers sort.
        link(A, ASmall, 80);
        link(A, ACopy, 100);
        link(B, BCopy, 90);
        // B and BCopy stay in the list and the pairs handed over, so it is up to the export to
        // leave out the removed file and, with it, the whole group.
        BCopy->SetRemoved(true);
        Engine.SetResults({A, ACopy, ASmall, B, BCopy}, pairs);
        // More than the five files above, so a total counted from the result list would show up as
        // a wrong number.
        Engine.Statistics().Total = 10;
    }

    QString ExportedText()
    {
        TExportData data = MakeExportData(Engine);
        data.ExportTime = At(2024, 5, 17, 9, 5, 3);
        const QString path = qftest::HomeDir() + QStringLiteral("/engine.txt");
        ExportToTXT(path, data);
        const QByteArray bytes = qftest::ReadFile(path);
        if (!bytes.startsWith("\xFF\xFE"))
            return QStringLiteral("(no UTF-16LE byte-order mark)");
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    }
};
} // namespace

class TestExportEngineData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void exportsTheEngineResultsAsText()
    {
        TEngineResults r;
        // Freed space counts the exact copy alone: 2048 bytes are 2 KB, while adding the 1000
        // bytes of the 80% match would give 2.98 KB.
        const QString expected = QStringLiteral(
            "List of duplicate files\n"
            "-----------------------\n"
            "Date of search                     Friday, May 17, 2024,  9:05:03 AM\n"
            "Total files scanned                10\n"
            "Exact matches                      1\n"
            "Similar content                    1\n"
            "Disk space to free up              2 KB\n"
            "\n"
            "Scanned folders                    /p\n"
            "                                   /q\n"
            "\n"
            "This list includes\n"
            "#   File name              File size   Modified             \n"
            "\n"
            "1   /p/a.jpg               2048        1/2/24 3:04:05 AM    \n"
            "    [100%] /p/a copy.jpg   2048        1/2/24 3:04:05 AM    \n"
            "    [80%] /q/a-small.jpg   1000        2/3/24 10:00:00 AM   \n");
        QCOMPARE(r.ExportedText(), expected);
    }

    void exportsOnlyWhatPassesTheActiveFilter()
    {
        TEngineResults r;
        r.Engine.SearchFilter().FSearchByFileName = slAnd;
        // The pattern matches a copy.jpg but neither a.jpg nor a-small.jpg; the original still
        // comes out as the other half of its pair.
        r.Engine.SearchFilter().FFileNamePattern = QStringLiteral("*copy*");
        r.Engine.SearchFilter().FActive = true;
        const TExportData data = MakeExportData(r.Engine);
        QCOMPARE(data.Pairs.size(), 1);
        QCOMPARE(data.Pairs[0].Original.FileName, QStringLiteral("/p/a.jpg"));
        QCOMPARE(data.Pairs[0].Duplicate.DisplayName, QStringLiteral("/p/a copy.jpg"));
        QCOMPARE(data.Pairs[0].Similarity, 100);
        // The totals count the exported files only.
        QCOMPARE(data.ExactMatches, qint64(1));
        QCOMPARE(data.SimilarFiles, qint64(0));
        QCOMPARE(data.FreeUpSpace, qint64(2048));
        QCOMPARE(data.TotalScanned, qint64(10));
    }

    void exportsWithoutAScannerForTheMode()
    {
        // No scanner was added and no results were set, so MakeExportData has to cope with both
        // being absent.
        TScanEngine engine;
        const TExportData data = MakeExportData(engine);
        QVERIFY(data.Pairs.isEmpty());
        QVERIFY(data.IncludeFolders.isEmpty());
    }
};

QF_TEST_GUILESS_MAIN(TestExportEngineData)
#include "tst_ExportEngineData.moc"
