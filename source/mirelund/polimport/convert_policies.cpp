// ConvertDBForPolicies: the frame of the conversion (arguments, the working
// copy's connection, the second copy attached as "tempdb", the failure
// log); the steps live in convert_tables.cpp, convert_texts.cpp and
// convert_appctrl.cpp.
#include "polimport/convert_policies.h"

#include <string>

#include "polimport/convert_work.h"
#include "internal/internal.h"
#include "shared/textconv.h"
#include "shared/dblog.h"

namespace {

using convert_policies::ConvertStop;
using convert_policies::ConvertWork;

constexpr char kTempDbName[] = "tempdb";
constexpr char kAppCtrlRenumberedFrom[] = "5.3";

// Every step from the first rebuild to the renumbering; *pbPolicyNameInBlob
// is set once the name format is read.
void RunSteps(ConvertWork& work, const char* pszImportVersion, BYTE* pbPolicyNameInBlob) {
  convert_policies::RebuildWebSecSettings(work);
  convert_policies::RebuildScanSettings(work);
  convert_policies::RebuildGeneralSettings(work);
  convert_policies::RebuildWebCategoriesExclusion(work);
  convert_policies::RemoveLongUpdateUrls(work);
  *pbPolicyNameInBlob = convert_policies::ReadPolicyNameFormat(work);
  if (*pbPolicyNameInBlob == 0) convert_policies::RewriteScanExclusions(work);
  if (_stricmp(pszImportVersion, kAppCtrlRenumberedFrom) < 0)
    convert_policies::RenumberAppControl(work);
}

BOOL Convert(const mirelund_log::Site& site, CppSQLite3DB& impDB, const std::string& strTempFile,
             CppSQLite3DB* pDB, const char* pszImportVersion, BYTE* pbPolicyNameInBlob,
             DWORD* pdwError) {
  ConvertWork work(site, &impDB, pDB);
  polsett::SectionCall& call = work.Call();
  try {
    call.Log(DBLOG_INFO, "TempDB:: %s", strTempFile.c_str());
    // Quoted, so that a folder with an apostrophe in its name attaches.
    call.Run("attach %Q as %s;", {strTempFile, kTempDbName});
    RunSteps(work, pszImportVersion, pbPolicyNameInBlob);
    call.Run("detach database %s;", {kTempDbName});
  } catch (const CppSQLite3Exception& e) {
    call.Log(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
    call.Log(DBLOG_ERROR, "SQL_query1: %s", call.Statement().c_str());
    call.Log(DBLOG_ERROR, "SQL_query2: %s", work.Statement().Text());
    *pdwError = ERR_MIRELUND_QUERY;
    return FALSE;
  } catch (const ConvertStop& stop) {
    if (stop.pszWhy != nullptr) call.Log(DBLOG_ERROR, "%s", stop.pszWhy);
    if (stop.dwCode) *pdwError = *stop.dwCode;
    return FALSE;
  }
  call.Log(DBLOG_INFO, "End.");
  *pdwError = ERR_MIRELUND_SUCCESS;
  return TRUE;
}

}  // namespace

BOOL ConvertDBForPolicies(const WCHAR* pwszImpFile, const WCHAR* pwszTempFile, CppSQLite3DB* pDB,
                          const char* pszImportVersion, BYTE* pbPolicyNameInBlob, DWORD* pdwError) {
  DBLOG(DBLOG_INFO, "Called...");
  if (pdwError == nullptr) return FALSE;
  if (pwszImpFile == nullptr || pwszTempFile == nullptr || pszImportVersion == nullptr ||
      pDB == nullptr || pbPolicyNameInBlob == nullptr) {
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return FALSE;
  }
  std::string strImpFile;
  std::string strTempFile;
  if (!ConvertWideCharToUTF8(pwszImpFile, strImpFile) ||
      !ConvertWideCharToUTF8(pwszTempFile, strTempFile)) {
    *pdwError = ERR_MIRELUND_UTF8;
    return FALSE;
  }
  // Closed on every path with the scope.
  CppSQLite3DB impDB;
  try {
    impDB.open(strImpFile.c_str());
  } catch (const CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
    *pdwError = ERR_MIRELUND_QUERY;
    return FALSE;
  }
  return Convert(DBLOG_HERE, impDB, strTempFile, pDB, pszImportVersion, pbPolicyNameInBlob,
                 pdwError);
}
