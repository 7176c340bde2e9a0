#pragma once
// The application's own message box for every warning, error, information
// and question: an icon by kind, an optional bold header, the message, a row
// of buttons with free captions, an optional check box that silences a
// question, and an optional link to the current log file. While it is open
// it asks the main window to dim itself.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The check box passed in and out of the dialog.
enum TAppDialogCheckState { dcsHidden, dcsChecked, dcsUnchecked };

// The modal result of a dialog closed with its "X" or the Escape key; the
// buttons answer their 1-based position.
constexpr int mrAppDialogClosed = 8;

// What the dialog needs from services that are wired in at start-up.
struct TAppDialogEnvironment {
    // Whether the dark theme is in use (the application settings' view).
    std::function<bool()> UseDarkTheme;
    // The log file being written right now.
    std::function<QString()> LogFileName;
    // The main window, or nullptr while the application starts up. By
    // default the first top-level QMainWindow.
    std::function<QWidget *()> MainForm;
};
TAppDialogEnvironment &AppDialogEnvironment();

class TAppDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog modally and returns the pressed button's 1-based
    // position in AButtons, or mrAppDialogClosed. ACheckState comes back as
    // the user left the box (dcsHidden when there was none).
    static int ShowDialogEx(TMsgDlgType ADlgType, const QString &AHeader, const QString &AText,
                            const QStringList &AButtons, int ADefBtn, const QString &ACheckText,
                            TAppDialogCheckState &ACheckState, bool AViewLog);
    // The same without header and check box. Before the main window exists
    // it falls back to the system's message box with Yes and No only.
    static int ShowMsgDialog(TMsgDlgType ADlgType, const QString &AText, const QStringList &AButtons, int ADefBtn,
                             bool AViewLog);

    explicit TAppDialog(QWidget *AParent = nullptr);

    // Fills the dialog (icon, check box, log link, texts, buttons) without
    // showing it; ShowDialogEx uses it, and so can a non-modal caller.
    void Prepare(TMsgDlgType ADlgType, const QString &AHeader, const QString &AText, const QStringList &AButtons,
                 int ADefBtn, const QString &ACheckText, TAppDialogCheckState ACheckState, bool AViewLog);

    TAppDialogCheckState CheckState() const;
    QList<QPushButton *> Buttons() const { return FButtons; }
    QPushButton *DefaultButton() const { return FDefBtn; }
    bool IsDefaultShownPressed() const;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

public Q_SLOTS:
    // The window manager's close and Escape both end here.
    void reject() override;

private Q_SLOTS:
    void btnCloseClick();
    void txtViewLogClick();

private:
    void FormCreate();
    void FormShow();
    void FormKeyDown(QKeyEvent *AEvent);
    void ButtonMouseDown();
    void ApplyTheme(bool ADark);
    void LoadIcon(TMsgDlgType ADlgType);
    void AddButton(const QString &ACaption, int APosition, int ADefBtn);
    void PlaceDialog();
    int ButtonRowWidth() const;

    QFrame *rectHeader = nullptr;
    QLabel *imgPopupHeader = nullptr;
    QPushButton *btnClose = nullptr;
    QFrame *rectButtons = nullptr;
    QHBoxLayout *ltButtons = nullptr;
    QPushButton *txtViewLog = nullptr;
    QFrame *rectBody = nullptr;
    QWidget *ltIcon = nullptr;
    QLabel *imgSign = nullptr;
    QWidget *ltMessage = nullptr;
    QLabel *txtHeader = nullptr;
    QLabel *txtBody = nullptr;
    QWidget *ltCheckbox = nullptr;
    QCheckBox *chkCheckBox = nullptr;
    QFrame *rcBorder = nullptr;

    QString FHeader;
    QString FBody;
    QPushButton *FDefBtn = nullptr;
    QList<QPushButton *> FButtons;
};
