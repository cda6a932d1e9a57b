// The test hooks of the layer, all null: production runs without them.
#include "platform/TestHooks.h"

PlatformHooks g_PlatformHooks = {};
