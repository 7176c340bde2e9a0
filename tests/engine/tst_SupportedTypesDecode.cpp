// Every image type the program offers can be read: one real file per
// offered extension decodes at full size and reduced, as the analysis and
// the thumbnails decode it. The files were written by the tools at home
// with each format (data/types/make.sh); camera raw files are written here.
#include "engine/uImageTypes.h"
#include "foundation/Common.ImageDecoding.Jpeg2000.h"
#include "foundation/Common.ImageDecoding.h"
#include "support/QuadrantPicture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <libraw/libraw.h>

using namespace qftest::quadrants;

namespace {

QString TypesFolder() { return qftest::SourceDir() + QStringLiteral("/tests/engine/data/types/"); }


enum class TColours { Exact, Hues, Grey, None };

// The picture's size in the file and how closely its colours come back.
struct TSample {
    QString Path;
    QSize Size;
    TColours Colours = TColours::Exact;
};

TSample SampleFor(const QString &AExtension)
{
    const QString committed = TypesFolder() + QStringLiteral("sample.") + AExtension;
    // Camera raw types have no committed sample: a raw file is written for
    // each. A raw developer changes tones, so only hues are checked.
    if (!QFileInfo::exists(committed) && IsCodecAvailable(AExtension)) {
        const QString path = qftest::HomeDir() + QStringLiteral("/sample.") + AExtension;
        qftest::WriteFile(path, MinimalDng(UprightPicture(128, 64), 1));
        return {path, QSize(128, 64), TColours::Hues};
    }
    static const QStringList square = {"ico", "cur", "icns"};
    static const QStringList mono = {"pbm", "xbm", "wbmp"};
    TColours colours = TColours::Exact;
    if (mono.contains(AExtension))
        colours = TColours::None;
    else if (AExtension == QLatin1String("pgm"))
        colours = TColours::Grey;
    return {committed, square.contains(AExtension) ? QSize(32, 32) : QSize(64, 32), colours};
}

void VerifyGrey(const QImage &AImage)
{
    const int w = AImage.width(), h = AImage.height();
    const QPoint centres[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int i = 0; i < 4; ++i) {
        const QRgb c = AImage.pixel(centres[i]);
        // Rec. 709 luma, as the writing tool turned colour into grey.
        const QRgb q = kQuadrants[i];
        const int expected = qRound(0.2126 * qRed(q) + 0.7152 * qGreen(q) + 0.0722 * qBlue(q));
        QVERIFY2(qAbs(qRed(c) - expected) <= 12 && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c),
                 qPrintable(QStringLiteral("quadrant %1: got %2").arg(i).arg(c, 8, 16)));
    }
}

void VerifyColours(const QImage &AImage, TColours AColours)
{
    switch (AColours) {
    case TColours::Exact:
        VerifyQuadrants(AImage);
        break;
    case TColours::Hues:
        VerifyQuadrantHues(AImage);
        break;
    case TColours::Grey:
        VerifyGrey(AImage);
        break;
    case TColours::None:
        break;
    }
}

} // namespace

