#include <string>
#include <vector>

#include "grppol/grppol.h"
#include "polsett/frame/columns.h"
#include "polsett/dlp/dlp_category_lists.h"
#include "polsett/frame/grouped_rows.h"
#include "polsett/frame/selection_steps.h"
#include "polsett/frame/section_rows.h"
#include "shared/sqlformat.h"

namespace polsett {

namespace {

const FieldColumn kCategoryColumns[] = {
    POLSETT_FIELD(DLP_APP_CATEGORY_STATUS, CategoryId),
    POLSETT_FIELD(DLP_APP_CATEGORY_STATUS, CategoryName),
};

const FieldColumn kIdentifierColumns[] = {ElementColumn<std::string>("ApplicationId")};

constexpr SelectionTable kAppSettings = {"DlpAppSettings", POLSETT_TABLE_ID_DLP_APP_SETTINGS,
                                         "delete from DlpAppSettings where PolicyId =%d;"};

// The columns the catalogue gives; the status is the selection's.
const FieldColumn kApplicationColumns[] = {
    POLSETT_FIELD(DLP_APPLICATION_STATUS, LocalAppId),
    POLSETT_FIELD(DLP_APPLICATION_STATUS, AppName),
    POLSETT_FIELD(DLP_APPLICATION_STATUS, Platform),
};
const FieldColumn kStatusColumns[] = {POLSETT_FIELD(DLP_APPLICATION_STATUS, status)};

// The catalogue's applications of every category with one statement,
// grouped by category first: each category's rows are those a query of
// that category alone gives (a group takes its values from its first row,
// the stable name sort sees the groups in the same LocalAppId order). The
// selection joined to each group's first row gave it the status of the
// policy's first row of that LocalAppId, or NULL (0).
constexpr const char* kApplications =
    "select CategoryId,LocalAppId,AppName,Platform from DlpGlobalApplications group by "
    "CategoryId,LocalAppId order by CategoryId,AppName COLLATE NOCASE asc;";

// The three lists, each read with one statement the first time a category
// asks: the applications by category, the policy's selection by LocalAppId
// in the order of its PolicyId index, and every identifier by LocalAppId in
// the catalogue's row order.
struct ApplicationLists {
  ApplicationLists(SectionCall& call, WORD wPolicyId)
      : applications(call, kApplications, {}, 0),
        selection(call, "select LocalAppId,status from DlpAppSettings where PolicyId=%d;",
                  {wPolicyId}, 0),
        identifiers(call, "select LocalAppId,ApplicationId from DlpGlobalApplications;", {}, 0) {}

  GroupedRows applications;
  GroupedRows selection;
  GroupedRows identifiers;
};

bool ReadApplications(ApplicationLists& lists, DLP_APP_CATEGORY_STATUS& category) {
  const auto status = [&](const CppSQLite3Table& row, DLP_APPLICATION_STATUS& app) {
    return lists.selection.ReadFirst("DlpGlobalApplications", kStatusColumns, row.fieldText(1),
                                     &app);
  };
  if (!lists.applications.Read("DlpGlobalApplications", kApplicationColumns, category.CategoryId,
                               category.vtApplications, status))
    return false;
  for (DLP_APPLICATION_STATUS& app : category.vtApplications) {
    if (!lists.identifiers.Read("DlpGlobalApplications", kIdentifierColumns, app.LocalAppId,
                                app.vtApplicationId))
      return false;
  }
  return true;
}

}  // namespace

bool ReadAppCategories(SectionCall& call, WORD wPolicyId,
                       std::vector<DLP_APP_CATEGORY_STATUS>& vtCategories) {
  call.Log(DBLOG_INFO, "Getting DLP application list.");
  if (!TablesPresent(call,
                     {{"DlpGlobalAppCat", "TABLE_NAME_DLP_GLOBAL_APP_CAT does not exist."},
                      {"DlpGlobalApplications", "TABLE_NAME_DLP_GLOBAL_APPLICATIONS does not exist."}}))
    return true;
  ApplicationLists lists(call, wPolicyId);
  return ReadCatalogue(call, "select * from DlpGlobalAppCat;", "DlpGlobalAppCat", kCategoryColumns,
                       vtCategories, [&](DLP_APP_CATEGORY_STATUS& category) {
                         return ReadApplications(lists, category);
                       });
}

bool SeedAppCatalogue(SectionCall& call, const std::vector<DLP_APP_CATEGORY_STATUS>& vtCategories) {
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
  if (!ClearOrCreateSelection(call, kAppSettings, wPolicyId)) return false;
  for (const DLP_APP_CATEGORY_STATUS& category : vtCategories) {
    for (const DLP_APPLICATION_STATUS& app : category.vtApplications) {
      if (app.status == 0) continue;
      call.Run("insert into DlpAppSettings (PolicyId,LocalAppId,CategoryId,status ) values (%d, "
               "%lu, %lu, %d);",
               {wPolicyId, app.LocalAppId, category.CategoryId, app.status});
    }
  }
  return true;
}

}  // namespace polsett
