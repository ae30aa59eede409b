// Bindings of groups to directory containers: one `acsync` row a group, the
// account password kept enciphered.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "adsycgrp/adsycgrp.h"
#include "adsycgrp/util.h"
#include "grppol/grppol.h"
#include "shared/dbcipher.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"

using dbscope::CMySqlHandle;
using dbscope::CMySqlTransaction;

namespace {

// Field capacities in WCHAR units, not bytes. They bound every read from and write to these fixed
// fields.
const size_t kDomainChars = sizeof(ACSYNCGROUP::DomainName) / sizeof(WCHAR);
const size_t kAdsPathChars = sizeof(ACSYNCGROUP::AdsPath) / sizeof(WCHAR);
const size_t kPasswordChars = sizeof(ACSYNCGROUP::Password) / sizeof(WCHAR);

// The values of one binding as they are bound to the write statement.
struct BindingValues {
  std::string strDomain;
  std::string strAdsPath;
  std::u16string wstrCipher;  // empty for an empty password
  // Copies of record fields, so the bound parameters point at storage that lives as long as the
  // statement.
  WORD wSyncInterval = 0;
  BYTE bInstallAuto = 0;
};

// Converts and enciphers what the statement needs; false with the error
// code set when a text can't be converted or enciphered.
bool PrepareValues(const ACSYNCGROUP& group, BindingValues& values, DWORD* pdwError) {
  // Both texts must convert before anything is enciphered. Either failure ends with
  // ERR_MIRELUND_UTF8.
  if (!adsync::ToUtf8(adsync::WideField(group.DomainName, kDomainChars), values.strDomain) ||
      !adsync::ToUtf8(adsync::WideField(group.AdsPath, kAdsPathChars), values.strAdsPath)) {
    DBLOG(DBLOG_ERROR, "ConvertWideCharToUTF8 failed.");
    *pdwError = ERR_MIRELUND_UTF8;
    return false;
  }
  std::u16string wstrPassword = adsync::WideField(group.Password, kPasswordChars);
  // An empty password is not enciphered, so wstrCipher stays empty. The plain copy is overwritten
  // with zeros whether or not enciphering succeeded.
  bool bOk = wstrPassword.empty() || EncryptDataW(wstrPassword.c_str(), values.wstrCipher);
  wstrPassword.assign(wstrPassword.size(), u'\0');
  if (!bOk) {
    DBLOG(DBLOG_ERROR, "EncryptDataW() Failed.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  values.wSyncInterval = group.SyncInterval;
  values.bInstallAuto = group.IsInstallClientAuto;
  return true;
}

// The parameters after the GroupId of the insert, in placeholder order.
void AppendValueParams(const ACSYNCGROUP& group, const BindingValues& values,
                       std::vector<BIND_PARAM>& params) {
  // An empty cipher is bound as length 0 with a pointer to a static zero byte, not the empty
  // string's data.
  static const char kEmpty[1] = {0};
  const void* pvCipher = values.wstrCipher.empty()
                             ? static_cast<const void*>(kEmpty)
                             : static_cast<const void*>(values.wstrCipher.data());
  // The order must match the placeholders after GroupId in the insert, which are also every
  // placeholder of the update.
  params.push_back({254, values.strDomain.c_str(), 0});
  params.push_back({254, values.strAdsPath.c_str(), 0});
  params.push_back({2, &values.wSyncInterval, 0});
  params.push_back({252, group.Username, sizeof(group.Username)});
  // The length is in bytes, two per UTF-16 unit. For example, a cipher of 24 units binds 48 bytes.
  params.push_back({252, pvCipher, values.wstrCipher.size() * sizeof(WCHAR)});
  params.push_back({252, group.Reserved, sizeof(group.Reserved)});
  params.push_back({1, &values.bInstallAuto, 0});
}

// The stored password: the UTF-16 units of its cipher text. Any length the
// column holds is read; the plain text is cut to the field.
bool ReadPassword(CppMySqlTable& tbl, ACSYNCGROUP* pGroup) {
  // A NULL column leaves the record's password as it was and counts as success.
  const char* pszBytes = tbl.fieldText("Password");
  if (pszBytes == nullptr) return true;
  // The byte length is halved into UTF-16 units and an odd last byte is dropped. For example, 49
  // bytes gives 24 units.
  std::u16string wstrCipher(static_cast<size_t>(tbl.fieldLength("Password")) / sizeof(WCHAR),
                            u'\0');
  if (!wstrCipher.empty()) std::memcpy(&wstrCipher[0], pszBytes, wstrCipher.size() * sizeof(WCHAR));
  // Cuts at the first zero unit. When there is none, find gives npos and substr keeps the whole
  // text.
  wstrCipher = wstrCipher.substr(0, wstrCipher.find(u'\0'));
  std::u16string wstrPlain;
  // An empty cipher skips deciphering, so an empty plain text is stored into the field.
  if (!wstrCipher.empty() && !DecryptDataW(wstrCipher.c_str(), wstrPlain)) return false;
  adsync::SetWideField(pGroup->Password, kPasswordChars, wstrPlain);
  wstrPlain.assign(wstrPlain.size(), u'\0');
  return true;
}

// A NULL column leaves the field untouched. Otherwise SetBytesField gets both the field size and
// the column's length.
void ReadBytes(CppMySqlTable& tbl, const char* pszColumn, void* pvField, size_t cbField) {
  const char* pszBytes = tbl.fieldText(pszColumn);
  if (pszBytes == nullptr) return;
  adsync::SetBytesField(pvField, cbField, pszBytes,
                        static_cast<size_t>(tbl.fieldLength(pszColumn)));
}

// Fills the record from the current row; false only when the stored
// password can't be deciphered. NULL columns leave their fields as they are.
bool ReadSyncGroupRow(CppMySqlTable& tbl, ACSYNCGROUP* pGroup) {
  // GroupId and SyncInterval are always overwritten. The other fields depend on their columns.
  pGroup->GroupId = adsync::ColumnWord(tbl, "GroupId");
  pGroup->SyncInterval = adsync::ColumnWord(tbl, "SyncInterval");
  std::u16string wstrText;
  // A text that does not fit is only logged. The row still counts as read.
  if (adsync::ColumnWide(tbl, "DomainName", wstrText) &&
      !adsync::SetWideField(pGroup->DomainName, kDomainChars, wstrText))
    DBLOG(DBLOG_ERROR, "StringCchCopyW failed for domain name.");
  if (adsync::ColumnWide(tbl, "AdsPath", wstrText) &&
      !adsync::SetWideField(pGroup->AdsPath, kAdsPathChars, wstrText))
    DBLOG(DBLOG_ERROR, "StringCchCopyW failed for ADS Path.");
  ReadBytes(tbl, "Username", pGroup->Username, sizeof(pGroup->Username));
  // The password is the only field whose failure fails the row. Username has already been written
  // at that point, while Reserved and IsInstallClientAuto have not.
  if (!ReadPassword(tbl, pGroup)) return false;
  ReadBytes(tbl, "Reserved", pGroup->Reserved, sizeof(pGroup->Reserved));
  // Checked for NULL first, so a NULL column keeps the field's earlier value.
  if (tbl.fieldText("IsInstallClientAuto") != nullptr)
    pGroup->IsInstallClientAuto = static_cast<BYTE>(adsync::ColumnWord(tbl, "IsInstallClientAuto"));
  return true;
}

// Matches the new[] in DBGetSyncGroupsDetails, so every early return frees the array.
struct ArrayDeleter {
  void operator()(ACSYNCGROUP* p) const { delete[] p; }
};

// The group's binding inserted or updated (bInsert tells which) with the
// common interval of every binding, in one transaction.
bool WriteGroupSync(const mirelund_log::Site& site, CppMySqlDB* pHandle, const ACSYNCGROUP& group,
                    const BindingValues& values, bool& bInsert, DWORD* pdwError) {
  // A local copy, so the bound GroupId parameter points at stable storage.
  const WORD wGroupId = group.GroupId;
  // The row and the common interval change together or not at all.
  CMySqlTransaction txn(pHandle);
  mirelund_sql::SqlText bufSelect;
  // The existence check runs inside the same transaction as the write.
  CppMySqlTable tbl = pHandle->runQuery(
      bufSelect.Format("select * from acsync where GroupId=%d;", static_cast<int>(wGroupId)));
  DBLOG_AS(site, DBLOG_INFO, "Record count (%d).", tbl.numRows());
  mirelund_sql::SqlText bufSql;
  const char* pszSql = nullptr;
  std::vector<BIND_PARAM> params;
  // Set before the statement is prepared, so the caller's catch can tell an insert from an update.
  // A throw from the select itself leaves the caller's false, so it is reported as an update.
  bInsert = tbl.numRows() == 0;
  if (bInsert) {
    DBLOG_AS(site, DBLOG_INFO, "No record found, so doing insert operation.");
    pszSql = bufSql.Format(
        "insert into acsync (GroupId, DomainName, AdsPath, SyncInterval, Username, Password, "
        "Reserved, IsInstallClientAuto ) values (?, ?, ?, ?, ?, ?, ?, ?);");
    params.push_back({2, &wGroupId, 0});
  } else {
    DBLOG_AS(site, DBLOG_INFO, "Record found, so doing update operation.");
    // The update writes GroupId into the text and does not bind it, so its parameters start with
    // DomainName, as AppendValueParams expects.
    pszSql = bufSql.Format(
        "update acsync set DomainName=?, AdsPath=?, SyncInterval=?, Username=?, Password=?, "
        "Reserved=?, IsInstallClientAuto=? where GroupId=%d;",
        static_cast<int>(wGroupId));
  }
  CppMySqlStatement statement(*pHandle);
  // Both failure returns leave before Commit.
  if (!PrepateStatement(&statement, pszSql)) {
    DBLOG_AS(site, DBLOG_ERROR, "PrepateStatement() Failed.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  AppendValueParams(group, values, params);
  if (!BindAndExecute(&statement, params)) {
    DBLOG_AS(site, DBLOG_INFO, "BindAndExecute Failed.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  mirelund_sql::SqlText bufInterval;
  // Every binding gets this binding's interval. For example, saving group 5 with interval 30 sets
  // SyncInterval to 30 on every acsync row.
  pHandle->runStatement(bufInterval.Format("update acsync set SyncInterval=%d;",
                                           static_cast<int>(values.wSyncInterval)));
  txn.Commit();
  return true;
}

}  // namespace

bool WINAPI DBAddGroupSync(ACSYNCGROUP* pSyncGroup, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pSyncGroup},
            exportentry::kOpening.NullError("pdwError == NULL.").Missing("NULL parameter found.")))
      return false;
    BindingValues values;
    // Conversion and enciphering happen before a pooled connection is taken, so those failures
    // never open one.
    if (!PrepareValues(*pSyncGroup, values, pdwError)) return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    bool bInsert = false;
    try {
      if (!WriteGroupSync(site, handle.get(), *pSyncGroup, values, bInsert, pdwError)) return false;
    } catch (mysqlpp::Exception& e) {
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

bool WINAPI DBGetSyncGroupsDetails(ACSYNCGROUP** ppSyncGroups, DWORD* pdwCount, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {ppSyncGroups, pdwCount},
            exportentry::kOpening.NullError("pdwError == NULL.").Missing("NULL parameter found.")))
      return false;
    *ppSyncGroups = nullptr;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    std::unique_ptr<ACSYNCGROUP, ArrayDeleter> groups;
    int nRows = 0;
    try {
      CppMySqlTable tbl = handle.get()->runQuery("select * from acsync;");
      nRows = tbl.numRows();
      // An empty table is a failure with ERR_MIRELUND_NO_RECORD, not an empty success.
      if (nRows == 0) {
        DBLOG_AS(site, DBLOG_ERROR, "No record found.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      try {
        // Value-initialised, so the fields of NULL columns stay zero.
        groups.reset(new ACSYNCGROUP[static_cast<size_t>(nRows)]());
      } catch (std::bad_alloc&) {
        DBLOG_AS(site, DBLOG_ERROR, "new ACSYNCGROUP[iRowCount] failed.");
        *pdwError = ERR_MIRELUND_INVALID_PARAM;
        return false;
      }
      for (int nRow = 0; nRow < nRows; ++nRow) {
        tbl.setRow(nRow);
        // One password that cannot be deciphered fails the whole call. The unique_ptr frees the
        // array.
        if (!ReadSyncGroupRow(tbl, groups.get() + nRow)) {
          DBLOG_AS(site, DBLOG_DEBUG, "DecryptDataW() failed for getsyncgroupdetails...");
          *pdwError = ERR_MIRELUND_INVALID_PARAM;
          return false;
        }
      }
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    *ppSyncGroups = groups.release();
    *pdwCount = static_cast<DWORD>(nRows);
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBFreeSyncGroupsArray(ACSYNCGROUP** ppSyncGroups) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Entry.");
    // A null argument or a null array is logged and returns false. No error code is set.
    if (ppSyncGroups == nullptr || *ppSyncGroups == nullptr) {
      DBLOG_AS(site, DBLOG_ERROR, "NULL parameter found.");
      return false;
    }
    delete[] * ppSyncGroups;
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

bool WINAPI DBGetGroupSync(WORD wGroupId, ACSYNCGROUP* pSyncGroup, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pSyncGroup},
            exportentry::kOpening.NullError("pdwError == NULL.").Missing("NULL parameter found.")))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      mirelund_sql::SqlText bufSql;
      CppMySqlTable tbl = handle.get()->runQuery(
          bufSql.Format("select * from acsync where GroupId=%d;", static_cast<int>(wGroupId)));
      // Exactly one row is required. Zero rows and duplicate rows both give
      // ERR_MIRELUND_NO_RECORD.
      if (tbl.numRows() != 1) {
        DBLOG_AS(site, DBLOG_ERROR, "No record found.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      tbl.setRow(0);
      // NULL columns leave the caller's fields unchanged.
      if (!ReadSyncGroupRow(tbl, pSyncGroup)) {
        DBLOG_AS(site, DBLOG_DEBUG, "DecryptDataW() failed for getgroupsync...");
        *pdwError = ERR_MIRELUND_INVALID_PARAM;
        return false;
      }
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBDeleteGroupSync(WORD wGroupId, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {},
                           exportentry::kOpening.NullError("pdwError == NULL.")))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    try {
      CMySqlTransaction txn(handle.get());
      // The list starts with the group itself. GetSubGroupsIDsForGroup then adds the group's
      // sub-groups to it.
      std::vector<WORD> vtGroupIds = {wGroupId};
      // Without the whole subtree the computers of some sub-groups would stay
      // behind a binding that no longer exists: refuse the deletion instead.
      if (!GetSubGroupsIDsForGroup(handle.get(), wGroupId, vtGroupIds, 1)) {
        DBLOG_AS(site, DBLOG_ERROR, "GetSubGroupsIDsForGroup failed for group(%u).",
                 static_cast<unsigned>(wGroupId));
        *pdwError = adsync::kErrDelete;
        return false;
      }
      // Remembered computers are deleted for the group and for each of its sub-groups.
      for (WORD wId : vtGroupIds) {
        mirelund_sql::SqlText bufSql;
        const int nDeleted = handle.get()->runStatement(
            bufSql.Format("DELETE FROM adsynclient WHERE GroupID = %d", static_cast<int>(wId)));
        DBLOG_AS(site, DBLOG_ERROR, "Affected rows for group(%ush) = %d.",
                 static_cast<unsigned>(wId), nDeleted);
      }
      mirelund_sql::SqlText bufSql;
      // Only the group's own acsync row is removed. Bindings of sub-groups stay.
      handle.get()->runStatement(
          bufSql.Format("delete from acsync where GroupId=%d;", static_cast<int>(wGroupId)));
      // The computer deletions and the binding deletion are committed together, after all of them
      // ran.
      txn.Commit();
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Delete failed (Error -> %s)", e.what());
      *pdwError = adsync::kErrDelete;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}
