#pragma once
// The folder comparison: source folders (the include list) against target
// folders (the target list). The scanner is the standard one under its own
// name, which is also the settings section of the mode; what makes the mode
// differ (source files queued as masters, only source-target pairs compared,
// only source files as originals) the engine and matching decide from the
// current scan mode.

#include "engine/scanners/uScanners.Standard.h"

class TScannerFolderComp : public TScannerStandard {
public:
    QString GetName() override;
};
