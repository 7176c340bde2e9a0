#pragma once
// Fixtures for matching and grouping tests: files with a pixel size, smooth
// random surfaces and their variants (noise, shifts, crops, turns), and
// signatures computed from them by the scanner's own processing.

#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "support/FakeScanner.h"

#include <QPainter>

#include <cmath>
#include <map>
#include <random>

namespace qftest {

class TSizedFile : public TTestFile {
public:
    TSizedFile(const QString &name, QSize size = {}, qint64 bytes = 0) : TTestFile(name), FPixels(size)
    {
        SetFileSize(bytes);
    }
    QSize GetImageSize() override { return FPixels; }
    void PrepareForMatching() override
    {
        ++Prepared;
        if (OnPrepare)
            OnPrepare();
    }
    int Prepared = 0;
    std::function<void()> OnPrepare;

private:
    QSize FPixels;
};

inline std::shared_ptr<TSizedFile> MakeFile(const QString &name, bool master = false, QSize size = {},
                                            qint64 bytes = 0)
{
    auto f = std::make_shared<TSizedFile>(name, size, bytes);
    f->SetMaster(master);
    return f;
}

// A smooth random picture: a gradient and a few soft blobs of colour.
inline QImage RandomSurface(std::mt19937 &rng, int size)
{
    std::uniform_real_distribution<double> u(0, 1);
    struct Blob {
        double x, y, r, c[3];
    };
    std::vector<Blob> blobs(4 + size_t(rng() % 5));
    for (Blob &b : blobs)
        b = {u(rng) * size, u(rng) * size, (0.1 + 0.4 * u(rng)) * size, {u(rng) * 400 - 200, u(rng) * 400 - 200, u(rng) * 400 - 200}};
    const double gx = u(rng) * 2 - 1, gy = u(rng) * 2 - 1, base = 60 + 120 * u(rng);
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = base + 60 * (gx * x + gy * y) / size;
            for (const Blob &b : blobs) {
                const double d2 = ((x - b.x) * (x - b.x) + (y - b.y) * (y - b.y)) / (b.r * b.r);
                const double w = std::exp(-d2);
                for (int k = 0; k < 3; ++k)
                    c[k] += w * b.c[k];
            }
            auto ch = [](double v) { return uint32_t(std::clamp(v, 0.0, 255.0)); };
            img.setPixel(x, y, 0xFF000000u | ch(c[0]) << 16 | ch(c[1]) << 8 | ch(c[2]));
        }
    return img;
}

// A related picture: what copies of a photo go through.
inline QImage Variant(const QImage &src, int kind, std::mt19937 &rng)
{
    const int n = src.width();
    QImage out = src.copy();
    switch (kind % 6) {
    case 0: { // noise
        std::uniform_int_distribution<int> d(-12, 12);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const QRgb p = src.pixel(x, y);
                auto ch = [&](int v) { return std::clamp(v + d(rng), 0, 255); };
                out.setPixel(x, y, qRgb(ch(qRed(p)), ch(qGreen(p)), ch(qBlue(p))));
            }
        break;
    }
    case 1: { // brighter
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const QRgb p = src.pixel(x, y);
                out.setPixel(x, y, qRgb(std::min(qRed(p) + 20, 255), std::min(qGreen(p) + 20, 255),
                                        std::min(qBlue(p) + 20, 255)));
            }
        break;
    }
    case 2: { // shifted by a few pixels
        const int dx = 1 + int(rng() % 3), dy = int(rng() % 3);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                out.setPixel(x, y, src.pixel(std::min(x + dx, n - 1), std::min(y + dy, n - 1)));
        break;
    }
    case 3: // cropped and scaled back
        out = src.copy(n / 16, n / 16, n - n / 8, n - n / 8)
                  .scaled(n, n, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        break;
    case 4: // turned by 90 degrees
        out = src.transformed(QTransform().rotate(90)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        break;
    case 5: // mirrored
        out = src.mirrored(true, false);
        break;
    }
    return out;
}

// The scanner behind the program's engine in these tests: it "loads" the
// surfaces the test registered under each file name.
struct TSurfaceScanner {
    std::shared_ptr<TFakeScanner> Scanner = std::make_shared<TFakeScanner>();
    std::map<QString, QImage> Surfaces;

    TSurfaceScanner()
    {
        TScanEngine &engine = ScanEngine();
        for (TScanMode mode : {smStandard, smFolderComparison})
            if (!engine.IsAvailableScanMode(mode))
                engine.AddScanner(mode, [s = Scanner] { return s; });
        // Also where the tests call the scanner themselves.
        Scanner->SetHost(&engine);
        Scanner->SetScannerDefaults();
        Scanner->Loader = [this](const IFilePtr &file, QImage &surface) {
            auto found = Surfaces.find(file->GetFileName());
            if (found == Surfaces.end())
                return false;
            surface = found->second;
            return true;
        };
    }
    TScanSettings &Settings() { return Scanner->GetScannerSettings(); }
};

// The signature of one file, kept apart from any file object so that each
// run can start from fresh files: its sign matrices, one per orientation,
// and the coefficient count its lists keep.
struct TSignatureCopy {
    QString Name;
    bool Master = false;
    std::vector<TSignMatrix> Matrices;
    int Coefficients = 200;
};

inline TImageDataList FreshList(const std::vector<TSignatureCopy> &sigs)
{
    TImageDataList list;
    for (const TSignatureCopy &s : sigs) {
        auto data = std::make_unique<TImageData>(MakeFile(s.Name, s.Master));
        if (!s.Matrices.empty())
            data->SetSignature(s.Matrices, s.Coefficients);
        list.push_back(std::move(data));
    }
    return list;
}

// Processes every registered surface with the scanner's own processing.
inline std::vector<TSignatureCopy> Process(TSurfaceScanner &fx, const std::vector<std::pair<QString, bool>> &files)
{
    std::vector<TSignatureCopy> out;
    for (const auto &[name, master] : files) {
        TImageData data(MakeFile(name, master));
        if (!fx.Scanner->ProcessImage(data))
            qFatal("processing failed");
        TSignatureCopy copy{name, master, {}, ScanEngine().CoefficientCount()};
        for (int o = 0; o < data.OrientationCount(); ++o)
            copy.Matrices.push_back(data.GetWaveletMatrix(o));
        out.push_back(std::move(copy));
    }
    return out;
}

// What matching left in the maps: per file, its similar images in order.
inline QStringList MapsText(const TImageDataList &list)
{
    QStringList lines;
    for (const TImageDataPtr &d : list) {
        QString line = d->File()->GetFileName() + QLatin1Char(':');
        for (const auto &[file, value] : d->File()->GetSimilarImages())
            line += QLatin1Char(' ') + file->GetFileName() + QLatin1Char('=') + QString::number(value);
        lines << line;
    }
    return lines;
}

inline int PairCount(const TImageDataList &list)
{
    int n = 0;
    for (const TImageDataPtr &d : list)
        n += d->File()->GetSimilarImages().Count();
    return n / 2;
}

} // namespace qftest
