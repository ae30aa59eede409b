// The policies of a policy export file listed for the caller to choose
// from (exports 55 and 56).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "acpolset/acpolset.h"
#include "acpolset/exportdb.h"
#include "acpolset/policy_rows.h"
#include "shared/textconv.h"
#include "polsett/frame/frame.h"
#include "polsett/exports/exports.h"
#include "shared/exportguard.h"
#include "shared/exportentry.h"
#include "internal/internal.h"

using polsett::SectionCall;

namespace {

using PolicyList = std::vector<ACPOLICY>;

constexpr size_t kNameChars = sizeof(ACPOLICY::PolicyName) / sizeof(WCHAR);

bool Fail(SectionCall& call, const char* pszMessage, DWORD dwCode) {
  call.Log(DBLOG_ERROR, "%s", pszMessage);
  call.SetError(dwCode);
  return false;
}

// Release 5.0 stored names as plain narrow text, later releases as the
// blob text of their UTF-16 form; the file's first name tells which.
bool NamesAreNarrow(SectionCall& call, const char* pszFirstName) {
  const bool bNarrow = std::isalpha(static_cast<unsigned char>(pszFirstName[0])) != 0 &&
                       static_cast<unsigned char>(pszFirstName[0]) < 0x80;
  call.Log(DBLOG_INFO, bNarrow ? "File is from ORV 5.0 version."
                               : "File is from ORV 5.1,2,3 or 6.0 version.");
  return bNarrow;
}

// The row's name into the record; false (code 1) for a name that does not
// fit the field with its terminator.
bool ReadName(SectionCall& call, const char* pszStored, bool bNarrow, ACPOLICY& policy) {
  if (bNarrow) {
    if (std::strlen(pszStored) >= kNameChars ||
        !ConvertToWideChar(pszStored, policy.PolicyName, static_cast<int>(kNameChars)))
      return Fail(call, "StringCchCopyA failed (policy name).", ERR_MIRELUND_INVALID_PARAM);
    return true;
  }
  const std::u16string wstrName = DecodeWideText(pszStored);
  if (wstrName.size() >= kNameChars)
    return Fail(call, "Policy name does not fit its field.", ERR_MIRELUND_INVALID_PARAM);
  std::copy(wstrName.begin(), wstrName.end(), policy.PolicyName);
  return true;
}

bool ListPolicies(SectionCall& call, PolicyList& vtPolicies) {
  CppSQLite3Table rows = call.Load("select * from policy;", {});
  if (rows.numRows() == 0) {
    call.Log(DBLOG_INFO, "Table (%s) has no records.", "policy");
    call.SetError(ERR_MIRELUND_NO_RECORD);
    return false;
  }
  // A file whose ids do not fit is refused before anything is listed: an
  // id cut to 16 bits would offer another policy to the import.
  if (!acpolset::CheckFilePolicyTable(call, call.Db())) return false;
  bool bNarrow = false;
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    const char* pszName = rows.fieldIsNull("PolicyName") ? "" : rows.fieldText("PolicyName");
    if (nRow == 0) bNarrow = NamesAreNarrow(call, pszName);
    ACPOLICY policy = {};
    WORD wId = 0;
    if (!acpolset::FilePolicyId(call, rows, &wId)) return false;
    policy.PolicyId = wId;
    policy.ExFlags =
        rows.fieldIsNull("ExFlags") ? 0 : static_cast<DWORD>(rows.getInt64Field("ExFlags"));
    if (!ReadName(call, pszName, bNarrow, policy)) return false;
    call.LogWide(DBLOG_DEBUG, "Policy name: %S", WideFieldText(policy.PolicyName));
    vtPolicies.push_back(policy);
  }
  return true;
}

// The policies of an export file listed into a new vector.
bool ListFilePolicies(const mirelund_log::Site& site, const WCHAR* pcwszImportFile,
                      std::vector<ACPOLICY>** ppvtPolicies, DWORD* pdwError) {
  CppSQLite3DB file;
  SectionCall call(site, &file, pdwError);
  if (!exportentry::Open(call.Site(), pdwError, {pcwszImportFile, ppvtPolicies},
                         exportentry::kOpening.Entry(DBLOG_INFO, "Called...")
                             .Joint()
                             .Missing("NULL parameter.", exportentry::kKeepError)))
    return false;
  if (_waccess(pcwszImportFile, 0) != 0) return Fail(call, "File not found.", ERR_MIRELUND_INVALID_PARAM);
  *ppvtPolicies = nullptr;
  std::string strUtf8;
  if (!ConvertWideCharToUTF8(pcwszImportFile, strUtf8))
    return Fail(call, "ConvertWideCharToUTF8 failed.", ERR_MIRELUND_UTF8);
  polsett::ImportCheckRules rules;
  rules.dwExportType = acpolset::EXPORT_TYPE_POLICIES;
  rules.eVersions = polsett::VersionRules::Settings;
  rules.bMarkerByTableExists = true;
  polsett::ImportVersions versions;
  auto pvtList = std::make_unique<PolicyList>();
  try {
    if (!polsett::CheckImportFile(call, plat::NativePath(std::string_view(strUtf8)), rules,
                                  versions))
      return false;
    const bool bListed = ListPolicies(call, *pvtList);
    // A list cut short by a name that does not fit is still handed out.
    if (!pvtList->empty() || bListed) *ppvtPolicies = pvtList.release();
    if (!bListed) return false;
  } catch (const CppSQLite3Exception& e) {
    call.Log(DBLOG_ERROR, "Query failed (Error -> %s)", e.message());
    delete *ppvtPolicies;
    *ppvtPolicies = nullptr;
    polsett::CloseExportFile(file);
    call.SetError(ERR_MIRELUND_QUERY);
    return false;
  }
  polsett::CloseExportFile(file);
  return call.Succeed();
}

}  // namespace

bool WINAPI DBReadDBForPolicies(const WCHAR* pcwszImportFile, std::vector<ACPOLICY>** ppvtPolicies,
                                DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return ListFilePolicies(site, pcwszImportFile, ppvtPolicies, pdwError);
  });
}

bool WINAPI DBFreePolicyVector(std::vector<ACPOLICY>* pvtPolicies) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Entry.");
    return exportlist::FreeResult(site, pvtPolicies, "pvtPolicies == NULL.");
  });
}
