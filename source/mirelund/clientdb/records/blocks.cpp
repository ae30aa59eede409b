/*
 * Reads nCount consecutive result rows into client records, stopping with a log entry at the first
 * field ReadClientRecord reports.
 */
#include "clientdb/records/blocks.h"

#include "clientdb/records/util.h"

namespace clientdb {

bool ReadRecordRows(const mirelund_log::Site& site, CppMySqlTable& tbl, int nFirst, int nCount,
                    CLIENTTABLEREC* pRecords) {
  for (int i = 0; i < nCount; ++i) {
    tbl.setRow(nFirst + i);
    const char* pszFailed = ReadClientRecord(tbl, &pRecords[i]);
    if (pszFailed != nullptr) {
      DBLOG_AS(site, DBLOG_ERROR, "GetDataFromTable for %s failed.", pszFailed);
      // Records filled before the failure stay in pRecords.
      return false;
    }
  }
  return true;
}

}  // namespace clientdb
