#pragma once
// The six tabs of the settings window, one class each. A tab builds its
// controls and does what they do (browsing, playing, the ignore-list
// questions, the support archive); the values the controls show come and go
// through the window's binding list (AppSettingsForm.Bindings.cpp), which
// finds each control by its object name.
//
// Texts are set in English and translated with the whole window afterwards.
//
// Threads: main thread only.

#include "dialogs/uSupportArchive.h"

#include <QListWidget>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

class QAudioOutput;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMediaPlayer;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QToolButton;

// A path as typed into AEdit: surrounding blanks dropped, and "~" standing
// for the home folder as in a shell.
QString TypedPath(const QLineEdit *AEdit);

// How a track bar's positions stand for values: position p is Min + Step * p,
// for p in First..Last. A negative step runs the values against the bar.
struct TTrackScale {
    int Min;
    int Step;
    int First;
    int Last;

    int Value(int APosition) const { return Min + Step * APosition; }
    int Position(int AValue) const
    {
        return std::clamp(int(std::lround(double(AValue - Min) / Step)), First, Last);
    }
};

namespace SettingsTracks {
// 128..1024 pixels in steps of 64.
constexpr TTrackScale ThumbSize{128, 64, 0, 14};
// 32..128 pixels in steps of 16.
constexpr TTrackScale ImageSize{32, 16, 0, 6};
// The accuracy runs from acceptable (5, left) to precise (1, right).
constexpr TTrackScale Accuracy{6, -1, 1, 5};
} // namespace SettingsTracks

// What the window asks of every tab around the bound values.
class TSettingsPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The bound controls were just filled: bring what follows from them
    // (texts beside track bars, enabled states) up to date - a control that
    // got the value it already had sent no signal.
    virtual void ValuesLoaded() {}
    // After the window translated every text: the texts built from values
    // or from several translations, and sizes that follow captions.
    virtual void Retranslate() {}
    // After the window named every button, label and group by its text: the
    // accessible names that are not a control's own text.
    virtual void NameControls() {}
    virtual void ApplyTheme(bool ADark) { FDark = ADark; }

protected:
    bool IsDark() const { return FDark; }

private:
    bool FDark = false;
};

class TSettingsGeneralPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsGeneralPage(QWidget *AParent);

    void ValuesLoaded() override;
    void Retranslate() override;
    void NameControls() override;
    // Switches without meaning on Linux are hidden.
    void ApplyVisibility();

    QComboBox *cbLanguage = nullptr;
    QCheckBox *chkCheckUpdates = nullptr;
    QCheckBox *chkMaximizeOnStartup = nullptr;
    QComboBox *cbFileSizeUnit = nullptr;
    QCheckBox *chkDisableProtection = nullptr;
    QCheckBox *chkPreventLogoff = nullptr;
    QCheckBox *chkSafeSelection = nullptr;
    QCheckBox *chkCumulativeSelection = nullptr;
    // The theme buttons in a group whose ids are the theme modes.
    QButtonGroup *grpTheme = nullptr;
    QRadioButton *rbLight = nullptr;
    QRadioButton *rbDark = nullptr;
    QRadioButton *rbOsTheme = nullptr;
    QSlider *trkThumbSize = nullptr;
    QLabel *lbThumbSizePx = nullptr;
    QCheckBox *chkEnableMediaDetection = nullptr;
    QCheckBox *chkProtectPhotosLibrary = nullptr;
    QCheckBox *chkRemoveResolved = nullptr;

Q_SIGNALS:
    // The user picked a language (a language code) in the list.
    void languageChosen(const QString &ACode);

private:
    void FillLanguages();
    void UpdateThumbText();
};

// The file types a scan looks at, one check box each, sorted by description.
// Its value (the user property) is the checked types' extensions.
class TFileTypeChecklist : public QScrollArea {
    Q_OBJECT
    Q_PROPERTY(QStringList checkedTypes READ CheckedTypes WRITE SetCheckedTypes USER true)
public:
    // One box for every image type this build can read; the boxes follow
    // the list in the tab order.
    explicit TFileTypeChecklist(QWidget *AParent);

    QStringList CheckedTypes() const;
    void SetCheckedTypes(const QStringList &AExtensions);
    void SetAll(bool AChecked);
    void Reverse();

    QList<QCheckBox *> Boxes;

private:
    void Fill();
};

class TSettingsScanPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsScanPage(QWidget *AParent);

    void ValuesLoaded() override;
    void Retranslate() override;
    void NameControls() override;
    // Removing empty folders only where the scan mode can; cloud placeholder
    // files do not exist on Linux.
    void ApplyVisibility(bool ARemoveEmptyFolders);
    void ApplyTheme(bool ADark) override;

    // The accuracy's word ("precise" .. "acceptable").
    static QString AccuracyWord(int AAccuracy);

    QSlider *trkCompareImageSize = nullptr;
    QLabel *txtBitmapSize = nullptr;
    QSlider *trkAnalysisDepth = nullptr;
    QLabel *txtAnalysisDepth = nullptr;
    QSlider *trkSimilarityThreshold = nullptr;
    QLabel *txtSimilarityThreshold = nullptr;
    QCheckBox *chkScanSubfolders = nullptr;
    QCheckBox *chkSkipHidden = nullptr;
    QCheckBox *chkUseEmbeddedThumbnails = nullptr;
    QCheckBox *chkUseGrayscale = nullptr;
    QCheckBox *chkRemoveEmptyFolders = nullptr;
    QCheckBox *chkEnableRotation = nullptr;
    QCheckBox *chkSkipCloudSynced = nullptr;
    TFileTypeChecklist *sbFileTypes = nullptr;
    QPushButton *lnkSelectAll = nullptr;
    QPushButton *lnkReverseSelection = nullptr;
    QPushButton *lnkUnselectAll = nullptr;

