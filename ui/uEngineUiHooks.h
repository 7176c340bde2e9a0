#pragma once
// The engine runs headless; the one question a file operation still asks
// from its own thread (the Trash question) goes through a handler that the
// user interface installs here at start-up, with the message dialog's view
// of the settings and the log.

void InstallEngineUiHooks();
