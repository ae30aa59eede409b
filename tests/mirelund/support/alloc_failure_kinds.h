// The two ways the tests make an allocation of a call fail, for tables of
// cases: the program's own allocations (operator new throws), or those of
// the MySQL client library (its malloc returns null, and it reports a
// client-side error). A program that uses them links alloc_failure.cpp and
// client_alloc_failure.cpp.
#ifndef MIRELUND_TEST_ALLOC_FAILURE_KINDS_H
#define MIRELUND_TEST_ALLOC_FAILURE_KINDS_H

#include "alloc_failure.h"
#include "client_alloc_failure.h"

namespace mirelund_test {

struct AllocationFailureKind {
  const char* pszName;
  void (*pfnFail)(long nIndex);  // the allocation of that index fails
  bool (*pfnDisarm)();           // true when it failed
};

inline const AllocationFailureKind kAllocationFailureKinds[] = {
    {"Own", &FailAllocation, &DisarmAllocationFailure},
    {"Client", &FailClientAllocation, &DisarmClientAllocationFailure},
};

}  // namespace mirelund_test

#endif
