// Engine operations still being written. Each definition here moves to its
// own source when its concern is built; nothing here may ship.
#include "engine/uScanEngine.h"

#include <stdexcept>

// Keeps the undo stack and tells the rest of the program whether anything can be undone. PushUndo
// appends an entry under FUndoLock, then calls UndoNotify, which reads the stack under the same
// lock and sends the answer as a message. NotYet throws std::logic_error carrying the name it is
// given.
[[noreturn]] static void NotYet(const char *what) { throw std::logic_error(what); }

void TScanEngine::Start(const QStringList &) { NotYet("Start"); }
bool TScanEngine::WaitForScan(int) { return true; }
// Needs no return statement: NotYet is [[noreturn]] and leaves by throwing.
bool TScanEngine::ValidateSettings() { NotYet("ValidateSettings"); }
void TScanEngine::DoScan() {}
void TScanEngine::GetItemsToProcess(const QString &) {}
void TScanEngine::AddToQueue(const IFilePtr &) {}
void TScanEngine::UpdateFilter(bool) {}
void TScanEngine::GetDataForExport(TFilePairs &) {}
TSelectionInfo TScanEngine::SelectionInfo() { return {}; }
void TScanEngine::SetCurrentView(TCurrentView AView) { FCurrentView = AView; }
void TScanEngine::AutoSelect(TAutoSelectMode, bool, bool) {}
void TScanEngine::AutoFixSelection() {}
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
        // The inner block releases FUndoLock before UndoNotify locks it again; QMutex is not
        // recursive by default, so holding it across that call would deadlock.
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
        // A snapshot: one entry gives true, but another thread may change the stack before the
        // message goes out.
        available = !FUndo.empty();
    }
    // Sent with the lock released, so a receiver may use the undo stack.
    TMessageManager::DefaultManager().SendMessage(TUndoAvailableMessage(available));
}
void TScanEngine::RemoveSingles(TImageDataList &) {}
void TScanner::FindMatches(TImageDataList &, QMutex &, TScanStatistics &) {}
void TScanner::CreateGroups(TImageDataList &, TFileList &, TFilePairs &, TScanStatistics &, QMutex &) {}
// Zero means equal, so SortWith falls back to its tie rule, here the file name.
int CompareProcessedImages(const TImageData &, const TImageData &) { return 0; }
int CompareGroupHeads(const TImageData &, const TImageData &) { return 0; }
int ComparePairCandidates(const std::pair<IFilePtr, int> &, const std::pair<IFilePtr, int> &) { return 0; }
int CompareResultPairs(const TFilePair &, const TFilePair &) { return 0; }
int CompareResultFiles(const IFilePtr &, const IFilePtr &) { return 0; }
