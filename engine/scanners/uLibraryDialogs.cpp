#include "engine/scanners/uLibraryDialogs.h"

#include "foundation/Common.AppLog.h"
#include "foundation/Common.MainThread.h"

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

// Dialogs live on the main thread: a worker's question is asked there and
// the worker waits for the answer (a main thread waiting for that worker
// still answers it).
QString ShowLibraryDialog(const TLibraryDialogRequest &ARequest)
{
    const TLibraryDialogHook hook = Current(DialogHook());
    QString chosen;
    if (hook)
        RunOnMainThread([&] { chosen = hook(ARequest); });
    return chosen;
}

void SetLibraryWarningHook(TLibraryWarningHook AHook) { Install(WarningHook(), std::move(AHook)); }

void ShowLibraryWarning(const QString &AText)
{
    const TLibraryWarningHook hook = Current(WarningHook());
    if (hook)
        RunOnMainThread([&] { hook(AText); });
    else
        WriteLog(AText, ltWarning);
}
