// Points in time as the databases keep them (signed 64-bit seconds since
// 1970-01-01 00:00 UTC) and as the records hand them out (SYSTEMTIME, UTC).
// Shared by the database library and the export tool.
//
// The range is that of the runtime's 64-bit calendar functions: from the
// epoch to 3000-12-31 23:59:59. Milliseconds are never read or written.
#ifndef COMMON_TIMECONV_H
#define COMMON_TIMECONV_H

#include <platform/types.h>

#include <cstdint>

// The last second the calendar conversions accept (3000-12-31 23:59:59).
constexpr int64_t kMaxTime64 = 32535215999LL;

// Year, month, day, hour, minute and second taken as UTC; members out of
// their range are carried over (month 13 is January of the next year, day 0
// the last day of the month before). 0 for a null pointer or a time outside
// the range above.
int64_t ConvertSystemTimeToTime64(const SYSTEMTIME* pst);
// The same with the seconds taken as 0.
int64_t ConvertSystemTimeToTime64WithoutSeconds(const SYSTEMTIME* pst);

// Writes year, month, day of week, day, hour, minute and second; false and
// nothing written for a time of 0 or less, one past the range, or a null
// pointer.
bool ConvertTime64ToSystemTime(int64_t llTime, SYSTEMTIME* pst);
// The same with the second member set to 0.
bool ConvertTime64ToSystemTimeWithoutSeconds(int64_t llTime, SYSTEMTIME* pst);

#endif
