// Moving clients into another group; those whose policy changes by the move
// are marked for a policy refresh.
#include <string>
#include <vector>

#include "clientdb/clientdb.h"
#include "clientdb/records/util.h"
#include "grppol/grppol.h"
#include "shared/exportguard.h"
#include "internal/internal.h"
#include "shared/sqlformat.h"

namespace {

// The policy_status written to the clients whose policy the move changes.
const int kPolicyRefresh = 1;

// The guid column of every row, in row order.
std::vector<std::string> GuidsOf(CppMySqlTable tbl) {
  std::vector<std::string> vtGuids;
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    const char* pszGuid = tbl.fieldText("guid");
    vtGuids.push_back(pszGuid != nullptr ? pszGuid : "");
  }
  return vtGuids;
}

}  // namespace

// Refuses a null guid or result vector, group id 0 and an empty guid list with one parameter
// message. The changed clients are found first, then all listed clients are moved, then the
// changed ones marked, each as its own statement with no transaction.
bool WINAPI DBMoveClientsToNewGroupById(std::vector<std::string>* pvtGuids, WORD wGroupId,
                                        std::vector<std::string>* pvtChangedGuids,
                                        DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    const bool bGiven =
        pvtGuids != nullptr && pvtChangedGuids != nullptr && wGroupId != 0 && !pvtGuids->empty();
    if (!exportentry::Open(
            site, pdwError, bGiven,
            exportentry::kOpening.NullError("NULL == pdwError").Missing("NULL parameter found.")))
      return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    const std::string strGuidList = BuildQuotedListText(*pvtGuids);
    mirelund_sql::SqlText sql;
    // Kept outside the try so the catch can log whichever statement was formatted last; it starts
    // empty for a failure before the first.
    const char* pszSql = "";
    try {
      // The listed clients whose present group has another policy than the
      // target group: compared before the move, on their old groups.
      pszSql = sql.Format(
          "select guid from client_master where GroupId NOT IN (select GroupId from groups where "
          "PolicyId IN ( select PolicyId from groups where GroupId=%d)) AND guid IN %s;",
          static_cast<int>(wGroupId), strGuidList.c_str());
      *pvtChangedGuids = GuidsOf(handle.get()->runQuery(pszSql));
      const std::string strChangedList = BuildQuotedListText(*pvtChangedGuids);
      pszSql = sql.Format("update client_master set GroupId=%d where guid IN %s;",
                          static_cast<int>(wGroupId), strGuidList.c_str());
      handle.get()->runStatement(pszSql);
      if (!strChangedList.empty()) {
        pszSql = sql.Format("update client_master set policy_status=%d where guid IN %s;",
                            kPolicyRefresh, strChangedList.c_str());
        handle.get()->runStatement(pszSql);
      }
    } catch (const mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Exception: (Error => %s).", e.what());
      DBLOG_AS(site, DBLOG_ERROR, "Query: %s.", pszSql);
      *pdwError = clientdb::kErrUpdate;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}
