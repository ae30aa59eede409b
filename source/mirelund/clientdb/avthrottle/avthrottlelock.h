// The machine-wide mutex of the throttle insert, named from
// "Global\ORV_AvThrottle_DB_Lock" with the installed version and open to
// every account. Held from Acquire until the scope ends.
#ifndef MIRELUND_CLIENTDB_AVTHROTTLELOCK_H
#define MIRELUND_CLIENTDB_AVTHROTTLELOCK_H

#include <platform/win32.h>

namespace clientdb {

class CAvThrottleLock {
 public:
  CAvThrottleLock() = default;
  ~CAvThrottleLock();
  CAvThrottleLock(const CAvThrottleLock&) = delete;
  CAvThrottleLock& operator=(const CAvThrottleLock&) = delete;

  // Creates or opens the mutex and waits for it without time-out. A holder
  // that died without releasing it hands it over (the rows are single
  // statements, so nothing is half-written). False, logged, on a failure.
  bool Acquire();

 private:
  HANDLE m_hMutex = nullptr;
  bool m_bHeld = false;
};

}  // namespace clientdb

#endif
