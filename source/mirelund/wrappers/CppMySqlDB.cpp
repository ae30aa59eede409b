// The MySQL connection handle: runs SQL texts with their backslashes doubled
// and drains every extra result set so the connection stays usable.
#include "wrappers/CppMySql.h"

CppMySqlDB::~CppMySqlDB() {
  if (!m_bOwnsConnection || m_pConnection == nullptr) return;
  try {
    if (m_pConnection->connected()) m_pConnection->disconnect();
  } catch (...) {
    // A destructor must not throw; the connection goes away all the same.
  }
  delete m_pConnection;
  m_pConnection = nullptr;
}

bool CppMySqlDB::connect(const char* pszDatabase, const char* pszServer, const char* pszUser,
                         const char* pszPassword, unsigned int uPort) {
  if (m_pConnection == nullptr) {
    m_pConnection = new mysqlpp::Connection(true);
    m_bOwnsConnection = true;
  }
  m_pConnection->set_option(new mysqlpp::MultiStatementsOption(true));
  m_pConnection->set_option(new mysqlpp::SetCharsetNameOption("utf8"));
  const MYSQL_TIMEOUTS timeouts = MySqlTimeouts();
  m_pConnection->set_option(new mysqlpp::ConnectTimeoutOption(timeouts.uConnectSeconds));
  m_pConnection->set_option(new mysqlpp::ReadTimeoutOption(timeouts.uReadSeconds));
  m_pConnection->set_option(new mysqlpp::WriteTimeoutOption(timeouts.uWriteSeconds));
  return m_pConnection->connect(pszDatabase, pszServer, pszUser, pszPassword, uPort);
}

std::string EscapeBackslashes(const char* pszText) {
  std::string strOut;
  if (pszText == nullptr) return strOut;
  for (const char* p = pszText; *p != '\0'; ++p) {
    strOut.push_back(*p);
    if (*p == '\\') strOut.push_back('\\');
  }
  return strOut;
}

mysqlpp::Connection* CppMySqlDB::checkedConnection() const {
  if (m_pConnection == nullptr) throw CppMySqlException("Database connection destroyed.");
  if (!m_pConnection->connected())
    throw CppMySqlException("Database connection was disconnected.");
  return m_pConnection;
}

void CppMySqlDB::drainResults(mysqlpp::Query& query) {
  while (query.more_results()) query.store_next();
}

CppMySqlTable CppMySqlDB::runQuery(const char* pszSql) {
  mysqlpp::Query query = checkedConnection()->query();
  const std::string strSql = EscapeBackslashes(pszSql);
  CppMySqlTable table;
  table.assignResult(query.store(strSql.data(), strSql.size()));
  drainResults(query);
  return table;
}

// The scalar and statement forms refuse a missing or closed connection as
// runQuery does: a "commit;" that reached no server must not read as done.
int CppMySqlDB::runScalar(const char* pszSql) {
  mysqlpp::Query query = checkedConnection()->query();
  const std::string strSql = EscapeBackslashes(pszSql);
  mysqlpp::StoreQueryResult result = query.store(strSql.data(), strSql.size());
  drainResults(query);
  if (!result || result.num_rows() == 0 || result[0].size() == 0) return 0;
  const mysqlpp::String& value = result[0][0];
  if (value.is_null() || value.length() == 0) return 0;
  return static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
}

int CppMySqlDB::runStatement(const char* pszSql) {
  mysqlpp::Query query = checkedConnection()->query();
  const std::string strSql = EscapeBackslashes(pszSql);
  mysqlpp::SimpleResult result = query.execute(strSql.data(), strSql.size());
  drainResults(query);
  return static_cast<int>(result.rows());
}
