/*
 * Runs the updater window as a small state machine: SetState alone decides which controls show and
 * which fixed texts they carry, and the handlers only move the window from one state to the next.
 * CheckForUpdates opens the window first and lets it check for itself, while
 * CheckForUpdatesSilently checks without a window and opens one at the offer only when a newer
 * version was found. From the offer, Yes leads through the download to the installation, and a
 * failure on the way ends in ShowError. Each attempt to close the window passes through done(),
 * which refuses or redirects it according to the state.
 */
#include "dialogs/Update.h"

#include "foundation/Common.AppLog.h"
#include "foundation/uAppSettings.h"
#include "foundation/uPlatformUtils.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"
#include "foundation/widgets/uAppTheme.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int DialogWidth = 514;
constexpr int DialogHeight = 170;
// The pause that lets the "Installing" state paint before the signature
// check of a large package takes the main thread for a moment.
constexpr int InstallDelayMs = 100;
// How often a silent check looks whether other dialogs have closed.
constexpr int OfferRetryMs = 250;

// ConfirmText serves both as the offer's question and as the error text, so its error colour hangs
// on the "error" property that SetState sets. The theme is fixed by the argument of Colors, not by
// the current setting, because SetDialogStyle receives both sheets and picks one.
QString LightStyle()
{
    const TThemeColors &c = TAppTheme::Colors(false);
    return QStringLiteral("#ConfirmText[error=\"true\"] { color: %1; }\n"
                          "#txtViewLog { color: %2; border: none; background: transparent; text-align: left; "
                          "padding: 0; text-decoration: underline; }\n")
        .arg(c.ErrorText.name(), c.MessageLink.name());
}

QString DarkStyle()
{
    const TThemeColors &c = TAppTheme::Colors(true);
    // The rule with [error="true"] is more specific than the plain #ConfirmText rule above it, so
    // in the error state its colour wins over the light grey.
    return QStringLiteral("#StatusText, #ConfirmText, #chkCheckForUpdates { color: %1; }\n"
                          "#ConfirmText[error=\"true\"] { color: %2; }\n"
                          "#txtViewLog { color: %3; border: none; background: transparent; text-align: left; "
                          "padding: 0; text-decoration: underline; }\n")
        .arg(QStringLiteral("#DFDFDF"), c.ErrorText.name(), c.SupportLink.name());
}

// Qt does not re-evaluate property selectors of a style sheet when a dynamic property changes.
// Removing and reapplying the style makes the new value visible.
void Restyle(QWidget *AWidget)
{
    AWidget->style()->unpolish(AWidget);
    AWidget->style()->polish(AWidget);
}

// The one silent check that may run.
QPointer<TUpdateCheck> gSilentCheck;

// Polls until no modal window is active, then runs the offer. With OfferRetryMs at 250, a message
// box left open for one second is looked at about four times. ADone is called after the window has
// closed and receives true whatever the user answered, since it reports the offer and not the
// installation.
void OfferWhenNoDialogIsOpen(const TUpdateInfo &AInfo, std::function<void(bool)> ADone)
{
    // Another modal window (settings, a message) keeps the offer waiting:
    // it must not pop up between that window and the user.
    if (QApplication::activeModalWidget()) {
        // The lambda holds its own copies of AInfo and ADone, because the references end with this
        // call. Each retry comes from the event loop, so waiting does not deepen the stack.
        QTimer::singleShot(OfferRetryMs, qApp, [AInfo, ADone] { OfferWhenNoDialogIsOpen(AInfo, ADone); });
        return;
    }
    TfmUpdate dialog;
    dialog.ShowOffer(AInfo);
    {
        // The inner block ends the dimming before ADone runs, so the callback finds the main
        // window undimmed.
        const TFadeScope fade;
        dialog.ExecCentred();
    }
    if (ADone)
        ADone(true);
}

} // namespace

bool CheckForUpdates()
{
    TfmUpdate dialog;
    const TFadeScope fade;
    // The check starts once the window runs, so it is seen while it checks.
    QTimer::singleShot(2, &dialog, &TfmUpdate::StartCheck);
    // Blocks in a nested event loop until the window closes. The result is then read from the
    // dialog, which is still alive, and is true even when the user declined the update.
    dialog.ExecCentred();
    return dialog.UpdateAvailable();
}

