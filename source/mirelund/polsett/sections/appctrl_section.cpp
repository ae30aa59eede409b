/*
 * Reads and writes a policy's application-control settings: the main row of switches, and the
 * access status of each catalogue category, sub-category and application. GetAppCtrlSetting gives
 * the switches and the flat category list. GetAppCtrlCategorySettings builds one category's tree.
 * Statuses are joined onto the catalogue rows through correlated sub-selects, so every catalogue
 * entry appears whether or not the policy stored a status for it. SetAppCtrlSetting writes the
 * switches and each category's status, then hands each category to SetAppCtrlCategorySettings.
 * That call updates or inserts the tree's statuses through StoreStatus, on the same connection as
 * the caller.
 */
#include "polsett/sections/appctrl_section.h"

#include <platform/modules.h>

#include <cstring>
#include <utility>
#include <vector>

#include "grppol/grppol.h"
#include "shared/guidres.h"
#include "polsett/frame/catch_lines.h"
#include "polsett/frame/columns.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/selection_steps.h"
#include "polsett/frame/stored_tables.h"

using namespace polsett;

namespace {

// The category that the list puts last, and the sub-category of every
// category that holds the custom applications.
constexpr DWORD kLastCategory = 1;
constexpr DWORD kCustomSubCategory = 1;
// "dorwin.dll" string of the custom sub-category's name.
constexpr UINT kIdsCustomSubCategory = 140;
// Fallback name used when the resource string cannot be loaded. Its 24 units, terminator included,
// fit the 50 of wszName.
const char16_t kDefaultCustomName[] = u"User Added Applications";

// The main row's statements. The update takes the two switches before PolicyId, and the insert
// takes them after it.
constexpr MainTable kMain = {
    "AppCtrlSettings",
    "select * from AppCtrlSettings where PolicyId=%d;",
    "select PolicyId from AppCtrlSettings where PolicyId=%d;",
    "update AppCtrlSettings set BlockUnauthApps=%d,NotifyUser=%d where PolicyId=%d;",
    "insert into AppCtrlSettings (PolicyId,BlockUnauthApps,NotifyUser ) values (%d, %d, %d);",
};

// Columns named like the fields, shared by the read and the write of the main row.
const FieldColumn kColumns[] = {
    POLSETT_FIELD(APPLICATION_CONTROL_SETTINGS, BlockUnauthApps),
    POLSETT_FIELD(APPLICATION_CONTROL_SETTINGS, NotifyUser),
};

// Maps the query aliases CategoryId and CategoryName onto dwId and wszName. The same map describes
// AppCtrlCategory in AppCtrlStoredTables.
const FieldColumn kCategoryColumns[] = {
    POLSETT_COLUMN(APPCTRL_CATEGORY_STATUS, dwId, "CategoryId"),
    POLSETT_COLUMN(APPCTRL_CATEGORY_STATUS, wszName, "CategoryName"),
    POLSETT_FIELD(APPCTRL_CATEGORY_STATUS, AccessStatus),
};

const FieldColumn kSubCategoryColumns[] = {
    POLSETT_COLUMN(APPCTRL_SUBCATEGORY_STATUS, dwId, "SubCategoryId"),
    POLSETT_COLUMN(APPCTRL_SUBCATEGORY_STATUS, wszName, "SubCategoryName"),
    POLSETT_FIELD(APPCTRL_SUBCATEGORY_STATUS, AccessStatus),
};

// Serves both catalogue applications and AppCtrlCustomApps rows, since both queries select the
// same three aliases.
const FieldColumn kApplicationColumns[] = {
    POLSETT_COLUMN(APPCTRL_APPLICATION_STATUS, dwId, "ApplicationId"),
    POLSETT_COLUMN(APPCTRL_APPLICATION_STATUS, wszName, "ApplicationName"),
    POLSETT_FIELD(APPCTRL_APPLICATION_STATUS, AccessStatus),
};

// --- Reading.

bool ReadCategories(SectionCall& call, WORD wPolicyId, std::vector<APPCTRL_CATEGORY_STATUS>& vtList) {
  // A missing catalogue is not an error: the read succeeds and the caller's list gets no
  // categories.
  if (!call.Db().hasTable("GlobalCategory")) {
    call.Log(DBLOG_ERROR, "Table does not exists");
    return true;
  }
  // The sub-select yields NULL AccessStatus for categories the policy has no AppCtrlCategory row
  // for.
  CppSQLite3Table tbl = call.Load(
      "select GCT.CategoryId,GCT.CategoryName, (select AccessStatus from AppCtrlCategory where "
      "CategoryId= GCT.CategoryId AND PolicyId=%d) As AccessStatus from GlobalCategory as GCT "
      "order by CategoryName ASC;",
      {wPolicyId});
  std::vector<APPCTRL_CATEGORY_STATUS> vtRows;
  if (!ReadRows(call, "GlobalCategory", tbl, kCategoryColumns, vtRows)) return false;
  // Moves category 1 to the end while keeping name order. For example, Browsers (4), Misc (1),
  // Tools (7) becomes Browsers, Tools, Misc. The result is appended to vtList, which is not
  // cleared first.
  std::vector<APPCTRL_CATEGORY_STATUS> vtLast;  // held back: category 1 comes last
  for (APPCTRL_CATEGORY_STATUS& category : vtRows)
    (category.dwId == kLastCategory ? vtLast : vtList).push_back(std::move(category));
  for (APPCTRL_CATEGORY_STATUS& category : vtLast) vtList.push_back(std::move(category));
  return true;
}

// Makes a missing policy table of the tree on the reader's connection.
bool EnsureTreeTable(SectionCall& call, const char* pszTable, DWORD dwTableId) {
  if (call.Db().hasTable(pszTable)) return true;
  // Creates the table only when hasTable finds it absent, so later calls for the same table return
  // at once.
  return CreatePolicySettingTable(&call.Db(), dwTableId, call.ErrorCode()) != FALSE;
}

bool ReadApplications(SectionCall& call, WORD wPolicyId, DWORD dwCategoryId,
                      APPCTRL_SUBCATEGORY_STATUS& sub) {
  // The status is matched by application, sub-category and policy. The catalogue rows are filtered
  // by both sub-category and category. Rows are appended to sub.vtApplications.
  CppSQLite3Table tbl = call.Load(
      "select GAT.ApplicationId,GAT.ApplicationName,(select PAT.AccessStatus from AppCtrlApps AS "
      "PAT where PAT.ApplicationId = GAT.ApplicationId AND PAT.SubCategoryId = GAT.SubCategoryId "
      "AND PAT.PolicyId = %d) AS AccessStatus from GlobalApplications AS GAT where "
      "GAT.SubCategoryId = %u AND GAT.CategoryId = %u order by GAT.ApplicationName ASC;",
      {wPolicyId, sub.dwId, dwCategoryId});
  return ReadRows(call, "GlobalApplications", tbl, kApplicationColumns, sub.vtApplications);
}

bool ReadSubCategories(SectionCall& call, WORD wPolicyId, DWORD dwCategoryId,
                       std::vector<APPCTRL_SUBCATEGORY_STATUS>& vtList) {
  CppSQLite3Table tbl = call.Load(
      "select GSCT.SubCategoryId,GSCT.SubCategoryName,(select PSCT.AccessStatus from "
      "AppCtrlSubCategory AS PSCT where PSCT.SubCategoryId= GSCT.SubCategoryId AND "
      "PSCT.PolicyId= %d) AS AccessStatus from GlobalSubCategory AS GSCT where GSCT.CategoryId= "
      "%u order by GSCT.SubCategoryName ASC;",
      {wPolicyId, dwCategoryId});
  // The custom sub-category is never taken from the catalogue.
  const size_t nFirst = vtList.size();
  // The predicate skips catalogue rows of sub-category 1, so that entry comes only from
  // ReadCustomSubCategory. nFirst limits the application loop below to the rows this call
  // appended.
  if (!ReadRows(call, "GlobalSubCategory", tbl, kSubCategoryColumns, vtList,
                [](const CppSQLite3Table& row) {
                  return static_cast<DWORD>(row.getIntField("SubCategoryId")) == kCustomSubCategory;
                }))
    return false;
  // Without the application catalogue, the sub-categories stay without applications and the read
  // still succeeds.
  if (!call.Db().hasTable("GlobalApplications")) return true;
  for (size_t i = nFirst; i < vtList.size(); ++i) {
    // A failure to create AppCtrlApps here only skips this sub-category's applications; it does
    // not fail the read.
    if (!EnsureTreeTable(call, "AppCtrlApps", POLSETT_TABLE_ID_APPCTRL_APPS)) {
      call.Log(DBLOG_ERROR, "CreatePolicySettingTable(Applications) failed.");
      continue;
    }
    if (!ReadApplications(call, wPolicyId, dwCategoryId, vtList[i])) return false;
  }
  return true;
}

// The custom sub-category's name. Without the resource library or its
// string the default name is used: a missing name must not fail the read.
void CustomSubCategoryName(SectionCall& call, WCHAR (&awszName)[50]) {
  // Zeroing first keeps the name terminated even when the load copies nothing.
  std::memset(awszName, 0, sizeof(awszName));
  plat::UniqueModule dorwin(LoadLibraryFile(u"dorwin.dll"));
  if (!dorwin) {
    call.Log(DBLOG_ERROR, "LoadLibraryFile faild for dorwin.dll.");
  } else if (LoadStringW(dorwin.get(), kIdsCustomSubCategory, awszName, 50) > 0) {
    return;
  } else {
    call.Log(DBLOG_ERROR, "LoadStringW failed for string (%u).", kIdsCustomSubCategory);
  }
  std::memcpy(awszName, kDefaultCustomName, sizeof(kDefaultCustomName));
}

bool ReadCustomSubCategory(SectionCall& call, WORD wPolicyId, DWORD dwCategoryId,
                           std::vector<APPCTRL_SUBCATEGORY_STATUS>& vtList) {
  // A database without custom applications simply gets no sub-category 1.
  if (!call.Db().hasTable("AppCtrlCustomApps")) return true;
  // Unlike the per-sub-category check, failing to create AppCtrlApps here fails the whole read.
  if (!EnsureTreeTable(call, "AppCtrlApps", POLSETT_TABLE_ID_APPCTRL_APPS)) {
    call.Log(DBLOG_ERROR, "CreatePolicySettingTable(POLSETT_TABLE_ID_APPCTRL_APPS) failed.");
    return false;
  }
  CppSQLite3Table apps = call.Load(
      "select CAT.ApplicationId,CAT.ApplicationName,(select PAT.AccessStatus from AppCtrlApps AS "
      "PAT where PAT.ApplicationId = CAT.ApplicationId AND PAT.SubCategoryId = CAT.SubCategoryId "
      "AND PAT.PolicyId = %d) AS AccessStatus from AppCtrlCustomApps AS CAT where "
      "CAT.SubCategoryId =%u AND CAT.CategoryId = %u order by CAT.ApplicationName ASC;",
      {wPolicyId, kCustomSubCategory, dwCategoryId});
  // A category with no custom applications gets no sub-category 1 entry at all.
  if (apps.numRows() == 0) return true;
  APPCTRL_SUBCATEGORY_STATUS sub;
  sub.dwId = kCustomSubCategory;
  CustomSubCategoryName(call, sub.wszName);
  // The custom sub-category's own status is matched by category as well, since every category has
  // its own sub-category 1.
  CppSQLite3Table status = call.Load(
      "select PSCT.AccessStatus from AppCtrlSubCategory AS PSCT where PSCT.SubCategoryId=%u AND "
      "PSCT.CategoryId=%u AND PSCT.PolicyId=%d;",
      {kCustomSubCategory, dwCategoryId, wPolicyId});
  // A missing status row is logged, and AccessStatus keeps its default of 0.
  if (status.numRows() == 0) {
    call.Log(DBLOG_ERROR,
             "Category (%u): User Defined Applications not present in AppCtrlSubCategory Table.",
             static_cast<unsigned>(dwCategoryId));
  } else {
    sub.AccessStatus = static_cast<BYTE>(status.getIntField("AccessStatus"));
  }
  if (!ReadRows(call, "AppCtrlCustomApps", apps, kApplicationColumns, sub.vtApplications))
    return false;
  // Appended after the catalogue sub-categories, so the custom one always comes last.
  vtList.push_back(std::move(sub));
  return true;
}

// --- Writing.

bool EnsureWriterTable(SectionCall& call, const char* pszTable, DWORD dwTableId,
                       const char* pszFailed) {
  // Writers check with TableIsDefined, while readers use the connection's hasTable.
  if (TableIsDefined(call, pszTable)) return true;
  if (CreatePolicySettingTable(&call.Db(), dwTableId, call.ErrorCode())) return true;
  call.Log(DBLOG_ERROR, "%s", pszFailed);
  return false;
}

// A status row updated when the select finds it, added otherwise; the key
// values follow the status in the update and precede it in the insert.
void StoreStatus(SectionCall& call, const char* pszSelect, const char* pszUpdate,
                 const char* pszInsert, const mirelund_sql::SqlValues& key,
                 const mirelund_sql::SqlValues& insertKey, BYTE byStatus) {
  // With key {PolicyId 7, CategoryId 3, SubCategoryId 2} and status 1, an existing row gets the
  // update parameters (1, 7, 3, 2). A missing row gets the insert parameters from insertKey
  // followed by 1.
  if (HasRow(call, pszSelect, key)) {
    mirelund_sql::SqlValues values{byStatus};
    values.insert(values.end(), key.begin(), key.end());
    call.Run(pszUpdate, values);
  } else {
    mirelund_sql::SqlValues values = insertKey;
    values.emplace_back(byStatus);
    call.Run(pszInsert, values);
  }
}

// Writes each sub-category's status, then its applications' statuses. Sub-categories need two key
// lists because their insert orders SubCategoryId before CategoryId, while the select and update
// use the reverse.
void StoreTree(SectionCall& call, const APPCTRL_CATEGORY_STATUS& category, WORD wPolicyId,
               DWORD dwCategoryId) {
  for (const APPCTRL_SUBCATEGORY_STATUS& sub : category.vtSubCategories) {
    StoreStatus(call,
                "select * from AppCtrlSubCategory where PolicyId=%d and CategoryId=%u and "
                "SubCategoryId=%u;",
                "update AppCtrlSubCategory set AccessStatus=%d where PolicyId=%d and "
                "CategoryId=%u and SubCategoryId=%u;",
                "insert into AppCtrlSubCategory (PolicyId,SubCategoryId,CategoryId,AccessStatus ) "
                "values (%d, %u, %u, %d);",
                {wPolicyId, dwCategoryId, sub.dwId}, {wPolicyId, sub.dwId, dwCategoryId},
                sub.AccessStatus);
    for (const APPCTRL_APPLICATION_STATUS& app : sub.vtApplications) {
      // Applications use the same column order in all three statements, so both key lists are
      // identical.
      StoreStatus(call,
                  "select * from AppCtrlApps where PolicyId=%d and ApplicationId=%u and "
                  "SubCategoryId=%u and CategoryId=%u;",
                  "update AppCtrlApps set AccessStatus=%d where PolicyId=%d and ApplicationId=%u "
                  "and SubCategoryId=%u and CategoryId=%u;",
                  "insert into AppCtrlApps (PolicyId,ApplicationId,SubCategoryId,CategoryId,"
                  "AccessStatus ) values (%d, %u, %u, %u, %d);",
                  {wPolicyId, app.dwId, sub.dwId, dwCategoryId},
                  {wPolicyId, app.dwId, sub.dwId, dwCategoryId}, app.AccessStatus);
    }
  }
}

}  // namespace

