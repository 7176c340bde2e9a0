// Step 3: the actions on the checked results (delete, move, link, undo,
// search and filter, automatic selection, removal from the list) and the
// selection line of the status panel.
//
// Every command leaves the selection as it found it unless the engine takes
// the run: a file the command checked for itself (nothing was checked) is
// unchecked again when the user cancels or the engine refuses. A refusal is
// always shown, so the user never confirms a deletion that then silently
// does not happen.
#include "ui/MainForm.h"

#include "dialogs/Delete.h"
#include "dialogs/MoveTo.h"
#include "dialogs/SearchFilterDlg.h"
#include "engine/uScanEngine.h"
#include "engine/uSearchFilter.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCodeUtils.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uControlUtils.h"
#include "foundation/widgets/uTranslationSupport.h"
#include "ui/uEngineBridge.h"
#include "ui/uResultLists.h"
#include "ui/uResultsPage.h"
#include "ui/uTextFormat.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>

#include <algorithm>

namespace {

QString FileNamePart(const QString &APath) { return QFileInfo(APath).fileName(); }

bool HasResolvedFile(const TFileList &AFiles)
{
    return std::any_of(AFiles.begin(), AFiles.end(), [](const IFilePtr &f) { return f->GetResolved(); });
}

bool HasResolvedFile(const TFilePairs &APairs)
{
    return std::any_of(APairs.begin(), APairs.end(),
                       [](const TFilePair &p) { return p.first->GetResolved() || p.second->GetResolved(); });
}

} // namespace

void TfmMain::ConnectActions()
{
    ConnectCommands();
    connect(pmLink, &QMenu::aboutToShow, this, &TfmMain::pmLinkPopup);
    miHardLink->setVisible(IsHardLinkSupported());
}

// --- shared steps --------------------------------------------------------------------

void TfmMain::ShowNothingSelected()
{
    TAppDialog::ShowMsgDialog(mtInformation,
                              Translate("Nothing is selected. Please select at least one item and try again."),
                              {Translate("OK")}, 1, false);
}

bool TfmMain::TakeSelection(TSelectionInfo &AInfo, IFilePtr &AAutoChecked)
{
    TScanEngine &engine = ScanEngine();
    AAutoChecked.reset();
    AInfo = engine.SelectionInfo();
    if (AInfo.SelectedCount == 0) {
        FModeBeforeAutoCheck = FCurrentSelMode;
        AAutoChecked = FResultsPage->CurrentItemFile();
        FResultsPage->CheckCurrentItem(caCheck, Qt::NoModifier);
        AInfo = engine.SelectionInfo();
    }
    if (AInfo.SelectedCount > 0)
        return true;
    ShowNothingSelected();
    UndoAutoCheck(AAutoChecked);
    return false;
}

void TfmMain::UndoAutoCheck(const IFilePtr &AAutoChecked)
{
    if (!AAutoChecked)
        return;
    // The file itself, not whatever item is current by now.
    AAutoChecked->SetIsChecked(false);
    FCurrentSelMode = FModeBeforeAutoCheck;
    RefreshChecks();
}

void TfmMain::RefreshChecks()
{
    ShowSelectionMode();
    FResultsPage->RefreshChecks();
}

bool TfmMain::ConfirmWholeGroups(TSelectionInfo &AInfo, const IFilePtr &AAutoChecked)
{
    if (!AInfo.IsDangerous || AppSettings().DisableProtection())
        return true;
    const int answer = TAppDialog::ShowMsgDialog(
        mtWarning,
        Translate("You have selected ALL items in some duplicate groups. At least ONE item in each group should "
                  "remain unselected - otherwise all photos, including the original, will be deleted.\n\nAre you "
                  "sure you want to continue?"),
        {Translate("Fix selection and continue"), Translate("Continue anyway"), Translate("Cancel")}, 1, false);
    switch (answer) {
    case 1:
        WriteLog(QStringLiteral("User requested automatic fix of selection and proceed"), ltWarning);
        ScanEngine().AutoFixSelection();
        RefreshChecks();
        AInfo = ScanEngine().SelectionInfo();
        // Fixing may leave nothing checked (a group's last unresolved file).
        if (AInfo.SelectedCount > 0)
            return true;
        ShowNothingSelected();
        UndoAutoCheck(AAutoChecked);
        return false;
    case 2:
        WriteLog(QStringLiteral("User confirmed deleting ALL files in some group(s)"), ltWarning);
        return true;
    default:
        // "Cancel", and also Escape and the close box: a question about
        // losing every copy of a photo is never answered by closing it.
        WriteLog(QStringLiteral("User rejected deleting ALL files in some group(s)"), ltWarning);
        UndoAutoCheck(AAutoChecked);
        return false;
    }
}

