// The window's commands as actions: the result actions behind the toolbar's
// buttons and the filter bar, beside the items of the menus; their keys; and
// the one place that decides when they may run.
//
// The keys act only while the keyboard is in the results (step 3's page or
// the toolbar's result buttons), not anywhere in the window: Delete keeps its
// meaning in step 1's folder lists, and step 2 takes no command at all. The
// menus show every key beside its item. FormKeyDown still takes the keys of
// step 3 that are no command's (Space, Ctrl+L / Ctrl+S) and Delete with a
// modifier or from outside the results.
#include "ui/MainForm.h"

#include "engine/uScanEngine.h"
#include "ui/uResultsPage.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

// A scan in any state but finished or idle owns the result lists.
bool IsScanBusy(TScannerStatus AStatus) { return AStatus != ssIdle && AStatus != ssFinished; }

} // namespace

void TfmMain::CreateCommands()
{
    const auto command = [this](const char *AName, const QString &AText, QToolButton *AButton,
                                const QKeySequence &AKey = {}) {
        auto *action = new QAction(AText, this);
        action->setObjectName(QString::fromLatin1(AName));
        action->setShortcut(AKey);
        // The button is one way to the command: a click triggers it, and it
        // is enabled exactly while the command is.
        if (AButton) {
            connect(AButton, &QToolButton::clicked, action, &QAction::trigger);
            connect(action, &QAction::enabledChanged, AButton, &QWidget::setEnabled);
        }
        return action;
    };
    FDeleteCommand = command("acDelete", QStringLiteral("Delete"), btnDelete, QKeySequence(Qt::Key_Delete));
    FMoveCommand = command("acMove", QStringLiteral("Move"), btnMove);
    FLinkCommand = command("acLink", QStringLiteral("Link"), btnLink);
    FUndoCommand = command("acUndo", QStringLiteral("Undo"), btnUndo, QKeySequence::Undo);
    FSearchCommand = command("acSearch", QStringLiteral("Search"), btnSearch, QKeySequence::Find);
    FFilterCloseCommand = command("acFilterClose", QStringLiteral("Remove filter"), nullptr);
    // The filter bar's pictures: its edit picture opens the search too.
    FResultsPage->BindFilterCommands(FSearchCommand, FFilterCloseCommand);

    for (QAction *action : Commands()) {
        if (action->shortcut().isEmpty())
            continue;
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Shown also where a menu opens on its own (not from the bar).
        action->setShortcutVisibleInContextMenu(true);
        FResultsPage->addAction(action);
        ltManageDups->addAction(action);
    }
    UpdateCommandStates();
}

void TfmMain::ConnectCommands()
{
    // Queued: each may open a modal dialog, and a press from a screen
    // reader must return before the dialog is answered (see uAccessible.h).
    const auto queued = Qt::QueuedConnection;
    connect(FDeleteCommand, &QAction::triggered, this, [this] { btnDeleteClick(); }, queued);
    connect(FMoveCommand, &QAction::triggered, this, [this] { btnMoveClick(); }, queued);
    connect(FLinkCommand, &QAction::triggered, this, [this] { btnLinkClick(); }, queued);
    connect(FUndoCommand, &QAction::triggered, this, [this] { btnUndoClick(); }, queued);
    connect(FSearchCommand, &QAction::triggered, this, [this] { btnSearchClick(); }, queued);
    connect(FFilterCloseCommand, &QAction::triggered, this, [this] { imgFilterCloseClick(); });
    for (QAction *item : miSelect->actions())
        if (!item->isSeparator())
            connect(item, &QAction::triggered, this, [this, item] { AutoSelect(item); });
    connect(miRemoveSelected, &QAction::triggered, this, [this] { miRemoveSelectedClick(); }, queued);
    connect(miRemoveResolved, &QAction::triggered, this, [this] { miRemoveResolvedClick(); }, queued);
}

QList<QAction *> TfmMain::Commands() const
{
    QList<QAction *> commands{FDeleteCommand, FMoveCommand,   FLinkCommand,
                              FUndoCommand,   FSearchCommand, FFilterCloseCommand};
    for (QMenu *menu : {miView, miSelect, miExport, miClear, pmLink})
        for (QAction *item : menu->actions())
            if (!item->isSeparator())
                commands << item;
    return commands;
}

bool TfmMain::CommandsAllowed() const { return !FRunPending && !IsScanBusy(ScanEngine().Status()); }

bool TfmMain::ResultActionsAllowed() const { return CommandsAllowed() && !ScanEngine().IsOperationRunning(); }

void TfmMain::UpdateCommandStates()
{
    const bool allowed = CommandsAllowed();
    for (QAction *command : Commands())
        command->setEnabled(allowed && (command != FUndoCommand || FUndoAvailable));
    // The menu bar takes no clicks at all meanwhile (File and Help
    // included). The results step dims as a whole while a file operation
    // runs; during a scan the step is not shown, and what it shows besides
    // the commands (the preview's Show) stays usable.
    MainMenu->setEnabled(allowed);
    ltManageDups->setEnabled(!FRunPending);
    FResultsPage->SetViewsEnabled(!FRunPending);
}
