// Placeholder definitions until this concern is built: each throws or does
// nothing. Replace the whole file when implementing it.
#include "engine/uScanEngine.h"

#include <stdexcept>

[[maybe_unused]] [[noreturn]] static void NotYet(const char *what) { throw std::logic_error(what); }

void TScanEngine::MoveSelected(const QString &) {}
void TScanEngine::LinkSelected(TLinkType) {}
void TScanEngine::DeleteSelected(bool) {}
void TScanEngine::RemoveSelected() {}
void TScanEngine::RemoveResolved() {}
void TScanEngine::UndoLastAction() {}
QString TScanEngine::LastActionDescription() { return {}; }
void TScanEngine::PushUndo(TUndoEntry AEntry)
{
    {
        QMutexLocker lock(&FUndoLock);
        FUndo.push_back(std::move(AEntry));
    }
    UndoNotify();
}
void TScanEngine::ProcessSelected(TOperation, const QString &) {}
void TScanEngine::UndoNotify()
{
    bool available;
    {
        QMutexLocker lock(&FUndoLock);
        available = !FUndo.empty();
    }
    TMessageManager::DefaultManager().SendMessage(TUndoAvailableMessage(available));
}
