#include "shared/dbscope.h"

#include <exception>

#include "shared/dblog.h"

namespace dbscope {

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

CSqliteReadScope::CSqliteReadScope(CppSQLite3DB* pDB)
    : m_pDB(pDB), m_guard(pDB->callLock()), m_pOuter(Current()) {
  Current() = this;
  if (!m_pDB->inTransaction()) BeginRead();
}

CSqliteReadScope::~CSqliteReadScope() {
  Current() = m_pOuter;
  if (EndRead()) return;
  try {
    m_pDB->runStatement(kDeferredTransaction.pszRollback);
  } catch (...) {
    // Closing the file ends the transaction as well.
  }
}

CSqliteReadScope*& CSqliteReadScope::Current() {
  static thread_local CSqliteReadScope* pCurrent = nullptr;
  return pCurrent;
}

CSqliteReadScope* CSqliteReadScope::Holding(CppSQLite3DB* pDB) {
  for (CSqliteReadScope* pScope = Current(); pScope != nullptr; pScope = pScope->m_pOuter)
    if (pScope->m_pDB == pDB && pScope->m_bBegun) return pScope;
  return nullptr;
}

bool CSqliteReadScope::EndRead() {
  if (!m_bBegun) return true;
  try {
    m_pDB->runStatement(kDeferredTransaction.pszCommit);
    m_bBegun = false;
    return true;
  } catch (...) {
    return false;
  }
}

void CSqliteReadScope::BeginRead() {
  try {
    m_pDB->runStatement(kDeferredTransaction.pszBegin);
    m_bBegun = true;
  } catch (...) {
    // Not open, or SQLite refused: the reads run one statement at a time.
  }
}

CSqliteReaderWrite::PausedRead::PausedRead(CppSQLite3DB* pDB)
    : pScope(CSqliteReadScope::Holding(pDB)) {
  if (pScope != nullptr && !pScope->EndRead()) pScope = nullptr;
}

CSqliteReaderWrite::PausedRead::~PausedRead() {
  if (pScope != nullptr) pScope->BeginRead();
}

CSqliteReaderWrite::CSqliteReaderWrite(CppSQLite3DB* pDB) : m_pause(pDB) {
  if (m_pause.pScope != nullptr) m_transaction.emplace(pDB);
}

void CSqliteReaderWrite::Commit() {
  if (m_transaction) m_transaction->Commit();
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
