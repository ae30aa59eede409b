#include "polsett/dlp/dlp_cdata.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "grppol/grppol.h"
#include "polsett/frame/columns.h"
#include "polsett/frame/grouped_rows.h"
#include "polsett/frame/read_share.h"
#include "polsett/frame/selection_steps.h"
#include "polsett/frame/section_rows.h"

namespace polsett {

namespace {

const FieldColumn kCategoryColumns[] = {
    POLSETT_COLUMN(DLP_CATEGORY_STATUS, Id, "CategoryId"),
    POLSETT_COLUMN(DLP_CATEGORY_STATUS, Name, "CategoryName"),
};

const FieldColumn kSubCategoryColumns[] = {
    POLSETT_COLUMN(DLP_CATEGORY_STATUS, Id, "SubCatId"),
    POLSETT_COLUMN(DLP_CATEGORY_STATUS, Name, "SubCatName"),
    POLSETT_FIELD(DLP_CATEGORY_STATUS, status),
};

const FieldColumn kCountryColumns[] = {
    POLSETT_FIELD(DLP_CDATA_COUNTRY_STATUS, CountryId),
    POLSETT_FIELD(DLP_CDATA_COUNTRY_STATUS, CountryName),
    POLSETT_FIELD(DLP_CDATA_COUNTRY_STATUS, CountryCode),
};

// The catalogue's country map, read with one statement the first time a
// sub-category asks (once for a whole-policy read, whose two trees share
// it) and kept by sub-category: the country ids as numbers (what the IN
// list of a look-up of one sub-category's countries held), in ascending
// order without repeats, the order and set in which that look-up of the
// countries' INTEGER PRIMARY KEY gave them back.
class CountryMap {
 public:
  explicit CountryMap(SectionCall& call) : m_call(call) {}

  const std::vector<int>& Ids(DWORD dwSubCatId) {
    if (m_pIdsOf == nullptr) m_pIdsOf = ReadShare::Get<IdsOf>(kSelect, [this] { return Load(); });
    static const std::vector<int> kNone;
    const auto it = m_pIdsOf->find(dwSubCatId);
    return it == m_pIdsOf->end() ? kNone : it->second;
  }

 private:
  using IdsOf = std::unordered_map<uint32_t, std::vector<int>>;
  static constexpr const char* kSelect = "select SubCatId,CountryId from DlpGlobalCDataCountryMap;";

  std::shared_ptr<const IdsOf> Load() {
    auto pIdsOf = std::make_shared<IdsOf>();
    CppSQLite3Table map = m_call.Load(kSelect, {});
    for (int nRow = 0; nRow < map.numRows(); ++nRow) {
      map.setRow(nRow);
      uint32_t dwSubCatId = 0;
      if (mirelund_sql::StoredId(map.fieldText(0), dwSubCatId))
        (*pIdsOf)[dwSubCatId].push_back(map.getIntField(1));
    }
    for (auto& entry : *pIdsOf) {
      std::vector<int>& vnIds = entry.second;
      std::sort(vnIds.begin(), vnIds.end());
      vnIds.erase(std::unique(vnIds.begin(), vnIds.end()), vnIds.end());
    }
    return pIdsOf;
  }

  SectionCall& m_call;
  std::shared_ptr<const IdsOf> m_pIdsOf;
};

// The (SubCatId, CountryId) pairs a selection holds, read with one
// statement the first time a country asks: matching the tree's countries in
// memory instead of one look-up each. A selection the tree never asks about
// is not read at all. The pairs are kept sorted in one block, not one node a
// pair: a selection holds thousands.
class SelectedCountries {
 public:
  SelectedCountries(SectionCall& call, const CDataLevel& country) : m_call(call), m_country(country) {}

  bool Has(DWORD dwSubCatId, DWORD dwCountryId) {
    if (!m_bLoaded) Load();
    return std::binary_search(m_pairs.begin(), m_pairs.end(), Pair(dwSubCatId, dwCountryId));
  }

 private:
  static uint64_t Pair(DWORD dwSubCatId, DWORD dwCountryId) {
    return (static_cast<uint64_t>(dwSubCatId) << 32) | dwCountryId;
  }

  void Load() {
    CppSQLite3Table rows = m_call.Load(m_country.pszRead, m_country.key);
    m_pairs.reserve(static_cast<size_t>(rows.numRows()));
    for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
      rows.setRow(nRow);
      uint32_t dwSubCatId = 0;
      uint32_t dwCountryId = 0;
      if (mirelund_sql::StoredId(rows.fieldText(0), dwSubCatId) &&
          mirelund_sql::StoredId(rows.fieldText(1), dwCountryId))
        m_pairs.push_back(Pair(dwSubCatId, dwCountryId));
    }
    std::sort(m_pairs.begin(), m_pairs.end());
    m_bLoaded = true;
  }

