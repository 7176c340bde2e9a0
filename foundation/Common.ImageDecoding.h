#pragma once
// Image decoding and metadata: the one way every part of the application
// turns an image file into pixels. Results are always upright (EXIF
// orientation applied) and come as premultiplied 32-bit pixels
// (QImage::Format_ARGB32_Premultiplied: blue in bits 0-7, alpha in 24-31).
//
// JPEG is decoded by libjpeg-turbo directly (DCT-domain scaling when a
// reduced image is asked for), JPEG 2000 by OpenJPEG (whole resolution
// levels skipped when a reduced image is asked for), HEIC/HEIF/AVIF by
// libheif, camera RAW by LibRaw, everything else by Qt's image plugins.
// Metadata texts come from exiv2.

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

// Metadata texts of one file by entry name ("Device make", "Orientation" ...).
using TExifDictionary = QMap<QString, QString>;

enum class TExifImageOrientation {
    toUndefined = 0,
    toTopLeft,
    toTopRight,
    toBottomRight,
    toBottomLeft,
    toLeftTop,
    toRightTop,
    toRightBottom,
    toLeftBottom
};

// Decodes AFileName into ATarget, fitted into AWidth x AHeight keeping the
// aspect ratio (0 x 0: the image's own size). AScaled lets the decoder
// produce the reduced image directly, which is much faster for JPEG and RAW.
// AExif, when given and still empty, receives the metadata texts.
// Returns false for missing, unreadable or undecodable files; never throws.
bool DecodeImage(const QString &AFileName, int AWidth, int AHeight, bool AScaled, QImage &ATarget,
                 TExifDictionary *AExif = nullptr);

// Why the calling thread's last DecodeImage gave false, so that the caller
// can tell the user something to act on. Every DecodeImage call replaces it.
enum class TDecodeFailure {
    dfNone,         // the last decode worked (or none has run)
    dfMissing,      // no file at the path (it vanished)
    dfUnreadable,   // the file cannot be opened or read
    dfTooLarge,     // the image exceeds the decoding limit
    dfUnrecognized, // no decoder reads the data, or it is damaged
};
struct TDecodeError {
    TDecodeFailure Kind = TDecodeFailure::dfNone;
    QString Reason; // the system's or the decoder's words; empty for dfNone
};
TDecodeError LastDecodeError();
void ClearLastDecodeError();

// The loader behind DecodeImage.
bool LoadImageFile(const QString &APath, bool AScaled, QImage &ATarget, TExifDictionary *AExif, int AWidth,
                   int AHeight);

// Fills AExif with the metadata texts of the file when AExif is still empty.
void ReadImageMetadata(const QString &APath, TExifDictionary &AExif);

// Turns a surface stored with EXIF orientation AOrientation upright.
void ApplyExifOrientation(QImage &ASurface, int AOrientation);

// False for decoders whose thread safety is not known; DecodeImage
// serialises those.
bool IsThreadSafeCodec(const QString &AFileName);

// True when a decoder beyond Qt's image plugins reads the extension
// (lower case, without dot): JPEG 2000, libheif types and camera RAW.
bool IsCodecAvailable(const QString &AExtension);

// The extensions (lower case, without dot) Qt's image plugins read.
QStringList GetPlatformImageExtensions();

// Draws the desktop's icon for the file's type into ABitmap (square, side =
// the larger of ABitmap's width and height). False leaves ABitmap unchanged.
bool GetFileIcon(const QString &AFileName, QImage &ABitmap);

// Largest decoded image accepted, in megabytes of 32-bit pixels. Bounds the
// memory a hostile file can claim while leaving room for 100+ MP photos.
constexpr int QF_DECODE_ALLOCATION_LIMIT_MB = 1024;
