// How the consolidation operations open and run, and how they read their
// rows. The frame is the library's one (shared/exportentry.h,
// shared/exportcatch.h):
//
//   ORV_EXPORT bool WINAPI DBDoSomething(const REQUEST* pReq, DWORD* pdwError) {
//     if (!exportentry::Open(DBLOG_HERE, pdwError, {pReq},
//                            slavemgt::kOpening.Missing("Invalid input to function.")))
//       return false;                                  // error 1, logged at level 1
//     return exportentry::WithPooledConnection(DBLOG_HERE, pdwError, ERR_MIRELUND_DB_OPEN,
//         [&](CppMySqlDB* pHandle) {
//           ...                                        // fill the caller's result last
//           return true;                               // error 0, "Exit."
//         });
//   }
//
// - Lines are logged under the operation's own name (the site it passes):
//   "Entry." and "Exit." at level 2, failures at level 1.
// - A body returning false has set its code and logged its reason.
// - A MySQL++ exception ends the body as "Query failed (Error -> %s)" with
//   error 9 (or the operation's own QueryFailure); anything else thrown as
//   "CPP Exception generated." with error 1. What the body allocated for
//   the caller is freed by the body's own owners (std::unique_ptr), and the
//   caller's out pointer is set only once everything has succeeded.
// - Operations on a handle the caller already holds use Guard alone.
//
// Numbers are read from result texts with the library's decimal parsing
// (shared/fieldconv.h: Unsigned64, Signed64); texts into fixed fields with
// CopyField, which cuts at the field less one byte without splitting a
// UTF-8 character.
#ifndef MIRELUND_SLAVEMGT_SKELETON_H
#define MIRELUND_SLAVEMGT_SKELETON_H

#include <platform/win32.h>

#include <cstddef>
#include <cstdint>

#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/exportentry.h"
#include "wrappers/CppMySql.h"
#include "wrappers/CppSQLite3.h"

namespace slavemgt {

using mirelund_log::Site;

// The opening of an operation: "Entry."; a null pdwError or a missing
// argument refused with the operation's one line; otherwise the code is 1
// (invalid argument) until the operation sets another.
inline constexpr exportentry::ExportOpening kOpening = exportentry::kOpening.Joint().Preset();

// A request text must end within its field, so that nothing past the
// record is read.
bool IsTerminated(const char* pszField, size_t cbField);

// The column's value in the current row; 0 for SQL NULL or no number.
uint64_t Unsigned64(CppMySqlTable& tbl, const char* pszColumn);
// The same cut to 32 bits, for the counts of the records.
inline DWORD Unsigned32(CppMySqlTable& tbl, const char* pszColumn) {
  return static_cast<DWORD>(Unsigned64(tbl, pszColumn));
}
int64_t Signed64(CppMySqlTable& tbl, const char* pszColumn);
// The column's text into a fixed field (see above); SQL NULL leaves the
// field unchanged.
void CopyField(CppMySqlTable& tbl, const char* pszColumn, char* pszField, size_t cbField);

}  // namespace slavemgt

#endif
