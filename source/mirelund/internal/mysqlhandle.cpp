// Pooled MySQL handles: every MySQL function of the library brackets its
// work with OpenMySQLDatabase and CloseMySQLDatabase. The open also refills
// an empty MySQL policy or groups table from "rizuvu.db".
#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "internal/dbhandles.h"
#include "msqlpool/msqlpool.h"
#include "shared/textconv.h"
#include "shared/sqlformat.h"

namespace {

// How long an open waits for another client's refill of the same table.
const int kRefillLockTimeoutSeconds = 60;
// Stored names longer than this are cut when they are copied to MySQL.
const size_t kMaxNameUnits = 255;

// A named lock of the MySQL server, held by this connection: it serialises
// the refill of one table between every thread and process that uses the
// server.
class CMySqlNamedLock {
 public:
  CMySqlNamedLock(CppMySqlDB* pHandle, const char* pszName) : m_pHandle(pHandle), m_pszName(pszName) {
    mirelund_sql::SqlText sql;
    m_bHeld = m_pHandle->runScalar(sql.Format("SELECT GET_LOCK(CONCAT(DATABASE(), %Q), %d);",
                                              m_pszName, kRefillLockTimeoutSeconds)) == 1;
  }
  CMySqlNamedLock(const CMySqlNamedLock&) = delete;
  CMySqlNamedLock& operator=(const CMySqlNamedLock&) = delete;
  ~CMySqlNamedLock() {
    if (!m_bHeld) return;
    try {
      mirelund_sql::SqlText sql;
      m_pHandle->runScalar(sql.Format("SELECT RELEASE_LOCK(CONCAT(DATABASE(), %Q));", m_pszName));
    } catch (const std::exception& e) {  // mysqlpp::Exception among them
      // A lost connection releases the lock on the server by itself.
      DBLOG(DBLOG_ERROR, "RELEASE_LOCK failed (%s).", e.what());
    } catch (...) {
      DBLOG(DBLOG_ERROR, "RELEASE_LOCK failed.");
    }
  }
  bool held() const { return m_bHeld; }

 private:
  CppMySqlDB* m_pHandle;
  const char* m_pszName;
  bool m_bHeld = false;
};

// Gives the handle's connection back to the pool when an open fails, on
// every way out of it, an exception included; Keep() leaves the connection
// to the caller once the open has succeeded. A null handle is left alone.
class CConnectionReturn {
 public:
  explicit CConnectionReturn(CppMySqlDB* pHandle) : m_pHandle(pHandle) {}
  CConnectionReturn(const CConnectionReturn&) = delete;
  CConnectionReturn& operator=(const CConnectionReturn&) = delete;
  ~CConnectionReturn() {
    if (m_pHandle == nullptr) return;
    try {
      CloseMySQLDatabase(m_pHandle);
    } catch (...) {
      // Nothing may leave a destructor.
    }
  }
  void Keep() { m_pHandle = nullptr; }

