#pragma once
// The setup frame of the fragment search. Left: the source image, chosen in
// the open dialog or dropped, shown fitted into the frame with the fragment
// selector over it, its path below and the row Clear / Select whole image /
// Reset selection. Right: the folders to search (the engine's include list,
// shown under the target captions), a folder list like every setup frame's.
//
// The frame writes the source path (SourceImageFileName) and the selection
// text (RawSettings) straight into the fragment search's scan settings:
//  - a new source image is stored only once it decoded; a failure is logged
//    ("Failed to load source image") and leaves the frame as it was; after a
//    new image the stored selection is the one shown;
//  - the selection is stored when the user releases the mouse after moving
//    or sizing it, after Select whole image / Reset selection, and after a
//    resize of the picture, but a resize never stores before the stored
//    selection was applied once;
//  - Clear empties the picture and the path and keeps the selection text.
// A settings change in this mode reloads the source side 10 ms later, and
// only when the stored path or selection differs from what is shown.
//
// The picture is decoded off the main thread (TSourceImageLoader) for the
// largest size the frame can show it at on its screen; an answer for an older request is dropped. Main thread only.

#include "ui/uFolderListPanel.h"
#include "ui/uSetupFrame.h"
#include "ui/uSourceImageLoader.h"

#include <QTimer>

class QLabel;
class QMenu;
class QPushButton;
class TImageSelector;
class TRoundedArea;
class TSourceImageView;

class TfrFragmentSearch : public TfrSetupFrame {
    Q_OBJECT
public:
    explicit TfrFragmentSearch(IScanFolders &AFolders, QWidget *AParent = nullptr);

    bool ServesMode(int AScanMode) const override;

    // The folders to search (the include list).
    void AddFolders(const QStringList &AFolders) override;
    void ClearFolders() override;

    // Loads APath as the new source image (what a confirmed open dialog or a
    // drop does).
    void ChooseSourceImage(const QString &APath);
    // Whether a drop of these files is offered: the first is an existing
    // image file of a supported type.
    static bool AcceptsSourceDrop(const QStringList &AFiles);

    TImageSelector *Selector() const;
    TSourceImageView *ImageView() const { return FView; }
    TFolderListPanel *TargetPanel() const { return FTarget; }
    QMenu *SelectorPopup() const { return FPopup; }
    QLabel *FileNameLabel() const { return FFileName; }
    // The source area's parts, for the main window's layout checks.
    QWidget *SourceArea() const;
    QWidget *DropHint() const { return FDropHint; }
    QWidget *ButtonRow() const { return FButtonRow; }
    QPushButton *ClearSourceButton() const { return FClearSource; }
    QPushButton *SelectWholeButton() const { return FSelectWhole; }
    QPushButton *ResetButton() const { return FReset; }
    QPushButton *AddImageButton() const { return FAddImage; }
    // The stored selection has been applied to the selector at least once.
    bool SelectionLoaded() const { return FLoaded; }
    // A decode or a deferred selection is still on its way.
    bool IsLoading() const;
    const TSourceImageLoader &Loader() const { return FLoader; }

    static constexpr int ReloadDelayMs = 10;
    // The size a source picture is decoded for on a screen of AScreen
    // logical pixels.
    static QSize DecodeSizeFor(const QSize &AScreen, qreal ADevicePixelRatio);

Q_SIGNALS:
    // Every change of the selector (see TSelectorWholeImageSelected).
    void wholeImageSelected(bool AWholeImage);

public Q_SLOTS:
    void SettingsChanged() override;
    void UpdateTranslations() override;
    // "Clear", "Select whole image", "Reset selection".
    void ClearSource();
    void SelectWholeImage();
    void ResetSelection();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    enum class TLoadKind { Reload, Choice };

    void BuildSource(QWidget *AColumn);
    void OpenSourceDialog();
    void DelayedLoad();
    void LoadSelector();
    void SourceLoaded(quint64 AGeneration, const QString &APath, const QImage &AImage);
    void SourceFailed(quint64 AGeneration, const QString &APath, const QString &AReason);
    void ImageResized();
    void StoreSelection();
    void UpdateSourceControls();
    // The decode size for the frame's screen, in device pixels.
    QSize DecodeSize() const;
    // The fragment search's scan settings while it is the current mode.
    TScanSettings *FragmentSettings() const;

    TRoundedArea *FSourceArea = nullptr;
    QWidget *FAddImageRow = nullptr;
    QPushButton *FAddImage = nullptr;
    QWidget *FDropHint = nullptr;
    QLabel *FDropPicture = nullptr;
    QLabel *FDropText = nullptr;
    TSourceImageView *FView = nullptr;
    QLabel *FFileName = nullptr;
    QWidget *FButtonRow = nullptr;
    QPushButton *FClearSource = nullptr;
    QPushButton *FSelectWhole = nullptr;
    QPushButton *FReset = nullptr;
    QMenu *FPopup = nullptr;
    QAction *FPopupWhole = nullptr;
    QAction *FPopupReset = nullptr;
    TFolderListPanel *FTarget = nullptr;

    TSourceImageLoader FLoader;
    TLoadKind FLoadKind = TLoadKind::Reload;
    QTimer FDelayedLoad;
    QTimer FLoadSelector;
    bool FLoaded = false;        // the stored selection was applied once
    bool FApplyPending = false;  // a new picture waits for its selection
    bool FSourceSynced = false;  // FShownPath/FShownRaw reflect the settings
    QString FShownPath;          // the source path the frame shows
    QString FShownRaw;           // the selection text last applied or stored
};
