/*
 * Implements the shared opening and closing steps of the client exports. AcceptInputs sets the
 * code to invalid-parameter before it tests the inputs, and Fail and Succeed set the final code
 * and log it. ReadClientRecord fills a client record part by part, and TableHasRows turns the
 * table probe into a result and a code.
 */
#include "clientdb/util.h"

#include <cstring>

#include "internal/clientrows.h"
#include "internal/internal.h"

namespace clientdb {

bool AcceptInputs(const mirelund_log::Site& site, DWORD* pdwError,
                  std::initializer_list<const void*> inputs, const char* pszNullError,
                  const char* pszInvalid) {
  bool bInputsValid = true;
  // An empty input list counts as valid. A single null input makes the check fail.
  for (const void* pInput : inputs) bInputsValid = bInputsValid && pInput != nullptr;
  return AcceptInputs(site, pdwError, bInputsValid, pszNullError, pszInvalid);
}

bool AcceptInputs(const mirelund_log::Site& site, DWORD* pdwError, bool bInputsValid,
                  const char* pszNullError, const char* pszInvalid) {
  if (pdwError == nullptr) {
    DBLOG_AS(site, DBLOG_ERROR, "%s", pszNullError);
    return false;
  }
  *pdwError = ERR_MIRELUND_INVALID_PARAM;
  if (bInputsValid) return true;
  DBLOG_AS(site, DBLOG_ERROR, "%s", pszInvalid);
  return false;
}

bool Fail(const mirelund_log::Site& site, DWORD* pdwError, DWORD dwCode, const char* pszFormat,
          const char* pszText) {
  // A null pszText is logged as an empty string, so the format's %s always gets an argument.
  DBLOG_AS(site, DBLOG_ERROR, pszFormat, pszText != nullptr ? pszText : "");
  *pdwError = dwCode;
  return false;
}

bool Succeed(const mirelund_log::Site& site, DWORD* pdwError, const char* pszExit) {
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG_AS(site, DBLOG_INFO, "%s", pszExit);
  return true;
}

const char* ReadClientRecord(CppMySqlTable& tbl, CLIENTTABLEREC* pRecord) {
  // The parts are read in the order agent, AV, OS, and reading stops at the first failure. Parts
  // read before that stay filled in pRecord.
  if (!GetDataFromTable(tbl, TABLE_ID_CLIENTS, &pRecord->AgentInfo)) return "TABLE_ID_CLIENTS";
  if (!GetDataFromTable(tbl, TABLE_ID_CLIENTAV, &pRecord->AVInfo)) return "TABLE_ID_CLIENTAV";
  if (!GetDataFromTable(tbl, TABLE_ID_CLIENTOS, &pRecord->OSInfo)) return "TABLE_ID_CLIENTOS";
  return nullptr;
}

bool TableHasRows(const mirelund_log::Site& site, CppMySqlDB* pHandle, const char* pszTable,
                  const char* pszMessage, DWORD dwEmptyCode, DWORD* pdwError) {
  const int nPresence = TableRowPresence(pHandle, pdwError, pszTable);
  if (nPresence > 0) return true;
  DBLOG_AS(site, DBLOG_ERROR, "%s", pszMessage);
  // On a negative presence, the code is left as the table test set it.
  if (nPresence == 0) *pdwError = dwEmptyCode;
  return false;
}

}  // namespace clientdb
