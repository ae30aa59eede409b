/*
 * Reads, seeds and stores the confidential-data tree: categories, their sub-categories, and each
 * sub-category's countries. A CDataSelection supplies the owner's statements for each level; the
 * category level is optional. Reading walks the catalogue top-down, taking each sub-category's
 * country ids from a CountryMap and each country's selected flag from SelectedCountries. Both load
 * with a single statement on first use and are shared for the whole tree through CountryLists.
 * Writing ensures the catalogue, seeding it from the tree when missing, readies the selection
 * tables by the sub-category key's first value, then inserts the status-1 entries at each level.
 */
#include "polsett/dlp_cdata.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "grppol/schema.h"
#include "polsett/columns.h"
#include "polsett/selection_steps.h"
#include "polsett/section_rows.h"

namespace polsett {

namespace {

// There is no status column; a category's status comes from a separate HasRow query in
// ReadCategory.
const Column kCategoryColumns[] = {
    POLSETT_COLUMN(DLP_CATEGORY_STATUS, Id, "CategoryId"),
    POLSETT_COLUMN(DLP_CATEGORY_STATUS, Name, "CategoryName"),
};

const Column kSubCategoryColumns[] = {
    POLSETT_COLUMN(DLP_CATEGORY_STATUS, Id, "SubCatId"),
    POLSETT_COLUMN(DLP_CATEGORY_STATUS, Name, "SubCatName"),
    POLSETT_FIELD(DLP_CATEGORY_STATUS, status),
};

// No status column either; each country's status is set afterwards from SelectedCountries.
const Column kCountryColumns[] = {
    POLSETT_FIELD(DLP_CDATA_COUNTRY_STATUS, CountryId),
    POLSETT_FIELD(DLP_CDATA_COUNTRY_STATUS, CountryName),
    POLSETT_FIELD(DLP_CDATA_COUNTRY_STATUS, CountryCode),
};

// The catalogue's country map, read with one statement the first time a
// sub-category asks and kept by sub-category in the map's row order: what a
// look-up of one sub-category's countries gives, without one statement a
// sub-category.
class CountryMap {
 public:
  explicit CountryMap(SectionCall& call) : m_call(call) {}

  // "(3,7)": the sub-category's country ids as numbers, so that only digits
  // reach the IN clause whatever the column holds; "" without countries.
  std::string IdList(DWORD dwSubCatId) {
    // The whole map is loaded on the first request only.
    if (!m_bLoaded) Load();
    const auto it = m_idsOf.find(dwSubCatId);
    // The empty string tells ReadCountries to skip the country query.
    if (it == m_idsOf.end()) return "";
    std::string strList = "(";
    for (int nId : it->second) {
      strList += std::to_string(nId);
      strList += ',';
    }
    // Every map entry holds at least one id, so the list always ends in a comma. For ids 3 and 7,
    // "(3,7," becomes "(3,7)".
    strList.back() = ')';
    return strList;
  }

 private:
  void Load() {
    CppSQLite3Table map = m_call.Load("select SubCatId,CountryId from DlpGlobalCDataCountryMap;", {});
    for (int nRow = 0; nRow < map.numRows(); ++nRow) {
      map.setRow(nRow);
      uint32_t dwSubCatId = 0;
      // CountryId is taken with getIntField, so the list holds numbers only. A row whose SubCatId
      // fails StoredId is dropped.
      if (mirelund_sql::StoredId(map.fieldText(0), dwSubCatId))
        m_idsOf[dwSubCatId].push_back(map.getIntField(1));
    }
    m_bLoaded = true;
  }

  SectionCall& m_call;
  bool m_bLoaded = false;
  std::unordered_map<uint32_t, std::vector<int>> m_idsOf;
};

// The (SubCatId, CountryId) pairs a selection holds, read with one
// statement the first time a country asks: matching the tree's countries in
// memory instead of one look-up each. A selection the tree never asks about
// is not read at all.
class SelectedCountries {
 public:
  SelectedCountries(SectionCall& call, const CDataLevel& country) : m_call(call), m_country(country) {}

