// The machine-wide mutex that serialises MySQL connects of every process.
#ifndef MIRELUND_POOLMUTEX_H
#define MIRELUND_POOLMUTEX_H

#include <platform/win32.h>

// Held from a successful Acquire until destruction.
class CPoolConnectMutex {
 public:
  CPoolConnectMutex() = default;
  ~CPoolConnectMutex();
  CPoolConnectMutex(const CPoolConnectMutex&) = delete;
  CPoolConnectMutex& operator=(const CPoolConnectMutex&) = delete;

  // Creates (or opens) the versioned mutex and waits for it at most
  // dwWaitMs milliseconds; false when it can't be had in that time. The
  // mutex is open to every account, so the bound is what keeps a process
  // that holds it for good from holding up every connect of the machine.
  bool Acquire(DWORD dwWaitMs);

 private:
  HANDLE m_hMutex = nullptr;
  bool m_bHeld = false;
};

#endif
