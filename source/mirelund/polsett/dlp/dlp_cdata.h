// The confidential-data tree of the DLP lists: the categories of
// DlpGlobalCDataCat, each with its sub-categories (DlpGlobalCDataSubCat),
// each with the countries it applies to (DlpGlobalCDataCountryMap over
// DlpGlobalCDataCountry). The DLP settings, the on-demand settings and the
// scheduled DLP scan keep their selections in tables of their own; the
// statements below say where.
#ifndef MIRELUND_POLSETT_DLP_CDATA_H
#define MIRELUND_POLSETT_DLP_CDATA_H

#include <platform/win32.h>

#include <initializer_list>
#include <vector>

#include "polsett/dlp/dlp_catalogue_records.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/selection_steps.h"
#include "shared/sqlformat.h"

namespace polsett {

// One level of the tree: how its statuses are read and stored. Each
// statement takes the key values first, then the entry's ids.
struct CDataLevel {
  const char* pszRead;    // category: a row means selected; sub-category: the
                          // category's sub-categories with status; country:
                          // every selected (SubCatId, CountryId) of the key
  const char* pszInsert;  // one selected entry
  mirelund_sql::SqlValues key;
};

// A selection of the tree. Without a category level (null statements) a
// category reads status 0 and its status is not stored.
struct CDataSelection {
  CDataLevel category;     // then the category id
  CDataLevel subCategory;  // then the category id (read) or the sub-category id (insert)
  CDataLevel country;      // the key alone (read), then the sub-category id
                           // and the country id (insert)
};

// Appends the tree with the selection's statuses. A missing
// DlpGlobalCDataCat or DlpGlobalCDataSubCat leaves the list as it is
// ("TABLE_NAME_DLP_GLOBAL_CDATA_CAT does not exist." or
// "TABLE_NAME_DLP_GLOBAL_CDATA_SUBCAT does not exist.", level 2); the other
// tables of the tree and the selection must exist (a missing one throws).
bool ReadCDataTree(SectionCall& call, const CDataSelection& selection,
                   std::vector<DLP_CATEGORY_STATUS>& vtCategories);

// Creates the four catalogue tables and fills them from the tree: every
// category, sub-category and map row; a country only when the catalogue
// does not hold its id yet (sub-categories share countries).
bool SeedCDataCatalogue(SectionCall& call, const std::vector<DLP_CATEGORY_STATUS>& vtCategories);

// Stores every entry with status 1 at each level, whatever its parent's
// status; the selection tables are readied by the caller.
void StoreCDataSelection(SectionCall& call, const CDataSelection& selection,
                         const std::vector<DLP_CATEGORY_STATUS>& vtCategories);

// The confidential-data step of a writer: the catalogue checked (a seeding
// owner fills a missing one from the tree), the owner's selection tables
// readied in order (with the owner's value, which begins every key), then
// the selection stored.
bool WriteCDataSelection(SectionCall& call, const CatalogueOwner& owner,
                         std::initializer_list<SelectionTable> tables,
                         const CDataSelection& selection,
                         const std::vector<DLP_CATEGORY_STATUS>& vtCategories);

}  // namespace polsett

#endif
