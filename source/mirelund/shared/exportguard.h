// The outermost frame of every export: nothing thrown inside an export may
// cross the library boundary. The body handles the failures it expects and
// sets their codes; whatever still escapes it ends here, logged under the
// export's name, as the export's failure value (FALSE, a null pointer or
// nothing) with the export's code for that kind of failure:
// - an SQLite or MySQL++ exception the body did not look for: the export's
//   query code (9 unless it names another);
// - anything else (a failed allocation in a text conversion or a container,
//   a length error, something that is not even a std::exception): the
//   export's code for an unexpected failure.
// A null pdwError receives nothing; the body refuses that itself.
#ifndef MIRELUND_EXPORTGUARD_H
#define MIRELUND_EXPORTGUARD_H

#include <mysql++.h>
#include <platform/types.h>

#include <exception>
#include <new>
#include <type_traits>
#include <utility>

#include "shared/dblog.h"
#include "wrappers/CppSQLite3.h"
#include "shared/errors.h"
#include "wrappers/CppMySql.h"

// How one export fails when an exception escapes its body.
struct ExportFrame {
  const char* pszExport;              // the name the frame's lines are logged under
  DWORD dwQueryError = ERR_MIRELUND_QUERY;  // an SQLite or MySQL++ exception
  DWORD dwUnexpectedError = ERR_MIRELUND_INVALID_PARAM;  // every other exception
  // The line logged for any escaped exception instead of its kind and
  // message, for the exports whose callers know that line.
  const char* pszEscapedLine = nullptr;
  // A failed allocation, for the exports that report it apart: logged with
  // this kind and "std::bad_alloc", with dwAllocError. Null: as any other
  // exception.
  const char* pszAllocKind = nullptr;
  DWORD dwAllocError = ERR_MIRELUND_INVALID_PARAM;
};

namespace mirelund_guard {

// Logging must not throw again from inside the handler.
inline void LogEscaped(const char* pszExport, const char* pszKind, const char* pszMessage) noexcept {
  try {
    WriteToLogExA(DBLOG_ERROR, "mirelund.dll", pszExport, DBLOG_SOURCE, __LINE__,
                  "%s: %s", pszKind, pszMessage ? pszMessage : "");
  } catch (...) {
  }
}

// The export's own line for an escaped exception, or its kind and message.
inline void LogEscaped(const ExportFrame& frame, const char* pszKind,
                       const char* pszMessage) noexcept {
  if (frame.pszEscapedLine == nullptr) {
    LogEscaped(frame.pszExport, pszKind, pszMessage);
    return;
  }
  try {
    WriteToLogExA(DBLOG_ERROR, "mirelund.dll", frame.pszExport, DBLOG_SOURCE, __LINE__, "%s",
                  frame.pszEscapedLine);
  } catch (...) {
  }
}

// What an export returns when it fails: FALSE, a null pointer, or nothing.
template <typename Result>
Result FailureValue() noexcept {
  if constexpr (!std::is_void_v<Result>) return Result{};
}

inline void SetCode(DWORD* pdwError, DWORD dwCode) noexcept {
  if (pdwError != nullptr) *pdwError = dwCode;
}

}  // namespace mirelund_guard

// Runs body() for the export described by frame and returns its result; an
// exception that escapes the body becomes the export's failure.
template <typename Body>
auto RunExport(const ExportFrame& frame, DWORD* pdwError, Body&& body) noexcept
    -> decltype(std::forward<Body>(body)()) {
  using Result = decltype(std::forward<Body>(body)());
  try {
    return std::forward<Body>(body)();
  } catch (const CppSQLite3Exception& e) {
    mirelund_guard::LogEscaped(frame, "CppSQLite3Exception", e.message());
    mirelund_guard::SetCode(pdwError, frame.dwQueryError);
  } catch (const mysqlpp::Exception& e) {
    mirelund_guard::LogEscaped(frame, "Exception", e.what());
    mirelund_guard::SetCode(pdwError, frame.dwQueryError);
  } catch (const std::bad_alloc& e) {
    if (frame.pszAllocKind != nullptr) {
      mirelund_guard::LogEscaped(frame, frame.pszAllocKind, "std::bad_alloc");
      mirelund_guard::SetCode(pdwError, frame.dwAllocError);
    } else {
      mirelund_guard::LogEscaped(frame, "Exception", e.what());
      mirelund_guard::SetCode(pdwError, frame.dwUnexpectedError);
    }
  } catch (const std::exception& e) {
    mirelund_guard::LogEscaped(frame, "Exception", e.what());
    mirelund_guard::SetCode(pdwError, frame.dwUnexpectedError);
  } catch (...) {
    mirelund_guard::LogEscaped(frame, "Exception", "unknown");
    mirelund_guard::SetCode(pdwError, frame.dwUnexpectedError);
  }
  return mirelund_guard::FailureValue<Result>();
}

// The frame of the exports whose every escaped exception is a failed query
// (error 9).
template <typename Body>
bool GuardedExport(const char* pszExport, DWORD* pdwError, Body&& body) noexcept {
  return RunExport(ExportFrame{pszExport, ERR_MIRELUND_QUERY, ERR_MIRELUND_QUERY}, pdwError,
                   std::forward<Body>(body));
}

#endif
