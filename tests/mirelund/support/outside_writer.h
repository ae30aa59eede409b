// Another writer of a SQLite file, as another process's connection holds
// it: OutsideWriteLock takes the write lock ("BEGIN IMMEDIATE;") on a
// connection of its own and keeps it until Release; WriterAtStatement sends
// such a writer in at the moment a connection of this process starts a
// given statement, so that its write lands inside a call's transaction.
#ifndef MIRELUND_TEST_OUTSIDE_WRITER_H
#define MIRELUND_TEST_OUTSIDE_WRITER_H

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <utility>

namespace mirelund_test {

class OutsideWriteLock {
 public:
  // The lock is waited for up to nBusyTimeoutMs (0: taken at once or not).
  explicit OutsideWriteLock(const std::string& strPath, int nBusyTimeoutMs = 0) {
    if (sqlite3_open(strPath.c_str(), &m_pDB) != SQLITE_OK) return;
    sqlite3_busy_timeout(m_pDB, nBusyTimeoutMs);
    m_bHeld = Exec("BEGIN IMMEDIATE;");
  }
  OutsideWriteLock(const OutsideWriteLock&) = delete;
  OutsideWriteLock& operator=(const OutsideWriteLock&) = delete;
  ~OutsideWriteLock() {
    Release();
    sqlite3_close(m_pDB);
  }

  bool Held() const { return m_bHeld; }
  bool Exec(const char* pszSql) {
    return sqlite3_exec(m_pDB, pszSql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  // Commits: whether what the transaction wrote is in the file.
  bool Release() {
    if (!m_bHeld) return false;
    m_bHeld = false;
    m_released = std::chrono::steady_clock::now();
    return Exec("COMMIT;");
  }
  // When the lock began to go: a connection that waited for it goes on
  // after this moment, one that did not wait may end before it. Tests
  // compare with it rather than with a duration, which a loaded machine
  // stretches. Read it once the release has happened (its thread joined).
  std::chrono::steady_clock::time_point ReleasedAt() const { return m_released; }
  // Releases from a thread of its own once the hold time has passed; join
  // it before the lock's scope ends.
  std::thread ReleaseAfter(std::chrono::milliseconds hold) {
    return std::thread([this, hold] {
      std::this_thread::sleep_for(hold);
      Release();
    });
  }

 private:
  sqlite3* m_pDB = nullptr;
  bool m_bHeld = false;
  std::chrono::steady_clock::time_point m_released{};
};

// Once a connection opened while this object lives starts a statement whose
// text begins with the prefix, a writer asks for the write lock (waiting up
// to 60 s, as the library's connections do), holds it for the hold time,
// runs its write and commits. The connection that started the statement
// goes on once the writer has the lock, or after 300 ms when it does not
// get it (the connection holds the write lock itself).
class WriterAtStatement {
 public:
  WriterAtStatement(std::string strPath, std::string strPrefix, std::chrono::milliseconds hold,
                    std::string strWrite)
      : m_strPath(std::move(strPath)),
        m_strPrefix(std::move(strPrefix)),
        m_hold(hold),
        m_strWrite(std::move(strWrite)) {
    Current().store(this);
    sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&TraceConnection));
  }
  WriterAtStatement(const WriterAtStatement&) = delete;
  WriterAtStatement& operator=(const WriterAtStatement&) = delete;
  ~WriterAtStatement() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)(void)>(&TraceConnection));
    Current().store(nullptr);
    if (m_writer.joinable()) m_writer.join();
  }

  bool Fired() const { return m_bFired.load(); }
  // Waits for the writer: whether its write is in the file.
  bool WriteLanded() {
    if (m_writer.joinable()) m_writer.join();
    return m_bLanded;
  }

 private:
  static std::atomic<WriterAtStatement*>& Current() {
    static std::atomic<WriterAtStatement*> pCurrent{nullptr};
    return pCurrent;
  }
  static int TraceConnection(sqlite3* pDB, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(pDB, SQLITE_TRACE_STMT, &OnStatement, nullptr);
    return SQLITE_OK;
  }
  static int OnStatement(unsigned, void*, void*, void* pvSql) {
    WriterAtStatement* pWriter = Current().load();
    const char* pszSql = static_cast<const char*>(pvSql);
    if (pWriter != nullptr &&
        std::strncmp(pszSql, pWriter->m_strPrefix.c_str(), pWriter->m_strPrefix.size()) == 0 &&
        !pWriter->m_bFired.exchange(true))
      pWriter->Fire();
    return 0;
  }

  void Fire() {
    std::promise<void> taken;
    std::future<void> whenTaken = taken.get_future();
    m_writer = std::thread([this, taken = std::move(taken)]() mutable {
      OutsideWriteLock lock(m_strPath, 60000);
      if (lock.Held()) taken.set_value();
      std::this_thread::sleep_for(m_hold);
      m_bLanded = lock.Exec(m_strWrite.c_str()) && lock.Release();
    });
    whenTaken.wait_for(std::chrono::milliseconds(300));
  }

  std::string m_strPath;
  std::string m_strPrefix;
  std::chrono::milliseconds m_hold;
  std::string m_strWrite;
  std::atomic<bool> m_bFired{false};
  std::thread m_writer;
  bool m_bLanded = false;
};

}  // namespace mirelund_test

#endif
