// Must compile: the control case of the layering test (a layer sees the
// layers below it).
#include "foundation/Common.AppLog.h"
