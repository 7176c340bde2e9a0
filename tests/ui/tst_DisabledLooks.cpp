// What cannot be used must look so: the menu bar while a scan runs and the
// locked check boxes of master files, in both themes - measured as the
// contrast of the ink against its surface, which must at least halve - and
// the pictures of what the window says after a stopped scan and after a run
// that changed nothing. The pictures go to the screenshot folder; run under
// xvfb-run with the xcb platform to get the screen as the desktop composes it.
#include "MainFormFixture.h"
#include "foundation/Common.MessageBus.h"
#include "engine/uScanSettings.h"
#include "support/Contrast.h"
#include "support/DialogDriver.h"
#include "support/PhotoFixture.h"
#include "support/Screenshot.h"
#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>

using namespace mainformfixture;
using namespace resultsfixture;

namespace {

// The strongest contrast of any pixel of the picture's area against its
// surface, the colour of the area's corner.
double InkContrast(const QImage &AImage, const QRect &AArea)
{
    const QColor surface = AImage.pixelColor(AArea.topLeft());
    double best = 1;
    for (int y = AArea.top(); y <= AArea.bottom(); ++y)
        for (int x = AArea.left(); x <= AArea.right(); ++x)
            best = std::max(best, qftest::Contrast(AImage.pixelColor(x, y), surface));
    return best;
}

QString Shot(QWidget *AWindow, const QString &AName)
{
    AWindow->repaint();
    QCoreApplication::processEvents();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QTest::qWait(150);
        return qftest::SaveScreenShot(AName);
    }
    return qftest::SaveWidgetShot(AWindow, AName);
}

} // namespace

class TDisabledLooksTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TfmMain> FWindow;
    QTemporaryDir FPhotos;

    void Open(bool ADark)
    {
        AppSettings().SetAppTheme(ADark ? TAppThemeMode::Dark : TAppThemeMode::Light);
        FWindow = NewWindow();
        FWindow->resize(1100, 700);
        FWindow->move(40, 40);
        Deliver();
    }

    // Results of a folder comparison, whose originals (the masters) keep
    // their check boxes locked.
    TResultsFixture OpenComparison(bool ADark)
    {
        Open(ADark);
        ScanEngine().SetScanMode(smFolderComparison);
        Deliver();
        TResultsFixture results = LoadResults(cvGrid);
        for (int master : {O1, O2})
            results[master].SetMaster(true);
        ShowResultsOfFinishedScan(*FWindow);
        Child<TResultsView>(*FWindow, "ResultsGrid")->SelectRow(3);
        Deliver();
        return results;
    }

