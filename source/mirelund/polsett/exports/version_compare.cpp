/*
 * Parses "<major>.<minor>" version texts into two unsigned numbers and compares them numerically,
 * major first, then minor. ReadNumber saturates instead of wrapping.
 */
#include "polsett/exports/version_compare.h"

#include <limits>

namespace polsett {

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The decimal number at p (0 without digits); p is left after its digits.
uint32_t ReadNumber(const char*& p) {
  constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
  uint32_t uValue = 0;
  for (; IsDigit(*p); ++p) {
    const uint32_t uDigit = static_cast<uint32_t>(*p - '0');
    // The test is an overflow check done before multiplying. With uValue 429496729 and digit 6,
    // (4294967295-6)/10 is 429496728, so the value sticks at kMax; with digit 5 the bound is
    // 429496729, so the result is exactly 4294967295.
    uValue = uValue > (kMax - uDigit) / 10 ? kMax : uValue * 10 + uDigit;
  }
  return uValue;
}

int Order(uint32_t uLeft, uint32_t uRight) { return uLeft < uRight ? -1 : uLeft > uRight ? 1 : 0; }

}  // namespace

ProductVersion ParseProductVersion(const char* pszText) {
  ProductVersion version;
  if (pszText == nullptr || !IsDigit(*pszText)) return version;
  const char* p = pszText;
  version.uMajor = ReadNumber(p);
  // The pre-increment skips the dot; "7." or "7.x" leaves minor 0 because ReadNumber finds no
  // digits.
  if (*p == '.') version.uMinor = ReadNumber(++p);
  return version;
}

int CompareProductVersions(const char* pszLeft, const char* pszRight) {
  const ProductVersion left = ParseProductVersion(pszLeft);
  const ProductVersion right = ParseProductVersion(pszRight);
  const int nMajor = Order(left.uMajor, right.uMajor);
  return nMajor != 0 ? nMajor : Order(left.uMinor, right.uMinor);
}

}  // namespace polsett