// The caller gets control back at once and the answer comes through ADone. When a newer version is
// found, ADone waits for the offer window to close; otherwise it is called with false.
void CheckForUpdatesSilently(std::function<void(bool)> ADone)
{
    // The QPointer clears itself when the check object is deleted, so no code has to reset it for
    // a later check to be allowed.
    if (gSilentCheck)
        return;
    if (!UpdatesConfigured()) {
        // Deferred to the event loop so that the callback does not run inside the caller's own
        // call.
        if (ADone)
            QTimer::singleShot(0, qApp, [ADone] { ADone(false); });
        return;
    }
    auto *check = new TUpdateCheck(qApp);
    // Set before Start, so a second call made while this check runs already finds it.
    gSilentCheck = check;
    QObject::connect(check, &TUpdateCheck::Finished, qApp, [check, ADone](bool AAvailable, const TUpdateInfo &AInfo) {
        // The object is still emitting Finished here, so it must not be deleted directly;
        // deleteLater waits for the event loop.
        check->deleteLater();
        if (!AAvailable) {
            if (ADone)
                ADone(false);
            return;
        }
        // Out of the network handler before a modal window runs.
        QTimer::singleShot(0, qApp, [AInfo, ADone] { OfferWhenNoDialogIsOpen(AInfo, ADone); });
    });
    check->Start();
}

TfmUpdate::TfmUpdate(QWidget *AParent)
    : TCaptionDialog(QStringLiteral("fmUpdate"), QSize(DialogWidth, DialogHeight), AParent)
{
    FormCreate();
}

TfmUpdate::~TfmUpdate() = default;

