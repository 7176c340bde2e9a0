// Placeholder definitions until this concern is built: each throws or does
// nothing. Replace the whole file when implementing it.
#include "engine/uScanEngine.h"

#include <stdexcept>

[[maybe_unused]] [[noreturn]] static void NotYet(const char *what) { throw std::logic_error(what); }

void TScanEngine::RemoveSingles(TImageDataList &) {}
void TScanner::FindMatches(TImageDataList &, QMutex &, TScanStatistics &) {}
void TScanner::CreateGroups(TImageDataList &, TFileList &, TFilePairs &, TScanStatistics &, QMutex &) {}
int CompareProcessedImages(const TImageData &, const TImageData &) { return 0; }
int CompareGroupHeads(const TImageData &, const TImageData &) { return 0; }
int ComparePairCandidates(const std::pair<IFilePtr, int> &, const std::pair<IFilePtr, int> &) { return 0; }
int CompareResultPairs(const TFilePair &, const TFilePair &) { return 0; }
int CompareResultFiles(const IFilePtr &, const IFilePtr &) { return 0; }
