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

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "child_input.h"
#include "orv_test_env.h"
#include "test_paths.h"

extern char** environ;

namespace lodestow_test {

// How the program is started: its arguments, the folder it starts in,
// and whether standard error goes to a file of its own (else both streams
// share the output file, in the order they were written).
struct ChildOptions {
  std::vector<std::string> args;
  orvtest::fs::path folder;
  bool bSeparateErrors = false;
};

class LodestowChild {
 public:
  // Starts the program; output goes to outputFile (errors, when separate,
  // to outputFile with ".err" appended).
  explicit LodestowChild(const orvtest::fs::path& outputFile, const ChildOptions& options = {})
      : output_(outputFile), errors_(outputFile.string() + ".err") {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (options.bSeparateErrors)
      posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    if (!options.folder.empty())
      posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    const std::string program = std::string(orvtest::TestBinDir()) + "/lodestow";
    std::vector<std::string> args = options.args;
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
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
  // Types the text: false, with the input closed, when the program no
  // longer reads it (it has ended; Wait tells how).
  bool Send(const std::string& text) {
    if (input_ >= 0 && !orvtest::WriteToChild(input_, text)) CloseInput();
    return input_ >= 0;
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
  // Waits at most that long: the exit status, or -1 (the program is then
  // killed).
  int WaitAtMost(std::chrono::milliseconds limit) {
    CloseInput();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (pid_ > 0) {
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (done < 0 || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Kill();
    return -1;
  }
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  std::string Output() const { return orvtest::ReadText(output_); }
  std::string Errors() const { return orvtest::ReadText(errors_); }
  pid_t Pid() const { return pid_; }

 private:
  orvtest::fs::path output_;
  orvtest::fs::path errors_;
  pid_t pid_ = -1;
  int input_ = -1;
};

// Runs a program of the build folder with these arguments, its output into
// outputFile: its exit status, or -1.
inline int RunBuiltProgram(const std::string& name, std::vector<std::string> args,
                           const orvtest::fs::path& outputFile) {
  const std::string program = std::string(orvtest::TestBinDir()) + "/" + name;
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
                                               const std::string& input,
                                               const ChildOptions& options = {}) {
  LodestowChild child(outputFile, options);
  child.Send(input);
  const int status = child.Wait();
  return {status, child.Output()};
}

}  // namespace lodestow_test

#endif
