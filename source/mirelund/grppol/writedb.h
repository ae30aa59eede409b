// The private connection of the policy writes to "rizuvu.db": the insert of
// a policy row with the copy of its settings, and every section write of
// DBSetPolicySettings, run on it. It is not the shared connection of the
// readers, whose work must never land inside a write transaction, and it
// stays open between calls, so a write finds the schema and the pages it
// read last time instead of opening, checking and parsing the file again.
#ifndef MIRELUND_GRPPOL_WRITEDB_H
#define MIRELUND_GRPPOL_WRITEDB_H

#include <platform/win32.h>

#include <mutex>

class CppSQLite3DB;

namespace grppol {

// Holds the connection for the scope: one policy write of the process at a
// time (between processes SQLite's write lock orders them). A scope that
// ends inside a transaction (its rollback failed) closes the connection,
// which rolls the transaction back, so the next write starts clean.
class CPolicyWriteDb {
 public:
  CPolicyWriteDb();
  ~CPolicyWriteDb();
  CPolicyWriteDb(const CPolicyWriteDb&) = delete;
  CPolicyWriteDb& operator=(const CPolicyWriteDb&) = delete;

  // Opens the connection when it is closed or when the installation's
  // "rizuvu.db" is no longer the file it has open (the configuration folder
  // was cleared, the file replaced or removed): writes must reach the file
  // that readers open. The opening's own set-up (foreign keys, the policy
  // and group tables, the settings indexes) runs once per opening. On
  // failure pdwError holds OpenDatabase's code.
  bool Open(DWORD* pdwError);
  CppSQLite3DB* get();

 private:
  std::unique_lock<std::mutex> m_lock;
};

}  // namespace grppol

#endif
