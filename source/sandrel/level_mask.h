// The level mask that every process with this library loaded shares: a
// change made by one process (options, "orvlogcfg.ini") changes the
// verbosity of all of them from their next log call.
#ifndef SANDREL_LEVEL_MASK_H
#define SANDREL_LEVEL_MASK_H

#include <platform/win32.h>
#include <sandrel/sandrel.h>

#include <atomic>

namespace sandrel {

// Name of the shared value and its value when the first process maps it
// (error and information).
inline constexpr const char* kLevelMaskName = ORV_LOG_LEVEL_MASK_NAME;
inline constexpr DWORD kInitialLevelMask = ORV_LOG_LEVEL_MASK_INITIAL;

// The shared value; mapped on first use (the library maps it at load).
std::atomic<DWORD>& SharedLevelMask();

// A plain 32-bit read and store, without any lock.
inline DWORD GetLevelMask() { return SharedLevelMask().load(std::memory_order_relaxed); }
inline void SetLevelMask(DWORD dwMask) {
  SharedLevelMask().store(dwMask, std::memory_order_relaxed);
}

// At unload: keeps the last value in a process-private copy and unmaps the
// shared one, so the last process to leave removes it.
void ReleaseLevelMask();

}  // namespace sandrel

#endif
