#pragma once
// The progress frame of step 2: while a scan runs it shows what the engine
// is working on - the icon of the folder or file being enumerated (a new one
// at most once a second), then a preview of an image being analysed (a new
// one every 2 to 4 seconds while processing, matching and grouping) - with
// its name below. The name is a link: hovering underlines it, a click (or a
// double click on the picture) shows the item in the file manager. In every
// other state (idle, paused, stopping, finished) the picture is cleared.
//
// No thread of its own: a main-thread timer takes a snapshot of the engine's
// progress on each turn. Icons are made on the main thread (they paint);
// previews decode on one task of the frame's own pool (so a busy scan pool
// never delays them) and arrive by queued call. Stop ends the timer, so no
// wait is left running, and drops a preview still in flight; Start after
// Stop leaves exactly one watcher.
//
// Threads: main thread only, apart from the preview task, which touches
// nothing but its own image.

#include "engine/uScanner.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QThreadPool>
#include <QTimer>

#include <functional>

// What the frame watches; the engine unless a test hands in its own.
struct TScanWatchSource {
    std::function<TScannerStatus()> Status;
    std::function<TProgressInfo()> Progress;
    std::function<IScannerPtr()> Scanner;
    std::function<qint64()> ClockMs; // monotonic milliseconds
    std::function<int()> PreviewJitterMs; // 0 to 1999
};

// The name a path is shown by: its last part, without a trailing slash.
QString ItemDisplayName(const QString &APath);

// The file name line: one line cut at a character, a link while hovered.
class TFileNameLink : public QLabel {
    Q_OBJECT
public:
    explicit TFileNameLink(QWidget *AParent = nullptr);
    // The full text; the label shows it cut to its width.
    void SetItemText(const QString &AText);
    QString ItemText() const { return FText; }
    bool IsHovered() const { return FHovered; }
    // Plain look (colour by theme), as after the pointer leaves.
    void ResetStyle();
    // The character under a point of the label, -1 when none.
    int CharacterAt(const QPoint &APoint) const;

Q_SIGNALS:
    void linkClicked();

protected:
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void SetHovered(bool AHovered);
    void UpdateShownText();

    QString FText;
    bool FHovered = false;
};

class TfrAppScanThumbnails : public QFrame {
    Q_OBJECT
public:
    static constexpr int kTurnMs = 100;
    static constexpr int kIconIntervalMs = 1000;
    static constexpr int kPreviewIntervalMs = 2000;
    static constexpr int kPreviewJitterMs = 2000;

    explicit TfrAppScanThumbnails(QWidget *AParent = nullptr, TScanWatchSource ASource = {});
    ~TfrAppScanThumbnails() override;

    void Start();
    void Stop();
    bool IsWatching() const { return FTimer.isActive(); }

    // One turn of the watcher (the timer's tick).
    void Turn();

    bool HasPicture() const;
    QString ShownName() const { return txtFileName->ItemText(); }
    // What a click or double click reveals.
    QString ItemToReveal() const { return FItemToReveal; }
    TFileNameLink *FileNameLink() const { return txtFileName; }
    QLabel *Picture() const { return imgThumbnail; }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void Show(const QImage &APicture, const QString &AItem, const QString &APath);
    void ClearPicture();
    void StartPreview(const TProgressInfo &AProgress);
    void PreviewDone(quint64 AToken, const QImage &APicture, const QString &AItem, const QString &APath);
    void Reveal();

    TScanWatchSource FSource;
    QLabel *imgThumbnail;
    TFileNameLink *txtFileName;
    QTimer FTimer;
    QThreadPool FPreviewPool;
    bool FStopped = true;
    quint64 FToken = 0;       // previews started before the last Start/Stop are dropped
    bool FPreviewRunning = false;
    qint64 FNextAt = 0;       // no new picture before this time
    QString FItemToReveal;
};
