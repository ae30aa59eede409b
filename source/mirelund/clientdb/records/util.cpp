/*
 * Helpers for the record files. One reads a joined row into a whole client record and names the
 * first part that failed; the other tells an empty table from a failed check.
 */
#include "clientdb/records/util.h"

#include <cstring>

#include "internal/internal.h"

namespace clientdb {

const char* ReadClientRecord(CppMySqlTable& tbl, CLIENTTABLEREC* pRecord) {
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
  // A negative presence keeps the error TableRowPresence left. Only zero is replaced by the
  // caller's empty code.
  if (nPresence == 0) *pdwError = dwEmptyCode;
  return false;
}

}  // namespace clientdb
