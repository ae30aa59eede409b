#include "shared/dbscope.h"

#include <exception>

#include "shared/dblog.h"
#include "internal/internal.h"

namespace dbscope {

CSqliteFile::~CSqliteFile() {
  if (m_bOpen) CloseDatabase(&m_db);
}

bool CSqliteFile::Open(int nType, DWORD* pdwError) {
  m_bOpen = OpenDatabase(&m_db, nType, pdwError);
  return m_bOpen;
}

void CSqliteFile::Close() {
  if (!m_bOpen) return;
  m_bOpen = false;
  CloseDatabase(&m_db);
}

CMySqlHandle::~CMySqlHandle() { Release(); }

namespace {

// The connection whose read transaction this thread's CSqliteReadScope
// began, while it lasts.
thread_local CppSQLite3DB* t_pReadScopeDb = nullptr;

// Ends this thread's read transaction for a while and begins it again: the
// MySQL open may fill the server's tables from "rizuvu.db" and make them
// first on a connection of its own, which must not wait for the lock this
// thread holds.
class PausedReadScope {
 public:
  PausedReadScope() {
    if (t_pReadScopeDb == nullptr || !t_pReadScopeDb->inTransaction()) return;
    try {
      t_pReadScopeDb->runStatement("COMMIT TRANSACTION;");
      m_pDB = t_pReadScopeDb;
    } catch (...) {
    }
  }
  PausedReadScope(const PausedReadScope&) = delete;
  PausedReadScope& operator=(const PausedReadScope&) = delete;
  ~PausedReadScope() {
    if (m_pDB == nullptr) return;
    try {
      m_pDB->runStatement("BEGIN TRANSACTION;");
    } catch (...) {
      // The rest of the read takes the lock a statement at a time.
    }
  }

 private:
  CppSQLite3DB* m_pDB = nullptr;
};

}  // namespace

bool CMySqlHandle::Open(DWORD* pdwError) {
  PausedReadScope paused;
  m_bOpen = OpenMySQLDatabase(&m_db, pdwError);
  return m_bOpen;
}

void CMySqlHandle::Release() {
  if (!m_bOpen) return;
  m_bOpen = false;
  CloseMySQLDatabase(&m_db);
}

CSqliteTransaction::CSqliteTransaction(CppSQLite3DB* pDB, const SqliteTransactionTexts& texts)
    : m_pDB(pDB), m_texts(texts) {
  m_pDB->runStatement(m_texts.pszBegin);
}

CSqliteTransaction::~CSqliteTransaction() {
  if (m_bDone) return;
  // Nothing may leave a destructor: it may run while another exception
  // unwinds the stack.
  try {
    m_pDB->runStatement(m_texts.pszRollback);
  } catch (CppSQLite3Exception& e) {
    // Closing the file rolls the transaction back as well.
    DBLOG(DBLOG_ERROR, "ROLLBACK failed. (Err = %s)", e.message());
  } catch (...) {
    DBLOG(DBLOG_ERROR, "ROLLBACK failed.");
  }
}

void CSqliteTransaction::Commit() {
  m_pDB->runStatement(m_texts.pszCommit);
  m_bDone = true;
}

CSqliteReadScope::CSqliteReadScope(CppSQLite3DB* pDB) : m_pDB(pDB) {
  if (m_pDB->inTransaction() || t_pReadScopeDb != nullptr) return;
  try {
    m_pDB->runStatement("BEGIN TRANSACTION;");
    m_bBegun = true;
    t_pReadScopeDb = m_pDB;
  } catch (...) {
    // Without the transaction every statement takes the lock itself.
  }
}

CSqliteReadScope::~CSqliteReadScope() {
  if (!m_bBegun) return;
  t_pReadScopeDb = nullptr;
  if (!m_pDB->inTransaction()) return;  // a pause could not begin it again
  try {
    m_pDB->runStatement("COMMIT TRANSACTION;");
    return;
  } catch (...) {
  }
  try {
    m_pDB->runStatement("ROLLBACK;");
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "ROLLBACK failed. (Err = %s)", e.message());
  } catch (...) {
    DBLOG(DBLOG_ERROR, "ROLLBACK failed.");
  }
}

CMySqlTransaction::CMySqlTransaction(CppMySqlDB* pHandle) : m_pHandle(pHandle) {
  m_pHandle->runStatement("start transaction;");
}

CMySqlTransaction::~CMySqlTransaction() {
  if (m_bDone) return;
  try {
    m_pHandle->runStatement("rollback; ");
  } catch (const std::exception& e) {  // mysqlpp::Exception among them
    // A connection that is gone has rolled the transaction back itself.
    DBLOG(DBLOG_ERROR, "rollback failed (%s).", e.what());
  } catch (...) {
    DBLOG(DBLOG_ERROR, "rollback failed.");
  }
}

void CMySqlTransaction::Commit() {
  m_pHandle->runStatement("commit;");
  m_bDone = true;
}

}  // namespace dbscope
