#include "log_filter.h"

#include <common/world_access.h>

#include <atomic>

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

// Made on first use and freed by CloseReloadEvent at the library's unload,
// which runs after the last log call could have reached it. A process that
// never logged has nothing to free.
std::atomic<FilterState*> g_pState{nullptr};
std::atomic<bool> g_bClosed{false};

FilterState* MakeState() {
  FilterState* state = new FilterState;
  g_pState.store(state, std::memory_order_release);
  return state;
}

FilterState& State() {
  static FilterState* const state = MakeState();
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
  // Unloading: the lists are gone; the writer refuses the line anyway.
  if (g_bClosed.load(std::memory_order_acquire)) return kFilterNone;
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
  g_bClosed.store(true, std::memory_order_release);
  FilterState* state = g_pState.exchange(nullptr, std::memory_order_acq_rel);
  if (state == nullptr) return;
  {
    plat::CriticalSectionLock lock(state->reloadLock);
    int previous = state->eventState.exchange(kEventClosed, std::memory_order_acq_rel);
    if (previous == kEventMade && state->hEvent != nullptr) CloseHandle(state->hEvent);
    state->hEvent = nullptr;
  }
  DeleteCriticalSection(&state->reloadLock);
  delete state;
}

}  // namespace sandrel
