// Chosen entries of one DLP administrator list carried between servers in
// an export file: the export copies the rows as they stand, the import adds
// each of them again as an import request, so every entry gets a new id.
#include <cstring>
#include <string>
#include <vector>

#include "polsett/dlp/dlp_admnsett.h"
#include "polsett/dlp/dlp_lists.h"
#include "internal/internal.h"
#include "polsett/exports/exportfile.h"
#include "shared/errors.h"
#include "shared/fieldtext.h"
#include "polsett/frame/id_list.h"
#include "polsett/frame/section_call.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"
#include "polsett/polsett.h"

using polsett::SectionCall;
using polsett::dlplists::ListKind;

namespace {

bool Refuse(SectionCall& call, const char* pszLine, DWORD dwCode) {
  call.Log(DBLOG_ERROR, "%s", pszLine);
  call.SetError(dwCode);
  return false;
}

// An export refused before its file is named.
bool RefuseExport(const mirelund_log::Site& site, DWORD* pdwError, const char* pszLine) {
  if (!exportentry::Open(site, pdwError, true, exportentry::kOpening.EndLine("End"))) return false;
  return exportentry::Fail(site, pdwError, ERR_MIRELUND_INVALID_PARAM, pszLine);
}

// A text of the file into its request field; false (code 1, logged) when
// it does not fit with its terminator: a cut entry would be another entry.
bool CopyFittingText(SectionCall& call, const char* pszColumn, const char* pszText, char* pszField,
                     size_t cbField) {
  if (pszText != nullptr && std::strlen(pszText) >= cbField) {
    call.Log(DBLOG_ERROR, "%s does not fit its field (%zu bytes at most).", pszColumn, cbField - 1);
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  CopyTextToField(pszColumn, pszText, pszField, cbField, true);
  return true;
}

// One row of the file into the request; false (code 1) when a text does
// not fit its field.
bool FillRequest(SectionCall& call, const ListKind& kind, const CppSQLite3Table& row,
                 DLP_ADMNSETT_REQUEST& request) {
  std::memset(&request.AppWhiteList, 0, sizeof(request.AppWhiteList));
  if (!CopyFittingText(call, kind.pszNameColumn, row.fieldText(kind.pszNameColumn),
                       kind.pfnName(request), kind.cbName))
    return false;
  if (kind.dwType == DLP_ADMNSETT_TYPE_APP_WHITE_LIST) {
    DLP_ADMNSETT_APP_DATA& app = request.AppWhiteList;
    return CopyFittingText(call, "ApplicationId", row.fieldText("ApplicationId"),
                           app.ApplicationId, sizeof(app.ApplicationId)) &&
           CopyFittingText(call, "Application", row.fieldText("Application"), app.Application,
                           sizeof(app.Application));
  }
  if (kind.dwType == DLP_ADMNSETT_TYPE_NETWORK_SHARE)
    request.NetShare.subfolder_flag = static_cast<BYTE>(row.getIntField("subfolder_flag") & 0xFF);
  return true;
}

// Every named row of the file through the import operation on the live
// connection, in the transaction the caller holds. False (code set) on
// the first failure that is not a duplicate.
bool ImportRows(SectionCall& call, const ListKind& kind, CppSQLite3DB& live) {
  DLP_ADMNSETT_REQUEST request{};
  request.DlpListType = kind.dwType;
  request.DlpOperation = DLP_ADMNSETT_OPERATION_IMPORT_DATA;
  CppSQLite3Table rows = call.Load(kind.pszSelectAll, {});
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    if (rows.fieldIsNull(kind.pszNameColumn)) continue;
    if (!FillRequest(call, kind, rows, request)) return false;
    call.Log(DBLOG_DEBUG, "Importing (%s).",
             FieldText(kind.pfnName(request), kind.cbName).c_str());
    DWORD dwRowError = 0;
    if (DlpSetAdmnSettData(&request, &dwRowError, &live)) continue;
    call.Log(DBLOG_ERROR, "DlpSetAdmnSettData Failed, (Internal Error: %lu)",
             static_cast<unsigned long>(dwRowError));
    if (dwRowError != ERR_MIRELUND_DUPLICATE_RECORD) {
      call.SetError(dwRowError);
      return false;
    }
    call.Log(DBLOG_ERROR, "ERR_MIRELUND_DUPLICATE_RECORD so continue....");
  }
  return true;
}

// The import after its argument checks; database errors throw.
bool ImportFile(SectionCall& call, const ListKind& kind, const WCHAR* pwszImportFile) {
  std::string strPath;
  if (!polsett::ImportPathUtf8(call, pwszImportFile, strPath)) return false;
  polsett::ImportCheckRules rules;
  rules.dwExportType = kind.dwExportType;
  polsett::ImportVersions versions;
  if (!polsett::CheckImportFile(call, strPath, rules, versions)) return false;
  if (versions.bFileNewer) {
    polsett::CloseExportFile(call.Db());
    call.SetError(ERR_MIRELUND_EXPORT_VERSION);
    return false;
  }
  dbscope::CSqliteFile live;
  if (!live.Open(DB_TYPE_RIZUVU, call.ErrorCode())) {
    call.Log(DBLOG_ERROR, "OpenDatabase failed, ERROR: %lu",
             static_cast<unsigned long>(*call.ErrorCode()));
    return false;
  }
  dbscope::CSqliteTransaction transaction(live.get());
  if (!ImportRows(call, kind, *live.get())) return false;
  transaction.Commit();
  return true;
}

}  // namespace

