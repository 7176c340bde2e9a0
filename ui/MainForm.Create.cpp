// The main window's own widgets (menus, toolbar, status panel, the steps)
// and their layout; each step's page lays out its own. Every control gets its
// component name as object name and a readable accessible name, so screen
// readers and UI automation can find and drive it.
#include "ui/MainForm.h"

#include "foundation/uTranslationSupport.h"
#include "ui/uFormBuild.h"
#include "ui/uProgressPage.h"
#include "ui/uResultsPage.h"
#include "ui/uSetupPage.h"

#include <QAction>
#include <QActionGroup>
#include <QAudioOutput>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMediaPlayer>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formbuild;

namespace {

// Adds an item with its object name and, where ATag is given, a number as its data. Zero is a real
// tag (Export to TXT uses it), so only a negative value, the default, leaves the data unset.
QAction *AddAction(QMenu *AMenu, const char *AName, const QString &AText, int ATag = -1)
{
    QAction *action = Named(AMenu->addAction(AText), AName);
    if (ATag >= 0)
        action->setData(ATag);
    return action;
}

// One item of the Select menu (the table is in CreateMenus).
struct TSelectItem {
    const char *Name;
    const char *Caption;
    // Kept in the item's data, where AutoSelect and ShowSelectionMode read it back.
    TAutoSelectMode Rule;
    QKeyCombination Key;
    // The window's own pointer to the item, where it keeps one.
    QAction *TfmMain::*Member = nullptr;
    // Puts a separator directly above this item. The window keeps a single pointer, so with a
    // second such row miSelSeparator would name the last one.
    bool SeparatorBefore = false;
};

// The menu and its entry on the bar are two objects, so each gets a name of its own: "miFile" for
// the menu, "miFileAction" for the entry.
QMenu *AddMenu(QMenuBar *ABar, const char *AName, const QString &ATitle)
{
    QMenu *menu = Named(ABar->addMenu(ATitle), AName, ATitle);
    menu->menuAction()->setObjectName(QString::fromLatin1(AName) + QStringLiteral("Action"));
    return menu;
}

} // namespace

