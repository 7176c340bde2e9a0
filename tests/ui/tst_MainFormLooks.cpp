// The main window as a user sees it, through a real scan of generated
// photos: step 1, step 2 while the scan runs (paused to hold the moment) and
// at its end, the results as grid and tree, in the light and the dark theme.
// Each picture goes to the screenshot folder; run under xvfb-run with the
// xcb platform to get the whole screen as the desktop composes it.
#include "MainFormFixture.h"
#include "engine/uScanSettings.h"
#include "support/PhotoFixture.h"
#include "support/Screenshot.h"
#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace mainformfixture;

namespace {

QString Shot(QWidget *AWindow, const QString &AName)
{
    AWindow->repaint();
    QCoreApplication::processEvents();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QTest::qWait(150); // let the window manager draw the frame
        return qftest::SaveScreenShot(AName);
    }
    return qftest::SaveWidgetShot(AWindow, AName);
}

} // namespace

class TMainFormLooksTest : public QObject {
    Q_OBJECT
    QTemporaryDir FPhotos;

private Q_SLOTS:
    void initTestCase()
    {
        StartEngineOnce();
        // Twelve groups: an original, a recompressed copy and, for every
        // third group, a smaller copy.
        for (int i = 0; i < 12; ++i) {
            const QString original = FPhotos.filePath(QStringLiteral("trip/IMG_%1.jpg").arg(1000 + i));
            qftest::SavePhoto(qftest::GeneratedPhoto(QSize(640, 480), quint32(100 + i)), original);
            qftest::Recompressed(original, FPhotos.filePath(QStringLiteral("backup/IMG_%1 (copy).jpg").arg(1000 + i)), 70);
            if (i % 3 == 0)
                qftest::SavePhoto(QImage(original).scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                  FPhotos.filePath(QStringLiteral("phone/IMG_%1_small.jpg").arg(1000 + i)));
        }
        for (int i = 0; i < 6; ++i)
            qftest::SavePhoto(qftest::GeneratedPhoto(QSize(640, 480), quint32(900 + i)),
                              FPhotos.filePath(QStringLiteral("trip/single_%1.jpg").arg(i)));
        // A photo that cannot be read: the summary says so.
        qftest::WriteFile(FPhotos.filePath(QStringLiteral("trip/damaged.jpg")), QByteArray(4096, '\x5a'));
    }

    void looks_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void looks()
    {
        QFETCH(bool, dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        AppSettings().SetAppTheme(dark ? TAppThemeMode::Dark : TAppThemeMode::Light);
        auto window = NewWindow();
        window->resize(1100, 760);
        window->move(40, 40);
        Deliver();
        TScanSettings &settings = ScanEngine().CurrentScanner().GetScannerSettings();
        settings.IncludeList.Clear();
        settings.IncludeList.Add(FPhotos.path());
        window->LoadSettingsToControls();
        QVERIFY(!Shot(window.get(), QStringLiteral("main-step1-") + theme).isEmpty());

        // Step 2: paused as soon as images are being analysed.
        QVERIFY(StartScanUntilAnalysing(*window));
        Child<QPushButton>(*window, "btnPause")->click();
        Deliver();
        QTest::qWait(300);
        QCOMPARE(window->CurrentStep(), 2);
        QVERIFY(!Shot(window.get(), QStringLiteral("main-step2-paused-") + theme).isEmpty());
        Child<QPushButton>(*window, "btnPause")->click();
        QVERIFY(ScanEngine().WaitForScan(60000));
        Deliver();
        QTRY_VERIFY(Child<QPushButton>(*window, "btnGoFixThem")->isVisible());
        auto *unreadable = window->findChild<QLabel *>(QStringLiteral("txtUnreadable"));
        QVERIFY(unreadable && unreadable->isVisible());
        QVERIFY(unreadable->text().startsWith(QStringLiteral("1 file could not be read")));
        QVERIFY(!Shot(window.get(), QStringLiteral("main-step2-finished-") + theme).isEmpty());

        Child<QPushButton>(*window, "btnGoFixThem")->click();
        window->SetCurrentView(cvGrid);
        Deliver();
        QVERIFY(ResultsPage(*window).GridModel()->rowCount() >= 12);
        QCOMPARE(Child<TResultsView>(*window, "ResultsGrid")->SelectedRow(), 0);
        // One duplicate checked by a click on its box, so both kinds of box show.
        const QRect box = Child<TResultsView>(*window, "ResultsGrid")->visualRect(ResultsPage(*window).GridModel()->index(1, colDupCheck));
        QTest::mouseClick(Child<TResultsView>(*window, "ResultsGrid")->viewport(), Qt::LeftButton, {}, box.center());
        QTRY_VERIFY(!Child<QTimer>(*window, "SelectionTimer")->isActive());
        QCOMPARE(ResultsPage(*window).GridModel()->index(1, colDupCheck).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(!Shot(window.get(), QStringLiteral("main-grid-") + theme).isEmpty());
        window->SetCurrentView(cvTree);
        Deliver();
        QVERIFY(ResultsPage(*window).TreeModel()->rowCount() >= 12);
        // A new scan's tree comes sorted by size, largest group first.
        QCOMPARE(ResultsPage(*window).TreeModel()->SortTag(colFileSize), -1);
        QCOMPARE(Child<TResultsView>(*window, "ResultsTree")->SelectedRow(), 0);
        // Shown after the grid, the tree still opens its first group.
        QVERIFY(ResultsPage(*window).Lists()->IsGroupOpen(*ResultsPage(*window).TreeModel()->FileAt(0)));
        QVERIFY(!Shot(window.get(), QStringLiteral("main-tree-") + theme).isEmpty());
        // A second group opened by a click on its mark: its members come in
        // under it, sorted by size like the rest, and it stays selected.
        TResultsTreeModel *tree = ResultsPage(*window).TreeModel();
        int second = 1;
        while (second < tree->rowCount() && tree->FileAt(second)->HasOriginal())
            ++second;
        QVERIFY(second < tree->rowCount());
        const IFilePtr head = tree->FileAt(second);
        const QRect mark = Child<TResultsView>(*window, "ResultsTree")->visualRect(tree->index(second, colExpand));
        QTest::mouseClick(Child<TResultsView>(*window, "ResultsTree")->viewport(), Qt::LeftButton, {}, mark.center());
        Deliver();
        QVERIFY(ResultsPage(*window).Lists()->IsGroupOpen(*head));
        QCOMPARE(tree->FileAt(Child<TResultsView>(*window, "ResultsTree")->SelectedRow()), head);
        QVERIFY(tree->FileAt(second + 1) && tree->FileAt(second + 1)->OriginalIs(head.get()));
        for (int row = second + 2; row < tree->rowCount() && tree->FileAt(row)->HasOriginal(); ++row)
            QVERIFY(tree->FileAt(row - 1)->GetFileSize() >= tree->FileAt(row)->GetFileSize());
        QVERIFY(!Shot(window.get(), QStringLiteral("main-tree-two-open-") + theme).isEmpty());
        window->GoToStep(1);
        window.reset();
    }
};

QF_TEST_WIDGETS_MAIN(TMainFormLooksTest)
#include "tst_MainFormLooks.moc"
