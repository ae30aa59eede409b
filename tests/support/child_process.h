// A body of test code run in a forked child process: for tests of what
// several processes share (named objects, files, servers) and of processes
// killed half way. Parent and child talk through two pipes, one byte at a
// time:
//
//   orvtest::ChildProcess child([](orvtest::ChildProcess& self) {
//     ...             // in the child
//     self.Tell();    // wakes the parent's AwaitChild()
//     self.Await();   // waits for the parent's Release()
//     return 0;       // the child's exit code
//   });
//   ASSERT_TRUE(child.AwaitChild());
//   child.Release();
//   EXPECT_EQ(child.Wait(), 0);
//
// The child leaves with _exit, so it runs no destructors or handlers of the
// parent's state. A child not waited for is waited for by the destructor.
#ifndef ORV_TESTS_SUPPORT_CHILD_PROCESS_H
#define ORV_TESTS_SUPPORT_CHILD_PROCESS_H

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_input.h"

namespace orvtest {

class ChildProcess {
 public:
  template <typename Body>
  explicit ChildProcess(Body body) {
    if (pipe(toChild_) != 0 || pipe(toParent_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild_[1]);
      close(toParent_[0]);
      _exit(body(*this));
    }
    close(toChild_[0]);
    close(toParent_[1]);
  }
  ~ChildProcess() {
    if (pid_ > 0) Wait();
    for (int fd : {toChild_[1], toParent_[0]})
      if (fd >= 0) close(fd);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // In the child.
  void Tell() { (void)!write(toParent_[1], "x", 1); }
  void Await() {
    char c;
    (void)!read(toChild_[0], &c, 1);
  }
  // The same, giving up after `ms` milliseconds (false).
  bool Await(int ms) {
    pollfd ready = {toChild_[0], POLLIN, 0};
    char c;
    return poll(&ready, 1, ms) == 1 && read(toChild_[0], &c, 1) == 1;
  }

  // In the parent.
  bool AwaitChild() {
    char c;
    return read(toParent_[0], &c, 1) == 1;
  }
  // The same, giving up after `ms` milliseconds (false): for children that
  // may hang in the code under test.
  bool AwaitChild(int ms) {
    pollfd ready = {toParent_[0], POLLIN, 0};
    return poll(&ready, 1, ms) == 1 && AwaitChild();
  }
  // A child that has ended already is not released: its status tells.
  void Release() { WriteToChild(toChild_[1], "x"); }
  // The child's exit code; -1 when it was killed or never started.
  int Wait() {
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    const bool started = pid_ > 0;
    pid_ = -1;
    return started && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The child's exit code when it ends within `ms` milliseconds; otherwise
  // it is killed and the result is -2.
  int WaitFor(int ms) {
    for (int waited = 0; pid_ > 0; waited += kPollMs) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (waited >= ms) {
        Kill();
        return -2;
      }
      usleep(kPollMs * 1000);
    }
    return -1;
  }
  // Ends the child at once, wherever it is, and waits for it.
  void Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    Wait();
  }

 private:
  static constexpr int kPollMs = 20;
  int toChild_[2] = {-1, -1};
  int toParent_[2] = {-1, -1};
  pid_t pid_ = -1;
};

}  // namespace orvtest

#endif