bool WINAPI DBDlpAdmnSettExport(DWORD DlpListType, const char* pszIdList, WCHAR* pwszExportFile,
                                DWORD cchExportFile, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    const ListKind* pKind = polsett::dlplists::FindKind(DlpListType);
    if (pKind == nullptr) return RefuseExport(site, pdwError, "Invalid switch case.");
    std::vector<DWORD> vtIds;
    if (!polsett::ParseIdSelection(pszIdList != nullptr ? pszIdList : "", vtIds))
      return RefuseExport(site, pdwError, "pszIdList is not a list of ids.");
    const polsett::ExportFileKind fileKind = {pKind->dwExportType, pKind->pcwszPrefix,
                                              pKind->dwTableId, pKind->pszCreateFailed};
    const std::string strIds = polsett::IdListText(vtIds, false);
    return polsett::WriteExportFile(
        site, fileKind, true, pwszExportFile, cchExportFile,
        [&](SectionCall& call) {
          const std::string& strSql = call.Format(pKind->pszCopy, {strIds});
          call.Log(DBLOG_DEBUG, "Executing Query : (%s)", strSql.c_str());
          call.Db().runStatement(strSql.c_str());
        },
        pdwError);
  });
}

bool WINAPI DBDlpAdmnSettImport(DWORD DlpListType, const WCHAR* pwszImportFile, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    constexpr exportentry::ExportOpening kOpening =
        exportentry::kOpening.Preset().Missing("NULL parameters received.");
    if (!exportentry::Open(site, pdwError, {pwszImportFile}, kOpening)) return false;
    CppSQLite3DB file;
    SectionCall call(site, &file, pdwError);
    const ListKind* pKind = polsett::dlplists::FindKind(DlpListType);
    if (pKind == nullptr) return Refuse(call, "In default Switch case", ERR_MIRELUND_INVALID_PARAM);
    try {
      if (!ImportFile(call, *pKind, pwszImportFile)) return false;
    } catch (const CppSQLite3Exception& e) {
      call.Log(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
      call.Log(DBLOG_ERROR, "Query: %s", call.Statement().c_str());
      polsett::CloseExportFile(file);
      call.SetError(ERR_MIRELUND_QUERY);
      return false;
    }
    return call.Succeed() != FALSE;
  });
}
