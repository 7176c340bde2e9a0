// The pictures of the windows: every listed picture is in the resources and
// draws, the names the windows load exist, each theme gets the variant that
// reads on its background, and loading works by name from any thread.
#include "foundation/Common.AppLog.h"
#include "foundation/uControlUtils.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uControlUtils.h"
#include "support/Contrast.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/ThemePictures.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThreadPool>


namespace {

// The names in resources/pictures/pictures.txt, in file order.
QStringList ListedPictures()
{
    // Read from the source tree and not from the resources, so that a picture that is listed but
    // was not built in is noticed.
    QFile file(qftest::SourceDir() + QStringLiteral("/resources/pictures/pictures.txt"));
    // An unreadable list gives no names; everyListedPictureDraws_data turns that into a failure by
    // asking for more than 40.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList names;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Takes the text up to the first blank or tab and ignores the rest of the line. The line
        // is trimmed before, so this first field is never empty.
        names << line.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
    }
    return names;
}

// The average colour of the pixels a picture actually paints.
QColor InkColour(const QImage &AImage)
{
    // Each pixel counts by its opacity, so soft edges weigh less than solid areas. One opaque red
    // pixel and one half-transparent blue one give red 1/1.5 = 0.67 and blue 0.5/1.5 = 0.33. A
    // picture that paints nothing has no weight and gives an invalid colour instead of a division
    // by zero.
    double r = 0, g = 0, b = 0, weight = 0;
    const QImage image = AImage.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.redF() * c.alphaF();
            g += c.greenF() * c.alphaF();
            b += c.blueF() * c.alphaF();
            weight += c.alphaF();
        }
    return weight > 0 ? QColor::fromRgbF(float(r / weight), float(g / weight), float(b / weight)) : QColor();
}

// Counts a pixel as painted at any opacity above zero, however faint. The callers use it to tell a
// drawing from a blank picture.
int PaintedPixels(const QImage &AImage)
{
    int n = 0;
    const QImage image = AImage.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return n;
}

} // namespace

class TAppPicturesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Capture has to run before the first test sets its mark in the log.
    void initTestCase() { FLog.Start(qftest::HomeDir() + QStringLiteral("/logs")); }

    void everyListedPictureDraws_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names = ListedPictures();
        // Without this an empty list would produce no rows to check.
        QVERIFY2(names.size() > 40, "resources/pictures/pictures.txt was not read");
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyListedPictureDraws()
    {
        QFETCH(QString, name);
        // Only lines logged after the mark belong to this picture, and one that draws well must
        // log nothing.
        FLog.Mark();
        QImage image;
        QVERIFY(TBitmapSurfaceHelper::LoadFromResource(image, name));
        QVERIFY(!image.isNull());
        // The share of painted pixels asked for below is 2 percent: a picture of 96 by 80 needs
        // more than 153.
        QVERIFY2(image.width() >= 16 && image.height() >= 16, qPrintable(name));
        // A drawing that fails half way leaves a blank picture.
        QVERIFY2(PaintedPixels(image) > image.width() * image.height() / 50, qPrintable(name));
        QVERIFY2(FLog.Lines().isEmpty(), qPrintable(FLog.Lines().join(u'\n')));
    }

    // The names the windows and dialogs load. Renaming one breaks a caller
    // silently (it gets an empty picture), so they are pinned here.
    void namesTheWindowsLoadExist_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name :
             {"Search_w", "Search_b", "Move_w", "Move_b", "Link_w", "Link_b", "Trash_w", "Trash_b", "Undo_w",
              "Undo_b", "Settings_w", "Settings_b", "Progress_b", "Progress_w", "AddFolder_b", "AddFolder_w",
              "DropFolder_b", "DropFolder_w", "DropImage", "DropImageDk", "SimilarityProgress_b",
              "SimilarityProgress_w", "PreviewUnavailable", "Busy", "Device", "Folder", "AboutDark", "AboutLight",
              "Close_Wh", "Close_Dk", "Warning", "Error", "Info", "Confirm", "AppIcon", "ImportScan_w",
              "ImportScan_b", "FilterEdit_w", "FilterEdit_b", "Plus", "RemoveFolder", "ClearList", "SelectWhole",
              "ResetSelection", "Swap", "OperMove", "OperDelete", "OperShow", "CheckMark", "Recycle",
              "DeletePermanently"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void namesTheWindowsLoadExist()
    {
        QFETCH(QString, name);
        // The lookup ignores case but this comparison does not, so a name that differs from the
        // resource only in its capitals fails too. A missing picture has an empty path and fails
        // as well. Drawing is left to everyListedPictureDraws.
        QVERIFY2(ResourcePathOf(name).endsWith(name + QStringLiteral(".svg")), qPrintable(ResourcePathOf(name)));
    }

    // Each theme's variant must stand out from the background it is drawn
    // on (3:1, the contrast asked of graphics), whatever its suffix says:
    // "Progress_b" is the dark theme's.
    void eachVariantReadsOnItsThemesBackground_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("background");
        // Colors(true) is the dark theme, Colors(false) the light one.
        const TThemeColors &d = TAppTheme::Colors(true);
        const TThemeColors &l = TAppTheme::Colors(false);
        // Where each kind of picture is drawn.
        auto background = [](const QString &AName, const TThemeColors &ATheme) {
            // The first match decides: AddFolder_b is judged on the list area, Close_Wh on the
            // dialog caption, Trash_b on a toolbar button, and a name that fits none, such as
            // Progress_b, on the window.
            if (AName.startsWith(QLatin1String("Add")) || AName.startsWith(QLatin1String("Drop")))
                return ATheme.ListAreaFill;
            if (AName.startsWith(QLatin1String("Close")))
                return ATheme.DialogCaption;
            // The underscore is part of the pattern, so only the toolbar names with a theme suffix
            // match.
            if (AName.contains(QRegularExpression(QStringLiteral("^(Search|Move|Link|Trash|Undo|Settings)_"))))
                return ATheme.ToolbarButton;
            return ATheme.Window;
        };
        // The first name of each pair is the dark theme's. This order, not the suffix, decides
        // which background a picture gets.
        for (const auto &[dark, light] : qftest::ThemePicturePairs()) {
            // The About pictures are illustrations, judged by eye.
            if (QByteArray(dark).startsWith("About"))
                continue;
            QTest::newRow(dark) << QString::fromLatin1(dark) << background(QString::fromLatin1(dark), d);
            QTest::newRow(light) << QString::fromLatin1(light) << background(QString::fromLatin1(light), l);
        }
        // One picture for both themes. (Multi-coloured pictures whose meaning
        // lies in their inner contrast, such as "Warning" or the About
        // pictures, are left out.)
        for (const char *both : {"Device", "Folder", "PreviewUnavailable", "Busy", "Plus", "ResetSelection",
                                 "SelectWhole", "Info", "Confirm", "Error"}) {
            // The same picture gives two rows, so the theme goes into the row's name to keep them
            // apart in a failure report.
            QTest::addRow("%s on dark", both) << QString::fromLatin1(both) << d.Window;
            QTest::addRow("%s on light", both) << QString::fromLatin1(both) << l.Window;
        }
    }
    void eachVariantReadsOnItsThemesBackground()
    {
        QFETCH(QString, name);
        QFETCH(QColor, background);
        QImage image;
        QVERIFY(TBitmapSurfaceHelper::LoadFromResource(image, name));
        // Uses the average of the painted pixels, so a picture of several colours is judged by
        // their mix. That is why pictures that live on inner contrast are not among the rows.
        const double ratio = qftest::Contrast(InkColour(image), background);
        QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("contrast %1 of %2 on %3")
                                              .arg(ratio)
                                              .arg(InkColour(image).name(), background.name())));
    }

    void namesAreFoundWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("found");
        // The answer always has the spelling of the resource, whatever was asked. A suffix in any
        // case and a leading ":/" are accepted, and a name that is not found gives an empty text.
        QTest::newRow("exact") << "Warning" << ":/Warning.svg";
        QTest::newRow("lower case") << "warning" << ":/Warning.svg";
        QTest::newRow("mixed, with suffix") << "close_wh.SVG" << ":/Close_Wh.svg";
        QTest::newRow("resource path") << ":/Info" << ":/Info.svg";
        QTest::newRow("missing") << "NoSuchPicture" << "";
        QTest::newRow("empty") << "" << "";
    }
    void namesAreFoundWithoutRegardToCase()
    {
        QFETCH(QString, asked);
        QFETCH(QString, found);
        QCOMPARE(ResourcePathOf(asked), found);
    }

    void drawingsFitTheSizeAskedFor_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("expected");
        // An invalid QSize means no box, so the drawing keeps its own size. Otherwise the tighter
        // side sets the scale: 96 by 80 in a box of 48 by 48 is scaled by min(48/96, 48/80) = 0.5
        // and becomes 48 by 40.
        QTest::newRow("own size") << "AddFolder_b" << QSize() << QSize(96, 80);
        QTest::newRow("shape kept") << "AddFolder_b" << QSize(48, 48) << QSize(48, 40);
        QTest::newRow("enlarged sharp") << "Search_w" << QSize(64, 64) << QSize(64, 64);
        // The height limits here: a square drawing in 200 by 20 becomes 20 by 20 and is not
        // stretched to the width.
        QTest::newRow("wide box") << "Warning" << QSize(200, 20) << QSize(20, 20);
    }
    void drawingsFitTheSizeAskedFor()
    {
        QFETCH(QString, name);
        QFETCH(QSize, box);
        QFETCH(QSize, expected);
        QImage image;
        QVERIFY(TBitmapSurfaceHelper::LoadFromResource(image, name, box));
        QCOMPARE(image.size(), expected);
    }

    void drawingsAreSharpOnDenseScreens()
    {
        // The picture is 24 by 24 in its own units. At a ratio of 2 it gets 48 by 48 pixels but
        // still takes up 24 by 24 in a layout, so it must carry the ratio along.
        const QImage image = RenderPicture(ResourcePathOf(QStringLiteral("Close_Wh")), QSize(), 2.0);
        QCOMPARE(image.size(), QSize(48, 48));
        QCOMPARE(image.devicePixelRatio(), 2.0);
        QCOMPARE(image.deviceIndependentSize(), QSizeF(24, 24));
    }

    void pixmapsAndIconsLoadByName()
    {
        QPixmap pixmap;
        QVERIFY(TBitmapHelper::LoadFromResource(pixmap, QStringLiteral("Busy")));
        // Measured in device-independent units, so the result does not depend on the pixel ratio
        // of the screen the test runs on.
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(48, 48));
        // The second load comes from memory and is the same picture.
        QPixmap again;
        QVERIFY(TBitmapHelper::LoadFromResource(again, QStringLiteral("Busy")));
        QCOMPARE(again.toImage(), pixmap.toImage());
        // Asks for another size of a picture that is already in memory: the remembered one of 48
        // by 48 must not be returned for it.
        QVERIFY(TBitmapHelper::LoadFromResource(pixmap, QStringLiteral("Busy"), QSize(20, 20)));
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(20, 20));

        const QIcon icon = TBitmapHelper::LoadIcon(QStringLiteral("Trash_b"));
        QVERIFY(!icon.isNull());
        // QIcon may return a pixmap smaller than asked for but does not enlarge one, so the exact
        // size at 40 shows that the icon can supply larger drawings too. More than one painted
        // pixel per row on average rules out a blank one.
        for (int size : {16, 24, 40}) {
            const QImage drawn = icon.pixmap(size, size).toImage();
            QCOMPARE(drawn.size(), QSize(size, size));
            QVERIFY(PaintedPixels(drawn) > size);
        }
    }

    void missingPicturesAreLoggedOnceAndEmpty()
    {
        FLog.Mark();
        // Starts with a real picture to show that a failed load empties it, so no caller goes on
        // showing an old one.
        QPixmap pixmap(5, 5);
        QVERIFY(!TBitmapHelper::LoadFromResource(pixmap, QStringLiteral("Nope"), QSize(10, 10)));
        QVERIFY(pixmap.isNull());
        QVERIFY(TBitmapHelper::LoadIcon(QStringLiteral("Nope")).isNull());
        QImage image(5, 5, QImage::Format_RGB32);
        QVERIFY(!TBitmapSurfaceHelper::LoadFromResource(image, QStringLiteral("Nope"), QSize(10, 10)));
        QVERIFY(image.isNull());
        // Three failed loads give three lines: each logs once, and a name that failed before is
        // reported again.
        QCOMPARE(FLog.Count(QStringLiteral("[Error]: Failed to load resource Nope")), 3);
    }

    // The thumbnail threads load "PreviewUnavailable" while the main thread
    // loads toolbar pictures.
    void picturesLoadOnWorkerThreads()
    {
        constexpr int Tasks = 16;
        // The tasks refer to this semaphore and the counter below by reference, so both have to
        // live until the last task has released.
        QSemaphore done;
        QAtomicInt failures = 0;
        for (int i = 0; i < Tasks; ++i)
            QThreadPool::globalInstance()->start([&] {
                // Workers use QImage, because QPixmap belongs to the main thread; the loop below
                // loads pixmaps there at the same time.
                QImage image;
                if (!TBitmapSurfaceHelper::LoadFromResource(image, QStringLiteral("PreviewUnavailable"), QSize(64, 64)) ||
                    image.size() != QSize(64, 64))
                    failures.fetchAndAddRelaxed(1);
                // Released after the failure is counted, so once all 16 permits are taken the
                // counter is final and a relaxed read is enough.
                done.release();
            });
        for (int i = 0; i < 20; ++i) {
            QPixmap pixmap;
            QVERIFY(TBitmapHelper::LoadFromResource(pixmap, QStringLiteral("Settings_w")));
        }
        // Asks for all 16 permits at once, so it succeeds only when every task has ended, and
        // gives up after ten seconds rather than hang.
        QVERIFY2(done.tryAcquire(Tasks, 10000), "the loading threads did not finish");
        QCOMPARE(failures.loadRelaxed(), 0);
    }

private:
    // One capture for all tests; those that look at the log set a mark first and then see only
    // their own lines.
    qftest::TLogCapture FLog;
};

QF_TEST_WIDGETS_MAIN(TAppPicturesTest)
#include "tst_AppPictures.moc"
