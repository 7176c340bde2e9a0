#include "ui/uEngineUiHooks.h"

#include "engine/uScanEngine.h"
#include "foundation/Common.AppLog.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"

namespace {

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
    ScanEngine().SetTrashQuestionHandler(ConfirmDeleteWithoutTrash);
    AppDialogEnvironment().UseDarkTheme = [] { return AppSettings().UseDarkTheme(); };
    AppDialogEnvironment().LogFileName = [] { return AppLog().LogFileName(); };
}
