#include "polsett/catalogues/fam_catalogue.h"

#include <utility>

#include "grppol/grppol.h"
#include "polsett/frame/columns.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/selection_steps.h"

namespace polsett {

namespace {

// Administrators' own extensions, kept per policy.
constexpr DWORD kCustomCategory = 0;

const FieldColumn kCategoryColumns[] = {
    POLSETT_FIELD(FAM_CATEGORY, CategoryId),
    POLSETT_FIELD(FAM_CATEGORY, CategoryName),
};

const FieldColumn kExtensionColumns[] = {
    POLSETT_FIELD(FAM_EXTENSION, ExtensionId),
    POLSETT_FIELD(FAM_EXTENSION, ExtensionName),
    POLSETT_FIELD(FAM_EXTENSION, SelectedDrives),
};

constexpr char kExtensionInsert[] =
    "insert into FAMAllExtensions (CategoryId,ExtensionId,ExtensionName ) values (%u, %u, %Q);";

bool ReadExtensions(SectionCall& call, WORD wPolicyId, FAM_CATEGORY& category) {
  CppSQLite3Table tbl =
      category.CategoryId == kCustomCategory
          ? call.Load(
                "select famAllExt.ExtensionId as ExtensionId,ExtensionName,SelectedDrives from "
                "(select * from FAMAllExtensions where ExtensionId IN (select ExtensionId from "
                "FAMCstmExtForPolicy where PolicyId=%d)) as famAllExt left join (select * from "
                "FAMExtensionStatus where PolicyId =%d group by ExtensionId) as famExtPol on "
                "famAllExt.ExtensionId = famExtPol.ExtensionId;",
                {wPolicyId, wPolicyId})
          : call.Load(
                "select famAllExt.ExtensionId as ExtensionId,ExtensionName,SelectedDrives from "
                "(select * from FAMAllExtensions where CategoryId=%lu) as famAllExt left join "
                "(select * from FAMExtensionStatus where PolicyId =%d group by ExtensionId) as "
                "famExtPol on famAllExt.ExtensionId = famExtPol.ExtensionId;",
                {category.CategoryId, wPolicyId});
  if (tbl.numRows() == 0) {
    call.Log(DBLOG_ERROR, "No extension found for category id = %d & policy id = %d.",
             static_cast<int>(category.CategoryId), wPolicyId);
    return true;
  }
  return ReadRows(call, "FAMAllExtensions", tbl, kExtensionColumns, category.vtExtensions);
}

bool CreateTable(SectionCall& call, DWORD dwTableId) {
  if (CreatePolicySettingTable(&call.Db(), dwTableId, call.ErrorCode())) return true;
  call.Log(DBLOG_ERROR, "CreatePolicySettingTable failed.");
  return false;
}

bool SeedFamCatalogue(SectionCall& call, const std::vector<FAM_CATEGORY>& vtCategories) {
  if (!CreateTable(call, POLSETT_TABLE_ID_FAM_CATEGORIES)) return false;
  if (TableIsDefined(call, "FAMAllExtensions")) {
    call.Run("delete from FAMAllExtensions;", {});
  } else {
    call.Log(DBLOG_INFO, "%s table does not exist. So creating...", "FAMAllExtensions");
    if (!CreateTable(call, POLSETT_TABLE_ID_FAM_ALL_EXTENSIONS)) return false;
  }
  for (const FAM_CATEGORY& category : vtCategories) {
    call.Run("insert into FAMCategories (CategoryId,CategoryName ) values (%u, %Q);",
             {category.CategoryId, category.CategoryName});
    for (const FAM_EXTENSION& extension : category.vtExtensions) {
      call.Run(kExtensionInsert,
               {category.CategoryId, extension.ExtensionId, extension.ExtensionName});
    }
  }
  return true;
}

// A per-policy table of the selection, created or cleared of the policy's rows.
bool ReadyPolicyTable(SectionCall& call, const char* pszTable, DWORD dwTableId,
                      const char* pszSelect, const char* pszDelete, WORD wPolicyId) {
  if (!TableIsDefined(call, pszTable)) {
    call.Log(DBLOG_INFO, "%s table does not exist. So creating it.", pszTable);
    return CreateTable(call, dwTableId);
  }
  if (HasRow(call, pszSelect, {wPolicyId})) call.Run(pszDelete, {wPolicyId});
  return true;
}

// The catalogue id of a custom extension, matched by name in any case
// across every category, or a new one added to category 0.
bool CustomExtensionId(SectionCall& call, WORD wPolicyId, const std::string& strName,
                       DWORD& dwId) {
  CppSQLite3Table tbl = call.Load(
      "select ExtensionId from FAMAllExtensions where ExtensionName=%Q COLLATE NOCASE;", {strName});
  if (tbl.numRows() > 0) {
    dwId = static_cast<DWORD>(tbl.getIntField(0));
  } else {
    if (!GetNextValueForColumn(&call.Db(), &dwId, "FAMAllExtensions", "ExtensionId",
                               call.ErrorCode())) {
      call.Log(DBLOG_ERROR, "GetNextValueForColumn() failed (Error -> %d)",
               static_cast<int>(*call.ErrorCode()));
      return false;
    }
    call.Run(kExtensionInsert, {kCustomCategory, dwId, strName});
  }
  call.Run("insert into FAMCstmExtForPolicy (PolicyId,ExtensionId ) values (%d, %u);",
           {wPolicyId, dwId});
  return true;
}

}  // namespace

bool ReadFamCatalogue(SectionCall& call, WORD wPolicyId, std::vector<FAM_CATEGORY>& vtCategories) {
  if (!call.Db().hasTable("FAMCategories")) {
    call.Log(DBLOG_ERROR, "Table does not exists");
    return true;
  }
  CppSQLite3Table tbl = call.Load("select * from FAMCategories;", {});
  call.Log(DBLOG_ERROR, "Category Count (%d).", tbl.numRows());
  std::vector<FAM_CATEGORY> vtRows;
  if (!ReadRows(call, "FAMCategories", tbl, kCategoryColumns, vtRows)) return false;
  std::vector<FAM_CATEGORY> vtCustom;  // held back: the custom category comes last
  for (FAM_CATEGORY& category : vtRows) {
    if (!ReadExtensions(call, wPolicyId, category)) return false;
    (category.CategoryId == kCustomCategory ? vtCustom : vtCategories).push_back(std::move(category));
  }
  for (FAM_CATEGORY& category : vtCustom) vtCategories.push_back(std::move(category));
  return true;
}

bool EnsureFamCatalogue(SectionCall& call, WORD wPolicyId,
                        const std::vector<FAM_CATEGORY>& vtCategories) {
  const CatalogueOwner owner = {wPolicyId == 0,
                                "%s table does not exist. So creating for preconfig policy."};
  if (!EnsureCatalogue(call, owner, "FAMCategories",
                       [&] { return SeedFamCatalogue(call, vtCategories); }))
    return false;
  if (TableIsDefined(call, "FAMAllExtensions")) return true;
  call.Log(DBLOG_INFO, "%s table does not exist. So returning FALSE.", "FAMAllExtensions");
  return false;
}

bool StoreFamSelection(SectionCall& call, WORD wPolicyId,
                       const std::vector<FAM_CATEGORY>& vtCategories) {
  if (!ReadyPolicyTable(call, "FAMCstmExtForPolicy", POLSETT_TABLE_ID_FAM_CSTM_EXT_FOR_POLICY,
                        "select * from FAMCstmExtForPolicy where PolicyId=%d;",
                        "delete from FAMCstmExtForPolicy where PolicyId =%d;", wPolicyId) ||
      !ReadyPolicyTable(call, "FAMExtensionStatus", POLSETT_TABLE_ID_FAM_EXTENSION_STATUS,
                        "select * from FAMExtensionStatus where PolicyId=%d;",
                        "delete from FAMExtensionStatus where PolicyId =%d;", wPolicyId))
    return false;
  for (const FAM_CATEGORY& category : vtCategories) {
    for (const FAM_EXTENSION& extension : category.vtExtensions) {
      DWORD dwId = extension.ExtensionId;
      if (category.CategoryId == kCustomCategory &&
          !CustomExtensionId(call, wPolicyId, extension.ExtensionName, dwId))
        return false;
      if (extension.SelectedDrives == 0) continue;
      call.Run("insert into FAMExtensionStatus (PolicyId,ExtensionId,SelectedDrives ) values (%d, "
               "%u, %d);",
               {wPolicyId, dwId, extension.SelectedDrives});
    }
  }
  call.Run("delete from FAMAllExtensions where CategoryId = %d AND ExtensionId NOT IN (select "
           "distinct ExtensionId from FAMCstmExtForPolicy);",
           {kCustomCategory});
  return true;
}

}  // namespace polsett
