// Pieces the update-manager and group-administrator code shares: the copies
// from result rows into the records and the frame of the writers.
// Scoped connections and transactions are dbscope's.
#ifndef MIRELUND_ORVALTUM_UTIL_H
#define MIRELUND_ORVALTUM_UTIL_H

#include <platform/win32.h>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>

#include "shared/dblog.h"
#include "shared/exportentry.h"
#include "shared/fieldconv.h"
#include "internal/internal.h"
#include "wrappers/CppMySql.h"
#include "wrappers/CppSQLite3.h"

namespace dbscope {
class CMySqlHandle;
}

namespace orvaltum {

// A GUID text into a 40-byte field: at most 39 characters, the rest zero.
// A null text gives an empty field.
void CopyGuid(char (&szField)[40], const char* pszText);

// The column's text; empty for SQL NULL.
std::string TextOf(CppMySqlTable& tbl, const char* pszColumn);
// The column's text read as an unsigned 64-bit decimal number; 0 for NULL
// or a text without leading digits. (Signed ones: ParseInt64Text.)
uint64_t UnsignedOf(CppMySqlTable& tbl, const char* pszColumn);

// The value of column nCol of the current row of a loaded SQLite table;
// empty for NULL.
std::string TextOf(CppSQLite3Table& tbl, const char* pszColumn);

// How the writers open (shared/exportentry.h): a null pdwError is refused
// with "NULL == pdwError"; else the code is ERR_MIRELUND_INVALID_PARAM from
// here on (until the export sets another) and a null input is refused with
// "Invalid inputs.".
inline constexpr exportentry::ExportOpening kOpening =
    exportentry::kOpening.NullError("NULL == pdwError").Preset().Missing("Invalid inputs.");

// A MySQL call that threw, for the exports that report it as a failed
// change: the exception and the statement are logged under site, the code
// becomes ERR_MIRELUND_UPDATE. Always false.
bool UpdateFailed(const mirelund_log::Site& site, const std::exception& e,
                  const std::string& strQuery, DWORD* pdwError);

// The successful end of an export that holds a pooled connection: the
// connection goes back, the code becomes success and "Exit." is logged under
// site. Always true.
bool ReleaseAndSucceed(const mirelund_log::Site& site, dbscope::CMySqlHandle& mysql,
                       DWORD* pdwError);

}  // namespace orvaltum

// Logs a statement at the debug level under site (DBLOG_HERE, or the
// export's site inside its frame), then runs it on a MySQL handle.
#define ORVALTUM_RUN_LOGGED(site, pHandle, strSql)                \
  do {                                                            \
    DBLOG_AS((site), DBLOG_DEBUG, "Query: %s.", (strSql).c_str()); \
    (pHandle)->runStatement((strSql).c_str());                    \
  } while (0)

#endif
