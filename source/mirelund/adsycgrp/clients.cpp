// Clients placed into groups by the synchronisation (`clntsync`), keyed by
// their GUID text.
#include <string>
#include <vector>

#include "adsycgrp/adsycgrp.h"
#include "adsycgrp/util.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"

using dbscope::CMySqlHandle;

namespace {

// The capacity of ComputerName counted in WCHARs, which is the field's byte size divided by the
// size of one WCHAR, because SetWideField and WideField are given a character count rather than a
// byte count.
const size_t kComputerNameChars = sizeof(SYNC_CLIENT_INFO::ComputerName) / sizeof(WCHAR);

// Reads the table's current row, so the caller must call setRow first. When ColumnWide returns
// false, ComputerName is left as it was. A name that does not fit the field is only logged, and
// the read still succeeds. Reserved is copied using the column's own length, so embedded zero
// bytes are kept. A null Reserved column leaves the field untouched.
void ReadSyncClientRow(CppMySqlTable& tbl, SYNC_CLIENT_INFO* pClientInfo) {
  pClientInfo->GroupId = adsync::ColumnWord(tbl, "GroupId");
  adsync::SetNarrowField(pClientInfo->guid, sizeof(pClientInfo->guid), tbl.fieldText("guid"));
  std::u16string wstrName;
  if (adsync::ColumnWide(tbl, "ComputerName", wstrName) &&
      !adsync::SetWideField(pClientInfo->ComputerName, kComputerNameChars, wstrName))
    DBLOG(DBLOG_INFO, "StringCchCopyW failed for computer name.");
  const char* pszReserved = tbl.fieldText("Reserved");
  if (pszReserved != nullptr)
    adsync::SetBytesField(pClientInfo->Reserved, sizeof(pClientInfo->Reserved), pszReserved,
                          static_cast<size_t>(tbl.fieldLength("Reserved")));
}

// Runs one delete; false with error 8 when MySQL refused it.
bool RunDelete(const char* pszSql, DWORD* pdwError) {
  CMySqlHandle handle;
  // A failed pooled open returns at once and keeps whatever error OpenPooled stored.
  if (!exportlist::OpenPooled(DBLOG_HERE, handle, pdwError)) return false;
  try {
    handle.get()->runStatement(pszSql);
  } catch (mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "Delete failed (Error -> %s)", e.what());
    *pdwError = adsync::kErrDelete;
    return false;
  }
  // The affected-row count is not checked, so deleting zero rows still counts as success.
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}

