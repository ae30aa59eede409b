/*
 * Defines CoCreateGuid here: while a ScopedGuidFailure lives, every call returns E_FAIL; otherwise
 * the call goes to the next definition dlsym finds, and it fails as well when there is none.
 */
#include "guid_failure.h"

#include <dlfcn.h>

#include <platform/win32.h>

#include <atomic>

namespace {
std::atomic<bool> g_bFail{false};
}

extern "C" HRESULT CoCreateGuid(GUID* guid) {
  if (g_bFail.load()) return E_FAIL;
  using Fn = HRESULT (*)(GUID*);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "CoCreateGuid"));
  return real != nullptr ? real(guid) : E_FAIL;
}

namespace orvtest {
ScopedGuidFailure::ScopedGuidFailure() { g_bFail.store(true); }
ScopedGuidFailure::~ScopedGuidFailure() { g_bFail.store(false); }
}  // namespace orvtest
