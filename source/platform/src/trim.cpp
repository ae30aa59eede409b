// StrTrimW.
#include <cstring>

#include "platform/text.h"

namespace {

bool IsOneOf(char16_t ch, LPCWSTR set) {
  for (; *set != u'\0'; ++set)
    if (*set == ch) return true;
  return false;
}

}  // namespace

extern "C" {

// nFirst skips leading members of the set, and nEnd backs over trailing ones but never past
// nFirst, so an all-trim string becomes empty. E.g. "xabx" with "x" gives 1 and 3, so "ab".
BOOL StrTrimW(LPWSTR psz, LPCWSTR pszTrimChars) {
  if (psz == nullptr || pszTrimChars == nullptr) return FALSE;
  size_t nLength = 0;
  while (psz[nLength] != u'\0') ++nLength;
  size_t nFirst = 0;
  while (nFirst < nLength && IsOneOf(psz[nFirst], pszTrimChars)) ++nFirst;
  size_t nEnd = nLength;
  while (nEnd > nFirst && IsOneOf(psz[nEnd - 1], pszTrimChars)) --nEnd;
  // Nothing trimmed also gives FALSE.
  if (nFirst == 0 && nEnd == nLength) return FALSE;
  std::memmove(psz, psz + nFirst, (nEnd - nFirst) * sizeof(char16_t));
  psz[nEnd - nFirst] = u'\0';
  return TRUE;
}

}  // extern "C"
