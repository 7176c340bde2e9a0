#pragma once
// Fills the export records from the engine: the pairs that pass the active
// search filter, the totals of the last scan and the folders of the current
// scan settings.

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
