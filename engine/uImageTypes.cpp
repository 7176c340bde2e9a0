/*
 * Decides which image file extensions the program accepts and gives each one a readable
 * description. A fixed table supplies descriptions and format groups, and the platform's own list
 * and a codec check settle which extensions enter the supported list. Extensions from both sources
 * are widened to their whole group, freed of duplicates, sorted and kept in a list that is built
 * on first use. The file name test and the dialog filter both read that shared list, so they agree
 * on what is supported. Extensions are handled here without their leading dot.
 */
#include "engine/uImageTypes.h"

#include "foundation/Common.ImageDecoding.h"
#include "foundation/uTranslationSupport.h"

#include <algorithm>

// Row order matters where an extension occurs twice, because the lookups below stop at the first
// match: "bay" is described as "Casio Raw Image File", and its second row does not reach the
// description. A new row with fgJpeg joins that family and is then offered whenever another member
// is; a format that stands alone needs fgUnique.
const QVector<TImageTypeRow> &ImageTypeTable()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // reference and pointers to rows. C++ guards the initialisation of a local static, so threads
    // that arrive together wait for one finished table.
    static const QVector<TImageTypeRow> table = {
    {"3fr", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Hasselblad RAW Image File"},
    {"ai", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Adobe Illustrator Artwork"},
    {"ani", TSupportedOS::pfWin, TFormatGroup::fgUnique, "Animated Cursor File"},
    {"apng", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Animated Portable Network Graphics"},
    {"ari", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Aja Raw Image Format"},
    {"arw", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Sony Alpha Raw Image File"},
    {"astc", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Adaptive Scalable Texture Compression"},
    {"avci", TSupportedOS::pfAll, TFormatGroup::fgUnique, "AV1 Video Codec Intermediate Format"},
    {"avcs", TSupportedOS::pfAll, TFormatGroup::fgUnique, "AV1 Video Codec Stream"},
    {"avif", TSupportedOS::pfAll, TFormatGroup::fgUnique, "AV1 Image Format"},
    {"avifs", TSupportedOS::pfAll, TFormatGroup::fgUnique, "AV1 Image File Format"},
    {"axr", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Adobe XML Raw Image Format"},
    {"bay", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Casio Raw Image File"},
    {"bay", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Kodak/Roper Bayer Picture Sequence"},
    {"bmp", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Bitmap Image Files"},
    {"bw", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Silicon Graphics Black & White Image"},
    {"cap", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Camera Profile Data Format"},
    {"cdr", TSupportedOS::pfAll, TFormatGroup::fgUnique, "CorelDRAW Image File"},
    {"cin", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Kodak Cineon Bitmap"},
    {"cpt", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Corel Photo-Paint Image"},
    {"cr2", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Canon Raw CIFF v2 Image File"},
    {"cr3", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Canon Raw CIFF v3 Image File"},
    {"crw", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Canon Raw CIFF Image File"},
    {"cur", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Windows Cursor"},
    {"dcm", TSupportedOS::pfAll, TFormatGroup::fgUnique, "DICOM Image File"},
    {"dcr", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Digital Camera Raw Image File"},
    {"dcs", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Digital Camera System Raw Format"},
    {"dcx", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Paintbrush Image File"},
    {"dds", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Windows DirectDraw Surface File"},
    {"dib", TSupportedOS::pfWin, TFormatGroup::fgUnique, "Windows DIB Image File"},
    {"dic", TSupportedOS::pfAll, TFormatGroup::fgUnique, "DICOM Image File"},
    {"dicom", TSupportedOS::pfAll, TFormatGroup::fgUnique, "DICOM Image File"},
    {"djvu", TSupportedOS::pfAll, TFormatGroup::fgUnique, "DjVu Image"},
    {"dng", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Digital NeGative Specification"},
    {"drf", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Digital Raw Format"},
    {"dxo", TSupportedOS::pfAll, TFormatGroup::fgUnique, "DxO Optics Pro RAW Image File"},
    {"eip", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Edit-In-Place Format"},
    {"emf", TSupportedOS::pfWin, TFormatGroup::fgUnique, "Windows Enhanced Metafile"},
    {"erf", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Epson Camera Raw Image File"},
    {"exif", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Exchangeable Image File Format"},
    {"exr", TSupportedOS::pfAll, TFormatGroup::fgUnique, "OpenEXR High Dynamic Range Image File"},
    {"fff", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Hasselblad Raw Image Format"},
    {"fits", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Flexible Image Transport System"},
    {"gif", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Graphics Interchange Format"},
    {"hdp", TSupportedOS::pfAll, TFormatGroup::fgUnique, "HD Photo format Image File"},
    {"heic", TSupportedOS::pfAll, TFormatGroup::fgUnique, "High Efficiency Image File Format"},
    {"heics", TSupportedOS::pfAll, TFormatGroup::fgUnique, "High Efficiency Image Coding Sequence"},
    {"heif", TSupportedOS::pfAll, TFormatGroup::fgUnique, "High Efficiency Image File Format"},
    {"heifs", TSupportedOS::pfAll, TFormatGroup::fgUnique, "High Efficiency Image File System"},
    {"hif", TSupportedOS::pfAll, TFormatGroup::fgUnique, "High Efficiency Image Format"},
    {"icns", TSupportedOS::pfMac, TFormatGroup::fgUnique, "Apple Icon Image"},
    {"ico", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Windows icon"},
    {"icon", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Icon File Format"},
    {"iff", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Interchange File Format"},
    {"iiq", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Imacon Raw Image Format"},
    {"j2c", TSupportedOS::pfAll, TFormatGroup::fgJpeg, "JPEG 2000 Core Image File"},
    {"j2k", TSupportedOS::pfAll, TFormatGroup::fgJpeg, "JPEG 2000 Core Image File"},
    {"jfif", TSupportedOS::pfAll, TFormatGroup::fgJpeg, "JPEG File Interchange Format"},
    {"jp2", TSupportedOS::pfAll, TFormatGroup::fgJpeg, "JPEG 2000 Core Image File"},
    {"jpc", TSupportedOS::pfAll, TFormatGroup::fgJpeg, "JPEG 2000 Core Image File"},
    {"jpe", TSupportedOS::pfAll, TFormatGroup::fgJpeg, "Joint Photographic Experts Group"},
    {"jpeg", TSupportedOS::pfAll, TFormatGroup::fgJpeg, "Joint Photographic Experts Group"},
    {"jpf", TSupportedOS::pfAll, TFormatGroup::fgJpeg, "JPEG 2000 Core Image File"},
    {"jpg", TSupportedOS::pfAll, TFormatGroup::fgJpeg, "Joint Photographic Experts Group"},
    {"jps", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Stereo JPEG Image File"},
    {"jxl", TSupportedOS::pfAll, TFormatGroup::fgUnique, "JPEG XL Image Format"},
    {"jxr", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Windows JPEG XR Image File"},
    {"k25", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Kodak Image Format"},
    {"kdc", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Kodak Camera RAW Image File"},
    {"ktx", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Khronos Texture Format"},
    {"mef", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Mamiya Camera RAW Image File"},
    {"mos", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Mamiya Raw Image Format"},
    {"mng", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Multiple-image Network Graphics"},
    {"mpo", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Multi-Picture Object Format"},
    {"mrw", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Sony (Minolta) Raw Image File"},
    {"nef", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Nikon Electronic Format Image File"},
    {"nrw", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Nikon Camera RAW Image File"},
    {"orf", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Olympus Raw Image File"},
    {"ori", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Orientation Data"},
    {"pbm", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Portable Bitmap Image File"},
    {"pct", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Macintosh PICT Image File"},
    {"pcd", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Kodak Photo CD Image"},
    {"pcx", TSupportedOS::pfAll, TFormatGroup::fgUnique, "PCExchange Image File"},
    {"pdd", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Photoshop Document"},
    {"pef", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Pentax Electronic Format Image File"},
    {"pgm", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Portable Graymap Image File"},
    {"pic", TSupportedOS::pfAll, TFormatGroup::fgUnique, "PIC Image File Format"},
    {"pict", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Apple QuickDraw Picture"},
    {"png", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Portable Network Graphics"},
    {"pnm", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Portable Any Map Image"},
    {"pns", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Stereo PNG Image File"},
    {"ppm", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Portable Pixmap Image File"},
    {"psb", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Photoshop Big Document Format"},
    {"psd", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Photoshop Document"},
    {"psp", TSupportedOS::pfAll, TFormatGroup::fgUnique, "PaintShop Pro Image"},
    {"ptx", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Pentax Camera RAW Image File"},
    {"pvr", TSupportedOS::pfAll, TFormatGroup::fgUnique, "PowerVR Texture Format"},
    {"pxn", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Pixel Network Format"},
    {"qtif", TSupportedOS::pfAll, TFormatGroup::fgUnique, "QuickTime Image File"},
    {"raf", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Fuji Raw Image File"},
    {"raw", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Camera Raw Image File"},
    {"rgb", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Silicon Graphics RGB Bitmap"},
    {"rle", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Windows Run-length encoding Image File"},
    {"rw2", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Panasonic RAW Image File"},
    {"rwl", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Leica Camera RAW Image File"},
    {"sgi", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Silicon Graphics Image File"},
    {"sid", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Multiresolution Seamless Image"},
    {"sr2", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Sony Digital Raw Image File"},
    {"srf", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Sony Raw Image File"},
    {"srw", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Samsung Camera Raw Image File"},
    {"svg", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Scalable Vector Graphics Image File"},
    {"svgz", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Compressed Scalable Vector Graphics"},
    {"tga", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Truevision Graphics Adapter"},
    {"tif", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Tagged Image File Format"},
    {"tiff", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Tagged Image File Format"},
    {"v2", TSupportedOS::pfAll, TFormatGroup::fgUnique, "DICOM Image File"},
    {"wbmp", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Wireless Bitmap Image"},
    {"wdp", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Windows Media Photo Image File"},
    {"webp", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Google Weppy Image File"},
    {"wmf", TSupportedOS::pfWin, TFormatGroup::fgUnique, "Windows Metafile"},
    {"wmp", TSupportedOS::pfWin, TFormatGroup::fgUnique, "Windows Media Photo"},
    {"x3f", TSupportedOS::pfAll, TFormatGroup::fgUnique, "Sigma Camera Raw Image File"},
    {"xcf", TSupportedOS::pfAll, TFormatGroup::fgUnique, "GIMP Image File"},
    {"xpm", TSupportedOS::pfAll, TFormatGroup::fgUnique, "X Pixmap Image"},
    {"xwd", TSupportedOS::pfAll, TFormatGroup::fgUnique, "X Window Dump Image"},
    {"yuv", TSupportedOS::pfAll, TFormatGroup::fgUnique, "YUV Encoded Image File"},
    };
    return table;
}

// Expects the extension without a dot and in the lower case of the table, since this comparison is
// exact. The table's text is returned as it stands, without passing through Translate.
QString GetTypeDescription(const QString &AExtension)
{
    for (const TImageTypeRow &row : ImageTypeTable())
        if (AExtension == QLatin1String(row.Extension))
            return QString::fromUtf8(row.Description);
    // An extension without a row still gets a usable text: "xyz" becomes "XYZ", a space and the
    // translated word for "file".
    return AExtension.toUpper() + QLatin1Char(' ') + Translate(QStringLiteral("file"));
}

// Returns the extension itself, in the caller's spelling, followed by the members of its group.
// The group's rows include the extension's own, so it appears twice: "jpg" gives "jpg" and then
// the nine fgJpeg rows from "j2c" to "jpg". A caller that needs distinct entries has to filter
// them, as BuildSupportedImageTypes does.
QStringList GetRelatedExtensions(const QString &AExtension)
{
    // Placed first so that an extension the table does not know is still returned rather than
    // lost.
    QStringList result{AExtension};
    const auto &table = ImageTypeTable();
    // Case is ignored, so "JPG" finds the same group as "jpg".
    const auto first = std::find_if(table.begin(), table.end(), [&](const TImageTypeRow &row) {
        return AExtension.compare(QLatin1String(row.Extension), Qt::CaseInsensitive) == 0;
    });
    // The end test must come first, as there is no row to read the group from otherwise. fgUnique
    // marks a format without relatives; without this exit, the loop below would treat the unique
    // formats as one big family, and "png" would bring in "psd" and "svg".
    if (first == table.end() || first->Group == TFormatGroup::fgUnique)
        return result;
    for (const TImageTypeRow &row : table)
        if (row.Group == first->Group)
            result << QString::fromLatin1(row.Extension);
    return result;
}

// Merges two sources: the extensions the platform reports and the table rows for which the codec
// check answers yes. Both go through the same widening, so one usable member brings in its whole
// group. A null ACodecAvailable is allowed and leaves the platform's list as the sole source.
TSupportedImageTypes BuildSupportedImageTypes(const QStringList &APlatformExtensions,
                                              bool (*ACodecAvailable)(const QString &))
{
    QStringList collected;
    // Keeps the first spelling of an extension and drops later ones that differ only in case. This
    // also removes the repeat that GetRelatedExtensions returns for grouped formats.
    auto add = [&](const QString &ext) {
        for (const QString &related : GetRelatedExtensions(ext))
            if (!collected.contains(related, Qt::CaseInsensitive))
                collected << related;
    };
    // The platform's extensions go in first, so their spelling wins: after "PNG" from here, the
    // table's "png" is skipped.
    for (const QString &ext : APlatformExtensions)
        add(ext);
    // The pointer is tested before each call, so with null the loop adds nothing.
    for (const TImageTypeRow &row : ImageTypeTable())
        if (ACodecAvailable && ACodecAvailable(QString::fromLatin1(row.Extension)))
            add(QString::fromLatin1(row.Extension));
    // No two entries are equal when case is ignored, so this comparison gives one definite order
    // and the result does not depend on std::sort being unstable.
    std::sort(collected.begin(), collected.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

    // Each entry is marked pfAll and fgUnique whatever its table row says. The groups have already
    // been expanded into separate entries, and whether a format is usable here was settled by the
    // two sources above. Code that needs the real group of "jpg" must therefore look in
    // ImageTypeTable, not in this list.
    TSupportedImageTypes result;
    result.reserve(collected.size());
    for (const QString &ext : collected)
        result.append({ext, TSupportedOS::pfAll, TFormatGroup::fgUnique, GetTypeDescription(ext)});
    return result;
}

// The list is computed on the first call and never refreshed, so a codec that becomes available
// afterwards does not appear in it. Later calls return the same object, which stays valid until
// the program ends.
const TSupportedImageTypes &GetSupportedImageTypes()
{
    static const TSupportedImageTypes cache =
        BuildSupportedImageTypes(GetPlatformImageExtensions(), &IsCodecAvailable);
    return cache;
}

// Judges by name alone; the file is neither opened nor checked for existence. Folders must be
// separated by forward slashes, as Qt writes paths.
bool IsSupportedImageFile(const QString &AFileName)
{
    // The extension is what follows the last dot of the name itself, not of
    // a folder in its path.
    const qsizetype slash = AFileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = AFileName.lastIndexOf(QLatin1Char('.'));
    // In "/a.b/file" the last slash is at 4 and the last dot at 2, so the dot belongs to the
    // folder and the name has no extension. A bare name has slash -1, which any dot found passes.
    if (dot < 0 || dot < slash)
        return false;
    // The dot stays in the text, so "photo.JPG" becomes ".jpg"; the loop puts a dot before each
    // list entry to match. Of "a.tar.gz" just ".gz" is compared.
    const QString ext = AFileName.mid(dot).toLower();
    for (const TSupportedImageType &type : GetSupportedImageTypes())
        if (type.Supported() && QLatin1Char('.') + type.Extension.toLower() == ext)
            return true;
    return false;
}

// Produces a caption, a bar and the patterns, such as "*.bmp;*.gif;". Each pattern ends in a
// semicolon, the last one included, and with no supported type the text ends at the bar.
QString GetImageTypesFilter()
{
    QString filter = Translate(QStringLiteral("All supported image types")) + QLatin1Char('|');
    for (const TSupportedImageType &type : GetSupportedImageTypes())
        if (type.Supported())
            filter += QStringLiteral("*.") + type.Extension + QLatin1Char(';');
    return filter;
}

// Takes the text between the last pair of brackets and strips each "*." from it: "Photo (raw)
// (*.nef)" gives "nef". A caption with several patterns keeps its separators, so "(*.jpg;*.jpeg)"
// gives "jpg;jpeg".
QString ExtensionFromTypeCaption(const QString &ACaption)
{
    const qsizetype close = ACaption.lastIndexOf(QLatin1Char(')'));
    const qsizetype open = ACaption.lastIndexOf(QLatin1Char('('));
    // Covers a missing bracket, reported as -1, and a reversed pair such as ")(", for which the
    // length computed below would be negative.
    if (close < 0 || open < 0 || open > close)
        return {};
    // For "A (*.b)" the brackets are at 2 and 6, so three characters from position 3 are taken,
    // "*.b", which leaves "b". Empty brackets give an empty string.
    return ACaption.mid(open + 1, close - open - 1).remove(QStringLiteral("*."));
}

// Repeated calls cost next to nothing, as the list already exists. Without this call the first
// user of the list would pay for building it.
void RegisterImageTypeCodecs()
{
    // Qt keeps no registry of file types for its dialogs to consult; what
    // remains is building the list once, before any worker reads it.
    GetSupportedImageTypes();
}
