// What the client exports share: their status bit and error codes, how
// they open, and small text helpers.
// Pooled handles and transactions are dbscope's.
#ifndef MIRELUND_CLIENTDB_UTIL_H
#define MIRELUND_CLIENTDB_UTIL_H

#include <platform/types.h>

#include <cstddef>
#include <string>

#include "internal/records.h"
#include "shared/dblog.h"
#include "shared/domain.h"
#include "shared/exportentry.h"
#include "shared/fieldtext.h"
#include "wrappers/CppMySql.h"

namespace clientdb {

// Error codes of the client exports beyond the core's (internal.h).
constexpr DWORD kErrUpdate = 7;
constexpr DWORD kErrDelete = 8;

// How a client export opens (shared/exportentry.h): after pdwError the code
// is 1 until the export sets another; a null pdwError is refused with
// "pdwError == NULL." unless the export names its own line.
inline constexpr exportentry::ExportOpening kOpening =
    exportentry::kOpening.Preset().NullError("pdwError == NULL.");

// True when the table holds a row. A missing table gives false with the 4
// of the table test, an empty one false with dwEmptyCode; pszMessage is
// logged in both cases.
bool TableHasRows(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszTable,
                  const char* pszMessage, DWORD dwEmptyCode, DWORD* pdwError);

// FieldText (a char field's text) comes from shared/fieldtext.h.

// Fills the three parts of a client record from the current row with
// GetDataFromTable (agent, AV, OS). The name of the part that failed, or
// null.
const char* ReadClientRecord(CppMySqlTable& tbl, CLIENTTABLEREC* pRecord);

}  // namespace clientdb

#endif
