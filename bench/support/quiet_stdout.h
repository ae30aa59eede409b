// Standard output on /dev/null for a scope (a step's progress line), the
// benchmark's report going on after it.
#ifndef ORV_BENCH_QUIET_STDOUT_H
#define ORV_BENCH_QUIET_STDOUT_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace orvbench {

class QuietStdout {
 public:
  QuietStdout() : m_saved(dup(1)) {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(m_saved, 1);
    close(m_saved);
  }

 private:
  int m_saved;
};

}  // namespace orvbench

#endif
