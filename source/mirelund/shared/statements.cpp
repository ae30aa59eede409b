/*
 * Formats statements through FormatSql and runs them on a connection, keeping the last text
 * formatted in m_strStatement for failure reports. Load, Run, Scalar and LoadFrom each format
 * first and then run, so a throw from either step leaves behind the text that failed.
 */
#include "shared/statements.h"

namespace mirelund_sql {

const std::string& StatementRunner::Format(const char* pszTemplate, const SqlValues& values) {
  // Kept first so that, when FormatSql throws, the raw template remains as the statement.
  m_strStatement = pszTemplate != nullptr ? pszTemplate : "";
  m_strStatement = FormatSql(pszTemplate, values);
  return m_strStatement;
}

CppSQLite3Table StatementRunner::Load(const char* pszTemplate, const SqlValues& values) {
  return LoadFrom(*m_pDB, pszTemplate, values);
}

int StatementRunner::Run(const char* pszTemplate, const SqlValues& values) {
  return m_pDB->runStatement(Format(pszTemplate, values).c_str());
}

int StatementRunner::Scalar(const char* pszTemplate, const SqlValues& values) {
  return m_pDB->runScalar(Format(pszTemplate, values).c_str());
}

CppSQLite3Table StatementRunner::LoadFrom(CppSQLite3DB& db, const char* pszTemplate,
                                          const SqlValues& values) {
  return db.loadTable(Format(pszTemplate, values).c_str());
}

int StatementRunner::RunSecret(const char* pszTemplate, const SqlValues& values,
                               const SqlValues& shown) {
  // Only the shown values reach m_strStatement; the real text is formatted apart and never kept.
  Format(pszTemplate, shown);
  return m_pDB->runStatement(FormatSql(pszTemplate, values).c_str());
}

}  // namespace mirelund_sql
