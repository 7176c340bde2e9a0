#pragma once
// JPEG 2000 through OpenJPEG, for Common.ImageDecoding (callers decode
// through DecodeImage). Any thread: every call has its own codec.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

enum class TJpeg2000Kind {
    None,       // not JPEG 2000 data
    File,       // a JP2 file (also JPX files that JP2 readers read)
    Codestream, // a bare codestream (.j2k, .j2c, .jpc)
};

// Tells from the first bytes of a file.
TJpeg2000Kind Jpeg2000KindOf(const QByteArray &AHead);

enum class TJpeg2000Result { Decoded, Unrecognized, TooLarge };

struct TJpeg2000Decode {
    QImage Image;    // ARGB32 (premultiplied when the image has alpha), stored orientation
    QSize FullSize;  // the whole image's size at full resolution
    QString Reason;  // why it failed, in the decoder's words
};

// The smallest image, in stored orientation, the caller needs from an
// image of the given full size.
using TJpeg2000NeededSize = std::function<QSize(QSize AFull)>;

// Decodes the file at the lowest resolution level that still covers what
// ANeeded asks for, the way JPEG is decoded reduced for analysis and
// thumbnails. AMaxPixels bounds the decoded image.
TJpeg2000Result DecodeJpeg2000(const QString &APath, TJpeg2000Kind AKind, const TJpeg2000NeededSize &ANeeded,
                               qint64 AMaxPixels, TJpeg2000Decode &AOut);
