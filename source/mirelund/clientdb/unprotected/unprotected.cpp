// The stored list of unprotected endpoints: replaced through the schema's
// begin, insert and end procedures, read back and counted without the
// endpoints that are managed clients by now.
#include "clientdb/unprotected/unprotected.h"

#include <common/widefield.h>
#include <platform/text.h>

#include <memory>
#include <string>
#include <vector>

#include "clientdb/unprotected/unprotrows.h"
#include "clientdb/records/util.h"
#include "internal/internal.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"
#include "wrappers/CppSQLite3.h"
#include "shared/sqlformat.h"

namespace {

using EndpointList = std::vector<UNPROTECTED_ENDPOINT>;

// Converts a 260-character wide field to UTF-8 for the SQL text and the logs.
std::string FieldUtf8(const void* pvField) { return plat::ToUtf8(WideFieldText(pvField, 260)); }

// Runs the statements of a store one by one; the one that failed is what
// the exception's log shows.
class StoreSteps {
 public:
  explicit StoreSteps(CppMySqlDB* pHandle) : m_pHandle(pHandle) {}
  // The statement is stored before it runs, so when runStatement throws, Last() still names the
  // one that failed. The result is the count of affected rows.
  int Run(const char* pszSql) {
    m_strLast = pszSql;
    return m_pHandle->runStatement(pszSql);
  }
  const std::string& Last() const { return m_strLast; }

 private:
  // Not owned: the CMySqlHandle in the export keeps the handle open for this object's lifetime.
  CppMySqlDB* m_pHandle;
  std::string m_strLast;
};

// The order is fixed: init, one insert per endpoint, fin, then the metadata row. An empty vector
// still runs init and fin, which stores an empty list.
void StoreEndpoints(StoreSteps& steps, const EndpointList& vtEndpoints, int64_t tUpdate) {
  steps.Run("call pr_unprotected_client_init();");
  mirelund_sql::SqlText sql;
  for (const UNPROTECTED_ENDPOINT& rec : vtEndpoints) {
    // Each of the three names is converted to UTF-8 and passed as a quoted argument.
    const char* pszSql = sql.Format(
        "call pr_insert_unprotected_client(%Q, %Q, %Q);", FieldUtf8(rec.comp_name).c_str(),
        FieldUtf8(rec.os_name).c_str(), FieldUtf8(rec.domain_name).c_str());
    DBLOG(DBLOG_DEBUG, "Query is: %s", pszSql);
    DBLOG(DBLOG_DEBUG, "no of rows effected: %d", steps.Run(pszSql));
  }
  steps.Run("call pr_unprotected_client_fin();");
  // The schema keeps the time as a signed 32-bit value.
  const auto nUpdate = static_cast<int32_t>(static_cast<uint32_t>(tUpdate));
  // A new row with id 1 gets last_send_time 0. An existing row only gets its last_update_time
  // replaced, so the earlier send time stays. For example, tUpdate 0x100000005 is stored as 5, and
  // 0xFFFFFFFF is stored as -1.
  steps.Run(
      sql.Format("insert into %s(%s, %s, %s) values(%d, %d, %d) on duplicate key update %s=%d;",
                 "unprot_client_metadata", "id", "last_update_time", "last_send_time", 1, nUpdate,
                 0, "last_update_time", nUpdate));
}

// Calls add(rec) for each stored endpoint that is not a managed client; a
// managed one is logged with pszManagedFormat (its name for a %s).
template <typename Add>
bool ForEachUnmanaged(const mirelund_log::Site& site, CppMySqlDB* pHandle, DWORD* pdwError,
                      DWORD dwManagedLevel, const char* pszManagedFormat, Add&& add) {
  // An empty table fails with 11 before any row is read. IsManagedEndpoint may throw mid-loop, and
  // that throw reaches the caller's Guard with the rows already passed to add.
  CppMySqlTable tbl = pHandle->runQuery("select * from unprotected_endpoints;");
  if (tbl.numRows() == 0) {
    DBLOG_AS(site, DBLOG_ERROR, "No record found for clients added by WEB.");
    *pdwError = ERR_MIRELUND_NO_RECORD;
    return false;
  }
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    // Zeroing leaves wReserved, qwReserved and the fields of any NULL columns at 0.
    UNPROTECTED_ENDPOINT rec = {};
    clientdb::ReadEndpointNames(tbl, rec.comp_name, rec.domain_name);
    if (clientdb::IsManagedEndpoint(site, pHandle, rec.comp_name, rec.domain_name)) {
      DBLOG_AS(site, dwManagedLevel, pszManagedFormat, FieldUtf8(rec.comp_name).c_str());
      continue;
    }
    if (const char* pszOs = tbl.fieldText("os_name"))
      CopyUtf8ToWideField("os_name", pszOs, rec.os_name, 260);
    add(rec);
  }
  return true;
}

}  // namespace

