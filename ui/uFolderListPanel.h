#pragma once
// The folder list of the setup frames: a rounded area that shows either a
// hint (nothing listed yet) or the list with an "Add folders" row above it,
// optionally with a "Clear list" row below.
//
// The panel edits nothing but its own list: every user action becomes a
// signal, and the frame that owns the panel turns it into the folder
// message of its side (the engine then edits the scan settings and refills
// the frame). Behaviour:
//  - a click on the hint or on "Add folders" asks for the folder choice at
//    once, a click on empty list space 250 ms later; a click on an item only
//    selects it (a double click on empty space asks once);
//  - while nothing is listed the area is a button (see TRoundedArea): the
//    keyboard reaches it, Space or Enter asks, and assistive technology
//    reads it by its add text ("Add folder...") and can press it; once
//    something is listed the keyboard goes to the list and the row above it;
//  - the remove button shows on selected items only; it removes every
//    selected item, bottom-up, and reports the removed paths in that order
//    (the Delete key does the same);
//  - folders dragged from the file manager are offered as a link, only when
//    the frame takes drops and the current scanner accepts them;
//  - added folders are appended, the last one selected and scrolled to.
//
// Main thread only.

#include "engine/uScanTypes.h"
#include "ui/uRoundedArea.h"

#include <QFrame>
#include <QPixmap>
#include <QStringList>
#include <QTimer>

#include <functional>

class QLabel;
class QListView;
class QMimeData;
class QPushButton;
class QStringListModel;
class TFolderItemDelegate;

// The object names of one panel's parts, as the frames name them.
struct TFolderListNames {
    QString Panel;       // the rounded area (drop target)
    QString List;        // the list view
    QString Hint;        // the hint shown while nothing is listed
    QString HintImage;   // its picture
    QString HintText;    // its text
    QString AddRow;      // the row above the list
    QString AddButton;   // its "Add folders" button
    QString ClearButton; // the "Clear list" button below the area; empty: none
};

enum class THintLayout {
    Beside, // picture left of the text (wide, single-list frames)
    Above,  // picture above the text (the half-width columns)
};

class TFolderListPanel : public QWidget {
    Q_OBJECT
public:
    TFolderListPanel(const TFolderListNames &ANames, THintLayout ALayout, QWidget *AParent = nullptr);

    // Appends one item per path (nothing is cleared); with at least one
    // path, selects the last one and scrolls to it.
    void AddFolders(const QStringList &AFolders);
    void ClearFolders();
    QStringList Folders() const;
    // Removes the selected items, last to first, and reports them.
    void RemoveSelected();
    // The add row and the list exactly when something is listed, the hint
    // exactly when nothing is.
    void UpdateListVisibility();

    QListView *List() const { return FList; }
    QStringListModel *Model() const { return FModel; }
    QWidget *Area() const { return FArea; }
    QWidget *Hint() const { return FHint; }
    QWidget *AddRow() const { return FAddRow; }
    QPushButton *AddButton() const { return FAddButton; }
    QPushButton *ClearButton() const { return FClearButton; }
    QLabel *HintText() const { return FHintText; }
    // Where the remove button of an item is drawn, in the list's viewport.
    QRect RemoveButtonRect(const QModelIndex &AIndex) const;

    // Rich text; the plain hint's look comes from HintHtml.
    void SetHintText(const QString &AHtml);
    void SetHintPicture(const QPixmap &APicture);
    void SetAddText(const QString &AText);
    void SetClearText(const QString &AText);
    // What assistive technology reads: the list's name ("Folders to scan")
    // and the empty area's, as a button ("Add folder...").
    void SetAccessibleTexts(const QString &AListName, const QString &AAddName);
    void SetRemoveHint(const QString &AText);
    void SetDarkTheme(bool ADark);
    // Whether drops are offered at all (and then only what the current
    // scanner accepts).
    void SetTakesDrops(bool ATakesDrops);
    bool TakesDrops() const { return FTakesDrops; }

    // The folder-choice delay after a click on empty list space.
    static constexpr int SelectDelayMs = 250;

Q_SIGNALS:
    void selectRequested();
    void foldersDropped(const TDragObject &AData);
    void foldersRemoved(const QStringList &APaths);
    void clearRequested();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    bool ListViewportEvent(QEvent *AEvent);
    bool AreaEvent(QEvent *AEvent);

    TRoundedArea *FArea = nullptr;
    QWidget *FHint = nullptr;
    QLabel *FHintImage = nullptr;
    QLabel *FHintText = nullptr;
    QWidget *FAddRow = nullptr;
    QPushButton *FAddButton = nullptr;
    QListView *FList = nullptr;
    QStringListModel *FModel = nullptr;
    TFolderItemDelegate *FDelegate = nullptr;
    QPushButton *FClearButton = nullptr;
    QTimer FSelectTimer;
    QString FRemoveHint;
    QString FListName, FAddName;
    bool FTakesDrops = false;
    bool FDark = false;
};

// The drop's file names as the engine's drag data: local paths of the
// dropped addresses (other addresses are left out: only folders on this
// computer can be scanned).
TDragObject DragObjectOf(const QMimeData *AData);
// The drop handling of every drop area of the setup frames: a drag is
// offered as a link, else a copy (never a move: a file manager that believes
// its files were moved deletes them), and only when AAccepts takes its data;
// a drop hands the data to ADropped. True for a drag or drop event, which the
// area has answered; false for any other event.
bool TakeDragEvent(QEvent *AEvent, const std::function<bool(const TDragObject &)> &AAccepts,
                   const std::function<void(const TDragObject &)> &ADropped);
// The drop rule of the folder lists: the current scanner offers dropping
// and accepts this drag data.
bool CurrentScannerAcceptsDrop(const TDragObject &AData);

// A hint text as the panel shows it: AText (plain, "\n" for line breaks) at
// APixelSize in the current theme's hint text colour (DropHintText).
QString HintHtml(const QString &AText, int APixelSize);

// The hint colour of the folder lists' pictures and plus signs (both
// themes); their texts take the theme's darker or lighter DropHintText.
inline const QColor HintColor{0x8A, 0xB7, 0xE0};
