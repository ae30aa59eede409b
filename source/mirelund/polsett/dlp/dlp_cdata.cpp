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
#include "shared/fieldconv.h"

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

// (SubCatId, id) pairs in one sorted block, the sub-category in the upper
// 32 bits: a sub-category's pairs are one run of it.
using Pairs = std::vector<uint64_t>;
using PairRange = std::pair<Pairs::const_iterator, Pairs::const_iterator>;

PairRange PairsOf(const Pairs& pairs, DWORD dwSubCatId) {
  const auto BySubCategory = [](uint64_t qwLeft, uint64_t qwRight) {
    return (qwLeft >> 32) < (qwRight >> 32);
  };
  return std::equal_range(pairs.begin(), pairs.end(), static_cast<uint64_t>(dwSubCatId) << 32,
                          BySubCategory);
}

// The catalogue's country map, read with one statement the first time a
// sub-category asks (once for a whole-policy read, whose two trees share
// it) and kept as one sorted block of (SubCatId, CountryId) pairs: a
// sub-category's country ids (what the IN list of a look-up of its
// countries held) in ascending order without repeats, the order and set in
// which that look-up of the countries' INTEGER PRIMARY KEY gave them back.
// A country id is kept whole, as the key it names (a DWORD's past 2^31
// too). The map holds thousands of rows, stepped through rather than copied.
class CountryMap {
 public:
  struct MapPair {
    uint32_t dwSubCatId;
    int64_t llCountryId;
    bool operator<(const MapPair& other) const {
      return dwSubCatId != other.dwSubCatId ? dwSubCatId < other.dwSubCatId
                                            : llCountryId < other.llCountryId;
    }
    bool operator==(const MapPair& other) const {
      return dwSubCatId == other.dwSubCatId && llCountryId == other.llCountryId;
    }
  };
  using MapPairs = std::vector<MapPair>;
  using MapRange = std::pair<MapPairs::const_iterator, MapPairs::const_iterator>;

  explicit CountryMap(SectionCall& call) : m_call(call) {}

  // The sub-category's pairs, by ascending country id.
  MapRange Ids(DWORD dwSubCatId) {
    if (m_pPairs == nullptr)
      m_pPairs = ReadShare::Get<MapPairs>(kSelect, [this] { return Load(); });
    const auto BySubCategory = [](const MapPair& left, const MapPair& right) {
      return left.dwSubCatId < right.dwSubCatId;
    };
    return std::equal_range(m_pPairs->begin(), m_pPairs->end(), MapPair{dwSubCatId, 0},
                            BySubCategory);
  }

 private:
  static constexpr const char* kSelect = "select SubCatId,CountryId from DlpGlobalCDataCountryMap;";

  std::shared_ptr<const MapPairs> Load() {
    auto pPairs = std::make_shared<MapPairs>();
    m_call.ForEachRow(kSelect, {}, [&](const CppSQLite3Query& row) {
      uint32_t dwSubCatId = 0;
      if (mirelund_sql::StoredId(row.fieldText(0), dwSubCatId))
        pPairs->push_back({dwSubCatId, ParseInt64Text(row.fieldText(1))});
    });
    std::sort(pPairs->begin(), pPairs->end());
    pPairs->erase(std::unique(pPairs->begin(), pPairs->end()), pPairs->end());
    return pPairs;
  }

  SectionCall& m_call;
  std::shared_ptr<const MapPairs> m_pPairs;
};

// The (SubCatId, CountryId) pairs a selection holds, read with one
// statement the first time a country asks: matching the tree's countries in
// memory instead of one look-up each. A selection the tree never asks about
// is not read at all. The pairs are kept sorted in one block, not one node a
// pair, and stepped through rather than copied: a selection holds thousands.
class SelectedCountries {
 public:
  SelectedCountries(SectionCall& call, const CDataLevel& country) : m_call(call), m_country(country) {}

  // Sets each entry's status: whether the selection holds the pair. The
  // sub-category's pairs are walked along its entries, whose ids ascend,
  // instead of searched for each.
  void Mark(DWORD dwSubCatId, std::vector<DLP_CDATA_COUNTRY_STATUS>& vtEntries) {
    if (!m_bLoaded) Load();
    const auto [first, last] = PairsOf(m_pairs, dwSubCatId);
    auto it = first;
    DWORD dwPrevious = 0;
    for (DLP_CDATA_COUNTRY_STATUS& entry : vtEntries) {
      if (entry.CountryId < dwPrevious) it = first;  // out of order: walk again from the start
      dwPrevious = entry.CountryId;
      while (it != last && static_cast<uint32_t>(*it) < entry.CountryId) ++it;
      entry.status = it != last && static_cast<uint32_t>(*it) == entry.CountryId;
    }
  }

 private:
  static uint64_t Pair(DWORD dwSubCatId, DWORD dwCountryId) {
    return (static_cast<uint64_t>(dwSubCatId) << 32) | dwCountryId;
  }

  void Load() {
    m_call.ForEachRow(m_country.pszRead, m_country.key, [&](const CppSQLite3Query& row) {
      uint32_t dwSubCatId = 0;
      uint32_t dwCountryId = 0;
      if (mirelund_sql::StoredId(row.fieldText(0), dwSubCatId) &&
          mirelund_sql::StoredId(row.fieldText(1), dwCountryId))
        m_pairs.push_back(Pair(dwSubCatId, dwCountryId));
    });
    // Stored in the order the writer walks the tree, which is sorted already.
    if (!std::is_sorted(m_pairs.begin(), m_pairs.end())) std::sort(m_pairs.begin(), m_pairs.end());
    m_bLoaded = true;
  }

  SectionCall& m_call;
  const CDataLevel& m_country;
  bool m_bLoaded = false;
  Pairs m_pairs;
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

  bool Append(int64_t llId, std::vector<DLP_CDATA_COUNTRY_STATUS>& vtList) {
    auto it = m_entriesOf.find(llId);
    if (it == m_entriesOf.end()) {
      std::vector<DLP_CDATA_COUNTRY_STATUS> vtEntries;
      if (!m_rows.Read("DlpGlobalCDataCountry", kCountryColumns, llId, vtEntries)) return false;
      it = m_entriesOf.emplace(llId, std::move(vtEntries)).first;
    }
    vtList.insert(vtList.end(), it->second.begin(), it->second.end());
    return true;
  }

 private:
  GroupedRows m_rows;
  std::unordered_map<int64_t, std::vector<DLP_CDATA_COUNTRY_STATUS>> m_entriesOf;
};

// The tree's three lists, each read once: the catalogue's map, its
// countries by CountryId and the selection's pairs.
struct CountryLists {
  CountryMap map;
  CountryEntries countries;
  SelectedCountries selected;
};

bool ReadCountries(CountryLists& lists, DLP_CATEGORY_STATUS& sub) {
  const CountryMap::MapRange ids = lists.map.Ids(sub.Id);
  sub.vtCountries.reserve(sub.vtCountries.size() + static_cast<size_t>(ids.second - ids.first));
  for (auto it = ids.first; it != ids.second; ++it) {
    if (!lists.countries.Append(it->llCountryId, sub.vtCountries)) return false;
  }
  lists.selected.Mark(sub.Id, sub.vtCountries);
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
