#pragma once
// Base of the setup frames of step 1 (one frame per scan mode; the main
// window shows the frame of the current mode and keeps the others).
//
// A frame never edits the scan settings' folder lists itself: each user
// action is published as a folder message with the frame as sender, and the
// engine edits the lists and refills the frame through IFoldersContainer
// (ITargetFoldersContainer for a target list), inside that same publish.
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
#include "foundation/Common.MessageBus.h"

#include <QPixmap>
#include <QWidget>

#include <utility>

class TEngineBridge;
class TScanSettings;

class TfrSetupFrame : public QWidget, public IFoldersContainer {
    Q_OBJECT
public:
    explicit TfrSetupFrame(QWidget *AParent = nullptr);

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
    // Publishes folder message M (its own arguments, then this frame as
    // sender) on the default bus.
    template <class M, class... A>
    void Publish(A &&...AArgs)
    {
        TMessageManager::DefaultManager().SendMessage(M(std::forward<A>(AArgs)..., this));
    }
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
};
