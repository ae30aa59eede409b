// The copy of one policy's settings from an export file into "rizuvu.db"
// (ImportPolicyByIdEx): the work values of one call and the copy rules its
// steps share. Every rule is one function fed by a step's table row; only
// the steps that match, merge or convert rows have code of their own.
//
// The export file is attached to the "rizuvu.db" connection; "rizuvu.db"'s
// own tables are always named "main.<table>" there, since an unqualified
// name that "rizuvu.db" lacks would resolve to the attached file's table.
#ifndef MIRELUND_POLIMPORT_COPY_H
#define MIRELUND_POLIMPORT_COPY_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "orvaltum/records.h"
#include "shared/statements.h"
#include "wrappers/CppSQLite3.h"

namespace polimport {

// Where an optional section's rows come from (rule O): the file's policy,
// or policy 0 of "rizuvu.db" when the file lacks the section.
struct Source {
  std::string strSchema;     // the attach name, or "main"
  std::string strSeparator;  // "." either way: see the top of this file
  WORD wPolicyId = 0;
  bool bFromFile = false;
};

// The copy's statements are formatted and kept, as the last statement for
// the failure line, by its runner on "rizuvu.db".
class PolicyCopy : public mirelund_sql::StatementRunner {
 public:
  PolicyCopy(CppSQLite3DB* pFile, const std::string& strAttach, CppSQLite3DB* pDB,
             WORD wImportPolicyId, WORD wNewPolicyId, const IMPORT_POL_MYSQL_DATA& data,
             DWORD* pdwError);

  CppSQLite3DB& File() { return *m_pFile; }
  const std::string& Attach() const { return m_strAttach; }
  WORD ImportId() const { return m_wImportId; }
  WORD NewId() const { return m_wNewId; }
  const IMPORT_POL_MYSQL_DATA& Data() const { return m_data; }
  DWORD* Error() { return m_pdwError; }

  // Loads from the export file, the statement kept as any other.
  CppSQLite3Table LoadFile(const char* pszTemplate, const mirelund_sql::SqlValues& values) {
    return LoadFrom(*m_pFile, pszTemplate, values);
  }

  // IsTableExists on the file or on "rizuvu.db" (main's table only).
  int FileCount(const char* pszTable);
  int MainCount(const char* pszTable);
  bool FileHasColumn(const char* pszTable, const char* pszColumn);
  // Policy 0's row of a table of "rizuvu.db" (none: zero rows).
  CppSQLite3Table PolicyZeroRow(const char* pszTable);
  // Creates a per-policy table in "rizuvu.db"; false logged.
  bool Create(DWORD dwTableId);

  // The values of policy 0's row for "%d AS" (and "%lld AS SystemTime").
  static void AddColumns(const CppSQLite3Table& row, const std::vector<const char*>& vtColumns,
                         mirelund_sql::SqlValues& values);

 private:
  CppSQLite3DB* m_pFile;
  std::string m_strAttach;
  WORD m_wImportId;
  WORD m_wNewId;
  const IMPORT_POL_MYSQL_DATA& m_data;
  DWORD* m_pdwError;
};

// --- The copy rules.

// Columns a file older than a probe column lacks: the statement names them
// "%d AS <column>" (SystemTime "%lld AS SystemTime"), filled from policy 0.
struct Defaulted {
  const char* pszProbe;
  const char* pszStatement;
  std::vector<const char*> vtColumns;
};

// A settings table of one row a policy (rules S and D).
struct SettingsStep {
  const char* pszTable;
  const char* pszNotFound;    // rule S: the file's table missing or empty
  const char* pszNoDefaults;  // rule D: policy 0 has no row
  const char* pszStatement;   // every column from the file
  std::vector<Defaulted> vtProbes;  // tried in order; the first absent one wins
};

// A list table (rule L).
struct ListStep {
  const char* pszTable;
  DWORD dwTableId;
  const char* pszInsert;
  bool bSkipSubCategories = false;  // "NOT IN (%s)" of the skipped sub-categories
  // Set: the list's statements, its creation and its import are logged
  // under this name.
  const char* pszLoggedAs = nullptr;
};

// Rule S with rule D: the file's row over the new policy's.
bool CopySettings(PolicyCopy& copy, const SettingsStep& step);
// Rule L from the file.
bool CopyList(PolicyCopy& copy, const ListStep& step);
// Rule O: the section's source, by the file's settings table.
Source ChooseSource(PolicyCopy& copy, const char* pszTable);
// True when the section is to be left as it stands: the target is policy 0
// and so is the source.
bool LeftAlone(const PolicyCopy& copy, const Source& source);
// An optional section's settings row: from policy 0 with pszStatement, or
// from the file with rule D.
bool CopyOptionalSettings(PolicyCopy& copy, const Source& source, const SettingsStep& step);
// Rule L from the section's source ("%s%s<table> where PolicyId=%d" and
// the extra values after them); *pbCopied tells whether the source had
// rows to insert.
bool CopyOptionalList(PolicyCopy& copy, const Source& source, const ListStep& step,
                      const mirelund_sql::SqlValues& vtExtra = {}, bool* pbCopied = nullptr);

// --- The steps with code of their own.

bool CopyInternetSettings(PolicyCopy& copy);
bool CopyGeneralSettings(PolicyCopy& copy);
bool CopyRestrictedSites(PolicyCopy& copy);
bool CopyUpdateUrls(PolicyCopy& copy);
bool CopyFirewall(PolicyCopy& copy);
bool CopyOptionalSections(PolicyCopy& copy);

// After the copy: false (code 1, logged) when a row the copy wrote for the
// new policy holds, in a column declared integer, a value that is neither
// an integer nor NULL; the caller rolls back.
bool CheckCopiedIntegers(PolicyCopy& copy);
// After the copy: false (code 1, logged with table, column and policy)
// when a row the copy wrote for the new policy holds a value that the
// field its reader reads it into cannot take; the caller rolls back.
bool CheckCopiedFields(PolicyCopy& copy);
// Before the copy: false (code 1, logged the same way) when a row of the
// file that the copy reads one by one and writes again (restricted sites,
// Wi-Fi access points, file-activity drives and extension names, DLP
// application statuses) holds a value its field cannot take: read cut, it
// would be written whole as another value that the check after the copy
// cannot tell from the file's.
bool CheckRowsReadByRow(PolicyCopy& copy);

}  // namespace polimport

#endif
