// Another program using an import file at the same time as the library,
// through SQLite alone, as a console or a script of the operator's would.
// It says what it did on standard output, a line at a time, and stops
// when its standard input ends.
//   mirelund_sqlite_peer rows FILE
//     Commits a row to peer_rows, one transaction a row, until its input
//     ends; "started" after the first, then "acked N failed F" (F: the
//     writes SQLite refused) and the last refusal's text.
//   mirelund_sqlite_peer uncommitted FILE HOLD_MS
//     Renames every device of the file ("…-UNCOMMITTED") and writes more
//     than its cache holds, so that uncommitted pages reach the file;
//     "held"; rolls back after HOLD_MS, "rolled back"; then commits a row,
//     "wrote" (or "failed: …").
//   mirelund_sqlite_peer dies FILE
//     The same up to "held", then ends without a rollback: what it wrote
//     stays in the file, with the hot journal beside it.
//   mirelund_sqlite_peer wal FILE
//     Puts the file in WAL mode and commits a row that stays in the WAL;
//     "ready"; once its input ends, commits another row, "wrote" (or
//     "failed: …").
//   mirelund_sqlite_peer reads FILE
//     A reader of the file, as a console showing its rows: at the line
//     "read" it begins a read transaction, "reading"; at "end" it ends it,
//     "ended" (or "failed: …").
//   mirelund_sqlite_peer live FILE
//     Another user of the server's "rizuvu.db": one connection commits a
//     row, another reads the table, each every 20 ms, until its input ends;
//     "started"; then "longest read R write W" (the longest statement of
//     each, in milliseconds), "failed F" and the last refusal's text.
// Exit status 0 when every step it was asked for worked, 2 for a wrong call.
#include <poll.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int kBusyTimeoutMs = 60000;

void Say(const std::string& strLine) {
  std::printf("%s\n", strLine.c_str());
  std::fflush(stdout);
}

