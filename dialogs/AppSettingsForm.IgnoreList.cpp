// The ignore-list tab: folders and folder masks never scanned. Every change
// is confirmed, and an entry is never listed twice.
#include "dialogs/AppSettingsForm.h"

#include "dialogs/FileMaskEditor.h"
#include "engine/uScanSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

QStringList TSettingsForm::IgnoreListItems() const
{
    return FIgnoreItems;
}

// Kept in the order and with the duplicate rule of the scan settings' own
// list, so what the window shows is what will be stored.
void TSettingsForm::SetIgnoreList(const QStringList &AItems)
{
    TSortedStringList sorted(Qt::CaseSensitive);
    sorted.Assign(AItems);
    FIgnoreItems = sorted.Items();
    lbIgnoreList->clear();
    lbIgnoreList->addItems(FIgnoreItems);
}

bool TSettingsForm::AddIgnoreItem(const QString &AItem)
{
    TSortedStringList sorted(Qt::CaseSensitive);
    sorted.Assign(FIgnoreItems);
    if (AItem.isEmpty() || !sorted.Add(AItem))
        return false;
    SetIgnoreList(sorted.Items());
    lbIgnoreList->setCurrentRow(int(FIgnoreItems.indexOf(AItem)));
    return true;
}

bool TSettingsForm::ConfirmIgnoreListChange(const QString &AQuestion)
{
    const QString text =
        Translate(AQuestion) + QStringLiteral("\n") +
        Translate(QStringLiteral("WARNING: Do NOT modify this list until you exactly know what are you doing."));
    return TAppDialog::ShowMsgDialog(mtConfirmation, text, {QStringLiteral("Yes"), QStringLiteral("No")}, 2, false) ==
           1;
}

void TSettingsForm::btnAddClick()
{
    QStringList folders;
    if (!SettingsFormServices().SelectFolders(Translate(QStringLiteral("Select Folders")), folders) ||
        folders.isEmpty())
        return;
    if (!ConfirmIgnoreListChange(QStringLiteral("Are you sure you want to add the selected folder(s) to the exclusion list?")))
        return;
    for (const QString &folder : folders)
        AddIgnoreItem(folder);
}

void TSettingsForm::btnAddMaskClick()
{
    TfmFileMaskEditor editor(this);
    editor.MaskType = mtFolderMask;
    editor.edDescription->hide();
    editor.lDescription->hide();
    editor.SetCaption(Translate(QStringLiteral("Add mask")));
    editor.bOK->setText(Translate(QStringLiteral("Add")));
    editor.bOK->setAccessibleName(editor.bOK->text());
    if (editor.ExecCentred() != QDialog::Accepted)
        return;
    // "\" is an ordinary character of Linux names, so it is kept as typed.
    AddIgnoreItem(editor.edMask->text().trimmed());
}

void TSettingsForm::btnRemoveClick()
{
    if (FIgnoreItems.isEmpty())
        return;
    QListWidgetItem *item = lbIgnoreList->currentItem();
    if (!item || !item->isSelected()) {
        TAppDialog::ShowMsgDialog(mtInformation,
                                  Translate(QStringLiteral("No items selected. Please select the folder you want to remove.")),
                                  {QStringLiteral("OK")}, 1, false);
        return;
    }
    const QString entry = item->text();
    if (!ConfirmIgnoreListChange(QStringLiteral("Are you sure you want to remove the selected folder from the exclusion list?")))
        return;
    QStringList items = FIgnoreItems;
    items.removeOne(entry);
    SetIgnoreList(items);
}

void TSettingsForm::btnClearClick()
{
    if (FIgnoreItems.isEmpty())
        return;
    if (!ConfirmIgnoreListChange(QStringLiteral("Are you sure you want to clear the exclusion list?")))
        return;
    SetIgnoreList({});
}
