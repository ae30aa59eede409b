// The MariaDB server of a benchmark's own (scripts/mysql-fixture start
// STATE), for the life of an object, and the benchmark run again in a
// child process beside it. The server ends with the program whatever ends
// it:
// - Stop(), or else the object's end, stops it and removes its data; it
//   tells whether the server is stopped, since one that did not stop keeps
//   its STATE folder, through which the fixture's watch and stop-owned find
//   it, and the caller must keep the folder holding STATE as well;
// - SIGINT, SIGTERM and SIGHUP end the measuring child first (it would go
//   on writing under the temporary folder), stop the server as well, remove
//   the program's temporary folder (`scratch`, which holds STATE, and where
//   the program keeps whatever else it makes: no destructor runs) once the
//   stop succeeded, and then end the program by the same signal; a signal
//   ignored when the object was made (nohup, a background job) stays
//   ignored, and the object's end gives each signal back its earlier
//   action;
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
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>

#include "test_paths.h"

extern char** environ;

namespace orvbench {

namespace server_detail {

inline const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
inline constexpr std::size_t kEndingSignalCount = std::size(kEndingSignals);

// What the signal handler runs, laid out before it may run: a handler may
// only fork, exec and wait.
struct SignalStop {
  std::string script, state, scratch;
  const char* argv[7] = {};
  // Each ending signal's action before the object's, given back at its end.
  struct sigaction before[kEndingSignalCount] = {};
};

inline SignalStop& Stop() {
  static SignalStop stop;
  return stop;
}

// The measuring child of RunAgain while it runs (0 when there is none): the
// handler ends it before the stop, since the parent's death alone would end
// it only after the folder's removal.
static_assert(std::atomic<pid_t>::is_always_lock_free, "read by a signal handler");
inline std::atomic<pid_t> g_child{0};

inline void StopOnSignal(int nSignal) {
  const int nSavedErrno = errno;
  const pid_t child = g_child.load();
  if (child > 0) {
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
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

// The ending signals in a set, for blocking them.
inline sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int nSignal : kEndingSignals) sigaddset(&set, nSignal);
  return set;
}

// Installs the handler over each ending signal's action, which is kept; an
// ignored signal is left ignored, as whoever started the program asked.
inline void HandleEndingSignals(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_mask = EndingSignalSet();
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    struct sigaction& before = Stop().before[i];
    sigaction(kEndingSignals[i], nullptr, &before);
    if (before.sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
  }
}

inline void RestoreEndingSignals() {
  for (std::size_t i = 0; i < kEndingSignalCount; ++i)
    sigaction(kEndingSignals[i], &Stop().before[i], nullptr);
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
    // bash -c SCRIPT $0 $1 $2: no quoting of the paths. A failed stop keeps
    // the folder: the server is found through it.
    const char* argv[] = {"bash", "-c", "\"$0\" stop \"$1\" >/dev/null 2>&1 && rm -rf -- \"$2\"",
                          stop.script.c_str(), stop.state.c_str(), stop.scratch.c_str(),
                          nullptr};
    std::copy(std::begin(argv), std::end(argv), stop.argv);
    server_detail::HandleEndingSignals(server_detail::StopOnSignal);
    setenv("ORV_MYSQL_OWNER", std::to_string(getpid()).c_str(), 1);
    started_ = server_detail::Fixture(stop.script, "start", stop.state) == 0;
  }
  ~PrivateServer() {
    Stop();
    server_detail::RestoreEndingSignals();
  }
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;
  bool started() const { return started_; }

  // Stops the server once (later calls tell the first one's outcome): true
  // when it is stopped and its data removed, or it never started; false
  // when it runs on, and its folder must stay.
  bool Stop() {
    if (!stopCalled_) {
      stopCalled_ = true;
      stopped_ = !started_ || server_detail::Fixture(server_detail::Stop().script, "stop",
                                                     server_detail::Stop().state) == 0;
    }
    return stopped_;
  }

 private:
  bool started_ = false;
  bool stopCalled_ = false;
  bool stopped_ = false;
};

// Runs this program again, with its arguments, in a child process that ends
// when this one does (it would go on measuring against a stopped server);
// the child's exit code, or 1.
inline int RunAgain(char** argv) {
  const pid_t parent = getpid();
  // The ending signals wait until the handler can find the child.
  const sigset_t ending = server_detail::EndingSignalSet();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ending, &before);
  const pid_t pid = fork();
  if (pid == 0) {
    // The stop is the parent's: a signal here ends the child alone.
    for (int nSignal : server_detail::kEndingSignals) {
      struct sigaction action = {};
      sigaction(nSignal, nullptr, &action);
      if (action.sa_handler != SIG_IGN) signal(nSignal, SIG_DFL);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);  // the parent ended before the line above
    execv("/proc/self/exe", argv);
    _exit(127);
  }
  if (pid > 0) server_detail::g_child.store(pid);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return 1;
  // Waited for without reaping first: until the child is forgotten, its pid
  // stays its own, and the handler's kill can reach no other process.
  siginfo_t info;
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  server_detail::g_child.store(0);
  int status = 0;
  pid_t r;
  while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return r == pid && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace orvbench

#endif
