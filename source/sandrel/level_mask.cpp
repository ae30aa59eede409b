/*
 * Keeps the level mask in a shared mapping made on first use. At release a process-private copy
 * takes its place, so later calls still read the last value.
 */
#include "level_mask.h"

namespace sandrel {
namespace {

std::atomic<std::atomic<DWORD>*> g_pMask{nullptr};
// Serves the calls that still come after unload.
std::atomic<DWORD> g_privateMask{kInitialLevelMask};

std::atomic<DWORD>* MapOnce() {
  static std::atomic<DWORD>* const mapped = [] {
    std::atomic<DWORD>* p = plat::MapSharedDword(kLevelMaskName, kInitialLevelMask);
    g_pMask.store(p, std::memory_order_release);
    return p;
  }();
  return mapped;
}

}  // namespace

std::atomic<DWORD>& SharedLevelMask() {
  std::atomic<DWORD>* p = g_pMask.load(std::memory_order_acquire);
  // Once g_pMask is set, the static initialiser is skipped. After release it points at
  // g_privateMask, and MapOnce is not consulted.
  return p != nullptr ? *p : *MapOnce();
}

void ReleaseLevelMask() {
  std::atomic<DWORD>* p = g_pMask.load(std::memory_order_acquire);
  if (p == nullptr || p == &g_privateMask) return;
  g_privateMask.store(p->load(std::memory_order_relaxed), std::memory_order_relaxed);
  g_pMask.store(&g_privateMask, std::memory_order_release);
  plat::UnmapSharedDword(p);
}

}  // namespace sandrel
