#include "engine/scanners/uLibraryDialogs.h"

#include "foundation/Common.AppLog.h"

#include <mutex>

namespace {

std::mutex &HookLock()
{
    static std::mutex lock;
    return lock;
}

TLibraryDialogHook &DialogHook()
{
    static TLibraryDialogHook hook;
    return hook;
}

TLibraryWarningHook &WarningHook()
{
    static TLibraryWarningHook hook;
    return hook;
}

} // namespace

void SetLibraryDialogHook(TLibraryDialogHook AHook)
{
    std::lock_guard lock(HookLock());
    DialogHook() = std::move(AHook);
}

QString ShowLibraryDialog(const TLibraryDialogRequest &ARequest)
{
    TLibraryDialogHook hook;
    {
        std::lock_guard lock(HookLock());
        hook = DialogHook();
    }
    return hook ? hook(ARequest) : QString();
}

void SetLibraryWarningHook(TLibraryWarningHook AHook)
{
    std::lock_guard lock(HookLock());
    WarningHook() = std::move(AHook);
}

void ShowLibraryWarning(const QString &AText)
{
    TLibraryWarningHook hook;
    {
        std::lock_guard lock(HookLock());
        hook = WarningHook();
    }
    if (hook)
        hook(AText);
    else
        WriteLog(AText, ltWarning);
}
