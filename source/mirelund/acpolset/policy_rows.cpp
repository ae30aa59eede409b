/*
 * Turns the rows of a policy export file into policies of rizuvu.db inside an import frame.
 * CheckFilePolicyTable and CheckPolicyRows test ids, names, texts and the room left for new ids
 * before anything is written. ImportPolicyRows then hands each row to RowImport, which looks the
 * name up case-folded in KnownPolicies, loaded from rizuvu.db. A row whose name is found updates
 * that policy; any other row takes a new id and is inserted. WritePolicy then runs the statement
 * and copies the file policy's settings through ImportPolicyByIdEx. MirrorImportedPolicies passes
 * the written ids on to MirrorPolicies.
 */
#include "acpolset/policy_rows.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "acpolset/acpolset.h"
#include "grppol/grppol.h"
#include "polimport/polimport.h"
#include "shared/textconv.h"
#include "polsett/frame/frame.h"
#include "shared/sqlformat.h"

namespace acpolset {

namespace {

// Byte size of the policy-info blob; ZeroPolicyInfo encodes this many zero bytes.
constexpr size_t kPolicyInfoBytes = sizeof(ACPOLICY::RpPolicyInfo);
constexpr size_t kNameChars = sizeof(ACPOLICY::PolicyName) / sizeof(WCHAR);

// Shared failure for every text that is too long: it logs the column and sets
// ERR_MIRELUND_INVALID_PARAM.
bool Fail(polsett::SectionCall& call, const char* pszColumn) {
  call.Log(DBLOG_ERROR, "%s does not fit its field.", pszColumn);
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

// A NULL column comes back as null, which DecodeFieldText turns into an empty text.
const char* StoredText(CppSQLite3Table& rows, const char* pszColumn) {
  return rows.fieldIsNull(pszColumn) ? nullptr : rows.fieldText(pszColumn);
}

// The text into a record field, zero-padded; false (code 1) when it does
// not fit with its terminator.
template <size_t N>
bool IntoField(polsett::SectionCall& call, const std::u16string& wstrText, WCHAR (&awszField)[N],
               const char* pszColumn) {
  // N counts the terminator, so a text of N-1 units fits and one of N units does not. The field is
  // cleared first so that no earlier content trails the copy.
  if (wstrText.size() >= N) return Fail(call, pszColumn);
  std::fill(awszField, awszField + N, u'\0');
  std::copy(wstrText.begin(), wstrText.end(), awszField);
  return true;
}

// Decodes the text, then copies it. DecodeFieldText, given N as cchField, already refuses a text
// that is too long, so IntoField repeats the same test.
template <size_t N>
bool DecodeInto(polsett::SectionCall& call, const char* pszStored, WCHAR (&awszField)[N],
                const char* pszColumn) {
  std::u16string wstrText;
  return DecodeFieldText(call, pszStored, N, pszColumn, wstrText) &&
         IntoField(call, wstrText, awszField, pszColumn);
}

// Release-5.0 files keep names as plain narrow text.
bool ReadName(polsett::SectionCall& call, const char* pszStored, BYTE bNamesInBlob,
              std::u16string& wstrName) {
  // Blob-form names are decoded. A narrow name is widened through ConvertToWideChar, with null
  // treated as empty, and is refused when its byte length is kNameChars or more.
  if (bNamesInBlob != 0) return DecodeFieldText(call, pszStored, kNameChars, "PolicyName", wstrName);
  const char* pszNarrow = pszStored != nullptr ? pszStored : "";
  WCHAR wszName[kNameChars] = {};
  if (std::strlen(pszNarrow) >= kNameChars ||
      !ConvertToWideChar(pszNarrow, wszName, static_cast<int>(kNameChars)))
    return Fail(call, "PolicyName");
  wstrName = wszName;
  return true;
}

// The columns of the file's policy table the import reads when present.
struct FileColumns {
  // Both flags stay false for release-5.0 files, whatever columns those files hold.
  bool bOldName = false;
  bool bDescription = false;
};

// Release-5.0 files may carry these columns, but not in the blob form.
FileColumns ColumnsOf(ImportFrame& frame) {
  FileColumns columns;
  // Each column is probed separately, and only in blob-form files.
  if (frame.NamesInBlob() != 0) {
    columns.bOldName = IsColumnExists(&frame.File(), "policy", "OldPolicyName");
    columns.bDescription = IsColumnExists(&frame.File(), "policy", "PolicyDescription");
  }
  return columns;
}

// The row's old name and description, when the file has them, into the
// record; false (code 1) when either does not fit its field.
bool ReadTexts(polsett::SectionCall& call, CppSQLite3Table& rows, const FileColumns& columns,
               ACPOLICY& texts) {
  // A column the file lacks leaves its field zeroed in texts.
  if (columns.bOldName &&
      !DecodeInto(call, StoredText(rows, "OldPolicyName"), texts.OldPolicyName, "OldPolicyName"))
    return false;
  return !columns.bDescription ||
         DecodeInto(call, StoredText(rows, "PolicyDescription"), texts.PolicyDescription,
                    "PolicyDescription");
}

// One row of the file: matched or inserted, its settings copied.
class RowImport {
 public:
  // Holds references only, so the frame, known and columns must outlive it. Because known is
  // shared across rows, each Add is seen by the rows that follow.
  RowImport(ImportFrame& frame, KnownPolicies& known, const FileColumns& columns)
      : m_frame(frame), m_call(frame.Call()), m_known(known), m_columns(columns) {}

  bool Run(CppSQLite3Table& rows, WORD wFileId, std::vector<WORD>* pvtIds, WORD* pwTarget) {
    const char* pszStoredName = StoredText(rows, "PolicyName");
    std::u16string wstrName;
    // The name is kept both decoded, for matching, and as stored, for a blob-form insert.
    if (!ReadName(m_call, pszStoredName, m_frame.NamesInBlob(), wstrName)) return false;
    ACPOLICY texts = {};
    WORD wTarget = 0;
    const bool bMatched = m_known.Find(wstrName, &wTarget);
    // When the row matches policy 1, its description starts as the one KnownPolicies kept for id
    // 1. A description column in the file overwrites it, so the kept text survives only for files
    // without that column.
    if (bMatched && wTarget == 1 &&
        !IntoField(m_call, m_known.DefaultDescription(), texts.PolicyDescription,
                   "PolicyDescription"))
      return false;
    if (!ReadTexts(m_call, rows, m_columns, texts)) return false;
    // Both texts are encoded over the full field size, trailing zero padding included.
    const std::string strOldName = EncodeBlobText(texts.OldPolicyName, sizeof(texts.OldPolicyName));
    const std::string strDescription =
        EncodeBlobText(texts.PolicyDescription, sizeof(texts.PolicyDescription));
    // CheckFilePolicyTable took ExFlags for a DWORD or NULL.
    const DWORD dwExFlags = rows.fieldIsNull("ExFlags")
                                ? 0
                                : static_cast<DWORD>(rows.getInt64Field("ExFlags"));
    const char* pszGuid = StoredText(rows, "GUID");
    std::string strStatement;
    // An update keeps the matched id and leaves the name out of the statement's values.
    if (bMatched) {
      m_call.LogWide(DBLOG_DEBUG, "Policy : %S (update case).", wstrName);
      strStatement = mirelund_sql::FormatSql(
          kUpdatePolicy, {dwExFlags, strOldName, pszGuid, strDescription, wTarget});
    } else {
      m_call.LogWide(DBLOG_DEBUG, "Policy : %S (insert case).", wstrName);
      if (!NewPolicyId(m_frame, &wTarget)) return false;
      // Blob-form files keep the stored name text unchanged. Release-5.0 names are re-encoded from
      // their widened form.
      const mirelund_sql::SqlValue name = m_frame.NamesInBlob() != 0
                                              ? mirelund_sql::SqlValue(pszStoredName)
                                              : mirelund_sql::SqlValue(EncodeWideText(wstrName));
      const std::string strZeros = ZeroPolicyInfo();
      strStatement = mirelund_sql::FormatSql(
          kInsertPolicy,
          {wTarget, dwExFlags, name, strOldName, pszGuid, strZeros, strZeros, strDescription});
    }
    // The id is pushed before WritePolicy runs, so when the write fails the list also holds the id
    // that failed.
    pvtIds->push_back(wTarget);
    if (!WritePolicy(m_frame, strStatement, wFileId, wTarget)) return false;
    // Added after the write so that any later row whose name matches, letter case aside, finds
    // this policy.
    m_known.Add(wTarget, wstrName);
    *pwTarget = wTarget;
    return true;
  }

 private:
  ImportFrame& m_frame;
  polsett::SectionCall& m_call;
  KnownPolicies& m_known;
  const FileColumns& m_columns;
};

}  // namespace

// Null stored text decodes to empty. The result must be shorter than cchField units, otherwise
// Fail logs and returns false.
bool DecodeFieldText(polsett::SectionCall& call, const char* pszStored, size_t cchField,
                     const char* pszColumn, std::u16string& wstrText) {
  wstrText = pszStored != nullptr ? DecodeWideText(pszStored) : std::u16string();
  return wstrText.size() < cchField || Fail(call, pszColumn);
}

void KnownPolicies::Load(CppSQLite3DB& rizuvu) {
  // Reads every row of rizuvu.db's policy table; each id is cut to 16 bits.
  CppSQLite3Table rows = rizuvu.loadTable("select * from policy;");
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    const WORD wId = static_cast<WORD>(rows.getIntField("PolicyId"));
    const char* pszName = StoredText(rows, "PolicyName");
    // A NULL name is registered under the empty key.
    Add(wId, pszName != nullptr ? DecodeWideText(pszName) : std::u16string());
    const char* pszDescription = StoredText(rows, "PolicyDescription");
    // Only policy 1's description is kept; RowImport uses it when a row matches that id.
    if (wId == 1 && pszDescription != nullptr)
      m_wstrDefaultDescription = DecodeWideText(pszDescription);
  }
}

// Folds each UTF-16 unit with plat::ToLower, so "Sales" and "SALES" map to one key.
std::u16string FoldedName(const std::u16string& wstrName) {
  std::u16string wstrFolded = wstrName;
  for (char16_t& ch : wstrFolded) ch = plat::ToLower(ch);
  return wstrFolded;
}

void KnownPolicies::Add(WORD wId, const std::u16string& wstrName) {
  m_byName.emplace(FoldedName(wstrName), wId);  // the first of a name wins
}

// *pwId is written only on a match.
bool KnownPolicies::Find(const std::u16string& wstrName, WORD* pwId) const {
  const auto it = m_byName.find(FoldedName(wstrName));
  if (it == m_byName.end()) return false;
  *pwId = it->second;
  return true;
}

// Builds a new encoding of kPolicyInfoBytes zero bytes on each call.
std::string ZeroPolicyInfo() {
  const BYTE abZeros[kPolicyInfoBytes] = {};
  return EncodeBlobText(abZeros, sizeof(abZeros));
}

bool NewPolicyId(ImportFrame& frame, WORD* pwId) {
  DWORD dwNext = 0;
  // GetNextValueForColumn sets its own error code through the frame; only a log line is added
  // here.
  if (!GetNextValueForColumn(&frame.Rizuvu(), &dwNext, "policy", "PolicyId", frame.ErrorCode())) {
    frame.Call().Log(DBLOG_ERROR, "GetNextValueForColumn failed. so rollback....");
    return false;
  }
  *pwId = static_cast<WORD>(dwNext);
  return true;
}

bool WritePolicy(ImportFrame& frame, const std::string& strStatement, WORD wFileId,
                 WORD wTargetId) {
  // The policy row is written first. ImportPolicyByIdEx then copies the settings of file policy
  // wFileId to wTargetId, recording into frame.Record().
  frame.Rizuvu().runStatement(strStatement.c_str());
  if (ImportPolicyByIdEx(&frame.File(), kImportedSchema, &frame.Rizuvu(), wFileId, wTargetId,
                         &frame.Record(), frame.ErrorCode()))
    return true;
  frame.Call().Log(DBLOG_ERROR, "ImportPolicyByIdEx failed. so rollback...");
  frame.Call().SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

bool FilePolicyId(polsett::SectionCall& call, CppSQLite3Table& rows, WORD* pwId) {
  // NULL becomes -1 so that it fails the range test. For example, 70000 and -3 are refused, while
  // 0 and 65535 are accepted.
  const int64_t llId = rows.fieldIsNull("PolicyId") ? -1 : rows.getInt64Field("PolicyId");
  if (llId >= 0 && llId <= 0xFFFF) {
    *pwId = static_cast<WORD>(llId);
    return true;
  }
  call.Log(DBLOG_ERROR, "PolicyId of the file (%lld) is not a policy id.",
           static_cast<long long>(llId));
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

bool AcceptFileName(polsett::SectionCall& call, const std::u16string& wstrName) {
  // Empty names and names FitsMySqlUtf8 rejects are refused, and the reason is logged.
  const char* pszWhy = wstrName.empty()         ? "PolicyName is empty."
                       : !FitsMySqlUtf8(wstrName) ? "PolicyName holds characters outside the "
                                                    "Basic Multilingual Plane."
                                                  : nullptr;
  if (pszWhy == nullptr) return true;
  call.Log(DBLOG_ERROR, "%s", pszWhy);
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

namespace {

// The file refused, its reason logged.
bool Refused(polsett::SectionCall& call) {
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

// The ids a new policy can still take: 1 to 65535 less those taken.
long long FreePolicyIds(CppSQLite3DB& rizuvu) {
  // Counts the taken ids from 1 to 65535 and subtracts them. With 100 taken, 65435 remain; id 0 is
  // never counted.
  return 0xFFFF - rizuvu.runScalar("select count(*) from policy where PolicyId between 1 and 65535;");
}

}  // namespace

bool CheckFilePolicyTable(polsett::SectionCall& call, CppSQLite3DB& db) {
  // One offending row is enough to refuse the file before the field checks run. A NULL PolicyId
  // also matches, since its typeof is 'null'.
  CppSQLite3Table wide = db.loadTable(
      "select PolicyId from policy where typeof(PolicyId) != 'integer' or PolicyId not between 0 "
      "and 65535 limit 1;");
  if (wide.numRows() > 0) {
    wide.setRow(0);
    call.Log(DBLOG_ERROR, "PolicyId of the file (%s) is not a policy id.",
             wide.fieldIsNull(0) ? "NULL" : wide.fieldText(0));
    return Refused(call);
  }
  // polimport::CheckFileFields then checks the fields of schema main's policy table and sets its
  // code through call.ErrorCode().
  return polimport::CheckFileFields(db, "main", polimport::FileTables::PolicyTable,
                                    call.ErrorCode());
}

bool CheckPolicyRows(ImportFrame& frame, CppSQLite3Table& rows) {
  polsett::SectionCall& call = frame.Call();
  KnownPolicies known;
  known.Load(frame.Rizuvu());
  // The ids first: they are cheap to test, and a file of more policies
  // than there are ids is refused before any name is decoded.
  std::vector<WORD> vtIds(static_cast<size_t>(rows.numRows()));
  std::unordered_set<WORD> ids;
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    if (!FilePolicyId(call, rows, &vtIds[nRow])) return false;
    if (!ids.insert(vtIds[nRow]).second) {
      call.Log(DBLOG_ERROR, "PolicyId %u is in the file twice.", static_cast<unsigned>(vtIds[nRow]));
      return Refused(call);
    }
  }
  const FileColumns columns = ColumnsOf(frame);
  std::unordered_map<std::u16string, WORD> byName;
  long long llNew = 0;
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    const WORD wId = vtIds[nRow];
    std::u16string wstrName;
    ACPOLICY texts = {};
    if (!ReadName(call, StoredText(rows, "PolicyName"), frame.NamesInBlob(), wstrName) ||
        !AcceptFileName(call, wstrName) || !ReadTexts(call, rows, columns, texts))
      return false;
    // Names are compared case-folded, so file rows named "HR" and "hr" are refused together.
    const auto named = byName.emplace(FoldedName(wstrName), wId);
    if (!named.second) {
      call.Log(DBLOG_ERROR, "Policies %u and %u of the file have one name (letter case aside).",
               static_cast<unsigned>(named.first->second), static_cast<unsigned>(wId));
      return Refused(call);
    }
    WORD wKnown = 0;
    // Only names not yet in rizuvu.db need new ids; matched names are updated in place.
    if (!known.Find(wstrName, &wKnown)) ++llNew;
  }
  const long long llFree = FreePolicyIds(frame.Rizuvu());
  // For example, 3 new names against 2 free ids refuses the file, while 2 against 2 passes.
  if (llNew <= llFree) return true;
  call.Log(DBLOG_ERROR, "The file's %lld new policies do not fit the %lld free policy ids.", llNew,
           llFree);
  return Refused(call);
}

// KnownPolicies is loaded once and grows with each inserted row. onImported, when set, receives
// each pair of file id and target id.
bool ImportPolicyRows(ImportFrame& frame, CppSQLite3Table& rows, std::vector<WORD>* pvtIds,
                      const PolicyImported& onImported) {
  const FileColumns columns = ColumnsOf(frame);
  KnownPolicies known;
  known.Load(frame.Rizuvu());
  RowImport row(frame, known, columns);
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    WORD wFileId = 0;
    WORD wTarget = 0;
    // The first failing row stops the loop, and the rows already written stay until the frame
    // rolls back.
    if (!FilePolicyId(frame.Call(), rows, &wFileId) || !row.Run(rows, wFileId, pvtIds, &wTarget))
      return false;
    if (onImported) onImported(wFileId, wTarget);
  }
  return true;
}

bool MirrorImportedPolicies(polsett::SectionCall& call, std::vector<WORD>* pvtIds) {
  // On failure the policies remain in rizuvu.db, and ERR_MIRELUND_MIRROR_PENDING tells the caller
  // the mirror is still to be done.
  if (MirrorPolicies(call.Site(), pvtIds, DBLOG_ERROR,
                     "The policies are imported into rizuvu.db only; run the import again once "
                     "MySQL is reachable.",
                     call.ErrorCode()))
    return true;
  call.SetError(ERR_MIRELUND_MIRROR_PENDING);
  return false;
}

}  // namespace acpolset
