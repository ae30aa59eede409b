// Pieces the update-manager and group-administrator code shares: a pooled
// MySQL handle and a MySQL transaction that end with their scope, a SQLite
// transaction likewise, and the copies from result rows into the records.
#ifndef MIRELUND_ORVALTUM_UTIL_H
#define MIRELUND_ORVALTUM_UTIL_H

#include <platform/win32.h>

#include <cstdint>
#include <string>

#include "CppMySql.h"
#include "CppSQLite3.h"
#include "dblog.h"

namespace orvaltum {

// A pooled MySQL connection for one call; given back when the scope ends
// (also on the exception paths).
class CPooledHandle {
 public:
  CPooledHandle() = default;
  CPooledHandle(const CPooledHandle&) = delete;
  CPooledHandle& operator=(const CPooledHandle&) = delete;
  ~CPooledHandle() { Release(); }

  // Logs "OpenMySQLDatabase failed." on failure; the open leaves its code.
  bool Open(DWORD* pdwError);
  void Release();
  CppMySqlDB* Get() { return &m_db; }

 private:
  CppMySqlDB m_db;
  bool m_bOpen = false;
};

// "start transaction;" until Commit ("commit;"); "rollback; " when the scope
// ends first. A failing rollback is only logged: the server drops the open
// transaction with the statement that failed or at the next begin.
class CMySqlTransaction {
 public:
  explicit CMySqlTransaction(CppMySqlDB* pHandle);
  CMySqlTransaction(const CMySqlTransaction&) = delete;
  CMySqlTransaction& operator=(const CMySqlTransaction&) = delete;
  ~CMySqlTransaction();
  void Commit();

 private:
  CppMySqlDB* m_pHandle;
  bool m_bOpen = false;
};

// "BEGIN IMMEDIATE TRANSACTION;" until Commit ("COMMIT TRANSACTION;");
// "ROLLBACK;" when the scope ends first.
class CSqliteTransaction {
 public:
  explicit CSqliteTransaction(CppSQLite3DB* pDB);
  CSqliteTransaction(const CSqliteTransaction&) = delete;
  CSqliteTransaction& operator=(const CSqliteTransaction&) = delete;
  ~CSqliteTransaction();
  void Commit();

 private:
  CppSQLite3DB* m_pDB;
  bool m_bOpen = false;
};

// A private connection to "rizuvu.db", closed when the scope ends.
class CRizuvuHandle {
 public:
  CRizuvuHandle() = default;
  CRizuvuHandle(const CRizuvuHandle&) = delete;
  CRizuvuHandle& operator=(const CRizuvuHandle&) = delete;
  ~CRizuvuHandle();

  // Logs "OpenDatabase failed." on failure; the open leaves its code.
  bool Open(DWORD* pdwError);
  CppSQLite3DB* Get() { return &m_db; }

 private:
  CppSQLite3DB m_db;
  bool m_bOpen = false;
};

// SQL text from the SQLite printf ("%Q" quotes a text and doubles its
// single quotes). Throws std::bad_alloc when SQLite has no memory.
std::string FormatSql(const char* pszFormat, ...);

// A GUID text into a 40-byte field: at most 39 characters, the rest zero.
// A null text gives an empty field.
void CopyGuid(char (&szField)[40], const char* pszText);

// The column's text; empty for SQL NULL.
std::string TextOf(CppMySqlTable& tbl, const char* pszColumn);
// The column's text read as a signed decimal number; 0 for NULL or a text
// without leading digits.
int64_t NumberOf(CppMySqlTable& tbl, const char* pszColumn);
// The same for an unsigned 64-bit column.
uint64_t UnsignedOf(CppMySqlTable& tbl, const char* pszColumn);

// The value of column nCol of the current row of a loaded SQLite table;
// empty for NULL.
std::string TextOf(CppSQLite3Table& tbl, const char* pszColumn);

}  // namespace orvaltum

// Logs a statement at the debug level under the calling function's name,
// then runs it on a MySQL handle.
#define ORVALTUM_RUN_LOGGED(pHandle, strSql)            \
  do {                                                  \
    DBLOG(DBLOG_DEBUG, "Query: %s.", (strSql).c_str()); \
    (pHandle)->runStatement((strSql).c_str());          \
  } while (0)

#endif
