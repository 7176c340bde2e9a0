/*
 * Runs the image decoder on pictures the tests produce themselves and checks size, pixel format,
 * colours, metadata texts and the reasons for failures. A test writes a file below the test home
 * directory through Tmp(), hands its path to DecodeImage and compares the result; the quadrant
 * helpers reveal a wrong turn or swapped colours. Many tests go through both values of the scaled
 * argument, which must agree in size and content. Damaged, oversized and missing files must give
 * false, and LastDecodeError() then describes the latest call.
 */
#include "foundation/Common.ImageDecoding.h"
#include "support/PhotoFixture.h"
#include "support/QuadrantPicture.h"
#include "support/RootObeysPermissions.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtConcurrent>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <cstdio>
#include <optional>
#include <unistd.h>
#include <jpeglib.h>
#include <zlib.h>

namespace {

using namespace qftest::quadrants;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// Edits the metadata of an existing picture file in place. Reading comes before the edit, since
// writeMetadata() stores what the image object holds and would otherwise drop tags already in the
// file. A failed QVERIFY marks the test as failed but returns only from this helper.
void WriteMetadata(const QString &path, const std::function<void(Exiv2::Image &)> &edit)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    QVERIFY(image.get());
    image->readMetadata();
    edit(*image);
    image->writeMetadata();
}

// For the bag and sequence types each read() appends one item, so several values become one list
// property. add() stores a copy, and the local value is freed on return.
void AddXmp(Exiv2::XmpData &xmp, const char *key, Exiv2::TypeId type, const std::vector<std::string> &values)
{
    auto value = Exiv2::Value::create(type);
    for (const auto &v : values)
        value->read(v);
    xmp.add(Exiv2::XmpKey(key), value.get());
}
#pragma GCC diagnostic pop

// Writes a flat grey JPEG row by row, so a huge one costs no huge buffer.
void WriteFlatJpeg(const QString &path, int width, int height)
{
    FILE *file = fopen(QFile::encodeName(path).constData(), "wb");
    QVERIFY(file);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // errors. The standard handler ends the whole process on a fatal error, so no return codes are
    // checked below.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on the input colour space and so come after it; the quality comes after
    // the defaults, which would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 50, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(width), 128);
    // The same row is passed again for each line while libjpeg advances next_scanline, so a 12000
    // x 9000 picture needs 12000 bytes here and not 108 million.
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.next_scanline < cinfo.image_height)
        jpeg_write_scanlines(&cinfo, rows, 1);
    // Finishing flushes the remaining output to the file, which libjpeg does not close itself, so
    // fclose has to come after it.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    fclose(file);
}

using qftest::PngClaiming;

QString Tmp(const QString &name) { return qftest::HomeDir() + QLatin1Char('/') + name; }

// Takes a joined metadata text apart again; a value that itself contained a comma and a space
// would come out as two items.
QStringList Items(const QString &joined) { return joined.split(QStringLiteral(", ")); }

} // namespace

