// Transactions on SQLite and MySQL that roll back unless they were
// committed (the scoped connections are the core's: internal/dbhandles.h).
#ifndef MIRELUND_DBSCOPE_H
#define MIRELUND_DBSCOPE_H

#include <platform/win32.h>

#include <mutex>

#include "wrappers/CppMySql.h"
#include "wrappers/CppSQLite3.h"

namespace dbscope {

// The statements of one kind of SQLite transaction.
struct SqliteTransactionTexts {
  const char* pszBegin;
  const char* pszCommit;
  const char* pszRollback;
};

// The settings writers and the imports: a write lock from the start.
constexpr SqliteTransactionTexts kImmediateTransaction = {
    "BEGIN IMMEDIATE TRANSACTION;", "COMMIT TRANSACTION;", "ROLLBACK;"};
// A deferred transaction, for runs of reads (CSqliteReadScope).
constexpr SqliteTransactionTexts kDeferredTransaction = {"BEGIN TRANSACTION;",
                                                         "COMMIT TRANSACTION;", "ROLLBACK;"};

// The transaction's begin statement until Commit (its commit statement);
// its rollback statement when the scope ends first, also through an
// exception.
class CSqliteTransaction {
 public:
  explicit CSqliteTransaction(CppSQLite3DB* pDB,
                              const SqliteTransactionTexts& texts = kImmediateTransaction);
  CSqliteTransaction(const CSqliteTransaction&) = delete;
  CSqliteTransaction& operator=(const CSqliteTransaction&) = delete;
  ~CSqliteTransaction();
  void Commit();

 private:
  CppSQLite3DB* m_pDB;
  SqliteTransactionTexts m_texts;
  bool m_bDone = false;
};

// A run of reads on one connection as one read transaction: SQLite takes
// its file lock once instead of once a statement, and every read sees the
// same state of the file. The connection's call lock is held for the
// scope's length, so no other thread's statement (a write above all) lands
// inside the transaction. The transaction is deferred ("BEGIN
// TRANSACTION;") and committed when the scope ends. A connection already
// in a transaction, closed, or whose begin fails reads as it would without
// the scope; the scope logs nothing and throws nothing.
//
// Only for reads that stay on this connection: a read that waits for
// another connection or thread while in the scope holds both the lock and
// the file's read lock meanwhile.
class CSqliteReadScope {
 public:
  explicit CSqliteReadScope(CppSQLite3DB* pDB);
  CSqliteReadScope(const CSqliteReadScope&) = delete;
  CSqliteReadScope& operator=(const CSqliteReadScope&) = delete;
  ~CSqliteReadScope();

 private:
  CppSQLite3DB* m_pDB;
  std::lock_guard<std::recursive_mutex> m_guard;
  bool m_bBegun = false;
};

// "start transaction;" until Commit ("commit;"); "rollback; " when the
// scope ends first, also through an exception.
class CMySqlTransaction {
 public:
  explicit CMySqlTransaction(CppMySqlDB* pHandle);
  CMySqlTransaction(const CMySqlTransaction&) = delete;
  CMySqlTransaction& operator=(const CMySqlTransaction&) = delete;
  ~CMySqlTransaction();
  void Commit();

 private:
  CppMySqlDB* m_pHandle;
  bool m_bDone = false;
};

}  // namespace dbscope

#endif
