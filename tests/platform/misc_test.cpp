// GUIDs, time conversions, the environment and the per-thread last error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "platform/win32.h"
#include "system_time.h"

namespace {

std::string NewGuidText() {
  GUID g;
  EXPECT_EQ(CoCreateGuid(&g), S_OK);
  RPC_CSTR text = nullptr;
  EXPECT_EQ(UuidToStringA(&g, &text), RPC_S_OK);
  std::string s(reinterpret_cast<char*>(text));
  EXPECT_EQ(RpcStringFreeA(&text), RPC_S_OK);
  EXPECT_EQ(text, nullptr);
  return s;
}

TEST(Guid, RandomVersion4InLowerCase) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string s = NewGuidText();
    EXPECT_EQ(s.size(), 36u);
    EXPECT_TRUE(std::regex_match(s, form)) << s;
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Guid, TextFollowsTheFieldOrder) {
  const GUID g = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  RPC_CSTR text = nullptr;
  ASSERT_EQ(UuidToStringA(&g, &text), RPC_S_OK);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "01234567-89ab-cdef-0123-456789abcdef");
  RpcStringFreeA(&text);
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(Time, FileTimeOfKnownDates) {
  struct Case {
    SYSTEMTIME st;
    ULONGLONG ticks;
  };
  const Case cases[] = {
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0ull},
      {{2000, 2, 2, 29, 12, 30, 15, 250}, 125963010152500000ull},
  };
  for (const auto& c : cases) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
    EXPECT_EQ((ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ticks);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_TRUE(orvtest::SameTime(back, c.st)) << c.st.wYear;  // day of week too
  }
  SYSTEMTIME bad = {2001, 2, 0, 29, 0, 0, 0, 0};  // no 29 February in 2001
  FILETIME ft;
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Time, SystemTimeAgreesWithFileTime) {
  SYSTEMTIME st;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  GetSystemTime(&st);
  FILETIME fromSt;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &fromSt));
  const auto a = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  const auto b = (ULONGLONG(fromSt.dwHighDateTime) << 32) | fromSt.dwLowDateTime;
  const auto gap = a > b ? a - b : b - a;
  EXPECT_LT(gap, 600000000ull);  // the same minute, not a different epoch or unit
  SYSTEMTIME local;
  GetLocalTime(&local);
  EXPECT_GE(local.wYear, 2024);
  EXPECT_LE(local.wMilliseconds, 999);
}

// Sets TZ for one test and puts the old value back.
class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    if (hadTz_) oldTz_ = tz;
  }
  void TearDown() override {
    if (hadTz_) ::setenv("TZ", oldTz_.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
  }
  static void UseZone(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  static time_t Now() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
  }
  // GetLocalTime gives the local time (as the C library converts it) of a
  // second between the clock readings around the call; it reads the clock
  // at tick resolution, so it may lag the first reading by a tick.
  static bool LocalNowMatches() {
    const time_t before = Now() - 1;
    SYSTEMTIME st;
    GetLocalTime(&st);
    const time_t after = Now();
    for (time_t t = before; t <= after; ++t) {
      struct tm tm;
      localtime_r(&t, &tm);
      if (st.wYear == tm.tm_year + 1900 && st.wMonth == tm.tm_mon + 1 && st.wDay == tm.tm_mday &&
          st.wDayOfWeek == tm.tm_wday && st.wHour == tm.tm_hour && st.wMinute == tm.tm_min &&
          st.wSecond == tm.tm_sec) {
        return true;
      }
    }
    return false;
  }

 private:
  bool hadTz_ = false;
  std::string oldTz_;
};

// Each zone is taken at once, not after the minute the last one was read in.
TEST_F(LocalTimeTest, FollowsTimeZoneChangesAtOnce) {
  for (const char* tz : {"UTC0", "IST-5:30", "EST5EDT,M3.2.0,M11.1.0",
                         "NZST-12NZDT,M9.5.0,M4.1.0/3", "XST-0:00:30", "UTC0"}) {
    UseZone(tz);
    for (int read = 0; read < 3; ++read) EXPECT_TRUE(LocalNowMatches()) << tz;
  }
}

// A zone at UTC whose daylight time (UTC+1) starts two seconds from now, at
// whatever second of the minute that falls: the switch is seen within a
// second, not at the end of the minute.
TEST_F(LocalTimeTest, DaylightSwitchInsideAMinuteIsSeenAtOnce) {
  const time_t switchAt = Now() + 2;
  struct tm u;
  gmtime_r(&switchAt, &u);
  char tz[80];
  std::snprintf(tz, sizeof tz, "STD0DST-1,%d/%02d:%02d:%02d,%d/0", u.tm_yday, u.tm_hour,
                u.tm_min, u.tm_sec, (u.tm_yday + 180) % 365);
  UseZone(tz);
  // The C library takes the rule: daylight time from that second on.
  struct tm before, after;
  const time_t lastStandard = switchAt - 1;
  localtime_r(&lastStandard, &before);
  localtime_r(&switchAt, &after);
  ASSERT_EQ(before.tm_isdst, 0) << tz;
  ASSERT_EQ(after.tm_isdst, 1) << tz;

  EXPECT_TRUE(LocalNowMatches()) << tz;  // standard time, read before the switch
  ASSERT_LT(Now(), switchAt);
  // A second past the switch, so every second the check allows is daylight
  // time.
  while (Now() < switchAt + 1) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(LocalNowMatches()) << tz;  // daylight time
}

TEST(Environment, WindowsSizeRules) {
  ::setenv("ORV_PLATFORM_TEST_VAR", "\xC3\xA9t\xC3\xA9", 1);
  char16_t buf[8];
  EXPECT_EQ(GetEnvironmentVariableW(u"ORV_PLATFORM_TEST_VAR", buf, 8), 3u);
  EXPECT_EQ(std::u16string(buf), u"\u00e9t\u00e9");
  EXPECT_EQ(GetEnvironmentVariableW(u"ORV_PLATFORM_TEST_VAR", buf, 3), 4u);  // needs 4 with the terminator
  char nb[4];
  EXPECT_EQ(GetEnvironmentVariableA("ORV_PLATFORM_TEST_VAR", nb, 4), 6u);  // 5 bytes and the terminator
  ::unsetenv("ORV_PLATFORM_TEST_VAR");
  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableA("ORV_PLATFORM_TEST_VAR", nb, 4), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
}

TEST(Threads, LastErrorAndIdsBelongToTheThread) {
  SetLastError(1234);
  DWORD other = 0, otherId = 0;
  std::thread t([&] {
    other = GetLastError();
    SetLastError(5);
    otherId = GetCurrentThreadId();
  });
  t.join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), 1234u);
  EXPECT_NE(otherId, GetCurrentThreadId());
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
}

}  // namespace
