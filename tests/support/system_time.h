// SYSTEMTIME values in tests: one made from its date and time, and the two
// ways the tests compare them.
#ifndef ORV_TEST_SYSTEM_TIME_H
#define ORV_TEST_SYSTEM_TIME_H

#include <platform/types.h>

#include <cstring>

namespace orvtest {

// A date and time; the day of the week, and the milliseconds unless given,
// are left 0.
inline SYSTEMTIME Time(WORD wYear, WORD wMonth, WORD wDay, WORD wHour, WORD wMinute,
                       WORD wSecond = 0, WORD wMilliseconds = 0) {
  SYSTEMTIME st{};
  st.wYear = wYear;
  st.wMonth = wMonth;
  st.wDay = wDay;
  st.wHour = wHour;
  st.wMinute = wMinute;
  st.wSecond = wSecond;
  st.wMilliseconds = wMilliseconds;
  return st;
}

// The comparisons take copies: the times of packed records are not aligned
// for a reference.

// Every member the same, the day of the week and the milliseconds too.
inline bool SameTime(SYSTEMTIME a, SYSTEMTIME b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The same date and time to the second, for a store that keeps neither the
// day of the week nor the milliseconds.
inline bool SameSecond(SYSTEMTIME a, SYSTEMTIME b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

}  // namespace orvtest

#endif
