// The product versions that export files carry in ORVExportDB.ORVVersion
// ("7.4", as the version library writes it). Every reader of an export file
// compares them here, as numbers: major first, then minor, so that "10.0"
// is newer than "9.0" and "7.10" newer than "7.2".
#ifndef MIRELUND_POLSETT_VERSION_COMPARE_H
#define MIRELUND_POLSETT_VERSION_COMPARE_H

#include <cstdint>

namespace polsett {

struct ProductVersion {
  uint32_t uMajor = 0;
  uint32_t uMinor = 0;
};

// "<major>.<minor>" or "<major>" (minor 0); whatever follows the minor
// number is ignored, and a minor part without digits counts as 0. A null
// text, or one that does not begin with a digit, is 0.0. Numbers past 32
// bits stop at the largest value.
ProductVersion ParseProductVersion(const char* pszText);

// Below 0, 0 or above 0 as the left version is older than, the same as or
// newer than the right one.
int CompareProductVersions(const char* pszLeft, const char* pszRight);

}  // namespace polsett

#endif
