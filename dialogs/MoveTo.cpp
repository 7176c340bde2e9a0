/*
 * Runs the modal question for a destination folder and carries values between its controls and the
 * current scanner's settings. The static entry point builds the dialog, titles it, runs it and
 * reads the folder only after a Continue result. Building loads the settings into the controls;
 * the folder check sits in done(), so a refused folder keeps the dialog open. The destructor
 * writes the keep-structure choice back, while the folder is stored only by an explicit
 * RememberFolder call.
 */
#include "dialogs/MoveTo.h"

#include "dialogs/uFolderChoice.h"
#include "engine/uScanSettings.h"
#include "engine/uScanner.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int DialogWidth = 581;
constexpr int DialogHeight = 180;

// The rules match widgets by object name, so the selectors must stay equal to the setObjectName
// texts in FormCreate; a mismatch silently drops the style.
const char *const LightStyle = R"(
#rMoveDups { background: transparent; border: none; }
)";

const char *const DarkStyle = R"(
#txtPrompt, #lbInfo { color: #DFDFDF; }
#chkKeepFolderStruct { color: #FFFFFF; }
#rMoveDups { background: transparent; border: none; }
)";

void Warn(const char *AText)
{
    TAppDialog::ShowMsgDialog(mtWarning, Translate(AText), {QStringLiteral("OK")}, 1, false);
}

} // namespace

QString TfmMoveTo::GetDestinationFolder(const TSelectionInfo &ASelectionInfo)
{
    QString result;
    TfmMoveTo dialog;
    dialog.SetTitleFor(ASelectionInfo);
    const TFadeScope fade;
    // The folder has passed FolderAccepted by now, because done() lets mrContinue through only
    // then. Both calls below need the edit line, so they run while the dialog is in scope.
    if (dialog.ExecCentred() == mrContinue) {
        result = dialog.Folder();
        dialog.RememberFolder();
    }
    return result;
}

TfmMoveTo::TfmMoveTo(QWidget *AParent)
    : TCaptionDialog(QStringLiteral("fmMoveTo"), QSize(DialogWidth, DialogHeight), AParent)
{
    FormCreate();
}

TfmMoveTo::~TfmMoveTo() { FormDestroy(); }

void TfmMoveTo::FormCreate()
{
    // The title line until SetTitleFor names the files.
    SetCaption(Translate("Move to folder ..."));
    // May be null: FFeatures then keeps its default, and each later use of FScanner tests it
    // first.
    FScanner = CurrentScannerOrNull();
    if (FScanner)
        FFeatures = FScanner->GetFeatures();

    QWidget *body = Body();
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    txtPrompt = new QLabel(Translate("Please select destination folder:"), body);
    txtPrompt->setObjectName(QStringLiteral("txtPrompt"));
    column->addWidget(txtPrompt);

    rMoveDups = new QFrame(body);
    rMoveDups->setObjectName(QStringLiteral("rMoveDups"));
    auto *folderRow = new QHBoxLayout(rMoveDups);
    folderRow->setContentsMargins(0, 0, 0, 0);
    edMoveDups = new QLineEdit(rMoveDups);
    edMoveDups->setObjectName(QStringLiteral("edMoveDups"));
    edMoveDups->setAccessibleName(Translate("Destination folder"));
    txtPrompt->setBuddy(edMoveDups);
    sbSelectFolder = NewDialogButton(rMoveDups, "sbSelectFolder", Translate("Browse"));
    // Keeps Browse from becoming the default button when it has the focus, so Enter stays with
    // Continue.
    sbSelectFolder->setAutoDefault(false);
    folderRow->addWidget(edMoveDups, 1);
    folderRow->addWidget(sbSelectFolder);
    column->addWidget(rMoveDups);

    chkKeepFolderStruct = new QCheckBox(Translate("Keep folder structure"), body);
    chkKeepFolderStruct->setObjectName(QStringLiteral("chkKeepFolderStruct"));
    chkKeepFolderStruct->setAccessibleName(chkKeepFolderStruct->text());
    column->addWidget(chkKeepFolderStruct);

    lbInfo = new QLabel(Translate("Your files will be saved to the folder you've selected above."), body);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setWordWrap(true);
    column->addWidget(lbInfo);
    column->addStretch(1);

    btnCancel = NewDialogButton(body, "btnCancel", Translate("Cancel"));
    btnContinue = NewDialogButton(body, "btnContinue", Translate("Continue"));
    btnContinue->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnContinue);
    column->addLayout(buttons);

    connect(sbSelectFolder, &QPushButton::clicked, this, &TfmMoveTo::sbSelectFolderClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnContinue, &QPushButton::clicked, this, [this] { done(mrContinue); });

    // Scanners that take no typed path (photo libraries) are given a folder
    // only through their own folder dialog.
    const bool typed = FFeatures.Contains(sfDirectPathInput);
    edMoveDups->setReadOnly(!typed);
    if (typed && FScanner)
        edMoveDups->setText(FScanner->GetScannerSettings().FolderToMoveDups);
    // Loaded even when the box is hidden, because FormDestroy writes its state back regardless;
    // otherwise a scanner without this feature would have its setting reset to false.
    chkKeepFolderStruct->setChecked(FScanner && FScanner->GetScannerSettings().KeepFolderStructure);
    chkKeepFolderStruct->setVisible(FFeatures.Contains(sfKeepFolderStructure));

    SetDialogStyle(QString::fromLatin1(LightStyle), QString::fromLatin1(DarkStyle));
}

