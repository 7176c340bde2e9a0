// quillfen-bench ui-export [--pairs N] [--format txt|csv|html|xls|xlsx]
// An export of a large result list through the Export menu's command: the
// part on the main thread (listing the pairs that pass the filter), the
// whole command, and the
// longest gap between ticks of a 5 ms main-thread timer while it runs (the
// window would freeze for that long). The file is written to a temporary
// folder and not opened. One line:
//   ui-export <TAB> format=F <TAB> pairs=N <TAB> gather_ms=X <TAB> total_ms=X <TAB> max_stall_ms=X
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "dialogs/uExportDialogs.h"
#include "engine/uImageFile.h"
#include "engine/uScanEngine.h"
#include "export/uExportEngineData.h"
#include "foundation/Common.Jobs.h"
#include "foundation/uPlatformUtils.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

// Groups of one original and three duplicates.
void LoadResults(int APairs)
{
    TFileList files;
    TFilePairs pairs;
    const QDateTime day(QDate(2024, 5, 1), QTime(12, 0));
    std::shared_ptr<TBenchFile> original;
    for (int i = 0; i < APairs; ++i) {
        if (i % 3 == 0) {
            original = std::make_shared<TBenchFile>(QStringLiteral("/home/ann/Pictures/%1/IMG_%2.jpg").arg(i / 300).arg(i));
            original->SetFileSize(4'000'000 + i);
            original->SetModified(day);
            original->SetValid(true);
            files.push_back(original);
        }
        auto duplicate = std::make_shared<TBenchFile>(QStringLiteral("/home/ann/Backup/%1/IMG_%2 copy.jpg").arg(i / 300).arg(i));
        duplicate->SetFileSize(3'000'000 + i);
        duplicate->SetModified(day.addDays(1));
        duplicate->SetValid(true);
        duplicate->SetOriginal(original);
        original->GetSimilarImages().AddOrSetValue(duplicate, 90 + i % 10);
        files.push_back(duplicate);
        pairs.push_back({original, duplicate});
    }
    ScanEngine().SetResults(std::move(files), std::move(pairs));
}

int RunUiExport(const QStringList &AArgs)
{
    int count = 200000;
    QString format = QStringLiteral("xlsx");
    for (int i = 0; i + 1 < AArgs.size(); i += 2) {
        if (AArgs[i] == QLatin1String("--pairs"))
            count = AArgs[i + 1].toInt();
        else if (AArgs[i] == QLatin1String("--format"))
            format = AArgs[i + 1].toLower();
    }
    const QStringList formats{QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("html"),
                              QStringLiteral("xls"), QStringLiteral("xlsx")};
    if (!formats.contains(format) || count <= 0) {
        QTextStream(stderr) << "usage: quillfen-bench ui-export [--pairs N] [--format txt|csv|html|xls|xlsx]\n";
        return 2;
    }
    const auto exportFormat = TExportDataFormat(formats.indexOf(format));
    LoadResults(count);

    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("results.") + format);
    FileDialogHook() = [target](const TFileDialogRequest &) { return target; };
    SetUrlOpener([](const QUrl &) { return true; });

    QElapsedTimer gather;
    gather.start();
    TFilePairs listed;
    const TExportData summary = MakeExportSummary(ScanEngine(), listed);
    const qint64 gatherMs = gather.elapsed();

    qint64 maxStall = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        maxStall = std::max(maxStall, sinceTick.restart());
    });
    ticker.start(5);
    sinceTick.start();
    QElapsedTimer total;
    total.start();
    // The command returns once its job started; the whole command ends with
    // the job's finish step, which the event loop here delivers.
    TJobs jobs;
    std::optional<bool> done;
    QEventLoop loop;
    ExportResults(jobs, exportFormat, [&done, &loop](bool AWritten) {
        done = AWritten;
        loop.quit();
    });
    if (!done)
        loop.exec();
    const bool written = *done;
    const qint64 totalMs = total.elapsed();
    maxStall = std::max(maxStall, sinceTick.elapsed());
    ticker.stop();
    if (!written) {
        QTextStream(stderr) << "the export failed\n";
        return 1;
    }
    QTextStream(stdout) << "ui-export\tformat=" << format << "\tpairs=" << count << "\tgather_ms=" << gatherMs
                        << "\ttotal_ms=" << totalMs << "\tmax_stall_ms=" << maxStall << '\n';
    ScanEngine().SetResults({}, {});
    return 0;
}

} // namespace

QF_BENCH_COMMAND("ui-export", RunUiExport);
