// The one policy of a policy export file imported under the caller's name
// and description (export 115).
#include <string>

#include "acpolset/acpolset.h"
#include "acpolset/exportdb.h"
#include "acpolset/import_frame.h"
#include "acpolset/policy_rows.h"
#include "grppol/grppol.h"
#include "polsett/frame/frame.h"
#include "shared/sqlformat.h"
#include "shared/exportguard.h"

namespace {

// These rules are passed to both frame.Open and frame.MergeCatalogues, so the read and the merge
// judge the file by the same settings.
constexpr acpolset::ImportRules kRules = {
    acpolset::EXPORT_TYPE_POLICIES,
    6,
    false,  // a file without ORVVersion fails the read
    "Importing higher to lower version is not allowed.",
    nullptr,
    acpolset::OlderFile::ReadAsIs,
    false,
    DBLOG_ERROR,
};

// Field sizes in UTF-16 units, terminator included. A text passes only when it is shorter, so a
// 64-unit field holds at most 63 characters.
constexpr size_t kNameChars = sizeof(ACPOLICY::PolicyName) / sizeof(WCHAR);
constexpr size_t kDescriptionChars = sizeof(ACPOLICY::PolicyDescription) / sizeof(WCHAR);

// Null and empty are treated alike, and either one leaves the text to the file's row.
bool Given(const WCHAR* pcwszText) { return pcwszText != nullptr && pcwszText[0] != u'\0'; }

// The caller's text when given, else the row's column decoded; false
// (code 1, logged) when either does not fit its field.
bool ChooseText(polsett::SectionCall& call, const WCHAR* pcwszGiven, CppSQLite3Table& row,
                const char* pszColumn, size_t cchField, std::u16string& wstrText) {
  // Without caller text, the row's column is decoded. A NULL column becomes an empty text, which
  // fits any field.
  if (!Given(pcwszGiven)) {
    const char* pszStored = row.fieldIsNull(pszColumn) ? nullptr : row.fieldText(pszColumn);
    return acpolset::DecodeFieldText(call, pszStored, cchField, pszColumn, wstrText);
  }
  wstrText = pcwszGiven;
  // The size counts UTF-16 units: in a 64-unit field, 63 units pass and 64 fail, which is why the
  // message reports cchField - 1.
  if (wstrText.size() < cchField) return true;
  call.Log(DBLOG_ERROR, "The given %s is longer than %zu characters.", pszColumn, cchField - 1);
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

// The row written (updated when "rizuvu.db" has a policy of the name,
// letter case aside, else inserted) and the policy's settings copied.
bool ImportRow(acpolset::ImportFrame& frame, CppSQLite3Table& row, const WCHAR* pcwszName,
               const WCHAR* pcwszDescription, WORD* pwTarget) {
  polsett::SectionCall& call = frame.Call();
  std::u16string wstrName;
  std::u16string wstrDescription;
  WORD wFileId = 0;
  // Every check runs before anything is written: the file id must fit 16 bits, the name must fit
  // and pass AcceptFileName, and the description must fit. The first failure returns with its code
  // already set.
  if (!acpolset::FilePolicyId(call, row, &wFileId) ||
      !ChooseText(call, pcwszName, row, "PolicyName", kNameChars, wstrName) ||
      !acpolset::AcceptFileName(call, wstrName) ||
      !ChooseText(call, pcwszDescription, row, "PolicyDescription", kDescriptionChars,
                  wstrDescription))
    return false;
  // Policies already in rizuvu.db, keyed by case-folded name, decide between update and insert.
  acpolset::KnownPolicies known;
  known.Load(frame.Rizuvu());
  call.LogWide(DBLOG_DEBUG, "PolicyShortDesc: %S", wstrDescription);
  // The description is stored encoded, whichever source it came from.
  const std::string strDescription = EncodeWideText(wstrDescription);
  // CheckFilePolicyTable took ExFlags for a DWORD or NULL.
  const DWORD dwExFlags =
      row.fieldIsNull("ExFlags") ? 0 : static_cast<DWORD>(row.getInt64Field("ExFlags"));
  // The old name is copied as stored, once it is known to fit its field.
  const char* pszOldName = row.fieldIsNull("OldPolicyName") ? nullptr : row.fieldText("OldPolicyName");
  std::u16string wstrOldName;
  // The old name is decoded only to test its length. The statement receives pszOldName unchanged,
  // which is null for a NULL column.
  if (!acpolset::DecodeFieldText(call, pszOldName, kNameChars, "OldPolicyName", wstrOldName))
    return false;
  const char* pszGuid = row.fieldIsNull("GUID") ? nullptr : row.fieldText("GUID");
  std::string strStatement;
  // A match keeps the existing id and leaves the name out of the update, leaving *pwTarget set to
  // that id.
  if (known.Find(wstrName, pwTarget)) {
    call.Log(DBLOG_DEBUG, "Policy exists in base database. So doing update.");
    call.LogWide(DBLOG_DEBUG, "%S", wstrName);
    strStatement = mirelund_sql::FormatSql(
        acpolset::kUpdatePolicy, {dwExFlags, pszOldName, pszGuid, strDescription, *pwTarget});
  } else {
    call.Log(DBLOG_DEBUG, "Policy does not exist in base database. So doing insert.");
    call.LogWide(DBLOG_DEBUG, "%S", wstrName);
    // A new id comes from rizuvu.db's policy table, and both info values of the new row start as
    // ZeroPolicyInfo blobs.
    if (!acpolset::NewPolicyId(frame, pwTarget)) return false;
    const std::string strZeros = acpolset::ZeroPolicyInfo();
    strStatement = mirelund_sql::FormatSql(
        acpolset::kInsertPolicy, {*pwTarget, dwExFlags, EncodeWideText(wstrName), pszOldName,
                                  pszGuid, strZeros, strZeros, strDescription});
  }
  // Writes the row, then copies the settings of file policy wFileId to *pwTarget. On failure,
  // rollback is left to the frame.
  return acpolset::WritePolicy(frame, strStatement, wFileId, *pwTarget);
}

bool ImportCloudPolicy(const mirelund_log::Site& site, const WCHAR* pcwszPolicyName,
                       const WCHAR* pcwszPolicyShortDesc, const WCHAR* pcwszImportFile,
                       DWORD* pdwError) {
  if (!exportentry::Open(site, pdwError, pcwszImportFile != nullptr, acpolset::kImportOpening))
    return false;
  return acpolset::RunImport(site, pdwError, [&](acpolset::ImportFrame& frame) {
    polsett::SectionCall& call = frame.Call();
    // Declared inside the lambda, so each attempt that RunImport repeats starts again from zero.
    WORD wTarget = 0;
    try {
      // The file is opened and checked, and its catalogues merged, before its policy row is read.
      if (!frame.Open(pcwszImportFile, kRules) ||
          !acpolset::CheckFilePolicyTable(call, frame.File()) || !frame.MergeCatalogues(kRules))
        return false;
      // Id 0 is left out, and exactly one other row must remain. For example, a file holding
      // policies 0, 4 and 9 yields two rows and is refused.
      CppSQLite3Table rows = frame.File().loadTable(
          mirelund_sql::FormatSql("select * from policy where PolicyId != %d;", {0}).c_str());
      if (rows.numRows() != 1) {
        call.Log(DBLOG_ERROR, "Policy count not proper, Row Count: %d", rows.numRows());
        call.SetError(ERR_MIRELUND_INVALID_PARAM);
        return false;
      }
      rows.setRow(0);
      if (!ImportRow(frame, rows, pcwszPolicyName, pcwszPolicyShortDesc, &wTarget)) return false;
      // The commit happens before the MySQL metadata update, so a failure there leaves the
      // committed row in place while the call still fails.
      frame.Commit();
    } catch (const CppSQLite3Exception& e) {
      call.Log(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
      call.SetError(ERR_MIRELUND_INVALID_PARAM);
      return false;
    }
    // wTarget holds the id that ImportRow wrote, whether matched or new.
    if (!UpdateSinglePolicyMetaDataToMySQL(wTarget, pdwError)) {
      call.Log(DBLOG_ERROR, "UpdatePolicyMetaDataToMySQL failed.");
      call.SetError(ERR_MIRELUND_INVALID_PARAM);
      return false;
    }
    return call.Succeed() != FALSE;
  });
}

}  // namespace

bool WINAPI DBImportSinglePolicyFromCloud(const WCHAR* pcwszPolicyName,
                                          const WCHAR* pcwszPolicyShortDesc,
                                          const WCHAR* pcwszImportFile, DWORD* pdwError) {
  // The site is captured at the entry and passed down so that every step logs against it.
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return ImportCloudPolicy(site, pcwszPolicyName, pcwszPolicyShortDesc, pcwszImportFile,
                             pdwError);
  });
}
