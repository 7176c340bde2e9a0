#pragma once
// Shared set-up of the main-window tests: the engine with its scanners, a
// window that closes without asking, results loaded into the engine, and a
// way to put the engine into any scan status.

#include "engine/ResultsFixture.h"
#include "engine/uEngineStartup.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/uAppSettings.h"
#include "support/Controls.h"
#include "support/DeadlockGuard.h"
#include "support/DialogDriver.h"
#include "support/TestSupport.h"
#include "ui/MainForm.h"
#include "ui/uResultLists.h"
#include "ui/uResultsPage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QTemporaryDir>
#include <QtTest>

#include <QDeadlineTimer>

#include <atomic>
#include <functional>
#include <memory>

// Reaches the engine's status for tests: the scan states otherwise come only
// from a running scan.
class TScanEngineTest {
public:
    static void SetStatus(TScanEngine &AEngine, TScannerStatus AStatus) { AEngine.SetStatus(AStatus); }
    // As if the user had stopped the last scan.
    static void SetStopped(TScanEngine &AEngine, bool AStopped) { AEngine.FScanStopped = AStopped; }
};

namespace mainformfixture {

inline void StartEngineOnce()
{
    static bool started = false;
    if (std::exchange(started, true))
        return;
    InitializeEngine();
    AppSettings().SetConfirmAppExit(false);
}

// Lets queued signals of the bridge arrive.
inline void Deliver()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

inline std::unique_ptr<TfmMain> NewWindow()
{
    StartEngineOnce();
    auto window = std::make_unique<TfmMain>();
    window->resize(1000, 700);
    window->show();
    Deliver();
    return window;
}

// Puts the engine's status to AStatus and lets the window hear of it.
inline void SetStatus(TScannerStatus AStatus)
{
    TScanEngineTest::SetStatus(ScanEngine(), AStatus);
    Deliver();
}

// Brings the window to the results the engine holds the way a user gets
// there: the scan's end, which fills the step's counters, then "GO FIX
// THEM". Loading results alone leaves the counters of a window that never
// saw a scan end empty.
inline void ShowResultsOfFinishedScan(TfmMain &AWindow)
{
    SetStatus(ssIdle);
    SetStatus(ssFinished);
    AWindow.btnGoFixThemClick();
    Deliver();
}

// Starts a scan of an empty folder from the window and lets it end: what
// counts is the state a started scan leaves for the next results. False
// when the scan did not end in time.
inline bool RunEmptyScan(TfmMain &AWindow)
{
    QTemporaryDir empty;
    TScanSettings &scan = ScanEngine().CurrentScanner().GetScannerSettings();
    scan.IncludeList.Assign({empty.path()});
    AWindow.StartScan();
    const bool ended = ScanEngine().WaitForScan(30000);
    Deliver();
    const bool finished = QTest::qWaitFor([] { return ScanEngine().Status() == ssFinished; }, 5000);
    scan.IncludeList.Clear();
    return ended && finished;
}

// Starts the window's scan and returns as soon as the engine says it is
// analysing images (false when it did not within ATimeoutMs). The status is
// caught on the emitting thread, not by polling: a small scan can finish
// between two polls, and a test that pauses it then shows a finished scan.
inline bool StartScanUntilAnalysing(TfmMain &AWindow, int ATimeoutMs = 20000)
{
    std::atomic<bool> analysing{false};
    const QMetaObject::Connection watch = QObject::connect(
        &ScanEngine().Events(), &TScanEngineEvents::scanStatusChanged, [&analysing](TScannerStatus AStatus) {
            if (AStatus == ssProcessing)
                analysing = true;
        });
    AWindow.StartScan();
    QDeadlineTimer deadline(ATimeoutMs);
    while (!analysing && !deadline.hasExpired())
        QCoreApplication::processEvents();
    QObject::disconnect(watch);
    return analysing;
}

// Runs a command of the window that starts a file operation, with the
// answers to its dialogs, to the run's end and its final message. No dialog
// but the expected ones may show (a failure report would be one more).
inline void RunWindowCommand(TfmMain &AWindow, const std::function<void()> &ACommand,
                             QList<qftest::TDialogAnswer> AAnswers)
{
    const int expected = int(AAnswers.size());
    qftest::TDialogDriver driver(std::move(AAnswers));
    ACommand();
    Deliver();
    QVERIFY(ScanEngine().WaitForOperation(qftest::ScaledMs(30000)));
    QTRY_VERIFY_WITH_TIMEOUT(AWindow.ResultActionsAllowed(), qftest::ScaledMs(10000));
    Deliver();
    QVERIFY2(driver.Count() == expected, qPrintable(driver.Texts.join(QStringLiteral(" | "))));
}

// What a menu draws for one of its items: its text and, after a tab, its key.
inline QString MenuItemText(const QMenu *AMenu, const QAction *AItem)
{
    struct TMenuText : QMenu {
        using QMenu::initStyleOption;
    };
    QStyleOptionMenuItem option;
    const auto init = &TMenuText::initStyleOption;
    (AMenu->*init)(&option, AItem);
    return option.text;
}

// Controls are found by their object names (support/Controls.h).
using qftest::Child;
using qftest::ChildIfMade;

// The results step of AWindow: its views, models and preview.
inline TResultsPage &ResultsPage(const QObject &AWindow) { return *Child<TResultsPage>(AWindow, "tiStep3"); }

inline QString KeyText(const QKeySequence &AKey) { return AKey.toString(QKeySequence::NativeText); }

// Presses the first key of AKey on AWidget, through the window's shortcuts.
inline void PressKey(QWidget *AWidget, const QKeySequence &AKey)
{
    const QKeyCombination key = AKey[0];
    QTest::keyClick(AWidget, key.key(), key.keyboardModifiers());
}

// The fixture's results in the engine, shown in AView.
inline resultsfixture::TResultsFixture LoadResults(TCurrentView AView)
{
    resultsfixture::TResultsFixture results = resultsfixture::MakeResults();
    resultsfixture::Load(ScanEngine(), results);
    ScanEngine().SetCurrentView(cvUnknown);
    ScanEngine().SetCurrentView(AView);
    Deliver();
    return results;
}

} // namespace mainformfixture
