#pragma once
// Fills the export records from the engine: the pairs that pass the active
// search filter, the totals of the last scan and the folders of the current
// scan settings.

#include "engine/uScanner.h"
#include "export/uExportData.h"

class IFile;
class TScanEngine;

// What the tables show of one file.
TExportFile ToExportFile(IFile &AFile);

// The engine's current results as the writers take them. Marks the files of
// the result pairs visible or hidden by the filter, as every export does, so
// the totals count exactly the files that are exported. The export time is
// now.
TExportData MakeExportData(TScanEngine &AEngine);

// The two halves of MakeExportData, for a caller that writes on a worker
// thread. The first runs on the main thread: it lists the pairs that pass
// the filter (marking the files as above) and fills the totals and folders,
// leaving the records empty. The second turns the listed pairs into the
// records; it only reads the files, so it may run on a worker while nothing
// changes them (no scan, no file operation).
TExportData MakeExportSummary(TScanEngine &AEngine, TFilePairs &APairs);
void AddExportPairs(TExportData &AData, const TFilePairs &APairs);
