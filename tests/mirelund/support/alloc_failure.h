// Allocation-failure injection for the export tests: the program that links
// alloc_failure.cpp replaces the global operator new, and a test makes the
// n-th allocation of its own thread throw std::bad_alloc. Other threads and
// a disarmed thread allocate as usual.
#ifndef MIRELUND_TEST_ALLOC_FAILURE_H
#define MIRELUND_TEST_ALLOC_FAILURE_H

#include <gtest/gtest.h>

#include <platform/types.h>

namespace mirelund_test {

// The allocation of index nIndex (0 is the next one) on this thread fails.
void FailAllocation(long nIndex);
// Stops the injection; true when the failure was thrown.
bool DisarmAllocationFailure();

// Runs call(&dwError) once for each allocation it makes, with that
// allocation failing, until a run makes no failing allocation (the last run
// is a normal one and is left to the caller to check through its own
// state). Every run must return instead of throwing, and report its result
// consistently: true with error 0, or false with a code other than 0.
template <typename Call>
void ExpectEveryAllocationFailureHandled(Call call) {
  const long kMaxAllocations = 20000;
  for (long n = 0; n < kMaxAllocations; ++n) {
    DWORD dwError = 77;
    bool bResult = false;
    bool bThrew = false;
    FailAllocation(n);
    try {
      bResult = call(&dwError);
    } catch (...) {
      bThrew = true;
    }
    const bool bFired = DisarmAllocationFailure();
    if (bThrew) {
      ADD_FAILURE() << "an exception left the export when allocation " << n << " failed";
      return;
    }
    if (bResult) {
      EXPECT_EQ(dwError, 0u) << "allocation " << n;
    } else {
      EXPECT_NE(dwError, 0u) << "allocation " << n;
      EXPECT_NE(dwError, 77u) << "no code written; allocation " << n;
    }
    if (!bFired) return;
  }
  ADD_FAILURE() << "the call makes more than " << kMaxAllocations << " allocations";
}

}  // namespace mirelund_test

#endif
