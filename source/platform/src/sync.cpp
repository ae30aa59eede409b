// Critical sections, named mutexes and events, and waits (sync.h).
#include "platform/sync.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

#include "platform/files.h"
#include "platform/misc.h"
#include "platform/security.h"
#include "platform/text.h"
#include "shared_object.h"

using plat::detail::SharedMapping;

namespace {

constexpr uint32_t kMutexMagic = 0x4D58524Fu;  // "ORXM"
constexpr uint32_t kEventMagic = 0x4556524Fu;  // "ORVE"

// Shared state of a mutex: a robust, recursive, process-shared mutex, and
// who holds it (kept by the holder, read by CloseHandle).
struct MutexState {
  uint32_t magic;
  pthread_mutex_t mutex;
  std::atomic<uint32_t> ownerPid;
  uint32_t ownerTid;
  uint32_t recursion;
};

// Shared state of an event: the state word and a sequence number that
// waiters sleep on (a futex), so a process that dies while waiting leaves
// nothing locked.
struct EventState {
  uint32_t magic;
  uint32_t manualReset;
  std::atomic<uint32_t> signalled;
  std::atomic<uint32_t> sequence;
};

enum class Kind { kMutex, kEvent };

struct Handle {
  Kind kind;
  SharedMapping* mapping;
  MutexState* mutex() const { return static_cast<MutexState*>(plat::detail::MappingData(mapping)); }
  EventState* event() const { return static_cast<EventState*>(plat::detail::MappingData(mapping)); }
};

std::mutex g_handlesLock;
std::unordered_set<Handle*> g_handles;

// The live handles once more, for lookups that take no lock (a log call
// polls its event on every line, from every thread). A handle sits in one
// of kProbes slots from its hash on; the slots are written only under
// g_handlesLock. A handle that found no free slot is looked up under the
// lock instead, so this table only ever speeds a lookup up.
constexpr size_t kFastSlots = 1024;
constexpr size_t kProbes = 8;
std::atomic<Handle*> g_fastHandles[kFastSlots];

size_t FastSlot(const void* h, size_t probe) {
  auto v = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(h));
  v = (v ^ (v >> 17)) * 0x9E3779B97F4A7C15ull;
  return (static_cast<size_t>(v >> 32) + probe) & (kFastSlots - 1);
}

// With g_handlesLock held.
void PublishFast(Handle* h) {
  for (size_t i = 0; i < kProbes; ++i) {
    std::atomic<Handle*>& slot = g_fastHandles[FastSlot(h, i)];
    if (slot.load(std::memory_order_relaxed) == nullptr) {
      slot.store(h, std::memory_order_release);
      return;
    }
  }
}

// With g_handlesLock held.
void WithdrawFast(Handle* h) {
  for (size_t i = 0; i < kProbes; ++i) {
    std::atomic<Handle*>& slot = g_fastHandles[FastSlot(h, i)];
    if (slot.load(std::memory_order_relaxed) == h) {
      slot.store(nullptr, std::memory_order_relaxed);
      return;
    }
  }
}

Handle* FindFast(HANDLE h) {
  for (size_t i = 0; i < kProbes; ++i) {
    Handle* found = g_fastHandles[FastSlot(h, i)].load(std::memory_order_acquire);
    if (found != nullptr && found == h) return found;
  }
  return nullptr;
}

