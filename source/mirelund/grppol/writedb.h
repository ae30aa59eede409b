// The private connection of the policy inserts to "rizuvu.db": the insert
// of a policy row and the copy of its settings run on it in one
// transaction. It is not the shared connection of the readers, whose work
// must never land inside a write transaction, and it stays open between
// calls, so a write finds the schema and the pages it read last time
// instead of reading them again.
#ifndef MIRELUND_GRPPOL_WRITEDB_H
#define MIRELUND_GRPPOL_WRITEDB_H

#include <platform/win32.h>

#include <mutex>

class CppSQLite3DB;

namespace grppol {

// Holds the connection for the scope: one policy write of the process at a
// time (between processes SQLite's write lock orders them).
class CPolicyWriteDb {
 public:
  CPolicyWriteDb();
  CPolicyWriteDb(const CPolicyWriteDb&) = delete;
  CPolicyWriteDb& operator=(const CPolicyWriteDb&) = delete;

  // Opens the connection when it is closed or when the file at its path is
  // no longer the file it has open (the configuration folder was cleared,
  // the file replaced): writes must reach the file that readers open. On
  // failure pdwError holds OpenDatabase's code.
  bool Open(DWORD* pdwError);
  CppSQLite3DB* get();

 private:
  std::unique_lock<std::mutex> m_lock;
};

}  // namespace grppol

#endif
