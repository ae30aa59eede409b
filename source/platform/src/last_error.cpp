/*
 * Each thread keeps its own last-error code, starting at zero.
 */
#include "platform/misc.h"

namespace {
thread_local DWORD t_lastError = 0;
}

extern "C" {

DWORD GetLastError(void) { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

}  // extern "C"
