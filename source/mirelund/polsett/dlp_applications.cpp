/*
 * Reads the DLP application catalogue for one policy as a tree of categories and their
 * applications, seeds that catalogue from such a tree, and stores a policy's chosen applications.
 * Reading loads the categories, then, per category, the applications LEFT JOINed with the policy's
 * DlpAppSettings rows. Each application's identifiers are then filled from one
 * ApplicationIdentifiers cache shared across the whole tree, which loads every identifier on first
 * use. Seeding writes one DlpGlobalApplications row per identifier. Storing clears the policy's
 * old rows, then writes one DlpAppSettings row per application with a nonzero status.
 */
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "grppol/schema.h"
#include "polsett/columns.h"
#include "polsett/dlp_category_lists.h"
#include "polsett/selection_steps.h"
#include "polsett/section_rows.h"
#include "shared/sqlformat.h"

namespace polsett {

namespace {

const Column kCategoryColumns[] = {
    POLSETT_FIELD(DLP_APP_CATEGORY_STATUS, CategoryId),
    POLSETT_FIELD(DLP_APP_CATEGORY_STATUS, CategoryName),
};

const Column kApplicationColumns[] = {
    POLSETT_FIELD(DLP_APPLICATION_STATUS, LocalAppId),
    POLSETT_FIELD(DLP_APPLICATION_STATUS, AppName),
    POLSETT_FIELD(DLP_APPLICATION_STATUS, Platform),
    POLSETT_FIELD(DLP_APPLICATION_STATUS, status),
};

const Column kIdentifierColumns[] = {ElementColumn<std::string>("ApplicationId")};

// Only table, creation id and clearing delete; no message for an existing table is given here.
constexpr SelectionTable kAppSettings = {"DlpAppSettings", POLSETT_TABLE_ID_DLP_APP_SETTINGS,
                                         "delete from DlpAppSettings where PolicyId =%d;"};

// Every application identifier of the catalogue, read with one statement
// and grouped by LocalAppId in the catalogue's row order: what a look-up of
// one application's identifiers gives, without one statement an application.
class ApplicationIdentifiers {
 public:
  explicit ApplicationIdentifiers(SectionCall& call) : m_call(call) {}

  bool Read(DLP_APPLICATION_STATUS& app) {
    // The first call loads the whole identifier list; later calls only look up the map.
    if (!m_bLoaded) Load();
    const auto it = m_rowsOf.find(app.LocalAppId);
    // An application with no identifier rows keeps its vector as it was and still succeeds.
    if (it == m_rowsOf.end()) return true;
    const ColumnReader reader(m_call, "DlpGlobalApplications", m_rows, kIdentifierColumns);
    // Identifiers are appended in the catalogue's row order, after any the application already
    // held.
    for (int nRow : it->second) {
      m_rows.setRow(nRow);
      app.vtApplicationId.emplace_back();
      if (!reader.Read(&app.vtApplicationId.back())) return false;
    }
    return true;
  }

 private:
  void Load() {
    m_rows = m_call.Load("select LocalAppId,ApplicationId from DlpGlobalApplications;", {});
    for (int nRow = 0; nRow < m_rows.numRows(); ++nRow) {
      m_rows.setRow(nRow);
      uint32_t dwId = 0;
      // A row whose LocalAppId StoredId rejects is left out, so its identifier is never returned.
      // Example: rows (7,a), (9,b), (7,c) give 7 → {0,2} and 9 → {1}.
      if (mirelund_sql::StoredId(m_rows.fieldText(0), dwId)) m_rowsOf[dwId].push_back(nRow);
    }
    m_bLoaded = true;
  }

