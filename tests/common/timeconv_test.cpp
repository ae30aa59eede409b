// The time conversion between stored seconds since 1970 (UTC) and
// SYSTEMTIME: known dates both ways, the minute-precision twins, the range
// limits, carried-over members, and that a refused value writes nothing.
#include <gtest/gtest.h>

#include <common/timeconv.h>

#include "system_time.h"

namespace {

struct DateCase {
  int64_t llTime;
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond;
};

SYSTEMTIME Filled(WORD wValue) {
  SYSTEMTIME st;
  st.wYear = st.wMonth = st.wDayOfWeek = st.wDay = wValue;
  st.wHour = st.wMinute = st.wSecond = st.wMilliseconds = wValue;
  return st;
}

using orvtest::Time;

class KnownDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(KnownDates, ConvertBothWays) {
  const DateCase& c = GetParam();
  SYSTEMTIME st = Filled(0xEEEE);
  ASSERT_TRUE(ConvertTime64ToSystemTime(c.llTime, &st));
  EXPECT_EQ(st.wYear, c.wYear);
  EXPECT_EQ(st.wMonth, c.wMonth);
  EXPECT_EQ(st.wDayOfWeek, c.wDayOfWeek);
  EXPECT_EQ(st.wDay, c.wDay);
  EXPECT_EQ(st.wHour, c.wHour);
  EXPECT_EQ(st.wMinute, c.wMinute);
  EXPECT_EQ(st.wSecond, c.wSecond);
  EXPECT_EQ(st.wMilliseconds, 0xEEEE) << "milliseconds are never written";

  // The day of week is ignored on the way back.
  st.wDayOfWeek = 3;
  EXPECT_EQ(ConvertSystemTimeToTime64(&st), c.llTime);
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, KnownDates,
    ::testing::Values(DateCase{1, 1970, 1, 4, 1, 0, 0, 1},            // the epoch's Thursday
                      DateCase{86400, 1970, 1, 5, 2, 0, 0, 0},        // a Friday
                      DateCase{1582979696, 2020, 2, 6, 29, 12, 34, 56},  // leap day
                      DateCase{951782400, 2000, 2, 2, 29, 0, 0, 0},   // leap century
                      DateCase{4107542400, 2100, 3, 1, 1, 0, 0, 0},   // 2100 is no leap year
                      DateCase{946684799, 1999, 12, 5, 31, 23, 59, 59},
                      DateCase{2147483648, 2038, 1, 2, 19, 3, 14, 8},  // past 32 bits
                      DateCase{kMaxTime64, 3000, 12, 3, 31, 23, 59, 59}));

TEST(TimeConv, EpochIsZeroBothWays) {
  SYSTEMTIME st = Time(1970, 1, 1, 0, 0, 0);
  EXPECT_EQ(ConvertSystemTimeToTime64(&st), 0);
  SYSTEMTIME untouched = Filled(0x5A5A);
  EXPECT_FALSE(ConvertTime64ToSystemTime(0, &untouched));
  EXPECT_EQ(untouched.wYear, 0x5A5A);
}

TEST(TimeConv, WithoutSecondsDropsTheSeconds) {
  SYSTEMTIME st = Time(2020, 2, 29, 12, 34, 56);
  const int64_t llMinute = ConvertSystemTimeToTime64WithoutSeconds(&st);
  EXPECT_EQ(llMinute, 1582979640);

  SYSTEMTIME out = Filled(0x1111);
  ASSERT_TRUE(ConvertTime64ToSystemTimeWithoutSeconds(1582979696, &out));
  EXPECT_EQ(out.wMinute, 34);
  EXPECT_EQ(out.wSecond, 0);
  EXPECT_EQ(out.wMilliseconds, 0x1111);
  EXPECT_EQ(ConvertSystemTimeToTime64(&out), llMinute);
}

// Values that cannot be represented: nothing is written, 0 comes back.
TEST(TimeConv, RefusedValuesWriteNothing) {
  const int64_t refused[] = {0, -1, -86400, kMaxTime64 + 1, INT64_MAX, INT64_MIN};
  for (int64_t llTime : refused) {
    SYSTEMTIME st = Filled(0x7777);
    EXPECT_FALSE(ConvertTime64ToSystemTime(llTime, &st)) << llTime;
    EXPECT_FALSE(ConvertTime64ToSystemTimeWithoutSeconds(llTime, &st)) << llTime;
    SYSTEMTIME expected = Filled(0x7777);
    EXPECT_TRUE(orvtest::SameTime(st, expected)) << llTime;
  }
  EXPECT_FALSE(ConvertTime64ToSystemTime(86400, nullptr));

  const SYSTEMTIME outOfRange[] = {Time(0, 0, 0, 0, 0, 0), Time(1969, 12, 31, 23, 59, 59),
                                   Time(3001, 1, 1, 0, 0, 0), Time(65535, 12, 31, 0, 0, 0)};
  for (const SYSTEMTIME& st : outOfRange) {
    EXPECT_EQ(ConvertSystemTimeToTime64(&st), 0) << st.wYear;
    EXPECT_EQ(ConvertSystemTimeToTime64WithoutSeconds(&st), 0) << st.wYear;
  }
  EXPECT_EQ(ConvertSystemTimeToTime64(nullptr), 0);
}

// Members past their range are carried into the next larger one.
TEST(TimeConv, MembersOutOfRangeCarryOver) {
  struct {
    SYSTEMTIME st;
    int64_t llExpected;
  } const cases[] = {
      {Time(2019, 13, 1, 0, 0, 0), 1577836800},  // 2020-01-01
      {Time(2020, 3, 0, 0, 0, 0), 1582934400},   // day 0: 2020-02-29
      {Time(2020, 2, 28, 24, 0, 0), 1582934400},  // hour 24: the next day
      {Time(2020, 2, 29, 23, 0, 3600), 1583020800},  // an hour of seconds: 2020-03-01
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertSystemTimeToTime64(&c.st), c.llExpected);
}

// Every day from the epoch to the end of the range converts there and back
// with a day of week one more than the day before.
TEST(TimeConv, RoundTripEveryDay) {
  WORD wPrevDayOfWeek = 3;
  for (int64_t llTime = 43200; llTime <= kMaxTime64; llTime += 86400) {
    SYSTEMTIME st;
    ASSERT_TRUE(ConvertTime64ToSystemTime(llTime, &st)) << llTime;
    ASSERT_EQ(ConvertSystemTimeToTime64(&st), llTime);
    ASSERT_EQ(st.wDayOfWeek, (wPrevDayOfWeek + 1) % 7) << llTime;
    wPrevDayOfWeek = st.wDayOfWeek;
  }
}

}  // namespace
