// The outermost frame of an export: nothing thrown inside an export may
// cross the library boundary. The body handles the failures it expects and
// sets their codes; whatever still escapes it (an SQLite or MySQL++
// exception the body did not look for, a failed allocation in a text
// conversion or a container) ends here as FALSE with error 9, logged under
// the export's name.
#ifndef MIRELUND_EXPORTGUARD_H
#define MIRELUND_EXPORTGUARD_H

#include <platform/types.h>

#include <exception>
#include <utility>

#include "wrappers/CppSQLite3.h"
#include "shared/dblog.h"
#include "internal/internal.h"

namespace mirelund_guard {

// Logging must not throw again from inside the handler.
inline void LogEscaped(const char* pszExport, const char* pszKind, const char* pszMessage) noexcept {
  try {
    WriteToLogExA(DBLOG_ERROR, "mirelund.dll", pszExport, DBLOG_SOURCE, __LINE__,
                  "%s: %s", pszKind, pszMessage ? pszMessage : "");
  } catch (...) {
  }
}

}  // namespace mirelund_guard

// Runs body() (returning bool) for the export pszExport. pdwError may be
// null: the body refuses that itself, and the handler then writes nothing.
template <typename Body>
bool GuardedExport(const char* pszExport, DWORD* pdwError, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const CppSQLite3Exception& e) {
    mirelund_guard::LogEscaped(pszExport, "CppSQLite3Exception", e.message());
  } catch (const std::exception& e) {  // mysqlpp::Exception and the standard library's
    mirelund_guard::LogEscaped(pszExport, "Exception", e.what());
  } catch (...) {
    mirelund_guard::LogEscaped(pszExport, "Exception", "unknown");
  }
  if (pdwError != nullptr) *pdwError = ERR_MIRELUND_QUERY;
  return false;
}

#endif
