// The MySQL connection handle: runs SQL texts with their backslashes doubled
// while the server's SQL mode reads backslashes as escapes, drains every
// extra result set so the connection stays usable, and marks itself broken
// when a text's handling may have left the connection out of step.
#include "wrappers/CppMySql.h"

#include <errmsg.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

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

// The client library follows the server's SQL mode from its answers and
// escapes for it: a backslash comes back doubled unless the mode has
// NO_BACKSLASH_ESCAPES, where a backslash is a plain character.
bool BackslashesEscape(MYSQL* pMysql) {
  char szEscaped[3] = {};
  return mysql_real_escape_string(pMysql, szEscaped, "\\", 1) == 2;
}

bool IsClientFailure(unsigned int uErrno) {
  if (uErrno == 0 || (uErrno >= CR_MIN_ERROR && uErrno <= CR_MAX_ERROR)) return true;
#ifdef CER_MIN_ERROR
  if (uErrno >= CER_MIN_ERROR && uErrno <= CER_MAX_ERROR) return true;
#endif
  return false;
}

mysqlpp::Connection* CppMySqlDB::checkedConnection() const {
  if (m_pConnection == nullptr) throw CppMySqlException("Database connection destroyed.");
  if (!m_pConnection->connected())
    throw CppMySqlException("Database connection was disconnected.");
  if (m_bBroken) throw CppMySqlException("Database connection is out of step with the server.");
  return m_pConnection;
}

namespace {

// A refusal of the server or the client library, thrown as MySQL++ throws
// the failures of its queries.
[[noreturn]] void ThrowQueryError(MYSQL* pMysql) {
  throw mysqlpp::BadQuery(mysql_error(pMysql), static_cast<int>(mysql_errno(pMysql)));
}

// The result set of the statement that ran last; null when it returns none.
// A connection lost while the rows arrive forgets the statement's fields,
// so only the error code tells that failure from a statement without rows.
MYSQL_RES* StoreResult(MYSQL* pMysql) {
  MYSQL_RES* pResult = mysql_store_result(pMysql);
  if (pResult == nullptr && (mysql_field_count(pMysql) != 0 || mysql_errno(pMysql) != 0))
    ThrowQueryError(pMysql);
  return pResult;
}

// Fetches and throws away the result sets of the further statements of a
// text, so the connection is ready for the next one.
void DrainResults(MYSQL* pMysql) {
  while (mysql_more_results(pMysql)) {
    const int nNext = mysql_next_result(pMysql);
    if (nNext > 0) ThrowQueryError(pMysql);
    if (nNext < 0) return;
    mysql_free_result(StoreResult(pMysql));
  }
}

// The results of a text that was sent, read to the end on every way out of
// its handling: when an exception (a failed allocation among them) leaves
// before they were all read, the connection would refuse every later
// statement as out of sync. What is read here is only discarded; an error
// of a later statement ends the reading, which leaves the connection ready.
class CPendingResults {
 public:
  explicit CPendingResults(MYSQL* pMysql) : m_pMysql(pMysql) {}
  CPendingResults(const CPendingResults&) = delete;
  CPendingResults& operator=(const CPendingResults&) = delete;
  // Does nothing once every result was read: the connection is ready then.
  ~CPendingResults() {
    do {
      if (m_pMysql->status == MYSQL_STATUS_GET_RESULT)
        mysql_free_result(mysql_store_result(m_pMysql));
    } while (mysql_more_results(m_pMysql) && mysql_next_result(m_pMysql) == 0);
  }

 private:
  MYSQL* m_pMysql;
};

// Whether a text's results could not all be read: the connection is out
// of step with the server then.
bool LeftUnread(MYSQL* pMysql) {
  return pMysql->status != MYSQL_STATUS_READY || mysql_more_results(pMysql);
}

}  // namespace

void CppMySqlDB::send(MYSQL* pMysql, const char* pszSql) {
  // Under NO_BACKSLASH_ESCAPES the statement's literals are standard SQL as
  // they are.
  const char* pszText = pszSql != nullptr ? pszSql : "";
  std::string strEscaped;
  if (BackslashesEscape(pMysql)) {
    strEscaped = EscapeBackslashes(pszText);
    pszText = strEscaped.c_str();
  }
  if (mysql_real_query(pMysql, pszText, std::strlen(pszText)) != 0) ThrowQueryError(pMysql);
}

template <typename Read>
auto CppMySqlDB::exchange(const char* pszSql, Read read) -> decltype(read(nullptr)) {
  MYSQL* pMysql = GetMysqlPtr(checkedConnection());
  try {
    send(pMysql, pszSql);
    CPendingResults pending(pMysql);
    return read(pMysql);
  } catch (const mysqlpp::BadQuery& e) {  // a call of the client library failed
    if (IsClientFailure(static_cast<unsigned int>(e.errnum())) || LeftUnread(pMysql))
      m_bBroken = true;
    throw;
  } catch (...) {
    // What the pending results' reading met, if it failed.
    const unsigned int uErrno = mysql_errno(pMysql);
    if (LeftUnread(pMysql) || (uErrno != 0 && IsClientFailure(uErrno))) m_bBroken = true;
    throw;
  }
}

// The rows stay in the client library's buffer; the table reads them there.
CppMySqlTable CppMySqlDB::runQuery(const char* pszSql) {
  return exchange(pszSql, [](MYSQL* pMysql) {
    MySqlResultPtr result(StoreResult(pMysql));
    DrainResults(pMysql);
    CppMySqlTable table;
    table.assignResult(std::move(result));
    return table;
  });
}

// The scalar and statement forms refuse a missing or closed connection as
// runQuery does: a "commit;" that reached no server must not read as done.
int CppMySqlDB::runScalar(const char* pszSql) {
  return exchange(pszSql, [](MYSQL* pMysql) {
    MySqlResultPtr result(StoreResult(pMysql));
    DrainResults(pMysql);
    if (!result || mysql_num_fields(result.get()) == 0) return 0;
    MYSQL_ROW row = mysql_fetch_row(result.get());
    if (row == nullptr || row[0] == nullptr || row[0][0] == '\0') return 0;
    return static_cast<int>(std::strtol(row[0], nullptr, 10));
  });
}

int CppMySqlDB::runStatement(const char* pszSql) {
  return exchange(pszSql, [](MYSQL* pMysql) {
    const int nAffected = static_cast<int>(mysql_affected_rows(pMysql));
    mysql_free_result(StoreResult(pMysql));
    DrainResults(pMysql);
    return nAffected;
  });
}
