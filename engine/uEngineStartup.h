#pragma once
// Brings the scan engine up at program start: the supported image types,
// the scanner of every available mode (in mode order) and the links between
// the application settings and the engine. Explicit rather than static
// initialisers, which a static library would drop.

void InitializeEngine();
