// What the user sees of a real scan of generated photos: the thumbnail grid
// and the theatre strip decoded from the files, the progress frame while the
// scan enumerates, analyses and pauses, and the summary with and without
// duplicates - in the light and the dark theme. Each screen is saved as a
// screenshot (under xvfb-run for a real display) and checked for what must
// show.
#include "engine/scanners/uScannerRegistry.h"
#include "engine/uScanSettings.h"
#include "foundation/uAppSettings.h"
#include "foundation/widgets/uAppTheme.h"
#include "support/PhotoFixture.h"
#include "support/ScanFolderFixture.h"
#include "support/Screenshot.h"
#include "ui/frScanThumbnails.h"
#include "ui/frSummary.h"
#include "ui/uMultiView.h"
#include "ui/uMultiViewDelegate.h"
#include "ui/uMultiViewModel.h"
#include "ui/uResultLists.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kWaitMs = 30000;

// The application's own theme, as the window shows it.
void UseTheme(bool ADark)
{
    AppSettings().SetAppTheme(ADark ? TAppThemeMode::Dark : TAppThemeMode::Light);
    TAppTheme::Instance().Apply(ADark);
}

const char *ThemeName(bool ADark) { return ADark ? "dark" : "light"; }

bool AllInViewLoaded(TMultiView &AView)
{
    return QTest::qWaitFor(
        [&] {
            AView.UpdateVisibleRange();
            return AView.FirstVisibleItem() >= 0 && AView.PendingCount() == 0 &&
                   AView.CachedCount() == AView.LastVisibleItem() - AView.FirstVisibleItem() + 1;
        },
        kWaitMs);
}

} // namespace

class TestThumbnailScreens : public QObject, qftest::TScanFolderFixture {
    Q_OBJECT
public:
    TestThumbnailScreens() : TScanFolderFixture(120000) {}

private:
    QString FPhotos;
    // The lists the views show, following the engine as the window's do.
    TResultLists *FLists = nullptr;

    void Shot(QWidget &AWidget, const QString &AName)
    {
        AWidget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&AWidget));
        QTest::qWait(50);
        QVERIFY(!qftest::SaveWidgetShot(&AWidget, AName).isEmpty());
    }

