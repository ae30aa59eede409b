// A benchmark's own runtime folder: the event log maps its shared state when
// the library loads, so the folder must be set before the program starts.
// RunInOwnRuntime is the whole main of such a program.
#ifndef ORV_BENCH_OWN_RUNTIME_H
#define ORV_BENCH_OWN_RUNTIME_H

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "statement_floor.h"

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

// Removes the runtime folder on every way out of the program's main.
class RuntimeFolder {
 public:
  explicit RuntimeFolder(std::string path) : m_path(std::move(path)) {}
  ~RuntimeFolder() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;
  bool empty() const { return m_path.empty(); }

 private:
  std::string m_path;
};

// Runs the program in its own runtime folder (see OwnRuntime) with every
// connection's statements recorded for the floors: prepare() (bool; it may
// throw) once, then the benchmarks the command line
// names. pszWhat completes "cannot ..." when prepare fails or throws.
template <typename Prepare>
int RunInOwnRuntime(int argc, char** argv, const char* pszMarker, const char* pszPattern,
                    const char* pszWhat, Prepare&& prepare) {
  const RuntimeFolder runtime(OwnRuntime(argv, pszMarker, pszPattern));
  if (runtime.empty()) return 1;
  statementfloor::TraceEveryConnection();
  benchmark::Initialize(&argc, argv);
  try {
    if (!prepare()) {
      std::fprintf(stderr, "cannot %s\n", pszWhat);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot %s: %s\n", pszWhat, e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "cannot %s\n", pszWhat);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace orvbench

#endif  // ORV_BENCH_OWN_RUNTIME_H
