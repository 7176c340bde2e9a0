/*
 * Shows what a running scan is working on, as a small picture above a clickable name. FTimer
 * drives Turn, which polls status and progress through the functions in FSource; during ssScanning
 * it shows an icon at once, and in the later phases it hands one preview decode to a single-thread
 * pool. The result returns through the queued previewDecoded signal to PreviewDone, which drops it
 * if FToken has moved on through Start or Stop. FNextAt spaces the pictures out, and FItemToReveal
 * keeps what a click should locate.
 */
#include "ui/frScanThumbnails.h"

#include "engine/uScanEngine.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/Common.MainThread.h"
#include "foundation/widgets/uAppTheme.h"
#include "ui/uViewPictures.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QRunnable>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;
constexpr int kNameHeight = 40;
constexpr int kIconSide = 160;

QColor PlainNameColor() { return AppSettings().UseDarkTheme() ? QColor(0xCC, 0xCC, 0xCC) : QColor(0x4E, 0x4E, 0x4E); }

// Fills in only the functions the caller left empty, so a caller can replace a single one, such as
// the clock, and keep the engine for the rest.
TScanWatchSource EngineSource(TScanWatchSource ASource)
{
    if (!ASource.Status)
        ASource.Status = [] { return ScanEngine().Status(); };
    if (!ASource.Progress)
        ASource.Progress = [] { return ScanEngine().CurrentProgress(); };
    if (!ASource.Scanner)
        ASource.Scanner = []() -> IScannerPtr {
            // A failure to get the scanner becomes null, which Turn, StartPreview and Reveal all
            // test for. Thus no exception leaves a timer slot.
            try {
                return ScanEngine().CurrentScannerPtr();
            } catch (const std::exception &) {
                return nullptr;
            }
        };
    if (!ASource.ClockMs)
        ASource.ClockMs = [clock = std::make_shared<QElapsedTimer>()] {
            if (!clock->isValid())
                clock->start();
            return clock->elapsed();
        };
    // The bound is exclusive, so this yields 0 to 1999.
    if (!ASource.PreviewJitterMs)
        ASource.PreviewJitterMs = [] { return int(QRandomGenerator::global()->bounded(2000)); };
    return ASource;
}

// The preview decode on the frame's pool.
class TPreviewTask : public QRunnable {
public:
    explicit TPreviewTask(std::function<void()> AWork) : FWork(std::move(AWork)) {}
    void run() override
    {
        TakeOverFromThread(this);
        FWork();
    }

private:
    std::function<void()> FWork;
};

bool ShowsPreviews(TScannerStatus AStatus)
{
    return AStatus == ssProcessing || AStatus == ssMatching || AStatus == ssGrouping;
}

} // namespace

