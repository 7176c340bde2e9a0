// Step 1 of the main window: the setup frame of each scan mode, the size
// limits with their presets, the file types, the threshold, the scan-mode
// menu and the start button, up to a real scan started from the controls.
#include "MainFormFixture.h"
#include "dialogs/AppSettingsForm.h"
#include "engine/uScanSettings.h"
#include "support/DeadlockGuard.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/ModalDriver.h"
#include "support/PhotoFixture.h"
#include "support/SignalRecorder.h"
#include "ui/frFolderComparison.h"
#include "ui/frFragment.h"
#include "ui/frLibrary.h"
#include "ui/frStandard.h"
#include "ui/uImageSelector.h"
#include "ui/uResultsModels.h"
#include "ui/uSliderTickLabels.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFrame>
#include <QLayout>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QEnterEvent>
#include <QDoubleSpinBox>
#include <QThread>
#include <QToolButton>
#include <QUrl>

#include <atomic>

using namespace mainformfixture;

namespace {

// The constants are 64-bit so that products such as 2 * TB (2,199,023,255,552 bytes) don't
// overflow an int. The units are binary, which the expected texts rely on: 1,536 bytes is exactly
// 1.5 KB.
constexpr qint64 KB = 1024, MB = 1024 * KB, GB = 1024 * MB, TB = 1024 * GB;

// Looks the scanner up again on each call, so the reference belongs to whichever mode is current
// at that moment. After a mode switch the same expression reaches another mode's settings, so
// don't keep the reference across a switch.
TScanSettings &Settings() { return ScanEngine().CurrentScanner().GetScannerSettings(); }

// A result file whose move holds on until the test lets it go, so a file
// operation can be caught while it runs.
class TBlockingFile : public TTestFile {
public:
    using TTestFile::TTestFile;
    // Both flags are static and so shared by all instances. A test must reset them before it
    // starts a move, or values left from an earlier move would let it pass the wait at once. They
    // are atomic because the move and the test run at the same time.
    static inline std::atomic<bool> Started{false};
    static inline std::atomic<bool> Release{false};
    // Polls every 5 ms until Release is set, and gives up after 20,000 ms so that a test which
    // failed before releasing can't hang the run. No file is touched, which is why the paths given
    // to it need not exist.
    bool MoveToFolder(const QString &, bool) override
    {
        // Set before the loop: the test waits for this flag to know that the operation is really
        // under way.
        Started = true;
        for (int waited = 0; !Release && waited < 20000; waited += 5)
            QThread::msleep(5);
        // Reports success in both cases, released or timed out, so the operation ends normally.
        return true;
    }
};

// A snapshot of the seven limit controls. Units are indexes in the unit box: 0 bytes, 1 KB, 2 MB,
// 3 GB. Position is the preset slider's value, from 0 for off to 5 for Huge. The struct is filled
// by position in Shown() and in the data rows, so a reordered field must be reordered there too.
struct TLimitsShown {
    bool MinChecked;
    QString MinText;
    int MinUnit;
    bool MaxChecked;
    QString MaxText;
    int MaxUnit;
    int Position;
};

} // namespace

// QTest needs the type registered to hold it in a data column and to fetch it again. The macro has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TLimitsShown)

class TestScanSetup : public QObject {
    Q_OBJECT
    std::unique_ptr<TfmMain> FWindow;
    // One folder for the whole run, not for each test: files made by one test are still there in
    // the next, so tests should use names of their own.
    QTemporaryDir FRoot;

    // Only builds the path. A test that needs the file or folder to exist must create it first.
    QString P(const QString &ARel) const { return FRoot.filePath(ARel); }

    // Switches through the application settings, the way the program does, and not on the engine
    // directly. Deliver() follows so that the window and engine have caught up before the caller
    // goes on.
    void SetMode(TScanMode AMode)
    {
        AppSettings().SetScanMode(AMode);
        Deliver();
    }

    // Reads the widgets alone, never the stored settings, so a test can hold what is displayed
    // against what is stored. The values must stay in the order of the struct's fields.
    TLimitsShown Shown() const
    {
        TfmMain &w = *FWindow;
        return {Child<QCheckBox>(w, "chkMinFileSize")->isChecked(),
                Child<QDoubleSpinBox>(w, "nbMinFileSize")->text(),
                Child<QComboBox>(w, "cbMinFileSize")->currentIndex(),
                Child<QCheckBox>(w, "chkMaxFileSize")->isChecked(),
                Child<QDoubleSpinBox>(w, "nbMaxFileSize")->text(),
                Child<QComboBox>(w, "cbMaxFileSize")->currentIndex(),
                Child<QSlider>(w, "trkFileSizeLimit")->value()};
    }

