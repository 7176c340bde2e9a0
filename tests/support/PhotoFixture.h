#pragma once
// Generated photos on disk for scanner tests: pictures with soft colour
// areas, hard-edged shapes and sensor-like noise, written as JPEG or PNG,
// and recompressed copies of them.

#include "support/TestSupport.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <zlib.h>

namespace qftest {

inline QImage GeneratedPhoto(QSize size, quint32 seed)
{
    QRandomGenerator rng(seed);
    const int w = size.width(), h = size.height();
    QImage img(size, QImage::Format_RGB32);
    const int base[3] = {int(rng.bounded(60, 200)), int(rng.bounded(60, 200)), int(rng.bounded(60, 200))};
    const double gx = rng.bounded(2.0) - 1, gy = rng.bounded(2.0) - 1;
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int ramp = int(50 * (gx * x / w + gy * y / h));
            row[x] = qRgb(std::clamp(base[0] + ramp, 0, 255), std::clamp(base[1] - ramp, 0, 255),
                          std::clamp(base[2] + ramp / 2, 0, 255));
        }
    }
    // Detail at every scale, as photos have: large soft areas, objects,
    // small items and thin lines.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 90; ++i) {
        const QColor colour(int(rng.bounded(256)), int(rng.bounded(256)), int(rng.bounded(256)));
        const double scale = i < 10 ? 2.5 : i < 40 ? 6.0 : 16.0;
        const QRectF r(rng.bounded(w) - w / 10.0, rng.bounded(h) - h / 10.0,
                       w / (scale * 2) + rng.bounded(w / scale), h / (scale * 2) + rng.bounded(h / scale));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        switch (i % 4) {
        case 0:
            p.drawRect(r);
            break;
        case 1:
        case 2:
            p.drawEllipse(r);
            break;
        default:
            p.setPen(QPen(colour, 1 + rng.bounded(4)));
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
    }
    p.end();
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(17)) - 8;
            const QRgb c = row[x];
            row[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                          std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return img;
}

// Saves an image (format from the extension); fails the test on error.
inline QString SavePhoto(const QImage &img, const QString &path, int quality = 92)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, nullptr, quality))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A copy of an image file saved again at another JPEG quality.
inline QString Recompressed(const QString &from, const QString &to, int quality)
{
    QImage img(from);
    if (img.isNull())
        qFatal("cannot read %s", qPrintable(from));
    return SavePhoto(img, to, quality);
}

inline QByteArray PngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    QDataStream out(&chunk, QIODevice::WriteOnly);
    out << quint32(data.size());
    const QByteArray body = QByteArray(type, 4) + data;
    out.writeRawData(body.constData(), int(body.size()));
    out << quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
    return chunk;
}

// A valid PNG whose header claims width x height pixels of RGBA, with a few
// bytes of data: an image no decoder should allocate for.
inline QByteArray PngClaiming(quint32 width, quint32 height)
{
    QByteArray ihdr;
    QDataStream out(&ihdr, QIODevice::WriteOnly);
    out << width << height << quint8(8) << quint8(6) << quint8(0) << quint8(0) << quint8(0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) +
           PngChunk("IDAT", qCompress(QByteArray(64, 0)).mid(4)) + PngChunk("IEND", {});
}

} // namespace qftest
