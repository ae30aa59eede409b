/*
 * Converts between SYSTEMTIME and signed second counts with integer day arithmetic over years that
 * begin in March. ToTime64 normalizes the month, counts days with DaysFromCivil and adds the time
 * of day. ToSystemTime splits a count into days and seconds and maps the days back through
 * CivilFromDays. Both reject results past kMaxTime64, and the public functions differ only in
 * whether seconds take part.
 */
#include "common/timeconv.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Rounds toward negative infinity, where C++ division truncates: FloorDiv(-1, 12) is 0 - 1 = -1,
// while -1 / 12 gives 0, so month 0 carries to December of the year before.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar
// (month 1 to 12, day counted from 1 and allowed to run past the month).
int64_t DaysFromCivil(int64_t llYear, int64_t llMonth, int64_t llDay) {
  // January and February count in the year before, which puts the leap day at the end of the year:
  // 2024-02-29 becomes day 365 of year 2023.
  llYear -= llMonth <= 2 ? 1 : 0;
  // An era is a 400-year cycle of 146097 days; yoe is the year within it, 0 to 399.
  const int64_t era = FloorDiv(llYear, 400);
  const int64_t yoe = llYear - era * 400;
  // doy is the 0-based day counted from March 1: month 3 gives 0, month 4 gives (153 + 2) / 5 =
  // 31.
  const int64_t doy = (153 * (llMonth + (llMonth > 2 ? -3 : 9)) + 2) / 5 + llDay - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The offset moves the origin to 1970-01-01: for (1970, 1, 1) the era is 4 and doe is 135080,
  // and 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The civil date of a day count from 1970-01-01 (not negative here).
void CivilFromDays(int64_t z, int64_t* pYear, int64_t* pMonth, int64_t* pDay) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // Undoes the leap-day pattern of the era to get the year within it (0 to 399), correcting at the
  // 4-, 100- and 400-year marks.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp is the month counted from March; mp 10 and 11 are January and February, which belong to the
  // next civil year, hence the +1 below.
  const int64_t mp = (5 * doy + 2) / 153;
  *pDay = doy - (153 * mp + 2) / 5 + 1;
  *pMonth = mp < 10 ? mp + 3 : mp - 9;
  *pYear = yoe + era * 400 + (*pMonth <= 2 ? 1 : 0);
}

int64_t ToTime64(const SYSTEMTIME* pst, bool bWithSeconds) {
  if (pst == nullptr) return 0;
  // Carry whole years out of the month first, as the calendar conversion does.
  const int64_t llMonth0 = static_cast<int64_t>(pst->wMonth) - 1;
  // Month 13 gives llMonth0 12, so the year gains 1 and the month becomes 1.
  const int64_t llYear = static_cast<int64_t>(pst->wYear) + FloorDiv(llMonth0, 12);
  const int64_t llMonth = llMonth0 - FloorDiv(llMonth0, 12) * 12 + 1;
  // The day is added as an offset from the first of the month, so day 0 lands on the last day of
  // the month before.
  const int64_t llDays = DaysFromCivil(llYear, llMonth, 1) + static_cast<int64_t>(pst->wDay) - 1;
  const int64_t llTime = llDays * kSecondsPerDay + static_cast<int64_t>(pst->wHour) * 3600 +
                         static_cast<int64_t>(pst->wMinute) * 60 +
                         (bWithSeconds ? static_cast<int64_t>(pst->wSecond) : 0);
  if (llTime < 0 || llTime > kMaxTime64) return 0;
  return llTime;
}

bool ToSystemTime(int64_t llTime, SYSTEMTIME* pst, bool bWithSeconds) {
  // A count of 0 is refused, so 1970-01-01 00:00:00 cannot be converted back.
  if (pst == nullptr || llTime <= 0 || llTime > kMaxTime64) return false;
  const int64_t llDays = llTime / kSecondsPerDay;
  const int64_t llSecondOfDay = llTime % kSecondsPerDay;
  int64_t llYear = 0, llMonth = 0, llDay = 0;
  CivilFromDays(llDays, &llYear, &llMonth, &llDay);
  pst->wYear = static_cast<WORD>(llYear);
  pst->wMonth = static_cast<WORD>(llMonth);
  // With Sunday as 0, day 4 is Thursday; llDays is never negative here, so % 7 stays within 0 to
  // 6.
  pst->wDayOfWeek = static_cast<WORD>((llDays + 4) % 7);  // 1970-01-01 was a Thursday
  pst->wDay = static_cast<WORD>(llDay);
  pst->wHour = static_cast<WORD>(llSecondOfDay / 3600);
  pst->wMinute = static_cast<WORD>(llSecondOfDay / 60 % 60);
  pst->wSecond = bWithSeconds ? static_cast<WORD>(llSecondOfDay % 60) : 0;
  return true;
}

}  // namespace

int64_t ConvertSystemTimeToTime64(const SYSTEMTIME* pst) { return ToTime64(pst, true); }

int64_t ConvertSystemTimeToTime64WithoutSeconds(const SYSTEMTIME* pst) {
  return ToTime64(pst, false);
}

bool ConvertTime64ToSystemTime(int64_t llTime, SYSTEMTIME* pst) {
  return ToSystemTime(llTime, pst, true);
}

bool ConvertTime64ToSystemTimeWithoutSeconds(int64_t llTime, SYSTEMTIME* pst) {
  return ToSystemTime(llTime, pst, false);
}
