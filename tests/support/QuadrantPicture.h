#pragma once
// A picture of four flat quadrants (red, green / blue, yellow) for decoder
// tests: stored as a file would store it under each EXIF orientation,
// written as a minimal camera raw file, and checked after decoding.

#include "support/TestSupport.h"

#include <QByteArray>
#include <QDataStream>
#include <QImage>
#include <QPoint>
#include <QtTest>

namespace qftest::quadrants {

// An upright picture of four flat quadrants: red, green / blue, yellow.
inline const QRgb kQuadrants[4] = {qRgb(220, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 220), qRgb(230, 220, 30)};

inline QImage UprightPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, kQuadrants[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)]);
    return img;
}

// Where the upright pixel (ux, uy) is kept in a file stored with EXIF
// orientation o (stored size sw x sh), written out from the standard's
// definitions rather than through any image transform.
inline QPoint StoredPosition(int o, int ux, int uy, int sw, int sh)
{
    switch (o) {
    case 2: return {sw - 1 - ux, uy};
    case 3: return {sw - 1 - ux, sh - 1 - uy};
    case 4: return {ux, sh - 1 - uy};
    case 5: return {uy, ux};
    case 6: return {uy, sh - 1 - ux};
    case 7: return {sw - 1 - uy, sh - 1 - ux};
    case 8: return {sw - 1 - uy, ux};
    default: return {ux, uy};
    }
}

inline QImage StoredPicture(const QImage &upright, int o)
{
    const bool swap = o >= 5;
    const int sw = swap ? upright.height() : upright.width();
    const int sh = swap ? upright.width() : upright.height();
    QImage stored(sw, sh, QImage::Format_RGB32);
    for (int uy = 0; uy < upright.height(); ++uy)
        for (int ux = 0; ux < upright.width(); ++ux)
            stored.setPixel(StoredPosition(o, ux, uy, sw, sh), upright.pixel(ux, uy));
    return stored;
}

inline bool Near(QRgb a, QRgb b, int tolerance = 40)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Checks the four quadrant centres of a decoded upright picture.
inline void VerifyQuadrants(const QImage &img)
{
    const int w = img.width(), h = img.height();
    const QPoint centres[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int i = 0; i < 4; ++i) {
        const QRgb got = img.pixel(centres[i]);
        QVERIFY2(Near(got, kQuadrants[i]), qPrintable(QStringLiteral("quadrant %1: got %2").arg(i).arg(got, 8, 16)));
    }
}

// A minimal uncompressed DNG (RGGB Bayer mosaic, 16 bits) of the upright
// quadrant picture stored with EXIF orientation o: enough sensor data for a
// raw developer to work from, with no embedded preview.
inline QByteArray MinimalDng(const QImage &upright, int o)
{
    const QImage stored = StoredPicture(upright, o);
    const int w = stored.width(), h = stored.height();
    QByteArray pixels;
    pixels.reserve(w * h * 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = stored.pixel(x, y);
            const int v = (y % 2 == 0) ? (x % 2 == 0 ? qRed(c) : qGreen(c)) : (x % 2 == 0 ? qGreen(c) : qBlue(c));
            const quint16 sample = quint16(v * 257);
            pixels.append(char(sample & 0xFF)).append(char(sample >> 8));
        }
    struct Entry {
        quint16 tag, type;
        quint32 count, value;
    };
    const QByteArray model("Quillfen Test\0", 14);
    // Layout: header (8), IFD, then model text, then pixel data.
    const int entries = 16;
    const quint32 ifdSize = 2 + entries * 12 + 4;
    const quint32 modelOffset = 8 + ifdSize;
    const quint32 dataOffset = modelOffset + quint32(model.size());
    const Entry table[entries] = {
        {254, 4, 1, 0},                                  // NewSubfileType: main image
        {256, 4, 1, quint32(w)},                         // ImageWidth
        {257, 4, 1, quint32(h)},                         // ImageLength
        {258, 3, 1, 16},                                 // BitsPerSample
        {259, 3, 1, 1},                                  // Compression: none
        {262, 3, 1, 32803},                              // Photometric: CFA
        {271, 2, 14, modelOffset},                       // Make
        {273, 4, 1, dataOffset},                         // StripOffsets
        {274, 3, 1, quint32(o)},                         // Orientation
        {277, 3, 1, 1},                                  // SamplesPerPixel
        {278, 4, 1, quint32(h)},                         // RowsPerStrip
        {279, 4, 1, quint32(pixels.size())},             // StripByteCounts
        {33421, 3, 2, 2u | (2u << 16)},                  // CFARepeatPatternDim 2 x 2
        {33422, 1, 4, 0u | (1u << 8) | (1u << 16) | (2u << 24)}, // CFAPattern RGGB
        {50706, 1, 4, 1u | (4u << 8)},                   // DNGVersion 1.4.0.0
        {50708, 2, 14, modelOffset},                     // UniqueCameraModel
    };
    QByteArray dng("II*\0", 4);
    QDataStream out(&dng, QIODevice::WriteOnly | QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(8) << quint16(entries);
    for (const Entry &e : table) {
        out << e.tag << e.type << e.count;
        if (e.type == 3 && e.count == 1)
            out << quint16(e.value) << quint16(0);
        else
            out << e.value;
    }
    out << quint32(0);
    out.writeRawData(model.constData(), int(model.size()));
    out.writeRawData(pixels.constData(), int(pixels.size()));
    return dng;
}

// Raw development changes tones (white balance, gamma), so only the
// dominant colour of each quadrant is checked.
inline void VerifyQuadrantHues(const QImage &img)
{
    const int w = img.width(), h = img.height();
    const QPoint centres[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    const QRgb c[4] = {img.pixel(centres[0]), img.pixel(centres[1]), img.pixel(centres[2]), img.pixel(centres[3])};
    QVERIFY2(qRed(c[0]) > qGreen(c[0]) + 40 && qRed(c[0]) > qBlue(c[0]) + 40, "red quadrant");
    QVERIFY2(qGreen(c[1]) > qRed(c[1]) + 40 && qGreen(c[1]) > qBlue(c[1]) + 40, "green quadrant");
    QVERIFY2(qBlue(c[2]) > qRed(c[2]) + 40 && qBlue(c[2]) > qGreen(c[2]) + 40, "blue quadrant");
    QVERIFY2(qRed(c[3]) > qBlue(c[3]) + 40 && qGreen(c[3]) > qBlue(c[3]) + 40, "yellow quadrant");
}

} // namespace qftest::quadrants
