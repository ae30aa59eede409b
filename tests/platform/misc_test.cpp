// GUIDs, time conversions, the environment and the per-thread last error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "platform/win32.h"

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
    EXPECT_EQ(std::memcmp(&back, &c.st, sizeof back), 0) << c.st.wYear;  // day of week too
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