BOOL GetAppCtrlSetting(APPLICATION_CONTROL_SETTINGS* pSettings, WORD wPolicyId, DWORD* pdwError) {
  return RunReader(DBLOG_HERE, kOneLine, pdwError, [&](SectionCall& call) {
    // The && means the categories are read only when the main row was read.
    return ReadMainRow(call, kMain, wPolicyId, {{kColumns, pSettings}}) &&
           ReadCategories(call, wPolicyId, pSettings->vtCategories);
  });
}

BOOL GetAppCtrlCategorySettings(APPCTRL_CATEGORY_STATUS* pCategory, WORD wPolicyId,
                                DWORD dwCategoryId, DWORD* pdwError) {
  return RunReader(DBLOG_HERE, kOneLine, pdwError, [&](SectionCall& call) {
    CppSQLite3Table tbl = call.Load(
        "select GCT.CategoryId,GCT.CategoryName,(select PCT.AccessStatus from AppCtrlCategory as "
        "PCT where GCT.CategoryId= PCT.CategoryId AND PCT.PolicyId=%d) As AccessStatus from "
        "GlobalCategory as GCT  where CategoryId=%u;",
        {wPolicyId, dwCategoryId});
    // An unknown category id gives zero rows and fails the read as an invalid parameter.
    if (tbl.numRows() != 1) {
      call.Log(DBLOG_ERROR, "Invalid row count (%d).", tbl.numRows());
      call.SetError(ERR_MIRELUND_INVALID_PARAM);
      return false;
    }
    std::vector<APPCTRL_CATEGORY_STATUS> vtRow;
    if (!ReadRows(call, "GlobalCategory", tbl, kCategoryColumns, vtRow)) return false;
    *pCategory = std::move(vtRow.front());
    // Only category 1 may be read when GlobalSubCategory is absent.
    if (dwCategoryId != kLastCategory && !call.Db().hasTable("GlobalSubCategory")) {
      call.Log(DBLOG_ERROR, "GlobalSubCategory Table Does not Exists ");
      call.SetError(ERR_MIRELUND_NO_TABLE);
      return false;
    }
    // The sub-category and application sub-selects query these policy tables, so they are created
    // before they are read.
    if (!EnsureTreeTable(call, "AppCtrlSubCategory", POLSETT_TABLE_ID_APPCTRL_SUBCATEGORY)) {
      call.Log(DBLOG_ERROR, "CreatePolicySettingTable(SubCategory) failed.");
      return false;
    }
    // Catalogue sub-categories first, then the custom one; the custom step runs only if the first
    // succeeds.
    return ReadSubCategories(call, wPolicyId, dwCategoryId, pCategory->vtSubCategories) &&
           ReadCustomSubCategory(call, wPolicyId, dwCategoryId, pCategory->vtSubCategories);
  });
}