QString ItemDisplayName(const QString &APath)
{
    QString path = ToDisplayPath(APath);
    // Strips trailing slashes so that a folder keeps its name: /photos/trip/ becomes trip. Without
    // any slash lastIndexOf gives -1, and mid(0) returns the whole text.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// --- the name link ---------------------------------------------------------------

TFileNameLink::TFileNameLink(QWidget *AParent) : QLabel(AParent)
{
    setObjectName(QStringLiteral("txtFileName"));
    setAccessibleName(Translate(QStringLiteral("File name")));
    // Without tracking, move events arrive only while a button is held, and the hover look would
    // not follow the pointer.
    setMouseTracking(true);
    setAlignment(Qt::AlignCenter);
    // File names are data: as plain text, a name containing angle brackets is not read as markup.
    setTextFormat(Qt::PlainText);
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setPixelSize(20);
    setFont(f);
    ResetStyle();
}

void TFileNameLink::SetItemText(const QString &AText)
{
    FText = AText;
    setToolTip(AText);
    UpdateShownText();
}

void TFileNameLink::UpdateShownText()
{
    // Elides from FText and not from the shown text, so a wider label gets its characters back.
    setText(fontMetrics().elidedText(FText, Qt::ElideRight, std::max(0, contentsRect().width())));
}

void TFileNameLink::resizeEvent(QResizeEvent *AEvent)
{
    QLabel::resizeEvent(AEvent);
    UpdateShownText();
}

void TFileNameLink::ResetStyle() { SetHovered(false); }

void TFileNameLink::SetHovered(bool AHovered)
{
    FHovered = AHovered;
    QFont f = font();
    f.setUnderline(AHovered);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, AHovered ? TAppTheme::Colors(AppSettings().UseDarkTheme()).Link : PlainNameColor());
    setPalette(p);
    setCursor(AHovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Rebuilds by hand where the centred text lies, since QLabel does not report it. In an area 300
// wide from 0, a text 100 wide starts at 100. Points beside, above or below the text give -1, so
// the empty part of the label is no link.
int TFileNameLink::CharacterAt(const QPoint &APoint) const
{
    const QString shown = text();
    if (shown.isEmpty())
        return -1;
    const QFontMetrics metrics = fontMetrics();
    const QRect area = contentsRect();
    const int width = metrics.horizontalAdvance(shown);
    const int left = area.left() + (area.width() - width) / 2;
    const int top = area.top() + (area.height() - metrics.height()) / 2;
    if (APoint.y() < top || APoint.y() >= top + metrics.height() || APoint.x() < left || APoint.x() >= left + width)
        return -1;
    // Measures growing prefixes instead of adding single widths, so kerning is included. With
    // prefix widths 10 and 18, a point 12 from the left passes the first and falls before the
    // second, which gives index 1.
    for (int i = 1; i <= shown.size(); ++i)
        if (APoint.x() < left + metrics.horizontalAdvance(shown.left(i)))
            return i - 1;
    return -1;
}

void TFileNameLink::mouseMoveEvent(QMouseEvent *AEvent)
{
    // The first character counts as outside, as the text layout reports it.
    SetHovered(CharacterAt(AEvent->position().toPoint()) > 0);
    QLabel::mouseMoveEvent(AEvent);
}

void TFileNameLink::mouseReleaseEvent(QMouseEvent *AEvent)
{
    QLabel::mouseReleaseEvent(AEvent);
    // FHovered comes from the last move, so a release counts only when the pointer was over the
    // text.
    if (AEvent->button() == Qt::LeftButton && FHovered)
        Q_EMIT linkClicked();
}

void TFileNameLink::leaveEvent(QEvent *AEvent)
{
    // Outside the label no move event comes to end the hover, so it is ended here.
    SetHovered(false);
    QLabel::leaveEvent(AEvent);
}

// --- the frame ---------------------------------------------------------------------

TfrAppScanThumbnails::TfrAppScanThumbnails(QWidget *AParent, TScanWatchSource ASource)
    : QFrame(AParent), FSource(EngineSource(std::move(ASource)))
{
    setObjectName(QStringLiteral("frScanThumbnails"));
    setAccessibleName(Translate(QStringLiteral("Scan progress")));
    setFixedSize(kFrameWidth, kFrameHeight);
    imgThumbnail = new QLabel(this);
    imgThumbnail->setObjectName(QStringLiteral("imgThumbnail"));
    imgThumbnail->setAccessibleName(Translate(QStringLiteral("Current item")));
    imgThumbnail->setAlignment(Qt::AlignCenter); // shown as it is, never stretched
    imgThumbnail->installEventFilter(this);
    txtFileName = new TFileNameLink(this);
    txtFileName->setFixedHeight(kNameHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(imgThumbnail, 1);
    layout->addWidget(txtFileName);
    connect(txtFileName, &TFileNameLink::linkClicked, this, &TfrAppScanThumbnails::Reveal);

    FTimer.setInterval(kTurnMs);
    connect(&FTimer, &QTimer::timeout, this, &TfrAppScanThumbnails::Turn);
    // The signal is emitted on the pool thread, while PreviewDone touches widgets; the queued
    // connection moves the call to the frame's thread.
    connect(this, &TfrAppScanThumbnails::previewDecoded, this, &TfrAppScanThumbnails::PreviewDone,
            Qt::QueuedConnection);
    FPreviewPool.setMaxThreadCount(1);
    FPreviewPool.setObjectName(QStringLiteral("ScanPreview"));
}

TfrAppScanThumbnails::~TfrAppScanThumbnails()
{
    // Stopping first means no new task can be queued during the wait. The wait itself is needed
    // because the task emits through this object.
    Stop();
    // The task only decodes into its own image; it never waits for us.
    FPreviewPool.waitForDone();
}

void TfrAppScanThumbnails::Start()
{
    FStopped = false;
    // A new token disowns a decode left from the previous run. As its answer will be dropped
    // before it can clear FPreviewRunning, the flag is reset here too.
    ++FToken;
    FPreviewRunning = false;
    // Zero makes the first turn with a path due immediately.
    FNextAt = 0;
    txtFileName->ResetStyle();
    FTimer.start();
}

void TfrAppScanThumbnails::Stop()
{
    FStopped = true;
    ++FToken;
    FPreviewRunning = false;
    FTimer.stop();
}

bool TfrAppScanThumbnails::HasPicture() const { return !imgThumbnail->pixmap().isNull(); }

void TfrAppScanThumbnails::Turn()
{
    if (FStopped)
        return;
    const TScannerStatus status = FSource.Status();
    // Outside the working phases the picture is removed, but the name and FItemToReveal stay.
    if (status != ssScanning && !ShowsPreviews(status)) {
        ClearPicture();
        return;
    }
    const TProgressInfo progress = FSource.Progress();
    if (progress.Path.isEmpty() || FSource.ClockMs() < FNextAt)
        return;
    if (status == ssScanning) {
        // The icon fits the picture area whole.
        const int side = std::min({kIconSide, imgThumbnail->width(), imgThumbnail->height()});
        QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
        const IScannerPtr scanner = FSource.Scanner();
        if (side <= 0 || !scanner)
            return;
        bool shown = scanner->GetFileIcon(progress.Path, icon);
        // Without an icon theme (a bare window manager) the desktop has no
        // icon to give; a folder still gets a folder.
        if (!shown && scanner->FolderExists(progress.Path)) {
            icon = FolderPicture(side);
            shown = true;
        }
        // FNextAt moves only when something was shown, so a path without an icon is followed by
        // another try on the next turn.
        if (shown) {
            Show(icon, progress.Path, progress.Path);
            FNextAt = FSource.ClockMs() + kIconIntervalMs;
        }
        return;
    }
    if (progress.CurrentFile && !FPreviewRunning)
        StartPreview(progress);
}

void TfrAppScanThumbnails::StartPreview(const TProgressInfo &AProgress)
{
    const IScannerPtr scanner = FSource.Scanner();
    if (!scanner)
        return;
    // Set and cleared on the main thread only. The task gets copies of all it needs, including the
    // label's size, so it reads no widget or member from the worker.
    FPreviewRunning = true;
    const quint64 token = FToken;
    const IFilePtr file = AProgress.CurrentFile;
    const QString item = file->GetFileName();
    const QString path = AProgress.Path;
    const QSize size = imgThumbnail->size();
    auto *task = new TPreviewTask([this, token, file, scanner, item, path, size] {
        QImage picture;
        bool ok = false;
        // An exception leaving run would end the program, so any failure becomes an unsuccessful
        // preview.
        try {
            ok = scanner->LoadPreview(file, size, picture, true);
        } catch (...) {
            ok = false;
        }
        // Queued to the frame: the argument copies are made inside Qt.
        const TQueuedEmission emission;
        // Emitted after a failure too, with a null image, because PreviewDone is what clears
        // FPreviewRunning; without it no further preview would start.
        Q_EMIT previewDecoded(token, ok ? picture : QImage(), item, path);
    });
    HandOverToThread(task);
    FPreviewPool.start(task);
}

void TfrAppScanThumbnails::PreviewDone(quint64 AToken, const QImage &APicture, const QString &AItem,
                                       const QString &APath)
{
    // If the task started with token 1 and Stop and Start made it 3, the answer is stale. It
    // returns before touching FPreviewRunning, which by now belongs to the new run.
    if (AToken != FToken || FStopped)
        return;
    FPreviewRunning = false;
    // A failed preview shows nothing new; the next turn tries the next file.
    if (APicture.isNull() || !ShowsPreviews(FSource.Status()))
        return;
    Show(APicture, AItem, APath);
    // Counted from the moment of showing, so a slow decode does not shorten how long its picture
    // stays. The clamp keeps a supplied jitter function within 0 and kPreviewJitterMs - 1.
    FNextAt = FSource.ClockMs() + kPreviewIntervalMs + std::clamp(FSource.PreviewJitterMs(), 0, kPreviewJitterMs - 1);
}

// AItem is what the scanner is asked to locate and APath is what the name is taken from; for icons
// both are the same path.
void TfrAppScanThumbnails::Show(const QImage &APicture, const QString &AItem, const QString &APath)
{
    imgThumbnail->setPixmap(QPixmap::fromImage(APicture));
    FItemToReveal = AItem;
    txtFileName->SetItemText(ItemDisplayName(APath));
}

void TfrAppScanThumbnails::ClearPicture()
{
    if (!HasPicture())
        return;
    imgThumbnail->clear();
}

bool TfrAppScanThumbnails::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == imgThumbnail && AEvent->type() == QEvent::MouseButtonDblClick)
        Reveal();
    // The double-click is passed on after Reveal, so the label still handles it.
    return QFrame::eventFilter(AWatched, AEvent);
}

void TfrAppScanThumbnails::Reveal()
{
    // Empty until the first picture has been shown, when there is nothing to locate.
    if (FItemToReveal.isEmpty())
        return;
    if (const IScannerPtr scanner = FSource.Scanner())
        scanner->ShowLocation(FItemToReveal);
}

#include "moc_frScanThumbnails.cpp"
