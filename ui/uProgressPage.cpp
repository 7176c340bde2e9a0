// The progress step: how it is laid out, what it shows of a running and an
// ended scan, and its buttons.
#include "ui/uProgressPage.h"

#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppTheme.h"
#include "ui/frScanThumbnails.h"
#include "ui/frSummary.h"
#include "ui/uBusyIndicator.h"
#include "ui/uFormBuild.h"
#include "ui/uProgressPie.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace formbuild;

// The thumbnail and summary frames are still null when the constructor returns. CreateFrames must
// run before BeginScan, ShowFinished, HideSummary or StopThumbnails, which use them untested.
// CreateButtons needs the page's column layout in place, since it adds its row through layout().
TProgressPage::TProgressPage(QWidget *AParent) : QWidget(AParent)
{
    Named(this, "tiStep2", QStringLiteral("Scan progress"));
    auto *column = VBox(this, 16, 12);

    FProgress = Named(new QWidget(this), "gplStep2", QStringLiteral("Progress"));
    auto *grid = new QGridLayout(FProgress);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(32);
    CreatePie(grid);

    FDetails = Named(new QWidget(FProgress), "ltProgressInfo", QStringLiteral("Progress details"));
    FDetails->setMinimumSize(320, 240);
    auto *info = VBox(FDetails);
    FBusy = Named(new TBusyIndicator(FDetails), "AniIndicator", QStringLiteral("Working"));
    info->addWidget(FBusy, 0, Qt::AlignHCenter);
    grid->addWidget(FDetails, 0, 1, Qt::AlignCenter);
    column->addWidget(FProgress, 1);
    CreateButtons();
}

// AGrid is the layout of FProgress, so FProgress must exist first. The cell goes to row 0, column
// 0, the same place TakeBackPieCell puts it back to.
void TProgressPage::CreatePie(QGridLayout *AGrid)
{
    // The pie with the percent text and the caption laid over its centre.
    FPieCell = new QWidget(FProgress);
    FPieCell->setObjectName(QStringLiteral("ltPie"));
    auto *pieStack = new QGridLayout(FPieCell);
    pieStack->setContentsMargins(0, 0, 0, 0);
    FPie = Named(new TProgressPie(FPieCell), "ProgressPie", QStringLiteral("Scan progress"));
    FPie->setFixedSize(260, 260);
    pieStack->addWidget(FPie, 0, 0, Qt::AlignCenter);
    // Shares grid cell 0,0 with the pie and is created after it, so Qt stacks it on top. The
    // stretches above and below hold the two texts at mid-height.
    auto *centre = new QWidget(FPieCell);
    auto *centreColumn = VBox(centre, 0, 0);
    FPercent = InfoLabel(centre, "txtProgress", QStringLiteral("0%"), QStringLiteral("Percent done"));
    FStage = InfoLabel(centre, "txtProgressInfo", QString(), QStringLiteral("Scan stage"));
    FPercent->setAlignment(Qt::AlignCenter);
    FStage->setAlignment(Qt::AlignCenter);
    centreColumn->addStretch(1);
    centreColumn->addWidget(FPercent);
    centreColumn->addWidget(FStage);
    centreColumn->addStretch(1);
    pieStack->addWidget(centre, 0, 0, Qt::AlignCenter);
    FPauseMark = Label(FPieCell, "PauseProgress", QStringLiteral("\u2590\u2590"), QStringLiteral("Paused"));
    FPauseMark->setAlignment(Qt::AlignCenter);
    pieStack->addWidget(FPauseMark, 1, 0, Qt::AlignHCenter | Qt::AlignTop);
    AGrid->addWidget(FPieCell, 0, 0, Qt::AlignCenter);
}

