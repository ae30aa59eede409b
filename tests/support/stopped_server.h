// The MariaDB server of a test stopped (SIGSTOP) for the life of an object
// and resumed (SIGCONT) when it goes, also when the test fails: a server
// that stops answering without going away. A test that does this runs on a
// server of its own (cmake/MariaDBFixture.cmake), so the others go on.
//
// The object is made only once every thread of the server has stopped
// (thread_states.h): kill() returns before that, and a thread still running
// would answer the call the test means to fail.
#ifndef ORV_TESTS_SUPPORT_STOPPED_SERVER_H
#define ORV_TESTS_SUPPORT_STOPPED_SERVER_H

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "thread_states.h"

namespace orvtest {

// The server of ORV_TEST_MYSQL_CNF, from the pid file beside it; 0 when
// there is none.
inline pid_t MySqlServerPid() {
  const char* pszCnf = std::getenv("ORV_TEST_MYSQL_CNF");
  if (pszCnf == nullptr) return 0;
  std::ifstream in(std::filesystem::path(pszCnf).parent_path() / "mariadbd.pid");
  pid_t pid = 0;
  in >> pid;
  return pid;
}

class StoppedServer {
 public:
  StoppedServer() : pid_(MySqlServerPid()) {
    signalled_ = pid_ > 0 && kill(pid_, SIGSTOP) == 0;
    if (signalled_) stopped_ = AwaitEveryThreadStopped();
  }
  ~StoppedServer() { Resume(); }
  StoppedServer(const StoppedServer&) = delete;
  StoppedServer& operator=(const StoppedServer&) = delete;
  // True once every thread of the server has stopped.
  bool stopped() const { return stopped_; }
  // The server's threads now, for a failure's message.
  std::string States() const { return ReadThreadStates(pid_).Text(); }
  void Resume() {
    if (signalled_) kill(pid_, SIGCONT);
    signalled_ = stopped_ = false;
  }

 private:
  // However loaded the machine, a stop that takes this long is no stop.
  static constexpr std::chrono::seconds kStopDeadline{30};

  bool AwaitEveryThreadStopped() const {
    const auto deadline = std::chrono::steady_clock::now() + kStopDeadline;
    while (!ReadThreadStates(pid_).AllStopped()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  pid_t pid_;
  bool signalled_ = false;
  bool stopped_ = false;
};

}  // namespace orvtest

#endif