 private:
  CppMySqlDB* m_pHandle;
};

// The line of a failed open that ended in an exception.
void LogOpenException(const char* pszText) {
  char szMessage[4096] = {};
  sqlite3_snprintf(sizeof(szMessage), szMessage, "Exception in creating tables(%s)",
                   pszText != nullptr ? pszText : "");
  DBLOG(DBLOG_ERROR, "%s", szMessage);
}

typedef bool (*RefillFunction)(CppMySqlDB*, DWORD*);

// Refills the MySQL table when it exists and is empty. Emptiness is checked
// again under the server lock and inside the transaction, so two clients
// that both found it empty copy the rows only once.
bool RefillIfEmpty(CppMySqlDB* pHandle, DWORD* pdwError, const char* pszTable,
                   const char* pszLockName, RefillFunction refill,
                   const char* pszFailure) {
  if (TableRowPresence(pHandle, pdwError, pszTable) != 0) return true;
  CMySqlNamedLock lock(pHandle, pszLockName);
  if (!lock.held()) {
    DBLOG(DBLOG_ERROR, "Could not lock the refill of %s.", pszTable);
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  dbscope::CMySqlTransaction transaction(pHandle);
  if (TableRowPresence(pHandle, pdwError, pszTable) == 0 && !refill(pHandle, pdwError)) {
    DBLOG(DBLOG_ERROR, "%s", pszFailure);
    return false;
  }
  transaction.Commit();
  return true;
}

// A stored UTF-16 name (text form), at most 255 code units.
std::u16string DecodeName(const char* pszEncoded) {
  CppSQLite3BlobBuffer blob;
  blob.setEncoded(pszEncoded);
  const unsigned char* pBytes = blob.getBinary();
  const size_t nUnits = std::min(static_cast<size_t>(blob.binaryLength()) / sizeof(WCHAR),
                                 kMaxNameUnits);
  std::u16string wstrName(nUnits, u'\0');
  if (nUnits > 0) std::memcpy(&wstrName[0], pBytes, nUnits * sizeof(WCHAR));
  return wstrName;
}

int32_t IntOrZero(CppSQLite3Table& table, const char* pszField) {
  return table.fieldIsNull(pszField) ? 0 : table.getIntField(pszField);
}

enum class NameField { kConverted, kSkipRow, kFailed };

// The name field of the current row as UTF-8. A name MySQL can't store
// (characters outside the Basic Multilingual Plane) skips the row with a
// log line, as a row without a name is skipped, so that it doesn't keep the
// other rows out. Error 15 when the name does not convert. nId names the
// row in the log lines.
NameField NameFieldAsUTF8(CppSQLite3Table& table, const char* pszField, const char* pszKind,
                          int32_t nId, std::string& strName, DWORD* pdwError) {
  const std::u16string wstrName = DecodeName(table.fieldText(pszField));
  if (!FitsMySqlUtf8(wstrName)) {
    DBLOG(DBLOG_WARN, "Name of %s %d can't be stored in MySQL, so skipping...", pszKind, nId);
    return NameField::kSkipRow;
  }
  if (ConvertWideCharToUTF8(wstrName.c_str(), strName)) return NameField::kConverted;
  DBLOG(DBLOG_ERROR, "ConvertWideCharToUTF8 failed for %s %d.", pszKind, nId);
  *pdwError = ERR_MIRELUND_UTF8;
  return NameField::kFailed;
}

// Inserts one row through the prepared statement; error 1 when it fails.
bool InsertRow(CppMySqlStatement* pStatement, std::vector<BIND_PARAM> vecParams,
               DWORD* pdwError) {
  if (BindAndExecute(pStatement, std::move(vecParams))) return true;
  DBLOG(DBLOG_ERROR, "BindAndExecute Failed.");
  *pdwError = ERR_MIRELUND_INVALID_PARAM;
  return false;
}

// Copies the current SQLite row into the prepared MySQL insert; false (with
// *pdwError set) stops the refill.
typedef bool (*CopyRowFunction)(CppSQLite3Table& table, CppMySqlStatement* pStatement,
                                DWORD* pdwError);

bool CopyPolicyRow(CppSQLite3Table& table, CppMySqlStatement* pStatement, DWORD* pdwError) {
  if (table.fieldIsNull("PolicyName")) return true;
  int32_t nPolicyId = IntOrZero(table, "PolicyId");
  std::string strName;
  const NameField name =
      NameFieldAsUTF8(table, "PolicyName", "policy", nPolicyId, strName, pdwError);
  if (name != NameField::kConverted) return name == NameField::kSkipRow;
  const std::string strGuid = table.getStringField("GUID");
  return InsertRow(pStatement,
                   {{MYSQL_TYPE_LONG, &nPolicyId, 0},
                    {MYSQL_TYPE_STRING, strName.c_str(), 0},
                    {MYSQL_TYPE_STRING, strGuid.c_str(), 0}},
                   pdwError);
}

bool CopyGroupRow(CppSQLite3Table& table, CppMySqlStatement* pStatement, DWORD* pdwError) {
  int32_t nGroupId = IntOrZero(table, "GroupId");
  int32_t nParentId = IntOrZero(table, "ParentGrpId");
  int32_t nPolicyId = IntOrZero(table, "PolicyId");
  DBLOG(DBLOG_INFO, "GroupID:%d.", nGroupId);
  DBLOG(DBLOG_INFO, "Parent GroupID:%d.", nParentId);
  DBLOG(DBLOG_INFO, "PolicyID:%d.", nPolicyId);
  if (table.fieldIsNull("GroupName")) return true;
  std::string strName;
  const NameField name = NameFieldAsUTF8(table, "GroupName", "group", nGroupId, strName, pdwError);
  if (name != NameField::kConverted) return name == NameField::kSkipRow;
  std::u16string wstrName;
  ConvertUTF8ToWString(strName, wstrName);
  DBLOGW(DBLOG_INFO, u"Group Name: %s", wstrName.c_str());
  const std::string strGuid = table.getStringField("GroupGUID");
  return InsertRow(pStatement,
                   {{MYSQL_TYPE_LONG, &nGroupId, 0},
                    {MYSQL_TYPE_LONG, &nParentId, 0},
                    {MYSQL_TYPE_LONG, &nPolicyId, 0},
                    {MYSQL_TYPE_STRING, strName.c_str(), 0},
                    {MYSQL_TYPE_STRING, strGuid.c_str(), 0}},
                   pdwError);
}

// The frame both refills share: the MySQL table is emptied, then every row
// that pszSelect reads from "rizuvu.db" goes through copyRow into pszInsert.
bool RefillFromRizuvu(CppMySqlDB* pHandle, DWORD* pdwError, const char* pszSelect,
                      const char* pszDelete, const char* pszInsert, CopyRowFunction copyRow) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {},
                         exportentry::kOpening.Entry(exportentry::kNoEntry)))
    return false;
  dbscope::CSqliteFile rizuvu;
  if (!rizuvu.Open(DB_TYPE_RIZUVU, pdwError)) {
    DBLOG(DBLOG_ERROR, "openDatabase failed.");
    return false;
  }
  try {
    CppSQLite3Table table = rizuvu.get()->loadTable(pszSelect);
    pHandle->runStatement(pszDelete);
    CppMySqlStatement statement(*pHandle);
    if (!PrepateStatement(&statement, pszInsert)) {
      DBLOG(DBLOG_ERROR, "PrepateStatement Failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    for (int i = 0; i < table.numRows(); ++i) {
      table.setRow(i);
      if (!copyRow(table, &statement, pdwError)) return false;
    }
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "(Error => %s).", e.message());
    *pdwError = ERR_MIRELUND_INSERT;
    return false;
  } catch (mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "(Error => %s).", e.what());
    *pdwError = ERR_MIRELUND_INSERT;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace

