#pragma once
// What the result dialogs (search and filter, move to folder, delete
// confirmation) share: a borderless window with a caption bar of its own
// (title, close picture, dragged to move the window), Escape and the close
// picture cancelling, the theme's fill, and the helpers for their titles and
// for dimming the main window while they are open.
//
// Main thread only.

#include "engine/uScanTypes.h"

#include <QDialog>
#include <QFontMetrics>
#include <QIcon>
#include <QPoint>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

// The modal results the dialogs answer with; cancelling in any way (Escape,
// the close picture, the window manager) gives mrCancel.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrContinue = 100 };

class TCaptionDialog : public QDialog {
    Q_OBJECT
public:
    // AClientSize is the window's size below the title line included; the
    // window grows beyond it when the fonts need more room.
    TCaptionDialog(const QString &AObjectName, const QSize &AClientSize, QWidget *AParent = nullptr);

    // The area below the caption bar; the dialog lays out its controls here.
    QWidget *Body() const { return FBody; }
    QLabel *CaptionLabel() const { return lbCaption; }
    QToolButton *CloseButton() const { return imgCapClose; }
    void SetCaption(const QString &AText);
    // The room the title line has for its text, and the font it is shown in.
    int CaptionTextWidth() const;
    QFontMetrics CaptionMetrics();
    bool IsDark() const { return FDark; }

    // Shows the dialog modally over the main window and returns its result.
    int ExecCentred();
    // Shows it over the main window without waiting for it (still modal:
    // the other windows take no input while it is visible).
    void ShowCentred();

public Q_SLOTS:
    // Every way of cancelling ends here: Escape, the close picture, the
    // window manager's close.
    void reject() override;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    // Enter presses the default button only (KeepEnterForTheDefaultButton).
    void showEvent(QShowEvent *AEvent) override;
    // A dialog's own style rules, appended to the shared ones. Every dialog
    // calls it once, at the end of its creation.
    void SetDialogStyle(const QString &ALight, const QString &ADark);

private:
    void imgCapCloseClick();
    void PlaceOverMainForm();
    void CentreOverMainForm();

    QFrame *rcCaption = nullptr;
    QLabel *lbCaption = nullptr;
    QToolButton *imgCapClose = nullptr;
    QWidget *FBody = nullptr;
    QSize FDesignSize;
    bool FDark = false;
    bool FMouseDown = false;
    QPoint FMouseStart;
};

// The main window, or nullptr when there is none (tests, start-up).
QWidget *DialogOwnerWindow();

// ATemplate with "%1" replaced by AName, the name shortened in the middle so
// that the whole text fits into AWidth. Ends for every name and width: when
// not even the ellipsis fits, the name is left out.
QString TitleWithName(const QString &ATemplate, const QString &AName, const QFontMetrics &AMetrics, int AWidth);

// The scanner of the current scan mode, or null when the engine has none
// (the dialogs then offer nothing that needs one).
IScannerPtr CurrentScannerOrNull();

// A push button of a dialog's button row: named, named in words by its
// caption, at least 90 wide.
QPushButton *NewDialogButton(QWidget *AParent, const char *AName, const QString &AText);

// The "%d file" / "%d files" count, translated.
QString FileCountText(int ACount);

// Asks the main window to dim itself for the lifetime of the object
// (TFadeRequestMessage true, then false, also when the dialog throws).
class TFadeScope {
public:
    TFadeScope();
    ~TFadeScope();
    TFadeScope(const TFadeScope &) = delete;
    TFadeScope &operator=(const TFadeScope &) = delete;
};

// The close picture of the caption bar for the theme: the named resource
// ("Close_Wh" dark, "Close_Dk" light) when the application carries it,
// otherwise a cross drawn in the matching colour.
QIcon CaptionCloseIcon(bool ADark);
