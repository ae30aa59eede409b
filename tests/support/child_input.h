// Writing to a child process's input, which the child may have stopped
// reading: it may have ended before the test typed everything. A write to a
// pipe nobody reads raises SIGPIPE, whose default ends the test program; here
// the writing thread holds SIGPIPE back for the write and EPIPE means the
// child has ended, which its exit status then tells.
#ifndef ORV_TESTS_SUPPORT_CHILD_INPUT_H
#define ORV_TESTS_SUPPORT_CHILD_INPUT_H

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace orvtest {

// Holds SIGPIPE back on this thread while it lives, and takes a SIGPIPE that
// arrived meanwhile off the thread before it goes (unless one was pending
// before: that one stays).
class HeldPipeSignal {
 public:
  HeldPipeSignal() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    bPendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~HeldPipeSignal() {
    sigset_t pending;
    sigpending(&pending);
    if (!bPendingBefore_ && sigismember(&pending, SIGPIPE) == 1) {
      const timespec now = {0, 0};
      while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  HeldPipeSignal(const HeldPipeSignal&) = delete;
  HeldPipeSignal& operator=(const HeldPipeSignal&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool bPendingBefore_ = false;
};

// Writes all of text to the child's input: false when the child no longer
// reads it (EPIPE) or the write fails otherwise.
inline bool WriteToChild(int fd, const std::string& text) {
  HeldPipeSignal held;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace orvtest

#endif