bool TfmMain::StartedOrShown(const TStartResult &AResult)
{
    if (AResult.Started()) {
        // Until the run's first message arrives the controls would still
        // take a second command.
        FRunPending = true;
        UpdateCommandStates();
        return true;
    }
    if (!AResult.Reason.isEmpty())
        TAppDialog::ShowMsgDialog(mtWarning, Translate(AResult.Reason), {Translate("OK")}, 1,
                                  AResult.Refusal == TStartRefusal::srFailed);
    return false;
}

// --- delete, move, link ----------------------------------------------------------------

void TfmMain::btnDeleteClick()
{
    if (!ResultActionsAllowed())
        return;
    TSelectionInfo info;
    IFilePtr autoChecked;
    if (!TakeSelection(info, autoChecked) || !ConfirmWholeGroups(info, autoChecked))
        return;
    // The confirmation dims the window itself while it is shown (a
    // remembered choice shows nothing and must not flash the window).
    const TConfirmDeleteResult answer = TfmDeleteSelected::ConfirmDelete(
        info.SelectedCount, info.SelectedCount == 1 ? FileNamePart(info.FileName) : QString());
    if ((answer == cdrRecycle || answer == cdrDelete) &&
        StartedOrShown(ScanEngine().DeleteSelected(answer == cdrDelete)))
        return;
    UndoAutoCheck(autoChecked);
}

void TfmMain::btnMoveClick()
{
    if (!ResultActionsAllowed())
        return;
    TSelectionInfo info;
    IFilePtr autoChecked;
    if (!TakeSelection(info, autoChecked))
        return;
    const QString folder = TfmMoveTo::GetDestinationFolder(info);
    if (!folder.isEmpty() && StartedOrShown(ScanEngine().MoveSelected(folder)))
        return;
    UndoAutoCheck(autoChecked);
}

void TfmMain::RefuseLinkOfOriginals()
{
    TAppDialog::ShowMsgDialog(mtWarning,
                              Translate("You have selected original items in some duplicate groups. An original "
                                        "item in each group must remain unselected - it will be referenced by the "
                                        "links being created."),
                              {Translate("Cancel")}, 1, false);
}

void TfmMain::btnLinkClick()
{
    if (!ResultActionsAllowed())
        return;
    if (ScanEngine().SelectionInfo().IsAnyOriginalSelected) {
        RefuseLinkOfOriginals();
        return;
    }
    if (IsHardLinkSupported()) {
        // Below the button, for the time of the popup. The kind chosen is
        // acted on once the popup has closed: choosing it (also from a
        // screen reader) returns before the question is asked.
        if (QAction *kind = pmLink->exec(btnLink->mapToGlobal(QPoint(0, btnLink->height())));
            kind == miSymLink || kind == miHardLink)
            ReplaceWithLink(kind);
        return;
    }
    ReplaceWithLink(miSymLink);
}

void TfmMain::pmLinkPopup()
{
    TranslateMenuItems(pmLink);
    miHardLink->setVisible(IsHardLinkSupported());
}

void TfmMain::ReplaceWithLink(QAction *ASender)
{
    if (!ResultActionsAllowed())
        return;
    const bool hard = ASender == miHardLink;
    TSelectionInfo info;
    IFilePtr autoChecked;
    if (!TakeSelection(info, autoChecked))
        return;
    // The current item checked for the command may be an original itself.
    if (info.IsAnyOriginalSelected) {
        RefuseLinkOfOriginals();
        UndoAutoCheck(autoChecked);
        return;
    }
    QString question;
    if (info.SelectedCount == 1)
        question = FillPlaceholders(Translate(hard ? QStringLiteral("Replace file %s with NTFS hard link to the original")
                                                   : QStringLiteral("Replace file %s with a symbolic link to the original")) +
                                        QLatin1Char('?'),
                                    {FileNamePart(info.FileName)});
    else
        question = FillPlaceholders(Translate(hard ? QStringLiteral("Replace %d items with NTFS hard link to the original")
                                                   : QStringLiteral("Replace %d items with a symbolic link to the original")) +
                                        QLatin1Char('?'),
                                    {QString::number(info.SelectedCount)});
    const int answer = TAppDialog::ShowMsgDialog(mtConfirmation, question, {Translate("OK"), Translate("Cancel")}, 1, false);
    if (answer == 1 && StartedOrShown(ScanEngine().LinkSelected(hard ? ltNtfsHard : ltSymbolic)))
        return;
    UndoAutoCheck(autoChecked);
}

