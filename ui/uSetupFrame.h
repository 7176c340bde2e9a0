#pragma once
// Base of the setup frames of step 1 (one frame per scan mode; the main
// window shows the frame of the current mode and keeps the others).
//
// A frame never edits the scan settings' folder lists itself: it hands each
// user action to the scan folders it was made with (engine/uScanFolders.h).
// To add folders it asks the user first (dialogs/uFolderChoice.h), hands
// over what was chosen and shows the whole list that comes back; a drop is
// handed over as it came; a removal takes the frame's own items away.
//
// Wiring: ConnectTo(bridge) connects TEngineBridge::settingsChanged to
// SettingsChanged() and TEngineBridge::translationsUpdated to
// UpdateTranslations(); the main window also calls UpdateTranslations() of
// every frame after a theme change (it applies the theme's pictures and
// colours too). A frame calls both once when it is created, so a frame made
// while its mode is current shows the stored folders at once.
//
// Main thread only.

#include "engine/uScanTypes.h"

#include <QPixmap>
#include <QWidget>

class IScanFolders;
class TEngineBridge;
class TFolderListPanel;
class TScanSettings;

class TfrSetupFrame : public QWidget {
    Q_OBJECT
public:
    explicit TfrSetupFrame(IScanFolders &AFolders, QWidget *AParent = nullptr);

    // The include list (the source side of a comparison) as the frame shows
    // it: folders appended, or all taken away.
    virtual void AddFolders(const QStringList &AFolders) = 0;
    virtual void ClearFolders() = 0;
    // The target list of a comparison; frames without one have nothing to do.
    virtual void AddTargetFolders(const QStringList &) {}
    virtual void ClearTargetFolders() {}

    // Whether this frame is the setup frame of the scan mode.
    virtual bool ServesMode(int AScanMode) const = 0;
    // The frame's mode is the current one (and has a scanner).
    bool IsCurrentMode() const;
    // Follows the bridge's settings and language changes.
    void ConnectTo(const TEngineBridge &ABridge);

public Q_SLOTS:
    // Refills the lists from the current scan settings while the frame's
    // mode is current; does nothing in other modes.
    virtual void SettingsChanged() = 0;
    // Sets every text in the current language and the current theme's
    // pictures and colours.
    virtual void UpdateTranslations() = 0;

protected:
    // Makes a folder panel edit AList: its requests to add (the folder
    // choice), drop, remove and clear go to the scan folders, and the frame
    // shows the list that comes back.
    void ConnectFolderPanel(TFolderListPanel *APanel, TFolderList AList);
    // Empties AList and what the frame shows of it ("Clear list").
    void ClearList(TFolderList AList);
    // The derived constructor's last step: texts, then the stored folders.
    void Initialize();

    // The current scanner's settings; null while the current mode has no
    // scanner.
    static TScanSettings *CurrentScanSettings();
    static bool DarkTheme();
    enum class THintPicture { Folder, Photo };
    // The named picture of the current theme; when it is missing (the loader
    // logs that) a drawn picture of the kind given.
    QPixmap ThemePicture(const QString &ALightName, const QString &ADarkName, THintPicture AFallback) const;
    // A translated text with its "\n" escapes as line breaks, also before a
    // language is loaded.
    static QString Tr(const QString &AText);

private:
    void ChooseFolders(TFolderList AList);
    void ShowList(TFolderList AList, const QStringList &AFolders);

    IScanFolders &FFolders;
};
