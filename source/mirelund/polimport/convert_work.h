// One conversion of an older export file (ConvertDBForPolicies): its
// connections, its two statement texts and its steps. The steps throw: a
// CppSQLite3Exception for a failed statement, ConvertStop where the
// conversion refuses to go on. The entry point catches both, so every step
// leaves the working copy's connection and transaction to its scope.
#ifndef MIRELUND_POLIMPORT_CONVERT_WORK_H
#define MIRELUND_POLIMPORT_CONVERT_WORK_H

#include <platform/win32.h>

#include <optional>
#include <string>

#include "polimport/polimport_limits.h"
#include "polsett/frame/frame.h"
#include "shared/sqlformat.h"
#include "wrappers/CppSQLite3.h"

namespace convert_policies {

// Ends a conversion with FALSE. dwCode is what *pdwError receives (without
// one the caller's code stays as it was); pszWhy, when set, is logged at
// the error level by the entry point.
struct ConvertStop {
  std::optional<DWORD> dwCode;
  const char* pszWhy = nullptr;
};

// The statement text of the rebuilds and the renumbering (plain %s, %d and
// %u; no SQL quoting), held to a capacity. A text that does not fit is
// never run cut: Format keeps what fits, as the failure line shows it, and
// throws ConvertStop with code 1.
class StatementText {
 public:
  static constexpr size_t kCapacity = 2000;

  explicit StatementText(size_t cchCapacity = kCapacity) : m_cchCapacity(cchCapacity) {}

  template <typename... Args>
  const char* Format(const char* pszFormat, const Args&... args) {
    m_strText = mirelund_sql::FormatSql(pszFormat, args...);
    if (m_strText.size() >= m_cchCapacity) {
      m_strText.resize(m_cchCapacity - 1);
      Refuse();
    }
    return m_strText.c_str();
  }
  const char* Text() const { return m_strText.c_str(); }

 private:
  [[noreturn]] void Refuse();
  size_t m_cchCapacity;
  std::string m_strText;
};

// The connections of a conversion and the two texts its failure log shows:
// the last statement of the SQL builder (SectionCall, which quotes) and the
// last statement text. Lines are logged under ConvertDBForPolicies' name.
class ConvertWork {
 public:
  ConvertWork(const mirelund_log::Site& site, CppSQLite3DB* pImpDB, CppSQLite3DB* pDB)
      : m_call(site, pImpDB, nullptr), m_pDB(pDB) {}

  // The working copy, with the second copy attached as "tempdb".
  CppSQLite3DB& Imp() { return m_call.Db(); }
  // The caller's "rizuvu.db", only read.
  CppSQLite3DB& Rizuvu() { return *m_pDB; }
  // The SQL builder and logger: statements that quote values, and lines
  // under ConvertDBForPolicies' name.
  polsett::SectionCall& Call() { return m_call; }
  StatementText& Statement() { return m_statement; }
  // Runs the current statement text on the working copy.
  void RunStatement() { Imp().runStatement(m_statement.Text()); }

  // Policy 0's row of a settings table of "rizuvu.db", whose columns give
  // the values of the columns an older layout lacks. No row logs
  // pszNoRow and stops the conversion without a code.
  CppSQLite3Table PreConfigRow(const char* pszTable, const char* pszNoRow);

  // Drops a table of the working copy and makes it again in today's
  // layout (pszTableId names the table id in the failure line), then runs
  // the statement text, which refills it from "tempdb".
  void RebuildTable(const char* pszTable, DWORD dwTableId, const char* pszTableId);
  // Stops the conversion with 1 (logged with table and column) when the
  // rows of those tables (in pszSchema of the working copy), which a step
  // reads one by one into values it writes back, hold a value that would be
  // cut or wrapped on the way: a policy id past 16 bits would move a row
  // onto another policy.
  void CheckRowsRead(polimport::FileTables eTables, const char* pszSchema);
  // Makes the table of that id in the working copy; a failure logs
  // "CreatePolicySettingTable (<pszTableId>) failed." and stops the
  // conversion without passing the creator's code on.
  void CreateTable(DWORD dwTableId, const char* pszTableId);

 private:
  polsett::SectionCall m_call;
  CppSQLite3DB* m_pDB;
  StatementText m_statement;
};

// The steps, in the order the conversion runs them.
void RebuildWebSecSettings(ConvertWork& work);
void RebuildScanSettings(ConvertWork& work);
void RebuildGeneralSettings(ConvertWork& work);
void RebuildWebCategoriesExclusion(ConvertWork& work);
void RemoveLongUpdateUrls(ConvertWork& work);
// 1: the policy names are in blob form; 0: release 5.0's narrow names.
BYTE ReadPolicyNameFormat(ConvertWork& work);
void RewriteScanExclusions(ConvertWork& work);
// Files before "5.3" only; one transaction of its own.
void RenumberAppControl(ConvertWork& work);

}  // namespace convert_policies

#endif