  SectionCall& m_call;
  const CDataLevel& m_country;
  bool m_bLoaded = false;
  std::vector<uint64_t> m_pairs;
};

// The catalogue's countries by CountryId, each country's rows read into
// entries once and copied into every sub-category that applies to it (a
// tree holds thousands of entries of a few hundred countries). Its columns
// log nothing and run no hook, so a copy is what reading the rows again
// would give.
class CountryEntries {
 public:
  explicit CountryEntries(SectionCall& call)
      : m_rows(call, "select * from DlpGlobalCDataCountry;", {}, 0) {}

  bool Append(int nId, std::vector<DLP_CDATA_COUNTRY_STATUS>& vtList) {
    auto it = m_entriesOf.find(nId);
    if (it == m_entriesOf.end()) {
      std::vector<DLP_CDATA_COUNTRY_STATUS> vtEntries;
      if (!m_rows.Read("DlpGlobalCDataCountry", kCountryColumns, nId, vtEntries)) return false;
      it = m_entriesOf.emplace(nId, std::move(vtEntries)).first;
    }
    vtList.insert(vtList.end(), it->second.begin(), it->second.end());
    return true;
  }

 private:
  GroupedRows m_rows;
  std::unordered_map<int, std::vector<DLP_CDATA_COUNTRY_STATUS>> m_entriesOf;
};

// The tree's three lists, each read once: the catalogue's map, its
// countries by CountryId and the selection's pairs.
struct CountryLists {
  CountryMap map;
  CountryEntries countries;
  SelectedCountries selected;
};

bool ReadCountries(CountryLists& lists, DLP_CATEGORY_STATUS& sub) {
  const std::vector<int>& vnIds = lists.map.Ids(sub.Id);
  sub.vtCountries.reserve(sub.vtCountries.size() + vnIds.size());
  for (int nId : vnIds) {
    if (!lists.countries.Append(nId, sub.vtCountries)) return false;
  }
  for (DLP_CDATA_COUNTRY_STATUS& entry : sub.vtCountries) {
    entry.status = lists.selected.Has(sub.Id, entry.CountryId);
  }
  return true;
}

bool ReadCategory(SectionCall& call, const CDataSelection& selection, CountryLists& lists,
                  DLP_CATEGORY_STATUS& category) {
  if (selection.category.pszRead != nullptr) {
    category.status =
        HasRow(call, selection.category.pszRead, KeyAnd(selection.category.key, {category.Id}));
  }
  CppSQLite3Table subs = call.Load(selection.subCategory.pszRead,
                                   KeyAnd(selection.subCategory.key, {category.Id}));
  if (!ReadRows(call, "DlpGlobalCDataSubCat", subs, kSubCategoryColumns,
                  category.vtSubCategories))
    return false;
  for (DLP_CATEGORY_STATUS& sub : category.vtSubCategories) {
    if (!ReadCountries(lists, sub)) return false;
  }
  return true;
}

void SeedCountry(SectionCall& call, DWORD dwSubCatId, const DLP_CDATA_COUNTRY_STATUS& country) {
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
  if (!TablesPresent(call,
                     {{"DlpGlobalCDataCat", "TABLE_NAME_DLP_GLOBAL_CDATA_CAT does not exist."},
                      {"DlpGlobalCDataSubCat", "TABLE_NAME_DLP_GLOBAL_CDATA_SUBCAT does not exist."}}))
    return true;
  CountryLists lists{CountryMap(call), CountryEntries(call),
                     SelectedCountries(call, selection.country)};
  return ReadCatalogue(call, "select * from DlpGlobalCDataCat;", "DlpGlobalCDataCat",
                       kCategoryColumns, vtCategories, [&](DLP_CATEGORY_STATUS& category) {
                         return ReadCategory(call, selection, lists, category);
                       });
}

bool SeedCDataCatalogue(SectionCall& call, const std::vector<DLP_CATEGORY_STATUS>& vtCategories) {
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
    if (selection.category.pszInsert != nullptr && category.status == 1)
      call.Run(selection.category.pszInsert, KeyAnd(selection.category.key, {category.Id}));
    for (const DLP_CATEGORY_STATUS& sub : category.vtSubCategories) {
      if (sub.status == 1)
        call.Run(selection.subCategory.pszInsert, KeyAnd(selection.subCategory.key, {sub.Id}));
      for (const DLP_CDATA_COUNTRY_STATUS& country : sub.vtCountries) {
        if (country.status == 1) {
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
  if (!EnsureCatalogue(call, owner, "DlpGlobalCDataCat",
                       [&] { return SeedCDataCatalogue(call, vtCategories); }) ||
      !ClearOrCreateSelections(call, tables, selection.subCategory.key.front()))
    return false;
  StoreCDataSelection(call, selection, vtCategories);
  return true;
}

}  // namespace polsett