    // Drops the folders on the current setup frame's folder area, as the
    // file manager does.
    void DropFolders(const QString &AArea, const QStringList &AFolders)
    {
        // Searches only the frame of the current mode, so the mode has to be set before the drop.
        QWidget *area = FWindow->CurrentSetupFrame()->findChild<QWidget *>(AArea);
        // A failed QVERIFY leaves this helper only. The test is marked as failed, but the caller
        // carries on with its next line.
        QVERIFY(area);
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &folder : AFolders)
            urls << QUrl::fromLocalFile(folder);
        // The events keep just a pointer to this data, so it must live until the drop has been
        // handled. sendEvent() returns after the handling, which makes the local object
        // sufficient.
        data.setUrls(urls);
        const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
        QDragEnterEvent enter(QPoint(20, 20), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &enter);
        // In a real drag, a widget that doesn't accept the enter event gets no move or drop, so
        // going on without this check would prove nothing.
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(QPoint(30, 30), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        QDropEvent drop(QPointF(30, 30), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &drop);
        QVERIFY(drop.isAccepted());
        Deliver();
    }

    // Waits in two stages: first for the engine's work to end, then for the status, which may
    // still be on its way through the event loop. Call it only when a scan was really started,
    // since it insists on the finished status.
    void WaitForScanEnd()
    {
        // The guard's 120 s are longer than the 100 s of the wait below, so a slow scan fails as
        // an ordinary check before the guard steps in.
        qftest::TDeadlockGuard guard("scan started from the controls", 120000);
        QVERIFY(ScanEngine().WaitForScan(100000));
        Deliver();
        QTRY_COMPARE_WITH_TIMEOUT(ScanEngine().Status(), ssFinished, 10000);
        Deliver();
    }

private Q_SLOTS:
    void initTestCase()
    {
        StartEngineOnce();
        // Without this, each finished scan could bring up a message that the tests have no answer
        // for.
        AppSettings().SetSuccessfulCompletionPopup(false);
    }

    // Runs before each test and each data row. The engine and its settings outlive the window, so
    // they are reset first and the window is built last, on known values.
    void init()
    {
        SetMode(smStandard);
        // Settings() follows the engine's current mode, so the engine has to be switched to each
        // mode in turn to reset that mode's own lists, limits and threshold.
        for (TScanMode mode : {smStandard, smFolderComparison, smFragmentSearch, smLightroomClassic}) {
            ScanEngine().SetScanMode(mode);
            Settings().IncludeList.Clear();
            Settings().TargetList.Clear();
            // -1 means no limit. Zero is a limit in its own right and shows as a ticked box with
            // the number 0.
            Settings().MinFileSize = -1;
            Settings().MaxFileSize = -1;
            Settings().SimilarityThreshold = 75;
        }
        ScanEngine().SetScanMode(smStandard);
        Deliver();
        FWindow = NewWindow();
    }

    // Also runs after a failed test. The window goes first, so that no view is left to react when
    // the results are emptied.
    void cleanup()
    {
        FWindow.reset();
        ScanEngine().SetResults({}, {});
        Deliver();
    }

    // --- size limits ---------------------------------------------------------------

    // The number boxes' hint names what changes their value, and it works:
    // the wheel over the box, without a click.
    void numberBoxesChangeByTheWheelTheirHintNames()
    {
        // A limit has to be set first: init() leaves -1, which keeps the number box disabled, and
        // a disabled box ignores the wheel. 4,096 bytes show as 4 KB.
        Settings().MinFileSize = 4096;
        FWindow->LoadSettingsToControls();
        QDoubleSpinBox *box = Child<QDoubleSpinBox>(*FWindow, "nbMinFileSize");
        QVERIFY(box->isEnabled());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(box, &enter);
        QCOMPARE(box->toolTip(), QStringLiteral("Turn the mouse wheel over the box, or press the Up and Down keys, "
                                                "to change the value"));
        const double before = box->value();
        const QPointF at(box->width() / 2.0, box->height() / 2.0);
        // An angle of 120 is one notch of a common wheel, for which a spin box moves by one single
        // step. The box gets no click or focus beforehand, because the hint promises that hovering
        // is enough.
        QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
        QCOMPARE(box->value(), before + box->singleStep());
    }

