// The catalogue functions the settings front door, the policy import and
// the custom-application exports build on.
#include <utility>

#include "internal/internal.h"
#include "polsett/frame/blob_text.h"
#include "polsett/catalogues/customapp.h"
#include "polsett/catalogues/customapp_columns.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "shared/fieldconv.h"
#include "polsett/polsett.h"

using mirelund_sql::SqlValues;
using polsett::SectionCall;

namespace {

// Every column is selected, so an older catalogue without ProcessName and AppType still reads; the
// process reader then gets an empty table.
const char kSelectApps[] = "select * from AppCtrlCustomApps;";
// One query per application, with the %d filled from the ApplicationId already read into the
// record.
const char kSelectSignatures[] =
    "select * from AppCtrlCustomAppsSignature where ApplicationId=%d;";

// Logs the message, stores ERR_MIRELUND_INVALID_PARAM on the call and returns false, so a section
// lambda can return its result directly.
bool RefuseNull(SectionCall& call, const char* pszMessage) {
  call.Log(DBLOG_ERROR, "%s", pszMessage);
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

void ReadSignatures(SectionCall& call, CUSTOMIZED_APPLICATION& app) {
  // app.ApplicationId must already be filled by the id columns, or the wrong signatures are
  // loaded.
  CppSQLite3Table rows = call.Load(kSelectSignatures, {app.ApplicationId});
  // Each signature row lands in app.vtSignatures; a stored signature or version longer than its
  // field throws from the column hook instead of being cut.
  polsett::ReadRows(call, "AppCtrlCustomAppsSignature", rows,
                    polsett::CustomAppSignatureColumns(), app.vtSignatures, polsett::SkipNone);
}

void UpdateApp(SectionCall& call, const CUSTOMIZED_APPLICATION& app) {
  SqlValues values;
  // Values come in kUpdateColumns order (SubCategoryId, CategoryId, ApplicationName, ProcessName),
  // and the id goes last for the where clause, matching the five placeholders.
  polsett::AppendValues(call, polsett::Fields(polsett::CustomAppUpdateColumns(), &app), values);
  values.emplace_back(app.ApplicationId);
  call.Run("update AppCtrlCustomApps set SubCategoryId=%u,CategoryId=%u,ApplicationName=%Q,"
           "ProcessName=%Q where ApplicationId=%u;",
           values);
}

// An application the catalogue does not have yet, under the id the caller
// gives it: its whole row and every signature, as the import stores a new
// one. The catalogue has no unique constraint, so the name is checked here.
bool InsertAppWithId(SectionCall& call, const CUSTOMIZED_APPLICATION& app) {
  DWORD dwOwner = 0;
  // The name check runs before any write, so a duplicate name leaves the catalogue unchanged;
  // false keeps the statement out of the log.
  if (polsett::FindCustomAppByName(call, app, false, &dwOwner)) {
    call.Log(DBLOG_ERROR, "Application name already used by ApplicationId (%lu).",
             static_cast<unsigned long>(dwOwner));
    call.SetError(ERR_MIRELUND_DUPLICATE_RECORD);
    return false;
  }
  // The caller's id goes first, then the eight insert columns in order, matching the nine
  // placeholders.
  SqlValues values{app.ApplicationId};
  polsett::AppendValues(call, polsett::Fields(polsett::CustomAppInsertColumns(), &app), values);
  call.Run("insert into AppCtrlCustomApps (ApplicationId,SubCategoryId,CategoryId,ApplicationName,"
           "ApplicationPath,Description,Submit,ProcessName,AppType ) values (%u, %d, %d, %Q, %Q, "
           "%Q, %d, %Q, %d);",
           values);
  // Each signature is stored under the same caller-given id.
  for (const CUSTOM_APP_SIGNATURE& signature : app.vtSignatures)
    polsett::InsertCustomAppSignature(call, app.ApplicationId, signature);
  return true;
}

// A signature already stored under any application is refused (10).
bool SignatureIsNew(SectionCall& call, const CUSTOM_APP_SIGNATURE& signature) {
  // Matching uses the signature's encoded bytes, the same text form InsertCustomAppSignature
  // stores, so equal bytes give equal text.
  call.Log(DBLOG_INFO, "Check for already added");
  CppSQLite3Table found =
      call.Load("select ApplicationId from AppCtrlCustomAppsSignature where Signature=%Q;",
                {polsett::EncodeByteField(signature.Signature)});
  call.Log(DBLOG_INFO, "Row count %d", found.numRows());
  if (found.numRows() == 0) return true;
  call.Log(DBLOG_ERROR, "Application already added");
  // Only the first matching row's owner is logged when several applications share the signature.
  call.Log(DBLOG_ERROR, "AppID (%d)", static_cast<int>(ParseInt64Text(found.fieldText(0))));
  call.Log(DBLOG_ERROR, "End");
  call.SetError(ERR_MIRELUND_DUPLICATE_RECORD);
  return false;
}

// The row is inserted with a NULL id, so the database picks it; the new id is then looked up by
// name and returned through pdwNewId.
bool InsertNewApp(SectionCall& call, const CUSTOMIZED_APPLICATION& app, DWORD* pdwNewId) {
  call.Log(DBLOG_INFO, "No records found hence insert");
  call.Log(DBLOG_INFO, "Insert into Custom Table.");
  SqlValues values;
  polsett::AppendValues(call, polsett::Fields(polsett::CustomAppInsertColumns(), &app), values);
  call.Run(polsett::kInsertCustomApp, values);
  // A failed lookup right after the insert is reported as ERR_MIRELUND_INVALID_PARAM; the inserted
  // row stays for the caller's transaction to undo.
  if (!polsett::FindCustomAppByName(call, app, true, pdwNewId)) {
    call.Log(DBLOG_ERROR, "Insert into CUSTOM_APPS Failed");
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  return true;
}

}  // namespace

bool GetGlobalCustomAppCtrlData(CppSQLite3DB* pDB, std::vector<CUSTOMIZED_APPLICATION>* pvtApps,
                                DWORD* pdwError) {
  return polsett::RunReader(DBLOG_HERE, polsett::kOneLine, pDB, pdwError, [&](SectionCall& call) {
    if (pDB == nullptr || pvtApps == nullptr) return RefuseNull(call, "NULL parameter");
    // An older catalogue has no process names; its applications are all
    // known by signature.
    const bool bProcess = IsColumnExists(pDB, "AppCtrlCustomApps", "ProcessName");
    CppSQLite3Table apps = call.Load(kSelectApps, {});
    // An empty catalogue succeeds and leaves *pvtApps as it was.
    if (apps.numRows() == 0) return true;
    const SQLiteFieldReader ids(call, "AppCtrlCustomApps", apps, polsett::CustomAppIdColumns());
    const FieldTable process = polsett::CustomAppProcessColumns();
    // Without ProcessName the reader gets a zero-length table and reads nothing, so dwAppType is
    // set to 2 by hand below.
    const SQLiteFieldReader processReader(call, "AppCtrlCustomApps", apps,
                                          bProcess ? process : FieldTable(process.pColumns, 0));
    for (int nRow = 0; nRow < apps.numRows(); ++nRow) {
      apps.setRow(nRow);
      CUSTOMIZED_APPLICATION app;
      // Fills ApplicationId, SubCategoryId, CategoryId and ApplicationName; the id must be set
      // before ReadSignatures runs.
      ids.Read(&app);
      if (bProcess)
        processReader.Read(&app);
      else
        app.dwAppType = 2;
      ReadSignatures(call, app);
      pvtApps->push_back(std::move(app));
    }
    return true;
  });
}

bool SetGlobalCustomAppCtrlData(CppSQLite3DB* pDB,
                                const std::vector<CUSTOMIZED_APPLICATION>* pvtApps,
                                DWORD* pdwError) {
  return polsett::RunWriter(DBLOG_HERE, polsett::kOneLine, pDB, pdwError, [&](SectionCall& call) {
    if (pDB == nullptr || pvtApps == nullptr) return RefuseNull(call, "NULL parameter");
    for (const CUSTOMIZED_APPLICATION& app : *pvtApps) {
      // An application counts as known by ApplicationId, not by name; the name check happens only
      // on the insert path.
      const bool bKnown =
          call.Load("select ApplicationId from AppCtrlCustomApps where ApplicationId=%u;",
                    {app.ApplicationId})
              .numRows() > 0;
      if (bKnown)
        UpdateApp(call, app);
      else if (!InsertAppWithId(call, app))
        return false;
    }
    return true;
  });
}

bool AddCustomApplication(const CUSTOMIZED_APPLICATION* pApp, DWORD* pdwError) {
  return polsett::RunWriter(
      DBLOG_HERE, polsett::kOneLine, &g_RizUvuDB, pdwError, [&](SectionCall& call) {
        if (pApp == nullptr) return RefuseNull(call, "Invalid parameters received.");
        const bool bBySignature = pApp->dwAppType == 2;
        // An application known by signature is nothing without one.
        if (bBySignature && pApp->vtSignatures.empty())
          return RefuseNull(call, "Application of type 2 without a signature.");
        // The tables are made before the signature and name queries touch them.
        if (!polsett::EnsureCustomAppTables(call)) return false;
        call.Log(DBLOG_ERROR, "pstCustmApp->dwAppType = %u ", static_cast<unsigned>(pApp->dwAppType));
        // Only the first signature is checked and stored; any further entries in vtSignatures are
        // not used.
        if (bBySignature && !SignatureIsNew(call, pApp->vtSignatures.front())) return false;
        DWORD dwApplicationId = 0;
        // A name match adds no application row and changes none; only a type-2 signature is added
        // below.
        if (polsett::FindCustomAppByName(call, *pApp, true, &dwApplicationId)) {
          call.Log(DBLOG_INFO, "Record found hence Update");
          call.Log(DBLOG_INFO, "ApplicationId (%lu)", static_cast<unsigned long>(dwApplicationId));
        } else if (!InsertNewApp(call, *pApp, &dwApplicationId)) {
          return false;
        }
        // The signature goes under either the existing id or the one InsertNewApp found.
        if (bBySignature) {
          call.Log(DBLOG_INFO, "Insert into Custom Signature Table.");
          polsett::InsertCustomAppSignature(call, dwApplicationId, pApp->vtSignatures.front());
        }
        return true;
      });
}
