// A SQLite connection with the statement formatted for it last, which a
// failure line shows. Every statement is formatted by FormatSql; the text
// kept is the one that failed when the connection throws.
#ifndef MIRELUND_SHARED_STATEMENTS_H
#define MIRELUND_SHARED_STATEMENTS_H

#include <mutex>
#include <string>

#include "shared/sqlformat.h"
#include "wrappers/CppSQLite3.h"

namespace mirelund_sql {

class StatementRunner {
 public:
  explicit StatementRunner(CppSQLite3DB* pDB) : m_pDB(pDB) {}
  StatementRunner(const StatementRunner&) = delete;
  StatementRunner& operator=(const StatementRunner&) = delete;

  CppSQLite3DB& Db() { return *m_pDB; }

  // Formats without running; the template itself is kept should the
  // formatting fail.
  const std::string& Format(const char* pszTemplate, const SqlValues& values);
  // Each of these formats its statement, then runs it on the connection.
  CppSQLite3Table Load(const char* pszTemplate, const SqlValues& values);
  // Calls each(row) for every row of the statement, stepping through them
  // instead of copying them (a long list read once needs no block of its
  // whole result), under the connection's call lock as a loaded statement
  // runs.
  template <typename Each>
  void ForEachRow(const char* pszTemplate, const SqlValues& values, Each&& each) {
    std::lock_guard<std::recursive_mutex> guard(m_pDB->callLock());
    for (CppSQLite3Query rows = m_pDB->runQuery(Format(pszTemplate, values).c_str());
         !rows.atEnd(); rows.nextRow())
      each(static_cast<const CppSQLite3Query&>(rows));
  }
  int Run(const char* pszTemplate, const SqlValues& values);
  int Scalar(const char* pszTemplate, const SqlValues& values);
  // Loads from another connection (an attached or second file), keeping the
  // statement all the same.
  CppSQLite3Table LoadFrom(CppSQLite3DB& db, const char* pszTemplate, const SqlValues& values);
  // Runs a statement that carries a secret: the statement kept is the one
  // formatted with the shown values in its place.
  int RunSecret(const char* pszTemplate, const SqlValues& values, const SqlValues& shown);

  const std::string& Statement() const { return m_strStatement; }

 private:
  CppSQLite3DB* m_pDB;
  std::string m_strStatement;
};

}  // namespace mirelund_sql

#endif
