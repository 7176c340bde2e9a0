#pragma once
// The image file types the application scans: what the decoders read,
// widened by the related extensions of the JPEG family, each with a
// description for the settings window.

#include <QString>
#include <QStringList>
#include <QVector>

enum class TSupportedOS { pfAll, pfWin, pfMac };
enum class TFormatGroup { fgUnique, fgJpeg };

struct TSupportedImageType {
    QString Extension; // lower case, without the dot
    TSupportedOS OS = TSupportedOS::pfAll;
    TFormatGroup Group = TFormatGroup::fgUnique;
    QString Description;

    bool Supported() const { return OS == TSupportedOS::pfAll || OS == TSupportedOS::pfMac; }
};

using TSupportedImageTypes = QVector<TSupportedImageType>;

// One row of the built-in table of known image types.
struct TImageTypeRow {
    const char *Extension;
    TSupportedOS OS;
    TFormatGroup Group;
    const char *Description;
};

// The built-in table, in its fixed order (126 rows).
const QVector<TImageTypeRow> &ImageTypeTable();

// The sorted list of supported types, built once on first use and then
// shared read-only by every thread.
const TSupportedImageTypes &GetSupportedImageTypes();

QString GetTypeDescription(const QString &AExtension);
QStringList GetRelatedExtensions(const QString &AExtension);
bool IsSupportedImageFile(const QString &AFileName);
QString GetImageTypesFilter();
QString ExtensionFromTypeCaption(const QString &ACaption);

// Builds the supported-type list; start-up calls it on the main thread so
// that workers only ever read the finished list.
void RegisterImageTypeCodecs();

// The list as built from the given decoder extensions and codec test;
// GetSupportedImageTypes caches its result for the real decoders.
TSupportedImageTypes BuildSupportedImageTypes(const QStringList &APlatformExtensions,
                                              bool (*ACodecAvailable)(const QString &));