class TestImageDecoding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Sets up the metadata library the way the application does before
        // the test writes its own fixtures with it.
        TExifDictionary none;
        ReadImageMetadata(Tmp("absent.jpg"), none);
    }

    void orientationTurnsUpright_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("scaled");
        // These are the eight EXIF orientations; from 5 on, width and height are swapped between
        // the stored and the upright picture.
        for (int o = 1; o <= 8; ++o) {
            QTest::addRow("orientation %d full", o) << o << false;
            QTest::addRow("orientation %d scaled", o) << o << true;
        }
    }

    void orientationTurnsUpright()
    {
        QFETCH(int, orientation);
        QFETCH(bool, scaled);
        const QImage upright = UprightPicture(64, 32);
        const QString path = Tmp(QStringLiteral("orient%1.jpg").arg(orientation));
        // The pixels are stored turned and the tag written below says how, so a decoder that
        // honours the tag arrives at the same upright 64 x 32 picture for every row.
        QVERIFY(StoredPicture(upright, orientation).save(path, "JPEG", 100));
        WriteMetadata(path, [&](Exiv2::Image &img) {
            img.exifData()["Exif.Image.Orientation"] = uint16_t(orientation);
        });

        QImage full;
        TExifDictionary exif;
        // A wanted size of 0 x 0 asks for the picture's own size.
        QVERIFY(DecodeImage(path, 0, 0, scaled, full, &exif));
        QCOMPARE(exif.value("Orientation"), QString::number(orientation));
        QCOMPARE(full.size(), QSize(64, 32));
        QCOMPARE(full.format(), QImage::Format_ARGB32_Premultiplied);
        VerifyQuadrants(full);

        // Fitted into a box: the upright picture fills the box's width.
        QImage fitted;
        QVERIFY(DecodeImage(path, 32, 32, scaled, fitted, nullptr));
        QCOMPARE(fitted.size(), QSize(32, 16));
        VerifyQuadrants(fitted);

        // A box the shape of the upright picture holds it whole.
        QImage boxed;
        // This box shows whether fitting uses the upright size. Orientation 6 is stored as 32 x
        // 64; fitted before turning it would shrink to 10 x 20 and end as 20 x 10, not 40 x 20.
        QVERIFY(DecodeImage(path, 40, 20, scaled, boxed, nullptr));
        QCOMPARE(boxed.size(), QSize(40, 20));
    }

    void fittedSizes_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<bool>("scaled");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("own size") << QSize(400, 300) << QSize(0, 0) << false << QSize(400, 300);
        // One zero side is enough to switch fitting off; the other side is then ignored.
        QTest::newRow("one side zero is own size") << QSize(400, 300) << QSize(128, 0) << true << QSize(400, 300);
        // The smaller of the two ratios decides: 128 / 400 is 0.32, and 300 * 0.32 gives 96.
        QTest::newRow("landscape into square") << QSize(400, 300) << QSize(128, 128) << false << QSize(128, 96);
        QTest::newRow("landscape into square scaled") << QSize(400, 300) << QSize(128, 128) << true << QSize(128, 96);
        QTest::newRow("portrait into square") << QSize(300, 400) << QSize(128, 128) << true << QSize(96, 128);
        // Fitting also enlarges: 128 / 40 is 3.2, and 30 * 3.2 gives 96.
        QTest::newRow("small image grows") << QSize(40, 30) << QSize(128, 128) << true << QSize(128, 96);
        QTest::newRow("1x1 own size") << QSize(1, 1) << QSize(0, 0) << true << QSize(1, 1);
        QTest::newRow("1x1 into box") << QSize(1, 1) << QSize(128, 128) << false << QSize(128, 128);
        // The height works out as 2 * 64 / 600, about 0.2, and has to be raised to 1 because an
        // image without rows would be null.
        QTest::newRow("sliver keeps a pixel") << QSize(600, 2) << QSize(64, 64) << true << QSize(64, 1);
    }

    void fittedSizes()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, wanted);
        QFETCH(bool, scaled);
        QFETCH(QSize, expected);
        // Both formats have to follow the same size rule; the format is passed to QVERIFY2 so that
        // a failure says which one broke it.
        for (const char *format : {"JPEG", "PNG"}) {
            const QString path = Tmp(QStringLiteral("size.%1").arg(QString::fromLatin1(format).toLower()));
            QVERIFY(UprightPicture(image.width(), image.height()).save(path, format));
            QImage out;
            QVERIFY2(DecodeImage(path, wanted.width(), wanted.height(), scaled, out), format);
            QCOMPARE(out.size(), expected);
        }
    }

    void formatsDecodeUpright_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("format");
        // The tests also save in these formats, so Qt's plugins for tiff and webp must be
        // installed; without them the row fails at save() and is not skipped.
        for (const char *f : {"png", "bmp", "tiff", "webp", "jpg"})
            QTest::newRow(f) << QString::fromLatin1(f) << QByteArray(f).toUpper();
    }

    void formatsDecodeUpright()
    {
        QFETCH(QString, suffix);
        QFETCH(QByteArray, format);
        const QString path = Tmp("picture." + suffix);
        QVERIFY(UprightPicture(96, 64).save(path, format.constData(), 100));
        for (bool scaled : {false, true}) {
            QImage out;
            QVERIFY(DecodeImage(path, 48, 48, scaled, out));
            QCOMPARE(out.size(), QSize(48, 32));
            QCOMPARE(out.format(), QImage::Format_ARGB32_Premultiplied);
            VerifyQuadrants(out);
        }
    }

    void cmykJpegDecodesInColour()
    {
        // Given a list of folders, findExecutable looks only there and ignores PATH, so another
        // program called convert elsewhere is not picked up.
        const QString convert = QStandardPaths::findExecutable("convert", {"/usr/bin"});
        if (convert.isEmpty())
            QSKIP("ImageMagick's convert is not installed");
        const QString png = Tmp("cmyk-source.png");
        const QString jpg = Tmp("cmyk.jpg");
        QVERIFY(UprightPicture(64, 64).save(png));
        QProcess proc;
        proc.start(convert, {png, "-colorspace", "CMYK", "-quality", "100", jpg});
        // This is false when the program did not start as well as when it ran longer than a
        // minute, so the exit code below belongs to a finished run.
        QVERIFY(proc.waitForFinished(60000));
        QCOMPARE(proc.exitCode(), 0);
        for (bool scaled : {false, true}) {
            QImage out;
            QVERIFY(DecodeImage(jpg, 32, 32, scaled, out));
            QCOMPARE(out.size(), QSize(32, 32));
            // Ink values read with the wrong polarity or taken as RGB would give other colours in
            // the quadrants, even though the size would be right.
            VerifyQuadrants(out);
        }
    }

    void pngAlphaIsPremultipliedBgra()
    {
        QImage src(8, 8, QImage::Format_ARGB32);
        // Half-transparent red makes premultiplying visible: 200 * 128 / 255 is about 100, so a
        // red of 200 in the result would mean straight alpha. The small tolerances below allow for
        // rounding.
        src.fill(qRgba(200, 0, 0, 128));
        const QString path = Tmp("alpha.png");
        QVERIFY(src.save(path));
        QImage out;
        QVERIFY(DecodeImage(path, 0, 0, false, out));
        QCOMPARE(out.format(), QImage::Format_ARGB32_Premultiplied);
        // Reading the pixel as one 32-bit number makes the shifts below independent of byte order;
        // on a little-endian machine the bytes lie in memory as B, G, R, A.
        const quint32 v = reinterpret_cast<const quint32 *>(out.constScanLine(4))[4];
        QVERIFY(qAbs(int(v >> 24) - 128) <= 1);          // alpha in bits 24-31
        QVERIFY(qAbs(int((v >> 16) & 0xFF) - 100) <= 2); // red, premultiplied
        QCOMPARE(int(v & 0xFF), 0);                      // blue in bits 0-7
    }

    void metadataTexts()
    {
        const QString path = Tmp("meta.jpg");
        QVERIFY(UprightPicture(32, 32).save(path, "JPEG", 90));
        WriteMetadata(path, [](Exiv2::Image &img) {
            auto &exif = img.exifData();
            // The trailing blank is deliberate: the decoder has to trim it, and the check below
            // expects "Quillcam" without it.
            exif["Exif.Image.Make"] = "Quillcam ";
            exif["Exif.Image.Model"] = "QC-1";
            exif["Exif.Image.Artist"] = "Ada";
            exif["Exif.Image.Orientation"] = uint16_t(1);
            exif["Exif.Photo.DateTimeOriginal"] = "2021:07:04 10:20:30";
            // The thumbnail's own orientation must not mix into the picture's.
            exif["Exif.Thumbnail.Orientation"] = uint16_t(3);
            auto &xmp = img.xmpData();
            // The "lang=x-default" prefix is Exiv2's notation for the language of the text and
            // must not turn up in the decoded title.
            AddXmp(xmp, "Xmp.dc.title", Exiv2::langAlt, {"lang=x-default Harbour"});
            AddXmp(xmp, "Xmp.dc.description", Exiv2::langAlt, {"lang=x-default Boats at dusk"});
            AddXmp(xmp, "Xmp.dc.creator", Exiv2::xmpSeq, {"Ada", "Bo"});
            AddXmp(xmp, "Xmp.dc.rights", Exiv2::langAlt, {"lang=x-default CC0"});
            AddXmp(xmp, "Xmp.dc.subject", Exiv2::xmpBag, {"sunset", "sea"});
            // Keywords are gathered from this property and from the subject above, so "sunset" and
            // "sea" arrive twice and only "sun" is added.
            AddXmp(xmp, "Xmp.MicrosoftPhoto.LastKeywordXMP", Exiv2::xmpBag, {"sunset", "sea", "sun"});
            // The orientation is now present in both EXIF and XMP; equal values must come out as a
            // single "1".
            xmp["Xmp.tiff.Orientation"] = "1";
        });
        QImage out;
        TExifDictionary exif;
        QVERIFY(DecodeImage(path, 16, 16, true, out, &exif));
        QCOMPARE(exif.value("Device make"), QStringLiteral("Quillcam"));
        QCOMPARE(exif.value("Device model"), QStringLiteral("QC-1"));
        QCOMPARE(exif.value("Artist"), QStringLiteral("Ada"));
        QCOMPARE(exif.value("Authors"), QStringLiteral("Ada, Bo"));
        QCOMPARE(exif.value("Copyright"), QStringLiteral("CC0"));
        QCOMPARE(exif.value("Capture time"), QStringLiteral("2021:07:04 10:20:30"));
        QCOMPARE(exif.value("Description"), QStringLiteral("Boats at dusk"));
        QCOMPARE(exif.value("Orientation"), QStringLiteral("1"));
        // Title gets its own text and the description's, each once.
        QStringList title = Items(exif.value("Title"));
        // Sorting keeps the order of the two texts out of the check; only their presence, once
        // each, matters.
        title.sort();
        QCOMPARE(title, QStringList({"Boats at dusk", "Harbour"}));
        // Repeats are whole values: "sun" is new although "sunset" holds it.
        QCOMPARE(exif.value("Keywords"), QStringLiteral("sunset, sea, sun"));
        QCOMPARE(out.size(), QSize(16, 16));
    }

    void metadataReadOnlyIntoEmptyDictionary()
    {
        const QString path = Tmp("meta2.jpg");
        QVERIFY(UprightPicture(16, 16).save(path, "JPEG"));
        WriteMetadata(path, [](Exiv2::Image &img) { img.exifData()["Exif.Image.Make"] = "Other"; });
        // One entry is enough to make the dictionary count as filled: the file's "Other" must
        // neither replace "Kept" nor be added next to it.
        TExifDictionary exif{{"Device make", "Kept"}};
        ReadImageMetadata(path, exif);
        QCOMPARE(exif.size(), 1);
        QCOMPARE(exif.value("Device make"), QStringLiteral("Kept"));
    }

    void brokenFilesFailCleanly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // A busy pattern compresses badly, so the picture data makes up much of the file and the
        // cuts below fall inside it.
        QImage noise(128, 128, QImage::Format_RGB32);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x * 7 + y * 53) % 256));
        QByteArray jpeg;
        {
            // The inner block ends the buffer's life before its bytes are used for the rows.
            QBuffer buf(&jpeg);
            buf.open(QIODevice::WriteOnly);
            noise.save(&buf, "JPEG", 95);
        }
        QByteArray png;
        {
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            noise.save(&buf, "PNG");
        }
        // Multiplying before dividing gives 60 percent in whole numbers; 6 / 10 alone would be 0.
        QTest::newRow("truncated jpeg") << "cut.jpg" << jpeg.left(jpeg.size() * 6 / 10);
        QTest::newRow("jpeg header only") << "head.jpg" << jpeg.left(200);
        QTest::newRow("truncated png") << "cut.png" << png.left(png.size() / 2);
        QTest::newRow("zero bytes") << "empty.jpg" << QByteArray();
        QTest::newRow("text named jpg") << "text.jpg" << QByteArray("just some words, not a picture\n");
        // "ftyp" at offset 4 and "heic" at offset 8 look like the start of a real HEIC file, so
        // recognition by signature succeeds and the failure has to come from the parsing after it.
        QTest::newRow("text named heic") << "text.heic" << QByteArray("....ftypheic but nothing else");
        // The length is spelled out because the text contains a zero byte, at which the
        // constructor would otherwise stop after three bytes. The first four bytes are the start
        // of a little-endian TIFF, on which many raw formats are built.
        QTest::newRow("text named raw") << "text.cr2" << QByteArray("II*\0garbage", 11);
    }

    void brokenFilesFailCleanly()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString path = Tmp(name);
        qftest::WriteFile(path, content);
        const QImage before(3, 3, QImage::Format_ARGB32_Premultiplied);
        for (bool scaled : {false, true}) {
            QImage out = before;
            TExifDictionary exif;
            QVERIFY(!DecodeImage(path, 128, 128, scaled, out, &exif));
            QVERIFY(!DecodeImage(path, 0, 0, scaled, out, nullptr));
        }
    }

    void corruptedFilesNeverCrash_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpeg") << QByteArray("JPEG");
        QTest::newRow("png") << QByteArray("PNG");
        QTest::newRow("tiff") << QByteArray("TIFF");
        QTest::newRow("webp") << QByteArray("WEBP");
    }

    void corruptedFilesNeverCrash()
    {
        QFETCH(QByteArray, format);
        QByteArray clean;
        {
            QBuffer buf(&clean);
            buf.open(QIODevice::WriteOnly);
            QVERIFY(UprightPicture(80, 60).save(&buf, format.constData()));
        }
        // The fixed seed gives the same damage on every run, so a round that fails can be
        // repeated.
        QRandomGenerator rng(1234);
        const QString path = Tmp("corrupt." + QString::fromLatin1(format).toLower());
        for (int round = 0; round < 40; ++round) {
            QByteArray bad = clean;
            // Round 0 damages one byte, round 7 eight, and round 8 starts again with one; the same
            // position may be hit twice.
            for (int i = 0; i < 1 + round % 8; ++i)
                bad[rng.bounded(qsizetype(2), bad.size())] = char(rng.bounded(256));
            qftest::WriteFile(path, bad);
            QImage out;
            TExifDictionary exif;
            // Either outcome is fine; the call itself must come back.
            if (DecodeImage(path, 32, 32, round % 2 == 0, out, &exif))
                QVERIFY(!out.isNull());
        }
    }

    void missingEndMarkerStillDecodes()
    {
        QByteArray jpeg;
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        UprightPicture(64, 64).save(&buf, "JPEG", 95);
        // Makes sure that the two bytes cut off below are exactly the end marker. All picture data
        // is still there, which is why this file has to decode while one cut earlier must not.
        QVERIFY(jpeg.endsWith("\xFF\xD9"));
        const QString path = Tmp("noeoi.jpg");
        qftest::WriteFile(path, jpeg.left(jpeg.size() - 2));
        QImage out;
        QVERIFY(DecodeImage(path, 0, 0, false, out));
        VerifyQuadrants(out);
    }

    void hundredMegapixelPhotoDecodes()
    {
        const QString path = Tmp("huge.jpg");
        WriteFlatJpeg(path, 12000, 9000); // 108 megapixels
        QImage small;
        QVERIFY(DecodeImage(path, 128, 128, true, small));
        // 128 / 12000 of 9000 rows gives 96.
        QCOMPARE(small.size(), QSize(128, 96));
        QImage full;
        // At four bytes per pixel this result alone takes 432 million bytes, so the test needs
        // that much free memory.
        QVERIFY(DecodeImage(path, 0, 0, false, full));
        QCOMPARE(full.size(), QSize(12000, 9000));
        // The tolerance allows for the lossy compression of the flat grey.
        QVERIFY(Near(full.pixel(6000, 4500), qRgb(128, 128, 128), 4));
        QFile::remove(path);
    }

    void decompressionBombsAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // A small JPEG whose frame header is patched to claim 60000 x 60000.
        QByteArray jpeg;
        {
            QBuffer buf(&jpeg);
            buf.open(QIODevice::WriteOnly);
            UprightPicture(16, 16).save(&buf, "JPEG");
        }
        // FF C0 opens the frame header. Two bytes of segment length and one of sample precision
        // follow the marker, which puts the height at offsets 5 and 6 and the width at 7 and 8,
        // high byte first.
        const qsizetype sof = jpeg.indexOf("\xFF\xC0");
        QVERIFY(sof > 0);
        jpeg[sof + 5] = char(0xEA); // height 0xEA60 = 60000
        jpeg[sof + 6] = char(0x60);
        jpeg[sof + 7] = char(0xEA); // width
        jpeg[sof + 8] = char(0x60);
        QTest::newRow("jpeg") << "bomb.jpg" << jpeg;
        QTest::newRow("png") << "bomb.png" << PngClaiming(30000, 30000);
    }

    // The files are tiny but claim 3600 and 900 megapixels, about 14.4 and 3.6 billion bytes once
    // decoded. With the 108 megapixel photo above accepted, the limit has to stay between 108 and
    // 900 megapixels.
    void decompressionBombsAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString path = Tmp(name);
        qftest::WriteFile(path, content);
        for (bool scaled : {false, true}) {
            QImage out;
            QVERIFY(!DecodeImage(path, 0, 0, scaled, out));
        }
    }

    // Why a decode failed, for the caller's log line.
    void failuresSayWhy_data()
    {
        // The name also chooses the fixture: the test compares it to decide what to write, and
        // names it does not know, as in the two missing rows, are left absent.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "nothing-here.jpg" << int(TDecodeFailure::dfMissing) << "No such file or directory";
        QTest::newRow("below a missing folder") << "none/x.jpg" << int(TDecodeFailure::dfMissing) << "No such file or directory";
        QTest::newRow("a folder") << "folder.jpg" << int(TDecodeFailure::dfUnreadable) << "Is a directory";
        QTest::newRow("no permission") << "locked.jpg" << int(TDecodeFailure::dfUnreadable) << "Permission denied";
        QTest::newRow("text") << "text.jpg" << int(TDecodeFailure::dfUnrecognized) << "";
        QTest::newRow("cut jpeg") << "cut.jpg" << int(TDecodeFailure::dfUnrecognized) << "";
        QTest::newRow("png bomb") << "bomb.png" << int(TDecodeFailure::dfTooLarge) << "30000 x 30000 pixels";
        QTest::newRow("jpeg bomb") << "bomb.jpg" << int(TDecodeFailure::dfTooLarge) << "60000 x 60000 pixels";
        QTest::newRow("fine") << "fine.jpg" << int(TDecodeFailure::dfNone) << "";
    }

    void failuresSayWhy()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, reason);
        const QString path = Tmp("why/" + name);
        QDir().mkpath(Tmp("why"));
        QByteArray jpeg;
        {
            QBuffer buf(&jpeg);
            buf.open(QIODevice::WriteOnly);
            UprightPicture(64, 48).save(&buf, "JPEG");
        }
        // Declared outside the branches because it has to stay alive until the decode below has
        // run. Root can read a file whatever its permission bits say, so without it the locked row
        // would not fail when the tests run as root.
        std::optional<qftest::TRootObeysPermissions> obey;
        if (name == "folder.jpg") {
            QDir().mkpath(path);
        } else if (name == "locked.jpg") {
            obey.emplace();
            QF_SKIP_UNLESS_PERMISSIONS_HOLD(*obey);
            qftest::WriteFile(path, jpeg);
            // With no permission bits set even the owner cannot open the file, which gives
            // "Permission denied".
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        } else if (name == "text.jpg") {
            qftest::WriteFile(path, "words, not a picture");
        } else if (name == "cut.jpg") {
            qftest::WriteFile(path, jpeg.left(jpeg.size() / 2));
        } else if (name == "bomb.png") {
            qftest::WriteFile(path, PngClaiming(30000, 30000));
        } else if (name == "bomb.jpg") {
            const qsizetype sof = jpeg.indexOf("\xFF\xC0");
            QVERIFY(sof > 0);
            jpeg[sof + 5] = jpeg[sof + 7] = char(0xEA); // 0xEA60 = 60000
            jpeg[sof + 6] = jpeg[sof + 8] = char(0x60);
            qftest::WriteFile(path, jpeg);
        } else if (name == "fine.jpg") {
            qftest::WriteFile(path, jpeg);
        }
        // A failure before must not linger into this call.
        QImage out;
        // Leaves a dfMissing error behind on purpose; if a successful call did not reset it, the
        // "fine" row would still report it.
        DecodeImage(Tmp("why/nothing-else.jpg"), 0, 0, false, out);
        QCOMPARE(DecodeImage(path, 0, 0, false, out), kind == int(TDecodeFailure::dfNone));
        const TDecodeError error = LastDecodeError();
        QCOMPARE(int(error.Kind), kind);
        // An empty expected text is contained in every reason, so for those rows this line demands
        // nothing.
        QVERIFY2(error.Reason.contains(reason), qPrintable(error.Reason));
        // Each kind of failure has to bring a text with it, except dfUnrecognized, which may leave
        // it empty.
        if (kind != int(TDecodeFailure::dfNone))
            QVERIFY(!error.Reason.isEmpty() || kind == int(TDecodeFailure::dfUnrecognized));
    }

    // A JPEG larger than the whole-file buffer is decoded from the file in
    // chunks, with the same result as a small one; here 39 MB of metadata
    // segments stand before the picture.
    void largeJpegIsReadInChunks_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("complete") << "complete" << true;
        QTest::newRow("without end marker") << "noeoi" << true;
        QTest::newRow("cut inside the image") << "cut" << false;
    }

    void largeJpegIsReadInChunks()
    {
        QFETCH(QString, shape);
        QFETCH(bool, decodes);
        QByteArray jpeg;
        {
            QBuffer buf(&jpeg);
            buf.open(QIODevice::WriteOnly);
            UprightPicture(320, 240).save(&buf, "JPEG", 90);
        }
        const QString small = Tmp("chunks-small.jpg");
        qftest::WriteFile(small, jpeg);
        QByteArray padding;
        // FF EF is an application segment, which decoders skip, and FF FF its length of 65535. The
        // length counts its own two bytes, so 65533 bytes of filling follow and a segment takes
        // 65537 bytes in all.
        const QByteArray segment = QByteArray("\xFF\xEF\xFF\xFF", 4) + QByteArray(65533, 'p');
        for (int i = 0; i < 600; ++i)
            padding += segment;
        // The padding goes in right after the two-byte start marker. The cut version below keeps
        // all of the padding and 60 percent of the rest, so it still exceeds the buffer and breaks
        // off in the original JPEG's part.
        QByteArray big = jpeg.left(2) + padding + jpeg.mid(2);
        if (shape == "noeoi")
            big.chop(2);
        else if (shape == "cut")
            big.truncate(2 + padding.size() + (jpeg.size() - 2) * 6 / 10);
        // 600 segments of 65537 bytes make 39322200, above the 33554432 of the whole-file buffer.
        // If the padding shrank below that, the file would take the ordinary path and chunked
        // reading would go untested.
        QVERIFY(big.size() > 32 * 1024 * 1024);
        const QString path = Tmp("chunks-" + shape + ".jpg");
        qftest::WriteFile(path, big);
        big.clear();

        for (const QSize size : {QSize(0, 0), QSize(64, 64)}) {
            QImage expected, actual;
            // The same picture without padding serves as the reference, so the comparison covers
            // every pixel and not just the size.
            QVERIFY(DecodeImage(small, size.width(), size.height(), true, expected));
            QCOMPARE(DecodeImage(path, size.width(), size.height(), true, actual), decodes);
            if (decodes)
                QCOMPARE(actual, expected);
            else
                QCOMPARE(int(LastDecodeError().Kind), int(TDecodeFailure::dfUnrecognized));
        }
        QFile::remove(path);
    }

    void missingFileOrFolderFails()
    {
        QImage out;
        QVERIFY(!DecodeImage(Tmp("nothing-here.jpg"), 0, 0, false, out));
        // A path that exists but is a folder has to fail just like one that does not exist.
        QVERIFY(!DecodeImage(qftest::HomeDir(), 0, 0, false, out));
    }

    void heicDecodesUpright()
    {
        const QString encoder = QStandardPaths::findExecutable("heif-enc");
        if (encoder.isEmpty())
            QSKIP("heif-enc (libheif-examples) is not installed");
        const QString png = Tmp("heic-source.png");
        const QString heic = Tmp("photo.heic");
        QVERIFY(UprightPicture(128, 64).save(png));
        QProcess enc;
        enc.start(encoder, {"-q", "95", "-o", heic, png});
        QVERIFY(enc.waitForFinished(60000));
        // The program can be installed without a working HEVC encoder, which says nothing about
        // the decoder under test, so this skips and does not fail.
        if (enc.exitCode() != 0 || !QFile::exists(heic))
            QSKIP("heif-enc could not encode here");
        for (bool scaled : {false, true}) {
            QImage out;
            TExifDictionary exif;
            QVERIFY(DecodeImage(heic, 64, 64, scaled, out, &exif));
            QCOMPARE(out.size(), QSize(64, 32));
            QCOMPARE(out.format(), QImage::Format_ARGB32_Premultiplied);
            VerifyQuadrants(out);
        }
    }

    void rawDecodesUpright_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("scaled");
        // These four are the plain rotations by 0, 180, 90 and 270 degrees; the mirrored
        // orientations are left to the JPEG test.
        for (int o : {1, 3, 6, 8})
            for (bool scaled : {false, true})
                QTest::addRow("orientation %d %s", o, scaled ? "scaled" : "full") << o << scaled;
    }

    void rawDecodesUpright()
    {
        QFETCH(int, orientation);
        QFETCH(bool, scaled);
        const QString path = Tmp(QStringLiteral("sensor%1.dng").arg(orientation));
        qftest::WriteFile(path, MinimalDng(UprightPicture(128, 64), orientation));
        QImage full;
        QVERIFY(DecodeImage(path, 0, 0, scaled, full));
        QCOMPARE(full.size(), QSize(128, 64));
        QCOMPARE(full.format(), QImage::Format_ARGB32_Premultiplied);
        // Developing sensor data shifts the exact colour values, so hues are compared here where
        // the other formats compare colours.
        VerifyQuadrantHues(full);
        QImage small;
        QVERIFY(DecodeImage(path, 32, 32, scaled, small));
        QCOMPARE(small.size(), QSize(32, 16));
        VerifyQuadrantHues(small);
    }

    void manyThreadsAtOnce()
    {
        QStringList files;
        for (int i = 0; i < 24; ++i) {
            // Every third file is a PNG, so both decoders run side by side. The widths differ from
            // file to file, so a result that ended up with the wrong file would show in its size.
            const QString path = Tmp(QStringLiteral("par%1.%2").arg(i).arg(i % 3 == 0 ? "png" : "jpg"));
            QVERIFY(UprightPicture(200 + i, 100).save(path));
            files << path;
        }
        files << Tmp("missing.jpg");
        // The results come back in the order of the files, whichever thread finishes first. The
        // checks wait until afterwards, since QVERIFY returns without a value and cannot be used
        // in a lambda that returns a QSize.
        const QList<QSize> sizes = QtConcurrent::blockingMapped(files, [](const QString &f) {
            QImage img;
            TExifDictionary exif;
            return DecodeImage(f, 64, 64, true, img, &exif) ? img.size() : QSize();
        });
        // The division drops the remainder: 203 pixels of width give 6400 / 203 = 31 rows, and 223
        // give 28.
        for (int i = 0; i < 24; ++i)
            QCOMPARE(sizes[i], QSize(64, 100 * 64 / (200 + i)));
        QVERIFY(!sizes.last().isValid());
    }

    void decoderCatalogue()
    {
        const QStringList platform = GetPlatformImageExtensions();
        for (const char *ext : {"jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff", "webp"})
            QVERIFY2(platform.contains(QLatin1String(ext)), ext);
        for (const QString &ext : platform)
            QCOMPARE(ext, ext.toLower());
        for (const char *ext : {"cr2", "cr3", "nef", "arw", "dng", "orf", "raf", "rw2"})
            QVERIFY2(IsCodecAvailable(QLatin1String(ext)), ext);
        QVERIFY(IsCodecAvailable("heic"));
        // Although png files decode, this is false: the function answers for the raw and HEIC
        // decoders, not for the extensions in the platform list above.
        QVERIFY(!IsCodecAvailable("png"));
        QVERIFY(!IsCodecAvailable("xyz"));
        // The answer depends on the extension alone, in either case of letters; no file has to
        // exist at these paths.
        QVERIFY(IsThreadSafeCodec("/a/b.JPG"));
        QVERIFY(IsThreadSafeCodec("/a/b.heic"));
        QVERIFY(!IsThreadSafeCodec("/a/b.xcf"));
    }

    void fileIconWithoutGuiLeavesBitmap()
    {
        QImage bitmap(16, 16, QImage::Format_ARGB32_Premultiplied);
        bitmap.fill(Qt::red);
        QVERIFY(!GetFileIcon(Tmp("x.png"), bitmap));
        // The bitmap passed in must survive the refusal, so a caller can fill it with a fallback
        // beforehand.
        QCOMPARE(bitmap.pixel(0, 0), QColor(Qt::red).rgb());
    }
};

QF_TEST_GUILESS_MAIN(TestImageDecoding)
#include "tst_ImageDecoding.moc"
