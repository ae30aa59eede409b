// A policy record as the console fills one for an insert: its id, its name
// (at most 255 UTF-16 units, cut there) and its flags; every other byte 0.
#ifndef MIRELUND_TEST_SAMPLE_POLICY_H
#define MIRELUND_TEST_SAMPLE_POLICY_H

#include <platform/win32.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "grppol/grppol.h"

namespace mirelund_test {

inline ACPOLICY SamplePolicy(WORD wId, const std::u16string& name, DWORD dwFlags = 0) {
  ACPOLICY policy;
  std::memset(&policy, 0, sizeof(policy));
  policy.PolicyId = wId;
  policy.ExFlags = dwFlags;
  std::memcpy(policy.PolicyName, name.data(), std::min<size_t>(name.size(), 255) * 2);
  return policy;
}

}  // namespace mirelund_test

#endif