// Builds one row for both the running and the ended scan. Layouts give hidden widgets no room, so
// whichever buttons ShowScanButtons or ShowFinished leaves visible stay centred between the two
// stretches.
void TProgressPage::CreateButtons()
{
    auto *buttons = new QWidget(this);
    auto *row = HBox(buttons, 0, 16);
    row->addStretch(1);
    FPause = Named(new QPushButton(QStringLiteral("\u2590 \u258C"), buttons), "btnPause", QStringLiteral("Pause"));
    FStop = Named(new QPushButton(QStringLiteral("\u25A0"), buttons), "btnStop", QStringLiteral("Stop"));
    for (QPushButton *b : {FPause, FStop}) {
        b->setFixedSize(64, 64);
        // These two buttons carry symbols instead of words, so the accessible name serves as the
        // tool tip. SetPauseState renews both for FPause.
        b->setToolTip(b->accessibleName());
    }
    FPausedCaption = Label(buttons, "PauseButtons", QStringLiteral("PAUSED"), QStringLiteral("Paused"));
    FGoBack = Named(new QPushButton(QStringLiteral("GO BACK"), buttons), "btnGoBack", QStringLiteral("Go back"));
    FGoFixThem =
        Named(new QPushButton(QStringLiteral("GO FIX THEM"), buttons), "btnGoFixThem", QStringLiteral("Go fix them"));
    for (QPushButton *b : {FGoBack, FGoFixThem})
        b->setMinimumSize(220, 52);
    row->addWidget(FPause);
    row->addWidget(FStop);
    row->addWidget(FPausedCaption);
    row->addWidget(FGoBack);
    row->addWidget(FGoFixThem);
    row->addStretch(1);
    layout()->addWidget(buttons);

    connect(FGoBack, &QPushButton::clicked, this, &TProgressPage::goBackClicked);
    connect(FGoFixThem, &QPushButton::clicked, this, &TProgressPage::goFixThemClicked);
    connect(FStop, &QPushButton::clicked, this, &TProgressPage::stopClicked);
    // The state flips before the signal goes out, so the receiver gets the new state: true on the
    // click that pauses. The marks and the details do not change here; that takes a call to
    // ShowPaused.
    connect(FPause, &QPushButton::clicked, this, [this] {
        SetPauseState(!FPaused);
        Q_EMIT pauseClicked(FPaused);
    });
}

void TProgressPage::CreateFrames()
{
    FScanThumbnails = new TfrAppScanThumbnails(FDetails);
    FSummary = new TfrScanSummary(FDetails);
    for (QWidget *frame : {static_cast<QWidget *>(FScanThumbnails), static_cast<QWidget *>(FSummary)}) {
        FDetails->layout()->addWidget(frame);
        // QLayout's own addWidget takes no alignment, and setAlignment finds a widget only once it
        // is in the layout, hence this order.
        FDetails->layout()->setAlignment(frame, Qt::AlignCenter);
        frame->hide();
    }
}

void TProgressPage::SetUpStyle()
{
    // FPause gets a role but no font size here, because SetPauseState sets its font whenever the
    // state changes.
    for (QWidget *button : {FStop, FPause, FGoBack, FGoFixThem})
        SetThemeRole(button, TThemeRole::StepButton);
    SetFontSize(FGoBack, 17, true);
    SetFontSize(FGoFixThem, 17, true);
    SetFontSize(FStop, 19);
    SetFontSize(FPercent, 48, true);
    SetFontSize(FStage, 15, true);
    SetFontSize(FPauseMark, 28, true);
    SetFontSize(FPausedCaption, 16, true);
}

void TProgressPage::ApplyThemeColors()
{
    const TThemeColors &colors = ThemeColors();
    // The track is a translucent tint, white at 32/255 on a dark theme and black at 24/255 on a
    // light one, so the background shows through.
    FPie->SetColors(colors.SummaryCount, colors.Dark ? QColor(0xFF, 0xFF, 0xFF, 0x20) : QColor(0, 0, 0, 0x18));
    FBusy->SetColor(colors.SummaryCount);
    FStage->setStyleSheet(QStringLiteral("color: %1;").arg(colors.SummaryText.name()));
    // The null test lets colours be applied before CreateFrames. A summary that is not showing is
    // passed over; ShowFinished fills it again before it appears.
    if (FSummary && FSummary->isVisible())
        FSummary->ShowInfo();
}

QList<QWidget *> TProgressPage::TabOrder() const { return {FPause, FStop, FGoBack, FGoFixThem}; }

// --- what the step shows ---------------------------------------------------------

