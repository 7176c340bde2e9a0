// Must not compile: the engine sits below the user interface and cannot see
// its headers. The layering test builds this file and expects the include to
// fail.
#include "ui/MainForm.h"