bool ThreadSafeConnectToMySQLDB(CppMySqlDB* pHandle, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pHandle},
                         exportentry::kOpening.Entry(exportentry::kNoEntry)
                             .NullError("NULL == pdwError, so returning FALSE")
                             .Missing("Invalid parameter.")))
    return false;
  if (g_pMySQLConPool.load() == nullptr) g_pMySQLConPool.store(MySqlPoolInstance());
  CMySQLConnectionPool* pPool = g_pMySQLConPool.load();
  if (pPool == nullptr) {
    DBLOG(DBLOG_ERROR, "CMySQLConnectionPool::GetInstance() failed....");
    return false;
  }
  if (pHandle->connection() != nullptr) {
    *pdwError = ERR_MIRELUND_SUCCESS;
    return true;
  }
  mysqlpp::Connection* pConnection = nullptr;
  if (!GrabPooledConnection(pPool, &pConnection)) {
    DBLOG(DBLOG_ERROR, "CMySQLConnectionPool::GrabObj() failed....");
    return false;
  }
  pHandle->setConnection(pConnection);
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

bool OpenMySQLDatabase(CppMySqlDB* pHandle, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {},
                         exportentry::kOpening.Entry(DBLOG_INFO, "Called...")
                             .NullError("NULL == pdwError")
                             .Preset()))
    return false;
  CConnectionReturn giveBack(pHandle);
  try {
    if (!ThreadSafeConnectToMySQLDB(pHandle, pdwError)) {
      DBLOG(DBLOG_ERROR, "ThreadSafeConnectToMySQLDB failed. Error (%lu)",
            static_cast<unsigned long>(*pdwError));
      return false;
    }
    if (!RefillIfEmpty(pHandle, pdwError, "policy", ".refill_policy",
                       InsertPoliciesMetaDataToMySQL, "InsertPoliciesMetaDataToMySQL failed.") ||
        !RefillIfEmpty(pHandle, pdwError, "groups", ".refill_groups", InsertGroupsToMySQL,
                       "InsertGroupsToMySQL failed.")) {
      return false;
    }
    // A table check reads a failed count as a missing table: a connection
    // that failed it in the client library is no connection to hand out.
    if (pHandle->broken()) {
      LogOpenException("the connection is out of step with the server");
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
  } catch (const CppSQLite3Exception& e) {
    LogOpenException(e.message());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  } catch (const std::exception& e) {  // mysqlpp::Exception, a failed allocation...
    LogOpenException(e.what());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  } catch (...) {
    LogOpenException("unknown");
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  giveBack.Keep();
  DBLOG(DBLOG_INFO, "Success.");
  return true;
}

bool CloseMySQLDatabase(CppMySqlDB* pHandle) {
  CMySQLConnectionPool* pPool = g_pMySQLConPool.load();
  if (pPool == nullptr || pHandle == nullptr) {
    DBLOG(DBLOG_ERROR, "Invalid parameter...");
    return false;
  }
  // A handle with its own connection is not the pool's to take back.
  if (pHandle->ownsConnection()) return true;
  mysqlpp::Connection* pConnection = pHandle->connection();
  if (pConnection == nullptr) return true;
  const bool bBroken = pHandle->broken();
  // Once given back, the connection may be handed to another thread at
  // once; the handle must not reach it any more.
  pHandle->setConnection(nullptr);
  // The next caller would read what this call left unread: the connection
  // is closed instead, and the next grab opens a new one.
  if (bBroken) {
    DBLOG(DBLOG_WARN, "The connection ended a call in a client error, so closing it.");
    return DiscardPooledConnection(pPool, pConnection);
  }
  if (!ReleasePooledConnection(pPool, pConnection)) {
    DBLOG(DBLOG_ERROR, "CMySQLConnectionPool::ReleaseObj() failed....");
    return false;
  }
  return true;
}

bool InsertPoliciesMetaDataToMySQL(CppMySqlDB* pHandle, DWORD* pdwError) {
  return RefillFromRizuvu(pHandle, pdwError, "select * from policy;", "delete from policy;",
                          "insert into policy values(?,?,?)", CopyPolicyRow);
}

bool InsertGroupsToMySQL(CppMySqlDB* pHandle, DWORD* pdwError) {
  return RefillFromRizuvu(pHandle, pdwError, "select * from groups order by GroupId;",
                          "delete from groups;", "insert into groups values(?,?,?,?,?)",
                          CopyGroupRow);
}
