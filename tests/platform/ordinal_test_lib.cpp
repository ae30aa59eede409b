// A tiny library with an export list, for the ordinal lookups of
// GetProcAddress.
#include "platform/types.h"

ORV_EXPORT int OrvTestFirst(void) { return 1; }
ORV_EXPORT int OrvTestSecond(void) { return 2; }
ORV_EXPORT int OrvTestLater(void) { return 40; }
// Visible but not in the export list: the version script hides it.
ORV_EXPORT int OrvTestHidden(void) { return -1; }
