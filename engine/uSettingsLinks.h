#pragma once
// The application settings keep three values that live in the scan engine:
// the result view, the scan mode and the scan settings of the current mode.
// The foundation cannot see the engine, so it calls through the links of
// AppSettingsLinks(); this module fills them for one engine. It is the only
// place where the settings reach into the engine.

#include "engine/uScanTypes.h"
#include "foundation/uAppSettings.h"

class TScanEngine;

// Installs the view, scan-mode and scan-settings links. Call it before the
// settings object is first created: the reset of its creation then already
// sets the engine's view and mode and resets the current scanner's settings.
// The language and search-filter links are left as they are.
void LinkSettingsToEngine(TScanEngine &AEngine);

// Removes the links LinkSettingsToEngine installed; the settings then keep
// view and mode themselves again.
void UnlinkSettingsFromEngine();

// What the settings do when the engine changes its scan mode; the main
// window calls it from its receiver of scanModeChanging. Before: save
// all settings, so the outgoing mode's scan settings reach the file. After:
// reload the incoming mode's scan settings from the file.
void FollowScanModeChange(TChangeScanModeEvent AEvent, TAppSettings &ASettings = AppSettings());
