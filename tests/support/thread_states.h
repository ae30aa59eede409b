// The scheduling states of a process's threads, from /proc: whether a
// stopped process has really stopped. kill(SIGSTOP) returns before it has:
// the kernel wakes one thread to take the signal, and only that thread,
// once it runs, stops the others, so on a loaded machine the rest may go
// on serving (a query among them) for a while.
#ifndef ORV_TESTS_SUPPORT_THREAD_STATES_H
#define ORV_TESTS_SUPPORT_THREAD_STATES_H

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

namespace orvtest {

struct ThreadStates {
  std::map<char, int> counts;  // threads by state letter (R, S, D, T, t, Z...)
  int notStopped = 0;          // threads that may still run: neither stopped nor dead

  // "T:37", "R:1 S:12": the states and their counts.
  std::string Text() const {
    std::string text;
    for (const auto& [state, count] : counts)
      text += (text.empty() ? "" : " ") + std::string(1, state) + ":" + std::to_string(count);
    return text.empty() ? "no threads" : text;
  }
  bool AllStopped() const { return !counts.empty() && notStopped == 0; }
};

// A thread's state letter: the field after the name in parentheses, which
// may itself hold spaces and parentheses; '?' when it can't be read.
inline char ThreadState(const std::filesystem::path& stat) {
  std::ifstream in(stat);
  std::string line;
  std::getline(in, line);
  const std::size_t end = line.rfind(") ");
  return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}

inline ThreadStates ReadThreadStates(pid_t pid) {
  ThreadStates states;
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    const char state = ThreadState(task.path() / "stat");
    if (state == '?') continue;  // ended between the listing and the read
    ++states.counts[state];
    if (std::string("TtZX").find(state) == std::string::npos) ++states.notStopped;
  }
  return states;
}

}  // namespace orvtest

#endif
