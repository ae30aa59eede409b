// The export tool on a pseudo-terminal: what its user sees in a terminal
// window. Echo and output processing are off, so the bytes read are the
// bytes the program wrote (a "\n" stays a "\n").
#ifndef ORV_TESTS_LODESTOW_TERMINAL_RUN_H
#define ORV_TESTS_LODESTOW_TERMINAL_RUN_H

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>

#include "child_input.h"
#include "orv_test_env.h"
#include "test_paths.h"

extern char** environ;

namespace lodestow_test {

// Runs the program with the whole input typed at once; its exit status
// (-1 when it had to be killed after the time limit) and all it printed.
inline std::pair<int, std::string> RunLodestowOnTerminal(
    const std::string& input, std::chrono::seconds limit = std::chrono::seconds(300)) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {-1, ""};
  termios tio;
  tcgetattr(slave, &tio);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(slave, TCSANOW, &tio);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_adddup2(&actions, slave, fd);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawn_file_actions_addclose(&actions, slave);
  const std::string program = std::string(orvtest::TestBinDir()) + "/lodestow";
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(slave);
  if (rc != 0) {
    close(master);
    return {-1, ""};
  }
  // A program that has already ended reads nothing: what it printed and its
  // status tell.
  orvtest::WriteToChild(master, input);
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool bKilled = false;
  for (;;) {
    pollfd pfd{master, POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      bKilled = true;
      break;
    }
    if (poll(&pfd, 1, 200) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof(buffer));
    if (n <= 0) break;  // EIO once the program and its terminal are gone
    output.append(buffer, static_cast<size_t>(n));
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  return {!bKilled && WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace lodestow_test

#endif
