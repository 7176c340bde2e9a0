// The Ignore list tab: folders and folder masks never scanned. Every change
// is confirmed, and an entry is never listed twice.
#include "dialogs/AppSettingsForm.h"

#include "dialogs/FileMaskEditor.h"
#include "engine/uScanSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"
#include "foundation/widgets/uAppTheme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace SettingsWidgets;

// --- TSortedListBox -----------------------------------------------------------

QStringList TSortedListBox::Entries() const
{
    // Returns a copy of the texts in row order, so a caller can edit the result and hand it to
    // SetEntries without touching the rows meanwhile.
    QStringList entries;
    for (int i = 0; i < count(); ++i)
        entries << item(i)->text();
    return entries;
}

// Replaces the whole content, passing it through a case-sensitive sorted list first so that the
// rows follow that list's order. Existing items are destroyed by clear, so item pointers and the
// selection do not survive this call.
void TSortedListBox::SetEntries(const QStringList &AEntries)
{
    TSortedStringList sorted(Qt::CaseSensitive);
    sorted.Assign(AEntries);
    clear();
    addItems(sorted.Items());
}

// Works on a sorted copy and rebuilds the rows only if the entry was accepted. An empty text, or
// one that the sorted list refuses, returns false and leaves the rows and the selection as they
// were.
bool TSortedListBox::AddEntry(const QString &AEntry)
{
    TSortedStringList sorted(Qt::CaseSensitive);
    sorted.Assign(Entries());
    if (AEntry.isEmpty() || !sorted.Add(AEntry))
        return false;
    SetEntries(sorted.Items());
    // The rebuild dropped the selection, so the row is looked up afterwards. Adding "/b" to "/a"
    // and "/c" puts it in row 1, which becomes the current one.
    setCurrentRow(sorted.IndexOf(AEntry));
    return true;
}

// --- TSettingsIgnoreListPage --------------------------------------------------