    void storedLimitsShowWithoutBeingRewritten_data()
    {
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<TLimitsShown>("shown");
        QTest::newRow("none: 0 B, off") << qint64(-1) << qint64(-1) << TLimitsShown{false, "0", 0, false, "0", 0, 0};
        QTest::newRow("1,536 B shows 1.5 KB")
            << qint64(1536) << qint64(-1) << TLimitsShown{true, "1.5", 1, false, "0", 0, 1};
        // 1,500 / 1,024 is 1.4648, shown with two decimals as 1.46. Storing the shown number would
        // give 1.46 * 1,024 = 1,495 bytes, so this row catches a load that writes back what it
        // displays.
        QTest::newRow("1,500 B shows rounded")
            << qint64(1500) << qint64(-1) << TLimitsShown{true, "1.46", 1, false, "0", 0, 1};
        // A minimum of 0 must keep its tick. If it were taken for "no minimum", the pair would no
        // longer be the Tiny preset.
        QTest::newRow("Tiny reloads as Tiny")
            << qint64(0) << 10 * KB << TLimitsShown{true, "0", 0, true, "10", 1, 1};
        QTest::newRow("min 16 MB: Huge") << 16 * MB << qint64(-1) << TLimitsShown{true, "16", 2, false, "0", 0, 5};
        // No preset fits a minimum of 2 MB with a maximum of 1 MB, so the slider rests at 0
        // although both boxes are ticked.
        QTest::newRow("min above max: Off") << 2 * MB << MB << TLimitsShown{true, "2", 2, true, "1", 2, 0};
        // Sizes of a terabyte and more stay in gigabytes: 2 * 1,024 = 2,048 at unit index 3.
        QTest::newRow("2 TiB kept") << qint64(-1) << 2 * TB << TLimitsShown{false, "0", 0, true, "2048", 3, 5};
    }
    // Puts the limits straight into the settings and loads them, then checks three things: the
    // display, the bytes still stored, and the bytes the window reports. The fields are compared
    // one by one so that a failure names the control at fault.
    void storedLimitsShowWithoutBeingRewritten()
    {
        QFETCH(qint64, min);
        QFETCH(qint64, max);
        QFETCH(TLimitsShown, shown);
        Settings().MinFileSize = min;
        Settings().MaxFileSize = max;
        FWindow->LoadSettingsToControls();
        const TLimitsShown now = Shown();
        QCOMPARE(now.MinChecked, shown.MinChecked);
        QCOMPARE(now.MinText, shown.MinText);
        QCOMPARE(now.MinUnit, shown.MinUnit);
        QCOMPARE(now.MaxChecked, shown.MaxChecked);
        QCOMPARE(now.MaxText, shown.MaxText);
        QCOMPARE(now.MaxUnit, shown.MaxUnit);
        QCOMPARE(now.Position, shown.Position);
        QCOMPARE(Child<QDoubleSpinBox>(*FWindow, "nbMinFileSize")->isEnabled(), shown.MinChecked);
        QCOMPARE(Child<QComboBox>(*FWindow, "cbMaxFileSize")->isEnabled(), shown.MaxChecked);
        // Loading stores nothing.
        QCOMPARE(Settings().MinFileSize, min);
        QCOMPARE(Settings().MaxFileSize, max);
        // The window has to answer with the exact bytes, 1,500 and not the 1,495 that its rounded
        // text would give.
        QCOMPARE(FWindow->MinFileSize(), min);
        QCOMPARE(FWindow->MaxFileSize(), max);
        // Nor does a reload after another setting changed.
        AppSettings().NotifyChange();
        Deliver();
        QCOMPARE(Settings().MinFileSize, min);
        QCOMPARE(Settings().MaxFileSize, max);
    }

    // Walks the maximum through one chain of edits, each starting from the state the last one
    // left, so the steps can't be reordered freely. The minimum starts at 1,500 bytes, a value its
    // box can only show rounded, to reveal any edit that stores both limits from their texts.
    void userEditsAreStored()
    {
        TfmMain &w = *FWindow;
        Settings().MinFileSize = 1500;
        w.LoadSettingsToControls();
        // The maximum's box: on, 1 MB.
        Child<QCheckBox>(w, "chkMaxFileSize")->click();
        // Ticking the box turns the 0 already in it into a real limit of 0 bytes, where before
        // there was none (-1).
        QCOMPARE(Settings().MaxFileSize, qint64(0));
        QCOMPARE(Child<QSlider>(w, "trkFileSizeLimit")->value(), 0); // max 0 below min
        // The unit is set while the number is still 0, so the limit stays at 0 until the next line
        // makes it 1 MB.
        Child<QComboBox>(w, "cbMaxFileSize")->setCurrentIndex(2);
        Child<QDoubleSpinBox>(w, "nbMaxFileSize")->setValue(1);
        QCOMPARE(Settings().MaxFileSize, MB);
        QCOMPARE(Settings().MinFileSize, qint64(1500)); // untouched by the other limit's edit
        QCOMPARE(Child<QSlider>(w, "trkFileSizeLimit")->value(), 1);
        // Decimals in megabytes, whole bytes only in bytes.
        Child<QDoubleSpinBox>(w, "nbMaxFileSize")->setValue(1.5);
        QCOMPARE(Settings().MaxFileSize, MB + MB / 2);
        Child<QComboBox>(w, "cbMaxFileSize")->setCurrentIndex(0);
        QCOMPARE(Child<QDoubleSpinBox>(w, "nbMaxFileSize")->decimals(), 0);
        // A change of unit keeps the number, not the size. 1.5 MB switched to bytes loses its
        // decimals and rounds to 2, so the limit becomes 2 bytes.
        QCOMPARE(Settings().MaxFileSize, qint64(2));
        // Gigabytes cap the number so that the limit stays a 64-bit value.
        Child<QComboBox>(w, "cbMaxFileSize")->setCurrentIndex(3);
        // 1e15 GB would be about 1.07e24 bytes, far above the 9.22e18 a signed 64-bit value can
        // hold. The box cuts the number down to its maximum.
        Child<QDoubleSpinBox>(w, "nbMaxFileSize")->setValue(1e15);
        QCOMPARE(Child<QDoubleSpinBox>(w, "nbMaxFileSize")->value(), TFileSizeLimits::NumberMaximum(3));
        // 8,000,000,000 GB is about 8.59e18 bytes and still fits in 64 bits. A limit above it
        // shows that the capped product neither wrapped to a negative value nor was cut too low.
        QVERIFY(Settings().MaxFileSize > 8000000000 * GB);
        // The box off: no maximum.
        Child<QCheckBox>(w, "chkMaxFileSize")->click();
        QCOMPARE(Settings().MaxFileSize, qint64(-1));
        QVERIFY(!Child<QDoubleSpinBox>(w, "nbMaxFileSize")->isEnabled());
        QVERIFY(!Child<QComboBox>(w, "cbMaxFileSize")->isEnabled());
    }

