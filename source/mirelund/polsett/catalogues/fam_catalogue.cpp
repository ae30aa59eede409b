#include "polsett/catalogues/fam_catalogue.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "grppol/grppol.h"
#include "polsett/frame/columns.h"
#include "polsett/frame/grouped_rows.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/selection_steps.h"
#include "polsett/frame/stored_tables.h"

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
};

const FieldColumn kDrivesColumns[] = {POLSETT_FIELD(FAM_EXTENSION, SelectedDrives)};

constexpr char kExtensionInsert[] =
    "insert into FAMAllExtensions (CategoryId,ExtensionId,ExtensionName ) values (%u, %u, %Q);";

// The catalogue's extensions, the policy's custom ones and its drives, each
// read once for the section instead of one join a category, whose grouped
// subquery built a temporary table every time. A predefined category holds
// the catalogue rows of its id, the custom category the rows the policy
// names from any category; both come in ExtensionId order, the catalogue's
// key, as the joins gave them. An extension takes its drives from the
// first of the policy's status rows of its id, the row the join's grouped
// subquery kept, and 0 without one.
class FamExtensions {
 public:
  FamExtensions(SectionCall& call, WORD wPolicyId)
      : m_call(call),
        m_wPolicyId(wPolicyId),
        m_drives(call,
                 "select ExtensionId,SelectedDrives from FAMExtensionStatus where PolicyId =%d;",
                 {wPolicyId}, 0) {}

  bool Read(FAM_CATEGORY& category) {
    Load(category.CategoryId == kCustomCategory);
    for (int nRow = 0; nRow < m_all.numRows(); ++nRow) {
      m_all.setRow(nRow);
      if (!Holds(category.CategoryId)) continue;
      category.vtExtensions.emplace_back();
      if (!ReadExtension(category.vtExtensions.back())) return false;
    }
    if (category.vtExtensions.empty())
      m_call.Log(DBLOG_ERROR, "No extension found for category id = %d & policy id = %d.",
                 static_cast<int>(category.CategoryId), m_wPolicyId);
    return true;
  }

 private:
  static constexpr const char* kTable = "FAMAllExtensions";  // in the NULL and cut lines

  void Load(bool bCustom) {
    if (!m_bLoaded) {
      m_all = m_call.Load(
          "select CategoryId,ExtensionId,ExtensionName from FAMAllExtensions order by ExtensionId;",
          {});
      m_drives.Load();
      m_bLoaded = true;
    }
    if (bCustom && !m_bCustomLoaded) LoadCustomIds();
  }

  void LoadCustomIds() {
    CppSQLite3Table ids = m_call.Load(
        "select ExtensionId from FAMCstmExtForPolicy where PolicyId=%d;", {m_wPolicyId});
    for (int nRow = 0; nRow < ids.numRows(); ++nRow) {
      ids.setRow(nRow);
      uint32_t dwId = 0;
      if (mirelund_sql::StoredId(ids.fieldText(0), dwId)) m_customIds.push_back(dwId);
    }
    std::sort(m_customIds.begin(), m_customIds.end());
    m_bCustomLoaded = true;
  }

  // Whether the current catalogue row belongs to the category: its
  // CategoryId for a predefined one, the policy's list for the custom one.
  bool Holds(DWORD dwCategoryId) const {
    uint32_t dwId = 0;
    if (dwCategoryId != kCustomCategory)
      return mirelund_sql::StoredId(m_all.fieldText(0), dwId) && dwId == dwCategoryId;
    return mirelund_sql::StoredId(m_all.fieldText(1), dwId) &&
           std::binary_search(m_customIds.begin(), m_customIds.end(), dwId);
  }

  // The current catalogue row and its drives into the extension.
  bool ReadExtension(FAM_EXTENSION& extension) {
    if (!m_pExtensionReader)
      m_pExtensionReader =
          std::make_unique<SQLiteFieldReader>(m_call, kTable, m_all, kExtensionColumns);
    return m_pExtensionReader->Read(&extension) &&
           m_drives.ReadFirst(kTable, kDrivesColumns, m_all.fieldText(1), &extension);
  }

  SectionCall& m_call;
  WORD m_wPolicyId;
  bool m_bLoaded = false;
  CppSQLite3Table m_all;
  GroupedRows m_drives;  // the policy's status rows by ExtensionId
  std::unique_ptr<SQLiteFieldReader> m_pExtensionReader;
  bool m_bCustomLoaded = false;
  std::vector<uint32_t> m_customIds;
};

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

StoredTables FamCatalogueStoredTables() { return {{"FAMExtensionStatus", {kDrivesColumns}}}; }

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
  FamExtensions extensions(call, wPolicyId);
  for (FAM_CATEGORY& category : vtRows) {
    if (!extensions.Read(category)) return false;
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
