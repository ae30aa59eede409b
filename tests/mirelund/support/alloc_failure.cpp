// The replaced global allocation functions of alloc_failure.h. They take
// their memory from malloc and give it back with free, so every new and
// delete of the program stays a matching pair.
#include "alloc_failure.h"

#include <cstdlib>
#include <new>

#include "alloc_countdown.h"

namespace {

thread_local mirelund_test::AllocationCountdown t_countdown;

void* Allocate(std::size_t nSize) {
  if (t_countdown.FailsNow()) throw std::bad_alloc();
  void* p = std::malloc(nSize == 0 ? 1 : nSize);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace mirelund_test {

void FailAllocation(long nIndex) { t_countdown.Arm(nIndex); }

bool DisarmAllocationFailure() { return t_countdown.Disarm(); }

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
