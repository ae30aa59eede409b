// The export tool run as a child process: its standard input a pipe the
// test writes (and may keep open), its output a file, in the environment of
// the test (registry store, log file and runtime folder).
#ifndef ORV_TESTS_LODESTOW_CHILD_H
#define ORV_TESTS_LODESTOW_CHILD_H

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "orv_test_env.h"

extern char** environ;

namespace lodestow_test {

class LodestowChild {
 public:
  // Starts the program; output goes to outputFile.
  explicit LodestowChild(const orvtest::fs::path& outputFile) : output_(outputFile) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const std::string program = std::string(ORV_TEST_BIN_DIR) + "/lodestow";
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    input_ = fds[1];
  }
  LodestowChild(const LodestowChild&) = delete;
  LodestowChild& operator=(const LodestowChild&) = delete;
  ~LodestowChild() {
    CloseInput();
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool Started() const { return pid_ > 0; }
  void Send(const std::string& text) {
    if (input_ >= 0 && write(input_, text.data(), text.size()) != ssize_t(text.size())) CloseInput();
  }
  void CloseInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }
  // Ends the input and waits: the exit status, or -1.
  int Wait() {
    CloseInput();
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  std::string Output() const { return orvtest::ReadText(output_); }

 private:
  orvtest::fs::path output_;
  pid_t pid_ = -1;
  int input_ = -1;
};

// Runs a program of the build folder with these arguments, its output into
// outputFile: its exit status, or -1.
inline int RunBuiltProgram(const std::string& name, std::vector<std::string> args,
                           const orvtest::fs::path& outputFile) {
  const std::string program = std::string(ORV_TEST_BIN_DIR) + "/" + name;
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program with the whole input at once: exit status and output.
inline std::pair<int, std::string> RunLodestow(const orvtest::fs::path& outputFile,
                                               const std::string& input) {
  LodestowChild child(outputFile);
  child.Send(input);
  const int status = child.Wait();
  return {status, child.Output()};
}

}  // namespace lodestow_test

#endif
