// Adding, importing, editing and deleting entries of the DLP administrator
// lists. The lists differ only in their row of the kind table, so each
// operation is written once.
#include <cstring>
#include <string>
#include <vector>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polsett/dlp/dlp_admnsett.h"
#include "polsett/dlp/dlp_app_names.h"
#include "polsett/dlp/dlp_lists.h"
#include "shared/fieldtext.h"
#include "polsett/frame/id_list.h"
#include "polsett/frame/policy_renewal.h"
#include "polsett/frame/section_call.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "polsett/polsett.h"

using mirelund_sql::SqlValues;
using polsett::SectionCall;
using polsett::dlplists::ListKind;

namespace {

// A selection takes effect with DLP and the list's flag on.
constexpr int kFlagOn = 1;
// Longest application name an import may form (its request field, less
// the terminator).
constexpr size_t kAppNameChars = sizeof(DLP_ADMNSETT_APP_DATA::ApplicationName) - 1;

bool Duplicate(SectionCall& call, const char* pszLine, const std::string& strName) {
  call.Log(DBLOG_ERROR, pszLine, strName.c_str());
  call.SetError(ERR_MIRELUND_DUPLICATE_RECORD);
  return false;
}

std::string NameOf(const ListKind& kind, DLP_ADMNSETT_REQUEST& request) {
  return FieldText(kind.pfnName(request), kind.cbName);
}

// An imported application whose name is taken gets a numbered name,
// written back into the request; when none fits the field, the entry keeps
// its name.
void RenameImportedApp(SectionCall& call, DLP_ADMNSETT_APP_DATA& app) {
  call.Log(DBLOG_ERROR, "Application Name already exists, so updating name with alphnumeric "
                        "value..");
  std::string strFree;
  if (polsett::dlplists::NumberedAppName(call, FieldText(app.ApplicationName),
                                         kAppNameChars, strFree))
    std::memcpy(app.ApplicationName, strFree.c_str(), strFree.size() + 1);
}

// The application list's own checks: add refuses a known identifier or
// name, import only a known identifier (a known name is renamed).
bool CheckNewApp(SectionCall& call, DLP_ADMNSETT_REQUEST& request) {
  DLP_ADMNSETT_APP_DATA& app = request.AppWhiteList;
  const std::string strId = FieldText(app.ApplicationId);
  const std::string strName = FieldText(app.ApplicationName);
  if (request.DlpOperation == DLP_ADMNSETT_OPERATION_ADD_DATA) {
    if (call.Load("select * from DlpGlobalAppWhiteList where ApplicationId =%Q OR "
                  "ApplicationName=%Q;",
                  {strId, strName})
            .numRows() == 0)
      return true;
    call.Log(DBLOG_ERROR, "Application Id: %s or name: %s, already exists.", strId.c_str(),
             strName.c_str());
    call.SetError(ERR_MIRELUND_DUPLICATE_RECORD);
    return false;
  }
  if (call.Load("select * from DlpGlobalAppWhiteList where ApplicationId =%Q;", {strId})
          .numRows() > 0)
    return Duplicate(call, "Application Id: %s already exists.", strId);
  if (call.Load("select * from DlpGlobalAppWhiteList where ApplicationName =%Q;", {strName})
          .numRows() > 0)
    RenameImportedApp(call, app);
  return true;
}

// Add and import: the duplicate check, the next free id and the insert.
bool AddEntry(SectionCall& call, const ListKind& kind, DLP_ADMNSETT_REQUEST& request) {
  if (kind.pszAddCheck == nullptr) {
    if (!CheckNewApp(call, request)) return false;
  } else {
    const std::string strName = NameOf(kind, request);
    if (call.Load(kind.pszAddCheck, {strName}).numRows() > 0)
      return Duplicate(call, kind.pszAddDuplicate, strName);
  }
  DWORD dwNewId = 0;
  DWORD dwIdError = 0;
  if (!GetNextValueForColumn(&call.Db(), &dwNewId, kind.pszTable, kind.pszIdColumn, &dwIdError)) {
    call.Log(DBLOG_ERROR, "%s failed (Error -> %lu)", kind.pszIdFailure,
             static_cast<unsigned long>(dwIdError));
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  call.Run(kind.pszInsert, kind.pfnInsertValues(dwNewId, request));
  return true;
}

// The policies that select one of the ids with DLP and the list on.
std::vector<WORD> UsersOf(SectionCall& call, const ListKind& kind, const std::string& strIds) {
  SqlValues values = {strIds};
  if (kind.nCategory != 0) values.emplace_back(kind.nCategory);
  values.emplace_back(kFlagOn);
  values.emplace_back(kFlagOn);
  CppSQLite3Table users = call.Load(kind.pszUsers, values);
  std::vector<WORD> vtPolicies;
  for (int nRow = 0; nRow < users.numRows(); ++nRow) {
    users.setRow(nRow);
    vtPolicies.push_back(static_cast<WORD>(users.getIntField(0)));
  }
  return vtPolicies;
}

// An edit changes what the selecting policies allow, so they are renewed
// as a delete renews them, in the edit's transaction.
bool EditEntry(SectionCall& call, const ListKind& kind, DLP_ADMNSETT_REQUEST& request) {
  const std::string strName = NameOf(kind, request);
  std::vector<WORD> vtPolicies;
  {
    dbscope::CSqliteTransaction transaction(&call.Db());
    if (call.Load(kind.pszEditCheck, {request.ItemId, strName}).numRows() > 0)
      return Duplicate(call, kind.pszEditDuplicate, strName);
    call.Run(kind.pszUpdate, kind.pfnUpdateValues(request));
    vtPolicies = UsersOf(call, kind, std::to_string(request.ItemId));
    polsett::RenewPolicyGuids(call, vtPolicies);
    transaction.Commit();
  }
  polsett::MirrorRenewedPolicies(call, vtPolicies);
  return true;
}

// The ids of a delete, rebuilt from the parsed numbers; an empty text is
// the empty list.
bool DeletedIds(SectionCall& call, const ListKind& kind, DLP_ADMNSETT_REQUEST& request,
                std::string& strIds) {
  const std::string strText =
      FieldText(kind.pfnIdList(request), sizeof(DLP_ADMNSETT_DOMAIN_DATA::ItemIdList));
  std::vector<DWORD> vtIds;
  if (!polsett::ParseIdSelection(strText.c_str(), vtIds)) {
    call.Log(DBLOG_ERROR, "ItemIdList is not a list of ids.");
    return false;
  }
  strIds = polsett::IdListText(vtIds, false);
  return true;
}

bool DeleteEntries(SectionCall& call, const ListKind& kind, DLP_ADMNSETT_REQUEST& request) {
  std::string strIds;
  if (!DeletedIds(call, kind, request, strIds)) return false;
  std::vector<WORD> vtPolicies = UsersOf(call, kind, strIds);
  {
    dbscope::CSqliteTransaction transaction(&call.Db());
    SqlValues selections = {strIds};
    if (kind.nCategory != 0) selections.emplace_back(kind.nCategory);
    call.Run(kind.pszDeleteSelections, selections);
    call.Run(kind.pszDeleteEntries, {strIds});
    polsett::RenewPolicyGuids(call, vtPolicies);
    transaction.Commit();
  }
  // Also for an empty list: the mirror then only logs that it has none.
  MirrorPolicies(call.Site(), &vtPolicies, DBLOG_WARN);
  return true;
}

bool Operate(SectionCall& call, const ListKind& kind, DLP_ADMNSETT_REQUEST& request) {
  switch (request.DlpOperation) {
    case DLP_ADMNSETT_OPERATION_ADD_DATA:
    case DLP_ADMNSETT_OPERATION_IMPORT_DATA:
      return AddEntry(call, kind, request);
    case DLP_ADMNSETT_OPERATION_EDIT_DATA:
      return EditEntry(call, kind, request);
    case DLP_ADMNSETT_OPERATION_DELETE_DATA:
      return DeleteEntries(call, kind, request);
    default:
      call.Log(DBLOG_ERROR, "%s", kind.pszDefault);
      return false;
  }
}

}  // namespace

// A database error gives 9, as a reader's does.
BOOL DlpSetAdmnSettData(DLP_ADMNSETT_REQUEST* request, DWORD* pdwError, CppSQLite3DB* db) {
  return polsett::RunReader(
      DBLOG_HERE, polsett::TwoLine(DBLOG_ERROR), db, pdwError, [&](SectionCall& call) {
        constexpr exportentry::ExportOpening kOpening =
            exportentry::kOpening.Entry(exportentry::kNoEntry).Preset().Missing(
                "NULL parameter received.");
        if (!exportentry::Open(call.Site(), pdwError, {request, db}, kOpening)) return false;
        if (request->DlpOperation == DLP_ADMNSETT_OPERATION_GET_DATA) {
          call.Log(DBLOG_ERROR, "DlpOperation is for Getting Data.");
          return false;
        }
        const ListKind* pKind = polsett::dlplists::FindKind(request->DlpListType);
        if (pKind == nullptr) {
          call.Log(DBLOG_ERROR, "DlpListType is not valid.");
          return false;
        }
        return Operate(call, *pKind, *request);
      });
}

bool WINAPI DBDlpSetAdmnSettData(DLP_ADMNSETT_REQUEST* request, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, true, exportentry::kOpening)) return false;
    dbscope::CSqliteFile file;
    SectionCall call(site, file.get(), pdwError);
    if (!file.Open(DB_TYPE_RIZUVU, pdwError)) {
      call.Log(DBLOG_ERROR, "OpenDatabase Failed.");
      return false;
    }
    if (!DlpSetAdmnSettData(request, pdwError, file.get())) {
      call.Log(DBLOG_ERROR, "DlpSetAdmnSettData Failed, Error: %lu",
               static_cast<unsigned long>(*pdwError));
      return false;
    }
    file.Close();
    return exportentry::SucceedAsSet(call.Site());
  });
}
