// Another program using the import file while the library does: the test
// program mirelund_sqlite_peer (sqlite_peer.cpp), started with its mode and
// file, read a line at a time, stopped by ending its input.
#ifndef MIRELUND_ACPOLSET_TEST_SQLITE_PEER_H
#define MIRELUND_ACPOLSET_TEST_SQLITE_PEER_H

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "built_program.h"

extern char** environ;

namespace import_file_test {

class SqlitePeer {
 public:
  explicit SqlitePeer(std::vector<std::string> args) {
    int toPeer[2], fromPeer[2];
    if (pipe2(toPeer, O_CLOEXEC) != 0) return;
    if (pipe2(fromPeer, O_CLOEXEC) != 0) {
      close(toPeer[0]);
      close(toPeer[1]);
      return;
    }
    const orvtest::BuiltProgram program("mirelund_sqlite_peer", std::move(args));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toPeer[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromPeer[1], STDOUT_FILENO);
    if (posix_spawn(&pid_, program.Path(), &actions, nullptr, program.Argv(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(toPeer[0]);
    close(fromPeer[1]);
    input_ = toPeer[1];
    output_ = fromPeer[0];
  }
  ~SqlitePeer() {
    Wait();
    if (output_ >= 0) close(output_);
  }
  SqlitePeer(const SqlitePeer&) = delete;
  SqlitePeer& operator=(const SqlitePeer&) = delete;

  bool Started() const { return pid_ > 0; }

  // The next line it says, without its end; "" when it ended or said
  // nothing within the limit.
  std::string ReadLine(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    std::string strLine;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd out = {output_, POLLIN, 0};
      char c = 0;
      if (left.count() <= 0 || poll(&out, 1, static_cast<int>(left.count())) <= 0 ||
          read(output_, &c, 1) != 1)
        return "";
      if (c == '\n') return strLine;
      strLine += c;
    }
  }

  // Writes a line to its input.
  bool Tell(const std::string& strLine) {
    const std::string strOut = strLine + "\n";
    return input_ >= 0 && write(input_, strOut.data(), strOut.size()) ==
                              static_cast<ssize_t>(strOut.size());
  }

  void EndInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

  // Its exit status once its input has ended; -1 when it was not started
  // or did not exit.
  int Wait() {
    EndInput();
    if (pid_ <= 0) return nStatus_;
    int nStatus = 0;
    if (waitpid(pid_, &nStatus, 0) == pid_ && WIFEXITED(nStatus)) nStatus_ = WEXITSTATUS(nStatus);
    pid_ = -1;
    return nStatus_;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int nStatus_ = -1;
};

}  // namespace import_file_test

#endif
