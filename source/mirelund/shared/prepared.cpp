#include "shared/prepared.h"

#include "shared/dblog.h"

// Prepares pszSql once and only logs a failure; each Execute binds its parameters to this
// statement and runs it.
CMySqlPrepared::CMySqlPrepared(CppMySqlDB* pHandle, const char* pszSql)
    : m_statement(*pHandle) {
  if (!PrepateStatement(&m_statement, pszSql)) {
    DBLOG(DBLOG_ERROR, "PrepateStatement failed: %s", pszSql);
  }
}

bool CMySqlPrepared::Execute(const std::vector<BIND_PARAM>& vecParams) {
  return BindAndExecute(&m_statement, vecParams);
}
