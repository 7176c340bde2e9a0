#include "engine/scanners/uScanners.FolderComp.h"

// A stored key (the settings section): never translated.
QString TScannerFolderComp::GetName() { return QStringLiteral("Folder Comparison"); }
