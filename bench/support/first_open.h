// The library makes "rizuvu.db" (policy and group tables, the preconfigured
// policies) at the first call that reads it and keeps the file open from
// then on; a benchmark makes such a call before it writes rows of its own
// beside the library's.
#ifndef ORV_BENCH_FIRST_OPEN_H
#define ORV_BENCH_FIRST_OPEN_H

#include <platform/win32.h>

#include <cstdio>

#include "grppol/grppol.h"

namespace orvbench {

inline bool OpenThroughLibrary() {
  ACPOLICY_LIST* pList = nullptr;
  DWORD dwError = 0;
  if (!DBGetAllPolicies(&pList, &dwError)) {
    std::fprintf(stderr, "DBGetAllPolicies failed (%lu)\n", static_cast<unsigned long>(dwError));
    return false;
  }
  DBFreePolicy(pList);
  return true;
}

}  // namespace orvbench

#endif  // ORV_BENCH_FIRST_OPEN_H
