/*
 * Sets up the engine once, in fixed order: codecs, scanners, then settings links; a repeated call
 * returns at once.
 */
#include "engine/uEngineStartup.h"

#include "engine/scanners/uScannerRegistry.h"
#include "engine/uImageTypes.h"
#include "engine/uScanEngine.h"
#include "engine/uSettingsLinks.h"

void InitializeEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterImageTypeCodecs();
    TScanEngine &engine = ScanEngine();
    RegisterScanners(engine);
    LinkSettingsToEngine(engine);
}