Handle* Lookup(HANDLE h, Kind kind) {
  if (Handle* found = FindFast(h); found != nullptr && found->kind == kind) return found;
  std::lock_guard<std::mutex> lock(g_handlesLock);
  auto it = g_handles.find(static_cast<Handle*>(h));
  if (it == g_handles.end() || (*it)->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return *it;
}

Handle* LookupAny(HANDLE h) {
  if (Handle* found = FindFast(h)) return found;
  std::lock_guard<std::mutex> lock(g_handlesLock);
  auto it = g_handles.find(static_cast<Handle*>(h));
  if (it == g_handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return *it;
}

HANDLE NewHandle(Kind kind, SharedMapping* mapping) {
  std::unique_ptr<Handle> h(new Handle{kind, mapping});
  std::lock_guard<std::mutex> lock(g_handlesLock);
  g_handles.insert(h.get());
  PublishFast(h.get());
  return h.release();
}

mode_t ModeFor(LPSECURITY_ATTRIBUTES sa) {
  return sa && plat::GrantsWorldAccess(sa->lpSecurityDescriptor) ? 0666 : 0600;
}

std::u16string NameOf(LPCWSTR name) { return name ? std::u16string(name) : std::u16string(); }

// Opens or makes a named object; sets the Windows last error of Create*/Open*.
HANDLE OpenObject(Kind kind, const plat::detail::SharedRequest& request, bool* created) {
  if (request.name.empty() && !request.create) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SharedMapping* m = plat::detail::OpenShared(request, created);
  if (!m) return nullptr;
  const uint32_t magic = kind == Kind::kMutex ? kMutexMagic : kEventMagic;
  if (*static_cast<uint32_t*>(plat::detail::MappingData(m)) != magic) {
    plat::detail::ReleaseShared(m);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  SetLastError(*created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  try {
    return NewHandle(kind, m);
  } catch (...) {  // out of memory: the mapping goes back with the failed call
    plat::detail::ReleaseShared(m);
    throw;
  }
}

void InitMutex(void* p) {
  auto* s = new (p) MutexState{};
  s->magic = kMutexMagic;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&s->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

plat::detail::SharedRequest EventRequest(LPSECURITY_ATTRIBUTES sa, LPCWSTR name, bool create,
                                         bool manual, bool initial) {
  auto init = [manual, initial](void* p) {
    auto* s = new (p) EventState{};
    s->manualReset = manual;
    s->signalled = initial;
    s->magic = kEventMagic;
  };
  return {"event", NameOf(name), sizeof(EventState), ModeFor(sa), create, init, nullptr};
}

DWORD ThisThread() { return GetCurrentThreadId(); }

timespec Deadline(DWORD ms) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_sec += ms / 1000;
  t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

void TakeOwnership(MutexState* s, bool abandoned) {
  if (abandoned || s->recursion == 0) {
    s->ownerTid = ThisThread();
    s->ownerPid = GetCurrentProcessId();
    s->recursion = 0;
  }
  ++s->recursion;
}

DWORD WaitMutex(MutexState* s, DWORD ms) {
  int rc;
  if (ms == 0) {
    rc = pthread_mutex_trylock(&s->mutex);
  } else if (ms == INFINITE) {
    rc = pthread_mutex_lock(&s->mutex);
  } else {
    const timespec until = Deadline(ms);
    rc = pthread_mutex_clocklock(&s->mutex, CLOCK_MONOTONIC, &until);
  }
  switch (rc) {
    case 0:
      TakeOwnership(s, false);
      return WAIT_OBJECT_0;
    case EOWNERDEAD:  // the owner ended without releasing it
      pthread_mutex_consistent(&s->mutex);
      TakeOwnership(s, true);
      return WAIT_ABANDONED;
    case EBUSY:
    case ETIMEDOUT:
      return WAIT_TIMEOUT;
    default:
      SetLastError(plat::Win32ErrorFromErrno(rc));
      return WAIT_FAILED;
  }
}

// An initial owner takes the mutex before it is published under its name,
// so no other process can get it first.
plat::detail::SharedRequest MutexRequest(LPSECURITY_ATTRIBUTES sa, LPCWSTR name, bool create,
                                         bool initialOwner = false) {
  auto init = [initialOwner](void* p) {
    InitMutex(p);
    if (initialOwner) WaitMutex(static_cast<MutexState*>(p), INFINITE);
  };
  auto discard = [initialOwner](void* p) {
    if (initialOwner) pthread_mutex_unlock(&static_cast<MutexState*>(p)->mutex);
  };
  return {"mutex", NameOf(name), sizeof(MutexState), ModeFor(sa), create, init, discard};
}

bool TryConsume(EventState* s) {
  if (s->manualReset) return s->signalled.load() != 0;
  uint32_t expected = 1;
  return s->signalled.compare_exchange_strong(expected, 0);
}

DWORD WaitEvent(EventState* s, DWORD ms) {
  // A poll: one look at the state word (a compare-exchange for an
  // auto-reset event, so two pollers never both consume one signal).
  if (ms == 0) return TryConsume(s) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  const timespec until = Deadline(ms == INFINITE ? 0 : ms);
  for (;;) {
    const uint32_t seen = s->sequence.load();
    if (TryConsume(s)) return WAIT_OBJECT_0;
    if (ms == 0) return WAIT_TIMEOUT;
    // Sleeps until SetEvent moves the sequence on (or the deadline passes).
    const long rc = syscall(SYS_futex, reinterpret_cast<uint32_t*>(&s->sequence),
                            FUTEX_WAIT_BITSET, seen, ms == INFINITE ? nullptr : &until, nullptr,
                            FUTEX_BITSET_MATCH_ANY);
    if (rc != 0 && errno == ETIMEDOUT) return TryConsume(s) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
}

}  // namespace

extern "C" {

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&cs->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) { pthread_mutex_lock(&cs->mutex); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  return pthread_mutex_trylock(&cs->mutex) == 0 ? TRUE : FALSE;
}
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { pthread_mutex_unlock(&cs->mutex); }
void DeleteCriticalSection(LPCRITICAL_SECTION cs) { pthread_mutex_destroy(&cs->mutex); }

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES sa, BOOL bInitialOwner, LPCWSTR name) {
  bool created = false;
  return OpenObject(Kind::kMutex, MutexRequest(sa, name, true, bInitialOwner != FALSE), &created);
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL bInitialOwner, LPCSTR name) {
  const std::u16string n = name ? plat::ToU16(name) : std::u16string();
  return CreateMutexW(sa, bInitialOwner, name ? n.c_str() : nullptr);
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  bool created = false;
  HANDLE h = OpenObject(Kind::kMutex, MutexRequest(nullptr, name, false), &created);
  if (h) SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL ReleaseMutex(HANDLE mutex) {
  Handle* h = Lookup(mutex, Kind::kMutex);
  if (!h) return FALSE;
  MutexState* s = h->mutex();
  if (s->recursion == 0 || s->ownerTid != ThisThread() || s->ownerPid != GetCurrentProcessId()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--s->recursion == 0) {
    s->ownerTid = 0;
    s->ownerPid = 0;
  }
  pthread_mutex_unlock(&s->mutex);
  return TRUE;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES sa, BOOL bManualReset, BOOL bInitialState,
                    LPCWSTR name) {
  bool created = false;
  return OpenObject(Kind::kEvent, EventRequest(sa, name, true, bManualReset, bInitialState),
                    &created);
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
  bool created = false;
  HANDLE h = OpenObject(Kind::kEvent, EventRequest(nullptr, name, false, false, false), &created);
  if (h) SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL SetEvent(HANDLE event) {
  Handle* h = Lookup(event, Kind::kEvent);
  if (!h) return FALSE;
  EventState* s = h->event();
  s->signalled = 1;
  s->sequence.fetch_add(1);
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&s->sequence), FUTEX_WAKE, INT_MAX, nullptr,
          nullptr, 0);
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  Handle* h = Lookup(event, Kind::kEvent);
  if (!h) return FALSE;
  h->event()->signalled = 0;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  Handle* h = LookupAny(handle);
  if (!h) return WAIT_FAILED;
  return h->kind == Kind::kMutex ? WaitMutex(h->mutex(), milliseconds)
                                 : WaitEvent(h->event(), milliseconds);
}

BOOL CloseHandle(HANDLE handle) {
  Handle* h;
  {
    std::lock_guard<std::mutex> lock(g_handlesLock);
    auto it = g_handles.find(static_cast<Handle*>(handle));
    if (it == g_handles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    h = *it;
    g_handles.erase(it);
    WithdrawFast(h);
  }
  // A mutex held by a thread of this process keeps its memory: the lock
  // lives there until the thread releases it or ends.
  const bool held = h->kind == Kind::kMutex && h->mutex()->ownerPid == GetCurrentProcessId();
  plat::detail::ReleaseShared(h->mapping, held);
  delete h;
  return TRUE;
}

}  // extern "C"
