// Placeholder definitions until this concern is built: each throws or does
// nothing. Replace the whole file when implementing it.
#include "engine/uScanEngine.h"

#include <stdexcept>

[[maybe_unused]] [[noreturn]] static void NotYet(const char *what) { throw std::logic_error(what); }

void TScanEngine::AutoSelect(TAutoSelectMode, bool, bool) {}
void TScanEngine::AutoFixSelection() {}
