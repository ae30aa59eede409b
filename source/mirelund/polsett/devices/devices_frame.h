// The frame of the device-catalogue functions. It is the section frame
// (section_call.h) with the two things the device functions differ in: the
// words of their entry line, and the lines and code of their catch, which
// vary from one function to the next:
//
//   return devices::Run(DBLOG_HERE, "Entry.", &g_RizUvuDB, pdwError, devices::kReadCatch,
//                       [&](polsett::SectionCall& call) { ... return true; });
//
// A body returns true (TRUE, code 0, "Exit."), false (FALSE with the code
// the body set), or Outcome::Kept (TRUE; the code and the exit line are the
// body's own business). A CppSQLite3Exception thrown in the body is logged
// with the catch's lines and gives FALSE with the catch's code; scoped
// transactions and connections inside the body have ended by then.
#ifndef MIRELUND_POLSETT_DEVICES_FRAME_H
#define MIRELUND_POLSETT_DEVICES_FRAME_H

#include <platform/win32.h>

#include <type_traits>
#include <utility>

#include "internal/internal.h"
#include "polsett/frame/section_call.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "wrappers/CppSQLite3.h"

namespace polsett::devices {

// One logged line of a catch, at level 1: its format has one "%s", given
// the exception's message or the statement that was running.
struct CatchLine {
  const char* pszFormat;  // null: no line
  bool bStatement;
};

struct CatchLines {
  CatchLine first;
  CatchLine second;
  DWORD dwCode;
};

// Readers: the lists, the summary and the import readers.
constexpr CatchLines kReadCatch{{"Query failed (Error -> %s)", false}, {nullptr, false}, 9};

enum class Outcome { Failed, Succeeded, Kept };

// Logs the catch's lines and sets its code; FALSE.
BOOL Caught(SectionCall& call, const CatchLines& lines, const CppSQLite3Exception& e);

template <typename Body>
BOOL Run(const mirelund_log::Site& site, const char* pszEntry, CppSQLite3DB* pDB, DWORD* pdwError,
         const CatchLines& lines, Body&& body) {
  SectionCall call(site, pDB, pdwError);
  call.Log(DBLOG_INFO, "%s", pszEntry);
  Outcome eOutcome = Outcome::Failed;
  try {
    if constexpr (std::is_same_v<decltype(body(call)), Outcome>) {
      eOutcome = std::forward<Body>(body)(call);
    } else {
      eOutcome = std::forward<Body>(body)(call) ? Outcome::Succeeded : Outcome::Failed;
    }
  } catch (const CppSQLite3Exception& e) {
    return Caught(call, lines, e);
  }
  if (eOutcome == Outcome::Succeeded) return call.Succeed();
  return eOutcome == Outcome::Kept ? TRUE : FALSE;
}

// Opens the writer's own connection to "rizuvu.db"; a failure logs
// pszFailure (level 1) and sets OpenDatabase's code. Success leaves the
// caller's code as it was.
bool OpenOwnFile(SectionCall& call, dbscope::CSqliteFile& file, const char* pszFailure);

// The exports that write on a connection of their own: the pointer checks
// (a null input is "Invalid parameters received." and 1), then
// body(call, file) in the frame, the connection still closed; it is closed
// again when the export ends, whatever happened.
template <typename Body>
bool RunOwnFileExport(const mirelund_log::Site& site, const char* pszEntry, const CatchLines& lines,
                      const void* pInput, DWORD* pdwError, Body&& body) {
  return GuardedExport(site.pszFunction, pdwError, [&] {
    constexpr exportentry::ExportOpening kOpening =
        exportentry::kOpening.Entry(exportentry::kNoEntry).Missing("Invalid parameters received.");
    if (!exportentry::Open(site, pdwError, {pInput}, kOpening)) return false;
    dbscope::CSqliteFile file;
    return Run(site, pszEntry, file.get(), pdwError, lines,
               [&](SectionCall& call) { return body(call, file); }) != FALSE;
  });
}

}  // namespace polsett::devices

#endif
