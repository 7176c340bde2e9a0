#include "app/uStartup.h"

#include "engine/uEngineStartup.h"
#include "engine/uScanEngine.h"
#include "foundation/Common.AppLog.h"
#include "foundation/uAppFonts.h"
#include "foundation/uAppRuntime.h"
#include "foundation/uAppSettings.h"
#include "foundation/uEarlierPlaces.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"
#include "ui/MainForm.h"
#include "ui/uApplication.h"
#include "ui/uEngineUiHooks.h"

#include <QFile>
#include <QStyleFactory>

namespace {

const char kKeepSettingsQuestion[] = "Quillfen has detected settings left over from previous installations of the "
                                     "application. Do you want to keep and use them?";

bool AskKeepOldSettings(const QString &AText)
{
    // No window exists yet: the dialog falls back to the system's box.
    return TAppDialog::ShowMsgDialog(mtConfirmation, AText,
                                     {Translate(QStringLiteral("Yes")), Translate(QStringLiteral("No"))}, 1, false) != 2;
}

// The settings reach the language controller through these links: setting
// the language switches the controller.
void LinkSettingsToLanguages()
{
    TAppSettingsLinks &links = AppSettingsLinks();
    links.GetLanguage = [] { return LanguageController().CurrentLanguage(); };
    links.SetLanguage = [](const QString &ACode) { LanguageController().SetCurrentLanguage(ACode); };
}

void CheckSettingsVersion(const TStartupOptions &AOptions)
{
    TAppSettings &settings = AppSettings();
    settings.DisableNotifications();
    settings.LoadSettings({QStringLiteral("SettingsVersion")});
    settings.RestoreNotifications();
    if (settings.SettingsVersion() == GetAppVersion())
        return;
    const QString text = Translate(QString::fromLatin1(kKeepSettingsQuestion));
    const bool keep = AOptions.KeepOldSettings ? AOptions.KeepOldSettings(text) : AskKeepOldSettings(text);
    if (keep)
        return;
    if (AOptions.DeleteFile)
        AOptions.DeleteFile(settings.FileName());
    else
        QFile::remove(settings.FileName());
    settings.ResetToDefaults(true);
    // Written at once: when the old file could not be deleted, the full load
    // that follows must read the defaults, not the settings the user chose
    // to drop.
    settings.SaveSettings();
}

} // namespace

void StartApplication(const TStartupOptions &AOptions)
{
    InitializeEngine();
    InstallEngineUiHooks();
    LinkSettingsToLanguages();
    // Before anything reads the settings file or opens the log.
    MoveFilesFromEarlierPlaces();
    // The languages folder before the settings exist: creating them sets
    // the current language, which switches the controller.
    LanguageController().SetLanguagesPath(GetLanguagesPath());
    CheckSettingsVersion(AOptions);
    TAppSettings &settings = AppSettings();
    settings.LoadSettings();
    AppLog().Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), settings.LogDirectory(),
                        settings.LoggingMaxDays(), settings.LoggingLevel());
    AddDisplayFont();
    WriteLog(QStringLiteral("Starting application (") + QStringLiteral("normal") + QLatin1Char(')'));
}

int RunMainWindow()
{
    int result = 0;
    {
        TfmMain window;
        window.show();
        result = QApplication::exec();
    }
    // The window waits for work in flight when it closes; a loop ended any
    // other way must not cut a scan or a move short either.
    TScanEngine &engine = ScanEngine();
    if (engine.Status() != ssIdle && engine.Status() != ssFinished) {
        engine.Stop();
        engine.WaitForScan();
    }
    engine.WaitForOperation();
    WriteLog(QStringLiteral("Application closed"));
    AppLog().Commit();
    return result;
}

int RunApplication(int &argc, char **argv)
{
    TQuillfenApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillfen"));
    QApplication::setApplicationVersion(GetAppVersion());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    StartApplication();
    return RunMainWindow();
}
