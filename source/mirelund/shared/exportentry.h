// The opening and the ends of an export, written once for every unit: the
// entry line, the refusal of a null pdwError, the error preset and the
// refusal of missing arguments; the failure that logs and sets a code, and
// the success that clears it. Every text and code is the export's own
// (its callers have read those lines for years): an ExportOpening names
// them, the order is fixed here. Lines are logged under the site the
// export passes (DBLOG_HERE), so they read as the export's own.
//
//   if (!exportentry::Open(DBLOG_HERE, pdwError, {pApp}, kOpening)) return false;
//
// The outer frame that stops exceptions is RunExport (exportguard.h).
#ifndef MIRELUND_EXPORTENTRY_H
#define MIRELUND_EXPORTENTRY_H

#include <platform/types.h>

#include <initializer_list>

#include "shared/errors.h"
#include "shared/dblog.h"

namespace exportentry {

// For ExportOpening: the code is left as it is.
inline constexpr DWORD kKeepError = 0xFFFFFFFFu;
// For ExportOpening::dwEntryLevel: the export logs no entry line here.
inline constexpr DWORD kNoEntry = 0;

// How one export opens. Built from kOpening with the members below, e.g.
// kOpening.NullError("NULL == pdwError").Missing("NULL parameter found.").
struct ExportOpening {
  DWORD dwEntryLevel = DBLOG_INFO;                 // level of the entry line; kNoEntry: none
  const char* pszEntry = "Entry.";                 // the entry line
  const char* pszNullError = "NULL == pdwError.";  // logged for a null pdwError
  DWORD dwNullErrorLevel = DBLOG_ERROR;            // its level
  // Code set as soon as pdwError is there, before the arguments are looked
  // at (kKeepError: none); it stays until the export sets another.
  DWORD dwPreset = kKeepError;
  const char* pszMissing = "Invalid parameter.";      // logged for a missing argument
  DWORD dwMissingError = ERR_MIRELUND_INVALID_PARAM;  // its code (kKeepError: none)
  // A null pdwError is one more missing argument: refused with pszMissing
  // alone (and the code, when pdwError is there), not with pszNullError.
  bool bJointRefusal = false;
  DWORD dwMissingLevel = DBLOG_ERROR;  // level of pszMissing
  // Code set once the arguments are accepted (kKeepError: none): for the
  // exports that refuse a missing argument without touching the code.
  DWORD dwAccepted = kKeepError;
  // A line logged (level 1) after either refusal, for the exports that
  // close each failure with one (null: none).
  const char* pszRefusalEnd = nullptr;

  constexpr ExportOpening Entry(DWORD dwLevel, const char* pszLine = "Entry.") const {
    ExportOpening o = *this;
    o.dwEntryLevel = dwLevel;
    o.pszEntry = pszLine;
    return o;
  }
  constexpr ExportOpening NullError(const char* pszLine, DWORD dwLevel = DBLOG_ERROR) const {
    ExportOpening o = *this;
    o.pszNullError = pszLine;
    o.dwNullErrorLevel = dwLevel;
    return o;
  }
  constexpr ExportOpening Preset(DWORD dwCode = ERR_MIRELUND_INVALID_PARAM) const {
    ExportOpening o = *this;
    o.dwPreset = dwCode;
    return o;
  }
  constexpr ExportOpening Missing(const char* pszLine,
                                  DWORD dwCode = ERR_MIRELUND_INVALID_PARAM) const {
    ExportOpening o = *this;
    o.pszMissing = pszLine;
    o.dwMissingError = dwCode;
    return o;
  }
  constexpr ExportOpening MissingLevel(DWORD dwLevel) const {
    ExportOpening o = *this;
    o.dwMissingLevel = dwLevel;
    return o;
  }
  constexpr ExportOpening Accepted(DWORD dwCode = ERR_MIRELUND_INVALID_PARAM) const {
    ExportOpening o = *this;
    o.dwAccepted = dwCode;
    return o;
  }
  constexpr ExportOpening EndLine(const char* pszLine) const {
    ExportOpening o = *this;
    o.pszRefusalEnd = pszLine;
    return o;
  }
  constexpr ExportOpening Joint() const {
    ExportOpening o = *this;
    o.bJointRefusal = true;
    return o;
  }
};

// "Entry.", "NULL == pdwError.", no preset, "Invalid parameter." with 1.
inline constexpr ExportOpening kOpening{};

// The opening of an export: its entry line; a null pdwError refused (only
// logged: there is nowhere to put a code); the preset; then bArgumentsGiven
// false refused with the missing-argument line and code; else the accepted
// code set. True when the export may go on.
bool Open(const mirelund_log::Site& site, DWORD* pdwError, bool bArgumentsGiven,
          const ExportOpening& opening);
// The same where every pointer of args must be non-null.
bool Open(const mirelund_log::Site& site, DWORD* pdwError, std::initializer_list<const void*> args,
          const ExportOpening& opening);

// A failure: pszFormat (one %s, filled with pszText, "" for null) logged as
// an error, the code set. Always false.
bool Fail(const mirelund_log::Site& site, DWORD* pdwError, DWORD dwCode, const char* pszFormat,
          const char* pszText);
// A failure with a plain line. Always false.
inline bool Fail(const mirelund_log::Site& site, DWORD* pdwError, DWORD dwCode,
                 const char* pszLine) {
  return Fail(site, pdwError, dwCode, "%s", pszLine);
}

// The successful end: code 0 and pszExit logged (level 2). Always true.
bool Succeed(const mirelund_log::Site& site, DWORD* pdwError, const char* pszExit = "Exit.");
// The successful end of the exports that leave the code as their steps set
// it (a step may have said "no record" and the export still succeeds):
// pszExit logged (level 2), the code untouched. Always true.
bool SucceedAsSet(const mirelund_log::Site& site, const char* pszExit = "Exit.");

}  // namespace exportentry

#endif