    // Moves the slider and checks that settings, numbers, units and ticks all follow. The three
    // stops cover the three kinds of preset: both limits (3), a minimum alone (5) and none (0).
    void presetSliderSetsBothLimits()
    {
        TfmMain &w = *FWindow;
        Child<QSlider>(w, "trkFileSizeLimit")->setValue(3);
        QCOMPARE(Settings().MinFileSize, 100 * KB);
        QCOMPARE(Settings().MaxFileSize, MB);
        QCOMPARE(Shown().MinText, QStringLiteral("100"));
        QCOMPARE(Shown().MaxText, QStringLiteral("1"));
        QCOMPARE(Child<QComboBox>(w, "cbMaxFileSize")->currentIndex(), 2);
        Child<QSlider>(w, "trkFileSizeLimit")->setValue(5);
        QCOMPARE(Settings().MinFileSize, 16 * MB);
        QCOMPARE(Settings().MaxFileSize, qint64(-1));
        QVERIFY(!Child<QCheckBox>(w, "chkMaxFileSize")->isChecked());
        // The maximum is off here, yet its disabled box carries the number 16, the same as the
        // minimum. The text alone therefore doesn't tell whether a limit applies; the tick does.
        QCOMPARE(Shown().MaxText, QStringLiteral("16"));
        Child<QSlider>(w, "trkFileSizeLimit")->setValue(0);
        QCOMPARE(Settings().MinFileSize, qint64(-1));
        QCOMPARE(Settings().MaxFileSize, qint64(-1));
        QVERIFY(!Child<QCheckBox>(w, "chkMinFileSize")->isChecked());
        QVERIFY(!Child<QCheckBox>(w, "chkMaxFileSize")->isChecked());
        // Tiny comes back as Tiny.
        Child<QSlider>(w, "trkFileSizeLimit")->setValue(1);
        // Reloading must recognise 0 to 10 KB as preset 1 again and leave both stored values
        // alone.
        w.LoadSettingsToControls();
        QCOMPARE(Child<QSlider>(w, "trkFileSizeLimit")->value(), 1);
        QCOMPARE(Settings().MinFileSize, qint64(0));
        QCOMPARE(Settings().MaxFileSize, 10 * KB);
    }

    // Each preset's word and tick stand where the handle's centre stops for
    // it, also after the window is resized (at the ends the style's own ticks
    // and evenly spread words drifted apart by half a handle).
    void presetWordsStandUnderTheirStops()
    {
        auto *labels = FWindow->findChild<TSliderTickLabels *>(QStringLiteral("lbFileSizeLimits"));
        QVERIFY(labels);
        QSlider *slider = Child<QSlider>(*FWindow, "trkFileSizeLimit");
        for (const int width : {1000, 1400}) {
            FWindow->resize(width, 700);
            Deliver();
            // A window system may apply a new size later, so the positions are measured only once
            // the width has arrived.
            QTRY_COMPARE_WITH_TIMEOUT(FWindow->width(), width, 5000);
            for (int value = slider->minimum(); value <= slider->maximum(); ++value) {
                slider->setValue(value);
                // The slider's own method for filling this option is protected, so it is built by
                // hand. initFrom() sets only the general widget state; without range and position
                // the style would compute the handle for the wrong place.
                QStyleOptionSlider option;
                option.initFrom(slider);
                option.minimum = slider->minimum();
                option.maximum = slider->maximum();
                option.sliderPosition = value;
                option.sliderValue = value;
                const QRect handle =
                    slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
                // The handle is in the slider's coordinates and the words are in those of the
                // label widget, so the point goes through global coordinates to be comparable.
                const int expected = labels->mapFromGlobal(slider->mapToGlobal(handle.center())).x();
                // Labels are counted from 0, whatever the slider's minimum is, while TickX() below
                // takes the slider value itself.
                const QLabel *word = labels->Label(value - slider->minimum());
                QVERIFY(word);
                // One pixel is allowed because the centre of a rectangle is rounded to whole
                // pixels. The tick has no such width to halve and must match exactly.
                QVERIFY2(qAbs(word->geometry().center().x() - expected) <= 1,
                         qPrintable(QStringLiteral("%1 at %2, stop at %3 (width %4)")
                                        .arg(word->text())
                                        .arg(word->geometry().center().x())
                                        .arg(expected)
                                        .arg(width)));
                QCOMPARE(labels->TickX(value), expected);
            }
        }
        slider->setValue(0);
    }

    // --- the other controls ----------------------------------------------------------

