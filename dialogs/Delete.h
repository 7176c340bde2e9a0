#pragma once
// The delete confirmation: the user chooses between moving the checked
// result files to the Trash and deleting them permanently, and may have the
// choice remembered for the current scan results (TAppSettings::DeleteChoice,
// set back to "ask" when a scan starts).
//
// Main thread only.

#include "dialogs/uDialogFrame.h"

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

enum TConfirmDeleteResult { cdrCancel, cdrRecycle, cdrDelete };

class TfmDeleteSelected : public TCaptionDialog {
    Q_OBJECT
public:
    // The remembered choice answers at once, without a dialog. Otherwise the
    // dialog is created, shown modally over the main window (dimmed
    // meanwhile) and freed. AFileName is the name of the single checked
    // file, or empty.
    static TConfirmDeleteResult ConfirmDelete(int ASelCount, const QString &AFileName);

    explicit TfmDeleteSelected(QWidget *AParent = nullptr);

    void SetTitleFor(int ASelCount, const QString &AFileName);
    // The answer for a modal result; with "Remember" checked and "Yes", the
    // choice is stored. Anything but "Yes" stores nothing.
    TConfirmDeleteResult Answer(int AModalResult) const;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void FormCreate();
    QFrame *CreateOption(const char *AName, QLabel *&AImage, QRadioButton *&ARadio, const QString &ATitle,
                         const QList<QLabel *> &ANotes);
    void rbModeChange();

    QFrame *ltRecycle = nullptr;
    QLabel *imgRecycle = nullptr;
    QRadioButton *rbRecycle = nullptr;
    QLabel *lbIfSet = nullptr;
    QLabel *lbSlower = nullptr;
    QFrame *ltDelete = nullptr;
    QLabel *imgDelete = nullptr;
    QRadioButton *rbDelete = nullptr;
    QLabel *lbFaster = nullptr;
    QButtonGroup *FModes = nullptr;
    QLabel *lbConfirm = nullptr;
    QCheckBox *txtRemember = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnNo = nullptr;
};