  bool Has(DWORD dwSubCatId, DWORD dwCountryId) {
    if (!m_bLoaded) Load();
    return m_pairs.count(Pair(dwSubCatId, dwCountryId)) != 0;
  }

 private:
  static uint64_t Pair(DWORD dwSubCatId, DWORD dwCountryId) {
    // Example: sub-category 2 and country 5 give 0x0000000200000005. Putting the sub-category in
    // the high half keeps distinct pairs distinct.
    return (static_cast<uint64_t>(dwSubCatId) << 32) | dwCountryId;
  }

  void Load() {
    // The owner's statement must return SubCatId and CountryId as its first two columns, in that
    // order.
    CppSQLite3Table rows = m_call.Load(m_country.pszRead, m_country.key);
    for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
      rows.setRow(nRow);
      uint32_t dwSubCatId = 0;
      uint32_t dwCountryId = 0;
      // A row where either id does not parse is skipped, so that pair can never match.
      if (mirelund_sql::StoredId(rows.fieldText(0), dwSubCatId) &&
          mirelund_sql::StoredId(rows.fieldText(1), dwCountryId))
        m_pairs.insert(Pair(dwSubCatId, dwCountryId));
    }
    m_bLoaded = true;
  }

  SectionCall& m_call;
  // Held by reference, so the CDataSelection it comes from must outlive this object.
  const CDataLevel& m_country;
  bool m_bLoaded = false;
  std::unordered_set<uint64_t> m_pairs;
};

// The tree's two lists, each read once: the catalogue's map and the
// selection's pairs.
struct CountryLists {
  CountryMap map;
  SelectedCountries selected;
};

bool ReadCountries(SectionCall& call, CountryLists& lists, DLP_CATEGORY_STATUS& sub) {
  // An empty string means the sub-category has no countries; its vtCountries stays as it was.
  const std::string strIds = lists.map.IdList(sub.Id);
  if (strIds.empty()) return true;
  // strIds is built only from integers by IdList and goes into the statement text as it is.
  CppSQLite3Table countries =
      call.Load("select * from DlpGlobalCDataCountry where CountryId IN %s;", {strIds});
  if (!ReadRows(call, "DlpGlobalCDataCountry", countries, kCountryColumns, sub.vtCountries))
    return false;
  for (DLP_CDATA_COUNTRY_STATUS& entry : sub.vtCountries) {
    // The bool from Has becomes status 1 or 0.
    entry.status = lists.selected.Has(sub.Id, entry.CountryId);
  }
  return true;
}

bool ReadCategory(SectionCall& call, const CDataSelection& selection, CountryLists& lists,
                  DLP_CATEGORY_STATUS& category) {
  // A null category statement means the owner keeps no category selection, and category.status is
  // then left unchanged.
  if (selection.category.pszRead != nullptr) {
    category.status =
        HasRow(call, selection.category.pszRead, KeyAnd(selection.category.key, {category.Id}));
  }
  // The category id follows the owner's key; for example, a key of {5} becomes {5, category.Id}.
  CppSQLite3Table subs = call.Load(selection.subCategory.pszRead,
                                   KeyAnd(selection.subCategory.key, {category.Id}));
  if (!ReadRows(call, "DlpGlobalCDataSubCat", subs, kSubCategoryColumns,
                  category.vtSubCategories))
    return false;
  for (DLP_CATEGORY_STATUS& sub : category.vtSubCategories) {
    if (!ReadCountries(call, lists, sub)) return false;
  }
  return true;
}

void SeedCountry(SectionCall& call, DWORD dwSubCatId, const DLP_CDATA_COUNTRY_STATUS& country) {
  // A country shared by several sub-categories is inserted into DlpGlobalCDataCountry once, while
  // a map row is added for each sub-category.
  if (!HasRow(call, "select * from DlpGlobalCDataCountry where CountryId=%lu;", {country.CountryId})) {
    call.Run("insert into DlpGlobalCDataCountry (CountryId,CountryName,CountryCode ) values (%lu, "
             "%Q, %Q);",
             {country.CountryId, country.CountryName, country.CountryCode});
  }
  call.Run("insert into DlpGlobalCDataCountryMap (SubCatId,CountryId ) values (%lu, %lu);",
           {dwSubCatId, country.CountryId});
}

}  // namespace

