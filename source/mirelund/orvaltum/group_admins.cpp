// Group administrators (MySQL ga_settings) and the association of groups
// with their administrator (MySQL group_info).
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "shared/dblog.h"
#include "shared/sqlformat.h"
#include "internal/internal.h"
#include "orvaltum/orvaltum.h"
#include "orvaltum/util.h"
#include "shared/textconv.h"
#include "shared/exportguard.h"

using mirelund_sql::FormatSql;
using orvaltum::TextOf;

namespace {

// The element count of the packed name field. Every local name buffer below is sized from it, so
// copies always match the field exactly.
const size_t kNameChars = sizeof(GA_SETTINGS::wszGroupAdminName) / sizeof(WCHAR);
// What the association list converts a name into before it is cut.
const int kWideNameBuffer = 512;

// The packed name fields are copied through local buffers, never through a
// pointer to the (possibly unaligned) member.
void StoreName(void* pvField, const WCHAR* pwszName) {
  // At most kNameChars-1 characters are copied and the rest stays zero. With the 100-character
  // field, a 150-character name keeps its first 99 and is always terminated.
  WCHAR wszName[kNameChars] = {};
  size_t n = 0;
  while (n < kNameChars - 1 && pwszName[n] != 0) {
    wszName[n] = pwszName[n];
    ++n;
  }
  // The whole buffer is copied, trailing zeros included, so no leftover characters from an
  // earlier, longer name remain in the field.
  std::memcpy(pvField, wszName, sizeof(wszName));
}

// The UTF-8 form of a 100-character name field (it may lack a terminator);
// empty when it does not convert.
std::string NameFieldAsUtf8(const void* pvField) {
  // The extra element supplies a terminator even when all 100 stored characters are non-zero.
  WCHAR wszName[kNameChars + 1] = {};
  std::memcpy(wszName, pvField, kNameChars * sizeof(WCHAR));
  std::string strName;
  // A failed conversion gives an empty string, so DBSetGroupAdminSettings then stores an empty
  // ga_name rather than partial text.
  if (!ConvertWideCharToUTF8(wszName, strName)) strName.clear();
  return strName;
}

// All 40 bytes of the local buffer are copied, so the destination must have room for 40 chars.
void CopyGuidField(char* pszField, const std::string& strGuid) {
  char szGuid[40] = {};
  orvaltum::CopyGuid(szGuid, strGuid.c_str());
  std::memcpy(pszField, szGuid, sizeof(szGuid));
}

// Fills an administrator's settings from the first row of a ga_settings
// SELECT. A name that does not fit 99 characters stays empty.
void FillSettings(CppMySqlTable& tbl, GA_SETTINGS& settings) {
  CopyGuidField(settings.szGroupAdminGuid, TextOf(tbl, "ga_guid"));
  WCHAR wszName[kNameChars] = {};
  // The conversion limit is the field's size, and the result reaches the packed member only
  // through the local buffer.
  ConvertUTF8ToWideChar(TextOf(tbl, "ga_name"), static_cast<int>(kNameChars), wszName);
  std::memcpy(settings.wszGroupAdminName, wszName, sizeof(wszName));
  // features_enable is read as an unsigned 64-bit mask, matching the %llu that
  // DBSetGroupAdminSettings writes.
  settings.ullFeaturesEnable = orvaltum::UnsignedOf(tbl, "features_enable");
}

// The common body of the two settings getters; strQuery selects the row.
bool GetSettings(const std::string& strQuery, GA_SETTINGS** ppSettings, DWORD* pdwError) {
  // The handle is opened before allocating. The unique_ptr frees the settings on every failure
  // path, and ownership passes to *ppSettings only after the row has been filled.
  dbscope::CMySqlHandle mysql;
  if (!exportlist::OpenPooled(DBLOG_HERE, mysql, pdwError)) return false;
  std::unique_ptr<GA_SETTINGS> pSettings(new (std::nothrow) GA_SETTINGS());
  if (!pSettings) {
    DBLOG(DBLOG_ERROR, "new GA_SETTINGS failed.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  try {
    DBLOG(DBLOG_DEBUG, "Query: %s.", strQuery.c_str());
    // Only the first row is used, so a name shared by several administrators returns just one of
    // them.
    CppMySqlTable tbl = mysql.get()->runQuery(strQuery.c_str());
    if (tbl.numRows() == 0) {
      DBLOG(DBLOG_ERROR, "No record exists...failed.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    FillSettings(tbl, *pSettings);
  } catch (const std::exception& e) {
    DBLOG(DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  *ppSettings = pSettings.release();
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

// Runs one statement that changes rows on a pooled handle; the code of a
// failed open is 3 when bOpenCode3, else the pool's.
bool RunChange(const std::string& strQuery, bool bOpenCode3, DWORD dwFailCode, DWORD* pdwError) {
  // Both callers in this file pass false, so a failed open keeps the code mysql.Open set.
  // dwFailCode also chooses the log format: the short "Query failed" line for ERR_MIRELUND_QUERY,
  // otherwise the exception and the query on separate lines.
  dbscope::CMySqlHandle mysql;
  if (!mysql.Open(pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenMySQLDatabase failed.");
    if (bOpenCode3) *pdwError = ERR_MIRELUND_DB_OPEN;
    return false;
  }
  try {
    mysql.get()->runStatement(strQuery.c_str());
  } catch (const std::exception& e) {
    if (dwFailCode == ERR_MIRELUND_QUERY) {
      DBLOG(DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
    } else {
      DBLOG(DBLOG_ERROR, "MySQL Exception:(Error => %s).", e.what());
      DBLOG(DBLOG_ERROR, "Query: %s", strQuery.c_str());
    }
    *pdwError = dwFailCode;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

// Inserts or updates by a key: strSelect finds the row, then strUpdate or
// strInsert runs. Both writers open with code 3 and fail with code 7.
bool Upsert(const std::string& strSelect, const std::string& strUpdate,
            const std::string& strInsert, DWORD* pdwError) {
  // A failed open is always reported as ERR_MIRELUND_DB_OPEN, replacing whatever mysql.Open set.
  dbscope::CMySqlHandle mysql;
  if (!mysql.Open(pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenMySQLDatabase failed.");
    *pdwError = ERR_MIRELUND_DB_OPEN;
    return false;
  }
  // strQuery starts as the SELECT, so if the lookup itself throws, UpdateFailed logs the SELECT
  // rather than a statement that never ran.
  std::string strQuery = strSelect;
  try {
    const bool bExists = mysql.get()->runQuery(strSelect.c_str()).numRows() > 0;
    // An existing row gets the UPDATE, a missing one the INSERT. Each caller builds both
    // statements up front with the same key.
    strQuery = bExists ? strUpdate : strInsert;
    DBLOG(DBLOG_INFO, "Query: %s", strQuery.c_str());
    mysql.get()->runStatement(strQuery.c_str());
  } catch (const std::exception& e) {
    return orvaltum::UpdateFailed(DBLOG_HERE, e, strQuery, pdwError);
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

// One association entry from the current row; false when the name does not
// convert.
bool FillAssociation(CppMySqlTable& tbl, GA_GROUP_ASSOCIATION& entry) {
  // The LEFT JOIN makes an administrator with no group appear once, with a NULL GroupGUID.
  CopyGuidField(entry.szGroupAdminGuid, TextOf(tbl, "ga_guid"));
  const std::string strGroupGuid = TextOf(tbl, "GroupGUID");  // NULL: no group
  DBLOG(DBLOG_DEBUG, "strGroupGUID strGroupGUID=(%s)", strGroupGuid.c_str());
  CopyGuidField(entry.szGroupGuid, strGroupGuid);
  // The name is first converted into a 512-character buffer and only then cut by StoreName. A long
  // name is therefore shortened to 99 characters here, while FillSettings leaves it empty.
  WCHAR wszName[kWideNameBuffer] = {};
  if (!ConvertUTF8ToWideChar(TextOf(tbl, "ga_name"), kWideNameBuffer, wszName)) {
    DBLOG(DBLOG_ERROR, "ConvertUTF8ToWideChar() failed..");
    return false;
  }
  StoreName(entry.wszGroupAdminName, wszName);
  // The stored field is copied out before logging because it is a packed member.
  WCHAR wszStored[kNameChars] = {};
  std::memcpy(wszStored, entry.wszGroupAdminName, sizeof(wszStored));
  DBLOGW(DBLOG_INFO,
         u"w:After t.getStringField() and then StringCchCopyW GaGroupAssoc.wszGroupAdminName=%s",
         wszStored);
  DBLOG(DBLOG_INFO, "Values:GroupAdminGuid=(%s)  GroupGuid=(%s)..", entry.szGroupAdminGuid,
        entry.szGroupGuid);
  return true;
}

// The readers and deleters refuse a null argument (pdwError among them)
// with one line and no code; the code is 1 once they have their arguments.
constexpr exportentry::ExportOpening kQuietRefusal =
    exportentry::kOpening.Joint()
        .Missing("Invalid parameter.", exportentry::kKeepError)
        .Accepted();

}  // namespace

// Looks up one administrator by guid. The caller frees the result with DBFreeGroupAdminSettings.
ORV_EXPORT bool WINAPI DBGetGroupAdminSettings(const char* pszAdminGuid, GA_SETTINGS** ppSettings,
                                               DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppSettings, pszAdminGuid}, kQuietRefusal))
      return false;
    *ppSettings = nullptr;
    // The statement is built before any handle is opened. GetSettings does the open, allocation
    // and read.
    const std::string strQuery =
        FormatSql("select * from ga_settings where ga_guid = %Q ;", pszAdminGuid);
    if (!GetSettings(strQuery, ppSettings, pdwError)) return false;
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

// Looks up an administrator by the name as stored. The wide name is converted to UTF-8 because
// DBSetGroupAdminSettings writes ga_name in that form.
ORV_EXPORT bool WINAPI DBGetGroupAdminSettingsFromGrpName(const WCHAR* pcwszAdminName,
                                                          GA_SETTINGS** ppSettings,
                                                          DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppSettings, pcwszAdminName}, kQuietRefusal))
      return false;
    *ppSettings = nullptr;
    std::string strName;
    // A name that does not convert returns false without changing the code left by the opening.
    if (!ConvertWideCharToUTF8(pcwszAdminName, strName)) {
      DBLOG_AS(site, DBLOG_ERROR, "ConvertWideCharToUTF8() failed..");
      return false;
    }
    const std::string strQuery =
        FormatSql("select * from ga_settings where ga_name = %Q ;", strName.c_str());
    if (!GetSettings(strQuery, ppSettings, pdwError)) return false;
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

ORV_EXPORT bool WINAPI DBFreeGroupAdminSettings(GA_SETTINGS* pSettings) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, nullptr,
                   [&] { return exportlist::FreeResult(site, pSettings, "Invalid parameter."); });
}

// Creates or replaces an administrator keyed by ga_guid. An existing row gets both the new name
// and the new feature mask.
ORV_EXPORT bool WINAPI DBSetGroupAdminSettings(const GA_SETTINGS* pSettings, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pSettings}, orvaltum::kOpening)) return false;
    char szGuid[40] = {};
    // At most 39 bytes are taken from the field and the 40th stays zero, so the guid is terminated
    // even when the caller's field is full.
    std::memcpy(szGuid, pSettings->szGroupAdminGuid, sizeof(szGuid) - 1);
    const std::string strName = NameFieldAsUtf8(pSettings->wszGroupAdminName);
    const unsigned long long ullMask = pSettings->ullFeaturesEnable;
    const std::string strSelect =
        FormatSql("select * from ga_settings where ga_guid = %Q;", szGuid);
    const std::string strUpdate = FormatSql(
        "update ga_settings set features_enable = %llu , ga_name = %Q where ga_guid = %Q;",
        ullMask, strName.c_str(), szGuid);
    const std::string strInsert = FormatSql(
        "insert into ga_settings (ga_guid, ga_name, features_enable ) values (%Q, %Q, %llu);",
        szGuid, strName.c_str(), ullMask);
    if (!Upsert(strSelect, strUpdate, strInsert, pdwError)) return false;
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

ORV_EXPORT bool WINAPI DBDeleteGroupAdminSettings(const char* pszAdminGuid, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pszAdminGuid}, kQuietRefusal)) return false;
    const std::string strQuery =
        FormatSql("delete from ga_settings where ga_guid = %Q;", pszAdminGuid);
    DBLOG_AS(site, DBLOG_DEBUG, "Query: %s.", strQuery.c_str());
    // Passing false keeps mysql.Open's code on a failed open; a failed statement sets
    // ERR_MIRELUND_QUERY.
    if (!RunChange(strQuery, false, ERR_MIRELUND_QUERY, pdwError)) return false;
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

// Returns one entry per administrator-group pair, ordered by administrator name. The caller frees
// the vector with DBFreeGroupAssociationInfoList.
ORV_EXPORT bool WINAPI DBGetGroupAssociationInfoList(std::vector<GA_GROUP_ASSOCIATION>** ppvtList,
                                                     DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppvtList}, kQuietRefusal)) return false;
    *ppvtList = nullptr;
    dbscope::CMySqlHandle mysql;
    if (!exportlist::OpenPooled(site, mysql, pdwError)) return false;
    std::unique_ptr<std::vector<GA_GROUP_ASSOCIATION>> pvtList(
        new (std::nothrow) std::vector<GA_GROUP_ASSOCIATION>());
    if (!pvtList) {
      DBLOG_AS(site, DBLOG_ERROR, "new vector<GA_GROUP_ASSOCIATION> failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;  // the open left success behind
      return false;
    }
    try {
      const char* pszQuery =
          "select ga_settings.ga_guid, ga_settings.ga_name , group_info.GroupGUID from "
          "ga_settings LEFT JOIN group_info ON ga_settings.ga_guid = group_info.ga_guid order "
          "by ga_settings.ga_name ;";
      DBLOG_AS(site, DBLOG_DEBUG, "Query: %s.", pszQuery);
      CppMySqlTable tbl = mysql.get()->runQuery(pszQuery);
      // Having no administrators at all is reported as ERR_MIRELUND_NO_RECORD, not as an empty
      // list.
      if (tbl.numRows() == 0) {
        DBLOG_AS(site, DBLOG_ERROR, "No record exists...failed.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      // A name that fails to convert drops the whole list with ERR_MIRELUND_INVALID_PARAM. The
      // unique_ptr frees the entries read so far.
      if (!exportlist::ReadRows(tbl, *pvtList, FillAssociation)) {
        *pdwError = ERR_MIRELUND_INVALID_PARAM;
        return false;
      }
    } catch (const std::exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    return exportlist::HandOut(site, pvtList, ppvtList, mysql, pdwError);
  });
}

ORV_EXPORT bool WINAPI DBFreeGroupAssociationInfoList(std::vector<GA_GROUP_ASSOCIATION>* pvtList) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    return exportlist::FreeResult(site, pvtList, "NULL parameter(s) found.");
  });
}

