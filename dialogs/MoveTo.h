#pragma once
// The move-to dialog: asks for the folder the checked result files are moved
// to. It also edits two settings of the current scan mode: the remembered
// destination folder (only where the scanner takes a typed path) and whether
// the folder structure is kept (stored even when the dialog is cancelled).
//
// Main thread only.

#include "dialogs/uDialogFrame.h"
#include "engine/uScanTypes.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TfmMoveTo : public TCaptionDialog {
    Q_OBJECT
public:
    // Creates the dialog, shows it modally over the main window (dimmed
    // meanwhile) and frees it. The chosen folder, or an empty text when the
    // user cancelled.
    static QString GetDestinationFolder(const TSelectionInfo &ASelectionInfo);

    explicit TfmMoveTo(QWidget *AParent = nullptr);
    ~TfmMoveTo() override;

    // The title line for the files about to move.
    void SetTitleFor(const TSelectionInfo &ASelectionInfo);
    QString Folder() const;
    // The remembered folder takes the chosen one, where the scanner takes
    // typed paths.
    void RememberFolder();

    // "Continue" closes only with a folder that exists.
    void done(int AResult) override;

private:
    void FormCreate();
    void FormDestroy();
    void sbSelectFolderClick();
    bool FolderAccepted();

    QLabel *txtPrompt = nullptr;
    QFrame *rMoveDups = nullptr;
    QLineEdit *edMoveDups = nullptr;
    QPushButton *sbSelectFolder = nullptr;
    QCheckBox *chkKeepFolderStruct = nullptr;
    QLabel *lbInfo = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnContinue = nullptr;

    IScannerPtr FScanner; // null: no scanner, nothing is read or stored
    TScannerFeatures FFeatures;
};
