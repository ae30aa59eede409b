// Scoped objects of the database core: a private connection to one of the
// two SQLite files, and transactions on SQLite and MySQL that roll back
// unless they were committed.
#ifndef MIRELUND_DBSCOPE_H
#define MIRELUND_DBSCOPE_H

#include <platform/win32.h>

#include "wrappers/CppMySql.h"
#include "wrappers/CppSQLite3.h"

namespace dbscope {

// A connection of its own to "rizuvu.db" or "hestoril.db" (OpenDatabase
// with DB_TYPE_RIZUVU or DB_TYPE_ADMIN_SETTINGS), closed with the scope.
class CSqliteFile {
 public:
  CSqliteFile() = default;
  CSqliteFile(const CSqliteFile&) = delete;
  CSqliteFile& operator=(const CSqliteFile&) = delete;
  ~CSqliteFile();

  // On failure pdwError holds OpenDatabase's code.
  bool Open(int nType, DWORD* pdwError);
  // Closes before the scope ends, so that later work on the same file does
  // not meet this connection's locks (the scope's end then does nothing).
  void Close();
  CppSQLite3DB* get() { return &m_db; }

 private:
  CppSQLite3DB m_db;
  bool m_bOpen = false;
};

// A pooled MySQL connection (OpenMySQLDatabase), given back to the pool
// (CloseMySQLDatabase) when the scope ends or at Release.
class CMySqlHandle {
 public:
  CMySqlHandle() = default;
  CMySqlHandle(const CMySqlHandle&) = delete;
  CMySqlHandle& operator=(const CMySqlHandle&) = delete;
  ~CMySqlHandle();

  // On failure the open has already given the connection back and
  // pdwError holds its code.
  bool Open(DWORD* pdwError);
  // Gives the connection back before the scope ends, so that later work in
  // the same call can take one of its own from the pool.
  void Release();
  CppMySqlDB* get() { return &m_db; }

 private:
  CppMySqlDB m_db;
  bool m_bOpen = false;
};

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
