// The product versions of export files compare as numbers.
#include <gtest/gtest.h>

#include "polsett/exports/version_compare.h"

namespace {

// nOrder is the expected sign: -1 if the left version is older, 1 if newer.
struct VersionCase {
  const char* pszLeft;
  const char* pszRight;
  int nOrder;  // -1, 0, 1
};

// Collapses any result to -1, 0 or 1, so only the sign of the comparison is checked.
int Sign(int n) { return n < 0 ? -1 : n > 0 ? 1 : 0; }

TEST(PolsettVersionCompare, MajorThenMinorAsNumbers) {
  // "7.10" beats "7.2" because 10 > 2 as numbers. A missing or non-numeric part, or a third part,
  // counts as 0 or is ignored. Empty, null, letters and a leading space all read as 0.0.
  const VersionCase cases[] = {
      {"10.0", "9.0", 1},   {"9.0", "10.0", -1}, {"7.10", "7.2", 1},  {"7.4", "7.4", 0},
      {"7.3", "7.4", -1},   {"8.0", "7.9", 1},   {"7", "7.0", 0},     {"7.", "7.0", 0},
      {"7.4.9", "7.4", 0},  {"7.x", "7.0", 0},   {"", "0.0", 0},      {"abc", "0.0", 0},
      {nullptr, "0", 0},    {" 7.4", "0.0", 0},  {"0.1", "", 1},
      {"99999999999.0", "4294967295.0", 0},
  };
  for (const VersionCase& c : cases) {
    EXPECT_EQ(Sign(polsett::CompareProductVersions(c.pszLeft, c.pszRight)), c.nOrder)
        << (c.pszLeft ? c.pszLeft : "(null)") << " vs " << c.pszRight;
  }
}

}  // namespace