private Q_SLOTS:
    void initTestCase()
    {
        StartEngineOnce(); // the scanners' settings loaded before anything asks for them
        AppSettings().SetSuccessfulCompletionPopup(true);
        // Forty groups of an original and a recompressed copy: a scan that
        // takes long enough to be stopped halfway.
        for (int i = 0; i < 40; ++i) {
            const QString original = FPhotos.filePath(QStringLiteral("trip/IMG_%1.jpg").arg(1000 + i));
            qftest::SavePhoto(qftest::GeneratedPhoto(QSize(1600, 1200), quint32(100 + i)), original);
            qftest::Recompressed(original, FPhotos.filePath(QStringLiteral("backup/IMG_%1 (copy).jpg").arg(1000 + i)), 70);
        }
    }

    void cleanup()
    {
        TScanEngineTest::SetStopped(ScanEngine(), false);
        SetStatus(ssIdle);
        FWindow.reset();
        ScanEngine().SetResults({}, {});
        if (ScanEngine().ScanMode() != smStandard)
            ScanEngine().SetScanMode(smStandard);
        Deliver();
    }

    void themes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // While a scan runs the menu bar takes no clicks; its captions fade.
    void menuBarLooksDisabledDuringAScan_data() { themes_data(); }
    void menuBarLooksDisabledDuringAScan()
    {
        QFETCH(bool, dark);
        Open(dark);
        const QImage enabled = Child<QMenuBar>(*FWindow, "MainMenu")->grab().toImage();
        SetStatus(ssScanning);
        QVERIFY(!Child<QMenuBar>(*FWindow, "MainMenu")->isEnabled());
        const QImage disabled = Child<QMenuBar>(*FWindow, "MainMenu")->grab().toImage();
        const QRect area(0, 0, std::min(enabled.width(), 400), enabled.height());
        const double on = InkContrast(enabled, area), off = InkContrast(disabled, area);
        QVERIFY2(on >= 4.5, qPrintable(QString::number(on)));
        QVERIFY2(off <= on / 2 && off >= 1.3, qPrintable(QStringLiteral("%1 of %2").arg(off).arg(on)));
    }

    // A master file's box in a folder comparison cannot be changed: it looks
    // so beside the duplicate's box of the same row.
    void lockedMasterBoxLooksLocked_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("checked");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light, checked") << false << true;
        QTest::newRow("dark, checked") << true << true;
    }
    void lockedMasterBoxLooksLocked()
    {
        QFETCH(bool, dark);
        QFETCH(bool, checked);
        TResultsFixture results = OpenComparison(dark);
        // Checked before the masters were locked (a mask, as a rule checks).
        results.Apply(checked ? QStringLiteral("110000") : QStringLiteral("000000"),
                      [](IFile &f, bool on) { f.SetIsChecked(on); });
        ResultsPage(*FWindow).UpdateGrid();
        TResultsGridModel *grid = ResultsPage(*FWindow).GridModel();
        QVERIFY(!grid->index(0, colOrigCheck).data(ResultRoles::CheckEnabled).toBool());
        QVERIFY(grid->index(0, colDupCheck).data(ResultRoles::CheckEnabled).toBool());
        TResultsView *view = Child<TResultsView>(*FWindow, "ResultsGrid");
        const QImage shot = view->viewport()->grab().toImage();
        const auto cell = [&](int AColumn) { return view->visualRect(grid->index(0, AColumn)).adjusted(1, 1, -1, -1); };
        const double on = InkContrast(shot, cell(colDupCheck)), off = InkContrast(shot, cell(colOrigCheck));
        // The light theme outlines an unchecked box faintly (under 2:1), so
        // half of its ratio would be below "no contrast" at all: what must
        // halve is the ink, the contrast above none.
        QVERIFY2(off - 1 <= (on - 1) / 2 && off >= 1.05, qPrintable(QStringLiteral("%1 of %2").arg(off).arg(on)));
        if (checked)
            QVERIFY2(off <= on / 2, qPrintable(QStringLiteral("%1 of %2").arg(off).arg(on)));
    }

    // --- pictures to look at ---------------------------------------------------------

    void pictures_data() { themes_data(); }
    void pictures()
    {
        QFETCH(bool, dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        Open(dark);

        // A real scan: the menu bar while it runs, held as soon as the
        // analysis starts (the scan thread announces it, the main thread
        // pauses at once), then the scan stopped there.
        TScanSettings &settings = ScanEngine().CurrentScanner().GetScannerSettings();
        settings.IncludeList.Clear();
        settings.IncludeList.Add(FPhotos.path());
        FWindow->LoadSettingsToControls();
        QVERIFY(StartScanUntilAnalysing(*FWindow));
        Child<QPushButton>(*FWindow, "btnPause")->click();
        Deliver();
        QTest::qWait(300);
        QVERIFY(!Child<QMenuBar>(*FWindow, "MainMenu")->isEnabled());
        QVERIFY(!Shot(FWindow.get(), QStringLiteral("menu-disabled-during-scan-") + theme).isEmpty());
        Child<QPushButton>(*FWindow, "btnStop")->click();
        QVERIFY(ScanEngine().WaitForScan(60000));
        Deliver();
        QTRY_COMPARE(Child<QLabel>(*FWindow, "txtProgressInfo")->text(), QStringLiteral("STOPPED"));
        const TFileStats stats = ScanEngine().FileStats();
        QVERIFY(stats.Stopped);
        QCOMPARE(stats.TotalScanned, 80);
        QVERIFY(!Shot(FWindow.get(), QStringLiteral("stopped-scan-summary-") + theme).isEmpty());
        FWindow.reset();

        OpenComparison(dark);
        QVERIFY(!Shot(FWindow.get(), QStringLiteral("locked-master-boxes-") + theme).isEmpty());

        // A run whose files were all kept: the message says so.
        QString dialogShot;
        qftest::TDialogDriver driver({qftest::TDialogAnswer{1, false, [&](QDialog *ADialog) {
                                          dialogShot = Shot(ADialog, QStringLiteral("all-kept-message-") + theme);
                                          ADialog->accept();
                                      }}});
        TOperationProgress p;
        p.Operation = opTrash;
        p.Status = osDone;
        p.TotalCount = 2;
        p.KeptCount = 2;
        p.Progress = 100;
        Q_EMIT ScanEngine().Events().operationProgress(p);
        QTRY_COMPARE(driver.Count(), 1);
        QTRY_VERIFY(!dialogShot.isEmpty());
        QVERIFY(driver.Texts[0].contains(QStringLiteral("2 files were kept")));
    }
};

QF_TEST_WIDGETS_MAIN(TDisabledLooksTest)
#include "tst_DisabledLooks.moc"
