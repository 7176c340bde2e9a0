/*
 * Turns a scanner's folder choice into the paths to add. AskForFolders calls the stored hook, by
 * default ShowFolderDialog, which picks the dialog by kind. Plain folders then return directly,
 * while a library path first goes through the caller's check.
 */
#include "dialogs/uFolderChoice.h"

#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/Common.PlatformUtils.Dialogs.h"
#include "foundation/widgets/uAppDialog.h"

#include <QFileDialog>

namespace {

QStringList ShowFolderDialog(const TFolderChoice &AChoice)
{
    switch (AChoice.Kind) {
    case TFolderChoice::Folders: {
        QStringList folders;
        if (!SelectDirectories(Translate(AChoice.Caption), QString(), &folders, AChoice.MultiSelect))
            return {};
        return folders;
    }
    case TFolderChoice::LibraryFolder: {
        const QString folder = QFileDialog::getExistingDirectory(nullptr, QString(), AChoice.InitialFolder);
        return folder.isEmpty() ? QStringList() : QStringList{folder};
    }
    case TFolderChoice::LibraryFile: {
        const QString start = AChoice.ProposedFile.isEmpty() ? AChoice.InitialFolder : AChoice.ProposedFile;
        const QString file =
            QFileDialog::getOpenFileName(nullptr, QString(), start, ToFileDialogFilter(AChoice.Filter));
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
    }
    return {};
}

} // namespace

TFolderDialogHook &FolderDialogHook()
{
    // Returned by reference, so assigning to it replaces the dialog for later calls.
    static TFolderDialogHook hook = ShowFolderDialog;
    return hook;
}

QStringList AskForFolders(const TFolderChoice &AChoice, const TLibraryCheck &ACheck)
{
    const QStringList chosen = FolderDialogHook()(AChoice);
    // Holds for a replaced hook too: {A, B} without MultiSelect gives {A}, and mid accepts an
    // empty list.
    if (AChoice.Kind == TFolderChoice::Folders)
        return AChoice.MultiSelect ? chosen : chosen.mid(0, 1);
    // A library without a check is dropped; the empty test also protects first() below.
    if (chosen.isEmpty() || !ACheck)
        return {};
    const TLibraryAnswer answer = ACheck(chosen.first());
    if (!answer.Warning.isEmpty())
        TAppDialog::ShowMsgDialog(mtWarning, answer.Warning, {Translate(QStringLiteral("OK"))}, 1, false);
    // The answer's path counts, not the chosen one; a warning alone refuses nothing.
    return answer.Path.isEmpty() ? QStringList() : QStringList{answer.Path};
}
