// The frame every section reader and writer runs in.
//
// A section reader takes (record, policy id, pdwError) and reads through the
// process-wide connection g_RizUvuDB, which the front door has opened; a
// writer takes (connection, record, policy id, pdwError) and works inside
// the caller's "BEGIN IMMEDIATE TRANSACTION;", opening none of its own: a
// writer that fails leaves its rows to the caller's rollback. Both run their
// body through RunReader / RunWriter:
//
//   BOOL GetGeneralSetting(GENERAL_SETTINGS* p, WORD wPolicyId, DWORD* pdwError) {
//     return polsett::RunReader(DBLOG_HERE, polsett::kOneLine, pdwError,
//                               [&](polsett::SectionCall& call) { ... return true; });
//   }
//
// The frame's ends are the export kit's (shared/exportentry.h): it logs
// "Entry." (level 2); a body that returns true gives TRUE with code 0 and
// "Exit."; a body that returns false gives FALSE with the code the body (or
// the helper that failed in it) has set. A CppSQLite3Exception thrown in the
// body is logged in the section's catch family and gives FALSE with code 9
// (reader) or 1 (writer), unless the style names a code of its own. Every
// line is logged under the section function's own name (the site of
// DBLOG_HERE); the body's and the catch family's lines are built in a buffer
// of 4096 characters and cut there.
#ifndef MIRELUND_POLSETT_SECTION_CALL_H
#define MIRELUND_POLSETT_SECTION_CALL_H

#include <platform/win32.h>

#include <string>
#include <utility>

#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/exportentry.h"
#include "shared/fieldcall.h"
#include "shared/statements.h"
#include "wrappers/CppSQLite3.h"

namespace polsett {

// The catch texts of a section function; the exception's message is the
// "%s" of each line.
enum class CatchFamily {
  // One line at level 1: "Query failed (Error -> %s)" (readers) or
  // "SQL operation failed (Error -> %s)" (writers).
  OneLine,
  // "CppSQLite3Exception: %s" at level 1, then "Query: %s" with the
  // statement being run, at the style's level.
  TwoLine,
  // "Query (%s)" with the statement, then the one-line text, both level 1.
  QueryFirst,
};

struct CatchStyle {
  CatchFamily eFamily;
  DWORD dwQueryLevel;  // the level of "Query: %s" (two-line family only)
  DWORD dwCode = 0;    // the code set; 0: 9 for a reader, 1 for a writer
  const char* pszQueryLine = "Query (%s)";  // the statement's line (query-first family)
};

constexpr CatchStyle kOneLine{CatchFamily::OneLine, 0};
constexpr CatchStyle kQueryFirst{CatchFamily::QueryFirst, 0};
// The query-first family as the DLP readers write it: "Query(%s)".
constexpr CatchStyle kQueryFirstNoBlank{CatchFamily::QueryFirst, 0, 0, "Query(%s)"};
// dwCode for a section whose writer reports its exceptions like its reader.
constexpr CatchStyle TwoLine(DWORD dwQueryLevel, DWORD dwCode = 0) {
  return {CatchFamily::TwoLine, dwQueryLevel, dwCode};
}

// One reader or writer call: its connection with the statement it is
// running (for the catch lines), its log site and its error code.
class SectionCall : public mirelund_sql::StatementRunner, public FieldCall {
 public:
  // A null pdwError is tolerated: the codes then go nowhere.
  SectionCall(const mirelund_log::Site& site, CppSQLite3DB* pDB, DWORD* pdwError);
  SectionCall(const SectionCall&) = delete;
  SectionCall& operator=(const SectionCall&) = delete;

  // The caller's code, for the core functions that set it themselves
  // (IsTableExists, CreatePolicySettingTable).
  DWORD* ErrorCode() { return m_pdwError; }
  void SetError(DWORD dwCode) override { *m_pdwError = dwCode; }
  // Where the call's lines are logged, for a helper that logs on its behalf.
  const mirelund_log::Site& Site() const { return m_site; }

  // A line under the section function's name (printf rules of the C
  // library), cut at 4096 characters on a character boundary.
  void Log(DWORD dwLevel, const char* pszFormat, ...) override
      __attribute__((format(printf, 3, 4)));
  // A line with one UTF-16 text, the "%S" of pszFormat (the event log's
  // printf rules), under the same name.
  void LogWide(DWORD dwLevel, const char* pszFormat, const std::u16string& wstrText);

  // The frame's ends (see the top of this file): Succeed is the export
  // kit's successful end, Caught logs through Log, which cuts a long
  // statement on a character boundary.
  BOOL Succeed();
  BOOL Caught(const CatchStyle& style, bool bReader, const CppSQLite3Exception& e);

 private:
  mirelund_log::Site m_site;
  DWORD m_dwNoCaller = 0;
  DWORD* m_pdwError;
};

// Error codes of the section functions.
constexpr DWORD kReaderQueryFailed = 9;  // a reader's database exception
constexpr DWORD kWriterSqlFailed = 1;    // a writer's database exception

namespace detail {

template <typename Body>
BOOL RunSection(const mirelund_log::Site& site, const CatchStyle& style, CppSQLite3DB* pDB,
                DWORD* pdwError, bool bReader, Body&& body,
                const exportentry::ExportOpening& opening = exportentry::kOpening) {
  SectionCall call(site, pDB, pdwError);
  // The call's code is never null (a section tolerates a null pdwError), so
  // the opening only logs the entry line.
  if (!exportentry::Open(site, call.ErrorCode(), true, opening)) return FALSE;
  try {
    if (!std::forward<Body>(body)(call)) return FALSE;
  } catch (const CppSQLite3Exception& e) {
    return call.Caught(style, bReader, e);
  }
  return call.Succeed();
}

}  // namespace detail

// Runs a reader's body (bool body(SectionCall&)) on pDB.
template <typename Body>
BOOL RunReader(const mirelund_log::Site& site, const CatchStyle& style, CppSQLite3DB* pDB,
               DWORD* pdwError, Body&& body) {
  return detail::RunSection(site, style, pDB, pdwError, true, std::forward<Body>(body));
}

// Runs a reader's body on the process-wide connection g_RizUvuDB.
template <typename Body>
BOOL RunReader(const mirelund_log::Site& site, const CatchStyle& style, DWORD* pdwError,
               Body&& body) {
  return RunReader(site, style, &g_RizUvuDB, pdwError, std::forward<Body>(body));
}

// Runs a writer's body on the caller's connection, inside its transaction.
template <typename Body>
BOOL RunWriter(const mirelund_log::Site& site, const CatchStyle& style, CppSQLite3DB* pDB,
               DWORD* pdwError, Body&& body) {
  return detail::RunSection(site, style, pDB, pdwError, false, std::forward<Body>(body));
}

// Runs a reader's body on pDB for an export that has logged its own
// opening (entry line, refusals) before it had a connection: no second
// "Entry.".
template <typename Body>
BOOL RunOpenedReader(const mirelund_log::Site& site, const CatchStyle& style, CppSQLite3DB* pDB,
                     DWORD* pdwError, Body&& body) {
  return detail::RunSection(site, style, pDB, pdwError, true, std::forward<Body>(body),
                            exportentry::kOpening.Entry(exportentry::kNoEntry));
}

}  // namespace polsett

#endif