bool ReadCDataTree(SectionCall& call, const CDataSelection& selection,
                   std::vector<DLP_CATEGORY_STATUS>& vtCategories) {
  // Both category tables must exist; otherwise nothing is read and the call succeeds.
  if (!TablesPresent(call,
                     {{"DlpGlobalCDataCat", "TABLE_NAME_DLP_GLOBAL_CDATA_CAT does not exist."},
                      {"DlpGlobalCDataSubCat", "TABLE_NAME_DLP_GLOBAL_CDATA_SUBCAT does not exist."}}))
    return true;
  // Built once per tree; neither list reads anything until the first sub-category asks.
  CountryLists lists{CountryMap(call), SelectedCountries(call, selection.country)};
  return ReadCatalogue(call, "select * from DlpGlobalCDataCat;", "DlpGlobalCDataCat",
                       kCategoryColumns, vtCategories, [&](DLP_CATEGORY_STATUS& category) {
                         return ReadCategory(call, selection, lists, category);
                       });
}

bool SeedCDataCatalogue(SectionCall& call, const std::vector<DLP_CATEGORY_STATUS>& vtCategories) {
  // If table creation fails, no rows are inserted.
  if (!CreateCatalogueTables(call, {GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_CAT,
                                    GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_SUBCAT,
                                    GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_COUNTRY,
                                    GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_COUNTRY_MAP}))
    return false;
  for (const DLP_CATEGORY_STATUS& category : vtCategories) {
    call.Run("insert into DlpGlobalCDataCat (CategoryId,CategoryName ) values (%lu, %Q);",
             {category.Id, category.Name});
    for (const DLP_CATEGORY_STATUS& sub : category.vtSubCategories) {
      call.Run("insert into DlpGlobalCDataSubCat (SubCatId,CategoryId,SubCatName ) values (%lu, "
               "%lu, %Q);",
               {sub.Id, category.Id, sub.Name});
      for (const DLP_CDATA_COUNTRY_STATUS& country : sub.vtCountries) SeedCountry(call, sub.Id, country);
    }
  }
  return true;
}

void StoreCDataSelection(SectionCall& call, const CDataSelection& selection,
                         const std::vector<DLP_CATEGORY_STATUS>& vtCategories) {
  for (const DLP_CATEGORY_STATUS& category : vtCategories) {
    // Category rows are stored only when the owner has a category insert statement.
    if (selection.category.pszInsert != nullptr && category.status == 1)
      call.Run(selection.category.pszInsert, KeyAnd(selection.category.key, {category.Id}));
    for (const DLP_CATEGORY_STATUS& sub : category.vtSubCategories) {
      if (sub.status == 1)
        call.Run(selection.subCategory.pszInsert, KeyAnd(selection.subCategory.key, {sub.Id}));
      for (const DLP_CDATA_COUNTRY_STATUS& country : sub.vtCountries) {
        if (country.status == 1) {
          // The country insert takes the key values, then the sub-category id, then the country
          // id.
          call.Run(selection.country.pszInsert,
                   KeyAnd(selection.country.key, {sub.Id, country.CountryId}));
        }
      }
    }
  }
}

bool WriteCDataSelection(SectionCall& call, const CatalogueOwner& owner,
                         std::initializer_list<SelectionTable> tables,
                         const CDataSelection& selection,
                         const std::vector<DLP_CATEGORY_STATUS>& vtCategories) {
  // The seeding lambda runs only if EnsureCatalogue decides to seed. The selection tables are
  // readied with the sub-category key's first value, so that key must not be empty.
  if (!EnsureCatalogue(call, owner, "DlpGlobalCDataCat",
                       [&] { return SeedCDataCatalogue(call, vtCategories); }) ||
      !ClearOrCreateSelections(call, tables, selection.subCategory.key.front()))
    return false;
  StoreCDataSelection(call, selection, vtCategories);
  return true;
}

}  // namespace polsett
