// quillfen-bench match --synthetic N [--rotation] [--threads K] [--photos DIR] [--bases B]
//                      [--compare-all-pairs]
// Times the matching of a scan over N signatures, with the peak resident
// memory of the process while it matched (the signatures included):
//   match<TAB>signatures=N<TAB>seconds=X<TAB>pairs=P<TAB>peak_mb=M
// the processor time the process spent matching, which other work on a
// shared machine disturbs far less than the elapsed time:
//   match-cpu<TAB>seconds=C
// and what the signatures and the index take per photo:
//   match-memory<TAB>signature_bytes=S<TAB>index_bytes=I
// With --compare-all-pairs (meant for up to 200,000 signatures) it first
// finds the pairs with every earlier image as a candidate, then as a scan
// does, and checks that both give the same pairs with the same scores:
//   match-all-pairs<TAB>signatures=N<TAB>seconds=X<TAB>pairs=P<TAB>peak_mb=M
//   match-compare<TAB>identical=yes|no
// (exit code 1 when they differ).
// The signatures derive from B real ones (random crops of the photos in DIR,
// by default Debian's MATE backgrounds; smooth random pictures when there
// are none): each is a real one with a share of its signed cells replaced by
// cells of other real signatures, a small share for about one in ten (these
// match each other), a large share for the rest. Only matching is timed.
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "engine/uSignatureIndex.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <malloc.h>
#include <sys/resource.h>
#include <cmath>
#include <optional>
#include <random>
#include <thread>
#include <tuple>
#include <unordered_map>

namespace {

constexpr int kSize = 128;
// The coefficients a scan at that analysis size keeps.
const int kMatchCoefficients = WaveletCoefficientCountForImageSize(kSize, DefaultWaveletCoefficientCount);

class TBenchScanner : public TScanner {
public:
    void SwapFiles(const IFilePtr &, const IFilePtr &) override {}
    bool FileExists(const QString &) override { return false; }
    bool FolderExists(const QString &) override { return false; }
    IFilePtr CreateFileObject(const QString &APath) override { return std::make_shared<TBenchFile>(APath); }
    QStringList GetFiles(const QString &, const TGetFilesCallback &) override { return {}; }
    QStringList GetFolders(const QString &) override { return {}; }
    bool GetFileIcon(const QString &, QImage &) override { return false; }
    bool LoadImage(const IFilePtr &, QImage &) override { return false; }
    QString GetName() override { return QStringLiteral("Bench"); }
    bool IsFolderEmpty(const QString &) override { return true; }
    bool LoadPreview(const IFilePtr &, const QSize &, QImage &, bool) override { return false; }
    bool LoadThumbnail(const IFilePtr &, QImage &, bool) override { return false; }
    bool IsValidLibrary(const QString &) override { return true; }
    TFolderChoice FolderChoice(bool) override { return {}; }
    TLibraryAnswer CheckChosenLibrary(const QString &) override { return {}; }
    TSupportedOperations GetSupportedOperations() override { return {}; }
};

struct TOptions {
    int Count = 0;
    bool Rotation = false;
    int Threads = 0;
    int Bases = 300;
    bool CompareAllPairs = false;
    QString Photos = QStringLiteral("/usr/share/backgrounds/mate");
};

QTextStream &Err()
{
    static QTextStream err(stderr);
    return err;
}

std::optional<TOptions> Parse(QStringList args)
{
    TOptions o;
    auto number = [&](int &into) {
        bool ok = false;
        if (!args.isEmpty())
            into = args.takeFirst().toInt(&ok);
        return ok;
    };
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        bool ok = true;
        if (a == "--synthetic")
            ok = number(o.Count) && o.Count > 1;
        else if (a == "--rotation")
            o.Rotation = true;
        else if (a == "--compare-all-pairs")
            o.CompareAllPairs = true;
        else if (a == "--threads")
            ok = number(o.Threads) && o.Threads > 0;
        else if (a == "--bases")
            ok = number(o.Bases) && o.Bases > 0;
        else if (a == "--photos" && !args.isEmpty())
            o.Photos = args.takeFirst();
        else
            ok = false;
        if (!ok) {
            Err() << "bad option " << a << "\n";
            return std::nullopt;
        }
    }
    if (o.Count <= 1)
        return std::nullopt;
    return o;
}

// The sign matrices of one analysis surface, as a scan computes them.
std::vector<TSignMatrix> Signature(QImage surface, int extra)
{
    ConvertToGray(surface, true);
    BlurBitmap(surface);
    return ComputeSignMatrices(surface, extra, kMatchCoefficients);
}

