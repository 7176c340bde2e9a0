#pragma once
// The updater window: checks the update list, offers a newer version,
// downloads the package with its signature (progress bar, Cancel) and hands
// it to the installation step, which checks the signature before anything
// is opened. On this system the package is installed by the desktop's
// package installer: the user finishes there, the application does not
// restart itself.
//
// Main thread only. Nothing here blocks: the network runs asynchronously and
// the window stays responsive in every state.

#include "dialogs/uDialogFrame.h"
#include "dialogs/uUpdateClient.h"

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The Help menu's command: opens the window over the main window (dimmed
// meanwhile), checks, and returns once it is closed whether an update was
// offered. Without a configured update address the window says so.
bool CheckForUpdates();

// The start-up check: asks in the background and opens the window (at the
// offer) only when a newer version exists, once no other dialog is open.
// ADone, when given, learns whether one was offered. A check already under
// way is not started twice.
void CheckForUpdatesSilently(std::function<void(bool)> ADone = {});

class TfmUpdate : public TCaptionDialog {
    Q_OBJECT
public:
    enum class TState {
        Checking,
        NotConfigured,
        NoUpdates,
        Offer,
        Downloading,
        Installing,
        Installed,
        Error,
        CheckFailed // the list could not be read or verified
    };

    explicit TfmUpdate(QWidget *AParent = nullptr);
    ~TfmUpdate() override;

    // Starts the check (the visible mode does this as soon as it shows).
    void StartCheck();
    // Goes straight to the offer of an update found by a silent check.
    void ShowOffer(const TUpdateInfo &AInfo);

    TState State() const { return FState; }
    bool UpdateAvailable() const { return FAvailable; }

    // The window closes only with "OK" or "No"; cancelling in any other way
    // (Escape, the close picture, the window manager) answers "No" at the
    // offer, stops a running download, and is "OK" otherwise.
    void done(int AResult) override;

private:
    void FormCreate();
    void SetState(TState AState);
    void CheckFinished(bool AAvailable, const TUpdateInfo &AInfo);
    void bYesClick();
    void bCancelClick();
    void chkCheckForUpdatesChange(bool AChecked);
    void DownloadProgressChanged(int APercent);
    void DownloadFailed(const QString &AReason);
    void DownloadFinished(const QString &APackagePath);
    void Install(const QString &APackagePath);
    void ShowError(const QString &AStatus, const QString &AReason, bool AViewLog);

    QLabel *StatusText = nullptr;
    QLabel *ConfirmText = nullptr;
    QPushButton *txtViewLog = nullptr;
    QProgressBar *DownloadProgress = nullptr;
    QProgressBar *AniIndicator = nullptr;
    QCheckBox *chkCheckForUpdates = nullptr;
    QPushButton *bYes = nullptr;
    QPushButton *bNo = nullptr;
    QPushButton *bOK = nullptr;
    QPushButton *bCancel = nullptr;

    TUpdateCheck *FCheck = nullptr;
    TUpdateDownload *FDownload = nullptr;
    TState FState = TState::Checking;
    QString FileVersion;
    QString DownloadUrl;
    bool FAvailable = false;
};
