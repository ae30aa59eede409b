// Locks, named mutexes and events, waits, and a machine-wide 32-bit value.
//
// Named objects are visible to every process of the machine. A name such as
// "Global\Orv_Eventlog_Reload_Event" (the prefix "Global\" or "Local\" is
// dropped; both mean this machine) maps to a small shared-memory file in the
// runtime folder: $ORV_RUNTIME_DIR, or the build's default (/dev/shm/orv) when
// it is not set (/tmp/orv where the default's parent folder does not exist). The folder is created with mode
// 1777. Files are named "mutex.<name>", "event.<name>" and "value.<name>",
// other characters than letters, digits, '.', '_' and '-' written as %XX,
// so mutexes, events and values have separate name spaces. An object lives
// while some process has it open: the last CloseHandle removes its file, and
// a file left by a crash, which no process holds, is replaced by the next
// opener with a new object.
//
// Access: an object created with a security descriptor whose DACL grants the
// World SID (S-1-1-0), or whose DACL is null, is readable and writable by
// every local user (file mode 0666); otherwise only by the creating user.
//
// Mutexes are recursive and owned by a thread. When the owning thread or
// process ends without releasing it, the next waiter gets WAIT_ABANDONED
// and becomes the owner, as on Windows.
#ifndef ORV_PLATFORM_SYNC_H
#define ORV_PLATFORM_SYNC_H

#include <pthread.h>

#include <atomic>
#include <string>

#include "platform/types.h"

// A recursive in-process lock.
typedef struct _RTL_CRITICAL_SECTION {
  pthread_mutex_t mutex;
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;

extern "C" {

PLATFORM_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
PLATFORM_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
PLATFORM_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
PLATFORM_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);
PLATFORM_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);

// name may be null (a private object). On success GetLastError is
// ERROR_ALREADY_EXISTS when a named object existed already (it is opened;
// bInitialOwner / the event's state are then ignored), else 0. Failure:
// NULL and the last error.
PLATFORM_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES sa, BOOL bInitialOwner, LPCWSTR name);
PLATFORM_API HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL bInitialOwner, LPCSTR name);
// Opens an existing named object; ERROR_FILE_NOT_FOUND when there is none.
// The access and inherit arguments are not checked.
PLATFORM_API HANDLE OpenMutexW(DWORD access, BOOL bInheritHandle, LPCWSTR name);
// Fails with ERROR_NOT_OWNER unless the calling thread owns the mutex.
PLATFORM_API BOOL ReleaseMutex(HANDLE mutex);

PLATFORM_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES sa, BOOL bManualReset, BOOL bInitialState,
                                 LPCWSTR name);
PLATFORM_API HANDLE OpenEventW(DWORD access, BOOL bInheritHandle, LPCWSTR name);
PLATFORM_API BOOL SetEvent(HANDLE event);
PLATFORM_API BOOL ResetEvent(HANDLE event);

// Mutex: WAIT_OBJECT_0 or WAIT_ABANDONED when the caller got it.
// Event: WAIT_OBJECT_0 when signalled (an auto-reset event is reset by the
// wait that sees it). WAIT_TIMEOUT after `milliseconds` (0 polls, INFINITE
// waits for ever); WAIT_FAILED with ERROR_INVALID_HANDLE for anything else.
PLATFORM_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Closes a handle of this layer (mutex, event). A mutex stays owned by its
// thread when the handle is closed, as on Windows: until the thread ends,
// after which the next waiter gets WAIT_ABANDONED.
PLATFORM_API BOOL CloseHandle(HANDLE handle);

}  // extern "C"

namespace plat {

// A 32-bit value shared by every process that maps the same name, in the
// runtime folder above ("value.<name>", mode 0666). The first mapper sets it
// to initialValue; it lives while some process has it mapped. Never null:
// when the shared file can't be made, a process-private value is returned
// (and errno-derived GetLastError is set).
PLATFORM_API std::atomic<DWORD>* MapSharedDword(const char* name, DWORD initialValue);
PLATFORM_API void UnmapSharedDword(std::atomic<DWORD>* value);

// The folder that holds the named objects (created on first use).
PLATFORM_API std::string RuntimeDir();

// Holds a critical section for one scope.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
  ~CriticalSectionLock() { LeaveCriticalSection(&cs_); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION& cs_;
};

// Owns a HANDLE of this layer and closes it. Null and INVALID_HANDLE_VALUE
// count as empty.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void reset(HANDLE h = nullptr) {
    if (*this) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace plat

#endif
