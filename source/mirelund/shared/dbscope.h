// Transactions on SQLite and MySQL that roll back unless they were
// committed (the scoped connections are the core's: internal/dbhandles.h).
#ifndef MIRELUND_DBSCOPE_H
#define MIRELUND_DBSCOPE_H

#include <platform/win32.h>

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
// A deferred transaction, as the web-console users import writes each user.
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
