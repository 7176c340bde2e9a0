// quillfen-bench scan [--mode standard|folder-comparison|fragment]
//                     [--threshold T] [--size N] [--accuracy A] [--rotation]
//                     [--threads K] [--list FILE] FOLDER...
//                     [--targets FOLDER...] [--source IMAGE --selection TEXT]
// Runs a scan headless with default settings except those given and prints
// the result pairs in the engine's order, then the totals:
//   pair<TAB>similarity<TAB>original path<TAB>duplicate path
//   summary<TAB>files=N<TAB>valid=N<TAB>pairs=N<TAB>groups=N<TAB>collect_s=X
//          <TAB>process_s=X<TAB>match_s=X<TAB>group_s=X<TAB>images_per_s=X
//          [<TAB>fragment_targets_per_s=X]
// --list scans the paths listed in FILE (one per line) as an imported scan
// does; the FOLDERs are then the include folders. --threads limits the thread
// pool the processing runs on. A folder comparison takes the FOLDERs as its
// source folders and the folders after --targets as its targets. A fragment
// search looks for the region TEXT (the stored selection text, e.g.
// "640x427;213x142;20:20;") of IMAGE in the FOLDERs, and adds the target
// images searched per second of processing to the summary. The user's
// settings and logs are never touched: HOME and the XDG folders point at a
// temporary folder.
#include "BenchCommand.h"
#include "BenchSupport.h"

#if __has_include("engine/scanners/uScannerRegistry.h")
#include "engine/scanners/uScannerRegistry.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>

#include <cstdlib>
#include <map>

namespace {

struct TScanOptions {
    int Threshold = -1, Size = -1, Accuracy = -1, Threads = -1;
    bool Rotation = false;
    TScanMode Mode = smStandard;
    QString ListFile;
    QStringList Folders;
    QStringList Targets;
    QString Source;
    QString Selection;
};

int ScanUsage()
{
    QTextStream(stderr) << "usage: quillfen-bench scan [--mode standard|folder-comparison|fragment]"
                           " [--threshold T] [--size N] [--accuracy A] [--rotation]"
                           " [--threads K] [--list FILE] FOLDER... [--targets FOLDER...]"
                           " [--source IMAGE --selection TEXT]\n";
    return 2;
}

bool ParseOptions(QStringList args, TScanOptions &o)
{
    bool inTargets = false; // folders after --targets are target folders
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        auto number = [&](int &target) {
            bool ok = false;
            target = args.isEmpty() ? 0 : args.takeFirst().toInt(&ok);
            return ok;
        };
        if (a == QLatin1String("--threshold")) {
            if (!number(o.Threshold))
                return false;
        } else if (a == QLatin1String("--size")) {
            if (!number(o.Size))
                return false;
        } else if (a == QLatin1String("--accuracy")) {
            if (!number(o.Accuracy))
                return false;
        } else if (a == QLatin1String("--threads")) {
            if (!number(o.Threads) || o.Threads < 1)
                return false;
        } else if (a == QLatin1String("--rotation")) {
            o.Rotation = true;
        } else if (a == QLatin1String("--list")) {
            if (args.isEmpty())
                return false;
            o.ListFile = args.takeFirst();
        } else if (a == QLatin1String("--mode")) {
            const QString mode = args.isEmpty() ? QString() : args.takeFirst();
            if (mode == QLatin1String("standard"))
                o.Mode = smStandard;
            else if (mode == QLatin1String("folder-comparison"))
                o.Mode = smFolderComparison;
            else if (mode == QLatin1String("fragment"))
                o.Mode = smFragmentSearch;
            else
                return false;
        } else if (a == QLatin1String("--targets")) {
            inTargets = true;
        } else if (a == QLatin1String("--source")) {
            if (args.isEmpty())
                return false;
            o.Source = QFileInfo(args.takeFirst()).absoluteFilePath();
        } else if (a == QLatin1String("--selection")) {
            if (args.isEmpty())
                return false;
            o.Selection = args.takeFirst();
        } else if (a.startsWith(QLatin1String("--"))) {
            return false;
        } else {
            (inTargets ? o.Targets : o.Folders) << QFileInfo(a).absoluteFilePath();
        }
    }
    if (o.Mode == smFolderComparison && o.Targets.isEmpty())
        return false;
    if (o.Mode == smFragmentSearch && (o.Source.isEmpty() || o.Selection.isEmpty()))
        return false;
    if (o.Mode != smFolderComparison && !o.Targets.isEmpty())
        return false;
    return !o.Folders.isEmpty();
}