bool TProgressPage::ShowProgress(const std::optional<QString> &ACaption, double APercent)
{
    // Truncated, not rounded: 41.9 reads 41%. The pie takes the exact value, but a step from 41.2
    // to 41.9 under the same caption returns false, so the arc stays at 41.2 until 42 is reached.
    const int whole = int(APercent);
    // Without a caption the current text stands in, so nullopt compares as unchanged below.
    const QString caption = ACaption.value_or(FStage->text());
    // Redrawn when the whole percent changes, at 0 and 100, and when the
    // caption changes (a pause at an unchanged percent still says so).
    if (whole == FPieProgress && APercent != 0 && APercent != 100 && caption == FStage->text())
        return false;
    if (ACaption)
        FStage->setText(caption);
    FPercent->setText(QString::number(whole) + QLatin1Char('%'));
    FPieProgress = whole;
    FPie->SetAngles(TProgressPie::StartAngleFor(APercent), TProgressPie::kEndAngle);
    return true;
}

QString TProgressPage::Caption() const { return FStage->text(); }

// Leaves the pie alone. ShowProgress compares with this text, so passing the same caption
// afterwards does not by itself cause a redraw.
void TProgressPage::SetCaption(const QString &ACaption) { FStage->setText(ACaption); }

void TProgressPage::ShowPaused(bool APaused)
{
    FPauseMark->setVisible(APaused);
    FPausedCaption->setVisible(APaused);
    // Hides the container, not the frames in it: on resuming, the frame that was showing comes
    // back and the hidden one stays hidden.
    FDetails->setVisible(!APaused);
    FBusy->SetRunning(!APaused);
    // The style sheet draws the buttons flat while the scan is paused.
    for (QPushButton *b : {FPause, FStop}) {
        // Setting a dynamic property does not make Qt evaluate the style sheet again; unpolish and
        // polish do.
        b->setProperty("paused", APaused);
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
}

// Changes the button and FPaused but emits nothing, so a reset from outside is not reported as a
// click. The name tells what the next click does: "Resume" while paused.
void TProgressPage::SetPauseState(bool APaused)
{
    FPaused = APaused;
    QFont font = FPause->font();
    font.setPixelSize(APaused ? 34 : 19);
    FPause->setFont(font);
    FPause->setText(APaused ? QStringLiteral("\u25BA") : QStringLiteral("\u2590 \u258C"));
    FPause->setContentsMargins(APaused ? 4 : 0, 0, 0, 0);
    FPause->setAccessibleName(Translate(APaused ? QStringLiteral("Resume") : QStringLiteral("Pause")));
    FPause->setToolTip(FPause->accessibleName());
}

// The paused look set by ShowPaused(true) is not undone here; that needs ShowPaused(false).
void TProgressPage::BeginScan()
{
    // A new scan (or a resumed one) starts unpaused: the first click pauses.
    SetPauseState(false);
    FSummary->hide();
    FScanThumbnails->show();
    FScanThumbnails->Start();
}

void TProgressPage::ShowScanButtons()
{
    FStop->show();
    FPause->show();
    FGoBack->hide();
    FGoFixThem->hide();
    FBusy->show();
}

void TProgressPage::ShowFinished(bool ADuplicates)
{
    FBusy->hide();
    FScanThumbnails->hide();
    FScanThumbnails->Stop();
    FSummary->ShowInfo();
    FSummary->show();
    FStop->hide();
    FPause->hide();
    // Exactly one of the two ways on is visible, and the same flag picks the button that takes the
    // focus below.
    FGoBack->setVisible(!ADuplicates);
    FGoFixThem->setVisible(ADuplicates);
    // The way on takes the keyboard, and says what the scan found: a screen
    // reader speaks the focused button with its description.
    QPushButton *next = ADuplicates ? FGoFixThem : FGoBack;
    const TSummaryText &summary = FSummary->Summary();
    // Set before the focus moves, so the text is ready when the button is announced. A count of 12
    // with the caption "duplicates" gives "12 duplicates. " and then the info.
    next->setAccessibleDescription(summary.Count + QLatin1Char(' ') + summary.Caption + QStringLiteral(". ") +
                                   summary.Info);
    next->setFocus(Qt::OtherFocusReason);
}

void TProgressPage::HideSummary() { FSummary->hide(); }

void TProgressPage::StopThumbnails() { FScanThumbnails->Stop(); }

// Does nothing while the pie is at home, so it may be called repeatedly. Otherwise addWidget makes
// FProgress the parent again; Qt hides a widget that changes parent, hence the explicit show.
void TProgressPage::TakeBackPieCell()
{
    if (FPieCell->parentWidget() == FProgress)
        return;
    static_cast<QGridLayout *>(FProgress->layout())->addWidget(FPieCell, 0, 0, Qt::AlignCenter);
    FPieCell->show();
}
