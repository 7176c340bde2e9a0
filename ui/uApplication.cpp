/*
 * Runs each event delivery inside a guard that passes an escaping exception to the hook, or to the
 * log when no hook is set, and reports the event as not handled. Also connects the message dialog
 * to the settings and the log.
 */
#include "ui/uApplication.h"

#include "foundation/Common.AppLog.h"
#include "foundation/uAppSettings.h"
#include "foundation/widgets/uAppDialog.h"

#include <stdexcept>

TAppExceptionHook &AppExceptionHook()
{
    static TAppExceptionHook hook;
    return hook;
}

bool DeliverGuarded(const std::function<bool()> &ADeliver)
{
    auto report = [](const std::exception &e) {
        if (const TAppExceptionHook &hook = AppExceptionHook())
            hook(e);
        else
            WriteLogException(QStringLiteral("An unhandled exception occured"), e);
    };
    try {
        return ADeliver();
    } catch (const std::exception &e) {
        report(e);
    } catch (...) {
        // The hook takes a std::exception, so anything else thrown is wrapped in one.
        report(std::runtime_error("unknown exception"));
    }
    return false;
}

TQuillfenApplication::TQuillfenApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TQuillfenApplication::notify(QObject *AReceiver, QEvent *AEvent)
{
    return DeliverGuarded([&] { return QApplication::notify(AReceiver, AEvent); });
}

void InstallAppDialogEnvironment()
{
    // Both are functions, so the dialog gets the value current at each call.
    AppDialogEnvironment().UseDarkTheme = [] { return AppSettings().UseDarkTheme(); };
    AppDialogEnvironment().LogFileName = [] { return AppLog().LogFileName(); };
}
