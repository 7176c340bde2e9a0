// Placeholder definitions until this concern is built: each throws or does
// nothing. Replace the whole file when implementing it.
#include "engine/uScanEngine.h"

#include <stdexcept>

[[maybe_unused]] [[noreturn]] static void NotYet(const char *what) { throw std::logic_error(what); }

void TScanEngine::Start(const QStringList &) { NotYet("Start"); }
bool TScanEngine::WaitForScan(int) { return true; }
bool TScanEngine::ValidateSettings() { NotYet("ValidateSettings"); }
void TScanEngine::DoScan() {}
void TScanEngine::GetItemsToProcess(const QString &) {}
void TScanEngine::AddToQueue(const IFilePtr &) {}
