// The MySQL side of a policy import: the update managers of the import file
// entered into um_master, the patch-management servers, the two firewall
// direction texts and the application-control sub-categories an import
// leaves out.
#include <cstdio>
#include <exception>

#include "shared/dblog.h"
#include "shared/sqlformat.h"
#include "shared/guidres.h"
#include "internal/internal.h"
#include "orvaltum/orvaltum.h"
#include "orvaltum/policy_ums.h"
#include "orvaltum/util.h"
#include "shared/exportentry.h"

using mirelund_sql::FormatSql;

namespace {

// Resource strings of the two firewall directions.
const UINT kIdsInbound = 3167;
const UINT kIdsOutbound = 3168;
// Buffer length in WCHARs given to LoadStringW for each direction text, so the caller's wszInbound
// and wszOutbound must hold at least this many characters; LoadStringW cuts a longer string to fit
// and terminates it.
const int kDirectionChars = 260;

// Copied verbatim, as one comma-separated text, into strExcludedAppSubCategoryIds by
// GetSetImportPolicyMySQLData; nothing here parses or checks the ids.
const char kExcludedAppSubCategoryIds[] =
    "74,123,391,449,507,508,509,510,526,571,676,757,771,802,813,820,1023,1145,1275,1297,1735,"
    "1790,1857,2008,2094,2128";

// What a candidate name "<name>_<n>" must fit into, terminator included.
const size_t kCandidateNameBuffer = 2048;

// Any um_master row with that name counts, whatever its GUID or flags. The lookup is left in
// strQuery so a caller's exception handler can log the last query sent.
bool NameTaken(CppMySqlDB* pHandle, const std::string& strName, std::string& strQuery) {
  strQuery = FormatSql("select * from um_master where um_name=%Q;", strName.c_str());
  return pHandle->runQuery(strQuery.c_str()).numRows() > 0;
}

// Makes the working name unique in um_master by "_1", "_2", ... False when
// a candidate does not fit its buffer.
bool MakeNameUnique(CppMySqlDB* pHandle, std::string& strName, std::string& strQuery) {
  // A name that is free is kept unchanged; only a duplicate starts the suffix search.
  if (!NameTaken(pHandle, strName, strQuery)) return true;
  DBLOG(DBLOG_DEBUG, "Alt UM:: name is duplicate, so indexing in UM name.");
  // There is no upper bound, and each candidate costs one query. The suffix always goes onto the
  // original name, never onto an earlier candidate: with "x", "x_1" and "x_2" taken, three lookups
  // fail and the name becomes "x_3".
  for (unsigned long ulIndex = 1;; ++ulIndex) {
    char szCandidate[kCandidateNameBuffer] = {};
    const int n =
        std::snprintf(szCandidate, sizeof(szCandidate), "%s_%lu", strName.c_str(), ulIndex);
    // snprintf returns the length it would have written, so 2048 or more means the candidate was
    // cut short; rather than use a cut name, the search stops and the caller leaves the row out.
    if (n < 0 || static_cast<size_t>(n) >= sizeof(szCandidate)) {
      DBLOG(DBLOG_ERROR, "Name problem");
      return false;
    }
    if (!NameTaken(pHandle, szCandidate, strQuery)) {
      strName = szCandidate;
      DBLOG(DBLOG_DEBUG, "Alt UM:: updated name is: %s", strName.c_str());
      return true;
    }
  }
}

// Listed: the row is done (already in um_master); Write: name check and
// write follow; GuidFailed: no GUID could be made, nothing is written.
enum class RowOutcome { Listed, Write, GuidFailed };

// A URL of an older file's GlobalUpdateURLs: an update manager named like
// its URL, unless one with that name and URL (not a client's) exists.
RowOutcome PrepareFromGlobalUrl(CppMySqlDB* pHandle, CppSQLite3Table& tbl, UM_BASIC_INFO& um,
                                std::vector<UM_BASIC_INFO>& vtUmList, std::string& strQuery) {
  // The older layout has only URLs, so the URL is also used as the name.
  um.strUrl = orvaltum::TextOf(tbl, "URL");
  um.strUmName = um.strUrl;
  DBLOG(DBLOG_DEBUG, "UM Name: %s, URL: %s", um.strUmName.c_str(), um.strUrl.c_str());
  // Name, URL and is_assoc_client=0 must all match. A client's row is never reused, and a row with
  // the same name but another URL falls through to a new GUID, after which MakeNameUnique gives
  // the new row a "_n" suffix.
  strQuery =
      FormatSql("select * from um_master where um_name=%Q AND url=%Q AND is_assoc_client=%d;",
                um.strUmName.c_str(), um.strUrl.c_str(), 0);
  CppMySqlTable existing = pHandle->runQuery(strQuery.c_str());
  if (existing.numRows() > 0) {
    // The row found is listed under the GUID it already has, and nothing is written for it.
    orvaltum::CopyGuid(um.szGuid, orvaltum::TextOf(existing, "guid").c_str());
    DBLOG(DBLOG_DEBUG, "Already exist, so skipping this Alt UM.");
    vtUmList.push_back(um);
    return RowOutcome::Listed;
  }
  char szGuid[40] = {};
  if (!GenerateGUID(szGuid) || szGuid[0] == '\0') {
    DBLOG(DBLOG_ERROR, "GenerateGUID failed.");
    // GuidFailed ends the whole import with ERR_MIRELUND_INVALID_PARAM (set in ImportRow). A name
    // that cannot be made unique, by contrast, only drops its own row.
    return RowOutcome::GuidFailed;
  }
  orvaltum::CopyGuid(um.szGuid, szGuid);
  return RowOutcome::Write;  // on to the name check and the insert
}

// A row of alt_update_manager. An update manager already added stays as it
// is and is listed as MySQL has it; bInsert tells whether its row is new.
RowOutcome PrepareFromAltUm(CppMySqlDB* pHandle, CppSQLite3Table& tbl, UM_BASIC_INFO& um,
                            bool& bInsert, std::vector<UM_BASIC_INFO>& vtUmList,
                            std::string& strQuery) {
  // The newer layout carries the GUID, so a row is matched by GUID alone, not by name or URL.
  orvaltum::CopyGuid(um.szGuid, orvaltum::TextOf(tbl, "guid").c_str());
  um.strUmName = orvaltum::TextOf(tbl, "um_name");
  um.strUrl = orvaltum::TextOf(tbl, "url");
  DBLOG(DBLOG_DEBUG, "UM GUID: %s, Name: %s, URL: %s", um.szGuid, um.strUmName.c_str(),
        um.strUrl.c_str());
  strQuery = FormatSql("select * from um_master where guid=%Q;", um.szGuid);
  CppMySqlTable existing = pHandle->runQuery(strQuery.c_str());
  // No row has this GUID: bInsert stays true and a new row is inserted.
  if (existing.numRows() == 0) return RowOutcome::Write;
  // For example, a file row named A whose GUID MySQL holds as added under name B is listed as B,
  // and nothing is written.
  if (ParseInt64Text(existing.fieldText("is_added_to_orv")) == 1) {
    DBLOG(DBLOG_DEBUG, "Already exist, so skipping this Alt UM.");
    um.strUmName = orvaltum::TextOf(existing, "um_name");
    um.strUrl = orvaltum::TextOf(existing, "url");
    vtUmList.push_back(um);
    return RowOutcome::Listed;
  }
  // A row exists but is not added: it is updated in place under its GUID, taking the file's name
  // and URL and setting is_added_to_orv to 1.
  bInsert = false;
  return RowOutcome::Write;
}

// Enters one import row into um_master. False (code set) when it must stop.
bool ImportRow(CppMySqlDB* pHandle, CppSQLite3Table& tbl, bool bFromGlobalUrls,
               std::vector<UM_BASIC_INFO>& vtUmList, std::string& strQuery, DWORD* pdwError) {
  // Only PrepareFromAltUm can clear bInsert. On the GlobalUpdateURLs path, Write always means
  // insert, because a matching row has already returned Listed.
  UM_BASIC_INFO um;
  bool bInsert = true;
  const RowOutcome outcome = bFromGlobalUrls
                                 ? PrepareFromGlobalUrl(pHandle, tbl, um, vtUmList, strQuery)
                                 : PrepareFromAltUm(pHandle, tbl, um, bInsert, vtUmList, strQuery);
  if (outcome == RowOutcome::Listed) return true;
  if (outcome == RowOutcome::GuidFailed) {
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  // The uniqueness check covers every um_master row, including the row about to be updated.
  if (!MakeNameUnique(pHandle, um.strUmName, strQuery)) return true;  // row left out
  if (bInsert)
    strQuery = FormatSql(
        "insert into um_master (guid,um_name,url,is_added_to_orv ) values (%Q, %Q, %Q, %d);",
        um.szGuid, um.strUmName.c_str(), um.strUrl.c_str(), 1);
  else
    strQuery =
        FormatSql("update um_master set um_name=%Q, url=%Q, is_added_to_orv=%d where guid=%Q;",
                  um.strUmName.c_str(), um.strUrl.c_str(), 1, um.szGuid);
  // An exception thrown here is caught in ImportUMBasicInfoList's loop, which logs strQuery and
  // ends the import with ERR_MIRELUND_QUERY.
  ORVALTUM_RUN_LOGGED(DBLOG_HERE, pHandle, strQuery);
  // The row is listed only after the write, so vtUmList holds the name actually stored, suffix
  // included.
  vtUmList.push_back(um);
  return true;
}

}  // namespace

// LoadStringW copies each text into the caller's buffer, so both texts remain usable after the
// dorwin.dll handle is released.
bool LoadDirectionTexts(WCHAR* pwszInbound, WCHAR* pwszOutbound, DWORD* pdwError) {
  plat::UniqueModule dorwin(LoadLibraryFile(u"dorwin.dll"));
  if (!dorwin) {
    DBLOG(DBLOG_ERROR, "LoadLibraryFile faild for dorwin.dll.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  // LoadStringW returns 0 when the string ID is not in the module, and that ends the call.
  if (LoadStringW(dorwin.get(), kIdsInbound, pwszInbound, kDirectionChars) == 0) {
    DBLOG(DBLOG_ERROR, "LoadStringW failed for Inbound.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  if (LoadStringW(dorwin.get(), kIdsOutbound, pwszOutbound, kDirectionChars) == 0) {
    DBLOG(DBLOG_ERROR, "LoadStringW failed for outbound.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  return true;
}

// Enters each update manager of the import file into um_master and fills vtUmList with the entries
// the policies should list. *pbyFromGlobalUrls reports which file layout was read.
bool ImportUMBasicInfoList(std::vector<UM_BASIC_INFO>& vtUmList, DWORD* pdwError,
                           CppSQLite3DB* pImportDB, CppMySqlDB* pHandle, BYTE* pbyFromGlobalUrls) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pImportDB, pHandle, pbyFromGlobalUrls},
                         exportentry::kOpening.NullError("NULL == pdwError")
                             .Missing("Invalid parameter.")))
    return false;
  DWORD dwTableError = 0;
  std::string strQuery;
  // A negative result is taken to mean the table is absent, that is, the older layout that holds
  // only the URL list. dwTableError is never examined.
  if (IsTableExists(pImportDB, &dwTableError, "alt_update_manager") < 0) {
    DBLOG(DBLOG_DEBUG,
          "TABLE_NAME_UM_ALTERNATE_UPDATE_MANAGER not exist. so need to import from lower "
          "version logic.");
    strQuery = "select URL from GlobalUpdateURLs;";
    *pbyFromGlobalUrls = 1;
  } else {
    strQuery = "select * from alt_update_manager;";
    *pbyFromGlobalUrls = 0;
  }
  const bool bFromGlobalUrls = *pbyFromGlobalUrls == 1;
  CppSQLite3Table tbl;
  try {
    tbl = pImportDB->loadTable(strQuery.c_str());
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
    DBLOG(DBLOG_ERROR, "Query: %s", strQuery.c_str());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  // An empty table succeeds without touching vtUmList, so the caller's earlier contents stay; only
  // a non-empty table clears the list first.
  if (tbl.numRows() == 0) {
    DBLOG(DBLOG_INFO, "No record found for Alternate UMs, so returning TRUE.");
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  }
  vtUmList.clear();
  try {
    // Rows are handled in file order, and each row sees the writes of the rows before it. Two
    // alt_update_manager rows with different GUIDs but the same name therefore end up as "x" and
    // "x_1". A failure partway through leaves the rows already written in um_master.
    for (int i = 0; i < tbl.numRows(); ++i) {
      tbl.setRow(i);
      if (!ImportRow(pHandle, tbl, bFromGlobalUrls, vtUmList, strQuery, pdwError)) return false;
    }
  } catch (const std::exception& e) {
    DBLOG(DBLOG_ERROR, "Exception: %s)", e.what());
    DBLOG(DBLOG_ERROR, "Query: %s", strQuery.c_str());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
    DBLOG(DBLOG_ERROR, "Query: %s", strQuery.c_str());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}

bool GetSetImportPolicyMySQLData(IMPORT_POL_MYSQL_DATA* pImportPolMysqlData, DWORD* pdwError,
                                 CppSQLite3DB* pImportDB) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pImportPolMysqlData},
                         exportentry::kOpening.Joint().Missing("NULL == pImportPolMysqlData.",
                                                               exportentry::kKeepError)))
    return false;
  {
    // This block limits the MySQL handle's lifetime to the two MySQL steps; the DLL text load
    // below runs without it.
    dbscope::CMySqlHandle mysql;
    if (!exportlist::OpenPooled(DBLOG_HERE, mysql, pdwError)) return false;
    if (!ImportUMBasicInfoList(pImportPolMysqlData->vtUmBasicInfo, pdwError, pImportDB, mysql.get(),
                               &pImportPolMysqlData->byUmFromGlobalUpdateUrls))
      DBLOG(DBLOG_ERROR, "ImportUMBasicInfoList failed Error(%lu)",
            static_cast<unsigned long>(*pdwError));
    // This read runs even when the update-manager import failed; both failures are only logged.
    if (!GetAllPatchServerList(mysql.get(), &pImportPolMysqlData->vtPatchServers, pdwError))
      DBLOG(DBLOG_ERROR, "GetAllPatchServerList failed Error(%lu)",
            static_cast<unsigned long>(*pdwError));
  }
  // Only this step can end the call with FALSE.
  if (!LoadDirectionTexts(pImportPolMysqlData->wszInbound, pImportPolMysqlData->wszOutbound,
                          pdwError))
    return false;
  pImportPolMysqlData->strExcludedAppSubCategoryIds = kExcludedAppSubCategoryIds;
  return exportentry::Succeed(DBLOG_HERE, pdwError);
}
