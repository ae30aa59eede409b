/*
 * Supplies the PolicyCopy context and the rule-driven steps that move one policy's rows from an
 * attached policy file into the main database under a new id. PolicyCopy holds the file handle,
 * attach name, both ids, the import data and the caller's error slot, and its helpers probe tables
 * and columns in either database. A settings step copies one row, switching to a probe's statement
 * with policy 0 defaults when the file lacks a column. A list step deletes the new policy's rows,
 * creates the main table if it is missing, then inserts from the source. The Optional variants
 * take a Source from ChooseSource.
 */
#include <string>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polimport/polimport_copy.h"
#include "shared/dblog.h"

namespace polimport {

using mirelund_sql::SqlValues;

PolicyCopy::PolicyCopy(CppSQLite3DB* pFile, const std::string& strAttach, CppSQLite3DB* pDB,
                       WORD wImportPolicyId, WORD wNewPolicyId, const IMPORT_POL_MYSQL_DATA& data,
                       DWORD* pdwError)
    : StatementRunner(pDB),
      m_pFile(pFile),
      m_strAttach(strAttach),
      m_wImportId(wImportPolicyId),
      m_wNewId(wNewPolicyId),
      m_data(data),
      m_pdwError(pdwError) {}

// Errors go to the caller's slot; callers treat a result of zero or less as no usable table.
int PolicyCopy::FileCount(const char* pszTable) { return IsTableExists(m_pFile, m_pdwError, pszTable); }

int PolicyCopy::MainCount(const char* pszTable) {
  // A throwaway slot, so probing main never changes the caller's error.
  DWORD dwProbe = 0;
  return IsTableExists(&Db(), &dwProbe, (std::string("main.") + pszTable).c_str());
}

bool PolicyCopy::FileHasColumn(const char* pszTable, const char* pszColumn) {
  return IsColumnExists(m_pFile, pszTable, pszColumn);
}

CppSQLite3Table PolicyCopy::PolicyZeroRow(const char* pszTable) {
  const std::string strSelect = std::string("select * from main.") + pszTable + " where PolicyId=%d;";
  CppSQLite3Table row = Load(strSelect.c_str(), {0});
  // Moved to row 0 so callers can read fields at once; an empty result is returned unchanged.
  if (row.numRows() > 0) row.setRow(0);
  return row;
}

bool PolicyCopy::Create(DWORD dwTableId) {
  if (CreatePolicySettingTable(&Db(), dwTableId, m_pdwError)) return true;
  DBLOG(DBLOG_ERROR, "CreatePolicySettingTable failed.");
  return false;
}

void PolicyCopy::AddColumns(const CppSQLite3Table& row, const std::vector<const char*>& vtColumns,
                            SqlValues& values) {
  for (const char* pszColumn : vtColumns) {
    // SystemTime is read as 64 bits to match the %lld placeholder; every other column is read as
    // an int for %d.
    if (std::string(pszColumn) == "SystemTime")
      values.emplace_back(row.getInt64Field(pszColumn));
    else
      values.emplace_back(row.getIntField(pszColumn));
  }
}

namespace {

// The first probe column the file lacks, or null.
const Defaulted* AbsentProbe(PolicyCopy& copy, const SettingsStep& step) {
  // Probes are tried in listed order, and the first absent one decides the statement.
  for (const Defaulted& probe : step.vtProbes)
    if (!copy.FileHasColumn(step.pszTable, probe.pszProbe)) return &probe;
  return nullptr;
}

// Rule D: the statement of the absent probe, its columns from policy 0.
bool CopyDefaulted(PolicyCopy& copy, const SettingsStep& step, const Defaulted& probe) {
  const CppSQLite3Table row = copy.PolicyZeroRow(step.pszTable);
  // Without a policy 0 row there are no defaults, so the step's message is logged and the step
  // fails.
  if (row.numRows() == 0) {
    DBLOG(DBLOG_ERROR, "%s", step.pszNoDefaults);
    return false;
  }
  // Values follow the placeholders: new id, defaults, attach name, import id.
  SqlValues values = {copy.NewId()};
  PolicyCopy::AddColumns(row, probe.vtColumns, values);
  values.emplace_back(copy.Attach());
  values.emplace_back(copy.ImportId());
  copy.Run(probe.pszStatement, values);
  return true;
}

void DeleteRows(PolicyCopy& copy, const char* pszTable) {
  // Clears the new policy's rows so that the insert replaces them rather than adding to them.
  const std::string strDelete = std::string("delete from main.") + pszTable + " where PolicyId =%d;";
  copy.Run(strDelete.c_str(), {copy.NewId()});
}

void LogStatement(PolicyCopy& copy, const ListStep& step) {
  // Only steps with a logging name write the runner's current statement text.
  if (step.pszLoggedAs != nullptr) DBLOG(DBLOG_INFO, "bufSql(%s).", copy.Statement().c_str());
}

}  // namespace

bool CopySettings(PolicyCopy& copy, const SettingsStep& step) {
  if (copy.FileCount(step.pszTable) <= 0) {
    DBLOG(DBLOG_ERROR, "%s", step.pszNotFound);
    return false;
  }
  if (const Defaulted* pProbe = AbsentProbe(copy, step)) return CopyDefaulted(copy, step, *pProbe);
  copy.Run(step.pszStatement, {copy.NewId(), copy.Attach(), copy.ImportId()});
  return true;
}

bool CopyList(PolicyCopy& copy, const ListStep& step) {
  const int nMain = copy.MainCount(step.pszTable);
  // Rows are deleted before the file is checked, so a file without the list leaves the policy with
  // none.
  if (nMain > 0) {
    DeleteRows(copy, step.pszTable);
    LogStatement(copy, step);
  }
  if (copy.FileCount(step.pszTable) <= 0) return true;
  if (nMain < 0) {
    if (!copy.Create(step.dwTableId)) return false;
    if (step.pszLoggedAs != nullptr) DBLOG(DBLOG_INFO, "%s table created.", step.pszLoggedAs);
  }
  SqlValues values = {copy.NewId(), copy.Attach(), copy.ImportId()};
  // Fills the NOT IN (%s) slot with the excluded sub-category ids.
  if (step.bSkipSubCategories) values.emplace_back(copy.Data().strExcludedAppSubCategoryIds);
  copy.Run(step.pszInsert, values);
  LogStatement(copy, step);
  if (step.pszLoggedAs != nullptr)
    DBLOG(DBLOG_INFO, "Values successfully imported in %s.", step.pszLoggedAs);
  return true;
}

Source ChooseSource(PolicyCopy& copy, const char* pszTable) {
  Source source;
  source.strSeparator = ".";
  DWORD dwProbe = 0;
  // Only a missing file table (negative) falls back to main; an empty file table is still read
  // from the file.
  if (IsTableExists(&copy.File(), &dwProbe, pszTable) < 0) {
    source.strSchema = "main";
    return source;
  }
  source.strSchema = copy.Attach();
  source.wPolicyId = copy.ImportId();
  source.bFromFile = true;
  return source;
}

bool LeftAlone(const PolicyCopy& copy, const Source& source) {
  // True only when the source is main and the target is policy 0.
  return !source.bFromFile && copy.NewId() == 0;
}

bool CopyOptionalSettings(PolicyCopy& copy, const Source& source, const SettingsStep& step) {
  // Probes are checked only for a file source; a main source always runs the full statement.
  if (source.bFromFile) {
    if (const Defaulted* pProbe = AbsentProbe(copy, step))
      return CopyDefaulted(copy, step, *pProbe);
  }
  copy.Run(step.pszStatement,
           {copy.NewId(), source.strSchema, source.strSeparator, source.wPolicyId});
  return true;
}

bool CopyOptionalList(PolicyCopy& copy, const Source& source, const ListStep& step,
                      const SqlValues& vtExtra, bool* pbCopied) {
  if (pbCopied != nullptr) *pbCopied = false;
  const int nMain = copy.MainCount(step.pszTable);
  if (nMain > 0) DeleteRows(copy, step.pszTable);
  const int nSource =
      source.bFromFile ? copy.FileCount(step.pszTable) : copy.MainCount(step.pszTable);
  if (nSource <= 0) return true;
  if (nMain < 0 && !copy.Create(step.dwTableId)) return false;
  SqlValues values = {copy.NewId(), source.strSchema, source.strSeparator, source.wPolicyId};
  values.insert(values.end(), vtExtra.begin(), vtExtra.end());
  copy.Run(step.pszInsert, values);
  // Set only after the insert has run, so an absent or empty source reports false.
  if (pbCopied != nullptr) *pbCopied = true;
  return true;
}

}  // namespace polimport
