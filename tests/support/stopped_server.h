// The MariaDB server of a test stopped (SIGSTOP) for the life of an object
// and resumed (SIGCONT) when it goes, also when the test fails: a server
// that stops answering without going away. A test that does this runs on a
// server of its own (cmake/MariaDBFixture.cmake), so the others go on.
#ifndef ORV_TESTS_SUPPORT_STOPPED_SERVER_H
#define ORV_TESTS_SUPPORT_STOPPED_SERVER_H

#include <signal.h>
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
  StoppedServer() : pid_(MySqlServerPid()) { stopped_ = pid_ > 0 && kill(pid_, SIGSTOP) == 0; }
  ~StoppedServer() { Resume(); }
  StoppedServer(const StoppedServer&) = delete;
  StoppedServer& operator=(const StoppedServer&) = delete;
  bool stopped() const { return stopped_; }
  void Resume() {
    if (stopped_) kill(pid_, SIGCONT);
    stopped_ = false;
  }

 private:
  pid_t pid_;
  bool stopped_ = false;
};

}  // namespace orvtest

#endif
