// A benchmark's own runtime folder: the event log maps its shared state when
// the library loads, so the folder must be set before the program starts.
#ifndef ORV_BENCH_OWN_RUNTIME_H
#define ORV_BENCH_OWN_RUNTIME_H

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace orvbench {

// On the first start makes a new folder from pattern (a mkdtemp template),
// names it in ORV_RUNTIME_DIR and in pszMarker, and starts the program again
// in place; on the second start returns that folder. Empty on failure.
inline std::string OwnRuntime(char** argv, const char* pszMarker, std::string pattern) {
  if (const char* pszFolder = std::getenv(pszMarker)) return pszFolder;
  if (mkdtemp(pattern.data()) == nullptr) return {};
  setenv(pszMarker, pattern.c_str(), 1);
  setenv("ORV_RUNTIME_DIR", pattern.c_str(), 1);
  execv("/proc/self/exe", argv);
  return {};
}

}  // namespace orvbench

#endif  // ORV_BENCH_OWN_RUNTIME_H