// Fails unless pvtEndpoints and pdwError are non-null. A MySQL exception from any store step gives
// code 7, and both the exception text and the failing statement are logged.
bool WINAPI DBSetUnprotectedList(EndpointList* pvtEndpoints, int64_t tUpdate, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pvtEndpoints},
            clientdb::kOpening.NullError("NULL == pdwError").Missing("NULL parameter found.")))
      return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    // The steps object is made outside the try block, so the catch can still read Last().
    StoreSteps steps(handle.get());
    try {
      StoreEndpoints(steps, *pvtEndpoints, tUpdate);
    } catch (const mysqlpp::Exception& e) {
      // The procedures that already ran stay in effect: the schema's end
      // step is what makes a list current.
      DBLOG_AS(site, DBLOG_ERROR, "MySQL Exception: %s.", e.what());
      DBLOG_AS(site, DBLOG_ERROR, "Query: %s", steps.Last().c_str());
      *pdwError = clientdb::kErrUpdate;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

// Runs the presence test, collects the unmanaged endpoints, and then reads the first row of the
// metadata query as the update time. The && chain stops at the first failing step, and that step
// has set the code.
bool WINAPI DBGetUnprotectedList(EndpointList** ppvtEndpoints, int64_t* ptLastUpdate,
                                 DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {ppvtEndpoints, ptLastUpdate},
            clientdb::kOpening.NullError("NULL == pdwError").Missing("NULL parameter found.")))
      return false;
    *ppvtEndpoints = nullptr;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    auto endpoints = std::make_unique<EndpointList>();
    // A thrown exception, including a failed managed-client look-up, ends up as the Guard's
    // kQueryFailed.
    const bool bDone = exportentry::Guard(site, pdwError, exportentry::kQueryFailed, [&] {
      return clientdb::StoredEndpointsPresent(site, handle.get(), pdwError) &&
             ForEachUnmanaged(
                 site, handle.get(), pdwError, DBLOG_ERROR, "%s Client already exist.",
                 [&](const UNPROTECTED_ENDPOINT& rec) { endpoints->push_back(rec); }) &&
             clientdb::ReadLastUpdate(site, handle.get(), "select * from unprot_client_metadata;",
                                      ptLastUpdate, pdwError);
    });
    if (!bDone) return false;
    return exportlist::HandOut(site, endpoints, ppvtEndpoints, handle, pdwError);
  });
}

// Counts with the same filter that DBGetUnprotectedList uses, but logs managed endpoints at info
// level. The count is written out only after every step succeeds.
bool WINAPI DBGetUnprotectedClientCount(DWORD* pdwClientCount, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pdwClientCount},
            clientdb::kOpening.NullError("NULL == pdwError").Missing("NULL == pdwClientCount")))
      return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    DWORD dwCount = 0;
    const bool bDone = exportentry::Guard(site, pdwError, exportentry::kQueryFailed, [&] {
      return clientdb::StoredEndpointsPresent(site, handle.get(), pdwError) &&
             ForEachUnmanaged(site, handle.get(), pdwError, DBLOG_INFO, "Client already exist.",
                              [&](const UNPROTECTED_ENDPOINT&) { ++dwCount; });
    });
    if (!bDone) return false;
    *pdwClientCount = dwCount;
    return exportentry::Succeed(site, pdwError);
  });
}

// Unlike DBFreeUnprotectedListDiff, this refuses a null list with the invalid-parameter code.
bool WINAPI DBFreeUnprotectedList(EndpointList* pvtEndpoints, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pvtEndpoints},
            clientdb::kOpening.NullError("NULL == pdwError").Missing("NULL parameter found.")))
      return false;
    delete pvtEndpoints;
    return exportentry::Succeed(site, pdwError);
  });
}
