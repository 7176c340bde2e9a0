#pragma once
// The search and filter dialog: the user edits the result filter
// (the program engine's SearchFilter) and either applies it as a filter of the result
// lists or searches the current view for the next item that matches it. The
// search itself is the caller's: the dialog only runs the step it is handed.
//
// Main thread only. The dialog asks for no dimming of the main window; the
// caller suppresses dimming while it runs (its own question "No matches
// found." included).

#include "dialogs/uDialogFrame.h"
#include "engine/uSearchFilter.h"

#include <QList>
#include <QLocale>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TInt64SpinBox;

enum TSearchFilterDialogResult { sfSearch, sfFilter, sfCancel };

// The caller's search step: finds the first item at or after AStartFrom in
// its current view that matches the engine's filter, selects it, sets
// AStartFrom to that item's index + 1 and answers true; false when there is
// none (AStartFrom then unchanged).
using TFilterCallBack = std::function<bool(int &AStartFrom)>;

// Creates the dialog, shows it modally and frees it. ACallBack may be empty
// (then "Search" does nothing); AStartFrom is where the first search step
// starts. Cancel restores the condition as it was at the start, every
// change included; the settings are saved whatever the answer.
TSearchFilterDialogResult ShowSearchFilterDialog(const TFilterCallBack &ACallBack, int AStartFrom);

class TfmSearchFilterDlg : public TCaptionDialog {
    Q_OBJECT
public:
    explicit TfmSearchFilterDlg(QWidget *AParent = nullptr);

    void SetSearchStep(TFilterCallBack ACallBack, int AStartFrom);
    int LastSearchPosition() const { return FLastSearchPosition; }

    // Fills the controls from the engine's filter.
    void LoadSettingsFromFilter();
    // Writes the controls into the engine's filter; when that changes the
    // condition, the next search step starts from the beginning.
    void SaveSettingsToFilter();

    // Fills the day-of-week list with the long day names of ANames, the
    // first letter in upper case, starting with AFirstDay (1 Monday ... 7
    // Sunday) and continuing through the week. Each item carries its day
    // number.
    void FillDaysOfWeek(const QLocale &ANames, int AFirstDay);
    // The day numbers in list order for a first weekday (1 ... 7).
    static QList<int> DayOfWeekOrder(int AFirstDay);

    void done(int AResult) override;

public Q_SLOTS:
    void btnSearchClick();

private:
    void FormCreate();
    void CreateControls();
    void ApplyTheme();

    void chkFileNameChange();
    void chkSimilarityValueChange();
    void chkFileDateChange();
    void chkFileSizeChange();
    void chkEXIFChange();
    void cbDateTypeChange();
    void cbSimilarityCondChange();
    void cbExifTagChange();
    void cbExifDayOfWeekChange();

    TSearchFilterCondition ConditionFromControls() const;
    static TSearchLogic LogicOf(const QCheckBox *AOn, const QCheckBox *AOr, const QCheckBox *ANot);
    static void ShowLogic(TSearchLogic ALogic, QCheckBox *AOn, QCheckBox *AOr, QCheckBox *ANot);

    QCheckBox *chkFileName = nullptr;
    QCheckBox *chkOrFileName = nullptr;
    QCheckBox *chkNotFileName = nullptr;
    QLineEdit *edtFileNamePattern = nullptr;
    QLabel *txtFileNameHint = nullptr;

    QCheckBox *chkSimilarityValue = nullptr;
    QCheckBox *chkOrSimilarityValue = nullptr;
    QCheckBox *chkNotSimilarityValue = nullptr;
    QComboBox *cbSimilarityCond = nullptr;
    QSpinBox *nbMinSimilarity = nullptr;
    QLabel *txtMinPerc = nullptr;
    QLabel *txtSimilarityBetween = nullptr;
    QSpinBox *nbMaxSimilarity = nullptr;
    QLabel *txtMaxPerc = nullptr;

    QCheckBox *chkFileDate = nullptr;
    QCheckBox *chkOrFileDate = nullptr;
    QCheckBox *chkNotFileDate = nullptr;
    QComboBox *cbDateType = nullptr;
    QDateEdit *deStartDate = nullptr;
    QLabel *txtModifiedBetween = nullptr;
    QDateEdit *deEndDate = nullptr;

    QCheckBox *chkFileSize = nullptr;
    QCheckBox *chkOrFileSize = nullptr;
    QCheckBox *chkNotFileSize = nullptr;
    QComboBox *cbSizeCompare = nullptr;
    TInt64SpinBox *nbFileSize = nullptr;
    QComboBox *cbSizeMeasure = nullptr;

    QCheckBox *chkEXIF = nullptr;
    QCheckBox *chkOrEXIF = nullptr;
    QCheckBox *chkNotEXIF = nullptr;
    QComboBox *cbExifTag = nullptr;
    QLineEdit *edExifValue = nullptr;
    QDateEdit *deExifFrom = nullptr;
    QLabel *txtDelim = nullptr;
    QDateEdit *deExifTill = nullptr;
    QComboBox *cbExifDayOfWeek = nullptr;

    QPushButton *btnSearch = nullptr;
    QPushButton *btnFilter = nullptr;
    QPushButton *btnCancel = nullptr;

    TFilterCallBack FOnSearchButtonClick;
    int FLastSearchPosition = 0;
    // Set while the controls are filled from the condition, so the combo
    // handlers do not write back what they were just given.
    bool FLoading = false;
};
