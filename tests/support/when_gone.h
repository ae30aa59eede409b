// A folder removed once this process has ended, whatever ended it: a
// normal end, a signal, or a kill outright such as ctest's time-out, which
// runs no destructor and no handler (scripts/when-gone keeps the watch, from
// outside the process and out of reach of what kills it).
#ifndef ORV_TESTS_SUPPORT_WHEN_GONE_H
#define ORV_TESTS_SUPPORT_WHEN_GONE_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_paths.h"

extern char** environ;

namespace orvtest {

// True once the watcher runs. It holds none of this process's files: a
// pipe this process writes to closes when the process ends, as before.
inline bool RemoveWhenGone(const std::filesystem::path& folder) {
  const std::string script = std::string(SourceDir()) + "/scripts/when-gone";
  const std::string pid = std::to_string(getpid());
  const char* argv[] = {"bash", script.c_str(), pid.c_str(), "rm", "-rf", "--", folder.c_str(),
                        nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t child = -1;
  const int rc = posix_spawnp(&child, "bash", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return rc == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A name that no other process of the machine gives a file: this
// process's pid and the start time the kernel gave it (a later process of
// the same pid starts later). Empty when /proc cannot tell.
inline std::string UniqueProcessName() {
  std::ifstream in("/proc/self/stat");
  std::string stat;
  std::getline(in, stat);
  // The process's name may hold spaces and parentheses: the fields follow
  // its last ") ", the state first and the start time 20th.
  const std::size_t nameEnd = stat.rfind(") ");
  if (nameEnd == std::string::npos) return {};
  std::istringstream fields(stat.substr(nameEnd + 2));
  std::string field;
  for (int i = 0; i < 20; ++i)
    if (!(fields >> field)) return {};
  return std::to_string(getpid()) + "-" + field;
}

}  // namespace orvtest

#endif
