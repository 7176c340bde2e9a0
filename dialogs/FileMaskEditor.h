#pragma once
// The file-mask editor: a small modal dialog in which the user types one
// mask. OK is refused while the mask holds a character that a Linux name of
// the mask's kind cannot hold; Cancel, Escape and the close button always
// close. The caller creates it, sets MaskType, adjusts captions and
// visibility, runs ExecCentred() and reads edMask on QDialog::Accepted.
// Main thread only.

#include "dialogs/uDialogFrame.h"

class QLabel;
class QLineEdit;
class QPushButton;

enum TMaskType { mtFileMask, mtFolderMask };

// What a mask of the kind may not hold: a file-name mask neither NUL nor
// "/", a folder mask not NUL ("/" separates its folders). Wildcards and "\"
// are ordinary name characters on Linux.
QString InvalidMaskCharacters(TMaskType AMaskType);
bool IsValidMask(const QString &AMask, TMaskType AMaskType);
// The warning shown for a refused mask; control characters are named by
// their visible pictures (NUL as U+2400).
QString InvalidMaskMessage(TMaskType AMaskType);

class TfmFileMaskEditor : public TCaptionDialog {
    Q_OBJECT
public:
    explicit TfmFileMaskEditor(QWidget *AParent = nullptr);

    TMaskType MaskType = mtFileMask;
    bool Retry = false; // kept for callers; the dialog does not use it

    QLabel *lMask = nullptr;
    QLabel *lDescription = nullptr;
    QLineEdit *edMask = nullptr;
    QLineEdit *edDescription = nullptr;
    QPushButton *bOK = nullptr;
    QPushButton *bCancel = nullptr;

public Q_SLOTS:
    // Closes only with a valid mask; otherwise warns and stays open.
    void accept() override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void FormCreate();
};