  SectionCall& m_call;
  bool m_bLoaded = false;
  // Kept after Load so that Read can revisit rows by index with setRow.
  CppSQLite3Table m_rows;
  std::unordered_map<uint32_t, std::vector<int>> m_rowsOf;
};

bool ReadApplications(SectionCall& call, WORD wPolicyId, ApplicationIdentifiers& identifiers,
                      DLP_APP_CATEGORY_STATUS& category) {
  // The group by LocalAppId gives one entry per application, although the catalogue holds one row
  // per identifier. Status comes from the joined DlpAppSettings row and is NULL for an application
  // the policy did not choose. Names are sorted without regard to case.
  CppSQLite3Table apps = call.Load(
      "select LocalAppId,AppName,Platform,status from (select * from DlpGlobalApplications AS app "
      "LEFT JOIN (select * from DlpAppSettings where PolicyId=%d) AS SelectedApp ON app.LocalAppId= "
      "SelectedApp.LocalAppId where app.CategoryId=%lu) group by LocalAppId order by AppName "
      "COLLATE NOCASE asc;",
      {wPolicyId, category.CategoryId});
  if (!ReadRows(call, "DlpGlobalApplications", apps, kApplicationColumns,
                  category.vtApplications))
    return false;
  for (DLP_APPLICATION_STATUS& app : category.vtApplications) {
    // The first failing identifier read stops the whole category.
    if (!identifiers.Read(app)) return false;
  }
  return true;
}

}  // namespace

bool ReadAppCategories(SectionCall& call, WORD wPolicyId,
                       std::vector<DLP_APP_CATEGORY_STATUS>& vtCategories) {
  call.Log(DBLOG_INFO, "Getting DLP application list.");
  // Both catalogue tables must exist; otherwise nothing is read and the call succeeds.
  if (!TablesPresent(call,
                     {{"DlpGlobalAppCat", "TABLE_NAME_DLP_GLOBAL_APP_CAT does not exist."},
                      {"DlpGlobalApplications", "TABLE_NAME_DLP_GLOBAL_APPLICATIONS does not exist."}}))
    return true;
  // One cache serves the whole tree, so the identifier table is read at most once however many
  // categories there are.
  ApplicationIdentifiers identifiers(call);
  return ReadCatalogue(call, "select * from DlpGlobalAppCat;", "DlpGlobalAppCat", kCategoryColumns,
                       vtCategories, [&](DLP_APP_CATEGORY_STATUS& category) {
                         return ReadApplications(call, wPolicyId, identifiers, category);
                       });
}

bool SeedAppCatalogue(SectionCall& call, const std::vector<DLP_APP_CATEGORY_STATUS>& vtCategories) {
  // Also creates the white-list and custom-extension global tables, but only the category and
  // application tables are filled here.
  if (!CreateCatalogueTables(call, {GLOBAL_TABLE_ID_DLP_GLOBAL_APP_CAT,
                                    GLOBAL_TABLE_ID_DLP_GLOBAL_APPLICATIONS,
                                    GLOBAL_TABLE_ID_DLP_GLOBAL_APP_WHITE_LIST,
                                    GLOBAL_TABLE_ID_DLP_GLOBAL_DOMAIN_WHITE_LIST,
                                    GLOBAL_TABLE_ID_DLP_GLOBAL_CUSTOM_EXTENSION_LIST,
                                    GLOBAL_TABLE_ID_DLP_GLOBAL_NETWORK_SHARE_WHITELIST}))
    return false;
  for (const DLP_APP_CATEGORY_STATUS& category : vtCategories) {
    call.Run("insert into DlpGlobalAppCat (CategoryId,CategoryName ) values (%lu, %Q);",
             {category.CategoryId, category.CategoryName});
    for (const DLP_APPLICATION_STATUS& app : category.vtApplications) {
      for (const std::string& strIdentifier : app.vtApplicationId) {
        // Example: an application in category 2 with identifiers x and y gives two rows that share
        // LocalAppId, AppName, CategoryId and Platform. An application without identifiers gives
        // no row at all.
        call.Run("insert into DlpGlobalApplications (LocalAppId,AppName,ApplicationId,CategoryId,"
                 "Platform ) values (%lu, %Q, %Q, %lu, %d);",
                 {app.LocalAppId, app.AppName, strIdentifier, category.CategoryId, app.Platform});
      }
    }
  }
  return true;
}

bool StoreAppSelection(SectionCall& call, WORD wPolicyId,
                       const std::vector<DLP_APP_CATEGORY_STATUS>& vtCategories) {
  // Clearing comes first, so an empty tree leaves the policy with no chosen applications.
  if (!ClearOrCreateSelection(call, kAppSettings, wPolicyId)) return false;
  for (const DLP_APP_CATEGORY_STATUS& category : vtCategories) {
    for (const DLP_APPLICATION_STATUS& app : category.vtApplications) {
      // Any nonzero status is stored, and its value is kept in the status column.
      if (app.status == 0) continue;
      call.Run("insert into DlpAppSettings (PolicyId,LocalAppId,CategoryId,status ) values (%d, "
               "%lu, %lu, %d);",
               {wPolicyId, app.LocalAppId, category.CategoryId, app.status});
    }
  }
  return true;
}

}  // namespace polsett