// group_info is keyed by GroupGUID, so each group keeps one administrator, and setting it again
// replaces the earlier ga_guid.
ORV_EXPORT bool WINAPI DBSetGAGroupInfo(const GA_GROUP_INFO* pInfo, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pInfo}, orvaltum::kOpening)) return false;
    char szGroupGuid[40] = {};
    char szAdminGuid[40] = {};
    // Both guids are copied at most 39 bytes into zeroed buffers, so the statements always receive
    // terminated text.
    std::memcpy(szGroupGuid, pInfo->szGroupGuid, sizeof(szGroupGuid) - 1);
    std::memcpy(szAdminGuid, pInfo->szGroupAdminGuid, sizeof(szAdminGuid) - 1);
    const std::string strSelect =
        FormatSql("select * from group_info where GroupGUID = %Q;", szGroupGuid);
    const std::string strUpdate = FormatSql(
        "update group_info set ga_guid = %Q where GroupGUID = %Q;", szAdminGuid, szGroupGuid);
    const std::string strInsert = FormatSql(
        "insert into group_info (GroupGUID, ga_guid ) values (%Q, %Q);", szGroupGuid, szAdminGuid);
    if (!Upsert(strSelect, strUpdate, strInsert, pdwError)) return false;
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

// byIsGroupGuid chooses the key. A non-zero value looks up by group, zero by administrator. An
// administrator with several groups yields the row read first.
ORV_EXPORT bool WINAPI DBGetGAGroupInfo(const char* pszGuid, BYTE byIsGroupGuid,
                                        GA_GROUP_INFO** ppInfo, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pszGuid},
            kQuietRefusal.Missing("invalid NULL parameters.", exportentry::kKeepError)))
      return false;
    // ppInfo is checked after the opening so that its absence is reported with
    // ERR_MIRELUND_INVALID_PARAM.
    if (ppInfo == nullptr)
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM,
                               "invalid NULL parameters.");
    *ppInfo = nullptr;
    std::unique_ptr<GA_GROUP_INFO> pInfo(new (std::nothrow) GA_GROUP_INFO());
    // An allocation failure returns false without setting a new code.
    if (!pInfo) {
      DBLOG_AS(site, DBLOG_ERROR, "Memory allocation failed for GA_GROUP_INFO.");
      DBLOG_AS(site, DBLOG_ERROR, "NULL == pGAGroupInfo.");
      return false;
    }
    dbscope::CMySqlHandle mysql;
    if (!mysql.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed.");
      *pdwError = ERR_MIRELUND_DB_OPEN;
      return false;
    }
    const std::string strQuery =
        byIsGroupGuid != 0 ? FormatSql("select * from group_info where GroupGUID = %Q;", pszGuid)
                           : FormatSql("select * from group_info where ga_guid = %Q;", pszGuid);
    try {
      CppMySqlTable tbl = mysql.get()->runQuery(strQuery.c_str());
      if (tbl.numRows() == 0) {
        DBLOG_AS(site, DBLOG_ERROR, "No record exists...failed.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      DBLOG_AS(site, DBLOG_INFO, "Query: %s", strQuery.c_str());
      CopyGuidField(pInfo->szGroupGuid, TextOf(tbl, "GroupGUID"));
      CopyGuidField(pInfo->szGroupAdminGuid, TextOf(tbl, "ga_guid"));
      DBLOG_AS(site, DBLOG_DEBUG,
               "pGAGroupInfo->szGroupGuid:(= %s). pGAGroupInfo->szGroupAdminGuid=(%s)",
               pInfo->szGroupGuid, pInfo->szGroupAdminGuid);
    } catch (const std::exception& e) {
      // A failed read goes through UpdateFailed, the same reporting path the writers use.
      return orvaltum::UpdateFailed(site, e, strQuery, pdwError);
    }
    *ppInfo = pInfo.release();
    // *ppInfo already owns the object here, and ReleaseAndSucceed then finishes with the handle
    // and sets the success code.
    return orvaltum::ReleaseAndSucceed(site, mysql, pdwError);
  });
}