// --- undo --------------------------------------------------------------------------------

void TfmMain::btnUndoClick()
{
    if (!ResultActionsAllowed())
        return;
    const QString description = ScanEngine().LastActionDescription();
    if (description.isEmpty())
        return;
    const QString text =
        Translate("Are you sure you want to UNDO the following action?") + QStringLiteral("\n \u25CF ") + description;
    if (TAppDialog::ShowMsgDialog(mtConfirmation, text, {Translate("Yes"), Translate("Cancel")}, 2, false) == 1)
        StartedOrShown(ScanEngine().UndoLastAction());
}

// --- the selection line ------------------------------------------------------------

void TfmMain::ShowSelectionMode()
{
    QString rule = Translate(QStringLiteral("Custom"));
    if (FCurrentSelMode != asmCustom)
        for (QAction *item : miSelect->actions())
            if (!item->isSeparator() && item->data().value<TAutoSelectMode>() == FCurrentSelMode)
                rule = item->text();
    const TSelectionInfo info = ScanEngine().SelectionInfo();
    txtStatus->setText(Translate(QStringLiteral("Current selection mode")) + QStringLiteral(": ") + rule +
                       QStringLiteral(" (") +
                       FillPlaceholders(Translate(QStringLiteral("%d items / %s selected")),
                                        {QString::number(info.SelectedCount), FormatFileSize(info.SelectedSize)}) +
                       QLatin1Char(')'));
}

// --- selection rules and removal -------------------------------------------------------

void TfmMain::AutoSelect(QAction *ASender)
{
    if (!ASender || !ResultActionsAllowed())
        return;
    const TAppSettings &settings = AppSettings();
    ScanEngine().AutoSelect(ASender->data().value<TAutoSelectMode>(), settings.SafeSelection(),
                            settings.CumulativeSelection());
    FResultsPage->RefreshChecks();
}

void TfmMain::miRemoveSelectedClick()
{
    if (!ResultActionsAllowed())
        return;
    if (ScanEngine().SelectionInfo().SelectedCount > 0)
        StartedOrShown(ScanEngine().RemoveSelected());
    else
        ShowNothingSelected();
}

void TfmMain::miRemoveResolvedClick()
{
    if (!ResultActionsAllowed())
        return;
    TScanEngine &engine = ScanEngine();
    const TResultLists &lists = *FResultsPage->Lists();
    bool found = false;
    switch (CurrentView()) {
    case cvGrid:
        found = HasResolvedFile(lists.Pairs());
        break;
    case cvTree:
        found = HasResolvedFile(lists.Tree());
        break;
    case cvMulti:
    case cvTheatre:
        found = HasResolvedFile(lists.MultiView());
        break;
    case cvUnknown:
        break;
    }
    if (found)
        StartedOrShown(engine.RemoveResolved());
    else
        TAppDialog::ShowMsgDialog(mtInformation,
                                  Translate("There are no resolved items, so there is nothing to remove from the "
                                            "results list."),
                                  {Translate("OK")}, 1, false);
}

// --- search and filter -----------------------------------------------------------------

void TfmMain::btnSearchClick()
{
    if (!ResultActionsAllowed())
        return;
    // The search steps select rows behind the dialog: the window stays
    // undimmed so the user sees them.
    SetDisableFade(true);
    const auto restoreFade = qScopeGuard([this] { SetDisableFade(false); });
    // The search goes on after the current item of the view in front.
    const int current = FResultsPage->CurrentRow();
    const TSearchFilterDialogResult answer = ShowSearchFilterDialog(
        [this](int &AStartFrom) { return FResultsPage->FindNextMatch(AStartFrom); }, std::max(current, -1) + 1);
    if (answer != sfFilter)
        return;
    ScanEngine().SetFilterActive(true);
    FResultsPage->ShowFilterBar(true);
}

void TfmMain::imgFilterCloseClick()
{
    if (!ResultActionsAllowed())
        return;
    ScanEngine().SetFilterActive(false);
    FResultsPage->ShowFilterBar(false);
}
