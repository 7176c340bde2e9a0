/*
 * Picks one guide and hands it to the desktop. The order of preference lives in UserGuideTarget
 * alone, which returns a single string holding a local path, a web address or nothing;
 * BundledUserGuide supplies the local candidates and yields a path only when the file exists.
 */
#include "dialogs/uUserGuide.h"

#include "foundation/Common.AppRuntime.h"
#include "foundation/uAppSettings.h"
#include "foundation/uPlatformUtils.h"
#include "foundation/uProductInfo.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"

#include <QFileInfo>

namespace {
const QString FallbackLanguage = QStringLiteral("en");
}

QString BundledUserGuide(const QString &ALanguage)
{
    // A language code names a folder: nothing that could leave Help/.
    if (ALanguage.isEmpty() || ALanguage.contains(QLatin1Char('/')) || ALanguage.startsWith(QLatin1Char('.')))
        return {};
    const QString path = GetHelpPath() + ALanguage + QStringLiteral("/Quillfen.pdf");
    return QFileInfo(path).isFile() ? path : QString();
}

QString UserGuideTarget(const QString &ALanguage, const QString &AOnlineManual)
{
    if (const QString local = BundledUserGuide(ALanguage); !local.isEmpty())
        return local;
    if (!AOnlineManual.isEmpty())
        return AOnlineManual;
    return BundledUserGuide(FallbackLanguage);
}

bool ShowUserGuide()
{
    const QString target = UserGuideTarget(AppSettings().CurrentLanguage(), GetUserManualUrl());
    const bool local = !target.isEmpty() && QFileInfo(target).isAbsolute();
    if (!target.isEmpty() && (local ? OpenDocument(target) : OpenURL(target)))
        return true;
    TAppDialog::ShowMsgDialog(mtWarning, Translate(QStringLiteral("The user guide could not be opened.")),
                              {Translate(QStringLiteral("OK"))}, 1, false);
    return false;
}