BOOL SetAppCtrlSetting(CppSQLite3DB* pDB, const APPLICATION_CONTROL_SETTINGS* pSettings,
                       WORD wPolicyId, DWORD* pdwError) {
  return RunWriter(DBLOG_HERE, kOneLine, pDB, pdwError, [&](SectionCall& call) {
    if (!WriteMainRow(call, kMain, wPolicyId, {{kColumns, pSettings}})) return false;
    if (!TableIsDefined(call, "AppCtrlCategory")) {
      call.Log(DBLOG_INFO, "%s table does not exist. So creating it.", "AppCtrlCategory");
      // This creation reports into the caller's pdwError directly, not through call.ErrorCode().
      if (!CreatePolicySettingTable(pDB, POLSETT_TABLE_ID_APPCTRL_CATEGORY, pdwError)) {
        call.Log(DBLOG_ERROR, "CreatePolicySettingTable failed.");
        return false;
      }
    }
    if (!EnsureWriterTable(call, "AppCtrlSubCategory", POLSETT_TABLE_ID_APPCTRL_SUBCATEGORY,
                           "CreatePolicySettingTable for POLSETT_TABLE_ID_APPCTRL_SUBCATEGORY failed.") ||
        !EnsureWriterTable(call, "AppCtrlApps", POLSETT_TABLE_ID_APPCTRL_APPS,
                           "CreatePolicySettingTable for POLSETT_TABLE_ID_APPCTRL_APPS failed."))
      return false;
    for (const APPCTRL_CATEGORY_STATUS& category : pSettings->vtCategories) {
      // The category key is (CategoryId, PolicyId) in the select and update, but (PolicyId,
      // CategoryId) in the insert.
      StoreStatus(call, "select CategoryId from AppCtrlCategory where CategoryId=%u and PolicyId=%d;",
                  "update AppCtrlCategory set AccessStatus=%d where CategoryId=%u AND PolicyId=%d;",
                  "insert into AppCtrlCategory (PolicyId,CategoryId,AccessStatus ) values (%d, %u, "
                  "%d);",
                  {category.dwId, wPolicyId}, {wPolicyId, category.dwId}, category.AccessStatus);
      // The tree is written through a nested writer on the same pDB. The first failing category
      // stops the loop, leaving earlier categories already written.
      if (!SetAppCtrlCategorySettings(pDB, &category, wPolicyId, category.dwId, pdwError))
        return false;
    }
    return true;
  });
}

BOOL SetAppCtrlCategorySettings(CppSQLite3DB* pDB, const APPCTRL_CATEGORY_STATUS* pCategory,
                                WORD wPolicyId, DWORD dwCategoryId, DWORD* pdwError) {
  return RunWriter(DBLOG_HERE, kOneLine, pDB, pdwError, [&](SectionCall& call) {
    // Turns an SQL failure thrown inside StoreTree into the kWriterSqlFailed result, logging the
    // message and the statement.
    return CatchMessageThenStatement(call, "SQL operation failed (Error -> %s)", "SQL Query: %s",
                                     kWriterSqlFailed, [&] {
                                       StoreTree(call, *pCategory, wPolicyId, dwCategoryId);
                                       return true;
                                     });
  });
}

// The policy tables this section stores, each with the column map that describes its status
// columns.
polsett::StoredTables polsett::AppCtrlStoredTables() {
  return {{kMain.pszName, {kColumns}},
          {"AppCtrlCategory", {kCategoryColumns}},
          {"AppCtrlSubCategory", {kSubCategoryColumns}},
          {"AppCtrlApps", {kApplicationColumns}}};
}
