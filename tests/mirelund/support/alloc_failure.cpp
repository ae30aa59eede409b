// The replaced global allocation functions of alloc_failure.h. They take
// their memory from malloc and give it back with free, so every new and
// delete of the program stays a matching pair.
#include "alloc_failure.h"

#include <cstdlib>
#include <new>

namespace {

// -1: disarmed. Otherwise the number of allocations still allowed.
thread_local long t_nAllowed = -1;
thread_local bool t_bFired = false;

void* Allocate(std::size_t nSize) {
  if (t_nAllowed == 0) {
    t_nAllowed = -1;
    t_bFired = true;
    throw std::bad_alloc();
  }
  if (t_nAllowed > 0) --t_nAllowed;
  void* p = std::malloc(nSize == 0 ? 1 : nSize);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace mirelund_test {

void FailAllocation(long nIndex) {
  t_bFired = false;
  t_nAllowed = nIndex;
}

bool DisarmAllocationFailure() {
  t_nAllowed = -1;
  return t_bFired;
}

}  // namespace mirelund_test

void* operator new(std::size_t nSize) { return Allocate(nSize); }
void* operator new[](std::size_t nSize) { return Allocate(nSize); }
void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept {
  try {
    return Allocate(nSize);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t nSize, const std::nothrow_t&) noexcept {
  try {
    return Allocate(nSize);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