QStringList ReadList(const QString &path)
{
    QFile f(path);
    QStringList lines;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

void ApplyOptions(TScanSettings &s, const TScanOptions &o)
{
    if (o.Threshold >= 0)
        s.SimilarityThreshold = o.Threshold;
    if (o.Size > 0)
        s.ImageSize = o.Size;
    if (o.Accuracy >= 0)
        s.Accuracy = o.Accuracy;
    s.EnableRotation = o.Rotation;
    s.IncludeList.Clear();
    s.TargetList.Clear();
    for (const QString &f : o.Folders)
        s.IncludeList.Add(f);
    for (const QString &f : o.Targets)
        s.TargetList.Add(f);
    s.SourceImageFileName = o.Source;
    s.RawSettings = o.Selection;
}

int RunScanBench(const QStringList &args)
{
    TScanOptions o;
    if (!ParseOptions(args, o))
        return ScanUsage();
    QTemporaryDir temp;
    IsolateBenchEnvironment(temp.path());
    if (o.Threads > 0)
        ScanThreadPool().setMaxThreadCount(o.Threads);
    const QStringList list = o.ListFile.isEmpty() ? QStringList() : ReadList(o.ListFile);
    if (!o.ListFile.isEmpty() && list.isEmpty()) {
        QTextStream(stderr) << "scan: no paths in " << o.ListFile << '\n';
        return 1;
    }

    TScanEngine &engine = ScanEngine();
    RegisterScanners(engine);
    engine.SetScanMode(o.Mode);
    IScanner &scanner = engine.CurrentScanner();
    scanner.SetScannerDefaults();
    ApplyOptions(scanner.GetScannerSettings(), o);

    // Phase times from the status changes, stamped on the thread that makes
    // each change (the engine announces them one at a time, under its lock).
    QElapsedTimer clock;
    std::map<TScannerStatus, qint64> reached;
    const QMetaObject::Connection id = QObject::connect(
        &engine.Events(), &TScanEngineEvents::scanStatusChanged,
        [&](TScannerStatus AStatus) { reached.emplace(AStatus, clock.nsecsElapsed()); });
    clock.start();
    // A threshold below 50 % given on the command line is the user's answer.
    const TStartResult started = engine.Start(list, TStartOptions{true});
    engine.WaitForScan();
    QObject::disconnect(id);
    if (!started.Started() || !reached.count(ssScanning)) {
        QTextStream(stderr) << "scan: the settings were refused"
                            << (started.Reason.isEmpty() ? QString() : ": " + started.Reason) << '\n';
        return 1;
    }
    const qint64 end = reached.count(ssFinished) ? reached[ssFinished] : clock.nsecsElapsed();
    auto at = [&](TScannerStatus s, qint64 fallback) { return reached.count(s) ? reached[s] : fallback; };
    const qint64 tGroup = at(ssGrouping, end), tMatch = at(ssMatching, tGroup), tProcess = at(ssProcessing, tMatch);
    const double collect = double(tProcess - at(ssScanning, 0)) / 1e9, process = double(tMatch - tProcess) / 1e9,
                 match = double(tGroup - tMatch) / 1e9, group = double(end - tGroup) / 1e9;

    QTextStream out(stdout);
    QSet<const IFile *> originals;
    for (const TFilePair &pair : engine.Pairs()) {
        int similarity = 0;
        pair.first->GetSimilarImages().TryGetValue(pair.second.get(), similarity);
        originals.insert(pair.first.get());
        out << "pair\t" << similarity << '\t' << pair.first->GetFileName() << '\t' << pair.second->GetFileName()
            << '\n';
    }
    const int files = engine.FileStats().TotalScanned;
    out << "summary\tfiles=" << files << "\tvalid=" << engine.ValidFileCount() << "\tpairs=" << engine.Pairs().size()
        << "\tgroups=" << originals.size() << "\tcollect_s=" << QString::number(collect, 'f', 3)
        << "\tprocess_s=" << QString::number(process, 'f', 3) << "\tmatch_s=" << QString::number(match, 'f', 3)
        << "\tgroup_s=" << QString::number(group, 'f', 3)
        << "\timages_per_s=" << QString::number(process > 0 ? files / process : 0.0, 'f', 1);
    if (o.Mode == smFragmentSearch) {
        // The source image is queued and processed too, but not searched.
        const int targets = std::max(files - 1, 0);
        out << "\tfragment_targets_per_s=" << QString::number(process > 0 ? targets / process : 0.0, 'f', 2);
    }
    out << '\n';
    out.flush();
    AppLog().Commit();
    return 0;
}

} // namespace

QF_BENCH_COMMAND("scan", RunScanBench);
#endif