// Builds every control once, for all states; later changes only show, hide and relabel them. The
// order at the end matters: the style needs the finished controls, and SetState touches nearly all
// of them.
void TfmUpdate::FormCreate()
{
    SetCaption(Translate("Automatic update"));
    QWidget *body = Body();
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    StatusText = new QLabel(body);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    StatusText->setTextFormat(Qt::PlainText);
    StatusText->setWordWrap(true);
    QFont bold = StatusText->font();
    bold.setBold(true);
    StatusText->setFont(bold);
    column->addWidget(StatusText);

    ConfirmText = new QLabel(body);
    ConfirmText->setObjectName(QStringLiteral("ConfirmText"));
    ConfirmText->setTextFormat(Qt::PlainText);
    ConfirmText->setWordWrap(true);
    ConfirmText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long texts wrap inside the window's width instead of widening it.
    ConfirmText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(ConfirmText);

    txtViewLog = NewDialogButton(body, "txtViewLog", Translate("View log"));
    txtViewLog->setFlat(true);
    // Lifts the minimum width that NewDialogButton sets, so the flat button is only as wide as its
    // link-like text.
    txtViewLog->setMinimumWidth(0);
    txtViewLog->setCursor(Qt::PointingHandCursor);
    txtViewLog->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    column->addWidget(txtViewLog);

    DownloadProgress = new QProgressBar(body);
    DownloadProgress->setObjectName(QStringLiteral("DownloadProgress"));
    DownloadProgress->setAccessibleName(Translate("Download progress"));
    DownloadProgress->setRange(0, 100);
    column->addWidget(DownloadProgress);

    AniIndicator = new QProgressBar(body);
    AniIndicator->setObjectName(QStringLiteral("AniIndicator"));
    AniIndicator->setAccessibleName(Translate("Busy"));
    AniIndicator->setRange(0, 0); // a busy bar
    AniIndicator->setTextVisible(false);
    AniIndicator->setMaximumHeight(8);
    column->addWidget(AniIndicator);
    // Hidden controls take no space in the layout; the stretch absorbs the difference and keeps
    // the button row at the bottom in every state.
    column->addStretch(1);

    chkCheckForUpdates = new QCheckBox(Translate("Check for updates on startup"), body);
    chkCheckForUpdates->setObjectName(QStringLiteral("chkCheckForUpdates"));
    chkCheckForUpdates->setAccessibleName(chkCheckForUpdates->text());
    chkCheckForUpdates->setChecked(AppSettings().CheckUpdatesOnStartup());
    bYes = NewDialogButton(body, "bYes", Translate("Yes"));
    bNo = NewDialogButton(body, "bNo", Translate("No"));
    bOK = NewDialogButton(body, "bOK", Translate("OK"));
    bCancel = NewDialogButton(body, "bCancel", Translate("Cancel"));
    // The default button changes with the window's state while it is shown;
    // focus alone never makes a button the default.
    for (QPushButton *button : {txtViewLog, bYes, bNo, bOK, bCancel})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chkCheckForUpdates);
    buttons->addStretch(1);
    for (QPushButton *button : {bYes, bNo, bOK, bCancel})
        buttons->addWidget(button);
    column->addLayout(buttons);

    FCheck = new TUpdateCheck(this);
    FDownload = new TUpdateDownload(this);
    connect(FCheck, &TUpdateCheck::Finished, this, &TfmUpdate::CheckFinished);
    connect(FDownload, &TUpdateDownload::Progress, this, &TfmUpdate::DownloadProgressChanged);
    connect(FDownload, &TUpdateDownload::Failed, this, &TfmUpdate::DownloadFailed);
    connect(FDownload, &TUpdateDownload::Finished, this, &TfmUpdate::DownloadFinished);
    // A cancelled download closes the window; nothing was saved.
    connect(FDownload, &TUpdateDownload::Canceled, this, [this] { QDialog::done(mrOk); });
    connect(bYes, &QPushButton::clicked, this, &TfmUpdate::bYesClick);
    connect(bNo, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(bOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(bCancel, &QPushButton::clicked, this, &TfmUpdate::bCancelClick);
    // Connected after setChecked above, so loading the stored value does not write the settings
    // back.
    connect(chkCheckForUpdates, &QCheckBox::toggled, this, &TfmUpdate::chkCheckForUpdatesChange);
    connect(txtViewLog, &QPushButton::clicked, this, [] {
        // LogFileName is a callable that may be unset, in which case an empty name is passed on.
        const auto &logFile = AppDialogEnvironment().LogFileName;
        OpenDocument(logFile ? logFile() : QString());
    });

    SetDialogStyle(LightStyle(), DarkStyle());
    SetState(TState::Checking);
}

// Brings the window into AState from any other state. FState changes first, then visibility, then
// texts, and the default button comes last because it depends on what is visible by then. Callers
// must fill FileVersion before entering Offer, and must set the Error texts afterwards.
void TfmUpdate::SetState(TState AState)
{
    FState = AState;
    const bool offer = AState == TState::Offer;
    const bool downloading = AState == TState::Downloading;
    const bool busy = AState == TState::Checking || AState == TState::Installing;
    ConfirmText->setProperty("error", AState == TState::Error);
    Restyle(ConfirmText);
    // Hidden first, then shown: while both were visible for a moment the
    // window would widen for them and stay wide.
    const std::pair<QWidget *, bool> visibility[] = {
        {ConfirmText, offer || AState == TState::Error || AState == TState::Installed},
        {txtViewLog, AState == TState::CheckFailed},
        {bYes, offer},
        {bNo, offer},
        {bCancel, downloading},
        {bOK, !offer && !downloading},
        {DownloadProgress, downloading},
        {AniIndicator, busy}};
    for (const auto &[widget, visible] : visibility)
        if (!visible)
            widget->hide();
    for (const auto &[widget, visible] : visibility)
        if (visible)
            widget->show();
    // While checking or installing, OK stays visible but disabled. Escape and the close button
    // still end a check, but done() refuses them during an installation.
    bOK->setEnabled(!busy);

    switch (AState) {
    case TState::Checking:
        StatusText->setText(Translate("Checking for updates ..."));
        break;
    case TState::NotConfigured:
        StatusText->setText(Translate("Updates are not configured for this installation."));
        break;
    case TState::NoUpdates:
        StatusText->setText(Translate("There are no new updates"));
        break;
    case TState::CheckFailed:
        // A blocked or tampered update channel must not look up to date.
        StatusText->setText(
            Translate("Could not check for updates: %s").replace(QStringLiteral("%s"), FCheck->FailureReason()));
        break;
    case TState::Offer:
        StatusText->setText(Translate("New version available: ") + FileVersion);
        ConfirmText->setText(Translate("Do You want to download and install this update?"));
        bYes->setDefault(true);
        bYes->setFocus();
        break;
    case TState::Downloading:
        StatusText->setText(Translate("Downloading the update ..."));
        DownloadProgress->setRange(0, 100);
        DownloadProgress->setValue(0);
        bCancel->setFocus();
        break;
    case TState::Installing:
        StatusText->setText(Translate("Installing update ..."));
        break;
    case TState::Installed:
        StatusText->setText(Translate("The update has been handed to the installer."));
        ConfirmText->setText(Translate("Please finish the installation there, then start Quillfen again."));
        break;
    case TState::Error:
        break; // ShowError fills the texts
    }
    // isVisible() is true only once the window itself is shown, so the state set in the
    // constructor moves no focus.
    if (bOK->isVisible() && bOK->isEnabled()) {
        bOK->setDefault(true);
        bOK->setFocus();
    }
}

// Does nothing unless the window is still in its initial Checking state with no check running, so
// a late timer cannot restart a check over a result already shown.
void TfmUpdate::StartCheck()
{
    if (FState != TState::Checking || FCheck->IsRunning())
        return;
    if (!UpdatesConfigured()) {
        SetState(TState::NotConfigured);
        return;
    }
    FCheck->Start();
}

void TfmUpdate::ShowOffer(const TUpdateInfo &AInfo)
{
    // Ends the window's own check before the known result takes its place, then shares
    // CheckFinished so that FAvailable and the offer's data are set the same way on both paths.
    FCheck->Abort();
    CheckFinished(true, AInfo);
}

void TfmUpdate::CheckFinished(bool AAvailable, const TUpdateInfo &AInfo)
{
    FAvailable = AAvailable;
    if (!AAvailable) {
        // A failed check also arrives as "not available"; only the failure reason tells it from a
        // real "no updates".
        SetState(FCheck->FailureReason().isEmpty() ? TState::NoUpdates : TState::CheckFailed);
        return;
    }
    FileVersion = AInfo.Version;
    DownloadUrl = AInfo.DownloadUrl;
    SetState(TState::Offer);
}

void TfmUpdate::bYesClick()
{
    if (FState != TState::Offer)
        return; // a second click while the first one runs
    // The state changes before Start, so a failure reported from within Start would not be
    // overwritten by Downloading.
    SetState(TState::Downloading);
    FDownload->Start(DownloadUrl);
}

void TfmUpdate::DownloadProgressChanged(int APercent)
{
    // Without a known size the bar shows that something is moving.
    if (APercent < 0) {
        DownloadProgress->setRange(0, 0);
        return;
    }
    // Restored on every call, because an earlier report without a known size may have left the bar
    // in its busy range of 0 to 0.
    DownloadProgress->setRange(0, 100);
    DownloadProgress->setValue(APercent);
}

void TfmUpdate::DownloadFailed(const QString &AReason)
{
    ShowError(Translate("Error downloading the update:"), AReason, false);
}

// From here until Install has set its result, done() refuses every way of closing, so the delayed
// call finds the window still open.
void TfmUpdate::DownloadFinished(const QString &APackagePath)
{
    SetState(TState::Installing);
    QTimer::singleShot(InstallDelayMs, this, [this, APackagePath] { Install(APackagePath); });
}

void TfmUpdate::Install(const QString &APackagePath)
{
    // Saved before the package is handed over, so the settings are on record whatever the
    // installer does next.
    AppSettings().SaveSettings();
    if (RunApplicationUpdate(APackagePath)) {
        SetState(TState::Installed);
        return;
    }
    // The installation step logged why (a signature that does not match,
    // no key, no installer); the package is gone.
    ShowError(Translate("The update could not be installed."),
              Translate("The downloaded package was refused: its signature could not be verified, or no installer "
                "accepted it."),
              true);
}

// SetState must come first: it hides the log button and leaves the texts of Error alone, so the
// lines after it have the last word.
void TfmUpdate::ShowError(const QString &AStatus, const QString &AReason, bool AViewLog)
{
    SetState(TState::Error);
    StatusText->setText(AStatus);
    ConfirmText->setText(AReason);
    txtViewLog->setVisible(AViewLog);
}

// Serves the Cancel button and also the closing attempts that done() passes on. With no download
// running it answers mrOk, which takes the first branch of done() and so cannot loop back here.
void TfmUpdate::bCancelClick()
{
    if (FDownload->IsRunning())
        FDownload->Cancel(); // closes the window through Canceled
    else
        done(mrOk);
}

void TfmUpdate::chkCheckForUpdatesChange(bool AChecked)
{
    AppSettings().SetCheckUpdatesOnStartup(AChecked);
    AppSettings().SaveSettings();
}

// OK and No arrive with their own results; anything else is a dismissal and gets translated.
// Escape during a check, for example, comes in as mrCancel, finds bNo hidden, goes to bCancelClick
// and returns here as mrOk, which aborts the check and closes. At the offer the same key ends with
// mrNo.
void TfmUpdate::done(int AResult)
{
    if (AResult == mrOk || AResult == mrNo) {
        if (FState == TState::Installing || FDownload->IsRunning())
            return; // only Cancel ends a download; an installation runs to its end
        FCheck->Abort();
        QDialog::done(AResult);
        return;
    }
    // Escape, the close picture and the window manager.
    if (FState == TState::Installing)
        return;
    if (bNo->isVisible()) {
        QDialog::done(mrNo);
        return;
    }
    bCancelClick();
}
