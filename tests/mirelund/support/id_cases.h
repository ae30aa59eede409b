// The id sequences that the next-free-value helpers are checked with on
// both engines: gaps, the maximum, and a full column.
#ifndef MIRELUND_TEST_ID_CASES_H
#define MIRELUND_TEST_ID_CASES_H

#include <cstdint>
#include <string>
#include <vector>

namespace mirelund_test {

struct IdCase {
  const char* name;
  int32_t first;          // values first..last are stored...
  int32_t last;
  std::vector<int32_t> missing;  // ...except these
  std::vector<int32_t> extra;    // and these are stored too
  bool ok;
  uint32_t expected;      // next free value when ok; error 12 otherwise
};

inline std::vector<IdCase> IdCases() {
  return {
      {"Empty", 1, 0, {}, {}, true, 1},
      {"SmallWithGap", 1, 2, {}, {7}, true, 8},
      {"MaximumBelowLimit", 1, 0, {}, {65534}, true, 65535},
      {"FullRangeWithHole", 1, 65535, {3}, {}, true, 3},
      {"FromZeroWithHole", 0, 65535, {3}, {}, true, 3},
      {"FirstValueFree", 2, 65535, {}, {}, true, 1},
      {"Full", 1, 65535, {}, {}, false, 0},
  };
}

inline std::vector<int32_t> IdValues(const IdCase& c) {
  std::vector<int32_t> values;
  for (int32_t v = c.first; v <= c.last; ++v) {
    bool skip = false;
    for (int32_t m : c.missing) skip = skip || m == v;
    if (!skip) values.push_back(v);
  }
  for (int32_t v : c.extra) values.push_back(v);
  return values;
}

}  // namespace mirelund_test

#endif