QImage SmoothRandom(std::mt19937 &rng)
{
    std::uniform_real_distribution<double> u(0, 1);
    QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    double cx[6], cy[6], r[6], a[6];
    for (int b = 0; b < 6; ++b)
        cx[b] = u(rng) * kSize, cy[b] = u(rng) * kSize, r[b] = (0.1 + 0.4 * u(rng)) * kSize, a[b] = u(rng) * 300 - 150;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            double v = 128;
            for (int b = 0; b < 6; ++b)
                v += a[b] * std::exp(-((x - cx[b]) * (x - cx[b]) + (y - cy[b]) * (y - cy[b])) / (r[b] * r[b]));
            const uint32_t g = uint32_t(std::clamp(v, 0.0, 255.0));
            img.setPixel(x, y, 0xFF000000u | g << 16 | g << 8 | g);
        }
    return img;
}

// Random crops of the photos, scaled to the analysis size.
std::vector<QImage> BaseSurfaces(const TOptions &o, std::mt19937 &rng)
{
    std::vector<QImage> photos;
    QDirIterator it(o.Photos, {"*.jpg", "*.jpeg", "*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QImage img(it.next());
        if (!img.isNull())
            photos.push_back(img.scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    std::vector<QImage> out;
    std::uniform_real_distribution<double> u(0, 1);
    for (int b = 0; b < o.Bases; ++b) {
        if (photos.empty()) {
            out.push_back(SmoothRandom(rng));
            continue;
        }
        const QImage &p = photos[size_t(b) % photos.size()];
        const double share = 0.4 + 0.6 * u(rng);
        const int w = std::max(8, int(p.width() * share)), h = std::max(8, int(p.height() * share));
        const int x = int(u(rng) * (p.width() - w)), y = int(u(rng) * (p.height() - h));
        out.push_back(p.copy(x, y, w, h)
                          .scaled(kSize, kSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return out;
}

// One derived sign matrix: a share of the base's signed cells moved to
// cells that another real signature holds.
TSignMatrix Perturb(const TSignMatrix &base, const TSignMatrix &donor, double share, std::mt19937 &rng)
{
    TSignMatrix m = base;
    std::vector<int> set, offer;
    for (int c = 1; c < m.N * m.N; ++c) {
        if (m.Cells[size_t(c)] != 0)
            set.push_back(c);
        else if (donor.Cells[size_t(c)] != 0)
            offer.push_back(c);
    }
    std::shuffle(set.begin(), set.end(), rng);
    std::shuffle(offer.begin(), offer.end(), rng);
    const size_t moved = std::min(offer.size(), size_t(std::lround(share * double(set.size()))));
    for (size_t i = 0; i < moved; ++i) {
        m.Cells[size_t(offer[i])] = donor.Cells[size_t(offer[i])];
        m.Cells[size_t(set[i])] = 0;
    }
    return m;
}

// The signatures of a run: the same for the same options, every time.
TImageDataList MakeList(const TOptions &o, const std::vector<std::vector<TSignMatrix>> &bases, int extra,
                        int threads)
{
    TImageDataList list(size_t(o.Count));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int d = t; d < o.Count; d += threads) {
                std::mt19937 r(uint32_t(d) * 2654435761u + 17);
                const size_t base = r() % bases.size();
                const size_t donor = r() % bases.size();
                std::uniform_real_distribution<double> u(0, 1);
                const double share = r() % 10 == 0 ? 0.08 * u(r) : 0.3 + 0.4 * u(r);
                auto data = std::make_unique<TImageData>(
                    std::make_shared<TBenchFile>(QStringLiteral("/bench/%1.jpg").arg(d, 6, 10, QLatin1Char('0'))));
                std::vector<TSignMatrix> matrices;
                for (int a = 0; a <= extra; ++a)
                    matrices.push_back(Perturb(bases[base][size_t(a)], bases[donor][size_t(a)], share, r));
                data->SetSignature(matrices, kMatchCoefficients);
                list[size_t(d)] = std::move(data);
            }
        });
    for (std::thread &w : workers)
        w.join();
    return list;
}

// Every pair the maps hold once, with its score, in list order.
std::vector<std::tuple<int, int, int>> PairsOf(const TImageDataList &AList)
{
    std::unordered_map<const IFile *, int> position;
    for (size_t i = 0; i < AList.size(); ++i)
        position[AList[i]->File().get()] = int(i);
    std::vector<std::tuple<int, int, int>> pairs;
    for (size_t i = 0; i < AList.size(); ++i)
        for (const auto &[other, score] : AList[i]->File()->GetSimilarImages())
            if (const int j = position.at(other.get()); j < int(i))
                pairs.emplace_back(int(i), j, score);
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// User and system processor seconds of the whole process so far.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct TRunResult {
    double Seconds = 0;
    double CpuSeconds = 0;
    double PeakMb = 0;
    std::vector<std::tuple<int, int, int>> Pairs;
};

TRunResult Run(TScanner &AScanner, TImageDataList &AList, bool AAllPairs)
{
    QMutex lock;
    TScanStatistics stats;
    stats.Total = int(AList.size());
    ResetPeakResident();
    QElapsedTimer timer;
    const double cpu = ProcessCpuSeconds();
    timer.start();
    AScanner.FindMatchesIndexed(AList, lock, stats, AAllPairs);
    TRunResult result;
    result.Seconds = double(timer.nsecsElapsed()) / 1e9;
    result.CpuSeconds = ProcessCpuSeconds() - cpu;
    result.PeakMb = PeakResidentMb();
    result.Pairs = PairsOf(AList);
    return result;
}

void PrintRun(const char *AName, int ACount, const TRunResult &ARun)
{
    QTextStream(stdout) << AName << "\tsignatures=" << ACount << "\tseconds=" << QString::number(ARun.Seconds, 'f', 2)
                        << "\tpairs=" << ARun.Pairs.size() << "\tpeak_mb=" << QString::number(ARun.PeakMb, 'f', 0)
                        << "\n";
}

void Release(TImageDataList &AList)
{
    for (const TImageDataPtr &d : AList)
        BreakFileLinks(d->File());
    AList.clear();
    AList.shrink_to_fit();
    malloc_trim(0);  // so that the next run's peak starts from what is in use
}

int MatchCommand(const QStringList &args)
{
    // Never the user's settings or log: everything lives in a fresh home.
    QTemporaryDir home;
    for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(var, (home.path() + "/" + var).toUtf8());
    const auto o = Parse(args);
    if (!o) {
        Err() << "usage: quillfen-bench match --synthetic N [--rotation] [--threads K] [--photos DIR] [--bases B] "
                 "[--compare-all-pairs]\n";
        return 2;
    }
    const int extra = o->Rotation ? 3 : 0;
    const int threads = o->Threads > 0 ? o->Threads : int(std::thread::hardware_concurrency());
    BuildBlurKernel(3);

    std::mt19937 rng(20261217);
    const std::vector<QImage> surfaces = BaseSurfaces(*o, rng);
    std::vector<std::vector<TSignMatrix>> bases(surfaces.size());
    {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                for (size_t b = size_t(t); b < surfaces.size(); b += size_t(threads))
                    bases[b] = Signature(surfaces[b], extra);
            });
        for (std::thread &w : workers)
            w.join();
    }

    auto scanner = std::make_shared<TBenchScanner>();
    TScanEngine &engine = ScanEngine();
    if (!engine.IsAvailableScanMode(smStandard))
        engine.AddScanner(smStandard, [scanner] { return scanner; });
    scanner->SetScannerDefaults();
    scanner->GetScannerSettings().EnableRotation = o->Rotation;
    MatchingThreadCount = threads;

    TRunResult reference;
    if (o->CompareAllPairs) {
        TImageDataList list = MakeList(*o, bases, extra, threads);
        reference = Run(*scanner, list, true);
        PrintRun("match-all-pairs", o->Count, reference);
        Release(list);
    }

    TImageDataList list = MakeList(*o, bases, extra, threads);
    size_t signatureBytes = 0;
    for (const TImageDataPtr &d : list)
        signatureBytes += sizeof(TImageData) + d->SignatureBytes();
    const TRunResult run = Run(*scanner, list, false);
    PrintRun("match", o->Count, run);
    QTextStream(stdout) << "match-cpu\tseconds=" << QString::number(run.CpuSeconds, 'f', 2) << "\n";

    // The index again, on its own, to tell its size.
    TMatchOptions options;
    options.Threshold = scanner->GetScannerSettings().SimilarityThreshold;
    options.MaxOrientation = extra;
    options.Threads = threads;
    const auto index = TSignatureIndex::Build(list, options, {});
    QTextStream(stdout) << "match-memory\tsignature_bytes=" << signatureBytes / size_t(o->Count)
                        << "\tindex_bytes=" << (index ? index->MemoryBytes() / size_t(o->Count) : 0) << "\n";
    Release(list);
    if (o->CompareAllPairs) {
        const bool same = reference.Pairs == run.Pairs;
        QTextStream(stdout) << "match-compare\tidentical=" << (same ? "yes" : "no") << "\n";
        return same ? 0 : 1;
    }
    return 0;
}

} // namespace

QF_BENCH_COMMAND("match", MatchCommand);
