// What the client benchmarks share: a MariaDB server of the program's own
// (private_server.h), a private server installation whose library
// connects to it, one C API connection for the floor, the registration of a
// measured loop (5 runs, min / median / max) and a report that ends with
// the ratios of medians the program asks for.
#ifndef ORV_BENCH_CLIENT_BENCH_H
#define ORV_BENCH_CLIENT_BENCH_H

#include <benchmark/benchmark.h>
#include <mysql.h>
#include <platform/win32.h>
#include <sandrel/sandrel.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbconn/dbconn.h"
#include "msqlpool/msqlpool.h"
#include "mysql_test_db.h"
#include "mysql_test_settings.h"
#include "orv_test_env.h"
#include "private_server.h"
#include "test_paths.h"

namespace clientbench {

namespace fs = std::filesystem;

struct Setup {
  std::unique_ptr<orvtest::ServerInstallation> installation;
  std::unique_ptr<orvtest::MySqlTestDatabase> db;
  MYSQL* floor = nullptr;  // the floor's one connection
};

// The installation, the library's MySQL settings, the server's default
// logging (errors and the flow lines, to a file) and the floor's
// connection, all in the program's temporary folder dir, which an
// interrupted program removes (private_server.h) without ending the
// installation's scope.
inline bool Prepare(Setup& setup, const fs::path& dir, const char* pszProgram) {
  setup.installation = std::make_unique<orvtest::ServerInstallation>(pszProgram, dir);
  orvtest::WriteText(setup.installation->Root() / "dorwin.dll",
                     "ORV-STRINGTABLE 1\n3038 Root\n3039 Default\n");
  if (!setup.installation->NameRoot()) return false;
  setup.db = std::make_unique<orvtest::MySqlTestDatabase>();
  DWORD error = 0;
  if (!orvtest::StoreMySqlSettings(*setup.db, &error)) return false;
  SetEventLoggerOptions(plat::ToU16((dir / "mirelund.log").string()).c_str(),
                        plat::ToU16((dir / "mirelund.bak").string()).c_str(), 3, 64u << 20);
  setup.floor = mysql_init(nullptr);
  mysql_options(setup.floor, MYSQL_SET_CHARSET_NAME, "utf8");
  return mysql_real_connect(setup.floor, setup.db->host().c_str(), setup.db->user().c_str(),
                            setup.db->password().c_str(), setup.db->name().c_str(),
                            setup.db->port(), nullptr, CLIENT_MULTI_STATEMENTS) != nullptr;
}

inline double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
inline double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// A loop of nIterations calls, run 5 times.
inline void Register(const std::string& name, std::function<void(benchmark::State&)> fn,
                     int nIterations) {
  benchmark::RegisterBenchmark(name.c_str(), std::move(fn))
      ->Iterations(nIterations)
      ->Repetitions(5)
      ->ComputeStatistics("min", Min)
      ->ComputeStatistics("max", Max)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
}

// One line of the closing report: the median of one loop over another's.
struct Ratio {
  std::string numerator;
  std::string denominator;
  std::string text;  // printed before the ratio, e.g. "InsertClientRecord"
  std::string unit;  // printed after it, e.g. "x the C API"
  double target;
};

// The console report, then the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "median")
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const Ratio& ratio : ratios_) {
      const auto num = medians_.find(ratio.numerator);
      const auto den = medians_.find(ratio.denominator);
      if (num == medians_.end() || den == medians_.end()) continue;
      std::printf("%s: %.3f %s (target at most %.1f)\n", ratio.text.c_str(),
                  num->second / den->second, ratio.unit.c_str(), ratio.target);
    }
  }

 private:
  std::vector<Ratio> ratios_;
  std::map<std::string, double> medians_;
};

// The program: a temporary folder holding all it makes, the server, the
// installation, then registerAll(setup) and the runs (interleaved at
// random when bInterleave, so that a change in the machine's load reaches
// both sides of a ratio alike).
inline int Main(int argc, char** argv, const char* pszProgram, bool bInterleave,
                const std::function<void(Setup&)>& registerAll, std::vector<Ratio> ratios) {
  std::string pattern = std::string("/tmp/") + pszProgram + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path dir = pattern;
  int rc = 1;
  bool bStopped = true;
  {
    // A private runtime folder: the log's level mask is this program's own.
    setenv("ORV_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    fs::create_directories(dir / "runtime");
    orvbench::PrivateServer server(dir / "mysql", dir);
    if (server.started())
      setenv("ORV_TEST_MYSQL_CNF", (dir / "mysql" / "connection.cnf").c_str(), 1);
    Setup setup;
    if (server.started() && Prepare(setup, dir, pszProgram)) {
      registerAll(setup);
      std::vector<char*> args(argv, argv + argc);
      char interleave[] = "--benchmark_enable_random_interleaving=true";
      if (bInterleave) args.push_back(interleave);
      args.push_back(nullptr);
      int n = static_cast<int>(args.size()) - 1;
      benchmark::Initialize(&n, args.data());
      RatioReporter reporter(std::move(ratios));
      try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
        rc = 0;
      } catch (const std::exception& e) {  // the server is stopped all the same
        std::fprintf(stderr, "%s: %s\n", pszProgram, e.what());
      }
      benchmark::Shutdown();
    } else {
      std::fprintf(stderr, "%s: cannot set up the server or installation\n", pszProgram);
    }
    // The library's pooled connections stay idle until it unloads; dropping
    // the database does not wait for them.
    if (setup.floor != nullptr) mysql_close(setup.floor);
    setup.db.reset();
    bStopped = server.Stop();
  }
  // A server that did not stop is found through its state folder, inside.
  std::error_code ec;
  if (bStopped) fs::remove_all(dir, ec);
  return rc;
}

}  // namespace clientbench

#endif