TSettingsIgnoreListPage::TSettingsIgnoreListPage(QWidget *AParent) : TSettingsPage(AParent)
{
    setObjectName(QStringLiteral("tsIgnoreList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 10);
    column->setSpacing(8);
    lbIgnoreInfo = Label("lbIgnoreInfo",
                         QStringLiteral("This exclusion list overrides any other options and is intended to prevent "
                                        "Quillfen from performing any operations inside the folders (scan, rename, "
                                        "move or delete files, etc.)"),
                         this);
    lbIgnoreWarning = Label(
        "lbIgnoreWarning",
        QStringLiteral("WARNING: Do NOT modify this list until you are 100% sure you know what you are doing."), this);
    for (QLabel *text : {lbIgnoreInfo, lbIgnoreWarning}) {
        text->setWordWrap(true);
        column->addWidget(text);
    }
    // font() gives the label's present font. A copy is changed and set back, so family and size
    // stay the same and only the weight differs.
    QFont bold = lbIgnoreWarning->font();
    bold.setBold(true);
    lbIgnoreWarning->setFont(bold);

    auto *buttonPanel = Named(new QWidget(this), "pnlIgnoreButtons");
    auto *buttons = new QHBoxLayout(buttonPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    btnAdd = Named(new QPushButton(QStringLiteral("Add"), buttonPanel), "btnAdd");
    btnAddMask = Named(new QPushButton(QStringLiteral("Add mask"), buttonPanel), "btnAddMask");
    btnRemove = Named(new QPushButton(QStringLiteral("Remove"), buttonPanel), "btnRemove");
    btnClear = Named(new QPushButton(QStringLiteral("Clear"), buttonPanel), "btnClear");
    for (QPushButton *b : {btnAdd, btnAddMask, btnRemove, btnClear})
        buttons->addWidget(b);
    buttons->addStretch(1);
    column->addWidget(buttonPanel);
    lbIgnoreList = Named(new TSortedListBox(this), "lbIgnoreList");
    // With one selectable row, btnRemoveClick has to deal with a single entry at a time.
    lbIgnoreList->setSelectionMode(QAbstractItemView::SingleSelection);
    lbIgnoreList->setSpacing(1);
    column->addWidget(lbIgnoreList, 1);

    connect(btnAdd, &QPushButton::clicked, this, &TSettingsIgnoreListPage::btnAddClick);
    connect(btnAddMask, &QPushButton::clicked, this, &TSettingsIgnoreListPage::btnAddMaskClick);
    connect(btnRemove, &QPushButton::clicked, this, &TSettingsIgnoreListPage::btnRemoveClick);
    connect(btnClear, &QPushButton::clicked, this, &TSettingsIgnoreListPage::btnClearClick);
}

QStringList TSettingsIgnoreListPage::Items() const { return lbIgnoreList->Entries(); }

// Each button is as wide as its caption and 30 more.
void TSettingsIgnoreListPage::Retranslate()
{
    // The width is fixed, so it has to be measured again after each change of caption; a longer
    // translation would otherwise be cut off.
    for (QPushButton *b : {btnAdd, btnAddMask, btnRemove, btnClear})
        b->setFixedWidth(QFontMetrics(b->font()).horizontalAdvance(b->text()) + 30);
}

void TSettingsIgnoreListPage::NameControls() { NameInWords({{lbIgnoreList, "Ignore list"}}); }

// Adds the warning colour role to the handling in the base class, which still has to run for the
// rest of the page.
void TSettingsIgnoreListPage::ApplyTheme(bool ADark)
{
    TSettingsPage::ApplyTheme(ADark);
    SetThemeRole(lbIgnoreWarning, TThemeRole::WarningText);
}

// Shows the translated question with a common warning on a second line. Only the result 1 counts
// as consent, so No or any other result makes the caller return before it changes the list.
bool TSettingsIgnoreListPage::ConfirmIgnoreListChange(const QString &AQuestion)
{
    const QString text =
        Translate(AQuestion) + QStringLiteral("\n") +
        Translate(QStringLiteral("WARNING: Do NOT modify this list until you exactly know what are you doing."));
    return TAppDialog::ShowMsgDialog(mtConfirmation, text, {QStringLiteral("Yes"), QStringLiteral("No")}, 2, false) ==
           1;
}

void TSettingsIgnoreListPage::btnAddClick()
{
    QStringList folders;
    // A failed or cancelled selection and an empty one end here, before a question is asked about
    // nothing.
    if (!SettingsFormServices().SelectFolders(Translate(QStringLiteral("Select Folders")), folders) ||
        folders.isEmpty())
        return;
    if (!ConfirmIgnoreListChange(QStringLiteral("Are you sure you want to add the selected folder(s) to the exclusion list?")))
        return;
    // One confirmation covers the whole batch. The result of AddEntry is ignored, so folders
    // already listed are passed over silently while the others are still added.
    for (const QString &folder : folders)
        lbIgnoreList->AddEntry(folder);
}

void TSettingsIgnoreListPage::btnAddMaskClick()
{
    // Reuses the mask editor for folder masks, with its description field and label hidden because
    // the list stores just the mask. Accepting the editor serves as the confirmation here.
    TfmFileMaskEditor editor(this);
    editor.MaskType = mtFolderMask;
    editor.edDescription->hide();
    editor.lDescription->hide();
    editor.SetCaption(Translate(QStringLiteral("Add mask")));
    editor.bOK->setText(Translate(QStringLiteral("Add")));
    // The accessible name is set along with the caption, so that a screen reader announces the
    // same word the button shows.
    editor.bOK->setAccessibleName(editor.bOK->text());
    if (editor.ExecCentred() != QDialog::Accepted)
        return;
    // "\" is an ordinary character of Linux names, so it is kept as typed.
    lbIgnoreList->AddEntry(editor.edMask->text().trimmed());
}

void TSettingsIgnoreListPage::btnRemoveClick()
{
    if (lbIgnoreList->count() == 0)
        return;
    QListWidgetItem *item = lbIgnoreList->currentItem();
    // An item can be current without being selected, for instance after a Ctrl+click deselects it.
    // Both are checked so that a row which is not highlighted is not removed.
    if (!item || !item->isSelected()) {
        TAppDialog::ShowMsgDialog(mtInformation,
                                  Translate(QStringLiteral("No items selected. Please select the folder you want to remove.")),
                                  {QStringLiteral("OK")}, 1, false);
        return;
    }
    // The text is copied before the question and used from then on, because SetEntries destroys
    // the item itself. Removing by value takes out one match.
    const QString entry = item->text();
    if (!ConfirmIgnoreListChange(QStringLiteral("Are you sure you want to remove the selected folder from the exclusion list?")))
        return;
    QStringList entries = lbIgnoreList->Entries();
    entries.removeOne(entry);
    lbIgnoreList->SetEntries(entries);
}

void TSettingsIgnoreListPage::btnClearClick()
{
    // An empty list returns at once, so no confirmation appears when there is nothing to clear.
    if (lbIgnoreList->count() == 0)
        return;
    if (!ConfirmIgnoreListChange(QStringLiteral("Are you sure you want to clear the exclusion list?")))
        return;
    lbIgnoreList->SetEntries({});
}
