#pragma once
// The engine runs headless; what it needs to ask the user goes through hooks
// that the user interface installs here at start-up: folder and catalog
// choice, the library warning, the low-threshold confirmation and the
// message dialog's view of the settings and the log.

void InstallEngineUiHooks();
