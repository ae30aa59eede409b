// The difference list of unprotected endpoints: prepared by the schema's
// procedures into unprot_slave_diff, stamped with its sending time, read
// without the additions of endpoints that are managed clients by now, and
// emptied once sent.
#include <ctime>
#include <memory>
#include <vector>

#include "clientdb/unprotected/unprotected.h"
#include "clientdb/unprotected/unprotrows.h"
#include "clientdb/records/util.h"
#include "internal/internal.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"
#include "wrappers/CppSQLite3.h"
#include "shared/sqlformat.h"

namespace {

using DiffList = std::vector<UNPROTECTED_ENDPOINT_DIFF>;

// This is the value that an action column's text must parse to for the row to count as an
// addition, the only kind filtered out below.
constexpr BYTE kActionAdd = 1;

// The two procedures run first, so they have already built unprot_slave_diff when the metadata row
// with id 1 gets the current time as last_send_time. A failing statement throws out to the
// caller's Guard. The statements that ran before the failure are not undone.
void PrepareDiff(CppMySqlDB* pHandle) {
  pHandle->runStatement("call pr_unprotected_client_check_existing_client();");
  pHandle->runStatement("call pr_unprotected_client_prep_diff();");
  mirelund_sql::SqlText sql;
  // The whole time value is written through %lld, not cut to 32 bits.
  pHandle->runStatement(sql.Format("update %s set %s=%lld where %s=%d;", "unprot_client_metadata",
                                   "last_send_time", static_cast<long long>(std::time(nullptr)),
                                   "id", 1));
}

// The rows of unprot_slave_diff; false with 11 (logged) when there is none.
bool ReadDiff(const mirelund_log::Site& site, CppMySqlDB* pHandle, DiffList& vtDiff,
              DWORD* pdwError) {
  mirelund_sql::SqlText sql;
  CppMySqlTable tbl = pHandle->runQuery(sql.Format("select * from %s;", "unprot_slave_diff"));
  // An empty difference table is a failure, so the export hands out no list.
  if (tbl.numRows() == 0) {
    DBLOG_AS(site, DBLOG_ERROR, "No record found for clients added by WEB.");
    *pdwError = ERR_MIRELUND_NO_RECORD;
    return false;
  }
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    // The record is zeroed first, so the fields of NULL columns stay empty and the action stays 0.
    UNPROTECTED_ENDPOINT_DIFF rec = {};
    clientdb::ReadEndpointNames(tbl, rec.comp_name, rec.domain_name);
    const char* pszAction = tbl.fieldText("action");
    // The parsed value is used only when the text is not null, because both uses below test
    // pszAction first.
    const int64_t llAction = ParseInt64Text(pszAction);
    // Only an addition of a managed client is dropped: removals and other
    // changes of such an endpoint must still reach the other server.
    if (pszAction != nullptr && llAction == kActionAdd &&
        clientdb::IsManagedEndpoint(site, pHandle, rec.comp_name, rec.domain_name)) {
      DBLOG_AS(site, DBLOG_ERROR, "%s Client already exist.", tbl.fieldText("comp_name"));
      // A skipped row is never added to the list. If every row is an addition of a managed client,
      // the function still returns true with an empty list.
      continue;
    }
    if (const char* pszOs = tbl.fieldText("os_name"))
      CopyUtf8ToWideField("os_name", pszOs, rec.os_name, 260);
    // The hash goes into the 50-byte char field, bounded by sizeof.
    CopyTextToField("hash", tbl.fieldText("hash"), rec.hash, sizeof(rec.hash));
    // The action is stored in the one-byte field. For example, the text "1" gives action 1
    // (kActionAdd).
    if (pszAction != nullptr) StoreIntegerField(&rec.action, sizeof(rec.action), llAction);
    vtDiff.push_back(rec);
  }
  return true;
}

}  // namespace

// Fails unless ppvtDiff and ptLastUpdate are non-null. *ppvtDiff is nulled first, so every later
// failure leaves it null. The steps run in order: the presence test, PrepareDiff, ReadDiff, then
// the stamp of row id 1. Each step stops the chain with its own code.
bool WINAPI DBGetUnprotectedListDiff(DiffList** ppvtDiff, int64_t* ptLastUpdate, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppvtDiff, ptLastUpdate},
                           clientdb::kOpening.Joint().Missing("NULL == pdwError")))
      return false;
    *ppvtDiff = nullptr;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    // Until HandOut runs, the unique_ptr owns the list, so any failure frees it. After hand-out,
    // only DBFreeUnprotectedListDiff deletes it.
    auto diff = std::make_unique<DiffList>();
    const bool bDone = exportentry::Guard(site, pdwError, exportentry::kQueryFailed, [&] {
      if (!clientdb::StoredEndpointsPresent(site, handle.get(), pdwError)) return false;
      PrepareDiff(handle.get());
      return ReadDiff(site, handle.get(), *diff, pdwError) &&
             clientdb::ReadLastUpdate(site, handle.get(),
                                      "select * from unprot_client_metadata where id=1;",
                                      ptLastUpdate, pdwError);
    });
    if (!bDone) return false;
    return exportlist::HandOut(site, diff, ppvtDiff, handle, pdwError);
  });
}

// The pointer is not checked, and deleting null does nothing.
void WINAPI DBFreeUnprotectedListDiff(DiffList* pvtDiff) {
  RunExport({__func__}, nullptr, [&] { delete pvtDiff; });
}

bool WINAPI DBClearUnprotectedDiff(DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {}, clientdb::kOpening.NullError("NULL == pdwError")))
      return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    // A failed delete is caught here and turned into ERR_MIRELUND_QUERY, so nothing escapes to the
    // guard.
    try {
      mirelund_sql::SqlText sql;
      handle.get()->runStatement(sql.Format("delete from %s;", "unprot_slave_diff"));
    } catch (const mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}