class Peer {
 public:
  explicit Peer(const char* pszFile) {
    if (sqlite3_open_v2(pszFile, &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
      sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  }
  ~Peer() { sqlite3_close(db_); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool Run(const char* pszSql) {
    char* pszError = nullptr;
    const bool bDone = sqlite3_exec(db_, pszSql, nullptr, nullptr, &pszError) == SQLITE_OK;
    if (!bDone) strLastError_ = pszError != nullptr ? pszError : "?";
    sqlite3_free(pszError);
    return bDone;
  }
  const std::string& LastError() const { return strLastError_; }

 private:
  sqlite3* db_ = nullptr;
  std::string strLastError_;
};

// Whether standard input has ended (nothing waited for).
bool InputEnded() {
  pollfd in = {STDIN_FILENO, POLLIN, 0};
  if (poll(&in, 1, 0) <= 0) return false;
  char c;
  return read(STDIN_FILENO, &c, 1) <= 0;
}

void WaitForInputEnd() {
  char c;
  while (read(STDIN_FILENO, &c, 1) > 0) {
  }
}

int CommitRows(Peer& peer) {
  if (!peer.Run("create table if not exists peer_rows (n integer);")) return 1;
  long nAcked = 0, nFailed = 0;
  while (!InputEnded()) {
    const std::string strRow =
        "begin immediate; insert into peer_rows values (" + std::to_string(nAcked + 1) + "); commit;";
    if (peer.Run(strRow.c_str())) {
      if (++nAcked == 1) Say("started");
    } else {
      ++nFailed;
      peer.Run("rollback;");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Say("acked " + std::to_string(nAcked) + " failed " + std::to_string(nFailed));
  Say(peer.LastError());
  return 0;
}

// Uncommitted changes to the devices, pushed out of a small cache into the
// file itself.
bool WriteUncommitted(Peer& peer) {
  return peer.Run("create table if not exists peer_fill (x blob);") &&
         peer.Run("PRAGMA cache_size=2;") && peer.Run("begin immediate;") &&
         peer.Run("update DcGlobalDevices set DeviceName = DeviceName || '-UNCOMMITTED';") &&
         peer.Run(
             "insert into peer_fill with recursive n(i) as (select 1 union all select i + 1 from "
             "n where i < 2000) select randomblob(1000) from n;");
}

int HoldUncommitted(Peer& peer, int nHoldMs) {
  if (!WriteUncommitted(peer)) return 1;
  Say("held");
  std::this_thread::sleep_for(std::chrono::milliseconds(nHoldMs));
  if (!peer.Run("rollback;")) return 1;
  Say("rolled back");
  if (!peer.Run("begin immediate; insert into peer_fill values (1); commit;")) {
    Say("failed: " + peer.LastError());
    return 1;
  }
  Say("wrote");
  return 0;
}

int DieUncommitted(Peer& peer) {
  if (!WriteUncommitted(peer)) return 1;
  Say("held");
  _exit(0);
}

int KeepWal(Peer& peer) {
  if (!peer.Run("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;") ||
      !peer.Run("create table if not exists peer_rows (n integer); insert into peer_rows values (1);"))
    return 1;
  Say("ready");
  WaitForInputEnd();
  if (!peer.Run("insert into peer_rows values (2);")) {
    Say("failed: " + peer.LastError());
    return 1;
  }
  Say("wrote");
  return 0;
}

// The next line of standard input, without its end; false at its end.
bool ReadInputLine(std::string& strLine) {
  strLine.clear();
  char c;
  while (read(STDIN_FILENO, &c, 1) == 1) {
    if (c == '\n') return true;
    strLine += c;
  }
  return false;
}

int ReadOnCall(Peer& peer) {
  std::string strLine;
  while (ReadInputLine(strLine)) {
    const bool bRead = strLine == "read";
    if (!peer.Run(bRead ? "begin; select count(*) from sqlite_master;" : "commit;")) {
      Say("failed: " + peer.LastError());
      return 1;
    }
    Say(bRead ? "reading" : "ended");
  }
  return 0;
}

// Runs the statement and keeps its time if it is the longest yet.
bool Timed(Peer& peer, const char* pszSql, long* pnLongestMs) {
  const auto start = std::chrono::steady_clock::now();
  const bool bDone = peer.Run(pszSql);
  const long nMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count());
  *pnLongestMs = std::max(*pnLongestMs, nMs);
  return bDone;
}

// One of the other user's connections, on a thread of its own: runs its
// statement every 20 ms until told to stop.
struct LiveLoop {
  explicit LiveLoop(const char* pszStatement) : pszSql(pszStatement) {}

  const char* pszSql;
  long nLongestMs = 0;
  long nFailed = 0;
  std::string strLastError;
};

void RunLive(const char* pszFile, LiveLoop& loop, const std::atomic<bool>& bStop) {
  Peer peer(pszFile);
  while (!bStop) {
    if (!Timed(peer, loop.pszSql, &loop.nLongestMs)) {
      ++loop.nFailed;
      loop.strLastError = peer.LastError();
      peer.Run("rollback;");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A reader and a writer apart, so that a wait of one never keeps the
// other from being measured.
int UseLive(Peer& peer, const char* pszFile) {
  if (!peer.Run("create table if not exists peer_live (n integer);")) return 1;
  LiveLoop reads("select count(*) from peer_live;");
  LiveLoop writes("begin immediate; insert into peer_live values (1); commit;");
  std::atomic<bool> bStop{false};
  std::thread reader(RunLive, pszFile, std::ref(reads), std::cref(bStop));
  std::thread writer(RunLive, pszFile, std::ref(writes), std::cref(bStop));
  Say("started");
  WaitForInputEnd();
  bStop = true;
  reader.join();
  writer.join();
  Say("longest read " + std::to_string(reads.nLongestMs) + " write " +
      std::to_string(writes.nLongestMs));
  Say("failed " + std::to_string(reads.nFailed + writes.nFailed));
  Say(writes.strLastError + reads.strLastError);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string strMode = argv[1];
  Peer peer(argv[2]);
  if (strMode == "rows") return CommitRows(peer);
  if (strMode == "uncommitted" && argc == 4) return HoldUncommitted(peer, std::atoi(argv[3]));
  if (strMode == "dies") return DieUncommitted(peer);
  if (strMode == "wal") return KeepWal(peer);
  if (strMode == "reads") return ReadOnCall(peer);
  if (strMode == "live") return UseLive(peer, argv[2]);
  return 2;
}