// The client's row inserted or updated (bInsert tells which).
bool WriteSyncClient(const mirelund_log::Site& site, CppMySqlDB* pHandle,
                     const SYNC_CLIENT_INFO& client, const std::string& strGuid,
                     const std::string& strName, bool& bInsert, DWORD* pdwError) {
  // The group id is copied into a local because its address is bound. Every pointer in params
  // (wGroupId, strGuid, strName, client.Reserved) must stay alive until BindAndExecute returns.
  const WORD wGroupId = client.GroupId;
  mirelund_sql::SqlText bufSelect;
  CppMySqlTable tbl = pHandle->runQuery(
      bufSelect.Format("select * from clntsync where guid=%Q  ;", strGuid.c_str()));
  DBLOG_AS(site, DBLOG_INFO, "RowCount => %d", tbl.numRows());
  // No row for the GUID means insert; one or more rows means update. The result goes to the caller
  // before any write, so the caller's catch can tell which statement threw. If the select itself
  // throws, bInsert keeps the caller's false and the failure is reported as an update.
  bInsert = tbl.numRows() == 0;
  mirelund_sql::SqlText bufSql;
  const char* pszSql = nullptr;
  std::vector<BIND_PARAM> params;
  if (bInsert) {
    DBLOG_AS(site, DBLOG_INFO, "No record found, so doing insert operation.");
    pszSql = bufSql.Format(
        "insert into clntsync (guid, ComputerName, GroupId, Reserved ) values (?, ?, ?, ?);");
    // Only the insert binds the GUID. The update puts it in the where clause through %Q instead.
    // After this push, both statements take the same three parameters in the same order: name,
    // group id, Reserved.
    params.push_back({254, strGuid.c_str(), 0});
  } else {
    DBLOG_AS(site, DBLOG_INFO, "Record found, so doing update operation.");
    pszSql =
        bufSql.Format("update clntsync set ComputerName=?, GroupId=?, Reserved=? where guid=%Q  ;",
                      strGuid.c_str());
  }
  params.push_back({254, strName.c_str(), 0});
  params.push_back({2, &wGroupId, 0});
  // Reserved is bound at its full size, so every byte of the field is written, trailing zeros
  // included.
  params.push_back({252, client.Reserved, sizeof(client.Reserved)});
  CppMySqlStatement statement(*pHandle);
  // A statement that could not be prepared fails in BindAndExecute.
  PrepateStatement(&statement, pszSql);
  if (!BindAndExecute(&statement, params)) {
    DBLOG_AS(site, DBLOG_INFO, "BindAndExecute Failed.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  return true;
}

}  // namespace

// Fills pClientInfo from the single clntsync row for the GUID. Both arguments must be non-null,
// and any MySQL exception becomes ERR_MIRELUND_QUERY.
bool WINAPI DBGetSyncClientInfo(const char* pcszGuid, SYNC_CLIENT_INFO* pClientInfo,
                                DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pcszGuid, pClientInfo},
            exportentry::kOpening.NullError("pdwError == NULL.").Missing("NULL parameter found.")))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      mirelund_sql::SqlText bufSql;
      CppMySqlTable tbl = handle.get()->runQuery(
          bufSql.Format("select * from clntsync where guid=%Q  ;", pcszGuid));
      // Exactly one row is required, so a missing GUID and a duplicated GUID both give
      // ERR_MIRELUND_NO_RECORD.
      if (tbl.numRows() != 1) {
        DBLOG_AS(site, DBLOG_ERROR, "No record found.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      tbl.setRow(0);
      ReadSyncClientRow(tbl, pClientInfo);
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

// Validates the GUID and converts the name before taking a connection, so bad input fails without
// using the pool. The row is then inserted or updated by WriteSyncClient.
bool WINAPI DBSetSyncClientInfo(SYNC_CLIENT_INFO* pClientInfo, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pClientInfo},
            exportentry::kOpening.NullError("pdwError == NULL.").Missing("NULL parameter found.")))
      return false;
    // A GUID that fills its field without a terminator is not a GUID text.
    const std::string strGuid = adsync::NarrowField(pClientInfo->guid, sizeof(pClientInfo->guid));
    // The check relies on NarrowField reading at most the field's size. Example: with a 40-byte
    // field, a 40-character result means no zero byte was found, and the GUID is rejected.
    if (strGuid.size() >= sizeof(pClientInfo->guid)) {
      DBLOG_AS(site, DBLOG_ERROR, "GUID text has no terminator.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    std::string strName;
    // The name is bound as UTF-8 text, so a wide name that cannot be converted stops the write
    // before any SQL runs.
    if (!adsync::ToUtf8(adsync::WideField(pClientInfo->ComputerName, kComputerNameChars),
                        strName)) {
      DBLOG_AS(site, DBLOG_ERROR, "ConvertWideCharToUTF8 failed.");
      *pdwError = ERR_MIRELUND_UTF8;
      return false;
    }
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    bool bInsert = false;
    try {
      if (!WriteSyncClient(site, handle.get(), *pClientInfo, strGuid, strName, bInsert, pdwError))
        return false;
    } catch (mysqlpp::Exception& e) {
      // bInsert was set by WriteSyncClient before it ran its statement, so this picks the error
      // that matches the statement that threw.
      if (bInsert)
        DBLOG_AS(site, DBLOG_ERROR, "Insert failed (Error -> %s)", e.what());
      else
        DBLOG_AS(site, DBLOG_ERROR, "Update failed (Error -> %s)", e.what());
      *pdwError = bInsert ? adsync::kErrInsert : adsync::kErrUpdate;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

// Deleting a GUID that has no row still succeeds, because RunDelete does not check the row count.
bool WINAPI DBRemoveSyncClientInfo(const char* pcszGuid, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pcszGuid},
            exportentry::kOpening.NullError("pdwError == NULL.").Missing("NULL parameter found.")))
      return false;
    mirelund_sql::SqlText bufSql;
    return RunDelete(bufSql.Format("delete from clntsync where guid=%Q  ;", pcszGuid), pdwError);
  });
}

// Removes every client of the group. The WORD is widened to int to match %d; for example, group 12
// gives "delete from clntsync where GroupId=12;".
bool WINAPI DBRemoveSyncClientInfoByGroupId(WORD wGroupId, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {},
                           exportentry::kOpening.NullError("pdwError == NULL.")))
      return false;
    mirelund_sql::SqlText bufSql;
    return RunDelete(
        bufSql.Format("delete from clntsync where GroupId=%d;", static_cast<int>(wGroupId)),
        pdwError);
  });
}