private Q_SLOTS:
    // A few hundred photos: 120 pictures, each with a recompressed copy,
    // some with long names; a few unrelated ones with no copy at all.
    void initTestCase()
    {
        FPhotos = Path(QStringLiteral("photos"));
        FLists = new TResultLists(Engine(), this);
        for (int i = 0; i < 120; ++i) {
            const QImage photo = qftest::GeneratedPhoto(QSize(640, 480), 100 + quint32(i));
            const QString name = i % 7 == 0 ? QStringLiteral("IMG_20230815_1845%1_holiday_at_the_lake_with_friends")
                                                  .arg(i, 2, 10, QLatin1Char('0'))
                                            : QStringLiteral("IMG_%1").arg(i, 4, 10, QLatin1Char('0'));
            const QString original = qftest::SavePhoto(photo, FPhotos + QStringLiteral("/%1.jpg").arg(name), 92);
            qftest::Recompressed(original, FPhotos + QStringLiteral("/copies/%1 (1).jpg").arg(name), 60);
        }
        for (int i = 0; i < 20; ++i)
            qftest::SavePhoto(qftest::GeneratedPhoto(QSize(480, 640), 9000 + quint32(i)),
                              FPhotos + QStringLiteral("/single/DSC_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        RegisterScanners(Engine());
        Engine().SetScanMode(smStandard);
        Engine().CurrentScanner().SetScannerDefaults();
        TScanSettings &settings = Engine().CurrentScanner().GetScannerSettings();
        settings.IncludeList.Clear();
        settings.IncludeList.Add(FPhotos);
        RunScan();
        QCOMPARE(Engine().FileStats().Duplicates, 120);
        Engine().SetCurrentView(cvMulti);
    }

    void thumbnailGrid_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void thumbnailGrid()
    {
        QFETCH(bool, dark);
        UseTheme(dark);
        AppSettings().SetMVThumbnailSize(192);
        Engine().SetCurrentView(cvMulti);
        TMultiView view;
        view.SetLists(*FLists);
        view.resize(1100, 720);
        view.UpdateMultiLayout(cvMulti);
        view.UpdateMulti(true);
        view.show();
        QVERIFY(AllInViewLoaded(view));
        // Checks, a resolved file and the current tile, as after some work.
        view.Model()->SetChecked(1, 1, true);
        view.Model()->SetChecked(5, 5, true);
        view.Model()->FileAt(3)->SetResolved(true);
        view.setCurrentIndex(view.Model()->index(4));
        for (int row = view.FirstVisibleItem(); row <= view.LastVisibleItem(); ++row) {
            const TMultiView::TTilePicture *picture = view.Picture(row);
            QVERIFY(picture && !picture->Unavailable);
            QVERIFY(picture->Image.width() <= view.PictureSize().width());
        }
        Shot(view, QStringLiteral("thumbnails-grid-%1").arg(ThemeName(dark)));
        view.Model()->FileAt(3)->SetResolved(false);
        view.Model()->SetChecked(0, view.Model()->rowCount() - 1, false);
    }

    void theatreStrip_data() { thumbnailGrid_data(); }
    void theatreStrip()
    {
        QFETCH(bool, dark);
        UseTheme(dark);
        AppSettings().SetMVThumbnailSize(128);
        Engine().SetCurrentView(cvTheatre);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *large = new QLabel; // stands where the window shows the large image
        large->setAlignment(Qt::AlignCenter);
        auto *strip = new TMultiView;
        layout->addWidget(large, 1);
        layout->addWidget(strip);
        strip->SetLists(*FLists);
        window.resize(1100, 720);
        strip->UpdateMultiLayout(cvTheatre);
        strip->UpdateMulti(true);
        QObject::connect(strip, &TMultiView::currentFileChanged, large, [&] {
            if (const IFilePtr file = strip->CurrentFile())
                large->setPixmap(QPixmap(file->GetFileName()));
        });
        strip->SelectRow(2);
        window.show();
        QVERIFY(AllInViewLoaded(*strip));
        QCOMPARE(strip->CurrentFile(), FLists->MultiView()[2]);
        Shot(window, QStringLiteral("thumbnails-theatre-%1").arg(ThemeName(dark)));
        Engine().SetCurrentView(cvMulti);
    }

    // The progress frame on the standard scanner: a folder's icon while the
    // scan enumerates, a photo while it analyses, nothing while it pauses.
    void progressFrame_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("status");
        for (const bool dark : {false, true}) {
            QTest::addRow("scanning, %s", ThemeName(dark)) << dark << int(ssScanning);
            QTest::addRow("analysing, %s", ThemeName(dark)) << dark << int(ssProcessing);
            QTest::addRow("paused, %s", ThemeName(dark)) << dark << int(ssPaused);
        }
    }
    void progressFrame()
    {
        QFETCH(bool, dark);
        QFETCH(int, status);
        UseTheme(dark);
        const IFilePtr photo = FLists->MultiView().front();
        TScanWatchSource source;
        source.Status = [status] { return TScannerStatus(status); };
        source.Progress = [&] {
            TProgressInfo p;
            p.Path = status == ssScanning ? FPhotos + QStringLiteral("/copies/") : photo->GetFileName();
            p.CurrentFile = status == ssScanning ? nullptr : photo;
            return p;
        };
        QWidget page; // the step's background around the frame
        auto *layout = new QVBoxLayout(&page);
        auto *frame = new TfrAppScanThumbnails(nullptr, source);
        layout->addWidget(frame, 0, Qt::AlignCenter);
        page.resize(420, 320);
        page.show();
        frame->Start();
        if (status == ssProcessing) {
            QTRY_VERIFY_WITH_TIMEOUT(frame->HasPicture(), kWaitMs);
            QCOMPARE(frame->ShownName(), photo->GetName());
        } else if (status == ssScanning) {
            // The desktop's icon, or a folder where there is no icon theme.
            QTRY_VERIFY_WITH_TIMEOUT(frame->HasPicture(), kWaitMs);
            QCOMPARE(frame->ShownName(), QStringLiteral("copies"));
        } else {
            QTest::qWait(3 * TfrAppScanThumbnails::kTurnMs);
            QVERIFY(!frame->HasPicture());
        }
        const char *names[] = {"", "scanning", "analysing", "", "", "", "paused", ""};
        Shot(page, QStringLiteral("progress-%1-%2").arg(QLatin1String(names[status]), ThemeName(dark)));
        frame->Stop();
    }

    void summaryFrame_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("duplicates");
        for (const bool dark : {false, true}) {
            QTest::addRow("duplicates, %s", ThemeName(dark)) << dark << true;
            QTest::addRow("none, %s", ThemeName(dark)) << dark << false;
        }
    }
    void summaryFrame()
    {
        QFETCH(bool, dark);
        QFETCH(bool, duplicates);
        UseTheme(dark);
        TFileStats stats = Engine().FileStats();
        if (!duplicates)
            stats = TFileStats{260, 0, 0, 0, 0, 0};
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *summary = new TfrScanSummary(nullptr, [stats] { return stats; });
        layout->addWidget(summary, 0, Qt::AlignCenter);
        page.resize(480, 340);
        summary->ShowInfo();
        QCOMPARE(summary->CountLabel()->text(), QString::number(stats.Duplicates));
        Shot(page, QStringLiteral("summary-%1-%2").arg(duplicates ? "duplicates" : "none", ThemeName(dark)));
    }
};

QF_TEST_WIDGETS_MAIN(TestThumbnailScreens)
#include "tst_ThumbnailScreens.moc"
