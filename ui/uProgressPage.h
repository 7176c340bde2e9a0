#pragma once
// The wizard's second step: the progress pie with the percent and the scan
// stage over its centre, the scan's thumbnails while it runs and its summary
// when it ends, and the buttons that pause, stop and lead on.
//
// The page shows what the window tells it and reports its buttons by
// signals; it never talks to the engine. While a file operation runs the
// results step borrows the pie (PieCell) and gives it back (TakeBackPieCell).
//
// Threads: main thread only.

#include <QString>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class TBusyIndicator;
class TInfoLabel;
class TProgressPie;
class TfrAppScanThumbnails;
class TfrScanSummary;

class TProgressPage : public QWidget {
    Q_OBJECT
public:
    explicit TProgressPage(QWidget *AParent = nullptr);

    // The thumbnail and summary frames. Made once the rest of the window
    // exists: they come after its controls in the keyboard's chain.
    void CreateFrames();
    // Theme roles and font sizes, once; the colours on every theme change.
    void SetUpStyle();
    void ApplyThemeColors();
    // The controls of this step in the order Tab visits them.
    QList<QWidget *> TabOrder() const;

    // Shows APercent and, unless nullopt, ACaption as the stage. Redraws only
    // when the whole percent or the caption changed, or at 0 and 100; true
    // when it redrew.
    bool ShowProgress(const std::optional<QString> &ACaption, double APercent);
    QString Caption() const;
    void SetCaption(const QString &ACaption);
    // The whole percent last drawn, -1 before the first.
    int PieProgress() const { return FPieProgress; }

    // The pause marks instead of the details, the buttons flat, the
    // indicator held (APaused) or as a running scan shows them.
    void ShowPaused(bool APaused);
    // The pause button back to "Pause" (a new, resumed or finished scan).
    void ResetPause() { SetPauseState(false); }
    // A scan starts: the pause reset and the thumbnails running; then,
    // once the step shows, the buttons and the indicator of a running scan.
    void BeginScan();
    void ShowScanButtons();
    // A scan ended: its summary and the way on (back to the setup without
    // duplicates, on to them with), which takes the keyboard.
    void ShowFinished(bool ADuplicates);
    void HideSummary();
    // No more thumbnails (the window closes); the frame stays as it is.
    void StopThumbnails();

    QWidget *PieCell() const { return FPieCell; }
    void TakeBackPieCell();

Q_SIGNALS:
    void stopClicked();
    // The pause button toggled: APaused tells what the user asked for.
    void pauseClicked(bool APaused);
    void goBackClicked();
    void goFixThemClicked();

private:
    void CreatePie(QGridLayout *AGrid);
    void CreateButtons();
    void SetPauseState(bool APaused);

    QWidget *FProgress = nullptr; // the pie and the details side by side
    QWidget *FPieCell = nullptr;  // the pie with its texts
    TProgressPie *FPie = nullptr;
    TInfoLabel *FPercent = nullptr, *FStage = nullptr;
    QLabel *FPauseMark = nullptr, *FPausedCaption = nullptr;
    QWidget *FDetails = nullptr;
    TBusyIndicator *FBusy = nullptr;
    QPushButton *FPause = nullptr, *FStop = nullptr, *FGoBack = nullptr, *FGoFixThem = nullptr;
    TfrAppScanThumbnails *FScanThumbnails = nullptr;
    TfrScanSummary *FSummary = nullptr;
    int FPieProgress = -1;
    bool FPaused = false;
};
