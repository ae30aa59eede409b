// How a connection waits for another connection's lock on a file: for the
// write lock of a file it is about to write, holding nothing while it
// waits, and briefly for a file it has attached while it holds the lock of
// its main file, which every other user of that file would wait for too.
#include <algorithm>
#include <thread>

#include "wrappers/CppSQLite3.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The pauses between tries, as SQLite's own busy handler makes them: short
// at first, for the locks that go at once, then a tenth of a second.
constexpr int kPausesMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

// A write lock another program holds is seldom gone within milliseconds:
// the tries for it pause from 25 ms on.
constexpr int kFirstWriteTry = 8;

int PauseMs(int nTry) {
  constexpr int nPauses = static_cast<int>(sizeof(kPausesMs) / sizeof(kPausesMs[0]));
  return kPausesMs[std::min(nTry, nPauses - 1)];
}

int MsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
}

// The lock the connection holds on the schema's file (SQLITE_LOCK_NONE to
// SQLITE_LOCK_EXCLUSIVE); -1 when the layer does not say.
int LockState(sqlite3* pDB, const char* pszSchema) {
  int nLock = -1;
  return sqlite3_file_control(pDB, pszSchema, SQLITE_FCNTL_LOCKSTATE, &nLock) == SQLITE_OK ? nLock
                                                                                             : -1;
}

// Whether the connection holds the write lock of its main file (reserved,
// or exclusive for a commit) and waits for a lock on the attached file:
// SQLite takes the locks of a transaction in the order of the databases,
// main first, so a file whose lock lags behind main's is the one waited for.
bool WaitsHoldingMain(sqlite3* pDB, const char* pszSchema) {
  const int nMain = LockState(pDB, "main");
  const int nFile = LockState(pDB, pszSchema);
  return (nMain == SQLITE_LOCK_RESERVED || nMain == SQLITE_LOCK_EXCLUSIVE) && nFile >= 0 &&
         nFile < nMain;
}

// Restores the busy time-out (the connection's own: a capped one is capped
// again where sqlite3_busy_timeout is) and the query-only state when a try
// for the write lock ends.
class WriteTry {
 public:
  WriteTry(sqlite3* pDB, int nTimeoutMs, bool bQueryOnly)
      : m_pDB(pDB), m_nTimeoutMs(nTimeoutMs), m_bQueryOnly(bQueryOnly) {
    sqlite3_busy_handler(m_pDB, nullptr, nullptr);
    if (m_bQueryOnly) sqlite3_exec(m_pDB, "PRAGMA query_only=0;", nullptr, nullptr, nullptr);
  }
  ~WriteTry() {
    if (m_bQueryOnly) sqlite3_exec(m_pDB, "PRAGMA query_only=1;", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(m_pDB, m_nTimeoutMs);
  }
  WriteTry(const WriteTry&) = delete;
  WriteTry& operator=(const WriteTry&) = delete;

 private:
  sqlite3* m_pDB;
  int m_nTimeoutMs;
  bool m_bQueryOnly;
};

}  // namespace

int CppSQLite3DB::busyTimeoutMs() { return runScalar("PRAGMA busy_timeout;"); }

bool CppSQLite3DB::waitUntilWritable(int nMaxMs) {
  CallGuard guard(m_callLock);
  checkDB();
  const int nWaitMs = nMaxMs >= 0 ? nMaxMs : busyTimeoutMs();
  const bool bQueryOnly = runScalar("PRAGMA query_only;") != 0;
  const Clock::time_point start = Clock::now();
  WriteTry writeTry(m_pDB, m_nBusyTimeoutMs, bQueryOnly);
  for (int nTry = 0;; ++nTry) {
    // The exclusive lock, given back at once: no other connection reads or
    // writes the file at this moment. Refused, nothing is held.
    const int nRet = sqlite3_exec(m_pDB, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
    if (nRet == SQLITE_OK) {
      sqlite3_exec(m_pDB, "ROLLBACK;", nullptr, nullptr, nullptr);
      return true;
    }
    if ((nRet & 0xff) != SQLITE_BUSY) throw CppSQLite3Exception(nRet, sqlite3_errmsg(m_pDB));
    const int nLeftMs = nWaitMs - MsSince(start);
    if (nLeftMs <= 0) return false;
    std::this_thread::sleep_for(milliseconds(std::min(PauseMs(nTry + kFirstWriteTry), nLeftMs)));
  }
}

void CppSQLite3DB::waitBrieflyFor(const char* pszSchema, int nBriefMs) {
  CallGuard guard(m_callLock);
  checkDB();
  BriefWait wait;
  wait.strSchema = pszSchema;
  wait.nTimeoutMs = busyTimeoutMs();
  wait.nBriefMs = nBriefMs;
  m_briefWait = wait;
  sqlite3_busy_handler(m_pDB, &CppSQLite3DB::waitForLock, this);
}

int CppSQLite3DB::waitForLock(void* pArg, int nCount) {
  CppSQLite3DB& db = *static_cast<CppSQLite3DB*>(pArg);
  BriefWait& wait = db.m_briefWait;
  const bool bBrief = WaitsHoldingMain(db.m_pDB, wait.strSchema.c_str());
  // SQLite counts the tries of a whole statement: a commit's wait for the
  // file starts where its wait for main ended.
  if (nCount == 0 || bBrief != wait.bBrief) {
    wait.started = Clock::now();
    wait.bBrief = bBrief;
  }
  const int nLeftMs = (bBrief ? wait.nBriefMs : wait.nTimeoutMs) - MsSince(wait.started);
  if (nLeftMs <= 0) {
    if (bBrief) wait.bGaveUp = true;
    return 0;
  }
  std::this_thread::sleep_for(milliseconds(std::min(PauseMs(nCount), nLeftMs)));
  return 1;
}
