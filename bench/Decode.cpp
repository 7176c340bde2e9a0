// quillfen-bench decode [--threads K] FOLDER
// Decodes every JPEG of FOLDER to the scan's analysis size through
// DecodeImage, then the same files with libjpeg-turbo alone at 1/8 scale on
// the same threads, and compares the rates:
//   decode<TAB>files=N<TAB>analysis_ips=X<TAB>raw_ips=Y<TAB>ratio=R
#include "BenchCommand.h"

#include "foundation/Common.ImageDecoding.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <memory>
#include <cstdio>
#include <thread>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int kAnalysisSize = 128;

struct TRawJpegError {
    jpeg_error_mgr Pub;
    jmp_buf Jump;
};

void RawJpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<TRawJpegError *>(cinfo->err)->Jump, 1); }

// The baseline: read the file, decode at 1/8 scale, nothing else.
bool RawDecodeEighth(const QString &path, std::unique_ptr<unsigned char[]> &pixels)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    jpeg_decompress_struct cinfo;
    TRawJpegError err;
    cinfo.err = jpeg_std_error(&err.Pub);
    err.Pub.error_exit = RawJpegErrorExit;
    if (setjmp(err.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data.constData()), (unsigned long)data.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    // Left uninitialised, as a decoder's own surface is.
    pixels.reset(new unsigned char[size_t(cinfo.output_width) * cinfo.output_height * 4]);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.get() + size_t(cinfo.output_scanline) * cinfo.output_width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Runs work(i) for every file index on `threads` threads; returns seconds.
template <typename Work> double RunParallel(int files, int threads, Work work)
{
    std::atomic<int> next{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i = next++; i < files; i = next++)
                work(i);
        });
    for (auto &t : pool)
        t.join();
    return double(timer.nsecsElapsed()) / 1e9;
}

int DecodeBench(const QStringList &args)
{
    QTextStream err(stderr);
    int threads = int(std::thread::hardware_concurrency());
    QString folder;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--threads") && i + 1 < args.size())
            threads = args[++i].toInt();
        else
            folder = args[i];
    }
    if (folder.isEmpty() || threads < 1) {
        err << "usage: quillfen-bench decode [--threads K] FOLDER\n";
        return 2;
    }
    const QDir dir(folder);
    QStringList files;
    for (const QString &name :
         dir.entryList({"*.jpg", "*.jpeg", "*.JPG", "*.JPEG"}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    if (files.isEmpty()) {
        err << "no JPEG files in " << folder << "\n";
        return 1;
    }
    const int n = int(files.size());

    // Warm the page cache so both passes read from memory alike, and let the
    // decoders' one-time set-up happen outside the timed passes.
    for (const QString &f : files) {
        QFile file(f);
        if (file.open(QIODevice::ReadOnly))
            file.readAll();
    }
    {
        QImage image;
        TExifDictionary exif;
        DecodeImage(files.first(), kAnalysisSize, kAnalysisSize, true, image, &exif);
    }

    // The passes alternate, in turn going first, and each keeps its best
    // round, so that load from other processes does not favour one of them.
    constexpr int kRounds = 7;
    std::atomic<int> analysisFailures{0}, rawFailures{0};
    auto analysisPass = [&] {
        return RunParallel(n, threads, [&](int i) {
            QImage image;
            TExifDictionary exif;
            if (!DecodeImage(files[i], kAnalysisSize, kAnalysisSize, true, image, &exif))
                ++analysisFailures;
        });
    };
    auto rawPass = [&] {
        return RunParallel(n, threads, [&](int i) {
            std::unique_ptr<unsigned char[]> pixels;
            if (!RawDecodeEighth(files[i], pixels))
                ++rawFailures;
        });
    };
    double analysisSecs = 0, rawSecs = 0;
    for (int round = 0; round < kRounds; ++round) {
        double a, r;
        if (round % 2 == 0) {
            a = analysisPass();
            r = rawPass();
        } else {
            r = rawPass();
            a = analysisPass();
        }
        analysisSecs = round == 0 ? a : std::min(analysisSecs, a);
        rawSecs = round == 0 ? r : std::min(rawSecs, r);
    }
    if (analysisFailures || rawFailures)
        err << "failures: analysis " << analysisFailures.load() << ", raw " << rawFailures.load() << "\n";

    const double analysisIps = n / analysisSecs;
    const double rawIps = n / rawSecs;
    QTextStream out(stdout);
    out << "decode\tfiles=" << n << "\tanalysis_ips=" << QString::number(analysisIps, 'f', 2)
        << "\traw_ips=" << QString::number(rawIps, 'f', 2)
        << "\tratio=" << QString::number(analysisIps / rawIps, 'f', 2) << "\n";
    return 0;
}

} // namespace

QF_BENCH_COMMAND("decode", DecodeBench);
