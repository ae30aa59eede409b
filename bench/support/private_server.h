// The MariaDB server of a benchmark's own (scripts/mysql-fixture start
// STATE), for the life of an object, and the benchmark run again in a
// child process beside it. The server ends with the program whatever ends
// it:
// - the object's end stops it and removes its data;
// - SIGINT, SIGTERM and SIGHUP stop it as well, remove the program's
//   temporary folder (`scratch`, which holds STATE) and then end the program
//   by the same signal;
// - a kill outright (SIGKILL), which no program sees: the server's owner is
//   this process, and the fixture's watch of it stops the server within a
//   second or two (the temporary folder stays).
// One server a program at a time.
#ifndef ORV_BENCH_PRIVATE_SERVER_H
#define ORV_BENCH_PRIVATE_SERVER_H

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>

#include "test_paths.h"

extern char** environ;

namespace orvbench {

namespace server_detail {

inline const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler runs, laid out before it may run: a handler may
// only fork, exec and wait.
struct SignalStop {
  std::string script, state, scratch;
  const char* argv[7] = {};
};

inline SignalStop& Stop() {
  static SignalStop stop;
  return stop;
}

inline void StopOnSignal(int nSignal) {
  const int nSavedErrno = errno;
  // _Fork: no fork handlers, which could wait for a lock the interrupted
  // code holds.
  const pid_t pid = _Fork();
  if (pid == 0) {
    execv("/bin/bash", const_cast<char**>(Stop().argv));
    _exit(127);
  }
  while (pid > 0 && waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  // Blocked until the handler returns, then the program ends by it.
  signal(nSignal, SIG_DFL);
  raise(nSignal);
  errno = nSavedErrno;
}

inline void HandleEndingSignals(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int nSignal : kEndingSignals) sigaddset(&action.sa_mask, nSignal);
  for (int nSignal : kEndingSignals) sigaction(nSignal, &action, nullptr);
}

// Runs the fixture script: VERB STATE, its output dropped; its exit code.
inline int Fixture(const std::string& script, const char* pszVerb, const std::string& state) {
  const char* argv[] = {"bash", script.c_str(), pszVerb, state.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "bash", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace server_detail

class PrivateServer {
 public:
  PrivateServer(const std::filesystem::path& state, const std::filesystem::path& scratch) {
    server_detail::SignalStop& stop = server_detail::Stop();
    stop.script = std::string(orvtest::SourceDir()) + "/scripts/mysql-fixture";
    stop.state = state.string();
    stop.scratch = scratch.string();
    // bash -c SCRIPT $0 $1 $2: no quoting of the paths.
    const char* argv[] = {"bash", "-c", "\"$0\" stop \"$1\" >/dev/null 2>&1; rm -rf -- \"$2\"",
                          stop.script.c_str(), stop.state.c_str(), stop.scratch.c_str(),
                          nullptr};
    std::copy(std::begin(argv), std::end(argv), stop.argv);
    server_detail::HandleEndingSignals(server_detail::StopOnSignal);
    setenv("ORV_MYSQL_OWNER", std::to_string(getpid()).c_str(), 1);
    started_ = server_detail::Fixture(stop.script, "start", stop.state) == 0;
  }
  ~PrivateServer() {
    if (started_) server_detail::Fixture(server_detail::Stop().script, "stop",
                                         server_detail::Stop().state);
    server_detail::HandleEndingSignals(SIG_DFL);
  }
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

// Runs this program again, with its arguments, in a child process that ends
// when this one does (it would go on measuring against a stopped server);
// the child's exit code, or 1.
inline int RunAgain(char** argv) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);  // the parent ended before the line above
    execv("/proc/self/exe", argv);
    _exit(127);
  }
  int status = 0;
  while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace orvbench

#endif
