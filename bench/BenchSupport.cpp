/*
 * Gives benchmarks a private home, repeatable test pictures and memory figures that the Linux
 * kernel reports under /proc. The home has to be redirected before other code looks up a folder.
 * For the peak of one step, reset it, run the step, then read it; the figure covers the whole
 * process, other threads included.
 */
#include "BenchSupport.h"

#include "foundation/Common.AppLog.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdlib>
#include <utility>

void IsolateBenchEnvironment(const QString &root)
{
    const QByteArray base = QFile::encodeName(root);
    const std::pair<const char *, const char *> dirs[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_CACHE_HOME", "/.cache"},
    };
    for (const auto &[name, sub] : dirs) {
        const QByteArray value = base + sub;
        QDir().mkpath(QFile::decodeName(value));
        setenv(name, value.constData(), 1);
    }
    const QString logs = root + QStringLiteral("/logs");
    QDir().mkpath(logs);
    AppLog().Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), logs, 0, TLogLevel::All);
}

// Pictures this rich keep windows of unrelated pictures away from a
// fragment's hash.
QImage PhotoLikePicture(const QSize &size, quint32 seed)
{
    QImage img(size, QImage::Format_RGB32);
    // All randomness comes from this one generator, so adding, dropping or moving a draw changes
    // everything after it for the same seed.
    QRandomGenerator rng(seed);
    const int w = size.width(), h = size.height();
    const int base[3] = {int(rng.bounded(60, 200)), int(rng.bounded(60, 200)), int(rng.bounded(60, 200))};
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The ramp runs from 0 to 49 and the bases from 60 to 199, so channels stay between 36
            // (60 - 24) and 248 (199 + 49) without clamping.
            const int ramp = 50 * (x + y) / (w + h);
            row[x] = qRgb(base[0] + ramp, base[1] - ramp / 2, base[2] + ramp / 3);
        }
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 160; ++i) {
        const QColor colour(int(rng.bounded(256)), int(rng.bounded(256)), int(rng.bounded(256)));
        // Large shapes come first so that later, smaller ones stay visible on top. At a width of
        // 800 they are 160 to 480 wide, then about 67 to 200, then 25 to 75.
        const double scale = i < 15 ? 2.5 : i < 60 ? 6.0 : 16.0;
        const QRectF r(rng.bounded(w) - w / 10.0, rng.bounded(h) - h / 10.0,
                       w / (scale * 2) + rng.bounded(w / scale), h / (scale * 2) + rng.bounded(h / scale));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        if (i % 4 == 0) {
            p.drawRect(r);
        } else if (i % 4 == 3) {
            p.setPen(QPen(colour, 1 + rng.bounded(4)));
            p.drawLine(r.topLeft(), r.bottomRight());
        } else {
            p.drawEllipse(r);
        }
    }
    p.end();
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // One offset from -8 to 8 serves all three channels. qRgb keeps only the low eight
            // bits, so an unclamped 252 + 8 would wrap to 4.
            const int n = int(rng.bounded(17)) - 8;
            const QRgb c = row[x];
            row[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                          std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}


namespace {

// A "Vm...:" figure of /proc/self/status, in MB.
double StatusMb(const QByteArray &AField)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(AField))
            return line.mid(AField.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

} // namespace

double ResidentMb() { return StatusMb("VmRSS:"); }

double PeakResidentMb() { return StatusMb("VmHWM:"); }

void ResetPeakResident()
{
    // Writing 5 to clear_refs resets the peak to the resident size now.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // If the file cannot be opened, the old peak silently stays.
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}
