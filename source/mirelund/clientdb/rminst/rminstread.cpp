// The remote-install lists handed out: the machines the web console added,
// and the pending machines with their credentials deciphered.
#include <memory>
#include <string>
#include <vector>

#include "clientdb/patches/patchrows.h"
#include "clientdb/rminst/rminst.h"
#include "clientdb/rminst/rminstrows.h"
#include "clientdb/records/util.h"
#include "shared/dbcipher.h"
#include "internal/internal.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"
#include "wrappers/CppSQLite3.h"
#include "shared/sqlformat.h"

namespace {

using InfoList = std::vector<RMINST_CLIENT_INFO>;

// install_status value selected by the pending read and by the add's replacement look-up.
constexpr int kStatusPending = 1;

// The opening of both reads, up to the checked table.
template <typename List>
bool OpenForList(const mirelund_log::Site& site, List** ppList, dbscope::CMySqlHandle& handle,
                 DWORD* pdwError) {
  // Both reads check ppList, set it to null before any database work so a failure hands back null,
  // and then require a non-empty rminst_clients: 4 for a missing table, ERR_MIRELUND_NO_RECORD for
  // an empty one.
  if (!exportentry::Open(
          site, pdwError, {ppList},
          clientdb::kOpening.NullError("NULL == pdwError.").Missing("NULL parameter(s) found.")))
    return false;
  *ppList = nullptr;
  return exportlist::OpenPooled(site, handle, pdwError) &&
         clientdb::TableHasRows(site, handle.get(), "rminst_clients",
                                "TABLE_NAME_RMINST_CLIENTS is empty or not exist.",
                                ERR_MIRELUND_NO_RECORD, pdwError);
}

// The credentials of a machine; one whose password does not decipher is
// left out (the others are kept).
void ReadCredentials(CppMySqlDB* pHandle, RMINST_PENDING_CLIENT& machine) {
  // Cleared so the list holds only what this read finds for the machine.
  machine.credentials.clear();
  mirelund_sql::SqlText sql;
  // Credentials are found through the map by client_id; a credential row shared by several
  // machines appears under each of them.
  CppMySqlTable tbl = pHandle->runQuery(
      sql.Format("select * from rminst_credentials where cred_id IN (select cred_id from "
                 "rminst_credential_map where client_id=%lld);",
                 static_cast<long long>(machine.info.client_id)));
  // No credential is only a warning; the machine is still listed, with an empty credential list.
  if (tbl.numRows() == 0) {
    DBLOG(DBLOG_WARN, "Credential not found for client ID: %lld, Machine: %s",
          static_cast<long long>(machine.info.client_id), machine.info.machine_name.c_str());
    return;
  }
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    RMINST_CREDENTIAL cred;
    const char* pszUser = tbl.fieldText("username");
    // A null username column reads as empty text.
    cred.username = pszUser != nullptr ? pszUser : "";
    const char* pszCipher = tbl.fieldText("password");
    // A null password column keeps the credential with an empty password; only a failed decipher
    // drops it.
    if (pszCipher != nullptr && !DecryptData(pszCipher, cred.password)) {
      DBLOG(DBLOG_WARN, "DecryptData() failed for get pendling clnt list, user : (%s)",
            cred.username.c_str());
      continue;
    }
    machine.credentials.push_back(std::move(cred));
  }
}

RMINST_PENDING_CLIENT ReadPending(CppMySqlDB* pHandle, CppMySqlTable& tbl) {
  RMINST_PENDING_CLIENT machine;
  clientdb::ReadRmClientInfo(tbl, machine.info);
  machine.info.GroupId = 0;  // the outer wGroupId carries it
  // Each numeric column is parsed as 64-bit and narrowed by cast, so an out-of-range value keeps
  // only its low bits.
  machine.bADSyncClient = static_cast<BYTE>(ParseInt64Text(tbl.fieldText("ad_sync_clients")));
  machine.wGroupId = static_cast<WORD>(ParseInt64Text(tbl.fieldText("GroupId")));
  machine.dwIPAddress = static_cast<DWORD>(ParseInt64Text(tbl.fieldText("ip_address")));
  DBLOG(DBLOG_DEBUG, "strMachineName:%s", machine.info.machine_name.c_str());
  DBLOG(DBLOG_DEBUG, "bADSyncClient :%d", machine.bADSyncClient);
  DBLOG(DBLOG_DEBUG, "wGroupId      :%d", machine.wGroupId);
  DBLOG(DBLOG_DEBUG, "dwIPAddress   :%lu", static_cast<unsigned long>(machine.dwIPAddress));
  DBLOG(DBLOG_DEBUG, "Group Name   :%s", machine.info.group_name.c_str());
  // One more query per machine, on the same handle that produced the client rows.
  ReadCredentials(pHandle, machine);
  return machine;
}

}  // namespace

bool WINAPI DBGetClientListForRmInstall(InfoList** ppList, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    dbscope::CMySqlHandle handle;
    if (!OpenForList(site, ppList, handle, pdwError)) return false;
    auto list = std::make_unique<InfoList>();
    const bool bDone = clientdb::CatchQueries(
        site, pdwError, "Query failed (Error -> %s)", "CPP Exception generated.", [&] {
          mirelund_sql::SqlText sql;
          CppMySqlTable tbl = handle.get()->runQuery(
              sql.Format("select * from rminst_clients where ad_sync_clients=%d;", 0));
          // A table that has rows, but none of this kind, still fails here with the no-record
          // code, although OpenForList passed.
          if (tbl.numRows() == 0)
            return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD, "%s",
                                     "No record found for clients added by WEB.");
          return exportlist::ReadRows(tbl, *list, [](CppMySqlTable& row, RMINST_CLIENT_INFO& info) {
            clientdb::ReadRmClientInfo(row, info);
          });
        });
    if (!bDone) return false;
    // The list reaches the caller only after every row is read; until then the unique_ptr deletes
    // it on any failure.
    return exportlist::HandOut(site, list, ppList, handle, pdwError);
  });
}

bool WINAPI DBFreeClientListForRmInstall(InfoList* pList) {
  const auto site = DBLOG_HERE;
  // No error pointer is passed: the free export reports through its result only.
  return GuardedExport(__func__, nullptr, [&] { return clientdb::FreeRecords(site, pList); });
}

bool WINAPI DBGetPendingClientListForRmInstall(RMINST_CLIENT_LIST** ppList, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    dbscope::CMySqlHandle handle;
    if (!OpenForList(site, ppList, handle, pdwError)) return false;
    auto list = std::make_unique<RMINST_CLIENT_LIST>();
    const bool bDone = clientdb::CatchQueries(
        site, pdwError, "Query failed (Error -> %s)", "CPP Exception generated.", [&] {
          mirelund_sql::SqlText sql;
          CppMySqlTable tbl = handle.get()->runQuery(
              sql.Format("select * from rminst_clients where install_status=%d;", kStatusPending));
          // A table with rows but none pending fails with the no-record code, like the web-console
          // read.
          if (tbl.numRows() == 0)
            return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD, "%s",
                                     "No record found for installation status pending.");
          // Each machine's credentials are read before the next client row is selected.
          for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
            tbl.setRow(nRow);
            list->push_back(ReadPending(handle.get(), tbl));
          }
          return true;
        });
    if (!bDone) return false;
    return exportlist::HandOut(site, list, ppList, handle, pdwError);
  });
}

bool WINAPI DBFreePendingClientListForRmInstall(RMINST_CLIENT_LIST* pList) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, nullptr, [&] { return clientdb::FreeRecords(site, pList); });
}