void TfmMoveTo::FormDestroy()
{
    // Runs from the destructor body, while the check box still exists; the QWidget base deletes
    // the children later.
    if (FScanner)
        FScanner->GetScannerSettings().KeepFolderStructure = chkKeepFolderStruct->isChecked();
}

void TfmMoveTo::SetTitleFor(const TSelectionInfo &ASelectionInfo)
{
    if (ASelectionInfo.SelectedCount <= 0)
        return;
    const QString name = QFileInfo(ASelectionInfo.FileName).fileName();
    // A path ending in a slash, such as "/a/b/", has no file name, so a single selection like that
    // takes the count form below.
    if (ASelectionInfo.SelectedCount == 1 && !name.isEmpty()) {
        const QString pattern = Translate("Move %s to folder").replace(QLatin1String("%s"), QLatin1String("%1"));
        SetCaption(TitleWithName(pattern, name, CaptionMetrics(), CaptionTextWidth()));
        return;
    }
    SetCaption(Translate("Move") + QLatin1Char(' ') + FileCountText(ASelectionInfo.SelectedCount) +
               QStringLiteral(" ..."));
}

// "~/Pictures" means the home folder's Pictures, as in a shell.
QString TfmMoveTo::Folder() const { return ExpandHomeFolder(edMoveDups->text()); }

void TfmMoveTo::RememberFolder()
{
    // The expanded path is stored, so "~/Pictures" is remembered as the full path.
    if (FScanner && FFeatures.Contains(sfDirectPathInput))
        FScanner->GetScannerSettings().FolderToMoveDups = Folder();
}

void TfmMoveTo::sbSelectFolderClick()
{
    if (!FScanner)
        return;
    const IScannerPtr scanner = FScanner;
    const QStringList chosen = AskForFolders(scanner->FolderChoice(false), [scanner](const QString &APath) {
        return scanner->CheckChosenLibrary(APath);
    });
    // Only the first folder is used; an empty list leaves the line as it was. setText works on a
    // read-only line too.
    if (!chosen.isEmpty())
        edMoveDups->setText(chosen.first());
}

bool TfmMoveTo::FolderAccepted()
{
    // The empty text is tested first, since QDir::isRelativePath also holds for it and would give
    // the other warning. Without a scanner each non-empty folder is refused, so Continue cannot
    // close the dialog.
    const QString folder = Folder();
    if (folder.isEmpty()) {
        Warn("Please select destination folder");
        return false;
    }
    // A relative path would be taken from wherever the program was started,
    // which the user cannot see; it counts as a folder that does not exist.
    if (!FScanner || QDir::isRelativePath(folder) || !FScanner->FolderExists(folder)) {
        Warn("The specified folder does not exist");
        return false;
    }
    return true;
}

void TfmMoveTo::done(int AResult)
{
    // Only mrContinue is checked; other results close at once. Returning without the base call is
    // what keeps the dialog open.
    if (AResult == mrContinue && !FolderAccepted())
        return;
    TCaptionDialog::done(AResult);
}