    void fileTypesAndThresholdFollowTheSettings()
    {
        Settings().IncludeFileTypes.Assign({QStringLiteral("png"), QStringLiteral("jpg")});
        Settings().SimilarityThreshold = 60;
        AppSettings().NotifyChange();
        Deliver();
        // The types were assigned as png, jpg but appear sorted, each as a pattern with a space
        // before it and a semicolon after it.
        QCOMPARE(Child<QLineEdit>(*FWindow, "edFileTypes")->text(), QStringLiteral(" *.jpg; *.png;"));
        QCOMPARE(Child<QSlider>(*FWindow, "trkSimilarityThreshold")->value(), 60);
        QCOMPARE(Child<QLabel>(*FWindow, "lbSimilarityThreshold")->text(), QStringLiteral("60%"));
        // Now the other direction: moving the slider has to reach the settings and the label at
        // once, with no reload between.
        Child<QSlider>(*FWindow, "trkSimilarityThreshold")->setValue(91);
        QCOMPARE(Settings().SimilarityThreshold, 91);
        QCOMPARE(Child<QLabel>(*FWindow, "lbSimilarityThreshold")->text(), QStringLiteral("91%"));
        QVERIFY(Child<QSlider>(*FWindow, "trkSimilarityThreshold")->isEnabled());
    }

    // In fragment search the threshold counts only for the whole image.
    void thresholdInFragmentSearchFollowsTheSelection()
    {
        const QString photo = qftest::SavePhoto(qftest::GeneratedPhoto(QSize(640, 480), 7), P("source.jpg"));
        SetMode(smFragmentSearch);
        TfrFragmentSearch *frame = FWindow->FragmentSearchFrame();
        QCOMPARE(FWindow->CurrentSetupFrame(), frame);
        QVERIFY(!Child<QSlider>(*FWindow, "trkSimilarityThreshold")->isEnabled());
        frame->ChooseSourceImage(photo);
        // The image loads in the background. The selection means nothing until that is done, so
        // the checks wait for it.
        QTRY_VERIFY_WITH_TIMEOUT(!frame->IsLoading(), 10000);
        QVERIFY(!frame->Selector()->WholeImageSelected());
        QVERIFY(!Child<QSlider>(*FWindow, "trkSimilarityThreshold")->isEnabled());
        // The slider has to follow each change of selection: on with the whole image, off again
        // after the reset below.
        frame->SelectWholeButton()->click();
        QVERIFY(Child<QSlider>(*FWindow, "trkSimilarityThreshold")->isEnabled());
        // A settings reload keeps what the selection allows.
        FWindow->LoadSettingsToControls();
        QVERIFY(Child<QSlider>(*FWindow, "trkSimilarityThreshold")->isEnabled());
        frame->ResetButton()->click();
        QVERIFY(!Child<QSlider>(*FWindow, "trkSimilarityThreshold")->isEnabled());
        // init() doesn't clear the source image or its raw settings, so they are emptied here to
        // keep them out of later tests.
        Settings().SourceImageFileName.clear();
        Settings().RawSettings.clear();
    }