// Builds the menu bar and the two popups opened from the toolbar. It has to run before
// CreateToolbar, which hands pmScanMode to a button, and before CreateCommands and
// ConnectCommands, which walk the finished menus. Commands() collects the items of View, Select,
// Export, Clear and pmLink, so an item added to one of these is enabled and disabled with the
// others without further code.
void TfmMain::CreateMenus()
{
    MainMenu = Named(new QMenuBar(this), "MainMenu", QStringLiteral("Main menu"));
    setMenuBar(MainMenu);

    // File and Help are not part of Commands(); UpdateCommandStates blocks them by disabling the
    // whole menu bar.
    miFile = AddMenu(MainMenu, "miFile", QStringLiteral("File"));
    miFileScan = AddAction(miFile, "miFileScan", QStringLiteral("Start scan"));
    miFile->addSeparator();
    miFileExit = AddAction(miFile, "miFileExit", QStringLiteral("Exit"));

    miView = AddMenu(MainMenu, "miView", QStringLiteral("View"));
    // An action group is exclusive by default: checking one view unchecks the one before.
    auto *views = new QActionGroup(this);
    miViewAsTable = AddAction(miView, "miViewAsTable", QStringLiteral("as Table"), cvGrid);
    miViewAsTree = AddAction(miView, "miViewAsTree", QStringLiteral("as Tree"), cvTree);
    miViewAsMulti = AddAction(miView, "miViewAsMulti", QStringLiteral("as MultiView"), cvMulti);
    miViewAsTheatre = AddAction(miView, "miViewAsTheatre", QStringLiteral("as Theatre"), cvTheatre);
    int number = 0;
    // The key follows from the place in this list: number 0 gives Ctrl+1 for the table, number 3
    // gives Ctrl+4 for the theatre. Reordering the list changes the keys.
    for (QAction *a : {miViewAsTable, miViewAsTree, miViewAsMulti, miViewAsTheatre}) {
        a->setCheckable(true);
        a->setShortcut(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_1 + number++)));
        views->addAction(a);
    }
    // An exclusive group starts with nothing checked, so the first view is set here.
    miViewAsTable->setChecked(true);

    // The Select menu, in its order: each item applies its rule (carried as
    // the item's data), the rules that compare a group's files after a
    // separator. A new rule needs its row here, beside its enum entry and its
    // logic. (Inside the window: the members it fills are private.)
    static const TSelectItem kSelectItems[] = {
        {"miSelectDuplicates", "Select duplicates", asmDuplicates, Qt::CTRL | Qt::Key_D, &TfmMain::miSelectDuplicates},
        {"miSelectOriginals", "Select originals", asmOriginals, Qt::CTRL | Qt::SHIFT | Qt::Key_D,
         &TfmMain::miSelectOriginals},
        {"miClearSelection", "Clear selection", asmClear, Qt::CTRL | Qt::SHIFT | Qt::Key_A, &TfmMain::miClearSelection},
        {"miReverseSelection", "Reverse selection", asmReverse, Qt::CTRL | Qt::Key_I, &TfmMain::miReverseSelection},
        {"miSelectHiRes", "Select high resolution images", asmHiRes, Qt::ALT | Qt::Key_1, &TfmMain::miSelectHiRes, true},
        {"miSelectLowRes", "Select low resolution images", asmLoRes, Qt::ALT | Qt::Key_2, &TfmMain::miSelectLowRes},
        {"miSelectLargest", "Select the largest file size", asmLargest, Qt::ALT | Qt::Key_3, &TfmMain::miSelectLargest},
        {"miSelectSmallest", "Select the smallest file size", asmSmallest, Qt::ALT | Qt::Key_4, &TfmMain::miSelectSmallest},
        {"miSelectAllButOldest", "Select all but oldest", asmKeepOldest, Qt::ALT | Qt::Key_5,
         &TfmMain::miSelectAllButOldest},
        {"miSelectAllButNewest", "Select all but newest", asmKeepNewest, Qt::ALT | Qt::Key_6,
         &TfmMain::miSelectAllButNewest},
        {"miSelectWithTags", "Select images with tags", asmWithTags, Qt::ALT | Qt::Key_7, &TfmMain::miSelectWithTags},
        {"miSelectWithoutTags", "Select images without tags", asmWithoutTags, Qt::ALT | Qt::Key_8,
         &TfmMain::miSelectWithoutTags},
        {"miSelectOriginalNames", "Select files with original names", asmOriginalName, Qt::ALT | Qt::Key_9,
         &TfmMain::miSelectOriginalNames},
    };
    // ConnectCommands connects every item here except separators to AutoSelect, so each one must
    // carry a rule.
    miSelect = AddMenu(MainMenu, "miSelect", QStringLiteral("Select"));
    for (const TSelectItem &item : kSelectItems) {
        // True in the miSelectHiRes row, so the line falls between "Reverse selection" and "Select
        // high resolution images".
        if (item.SeparatorBefore)
            miSelSeparator = Named(miSelect->addSeparator(), "miSelSeparator");
        QAction *action = AddAction(miSelect, item.Name, QString::fromLatin1(item.Caption));
        // Stored as the enum type and not through ATag, which holds an int: the readers ask for a
        // TAutoSelectMode.
        action->setData(QVariant::fromValue(item.Rule));
        action->setShortcut(item.Key);
        // Writes through the pointer to member: the miSelectHiRes row sets this->miSelectHiRes. A
        // row without one still gives a working item, reachable through the menu.
        if (item.Member)
            this->*item.Member = action;
    }

    miExport = AddMenu(MainMenu, "miExport", QStringLiteral("Export"));
    miExportAllTxt = AddAction(miExport, "miExportAllTxt", QStringLiteral("Export to TXT"), 0);
    miExportAllCsv = AddAction(miExport, "miExportAllCsv", QStringLiteral("Export to CSV"), 1);
    miExportAllHtml = AddAction(miExport, "miExportAllHtml", QStringLiteral("Export to HTML"), 2);
    miExportAllXls = AddAction(miExport, "miExportAllXls", QStringLiteral("Export to XLS"), 3);
    miExportAllXlsx = AddAction(miExport, "miExportAllXlsx", QStringLiteral("Export to XLSX"), 4);
    miExport->addSeparator();
    // Has no tag. Its unset data would read as 0 when taken as a number, the same as Export to
    // TXT, so the item has to be told apart by its pointer.
    miSaveScan = AddAction(miExport, "miSaveScan", QStringLiteral("Save scan"));

    miClear = AddMenu(MainMenu, "miClear", QStringLiteral("Clear"));
    // Unlike the Select items, the two in this menu are connected one by one in ConnectCommands; a
    // further item needs its own connection there.
    miRemoveSelected = AddAction(miClear, "miRemoveSelected", QStringLiteral("Remove selected from the results list"));
    miRemoveResolved = AddAction(miClear, "miRemoveResolved", QStringLiteral("Remove resolved from the results list"));

    miHelp = AddMenu(MainMenu, "miHelp", QStringLiteral("Help"));
    miHelpGuide = AddAction(miHelp, "miHelpGuide", QStringLiteral("User guide"));
    miHelpUpdate = AddAction(miHelp, "miHelpUpdate", QStringLiteral("Update"));
    miHelpAbout = AddAction(miHelp, "miHelpAbout", QStringLiteral("About"));

    // Not on the bar: btnScanMode opens it. The window is its parent and so deletes it.
    pmScanMode = Named(new QMenu(this), "pmScanMode", QStringLiteral("Scan mode"));
    AddAction(pmScanMode, "miStandardScan", QStringLiteral("Standard scan"), smStandard);
    AddAction(pmScanMode, "miMobileScan", QStringLiteral("Mobile KeenSift"), smMobile);
    AddAction(pmScanMode, "miFolderComparison", QStringLiteral("Folder Comparison"), smFolderComparison);
    AddAction(pmScanMode, "miPicasaScan", QStringLiteral("Picasa scan"), smPicasa);
    AddAction(pmScanMode, "miPhotosScan", QStringLiteral("Mac Photos scan"), smPhotos);
    AddAction(pmScanMode, "miLightroomClassic", QStringLiteral("Lightroom Classic"), smLightroomClassic);
    AddAction(pmScanMode, "miPaintShopPro", QStringLiteral("PaintShop Pro"), smPaintShopPro);
    AddAction(pmScanMode, "miFragmentSearch", QStringLiteral("Fragment Search"), smFragmentSearch);
    // Checkable but in no action group, so checking one mode does not make Qt uncheck another.
    for (QAction *a : pmScanMode->actions())
        a->setCheckable(true);

    // btnLinkClick runs this popup and compares the chosen action with the two pointers below, so
    // the items need no data.
    pmLink = Named(new QMenu(this), "pmLink", QStringLiteral("Link kind"));
    miSymLink = AddAction(pmLink, "miSymLink", QStringLiteral("Symbolic link"));
    miHardLink = AddAction(pmLink, "miHardLink", QStringLiteral("NTFS hard link"));
}

