// Must not compile: dialogs sit below the main window and reach it only by
// message or hook.
#include "ui/MainForm.h"
