// Step 3: the actions on the checked results (delete, move, link, undo,
// search and filter, automatic selection, removal from the list).
#include "ui/MainForm.h"

#include "engine/uScanEngine.h"
#include "foundation/uAppSettings.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

void TfmMain::ConnectActions()
{
    for (QAction *item : miSelect->actions())
        if (!item->isSeparator())
            connect(item, &QAction::triggered, this, [this, item] { AutoSelect(item); });
    // Commands whose dialogs are not part of the window yet stay disabled.
    for (QWidget *button : {static_cast<QWidget *>(btnDelete), static_cast<QWidget *>(btnMove),
                            static_cast<QWidget *>(btnLink), static_cast<QWidget *>(btnSearch)})
        button->setEnabled(false);
    miRemoveSelected->setEnabled(false);
    miRemoveResolved->setEnabled(false);
}

void TfmMain::AutoSelect(QAction *ASender)
{
    if (!ASender)
        return;
    const TAppSettings &settings = AppSettings();
    ScanEngine().AutoSelect(TAutoSelectMode(ASender->data().toInt()), settings.SafeSelection(),
                            settings.CumulativeSelection());
    if (CurrentView() == cvMulti || CurrentView() == cvTheatre)
        UpdateMulti(false);
    else
        UpdateCurrentView();
}

void TfmMain::btnDeleteClick() {}

void TfmMain::btnMoveClick() {}

void TfmMain::btnLinkClick() {}

void TfmMain::btnUndoClick() {}

void TfmMain::btnSearchClick() {}

void TfmMain::miRemoveSelectedClick() {}

void TfmMain::miRemoveResolvedClick() {}

void TfmMain::imgFilterCloseClick() {}