class TestSupportedTypesDecode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyOfferedTypeDecodes_data()
    {
        QTest::addColumn<QString>("extension");
        for (const TSupportedImageType &type : GetSupportedImageTypes())
            if (type.Supported())
                QTest::newRow(qPrintable(type.Extension)) << type.Extension;
    }
    void everyOfferedTypeDecodes()
    {
        QFETCH(QString, extension);
        const TSample sample = SampleFor(extension);
        QVERIFY2(QFileInfo::exists(sample.Path),
                 qPrintable(QStringLiteral("offered, but no sample file to show it decodes: ") + sample.Path));
        QVERIFY(IsSupportedImageFile(sample.Path));

        QImage full;
        QVERIFY2(DecodeImage(sample.Path, 0, 0, false, full), qPrintable(LastDecodeError().Reason));
        QCOMPARE(full.size(), sample.Size);
        QCOMPARE(full.format(), QImage::Format_ARGB32_Premultiplied);
        VerifyColours(full, sample.Colours);

        // As the analysis and the thumbnails ask: reduced while decoding.
        QImage reduced;
        QVERIFY2(DecodeImage(sample.Path, 16, 16, true, reduced), qPrintable(LastDecodeError().Reason));
        QCOMPARE(reduced.size(), sample.Size.scaled(16, 16, Qt::KeepAspectRatio));
        if (sample.Colours == TColours::Exact)
            VerifyQuadrants(reduced);
    }

    void offeredTypesOnThisSystem()
    {
        QStringList offered;
        for (const TSupportedImageType &type : GetSupportedImageTypes())
            offered << type.Extension;
        // JPEG 2000 is offered with the JPEG family and read by OpenJPEG.
        for (const char *ext : {"jp2", "j2k", "j2c", "jpc", "jpf"})
            QVERIFY2(offered.contains(QLatin1String(ext)), ext);
        // Sigma's raw format needs a part this LibRaw is built without;
        // offering it would count files as scanned that never decode.
        const bool x3f = (libraw_capabilities() & LIBRAW_CAPS_X3FTOOLS) != 0;
        QCOMPARE(offered.contains(QStringLiteral("x3f")), x3f);
        QCOMPARE(IsCodecAvailable(QStringLiteral("x3f")), x3f);
        // Qt reads only TGA 2.0 files without compression; the usual files
        // (ImageMagick's, run-length encoded ones) would never decode.
        QVERIFY(!offered.contains(QStringLiteral("tga")));
        // Every committed sample stands for an offered type, so the samples
        // and the list do not drift apart.
        for (const QString &file : QDir(TypesFolder()).entryList({QStringLiteral("sample.*")}, QDir::Files))
            QVERIFY2(offered.contains(QFileInfo(file).suffix()), qPrintable(file));
    }

    void jpeg2000DecodesWholeResolutionLevelsAway_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("needed");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("full size") << "sample.jp2" << QSize() << QSize(64, 32);
        QTest::newRow("half") << "sample.jp2" << QSize(32, 16) << QSize(32, 16);
        QTest::newRow("between levels: the larger one") << "sample.j2k" << QSize(20, 10) << QSize(32, 16);
        QTest::newRow("a quarter") << "sample.jpc" << QSize(16, 8) << QSize(16, 8);
        // Four resolution levels: three halvings at most.
        QTest::newRow("no further than the levels") << "sample.jp2" << QSize(1, 1) << QSize(8, 4);
    }
    void jpeg2000DecodesWholeResolutionLevelsAway()
    {
        QFETCH(QString, file);
        QFETCH(QSize, needed);
        QFETCH(QSize, decoded);
        const QString path = TypesFolder() + file;
        TJpeg2000Decode out;
        const auto need = [needed](QSize) { return needed; };
        QCOMPARE(DecodeJpeg2000(path, Jpeg2000KindOf(qftest::ReadFile(path).left(16)), need, 1 << 20, out),
                 TJpeg2000Result::Decoded);
        QCOMPARE(out.FullSize, QSize(64, 32));
        QCOMPARE(out.Image.size(), decoded);
        VerifyQuadrants(out.Image);
    }

    void jpeg2000Variants()
    {
        QImage grey;
        QVERIFY(DecodeImage(TypesFolder() + QStringLiteral("variant-grey16.jp2"), 0, 0, false, grey));
        QCOMPARE(grey.size(), QSize(64, 32));
        VerifyGrey(grey);

        QImage alpha;
        QVERIFY(DecodeImage(TypesFolder() + QStringLiteral("variant-alpha.jp2"), 0, 0, false, alpha));
        QCOMPARE(alpha.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(qAlpha(alpha.pixel(8, 8)), 255);
        QVERIFY(qAbs(qAlpha(alpha.pixel(56, 8)) - 128) <= 2);
        QVERIFY(Near(alpha.pixel(8, 8), kQuadrants[0]));
    }

    void jpeg2000FailuresSayWhy()
    {
        // A codestream cut after its header.
        const QString path = qftest::HomeDir() + QStringLiteral("/cut.j2k");
        qftest::WriteFile(path, qftest::ReadFile(TypesFolder() + QStringLiteral("sample.j2k")).left(120));
        QImage out;
        QVERIFY(!DecodeImage(path, 0, 0, false, out));
        QCOMPARE(LastDecodeError().Kind, TDecodeFailure::dfUnrecognized);
        QVERIFY(!LastDecodeError().Reason.isEmpty());
        QVERIFY(IsThreadSafeCodec(path));
    }
};

QF_TEST_GUI_MAIN(TestSupportedTypesDecode)
#include "tst_SupportedTypesDecode.moc"
