#include "ui/uEngineUiHooks.h"

#include "engine/scanners/uLibraryDialogs.h"
#include "engine/scanners/uScanners.Standard.h"
#include "engine/uScanEngine.h"
#include "foundation/Common.AppLog.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/Common.PlatformUtils.Dialogs.h"
#include "foundation/widgets/uAppDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

QStringList ChooseFolders(const QString &ACaption, bool AMultiSelect)
{
    QStringList folders;
    if (!SelectDirectories(Translate(ACaption), QString(), &folders, AMultiSelect))
        return {};
    return folders;
}

QString ChooseLibrary(const TLibraryDialogRequest &ARequest)
{
    if (ARequest.ChooseFolder)
        return QFileDialog::getExistingDirectory(nullptr, QString(), ARequest.InitialFolder);
    const QString start = ARequest.ProposedFile.isEmpty() ? ARequest.InitialFolder : ARequest.ProposedFile;
    return QFileDialog::getOpenFileName(nullptr, QString(), start, ToFileDialogFilter(ARequest.Filter));
}

bool ConfirmLowThreshold(const QString &AText)
{
    const QStringList buttons = {Translate(QStringLiteral("Continue")), Translate(QStringLiteral("Cancel"))};
    return TAppDialog::ShowMsgDialog(mtConfirmation, Translate(AText), buttons, 2, false) == 1;
}

// Losing files for good is never the default: Escape, the close box and
// Enter all keep them.
bool ConfirmDeleteWithoutTrash(const QString &AText)
{
    const QStringList buttons = {Translate(QStringLiteral("Yes")), Translate(QStringLiteral("No"))};
    return TAppDialog::ShowMsgDialog(mtWarning, AText, buttons, 2, true) == 1;
}

} // namespace

void InstallEngineUiHooks()
{
    SetFolderDialogHook(ChooseFolders);
    SetLibraryDialogHook(ChooseLibrary);
    SetLibraryWarningHook([](const QString &AText) {
        TAppDialog::ShowMsgDialog(mtWarning, Translate(AText), {Translate(QStringLiteral("OK"))}, 1, false);
    });
    ScanEngine().SetConfirmHandler(ConfirmLowThreshold);
    ScanEngine().SetTrashQuestionHandler(ConfirmDeleteWithoutTrash);
    AppDialogEnvironment().UseDarkTheme = [] { return AppSettings().UseDarkTheme(); };
    AppDialogEnvironment().LogFileName = [] { return AppLog().LogFileName(); };
}
