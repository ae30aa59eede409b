#include "platform/misc.h"

#include <sys/random.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text.h"

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr long long kEpochDelta = 11644473600LL;
constexpr long long kTicksPerSecond = 10000000LL;

SYSTEMTIME FromTm(const struct tm& tm, long nanoseconds) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(tm.tm_year + 1900);
  st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st.wDay = static_cast<WORD>(tm.tm_mday);
  st.wHour = static_cast<WORD>(tm.tm_hour);
  st.wMinute = static_cast<WORD>(tm.tm_min);
  st.wSecond = static_cast<WORD>(tm.tm_sec);
  st.wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
  return st;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

const char kHex[] = "0123456789abcdef";

// The local time of the rest of one local minute, kept by each thread: in
// it the local time moves with the UTC clock, so a call costs one clock
// read instead of a time-zone conversion. The next minute, a clock set back
// or a time-zone change (TZ and tzset) converts again, and so the offset is
// taken afresh at least once a minute. A minute in which the offset changes
// (a daylight-saving switch) is kept only a second at a time.
struct LocalMinute {
  time_t from;   // UTC seconds [from, until) are covered
  time_t until;
  struct tm local;  // the local time at `from`
  // The time zone the entry was made in, as tzset leaves it.
  long zone;
  int daylight;
  const char* names[2];
};
thread_local LocalMinute t_localMinute;  // zeroed: covers nothing

bool SameZone(const LocalMinute& m) {
  return m.zone == ::timezone && m.daylight == ::daylight && m.names[0] == ::tzname[0] &&
         m.names[1] == ::tzname[1];
}

bool SameMinute(const struct tm& a, const struct tm& b) {
  return a.tm_min == b.tm_min && a.tm_hour == b.tm_hour && a.tm_mday == b.tm_mday &&
         a.tm_mon == b.tm_mon && a.tm_year == b.tm_year;
}

void ConvertMinute(LocalMinute& m, time_t now) {
  localtime_r(&now, &m.local);
  m.zone = ::timezone;
  m.daylight = ::daylight;
  m.names[0] = ::tzname[0];
  m.names[1] = ::tzname[1];
  m.from = now;
  m.until = now + 1;
  if (m.local.tm_sec >= 59) return;  // the minute's last second (or a leap second)
  // Kept to the minute's end only when the local time there still runs in
  // step: no offset change in between.
  const time_t last = now + (59 - m.local.tm_sec);
  struct tm end;
  if (localtime_r(&last, &end) && end.tm_sec == 59 && SameMinute(end, m.local)) m.until = last + 1;
}

// The clock is read at its tick resolution (a few milliseconds), as the
// local time of Windows is: that read costs a fraction of a precise one,
// and a log line takes the time on every call.
void LocalNow(LocalMinute& m, LPSYSTEMTIME st) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME_COARSE, &ts);
  if (ts.tv_sec < m.from || ts.tv_sec >= m.until || !SameZone(m)) ConvertMinute(m, ts.tv_sec);
  struct tm tm = m.local;
  tm.tm_sec += static_cast<int>(ts.tv_sec - m.from);
  *st = FromTm(tm, ts.tv_nsec);
}

}  // namespace

extern "C" {

void GetLocalTime(LPSYSTEMTIME st) { LocalNow(t_localMinute, st); }

void GetSystemTime(LPSYSTEMTIME st) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  gmtime_r(&ts.tv_sec, &tm);
  *st = FromTm(tm, ts.tv_nsec);
}

void GetSystemTimeAsFileTime(LPFILETIME ft) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  const unsigned long long ticks =
      static_cast<unsigned long long>(ts.tv_sec + kEpochDelta) * kTicksPerSecond +
      static_cast<unsigned long long>(ts.tv_nsec / 100);
  ft->dwLowDateTime = static_cast<DWORD>(ticks);
  ft->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
      st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 ||
      st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const long long days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
  const long long seconds = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
  const unsigned long long ticks =
      static_cast<unsigned long long>(seconds + kEpochDelta) * kTicksPerSecond +
      static_cast<unsigned long long>(st->wMilliseconds) * 10000;
  ft->dwLowDateTime = static_cast<DWORD>(ticks);
  ft->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  if (!ft || !st) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const unsigned long long ticks =
      (static_cast<unsigned long long>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
  if (ticks >= 0x8000000000000000ull) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const long long seconds = static_cast<long long>(ticks / kTicksPerSecond) - kEpochDelta;
  const time_t t = static_cast<time_t>(seconds);
  struct tm tm;
  if (!gmtime_r(&t, &tm)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *st = FromTm(tm, static_cast<long>((ticks % kTicksPerSecond) * 100));
  return TRUE;
}

DWORD GetCurrentThreadId(void) { return static_cast<DWORD>(syscall(SYS_gettid)); }
DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

void Sleep(DWORD milliseconds) {
  struct timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

ULONGLONG GetTickCount64(void) {
  struct timespec ts;
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec / 1000000);
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* value = std::getenv(name);
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  const size_t n = std::strlen(value);
  if (!buffer || n + 1 > size) return static_cast<DWORD>(n + 1);
  std::memcpy(buffer, value, n + 1);
  SetLastError(ERROR_SUCCESS);  // tells an empty value from a missing one
  return static_cast<DWORD>(n);
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* value = std::getenv(plat::ToUtf8(name).c_str());
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  const std::u16string text = plat::ToU16(value);
  if (!buffer || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  SetLastError(ERROR_SUCCESS);  // tells an empty value from a missing one
  return static_cast<DWORD>(text.size());
}

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  BYTE bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return E_FAIL;
    }
    got += static_cast<size_t>(n);
  }
  bytes[6] = static_cast<BYTE>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<BYTE>((bytes[8] & 0x3F) | 0x80);  // variant 1
  guid->Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
  guid->Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
  guid->Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
  std::memcpy(guid->Data4, bytes + 8, 8);
  return S_OK;
}

RPC_STATUS UuidToStringA(const UUID* uuid, RPC_CSTR* text) {
  if (!uuid || !text) return RPC_S_INVALID_ARG;
  char* s = static_cast<char*>(std::malloc(37));
  if (!s) return RPC_S_OUT_OF_MEMORY;
  std::string out;
  auto hex = [&out](unsigned long long v, int digits) {
    for (int i = digits - 1; i >= 0; --i) out += kHex[(v >> (4 * i)) & 0xF];
  };
  hex(uuid->Data1, 8);
  out += '-';
  hex(uuid->Data2, 4);
  out += '-';
  hex(uuid->Data3, 4);
  out += '-';
  hex(uuid->Data4[0], 2);
  hex(uuid->Data4[1], 2);
  out += '-';
  for (int i = 2; i < 8; ++i) hex(uuid->Data4[i], 2);
  std::memcpy(s, out.c_str(), 37);
  *text = reinterpret_cast<RPC_CSTR>(s);
  return RPC_S_OK;
}

RPC_STATUS RpcStringFreeA(RPC_CSTR* text) {
  if (!text) return RPC_S_INVALID_ARG;
  std::free(*text);
  *text = nullptr;
  return RPC_S_OK;
}

}  // extern "C"
