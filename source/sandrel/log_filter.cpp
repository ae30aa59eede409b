#include "log_filter.h"

#include <common/world_access.h>

#include <atomic>
#include <new>

#include "level_mask.h"
#include "log_config.h"
#include "writer_state.h"

namespace sandrel {
namespace {

enum EventState : int { kEventNotMade = 0, kEventMade = 1, kEventClosed = 2 };

struct FilterState {
  FilterState() { InitializeCriticalSection(&reloadLock); }

  // Serialises the making of the event and the re-reads; classifying
  // threads never take it.
  CRITICAL_SECTION reloadLock;
  std::atomic<int> eventState{kEventNotMade};
  HANDLE hEvent = nullptr;
  SharedModuleLists lists;
};

// In static storage and never destroyed: the library's unload closes the
// event through it, and a thread still logging while the process exits must
// find it whole. It holds no heap memory, so nothing is lost at unload.
FilterState& State() {
  alignas(FilterState) static unsigned char storage[sizeof(FilterState)];
  static FilterState* const state = new (storage) FilterState;
  return *state;
}

void ReloadConfig(FilterState& state) {
  plat::CriticalSectionLock lock(state.reloadLock);
  WCHAR szPath[MAX_PATH];
  LogConfig config;
  if (GetLogConfigPath(szPath)) {
    config = ReadLogConfig(szPath, GetMaxLogSize(), GetLevelMask());
  } else {
    config.dwMaxLogSize = GetMaxLogSize();
    config.dwLevelMask = GetLevelMask();
  }
  SetMaxLogSize(config.dwMaxLogSize);
  SetLevelMask(config.dwLevelMask);
  state.lists.Replace(config.include, config.exclude);
}

HANDLE CreateReloadEvent() {
  CWorldAccessSecurityAttributes worldAccess;
  SECURITY_ATTRIBUTES sa;
  // Without the attributes the event still gets made, with the default
  // security of this process.
  worldAccess.CreateAndMark(&sa, EVENT_ALL_ACCESS);
  HANDLE hEvent = CreateEventW(sa.lpSecurityDescriptor != nullptr ? &sa : nullptr, TRUE, FALSE,
                               kReloadEventName);
  worldAccess.ReleaseIfBuilt();
  return hEvent;
}

// First call of the process (or an earlier failure): make the event and read
// the file. False when no event could be had; the next call tries again.
bool MakeEventAndLoad(FilterState& state) {
  plat::CriticalSectionLock lock(state.reloadLock);
  if (state.eventState.load(std::memory_order_acquire) != kEventNotMade) return true;
  HANDLE hEvent = CreateReloadEvent();
  if (hEvent == nullptr) return false;
  state.hEvent = hEvent;
  ReloadConfig(state);
  state.eventState.store(kEventMade, std::memory_order_release);
  return true;
}

// A failed poll counts as an event that is not signalled.
bool PollAndConsume(FilterState& state) {
  if (WaitForSingleObject(state.hEvent, 0) != WAIT_OBJECT_0) return false;
  ResetEvent(state.hEvent);
  return true;
}

}  // namespace

ModuleFilter GetModuleLogFilter(const char* pszModule) {
  FilterState& state = State();
  switch (state.eventState.load(std::memory_order_acquire)) {
    case kEventMade:
      if (PollAndConsume(state)) ReloadConfig(state);
      break;
    case kEventNotMade:
      if (!MakeEventAndLoad(state)) return kFilterNone;
      break;
    default:  // closed at unload: the lists stay as they are
      break;
  }
  return state.lists.Classify(pszModule);
}

void CloseReloadEvent() {
  FilterState& state = State();
  plat::CriticalSectionLock lock(state.reloadLock);
  int previous = state.eventState.exchange(kEventClosed, std::memory_order_acq_rel);
  if (previous == kEventMade && state.hEvent != nullptr) CloseHandle(state.hEvent);
  state.hEvent = nullptr;
}

}  // namespace sandrel