// Lays out the toolbar: the import button at one end, the result actions and the general buttons
// at the other. The buttons get no behaviour here; CreateCommands later ties the result buttons to
// their actions, so it must run after this.
void TfmMain::CreateToolbar(QWidget *AParent)
{
    ltToolbar = Named(new QWidget(AParent), "ltToolbar", QStringLiteral("Toolbar"));
    auto *row = HBox(ltToolbar, 8, 6);
    txtImportScan = Named(new QPushButton(QStringLiteral("Import scan"), ltToolbar), "txtImportScan",
                          QStringLiteral("Import scan"));
    txtImportScan->setFlat(true);
    txtImportScan->setCursor(Qt::PointingHandCursor);
    row->addWidget(txtImportScan);
    // Takes up the spare width and so pushes everything added after it to the far end.
    row->addStretch(1);

    // A container of its own, so that UpdateCommandStates can disable the result buttons together
    // while a run is pending, and so that the command keys work while the focus is on one of them.
    ltManageDups = Named(new QWidget(ltToolbar), "ltManageDups", QStringLiteral("Result actions"));
    auto *actions = HBox(ltManageDups, 0, 2);
    btnUndo = ToolButton(ltManageDups, "btnUndo", QStringLiteral("Undo"));
    btnDelete = ToolButton(ltManageDups, "btnDelete", QStringLiteral("Delete"));
    btnLink = ToolButton(ltManageDups, "btnLink", QStringLiteral("Link"));
    btnMove = ToolButton(ltManageDups, "btnMove", QStringLiteral("Move"));
    btnSearch = ToolButton(ltManageDups, "btnSearch", QStringLiteral("Search"));
    for (QToolButton *b : {btnUndo, btnDelete, btnLink, btnMove, btnSearch})
        actions->addWidget(b);
    // Nothing can be undone at the start. Once CreateCommands has run, the button follows
    // FUndoCommand, which is enabled only while FUndoAvailable is set.
    btnUndo->setEnabled(false);
    row->addWidget(ltManageDups);

    btnScanMode = ToolButton(ltToolbar, "btnScanMode", QStringLiteral("Scan Mode"));
    // A press opens the menu at once, with no separate click action.
    btnScanMode->setPopupMode(QToolButton::InstantPopup);
    btnScanMode->setMenu(pmScanMode);
    row->addWidget(btnScanMode);
    btnSettings = ToolButton(ltToolbar, "btnSettings", QStringLiteral("Settings"));
    row->addWidget(btnSettings);
}

