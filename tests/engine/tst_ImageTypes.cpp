/*
 * Checks the lookups over a fixed table of image extensions and the list of supported types that
 * is built from this table and the available decoders. The list is tested twice: with decoder
 * names and a codec predicate supplied here, where the exact result can be stated, and as the
 * shared real list, where only certain members, the order and uniqueness are checked. Slots ending
 * in `_data` supply the rows on which Qt Test runs the slot of the same name without that ending.
 */
#include "engine/uImageTypes.h"
#include "support/TestSupport.h"

namespace {
// Both predicates replace the real codec query, so the built list doesn't depend on the machine.
// The comparison in RawCodec is case-sensitive.
bool NoCodec(const QString &) { return false; }
bool RawCodec(const QString &ext) { return ext == QLatin1String("cr2") || ext == QLatin1String("bay"); }

// Keeps the order of the list, because callers compare it with a sorted one.
QStringList Extensions(const TSupportedImageTypes &types)
{
    QStringList result;
    for (const auto &t : types)
        result << t.Extension;
    return result;
}

// Kept in sorted order: realListOffersTheDecodedTypes needs only membership, but the
// related-extension rows list the same nine in this order.
const QStringList kJpegFamily = {"j2c", "j2k", "jfif", "jp2", "jpc", "jpe", "jpeg", "jpf", "jpg"};
} // namespace

class TestImageTypes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableShape()
    {
        const auto &table = ImageTypeTable();
        // Adding or dropping a table row means changing this count, and the family count below if
        // the row is a JPEG one.
        QCOMPARE(table.size(), 126);
        QCOMPARE(QString::fromLatin1(table.first().Extension), QStringLiteral("3fr"));
        QCOMPARE(QString::fromLatin1(table.last().Extension), QStringLiteral("yuv"));
        int jpeg = 0;
        for (const auto &row : table)
            jpeg += row.Group == TFormatGroup::fgJpeg;
        QCOMPARE(jpeg, 9);
    }

    void descriptions_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("description");
        QTest::newRow("first of two rows") << "bay" << "Casio Raw Image File";
        QTest::newRow("plain") << "webp" << "Google Weppy Image File";
        // An extension that isn't found gets its upper-case form plus " file"; "JPG" below ends
        // there too, although the family has "jpg".
        QTest::newRow("unknown") << "xyz" << "XYZ file";
        QTest::newRow("case-sensitive lookup") << "JPG" << "JPG file";
    }

    void descriptions()
    {
        QFETCH(QString, extension);
        QFETCH(QString, description);
        QCOMPARE(GetTypeDescription(extension), description);
    }

    void relatedExtensions_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QStringList>("related");
        QTest::newRow("unique") << "png" << QStringList{"png"};
        QTest::newRow("unknown") << "xyz" << QStringList{"xyz"};
        // The queried extension comes first and the whole family follows, so "jpg" appears twice
        // among ten entries.
        QTest::newRow("jpeg family")
            << "jpg" << QStringList{"jpg", "j2c", "j2k", "jfif", "jp2", "jpc", "jpe", "jpeg", "jpf", "jpg"};
        // The family match ignores case, but the leading entry keeps the caller's spelling.
        QTest::newRow("family ignores case")
            << "JPEG" << QStringList{"JPEG", "j2c", "j2k", "jfif", "jp2", "jpc", "jpe", "jpeg", "jpf", "jpg"};
    }

    void relatedExtensions()
    {
        QFETCH(QString, extension);
        QFETCH(QStringList, related);
        QCOMPARE(GetRelatedExtensions(extension), related);
    }

    void listBuiltFromDecodersAndTable()
    {
        // "jpg" brings in all nine family members, "png" and "PNG" merge into one entry, and the
        // predicate adds "bay" and "cr2": 9 + 4 = 13 entries.
        const auto types = BuildSupportedImageTypes({"png", "jpg", "PNG", "xbm"}, &RawCodec);
        QStringList expected = kJpegFamily;
        expected << "bay" << "cr2" << "png" << "xbm";
        expected.sort(Qt::CaseInsensitive);
        QCOMPARE(Extensions(types), expected);
        for (const auto &t : types) {
            QCOMPARE(t.OS, TSupportedOS::pfAll);
            // Built entries carry fgUnique even for the JPEG family, unlike their table rows.
            QCOMPARE(t.Group, TFormatGroup::fgUnique);
            QCOMPARE(t.Description, GetTypeDescription(t.Extension));
        }
        // Table rows alone add nothing: a decoder or the predicate must vouch for them.
        QVERIFY(BuildSupportedImageTypes({}, &NoCodec).isEmpty());
    }

    void realListOffersTheDecodedTypes()
    {
        const QStringList exts = Extensions(GetSupportedImageTypes());
        for (const char *e : {"jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff", "webp", "heic", "cr2", "cr3",
                              "nef", "arw", "dng"})
            QVERIFY2(exts.contains(QLatin1String(e)), e);
        // Several family members may be decodable, yet expanding each must not repeat an entry.
        for (const QString &e : kJpegFamily)
            QCOMPARE(exts.count(e), 1);
        QStringList sorted = exts;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(exts, sorted);
        // Equal addresses show that both calls return the same list object.
        QCOMPARE(&GetSupportedImageTypes(), &GetSupportedImageTypes());
    }

    void supportedFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("supported");
        QTest::newRow("jpg") << "/p/a.jpg" << true;
        QTest::newRow("upper case") << "/p/A.JPG" << true;
        QTest::newRow("family member") << "/p/a.jfif" << true;
        QTest::newRow("raw") << "/p/a.CR2" << true;
        QTest::newRow("text") << "/p/a.txt" << false;
        // The name equals an extension but has no dot, so it doesn't count.
        QTest::newRow("no extension") << "/p/jpg" << false;
        QTest::newRow("dot in folder only") << "/p.jpg/readme" << false;
        QTest::newRow("trailing dot") << "/p/a." << false;
        QTest::newRow("extension inside name") << "/p/a.jpg.txt" << false;
    }

    void supportedFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, supported);
        QCOMPARE(IsSupportedImageFile(name), supported);
    }

    void filterText()
    {
        RegisterImageTypeCodecs();
        const QString filter = GetImageTypesFilter();
        QVERIFY(filter.startsWith(QStringLiteral("All supported image types|*.")));
        QVERIFY(filter.endsWith(QLatin1Char(';')));
        QVERIFY(filter.contains(QStringLiteral("|*.") + GetSupportedImageTypes().first().Extension + ";"));
        // One mask per type: two types would give "|*.bmp;*.png;", with two "*.".
        QCOMPARE(filter.count(QStringLiteral("*.")), GetSupportedImageTypes().size());
        QVERIFY(filter.contains(QStringLiteral(";*.png;")));
    }

    void extensionFromCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("extension");
        QTest::newRow("settings caption") << "Portable Network Graphics (*.png)" << "png";
        QTest::newRow("no parentheses") << "Portable Network Graphics" << "";
        QTest::newRow("reversed") << "odd ) caption (*.png" << "";
        QTest::newRow("last pair wins") << "Name (x) (*.tif)" << "tif";
        // Each "*." is dropped and the rest joined, so several masks run together without a
        // separator.
        QTest::newRow("several masks") << "Pictures (*.jpg*.jpeg)" << "jpgjpeg";
    }

    void extensionFromCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, extension);
        QCOMPARE(ExtensionFromTypeCaption(caption), extension);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a source file.
QF_TEST_GUILESS_MAIN(TestImageTypes)
#include "tst_ImageTypes.moc"