ORV_EXPORT bool WINAPI DBFreeGAGroupInfo(GA_GROUP_INFO* pInfo) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, nullptr,
                   [&] { return exportlist::FreeResult(site, pInfo, "Invalid parameter."); });
}

ORV_EXPORT bool WINAPI DBDeleteGAGroupInfo(const char* pszGuid, BYTE byIsGroupGuid,
                                           DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pszGuid}, kQuietRefusal)) return false;
    // Deleting by ga_guid removes every group association of that administrator. Deleting by
    // GroupGUID removes one.
    const std::string strQuery =
        byIsGroupGuid != 0 ? FormatSql("delete from group_info where GroupGUID = %Q;", pszGuid)
                           : FormatSql("delete from group_info where ga_guid = %Q;", pszGuid);
    DBLOG_AS(site, DBLOG_DEBUG, "Query: %s.", strQuery.c_str());
    if (!RunChange(strQuery, false, ERR_MIRELUND_QUERY, pdwError)) return false;
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

// Goes from an administrator name to ga_guid through ga_settings, then to GroupGUID through
// group_info, then to GroupId in groups. Only the first matching row's id is returned.
ORV_EXPORT bool WINAPI DBGetGroupIDfromGAName(const WCHAR* pcwszAdminName, WORD* pwGroupId,
                                              DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pcwszAdminName}, kQuietRefusal)) return false;
    if (pwGroupId == nullptr)
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM, "Invalid parameter.");
    dbscope::CMySqlHandle mysql;
    // The handle is opened before the name is converted, so a conversion failure also ends with
    // the handle's scope.
    if (!mysql.Open(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed.");
      *pdwError = ERR_MIRELUND_DB_OPEN;
      return false;
    }
    std::string strName;
    if (!ConvertWideCharToUTF8(pcwszAdminName, strName)) {
      DBLOG_AS(site, DBLOG_ERROR, "ConvertWideCharToUTF8() failed..");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    try {
      const std::string strQuery = FormatSql(
          "select groups.GroupId from group_info, ga_settings, groups where ga_settings.ga_name "
          "=%Q AND ga_settings.ga_guid = group_info.ga_guid AND groups.GroupGUID = "
          "group_info.GroupGUID;",
          strName.c_str());
      CppMySqlTable tbl = mysql.get()->runQuery(strQuery.c_str());
      if (tbl.numRows() == 0) {
        DBLOG_AS(site, DBLOG_ERROR, "No record exists...failed.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      DBLOG_AS(site, DBLOG_DEBUG, "Query: %s", strQuery.c_str());
      *pwGroupId = static_cast<WORD>(ParseInt64Text(tbl.fieldText("GroupId")));
      DBLOG_AS(site, DBLOG_DEBUG, "Root GroupID=(%d)", static_cast<int>(*pwGroupId));
    } catch (const std::exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    *pdwError = ERR_MIRELUND_SUCCESS;
    // The handle is released explicitly only on this success path. The failure paths leave it to
    // the handle's scope.
    mysql.Release();
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}