void TfmMain::CreateStatusPanel(QWidget *AParent)
{
    rcStatusPanel = Named(new QFrame(AParent), "rcStatusPanel", QStringLiteral("Status"));
    auto *row = HBox(rcStatusPanel, 8, 12);
    txtTimer = InfoLabel(rcStatusPanel, "txtTimer", QStringLiteral("00:00:00"), QStringLiteral("Elapsed time"));
    txtStatus = InfoLabel(rcStatusPanel, "txtStatus", QStringLiteral("Ready"), QStringLiteral("Status"));
    txtStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The text's own width is ignored, so a long status line cannot force the window wider; the
    // stretch factor below gives the label whatever room is left.
    txtStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(txtTimer);
    row->addWidget(txtStatus, 1);
}

// Creates the three step pages. CreateCommands and SetTabOrder both use them, so they have to run
// after this.
void TfmMain::CreateSteps(QWidget *AParent)
{
    tcMain = Named(new QTabWidget(AParent), "tcMain", QStringLiteral("Steps"));
    // The code switches steps; the user moves through the wizard's buttons.
    // Without its tab bar the control takes no focus (it would pass it to
    // the hidden bar and hold the Tab key there).
    tcMain->tabBar()->hide();
    tcMain->setFocusPolicy(Qt::NoFocus);
    tcMain->setDocumentMode(true);
    // The pages are made without a parent; addTab gives them one, and with it an owner. The order
    // fixes the indexes: 0 for setup, 1 for progress, 2 for results. The captions stay unseen
    // because the tab bar is hidden.
    tcMain->addTab(FSetupPage = new TSetupPage, QStringLiteral("1"));
    tcMain->addTab(FProgressPage = new TProgressPage, QStringLiteral("2"));
    tcMain->addTab(FResultsPage = new TResultsPage, QStringLiteral("3"));
    ConnectSetupControls();
}

// Joins the toolbar and the pages into one chain for the Tab key. All the widgets must exist by
// now, and a button added to the toolbar also needs its place in this list.
void TfmMain::SetTabOrder()
{
    // The toolbar, then each step's own order.
    QList<QWidget *> order{txtImportScan, btnUndo, btnDelete, btnLink, btnMove, btnSearch, btnScanMode, btnSettings};
    order << FSetupPage->TabOrder();
    order << FProgressPage->TabOrder();
    order << FResultsPage->TabOrder();
    // Links neighbours pairwise, from the front: first txtImportScan to btnUndo, then btnUndo to
    // btnDelete. The order matters, since each call places its second widget after its first. A
    // page that returns an empty list is simply passed over.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// Only sets the timers up; none of them runs until it is started elsewhere.
void TfmMain::CreateTimers()
{
    auto timer = [this](const char *AName, int AInterval, bool ASingleShot) {
        auto *t = Named(new QTimer(this), AName);
        t->setInterval(AInterval);
        t->setSingleShot(ASingleShot);
        return t;
    };
    // Single shot: fires once, a second after being started, while the two below repeat until
    // stopped.
    CheckUpdateTimer = timer("CheckUpdateTimer", 1000, true);
    // Ten ticks a second, so whatever is connected to it should stay cheap.
    StatusTimer = timer("StatusTimer", 100, false);
    ThemeTimer = timer("ThemeTimer", 1000, false);

}
