// What the client exports share: their status bit and error codes, the
// opening checks and the ends of an export, and small text helpers.
// Pooled handles and transactions are dbscope's.
#ifndef MIRELUND_CLIENTDB_UTIL_H
#define MIRELUND_CLIENTDB_UTIL_H

#include <platform/types.h>

#include <cstddef>
#include <initializer_list>
#include <string>

#include "wrappers/CppMySql.h"
#include "shared/dblog.h"
#include "shared/fieldtext.h"
#include "internal/clientrec.h"
#include "shared/domain.h"

namespace clientdb {

// Error codes of the client exports beyond the core's (internal.h).
constexpr DWORD kErrUpdate = 7;
constexpr DWORD kErrDelete = 8;

// The opening checks of an export, logged under site: a null pdwError is
// refused with pszNullError; else the code is ERR_MIRELUND_INVALID_PARAM
// and a null input is refused with pszInvalid.
bool AcceptInputs(const mirelund_log::Site& site, DWORD* pdwError,
                  std::initializer_list<const void*> inputs,
                  const char* pszNullError = "pdwError == NULL.",
                  const char* pszInvalid = "Invalid parameter.");
// The same for inputs checked by the caller: bInputsValid false is refused.
bool AcceptInputs(const mirelund_log::Site& site, DWORD* pdwError, bool bInputsValid,
                  const char* pszNullError, const char* pszInvalid);

// A failure of an export: pszFormat (one %s, filled with pszText) logged
// under site as an error, the code set. Always false.
bool Fail(const mirelund_log::Site& site, DWORD* pdwError, DWORD dwCode, const char* pszFormat,
          const char* pszText);

// True when the table holds a row. A missing table gives false with the 4
// of the table test, an empty one false with dwEmptyCode; pszMessage is
// logged in both cases.
bool TableHasRows(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszTable,
                  const char* pszMessage, DWORD dwEmptyCode, DWORD* pdwError);

// The successful end: code 0 and pszExit logged under site. Always true.
bool Succeed(const mirelund_log::Site& site, DWORD* pdwError, const char* pszExit = "Exit.");

// FieldText (a char field's text) comes from shared/fieldtext.h.

// Fills the three parts of a client record from the current row with
// GetDataFromTable (agent, AV, OS). The name of the part that failed, or
// null.
const char* ReadClientRecord(CppMySqlTable& tbl, CLIENTTABLEREC* pRecord);

// Runs body(strLast) where strLast holds the statement being run (as it may
// be logged); a MySQL exception logs pszFailed and pszQueryLine (one %s
// each: the exception's text, the statement) and gives 7. A transaction
// the body holds rolls back as it unwinds.
template <typename Body>
bool CatchWrite(const mirelund_log::Site& site, DWORD* pdwError, const char* pszFailed,
                const char* pszQueryLine, Body&& body) {
  std::string strLast;
  try {
    return body(strLast);
  } catch (const mysqlpp::Exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, pszFailed, e.what());
    DBLOG_AS(site, DBLOG_ERROR, pszQueryLine, strLast.c_str());
    *pdwError = kErrUpdate;
    return false;
  }
}

}  // namespace clientdb

#endif
