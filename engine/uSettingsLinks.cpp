#include "engine/uSettingsLinks.h"

#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"

// The settings store the engine's enumerations as ordinals and range-check
// them against these bounds; they must move with the enumerations.
static_assert(kScanModeHigh == TEnumInfo<TScanMode>::Count - 1);
static_assert(kCurrentViewHigh == TEnumInfo<TCurrentView>::Count - 1);
static_assert(kDefaultScanMode == smStandard);
static_assert(kDefaultViewMode == cvGrid);

namespace {

// The scan settings of the current mode, or none while that mode has no
// registered scanner (tools and tests without scanners). Asking the engine
// for the scanner then would raise, and the reset that creates the settings
// object must not fail.
TScanSettings *CurrentScanSettings(TScanEngine &AEngine)
{
    if (!AEngine.IsAvailableScanMode(AEngine.ScanMode()))
        return nullptr;
    return &AEngine.CurrentScanner().GetScannerSettings();
}

} // namespace

void LinkSettingsToEngine(TScanEngine &AEngine)
{
    TScanEngine *engine = &AEngine;
    TAppSettingsLinks &links = AppSettingsLinks();
    links.GetViewMode = [engine] { return int(engine->CurrentView()); };
    links.SetViewMode = [engine](int AValue) {
        if (IsValidOrdinal<TCurrentView>(AValue))
            engine->SetCurrentView(TCurrentView(AValue));
    };
    links.GetScanMode = [engine] { return int(engine->ScanMode()); };
    // A mode without a registered scanner (not built on this platform, or
    // written by another installation) leaves the current mode in place.
    links.SetScanMode = [engine](int AValue) {
        if (IsValidOrdinal<TScanMode>(AValue) && engine->IsAvailableScanMode(TScanMode(AValue)))
            engine->SetScanMode(TScanMode(AValue));
    };
    links.LoadScanSettings = [engine](const TMemIniFile &AIni) {
        if (TScanSettings *settings = CurrentScanSettings(*engine))
            settings->Load(AIni);
    };
    links.SaveScanSettings = [engine](TMemIniFile &AIni) {
        if (TScanSettings *settings = CurrentScanSettings(*engine))
            settings->Save(AIni);
    };
    links.ResetScanSettings = [engine] {
        if (TScanSettings *settings = CurrentScanSettings(*engine))
            settings->ResetToDefaults();
    };
}

void UnlinkSettingsFromEngine()
{
    TAppSettingsLinks &links = AppSettingsLinks();
    links.GetViewMode = nullptr;
    links.SetViewMode = nullptr;
    links.GetScanMode = nullptr;
    links.SetScanMode = nullptr;
    links.LoadScanSettings = nullptr;
    links.SaveScanSettings = nullptr;
    links.ResetScanSettings = nullptr;
}

void FollowScanModeChange(TChangeScanModeEvent AEvent, TAppSettings &ASettings)
{
    if (AEvent == csmBefore)
        ASettings.SaveSettings();
    else
        ASettings.LoadScanSettings();
}
