// Scoped connections of the database core: a private connection to one of
// the two SQLite files, and a pooled MySQL handle, each given back with its
// scope.
#ifndef MIRELUND_DBHANDLES_H
#define MIRELUND_DBHANDLES_H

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

}  // namespace dbscope

#endif
