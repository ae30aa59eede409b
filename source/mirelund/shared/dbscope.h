// Transactions on SQLite and MySQL that roll back unless they were
// committed (the scoped connections are the core's: internal/dbhandles.h).
#ifndef MIRELUND_DBSCOPE_H
#define MIRELUND_DBSCOPE_H

#include <platform/win32.h>

#include <mutex>
#include <optional>

#include "wrappers/CppMySql.h"
#include "wrappers/CppSQLite3.h"

namespace dbscope {

// The statements of one kind of SQLite transaction.
struct SqliteTransactionTexts {
  const char* pszBegin;
  const char* pszCommit;
  const char* pszRollback;
};

// Every transaction that may write: the write lock from the start, so that
// another connection's write is waited for (the busy time-out). A deferred
// transaction that has read cannot wait for it: SQLite refuses its first
// write at once (SQLITE_BUSY) while another connection holds the lock.
constexpr SqliteTransactionTexts kImmediateTransaction = {
    "BEGIN IMMEDIATE TRANSACTION;", "COMMIT TRANSACTION;", "ROLLBACK;"};
// Reads only (CSqliteReadScope).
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
// the file's read lock meanwhile. A write inside the scope goes through
// CSqliteReaderWrite.
class CSqliteReadScope {
 public:
  explicit CSqliteReadScope(CppSQLite3DB* pDB);
  CSqliteReadScope(const CSqliteReadScope&) = delete;
  CSqliteReadScope& operator=(const CSqliteReadScope&) = delete;
  ~CSqliteReadScope();

 private:
  friend class CSqliteReaderWrite;
  // The scope of this thread whose read transaction is open on pDB, or null.
  static CSqliteReadScope* Holding(CppSQLite3DB* pDB);
  static CSqliteReadScope*& Current();
  // Commits the read transaction (false when it could not be ended), and
  // begins it (again); a begin that fails leaves the reads without one.
  bool EndRead();
  void BeginRead();

  CppSQLite3DB* m_pDB;
  std::lock_guard<std::recursive_mutex> m_guard;
  CSqliteReadScope* m_pOuter;
  bool m_bBegun = false;
};

// A write a reader makes (a missing table created for the read) on a
// connection that may be in this thread's read scope. Such a write would
// turn the scope's read transaction into a write transaction, which SQLite
// refuses at once while another connection holds the write lock. So the
// read transaction is ended first, the write runs in an immediate
// transaction of its own (committed by Commit, else rolled back), and the
// read transaction begins again after it: the reads after the write see the
// file as it is then. On a connection without such a scope (a writer's own
// transaction, or none) it does nothing, and the write belongs to the
// caller's transaction.
class CSqliteReaderWrite {
 public:
  explicit CSqliteReaderWrite(CppSQLite3DB* pDB);
  CSqliteReaderWrite(const CSqliteReaderWrite&) = delete;
  CSqliteReaderWrite& operator=(const CSqliteReaderWrite&) = delete;
  void Commit();

 private:
  // Resumes the paused read transaction when the write has ended.
  struct PausedRead {
    explicit PausedRead(CppSQLite3DB* pDB);
    PausedRead(const PausedRead&) = delete;
    PausedRead& operator=(const PausedRead&) = delete;
    ~PausedRead();
    CSqliteReadScope* pScope = nullptr;
  };

  PausedRead m_pause;  // declared first: it ends after the transaction
  std::optional<CSqliteTransaction> m_transaction;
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
