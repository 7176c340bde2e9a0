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

// Calls may come from any thread: each works on its own copy of the hook,
// taken under the lock.
template <class THook>
void Install(THook &ASlot, THook AHook)
{
    std::lock_guard lock(HookLock());
    ASlot = std::move(AHook);
}

template <class THook>
THook Current(const THook &ASlot)
{
    std::lock_guard lock(HookLock());
    return ASlot;
}

} // namespace

void SetLibraryDialogHook(TLibraryDialogHook AHook) { Install(DialogHook(), std::move(AHook)); }

QString ShowLibraryDialog(const TLibraryDialogRequest &ARequest)
{
    const TLibraryDialogHook hook = Current(DialogHook());
    return hook ? hook(ARequest) : QString();
}

void SetLibraryWarningHook(TLibraryWarningHook AHook) { Install(WarningHook(), std::move(AHook)); }

void ShowLibraryWarning(const QString &AText)
{
    const TLibraryWarningHook hook = Current(WarningHook());
    if (hook)
        hook(AText);
    else
        WriteLog(AText, ltWarning);
}