    // Both buttons open the real settings window, each on its own tab.
    void buttonsOpenTheSettingsWindowOnTheirTab_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("tab");
        QTest::newRow("gear") << QStringLiteral("btnSettings") << int(TSettingsForm::tsGeneral);
        QTest::newRow("file types") << QStringLiteral("btnPreScanSelect") << int(TSettingsForm::tsScanOptions);
    }

    void buttonsOpenTheSettingsWindowOnTheirTab()
    {
        QFETCH(QString, button);
        QFETCH(int, tab);
        // Looked up by the common base class, so the test doesn't depend on which kind of button
        // each one is.
        auto *b = FWindow->findChild<QAbstractButton *>(button);
        QVERIFY(b);
        QVERIFY(b->isEnabled());
        // -1 is no valid tab, so the wait below can't succeed unless the settings window really
        // appeared.
        int shownTab = -1;
        qftest::TModalWatchdog watchdog;
        // Has to be set up before the click, and shownTab must outlive it because it is captured
        // by reference. The tab is read before Cancel closes the window; a window of another type
        // is left alone.
        qftest::WhenModal([&](QWidget *w) {
            auto *form = qobject_cast<TSettingsForm *>(w);
            if (!form)
                return;
            shownTab = form->Pages->currentIndex();
            form->btnCancel->click();
        });
        // The click returns at once; the window opens from the event loop.
        b->click();
        QTRY_COMPARE(shownTab, tab);
        QVERIFY(!watchdog.Fired());
    }

    // --- scan modes ------------------------------------------------------------------

    void scanModeMenuListsModesWithAScanner()
    {
        // A mode other than the one init() sets, so the tick must have followed the switch.
        SetMode(smFolderComparison);
        FWindow->pmScanModePopup();
        QStringList visible, checked;
        // The actions come in menu order, so the comparison below fixes the order of the entries
        // as well as their presence.
        for (QAction *item : Child<QMenu>(*FWindow, "pmScanMode")->actions()) {
            if (item->isVisible())
                visible << item->objectName();
            if (item->isChecked())
                checked << item->objectName();
        }
        // No mobile scan, no Picasa or PaintShop Pro, and no Photos library
        // on this system.
        QCOMPARE(visible, (QStringList{"miStandardScan", "miFolderComparison", "miLightroomClassic", "miFragmentSearch"}));
        QCOMPARE(checked, QStringList{"miFolderComparison"});
    }

    void choosingAModePlacesItsFrame_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("linkAndMove");
        QTest::newRow("folder comparison") << "miFolderComparison" << int(smFolderComparison) << "frFolderComparison"
                                           << true;
        QTest::newRow("library") << "miLightroomClassic" << int(smLightroomClassic) << "frLibraryScan" << false;
        QTest::newRow("fragment") << "miFragmentSearch" << int(smFragmentSearch) << "frFragmentSearch" << true;
        QTest::newRow("standard") << "miStandardScan" << int(smStandard) << "frStandardScan" << true;
    }
    void choosingAModePlacesItsFrame()
    {
        QFETCH(QString, item);
        QFETCH(int, mode);
        QFETCH(QString, frame);
        QFETCH(bool, linkAndMove);
        // init() leaves the standard mode on, and choosing it again would change nothing. Starting
        // from another mode makes this row a real switch.
        if (mode == smStandard)
            SetMode(smFolderComparison);
        FWindow->pmScanModePopup();
        FWindow->findChild<QAction *>(item)->trigger();
        // Engine and application settings are both checked right after the trigger, before any
        // Deliver(), so the switch has to take effect at once in both.
        QCOMPARE(int(ScanEngine().ScanMode()), mode);
        QCOMPARE(AppSettings().ScanMode(), mode);
        QStringList shown;
        QWidget *folders = Child(*FWindow, "ltStep1Folders");
        for (TfrSetupFrame *f : folders->findChildren<TfrSetupFrame *>(Qt::FindDirectChildrenOnly))
            if (f->isVisible())
                shown << f->objectName();
        QCOMPARE(shown, QStringList{frame});
        // indexOf() gives -1 for a widget that isn't in the layout, which tells a frame placed
        // there from one that is merely a visible child.
        QVERIFY(folders->layout()->indexOf(FWindow->CurrentSetupFrame()) >= 0);
        QVERIFY(Child<QToolButton>(*FWindow, "btnScanMode")->text().endsWith(FWindow->GetScanModeCaption()));
        // isVisibleTo() asks whether the button would show if that parent did. isVisible() would
        // be false on any step that isn't on the screen, whatever the mode.
        QCOMPARE(Child<QToolButton>(*FWindow, "btnMove")->isVisibleTo(Child<QWidget>(*FWindow, "ltManageDups")), linkAndMove);
        Deliver();
        // The frame follows the mode's settings after the switch.
        Settings().IncludeList.Assign({P("a")});
        AppSettings().NotifyChange();
        Deliver();
        QVERIFY(FWindow->CurrentSetupFrame()->findChild<QAbstractItemView *>());
        // A frame may hold several lists. It is enough that one of them has exactly one row with
        // the folder; the folder itself is never created on disk.
        bool listed = false;
        for (QAbstractItemView *list : FWindow->CurrentSetupFrame()->findChildren<QAbstractItemView *>())
            listed = listed || (list->model()->rowCount() == 1 &&
                                list->model()->index(0, 0).data().toString() == P("a"));
        QVERIFY(listed || mode == smLightroomClassic); // a folder is no library
        Settings().IncludeList.Clear();
    }

    // --- start -----------------------------------------------------------------------

    void refusedStartLeavesTheResultsAlone()
    {
        LoadResults(cvGrid);
        FWindow->GoToStep(1);
        const int rows = ResultsPage(*FWindow).GridModel()->rowCount();
        QVERIFY(rows > 0);
        // A scan that starts puts this choice back to dcAsk. Any other value serves as a marker:
        // if it is still there afterwards, the start did nothing.
        AppSettings().SetDeleteChoice(dcTrash);
        qftest::TDialogDriver driver;
        Child<QPushButton>(*FWindow, "btnStartScan")->click(); // no folders: the engine refuses
        QTRY_COMPARE(driver.Count(), 1);
        QVERIFY(driver.Texts[0].contains(QStringLiteral("Please add the folders you want to scan")));
        // A warning with "OK" only, and nothing else asked.
        QCOMPARE(driver.Buttons[0], QStringList{QStringLiteral("OK")});
        // Leaves time for a second, late message to appear before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(driver.Count(), 1);
        QCOMPARE(ResultsPage(*FWindow).GridModel()->rowCount(), rows);
        QCOMPARE(AppSettings().DeleteChoice(), dcTrash);
        QCOMPARE(FWindow->CurrentStep(), 1);
        QVERIFY(!Child<QTimer>(*FWindow, "StatusTimer")->isActive());
    }

    void startIsRefusedWhileAFileOperationRuns()
    {
        auto original = std::make_shared<TTestFile>(QStringLiteral("/x/original.jpg"));
        auto blocking = std::make_shared<TBlockingFile>(QStringLiteral("/x/copy.jpg"));
        blocking->SetOriginal(original);
        // Links the original to its copy, as SetOriginal() did the other way round. Together with
        // the single pair passed to SetResults() this gives the one row expected below.
        original->GetSimilarImages().AddOrSetValue(blocking, 100);
        ScanEngine().SetResults({original, blocking}, {{original, blocking}});
        ScanEngine().UpdateFilter(true);
        Deliver();
        // Only the copy is ticked, so the selected move consists of the blocking file alone.
        blocking->SetIsChecked(true);
        // A folder is given so that the refusal can come only from the running operation, not from
        // an empty folder list.
        Settings().IncludeList.Assign({FRoot.path()});
        AppSettings().SetDeleteChoice(dcTrash);
        const int rows = ResultsPage(*FWindow).GridModel()->rowCount();
        QCOMPARE(rows, 1);
        QTemporaryDir target;
        TBlockingFile::Started = false;
        TBlockingFile::Release = false;
        ScanEngine().MoveSelected(target.path());
        // MoveSelected() returns while the move is still going on. Waiting for the flag makes sure
        // the checks that follow fall inside the operation.
        QTRY_VERIFY_WITH_TIMEOUT(TBlockingFile::Started, 5000);
        Deliver();
        QVERIFY(!Child<QPushButton>(*FWindow, "btnStartScan")->isEnabled());
        QVERIFY(Child<QPushButton>(*FWindow, "btnStartScan")->toolTip().contains(QStringLiteral("file operation")));
        {
            // An import starts a scan without the button: refused, and said.
            qftest::TDialogDriver driver;
            FWindow->StartScan({P("x.jpg")});
            // Counted without waiting: the message has to be shown and answered before StartScan()
            // returns.
            QCOMPARE(driver.Count(), 1);
            QVERIFY(driver.Texts[0].contains(QStringLiteral("while files are being processed")));
        }
        QCOMPARE(ResultsPage(*FWindow).GridModel()->rowCount(), rows);
        QCOMPARE(AppSettings().DeleteChoice(), dcTrash);
        QCOMPARE(ScanEngine().Status(), ssIdle);
        // Must come before the wait below, which would otherwise last until the file gives up by
        // itself after 20 s.
        TBlockingFile::Release = true;
        {
            qftest::TDeadlockGuard guard("blocking move", 30000);
            QVERIFY(ScanEngine().WaitForOperation(20000));
        }
        Deliver();
        QTRY_VERIFY(Child<QPushButton>(*FWindow, "btnStartScan")->isEnabled());
        QVERIFY(Child<QPushButton>(*FWindow, "btnStartScan")->toolTip().isEmpty());
        Settings().IncludeList.Clear();
    }

    void startedScanClearsTheViewsAndLogsTheSettings()
    {
        qftest::TLogCapture log;
        // Capturing starts before the click, since the settings are logged at the very start of
        // the scan.
        log.Start(qftest::HomeDir() + QStringLiteral("/logs/"));
        LoadResults(cvGrid);
        FWindow->GoToStep(1);
        QVERIFY(ResultsPage(*FWindow).GridModel()->rowCount() > 0);
        // Shown on purpose, so that its being hidden further down can only be the work of the
        // start.
        Child<QFrame>(*FWindow, "rcFilter")->show();
        AppSettings().SetDeleteChoice(dcDelete);
        // The engine accepts an existing empty folder, and the scan finds nothing in it. The views
        // therefore stay empty after the start has cleared them.
        QDir().mkpath(P("empty"));
        Settings().IncludeList.Assign({P("empty")});
        Child<QPushButton>(*FWindow, "btnStartScan")->click();
        QTRY_COMPARE(ResultsPage(*FWindow).GridModel()->rowCount(), 0);
        // isHidden() is true only for a widget that was itself hidden. A mere change of step would
        // also make isVisible() false and prove nothing.
        QVERIFY(Child<QFrame>(*FWindow, "rcFilter")->isHidden());
        QCOMPARE(AppSettings().DeleteChoice(), dcAsk);
        WaitForScanEnd();
        const QStringList lines = log.Lines();
        // The heading is 36 + 10 + 36 = 82 characters wide, the same as the closing line, which is
        // a plain row of signs and so can't be mistaken for it.
        const QString top = QString(36, QLatin1Char('=')) + QStringLiteral(" Settings ") + QString(36, QLatin1Char('='));
        const QString bottom(82, QLatin1Char('='));
        QCOMPARE(top.size(), 82);
        const qsizetype first = lines.indexOf(top);
        // Searched from the heading on, so a row of signs earlier in the log isn't taken for the
        // end of the block.
        const qsizetype last = lines.indexOf(bottom, first);
        QVERIFY(first >= 0);
        QVERIFY(last > first);
        // Leaves out both border lines: with the heading at 10 and the end at 15 it takes the 4
        // lines from 11 to 14.
        const QStringList block = lines.mid(first + 1, last - first - 1);
        QVERIFY(block.contains(QStringLiteral("[General]")));
        QVERIFY(!block.contains(QStringLiteral("[UI]")));
        // The settings precede the engine's own start line.
        QVERIFY(lines.indexOf(QRegularExpression(QStringLiteral("^\\[Info\\]: Starting scan: .*"))) > last);
        Settings().IncludeList.Clear();
    }

    // The whole road: a folder dropped on the setup frame, START, the
    // results step with the expected groups.
    void realScanFromTheControlsEndsWithTheGroups()
    {
        using qftest::GeneratedPhoto;
        using qftest::Recompressed;
        using qftest::SavePhoto;
        const QString a = SavePhoto(GeneratedPhoto(QSize(400, 300), 11), P("photos/a.jpg"));
        // The copies lie in a subfolder and have a space in their names, so the scan must descend
        // from the dropped folder and cope with such paths.
        const QString aCopy = Recompressed(a, P("photos/copies/a copy.jpg"), 55);
        const QString b = SavePhoto(GeneratedPhoto(QSize(300, 400), 22), P("photos/b.png"));
        const QString bCopy = Recompressed(b, P("photos/copies/b copy.jpg"), 80);
        // A photo without a partner. It must not turn up in any pair or be counted as a duplicate.
        SavePhoto(GeneratedPhoto(QSize(400, 300), 33), P("photos/alone.jpg"));
        DropFolders(QStringLiteral("rcSimpleScan"), {P("photos")});
        QCOMPARE(Settings().IncludeList.Items(), QStringList{P("photos")});

        QTest::mouseClick(Child<QPushButton>(*FWindow, "btnStartScan"), Qt::LeftButton);
        WaitForScanEnd();
        QCOMPARE(FWindow->CurrentStep(), 2);
        QTRY_VERIFY(Child<QPushButton>(*FWindow, "btnGoFixThem")->isVisible());
        QTest::mouseClick(Child<QPushButton>(*FWindow, "btnGoFixThem"), Qt::LeftButton);
        QCOMPARE(FWindow->CurrentStep(), 3);

        // Neither the order of the pairs nor which file comes first in a pair is part of this
        // test, so names are sorted within each pair and then the pairs themselves, on both sides
        // of the comparison.
        QStringList pairs;
        for (const TFilePair &pair : ResultsPage(*FWindow).Lists()->Pairs()) {
            QStringList names{pair.first->GetFileName(), pair.second->GetFileName()};
            names.sort();
            pairs << names.join(QLatin1Char('|'));
        }
        pairs.sort();
        QStringList groupA{a, aCopy}, groupB{b, bCopy};
        groupA.sort();
        groupB.sort();
        QStringList expected{groupA.join(QLatin1Char('|')), groupB.join(QLatin1Char('|'))};
        expected.sort();
        QCOMPARE(pairs, expected);
        QCOMPARE(ResultsPage(*FWindow).GridModel()->rowCount(), 2);
        // Four files in two pairs count as two duplicates, one for each pair.
        QCOMPARE(ScanEngine().FileStats().Duplicates, 2);
        Settings().IncludeList.Clear();
    }

    // A threshold below 50 % is the user's to confirm before anything starts:
    // "Continue" starts the scan, "Cancel" (the default) leaves everything as
    // it is; from 50 % on nothing is asked.
    void lowThresholdIsConfirmedBeforeTheStart_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("button"); // 1 Continue, 2 Cancel
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("started");
        QTest::newRow("49, Continue") << 49 << 1 << true << true;
        QTest::newRow("49, Cancel") << 49 << 2 << true << false;
        // The boundary itself: 50 is already high enough. No question comes up, so the button in
        // this row is never pressed.
        QTest::newRow("50") << 50 << 1 << false << true;
    }
    // Runs all three rows through one path and lets the flags decide what to expect. The folder
    // exists but is empty, so nothing except the threshold question can hold up the start, and the
    // scan ends quickly.
    void lowThresholdIsConfirmedBeforeTheStart()
    {
        QFETCH(int, threshold);
        QFETCH(int, button);
        QFETCH(bool, asked);
        QFETCH(bool, started);
        FWindow->GoToStep(1);
        QDir().mkpath(P("empty"));
        Settings().IncludeList.Assign({P("empty")});
        const int kept = Settings().SimilarityThreshold;
        Settings().SimilarityThreshold = threshold;
        // Connected before the click so that no status change is missed. After Cancel it must not
        // have recorded a single one.
        qftest::TSignalRecorder<TScannerStatus> statuses(&ScanEngine().Events(), &TScanEngineEvents::scanStatusChanged);
        qftest::TDialogDriver driver(QList<qftest::TDialogAnswer>{{button}});
        Child<QPushButton>(*FWindow, "btnStartScan")->click();
        if (asked) {
            QTRY_COMPARE(driver.Count(), 1);
            QVERIFY2(driver.Texts[0].contains(QStringLiteral("Setting the similarity threshold below 50% broadens "
                                                             "the search")),
                     qPrintable(driver.Texts[0]));
            QCOMPARE(driver.Buttons[0], (QStringList{QStringLiteral("Continue"), QStringLiteral("Cancel")}));
            // Buttons are counted from 1 here, as in the data rows, so 2 is Cancel.
            QCOMPARE(driver.Defaults[0], 2);
        }
        // Skipped after Cancel, where no scan runs and the finished status would never come.
        if (started)
            WaitForScanEnd();
        // Gives an unexpected question or status change time to arrive, which matters most for the
        // rows that expect none.
        QTest::qWait(50);
        QCOMPARE(driver.Count(), asked ? 1 : 0);
        QCOMPARE(statuses.Count() > 0, started);
        QCOMPARE(FWindow->CurrentStep(), started ? 2 : 1);
        Settings().IncludeList.Clear();
        Settings().SimilarityThreshold = kept;
    }
};

// Supplies the program's main function for this class. The .moc file is included after it because
// a Q_OBJECT class declared in a .cpp file needs its generated code in the same file.
QF_TEST_WIDGETS_MAIN(TestScanSetup)
#include "tst_ScanSetup.moc"
