// A MySQL server that stops answering (its process stopped with SIGSTOP):
// every call fails within its time-out plus a margin, in the process that
// held connections and in processes that start while it is stopped, the
// pool goes on serving its other callers meanwhile, a process holding the
// connect mutex for good holds up no connect for long, and after SIGCONT
// the next call succeeds without a restart.
//
// The calls that may hang run in child processes that the test waits for
// with a deadline, so a hang fails the test instead of stopping it. The
// server is this program's own (see CMakeLists.txt): stopping the shared one
// would hold up every other MySQL test running at the same time. A stop
// counts once every thread of the server has stopped (stopped_server.h).
#include <gtest/gtest.h>
#include <signal.h>

#include <platform/win32.h>
#include <tobrane/tobrane.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "grppol/grppol.h"
#include "internal/internal.h"
#include "log_env.h"
#include "orv_test_env.h"
#include "pooled_fixture.h"
#include "stopped_server.h"
#include "thread_states.h"
#include "msqlpool/pool_pointer.h"
#include "msqlpool/pool.h"

namespace mirelund_test {
namespace {

using Clock = std::chrono::steady_clock;
using orvtest::ChildProcess;
using orvtest::StoppedServer;

::testing::Environment* const g_log =
    ::testing::AddGlobalTestEnvironment(new log_test::LogEnvironment());
::testing::Environment* const g_server =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment());

// The time-outs this program installs, in seconds, and the margin a failing
// call may take beyond them.
const int kConnectSeconds = 2;
const int kReadSeconds = 3;
const int kMarginSeconds = 5;
// The longest a connect may wait for the connect mutex.
const int kMutexWaitSeconds = 2 * kConnectSeconds;

// Exit codes of the children.
const int kAsExpected = 0;
const int kFirstCallFailed = 10;
const int kCallSucceeded = 11;  // the call that had to fail succeeded
const int kCallTooSlow = 12;
const int kNoRecovery = 13;
const int kFailedWithoutCode = 14;  // it failed, leaving the code 0
const int kConnectNotSeen = 15;     // no connect of the other thread was seen under way
const char kCodes[] =
    "11: the call succeeded, 14: it failed with code 0, 12: it failed too late "
    "(the child's line above gives its time and the server's threads), "
    "15: the other thread's connect was never seen under way";

// A call that takes a pooled connection: true when it succeeded.
bool CallMySql(DWORD* pdwError) {
  POLICY_STATUS_COUNT counts = {};
  return DBGetPolicyStatusCount(1, &counts, pdwError);
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int CallOutcome(bool bSucceeded, DWORD dwError, double took, int seconds) {
  if (bSucceeded) return kCallSucceeded;
  if (dwError == 0) return kFailedWithoutCode;
  return took <= seconds ? kAsExpected : kCallTooSlow;
}

// A call that must fail, with a code, within `seconds`. Any other outcome
// is told on standard error with what tells its cause apart: the call's
// result, code and time, and the states of the server's threads just
// before and just after it.
int CallFailingWithin(int seconds) {
  const pid_t server = orvtest::MySqlServerPid();
  const orvtest::ThreadStates before = orvtest::ReadThreadStates(server);
  const Clock::time_point start = Clock::now();
  DWORD dwError = 0;
  const bool bSucceeded = CallMySql(&dwError);
  const double took = SecondsSince(start);
  const orvtest::ThreadStates after = orvtest::ReadThreadStates(server);
  const int outcome = CallOutcome(bSucceeded, dwError, took, seconds);
  if (outcome != kAsExpected)
    std::fprintf(stderr,
                 "the call that had to fail: %s, code %lu, after %.3f s (at most %d s); "
                 "server %d threads before it: %s; after it: %s\n",
                 bSucceeded ? "succeeded" : "failed", static_cast<unsigned long>(dwError), took,
                 seconds, static_cast<int>(server), before.Text().c_str(), after.Text().c_str());
  return outcome;
}

int Milliseconds(int seconds) { return seconds * 1000; }

// Waits until a connect of the pool is under way on another thread of this
// process: that thread then holds the connect mutex, which the pool takes
// only for an object it has already reserved (marked in use). A pause alone
// tells nothing: on a loaded machine the thread may not have reached the
// pool yet. False when the thread returned (`returned`) before it was seen
// connecting.
// The pool's connect mutex, opened by its name; nullptr when it cannot be.
HANDLE OpenConnectMutex() {
  WCHAR wszName[MAX_PATH] = {};
  if (!GetEventNameByVersionW(u"Global\\MySQLConn_orv_con_pool", wszName, MAX_PATH)) return nullptr;
  return CreateMutexW(nullptr, FALSE, wszName);
}

bool AwaitConnectUnderWay(const std::atomic<bool>& returned) {
  HANDLE hMutex = OpenConnectMutex();
  if (hMutex == nullptr) return false;
  bool bHeld = false;
  while (!bHeld && !returned.load()) {
    const DWORD dwWait = WaitForSingleObject(hMutex, 0);
    bHeld = dwWait == WAIT_TIMEOUT;
    if (!bHeld) {
      // Not taken yet: given back at once, so as to hold up no connect.
      if (dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED) ReleaseMutex(hMutex);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  CloseHandle(hMutex);
  return bHeld;
}

class FrozenServerTest : public PooledMySqlTest {
 protected:
  orvtest::ScopedEnv connect_{"ORV_MYSQL_CONNECT_TIMEOUT", std::to_string(kConnectSeconds)};
  orvtest::ScopedEnv read_{"ORV_MYSQL_READ_TIMEOUT", std::to_string(kReadSeconds)};
  orvtest::ScopedEnv write_{"ORV_MYSQL_WRITE_TIMEOUT", std::to_string(kReadSeconds)};
};

// A process that holds an idle pooled connection when the server stops: its
// next call fails within the read time-out (plus at most one connect), and
// once the server answers again its next call succeeds.
TEST_F(FrozenServerTest, RunningProcessFailsInTimeAndRecovers) {
  ChildProcess server([](ChildProcess& self) {
    DWORD dwError = 0;
    if (!CallMySql(&dwError)) return kFirstCallFailed;
    self.Tell();
    self.Await();  // the server is stopped now
    const int result = CallFailingWithin(kReadSeconds + kConnectSeconds + kMarginSeconds);
    self.Tell();
    self.Await();  // and answers again
    if (result != kAsExpected) return result;
    return CallMySql(&dwError) ? kAsExpected : kNoRecovery;
  });
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(server.AwaitChild(Milliseconds(60)));
  StoppedServer stopped;
  ASSERT_TRUE(stopped.stopped()) << stopped.States();
  server.Release();
  const bool answered =
      server.AwaitChild(Milliseconds(kReadSeconds + kConnectSeconds + kMarginSeconds + 1));
  stopped.Resume();
  EXPECT_TRUE(answered) << "the call against the stopped server did not return";
  server.Release();
  EXPECT_EQ(server.WaitFor(Milliseconds(60)), kAsExpected) << kCodes;
}

// Processes that start while the server is stopped connect with a bounded
// wait, both for the server and for the machine-wide connect mutex that the
// others hold meanwhile; after the server resumes a call succeeds.
TEST_F(FrozenServerTest, NewProcessesFailInTimeWhileConnectsQueue) {
  const int kProcesses = 3;
  StoppedServer stopped;
  ASSERT_TRUE(stopped.stopped()) << stopped.States();
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int i = 0; i < kProcesses; ++i) {
    children.push_back(std::make_unique<ChildProcess>([](ChildProcess&) {
      return CallFailingWithin(kMutexWaitSeconds + kConnectSeconds + kMarginSeconds);
    }));
  }
  const int kDeadline = Milliseconds(kMutexWaitSeconds + kConnectSeconds + kMarginSeconds + 1);
  const Clock::time_point start = Clock::now();
  for (auto& child : children) {
    const int waited = static_cast<int>(SecondsSince(start) * 1000);
    EXPECT_EQ(child->WaitFor(std::max(0, kDeadline - waited)), kAsExpected) << kCodes;
  }
  stopped.Resume();
  DWORD dwError = 0;
  EXPECT_TRUE(CallMySql(&dwError)) << dwError;
}

// While one caller waits for a new connection to a stopped server, another
// gives its connection back at once: the pool's lock is not held during
// the connect, so the release ends before the connect fails.
TEST_F(FrozenServerTest, PoolServesOtherCallersWhileOneConnects) {
  ChildProcess process([](ChildProcess& self) {
    CMySQLConnectionPool* pPool = CMySQLConnectionPool::GetInstance();
    POOLED_DB_OBJECT* pHeld = pPool != nullptr ? pPool->GrabObj() : nullptr;
    if (pHeld == nullptr) return kFirstCallFailed;
    self.Tell();
    self.Await();  // the server is stopped now
    Clock::time_point connectEnded;
    std::atomic<bool> bReturned{false};
    std::thread connecting([pPool, &connectEnded, &bReturned] {
      pPool->GrabObj();
      connectEnded = Clock::now();
      bReturned = true;
    });
    // Given back once the connect is under way: a grab that began after
    // the release would take the connection given back, connect nothing,
    // and wait out the session set-up's read time-out instead.
    const bool bSeen = AwaitConnectUnderWay(bReturned);
    pPool->ReleaseObj(pHeld->dbObj.connection());
    const Clock::time_point released = Clock::now();
    connecting.join();
    if (!bSeen) return kConnectNotSeen;
    return released < connectEnded ? kAsExpected : kCallTooSlow;
  });
  ASSERT_TRUE(process.AwaitChild(Milliseconds(60)));
  StoppedServer stopped;
  ASSERT_TRUE(stopped.stopped()) << stopped.States();
  process.Release();
  EXPECT_EQ(process.WaitFor(Milliseconds(kConnectSeconds + kMarginSeconds + 1)), kAsExpected)
      << kCodes;
}

// An unload that waits for a connection still being made ends when that
// connect fails: the failed connect wakes it.
TEST_F(FrozenServerTest, UnloadDuringAConnectEndsWhenTheConnectFails) {
  ChildProcess process([](ChildProcess& self) {
    CMySQLConnectionPool* pPool = CMySQLConnectionPool::GetInstance();
    if (pPool == nullptr) return kFirstCallFailed;
    g_pMySQLConPool.store(pPool);
    self.Tell();
    self.Await();  // the server is stopped now
    std::atomic<bool> bReturned{false};
    std::thread connecting([pPool, &bReturned] {
      pPool->GrabObj();
      bReturned = true;
    });
    // The unload meets the connect under way: one that came first would
    // free the pool under the thread still on its way to it.
    if (!AwaitConnectUnderWay(bReturned)) {
      connecting.join();  // before the unload, which it would otherwise outrun
      DestroyMySQLConnectionPool();
      return kConnectNotSeen;
    }
    DestroyMySQLConnectionPool();
    connecting.join();
    return kAsExpected;
  });
  ASSERT_TRUE(process.AwaitChild(Milliseconds(60)));
  StoppedServer stopped;
  ASSERT_TRUE(stopped.stopped()) << stopped.States();
  process.Release();
  EXPECT_EQ(process.WaitFor(Milliseconds(kConnectSeconds + kMarginSeconds)), kAsExpected)
      << kCodes;
}

// Another process holding the connect mutex for good: a connect fails after
// the bounded wait with the wait's code in the log, and succeeds once the
// mutex is free. (The squatter lets go by itself after a while, so that a
// connect that waited for ever would show up as too slow.)
TEST_F(FrozenServerTest, ConnectMutexHeldForGoodBoundsTheWait) {
  ChildProcess squatter([](ChildProcess& self) {
    HANDLE hMutex = OpenConnectMutex();
    if (hMutex == nullptr || WaitForSingleObject(hMutex, 0) != WAIT_OBJECT_0) return 2;
    self.Tell();
    self.Await(Milliseconds(30));
    ReleaseMutex(hMutex);
    return 0;
  });
  ASSERT_TRUE(squatter.AwaitChild(Milliseconds(60)));
  const std::size_t logBefore = log_test::LogEnvironment::Text().size();
  EXPECT_EQ(CallFailingWithin(kMutexWaitSeconds + kMarginSeconds), kAsExpected) << kCodes;
  EXPECT_NE(log_test::LogEnvironment::Text().find("WaitForSingleObject() failed (Err = 258)",
                                                  logBefore),
            std::string::npos);
  squatter.Release();
  EXPECT_EQ(squatter.WaitFor(Milliseconds(60)), 0);
  DWORD dwError = 0;
  EXPECT_TRUE(CallMySql(&dwError)) << dwError;
}

}  // namespace
}  // namespace mirelund_test
