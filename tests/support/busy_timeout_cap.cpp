/*
 * Defines sqlite3_busy_timeout here and forwards each call to the next definition dlsym finds,
 * with the time-out lowered to the cap that a live ScopedBusyTimeoutCap set.
 */
#include "busy_timeout_cap.h"

#include <dlfcn.h>
#include <sqlite3.h>

#include <atomic>

namespace {

std::atomic<int> g_nCapMs{0};  // 0: not capped

}  // namespace

extern "C" __attribute__((visibility("default"))) int sqlite3_busy_timeout(sqlite3* pDB, int nMs) {
  static const auto real =
      reinterpret_cast<int (*)(sqlite3*, int)>(dlsym(RTLD_NEXT, "sqlite3_busy_timeout"));
  const int nCapMs = g_nCapMs.load();
  // With a cap of 2000, a request of 60000 passes 2000 on and a request of 500 passes 500.
  return real(pDB, nCapMs > 0 && nMs > nCapMs ? nCapMs : nMs);
}

namespace orvtest {

ScopedBusyTimeoutCap::ScopedBusyTimeoutCap(int nMaxMs) : nPreviousMs_(g_nCapMs.exchange(nMaxMs)) {}

ScopedBusyTimeoutCap::~ScopedBusyTimeoutCap() { g_nCapMs.store(nPreviousMs_); }

}  // namespace orvtest
