// Screenshots for the eye: the results step with its preview pane and the
// buttons over a picture, the theatre view, the menus open and a dialog over
// the dimmed window, light and dark. The checks are only that everything
// drew; the pictures are looked at. Run under xvfb-run (xcb) for the shots
// of the whole screen (open menus, dialogs over the window).
#include "MainFormFixture.h"
#include "dialogs/About.h"
#include "foundation/widgets/uAppTheme.h"
#include "support/ModalDriver.h"
#include "support/PhotoFixture.h"
#include "support/Screenshot.h"
#include "ui/uMultiView.h"
#include "ui/uPreviewImage.h"
#include "ui/uResultsView.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

using namespace mainformfixture;

namespace {

// Only the xcb platform has a real screen to grab, so the offscreen run skips the menu and dialog
// shots but still takes the widget shots.
bool OnScreen() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Photos that look like photos: a landscape of soft bands and a sun, each
// pair an original and a lighter copy of it.
QImage Landscape(int ASeed, bool ACopy)
{
    // The original and its copy pass the same seed, so both begin from the same generated picture
    // and differ only by the scaling at the end.
    QImage image = qftest::GeneratedPhoto(QSize(1200, 800), quint32(ASeed));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor hills[] = {QColor(0x3C, 0x6E, 0x47), QColor(0x2F, 0x5D, 0x8A), QColor(0x8A, 0x5A, 0x2F)};
    p.setBrush(hills[ASeed % 3]);
    p.setPen(Qt::NoPen);
    QPolygon ridge;
    // The seed shifts two points of the ridge and the sun: seed 2 gives heights 500 and 410 and a
    // sun at x 760, where seed 0 has 520, 380 and 880.
    ridge << QPoint(0, 800) << QPoint(0, 520 - ASeed * 10) << QPoint(300, 420) << QPoint(650, 560)
          << QPoint(900, 380 + ASeed * 15) << QPoint(1200, 500) << QPoint(1200, 800);
    p.drawPolygon(ridge);
    p.setBrush(QColor(0xFF, 0xD2, 0x4A));
    p.drawEllipse(QPoint(880 - ASeed * 60, 200), 80, 80);
    // Painting has to end before the image under the painter is replaced or handed back.
    p.end();
    // 1200 by 800 and 900 by 600 are both 3:2, so keeping the aspect ratio yields exactly 900 by
    // 600.
    if (ACopy)
        image = image.scaled(900, 600, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Writes three pairs to disk and hands them to the engine. The pictures live in Dir and vanish
// with this object, so it must outlive any window that still loads them; the engine must be
// started first, as its current scanner makes the file objects.
struct TPhotoResults {
    QTemporaryDir Dir;
    TFileList Files;
    TFilePairs Pairs;
    TPhotoResults()
    {
        IScanner &scanner = ScanEngine().CurrentScanner();
        for (int g = 0; g < 3; ++g) {
            // For g = 0 the pair is "Holiday 2021/IMG_4100.jpg" and "Backup/IMG_4100 (copy).jpg".
            const QString original = qftest::SavePhoto(
                Landscape(g, false), Dir.filePath(QStringLiteral("Holiday %1/IMG_%2.jpg").arg(2021 + g).arg(4100 + g)));
            const QString copy = qftest::SavePhoto(
                Landscape(g, true), Dir.filePath(QStringLiteral("Backup/IMG_%1 (copy).jpg").arg(4100 + g)), 80);
            IFilePtr o = scanner.CreateFileObject(original), d = scanner.CreateFileObject(copy);
            o->SetValid(true);
            d->SetValid(true);
            // The link goes both ways: the duplicate names its original, and the original keeps
            // the similarity, here 97, 93 and 89 for the three pairs.
            d->SetOriginal(o);
            o->GetSimilarImages().AddOrSetValue(d, 97 - g * 4);
            Files.push_back(o);
            Files.push_back(d);
            Pairs.push_back({o, d});
        }
        ScanEngine().SetResults(Files, Pairs);
    }
};

// Delivers once more after the wait, for events posted while it ran.
void Settle(int AMs = 150)
{
    Deliver();
    QTest::qWait(AMs);
    Deliver();
}

} // namespace

class TMainFormShotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { StartEngineOnce(); }

    void shots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Runs once per theme, and the theme's name ends each picture's name, so the light and dark
    // shots do not overwrite each other.
    void shots()
    {
        QFETCH(bool, dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // The theme is applied before the window exists, so the window is built in it.
        AppSettings().SetAppTheme(dark ? TAppThemeMode::Dark : TAppThemeMode::Light);
        TAppTheme::Instance().Apply();
        TPhotoResults photos;
        auto window = NewWindow();
        window->resize(1200, 860);
        window->move(40, 30);
        // Passing through cvUnknown makes the step to cvGrid a real change, even when the grid was
        // already current from the row before.
        ScanEngine().SetCurrentView(cvUnknown);
        ScanEngine().SetCurrentView(cvGrid);
        Deliver();
        ShowResultsOfFinishedScan(*window);
        QCOMPARE(Child<TInfoLabel>(*window, "txtStatsTotal")->text(),
                 QStringLiteral("Total files: %1").arg(ScanEngine().FileStats().TotalFiles));
        Child<TResultsView>(*window, "ResultsGrid")->SelectRow(1);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The preview is decoded in the background; without this wait the shot could show an empty
        // pane.
        QVERIFY(ResultsPage(*window).PreviewLoader()->WaitForIdle(20000));
        Settle();
        QVERIFY(qobject_cast<TPreviewImage *>(Child<QLabel>(*window, "imgPreviewLeft"))->HasPicture());
        QVERIFY(!qftest::SaveWidgetShot(window.get(), QStringLiteral("menus-results-") + theme).isEmpty());

        // The buttons over the duplicate's picture.
        auto *right = qobject_cast<TPreviewImage *>(Child<QLabel>(*window, "imgPreviewRight"));
        // Emitting the signal by hand stands in for the pointer, so the hover state does not
        // depend on where the real mouse is.
        Q_EMIT right->mouseEntered();
        Settle(50);
        QVERIFY(Child<QWidget>(*window, "ltOperations")->isVisible());
        QVERIFY(!qftest::SaveWidgetShot(Child<QWidget>(*window, "gplPreview"), QStringLiteral("menus-hover-pane-") + theme).isEmpty());
        Q_EMIT right->mouseLeft();

        // The theatre view, once the thumbnail view drives it.
        if (qobject_cast<TMultiView *>(Child<TMultiView>(*window, "MultiView"))) {
            Child<QAction>(*window, "miViewAsTheatre")->trigger();
            // The first pause lets the new view ask for its picture before the loader is awaited,
            // the second lets the result be painted.
            Settle(300);
            QVERIFY(ResultsPage(*window).PreviewLoader()->WaitForIdle(20000));
            Settle(300);
            QVERIFY(!qftest::SaveWidgetShot(window.get(), QStringLiteral("menus-theatre-") + theme).isEmpty());
            Child<QAction>(*window, "miViewAsTable")->trigger();
            Settle();
        }

        if (OnScreen()) {
            // The menus of the bar open over the window, with their keys.
            window->activateWindow();
            const std::pair<QMenu *, const char *> menus[] = {
                {Child<QMenu>(*window, "miSelect"), "select"}, {Child<QMenu>(*window, "miExport"), "export"}, {Child<QMenu>(*window, "miView"), "view"}};
            for (const auto &[menu, name] : menus) {
                // exec() blocks in its own event loop until the menu closes, so the shot and the
                // close must be scheduled beforehand. Capturing by reference works because these
                // locals stay alive while exec() runs. The names are copied explicitly because
                // structured bindings cannot be captured directly before C++20.
                QTimer::singleShot(400, [&, menu = menu, name = name] {
                    QVERIFY(!qftest::SaveScreenShot(QStringLiteral("menus-%1-menu-").arg(QLatin1String(name)) + theme)
                                 .isEmpty());
                    menu->close();
                });
                menu->exec(window->mapToGlobal(Child<QMenuBar>(*window, "MainMenu")->actionGeometry(menu->menuAction()).bottomLeft()));
            }
            // The About box over the dimmed window.
            qftest::TModalWatchdog watchdog;
            // Set up before the action is triggered, since the modal box holds up the trigger
            // until Escape closes it. The box is also the timer's context, so the shot is dropped
            // if the box goes first.
            qftest::WhenModal([&](QWidget *AModal) {
                QTimer::singleShot(400, AModal, [&, AModal] {
                    QVERIFY(!qftest::SaveScreenShot(QStringLiteral("menus-dimmed-about-") + theme).isEmpty());
                    QTest::keyClick(AModal, Qt::Key_Escape);
                });
            });
            Child<QAction>(*window, "miHelpAbout")->trigger();
            QVERIFY(!watchdog.Fired());
        }
        // Order matters: the loader stops, then the window goes, then the engine lets go of the
        // files, and only after that does photos delete the folder they lie in.
        ResultsPage(*window).PreviewLoader()->Stop();
        window.reset();
        ScanEngine().SetResults({}, {});
    }
};

QF_TEST_WIDGETS_MAIN(TMainFormShotsTest)
#include "tst_MainFormShots.moc"
