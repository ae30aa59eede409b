// The busy time-out of every SQLite connection opened while an object
// lives, capped: a test of a lock held for good sees a wait end within
// seconds instead of the library's minute. busy_timeout_cap.cpp defines
// sqlite3_busy_timeout in the test program itself, so that the library's
// code linked into the program calls it; it hands every call to SQLite's
// own, with the time-out capped while armed.
#ifndef ORV_TESTS_SUPPORT_BUSY_TIMEOUT_CAP_H
#define ORV_TESTS_SUPPORT_BUSY_TIMEOUT_CAP_H

namespace orvtest {

class ScopedBusyTimeoutCap {
 public:
  explicit ScopedBusyTimeoutCap(int nMaxMs);
  ~ScopedBusyTimeoutCap();
  ScopedBusyTimeoutCap(const ScopedBusyTimeoutCap&) = delete;
  ScopedBusyTimeoutCap& operator=(const ScopedBusyTimeoutCap&) = delete;

 private:
  int nPreviousMs_;
};

}  // namespace orvtest

#endif
