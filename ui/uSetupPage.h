#pragma once
// The wizard's first step: the setup frame of the current scan mode (its
// folders), the scan options (size limits with their presets, file types,
// similarity threshold) and START SCAN.
//
// The page shows and edits the current scanner's settings: the user's edits
// of the options go straight into them. It reports START and the file-type
// button by signals; the window starts the scan and opens the settings.
//
// Threads: main thread only.

#include "ui/uFileSizeLimits.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSlider;
class TEngineBridge;
class TInfoLabel;
class TfrFolderComparison;
class TfrFragmentSearch;
class TfrLibraryScan;
class TfrSetupFrame;
class TfrStandardScan;

class TSetupPage : public QWidget {
    Q_OBJECT
public:
    explicit TSetupPage(QWidget *AParent = nullptr);

    // The setup frames, one per kind of scan mode. Made once the rest of the
    // window exists: they follow its controls in the keyboard's chain.
    void CreateFrames(TEngineBridge &ABridge);
    void SetUpStyle();
    // START at least as wide as its caption in the current language needs.
    void LayOutStartButton();
    // The frames' texts, pictures and colours after a theme or language change.
    void UpdateFrameTranslations();
    // The controls of this step in the order Tab visits them.
    QList<QWidget *> TabOrder() const;
    // What the keyboard starts on: the first control of the folders.
    QWidget *FocusTarget() const;

    // Fills the step from the settings and places the current mode's frame.
    // AMaySelectTypes: the file-type button has a settings window to open.
    void LoadSettings(bool AMaySelectTypes);
    // START is refused while a file operation runs (it says why).
    void UpdateStartButton();
    // START as if clicked.
    void ClickStart();

    // The size limits in bytes, -1 for none. Setting one shows it and
    // stores nothing; only the user's edits reach the scan settings.
    qint64 MinFileSize() const { return FSizeLimits.Min(); }
    qint64 MaxFileSize() const { return FSizeLimits.Max(); }
    void SetMinFileSize(qint64 AValue);
    void SetMaxFileSize(qint64 AValue);
    const TFileSizeLimits &SizeLimits() const { return FSizeLimits; }

    // The setup frame that serves a scan mode (null for a mode without one),
    // and the one the step shows.
    TfrSetupFrame *SetupFrame(int AScanMode) const;
    TfrSetupFrame *CurrentSetupFrame() const;
    TfrFragmentSearch *FragmentSearchFrame() const { return FFragmentSearchFrame; }

Q_SIGNALS:
    void startClicked();
    void selectTypesClicked();

private:
    void CreateControls(QWidget *AParent);
    void CreateSizeLimitSlider(QWidget *AParent, class QGridLayout *AGrid);
    void ConnectControls();
    void PlaceSetupFrame();
    bool ThresholdAllowed() const;
    void WholeImageSelected(bool AWholeImage);
    // Writes both limits into their controls and the slider (the handlers
    // stay quiet meanwhile).
    void ShowSizeLimits();
    // A limit's check box, number or unit changed by the user.
    void SizeControlsEdited(bool AMinimum);
    void SyncTrackbarValue();
    void FileSizeLimitChanged(int APosition);
    void SimilarityThresholdChanged(int AValue);
    void StoreSizeLimits();

    QWidget *FFolders = nullptr, *FOptions = nullptr;
    QCheckBox *FMinCheck = nullptr, *FMaxCheck = nullptr;
    QDoubleSpinBox *FMinNumber = nullptr, *FMaxNumber = nullptr;
    QComboBox *FMinUnit = nullptr, *FMaxUnit = nullptr;
    QSlider *FSizeLimit = nullptr;
    QLineEdit *FFileTypes = nullptr;
    QPushButton *FSelectTypes = nullptr;
    QSlider *FThreshold = nullptr;
    TInfoLabel *FThresholdValue = nullptr;
    QPushButton *FStart = nullptr;

    // One frame per kind of scan mode (there is no mobile scan: its frame
    // stays null). All live in the folders area; only the current mode's is
    // in its layout and shown.
    TfrStandardScan *FStandardScanFrame = nullptr;
    TfrSetupFrame *FMobileScanFrame = nullptr;
    TfrFolderComparison *FFolderComparisonFrame = nullptr;
    TfrLibraryScan *FLibraryScanFrame = nullptr;
    TfrFragmentSearch *FFragmentSearchFrame = nullptr;
    TFileSizeLimits FSizeLimits;
    bool FTrackBarChanging = false, FTrackBarUpdating = false;
};
