// A client stored whole or in parts, marked deleted, or all clients
// removed.
#include <string>

#include "clientdb/clientdb.h"
#include "clientdb/records/deletion.h"
#include "clientdb/twins/twins.h"
#include "clientdb/records/util.h"
#include "clientdb/records/wholerec.h"
#include "clientdb/records/writers.h"
#include "shared/exportguard.h"
#include "internal/internal.h"
#include "shared/sqlformat.h"

using dbscope::CMySqlHandle;

namespace {

// One part of an existing client rewritten by its writer (write(handle)),
// without a check that the client has a row. Logged under site.
template <typename Write>
bool UpdatePart(const mirelund_log::Site& site, const char* pszGuid, const void* pPart,
                DWORD* pdwError, const char* pszWriter, Write&& write) {
  // Open is given the guid and the part. If it refuses them, the export returns before any
  // connection is taken.
  if (!exportentry::Open(site, pdwError, {pszGuid, pPart}, clientdb::kOpening)) return false;
  CMySqlHandle handle;
  if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
  try {
    // A writer that returns false and a mysqlpp exception both end with kErrUpdate. The writer
    // case logs the writer's name, and the exception case logs its text.
    if (!write(handle.get())) {
      DBLOG_AS(site, DBLOG_ERROR, "%s failed.", pszWriter);
      *pdwError = clientdb::kErrUpdate;
      return false;
    }
  } catch (const mysqlpp::Exception& e) {
    return exportentry::Fail(site, pdwError, clientdb::kErrUpdate, "Update failed (Error -> %s)",
                             e.what());
  }
  return exportentry::Succeed(site, pdwError);
}

}  // namespace

bool WINAPI DBInsertClientRecord(CLIENTTABLEREC* pRecord, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pRecord}, clientdb::kOpening)) return false;
    // The guid comes from the agent part, read across the full buffer size.
    const std::string strGuid = FieldText(pRecord->AgentInfo.guid, sizeof(pRecord->AgentInfo.guid));
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    // The twin rows go first, also when the insert then finds the client.
    if (!Int_RpDBDeleteClientRecord(strGuid.c_str(), handle.get(), pdwError))
      DBLOG_AS(site, DBLOG_ERROR, "RpDBDeleteClientRecord failed Error(%lu) but not returning...",
               static_cast<unsigned long>(*pdwError));
    // The twin-row cleanup above runs first and only logs its failure. Only this insert decides
    // whether the export fails.
    if (!clientdb::InsertWholeClient(site, handle.get(), strGuid.c_str(), *pRecord, false,
                                     "Insert failed (Error -> %s)", pdwError))
      return false;
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBUpdateClientRecord(const char* pszGuid, CLIENTTABLEREC* pRecord, BYTE bOverwrite,
                                 DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pszGuid, pRecord}, clientdb::kOpening)) return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    // bOverwrite is passed through unchanged to the whole-client update.
    if (!clientdb::UpdateWholeClient(site, handle.get(), pszGuid, *pRecord, false, bOverwrite,
                                     pdwError))
      return false;
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBSetClientInfo(const char* pszGuid, CLIENTAGENTINFO* pAgent, DWORD* pdwError) {
  // The short form is the Ex form with bOverwrite 0.
  return RunExport({__func__}, pdwError,
                   [&] { return DBSetClientInfoEx(pszGuid, pAgent, 0, pdwError); });
}

// Logs as DBSetClientInfo, the name both forms are known by.
bool WINAPI DBSetClientInfoEx(const char* pszGuid, CLIENTAGENTINFO* pAgent, BYTE bOverwrite,
                              DWORD* pdwError) {
  return GuardedExport("DBSetClientInfo", pdwError, [&] {
    // The site is built by hand so that both forms log under the same name.
    return UpdatePart(mirelund_log::Site{"DBSetClientInfo", DBLOG_SOURCE, __LINE__}, pszGuid,
                      pAgent, pdwError, "FormatClientData", [&](CppMySqlDB* pHandle) {
                        return FormatClientData(pszGuid, pAgent, pHandle, 0, bOverwrite, 0);
                      });
  });
}

bool WINAPI DBSetAVInfo(const char* pszGuid, CLIENTAVINFO* pAv, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return UpdatePart(mirelund_log::Site{"DBSetAVInfo", DBLOG_SOURCE, __LINE__}, pszGuid, pAv,
                      pdwError, "FormatClientAvData", [&](CppMySqlDB* pHandle) {
                        return FormatClientAvData(pszGuid, pAv, pHandle, 0, 0);
                      });
  });
}

bool WINAPI DBSetOSInfo(const char* pszGuid, CLIENTOSINFO* pOs, DWORD* pdwError) {
  return GuardedExport(__func__, pdwError, [&] {
    return UpdatePart(mirelund_log::Site{"DBSetOSInfo", DBLOG_SOURCE, __LINE__}, pszGuid, pOs,
                      pdwError, "FormatClientOsData", [&](CppMySqlDB* pHandle) {
                        return FormatClientOsData(pszGuid, pOs, pHandle, 0, 0);
                      });
  });
}

bool WINAPI DBDeleteClientRecord(const char* pszGuid, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    // Deletion only marks the client: client_status is set to kClientStatusDeleted and the
    // client_master row stays.
    if (!exportentry::Open(site, pdwError, {pszGuid}, clientdb::kOpening)) return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      mirelund_sql::SqlText sql;
      const char* pszSql = sql.Format("update client_master set client_status=%d where guid=%Q;",
                                      static_cast<int>(kClientStatusDeleted), pszGuid);
      DBLOG_AS(site, DBLOG_INFO, "Query: %s", pszSql);
      handle.get()->runStatement(pszSql);
      DBLOG_AS(site, DBLOG_INFO, "Adding to ORV statistic table..");
      // These two steps receive pdwError, but their results do not change the outcome. Only a
      // mysqlpp exception turns the export into kErrDelete.
      clientdb::RecordClientOsVersion(site, pszGuid, handle.get(), pdwError);
      clientdb::CleanUpDeletedClient(site, pszGuid, handle.get(), pdwError);
    } catch (const mysqlpp::Exception& e) {
      return exportentry::Fail(site, pdwError, clientdb::kErrDelete, "Delete failed (Error -> %s)",
                               e.what());
    }
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBDeleteAllClientRecords(DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {}, clientdb::kOpening)) return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      mirelund_sql::SqlText sql;
      // clientav and clientos are emptied before client_master. An exception stops at that table,
      // and tables already emptied stay empty.
      for (const char* pszTable : {"clientav", "clientos", "client_master"})
        handle.get()->runStatement(sql.Format("delete from %s;", pszTable));
    } catch (const mysqlpp::Exception& e) {
      return exportentry::Fail(site, pdwError, clientdb::kErrDelete, "Delete failed (Error -> %s)",
                               e.what());
    }
    return exportentry::Succeed(site, pdwError);
  });
}