private:
    void UpdateTrackTexts();
};

class TSettingsLoggingPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsLoggingPage(QWidget *AParent);

    void ValuesLoaded() override;
    void Retranslate() override;
    void NameControls() override;
    void ApplyTheme(bool ADark) override;

    QSlider *trkLogLevel = nullptr;
    std::array<QLabel *, 4> lbLogLevels{};
    QLineEdit *edLogDir = nullptr;
    QToolButton *sbLogDir = nullptr;
    QPushButton *btnOpenLogs = nullptr;
    QCheckBox *chkAutoDelete = nullptr;
    QSpinBox *DaysSpin = nullptr;
    QLabel *lbDays = nullptr;

private:
    void sbLogDirClick();
    void btnOpenLogsClick();
    void chkAutoDeleteChange(bool AChecked);

    bool FLoading = false;
};

// A list kept in the order and with the duplicate rule of the scan
// settings' folder lists, so what it shows is what will be stored. Its value
// (the user property) is its entries.
class TSortedListBox : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(QStringList entries READ Entries WRITE SetEntries USER true)
public:
    using QListWidget::QListWidget;

    QStringList Entries() const;
    void SetEntries(const QStringList &AEntries);
    // False when empty or listed already; the new entry becomes current.
    bool AddEntry(const QString &AEntry);
};

class TSettingsIgnoreListPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsIgnoreListPage(QWidget *AParent);

    void Retranslate() override;
    void NameControls() override;
    void ApplyTheme(bool ADark) override;
    // The ignore list as the tab holds it.
    QStringList Items() const;

    QLabel *lbIgnoreInfo = nullptr;
    QLabel *lbIgnoreWarning = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnAddMask = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnClear = nullptr;
    TSortedListBox *lbIgnoreList = nullptr;

private:
    void btnAddClick();
    void btnAddMaskClick();
    void btnRemoveClick();
    void btnClearClick();
    static bool ConfirmIgnoreListChange(const QString &AQuestion);
};

class TSettingsSoundsPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsSoundsPage(QWidget *AParent);

    void ValuesLoaded() override;
    void NameControls() override;
    void ApplyTheme(bool ADark) override;
    // Stops what plays and clears a playback error.
    void StopPlayerClick();

    // One row each: directory scanning, file processing, scan complete.
    std::array<QLineEdit *, 3> edSounds{};
    std::array<QToolButton *, 3> btnSoundClear{};
    std::array<QToolButton *, 3> btnSoundBrowse{};
    std::array<QToolButton *, 3> lblPlay{};
    std::array<QToolButton *, 3> lblStop{};
    QLabel *txtPlayError = nullptr;

    QLineEdit *edDirScan() const { return edSounds[0]; }
    QLineEdit *edProcessing() const { return edSounds[1]; }
    QLineEdit *edScanDone() const { return edSounds[2]; }

private:
    void SoundEditChange(int ARow);
    void SoundBrowseClick(int ARow);
    void StartPlayerClick(int ARow);
    void StopRule();
    void PlayerError(const QString &AMessage);
    void EnsurePlayer();

    QMediaPlayer *FMediaPlayer = nullptr;
    QAudioOutput *FAudioOutput = nullptr;
    int FPlayingRow = -1;
};

// The support archive is written on a pool thread that never touches the
// tab; its result comes back by a queued signal, so the window may close
// (and be freed) while an archive is written.
class TSettingsSupportPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsSupportPage(QWidget *AParent);

    void Retranslate() override;
    void NameControls() override;
    void ApplyTheme(bool ADark) override;
    // True while a support archive is being written.
    bool IsPreparingData() const { return FPreparing; }

    QProgressBar *AniIndicator = nullptr;
    QPushButton *btnPrepareData = nullptr;
    QLabel *lbSupport = nullptr;
    QLabel *txtFileName = nullptr;

Q_SIGNALS:
    // The support task ended; the tab has shown the result.
    void supportDataPrepared(const TSupportArchiveResult &AResult);

private:
    void btnPrepareDataClick();
    void SupportDataDone(const TSupportArchiveResult &AResult);
    void UpdateSupportText();
    void lbSupportLinkActivated(const QString &AHref);

    QString FSupportPlainText;
    bool FPreparing = false;
};

// Widgets the tabs share.
namespace SettingsWidgets {
template <class W>
W *Named(W *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}
QCheckBox *CheckBox(const char *AName, const char *AText, QWidget *AParent);
QLabel *Label(const char *AName, const QString &AText, QWidget *AParent);
QSlider *TrackBar(const char *AName, int AMin, int AMax, QWidget *AParent);
QSlider *TrackBar(const char *AName, const TTrackScale &AScale, QWidget *AParent);
// A flat button that reads as a link ("Select all", ...).
QPushButton *LinkButton(const char *AName, const char *AText, QWidget *AParent);
QToolButton *SmallButton(const QString &AName, const QString &AText, QWidget *AParent);
// Gives each control its name in words; the names are translated.
void NameInWords(std::initializer_list<std::pair<QWidget *, const char *>> ANames);
void SetTextColor(QWidget *AWidget, const QColor &AColor);
} // namespace SettingsWidgets
