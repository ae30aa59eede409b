// The custom-application catalogue of an export file merged into the live
// one during a policy import, and the file's selections renumbered to it.
#include <cstdint>

#include "internal/internal.h"
#include "polsett/frame/blob_text.h"
#include "polsett/catalogues/customapp.h"
#include "polsett/catalogues/customapp_columns.h"
#include "polsett/frame/section_call.h"
#include "shared/fieldconv.h"
#include "polsett/polsett.h"

using mirelund_sql::SqlValues;
using polsett::SectionCall;

namespace {

// Far above any id the 16-bit id space of the catalogue hands out.
constexpr uint64_t kFirstTemporaryId = 1000000;

const char kRemap[] =
    "Update %s.AppCtrlApps set ApplicationId=%llu where ApplicationId=%llu AND "
    "SubCategoryId=%llu AND CategoryId=%llu;";
// A selection follows a live application into the live category too: left
// in the file's category it would point at an application that is not there.
const char kRemapToLive[] =
    "Update %s.AppCtrlApps set ApplicationId=%llu,CategoryId=%llu where ApplicationId=%llu AND "
    "SubCategoryId=%llu AND CategoryId=%llu;";

struct LiveApp {
  uint64_t ullApplicationId = 0;
  uint64_t ullCategoryId = 0;
};

bool FindLiveApp(SectionCall& call, const CUSTOMIZED_APPLICATION& app, LiveApp* pLive) {
  CppSQLite3Table found =
      call.Load("select * from AppCtrlCustomApps where ApplicationName=%Q;",
                {polsett::EncodeWideField(app.ApplicationName)});
  if (found.numRows() == 0) return false;
  pLive->ullApplicationId = static_cast<uint64_t>(ParseInt64Text(found.fieldText("ApplicationId")));
  pLive->ullCategoryId = static_cast<uint64_t>(ParseInt64Text(found.fieldText("CategoryId")));
  return true;
}

// A new application, with all its signatures, and its selections moved
// from the temporary id to the one the database gave it.
bool InsertImportedApp(SectionCall& call, const std::string& strSchema,
                       const CUSTOMIZED_APPLICATION& app) {
  SqlValues values;
  polsett::AppendValues(call, polsett::Fields(polsett::CustomAppInsertColumns(), &app), values);
  call.Run(polsett::kInsertCustomApp, values);
  DWORD dwNewId = 0;
  if (!polsett::FindCustomAppByName(call, app, false, &dwNewId)) {
    call.LogWide(DBLOG_ERROR, "Insert into CUSTOM_APPS(%S) Failed",
                 WideFieldText(app.ApplicationName));
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  call.Run(kRemap, {strSchema, uint64_t{dwNewId}, uint64_t{app.ApplicationId},
                    uint64_t{app.SubCategoryId}, uint64_t{app.CategoryId}});
  for (const CUSTOM_APP_SIGNATURE& signature : app.vtSignatures)
    polsett::InsertCustomAppSignature(call, dwNewId, signature);
  return true;
}

}  // namespace

bool AddCustomApplicationEx(CppSQLite3DB* pDB, std::vector<CUSTOMIZED_APPLICATION>* pvtApps,
                            const std::string& strSchema, DWORD* pdwError) {
  return polsett::RunWriter(
      DBLOG_HERE, polsett::TwoLine(DBLOG_ERROR), pDB, pdwError, [&](SectionCall& call) {
        if (pDB == nullptr || pvtApps == nullptr) {
          call.Log(DBLOG_ERROR, "NULL parameter");
          call.SetError(ERR_MIRELUND_INVALID_PARAM);
          return false;
        }
        if (!polsett::EnsureCustomAppTables(call)) return false;
        uint64_t ullTemporaryId = kFirstTemporaryId;
        for (CUSTOMIZED_APPLICATION& app : *pvtApps) {
          call.Run(kRemap, {strSchema, ullTemporaryId, uint64_t{app.ApplicationId},
                            uint64_t{app.SubCategoryId}, uint64_t{app.CategoryId}});
          app.ApplicationId = static_cast<DWORD>(ullTemporaryId++);
        }
        for (const CUSTOMIZED_APPLICATION& app : *pvtApps) {
          call.LogWide(DBLOG_DEBUG, "Insert Custom App:%S",
                       WideFieldText(app.ApplicationName));
          LiveApp live;
          if (!FindLiveApp(call, app, &live)) {
            if (!InsertImportedApp(call, strSchema, app)) return false;
            continue;
          }
          call.Log(DBLOG_DEBUG, "Custom app already present");
          call.Run(kRemapToLive, {strSchema, live.ullApplicationId, live.ullCategoryId,
                                  uint64_t{app.ApplicationId}, uint64_t{app.SubCategoryId},
                                  uint64_t{app.CategoryId}});
        }
        return true;
      });
}
