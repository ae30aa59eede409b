// The installation's MySQL timeouts, read at each connect so a change
// reaches the next connection without a restart.
#include <platform/win32.h>

#include <atomic>
#include <cstdlib>

#include "wrappers/CppMySql.h"

namespace {

const unsigned long kMaxTimeoutSeconds = 3600;

std::atomic<MySqlTimeoutReport> g_pfnReport{nullptr};

unsigned int SecondsFromEnvironment(const char* pszName, unsigned int uDefault) {
  char szValue[32] = {};
  const DWORD dwLength = GetEnvironmentVariableA(pszName, szValue, sizeof(szValue));
  if (dwLength == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return uDefault;
  // Digits only: strtoul alone would take blanks, a sign or trailing text.
  bool bValid = dwLength > 0 && dwLength < sizeof(szValue);
  for (DWORD i = 0; bValid && i < dwLength; ++i) bValid = szValue[i] >= '0' && szValue[i] <= '9';
  const unsigned long ulValue = bValid ? std::strtoul(szValue, nullptr, 10) : 0;
  if (ulValue == 0 || ulValue > kMaxTimeoutSeconds) {
    const MySqlTimeoutReport pfnReport = g_pfnReport.load();
    if (pfnReport != nullptr)
      pfnReport(MySqlTimeoutSite{__func__, MIRELUND_UNIT, __LINE__}, pszName, kMaxTimeoutSeconds,
                uDefault);
    return uDefault;
  }
  return static_cast<unsigned int>(ulValue);
}

}  // namespace

MYSQL_TIMEOUTS MySqlTimeouts() {
  return {SecondsFromEnvironment("ORV_MYSQL_CONNECT_TIMEOUT", kDefaultConnectTimeoutSeconds),
          SecondsFromEnvironment("ORV_MYSQL_READ_TIMEOUT", kDefaultReadWriteTimeoutSeconds),
          SecondsFromEnvironment("ORV_MYSQL_WRITE_TIMEOUT", kDefaultReadWriteTimeoutSeconds)};
}

void SetMySqlTimeoutReport(MySqlTimeoutReport pfnReport) { g_pfnReport.store(pfnReport); }
