#include "app/uStartup.h"

#include "engine/uEngineStartup.h"
#include "engine/uScanEngine.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.TerminationSignals.h"
#include "foundation/uAppFonts.h"
#include "foundation/uAppRuntime.h"
#include "foundation/uAppSettings.h"
#include "foundation/uEarlierPlaces.h"
#include "foundation/uSettingsFileCheck.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"
#include "ui/MainForm.h"
#include "ui/uApplication.h"

#include <QFile>
#include <QStyleFactory>

namespace {

const char kKeepSettingsQuestion[] = "Quillfen has detected settings left over from previous installations of the "
                                     "application. Do you want to keep and use them?";
const char kKeepNewerSettingsQuestion[] = "Quillfen has detected settings that were written by a newer version of the "
                                          "application. Do you want to keep and use them?";
const char kSettingsCopyNote[] = "A copy of the settings file was kept as %s.";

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

// Settings that cannot be read are moved aside before anything reads the
// file (a load would write back what it understood of them, next to
// nothing), and the start goes on from the defaults. Settings of another
// version are copied before the question, which names the copy.
QString KeepSettingsOfAnotherKind(const TSettingsFileCheck &ACheck, const QString &AFileName)
{
    switch (ACheck.Kind) {
    case TSettingsFileKind::sfkUnreadable:
        if (const QString copy = KeepSettingsCopy(AFileName, true); !copy.isEmpty())
            WriteLog(QStringLiteral("The settings file could not be read (") + ACheck.Reason +
                         QStringLiteral("); it was kept as ") + copy +
                         QStringLiteral(" and the settings start from their defaults"),
                     ltWarning);
        return {};
    case TSettingsFileKind::sfkEmpty:
        QFile::remove(AFileName);
        return {};
    case TSettingsFileKind::sfkOtherVersion:
    case TSettingsFileKind::sfkNewer: {
        const QString copy = KeepSettingsCopy(AFileName, false);
        if (!copy.isEmpty())
            WriteLog(QStringLiteral("Settings of version ") + ACheck.Version +
                         QStringLiteral(" found; a copy was kept as ") + copy,
                     ltInfo);
        return copy;
    }
    case TSettingsFileKind::sfkMissing:
    case TSettingsFileKind::sfkCurrent:
        break;
    }
    return {};
}

void CheckSettingsVersion(const TStartupOptions &AOptions)
{
    TAppSettings &settings = AppSettings();
    const QString fileName = settings.FileName().isEmpty() ? TSettingsBase::GetSettingsFileName() : settings.FileName();
    const TSettingsFileCheck check = InspectSettingsFile(fileName, GetAppVersion());
    const QString copy = KeepSettingsOfAnotherKind(check, fileName);
    settings.DisableNotifications();
    settings.LoadSettings({QStringLiteral("SettingsVersion")});
    settings.RestoreNotifications();
    if (settings.SettingsVersion() == GetAppVersion())
        return;
    const bool newer = check.Kind == TSettingsFileKind::sfkNewer;
    QString text = Translate(QString::fromLatin1(newer ? kKeepNewerSettingsQuestion : kKeepSettingsQuestion));
    if (!copy.isEmpty())
        text += QLatin1Char('\n') +
                Translate(QString::fromLatin1(kSettingsCopyNote)).replace(QStringLiteral("%s"), copy);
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
    InstallAppDialogEnvironment();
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
    // A logout, kill or Ctrl+C ends the program as closing its window does.
    // Kept until the last line is written: a signal that comes while the
    // program waits for its work below only adds to the pipe.
    TTerminationSignals termination;
    QString endedBy;
    {
        TfmMain window;
        QObject::connect(&termination, &TTerminationSignals::Received, &window, [&window, &endedBy](int ASignal) {
            if (!endedBy.isEmpty())
                return;
            endedBy = TTerminationSignals::SignalName(ASignal);
            WriteLog(endedBy + QStringLiteral(" received: closing the application"), ltWarning);
            window.CloseBySignal();
        });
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
    WriteLog(endedBy.isEmpty() ? QStringLiteral("Application closed")
                               : QStringLiteral("Application closed (ended by ") + endedBy + QLatin1Char(')'));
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
