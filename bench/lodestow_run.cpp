// The export tool on a seeded installation and a private MariaDB server:
// the client step, the policy step (both through the library, in this
// process) and the whole run of the program without prompts, at 1000
// clients with 50 policies and at 2000 clients with 100. Each step must stay
// linear: its run at the larger size may take at most 2.2 times its run at
// the smaller one, which the program checks after the measurements (exit
// status 1 when it does not hold).
//
// The parent lays down the installation (lodestow_seed install), starts the
// server (scripts/mysql-fixture) and runs itself again inside them, since
// the library reads its surroundings once a process. The child seeds the
// first size, measures it, seeds as many clients and policies again and
// measures the second size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lodestow_policy/clientjson.h"
#include "bench/support/quiet_stdout.h"
#include "lodestow_policy/policyexport.h"

namespace fs = std::filesystem;

namespace {

const char kBaseVariable[] = "LODESTOW_BENCH_BASE";
const int kSmallClients = 1000, kSmallPolicies = 50;

fs::path Base() { return fs::path(std::getenv(kBaseVariable)); }
fs::path Export() { return Base() / "server" / "Export"; }

// Runs a program of the build with standard input and output on files;
// its exit status, or -1.
int RunProgram(const std::string& name, std::vector<std::string> args,
               const std::string& input = "/dev/null") {
  const std::string program = std::string(LODESTOW_BENCH_BIN_DIR) + "/" + name;
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  const std::string output = (Base() / (name + ".out")).string();
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int MySqlFixture(const char* pszAction) {
  const std::string command = std::string("'") + LODESTOW_MYSQL_FIXTURE_SCRIPT + "' " +
                              pszAction + " '" + (Base() / "mysql").string() + "' >/dev/null";
  return std::system(command.c_str());
}

bool Seed(int nClients, int nPolicies, int nFirstClient, int nFirstPolicy) {
  const int nStatus =
      RunProgram("lodestow_seed", {"seed", (Base() / "mysql" / "connection.cnf").string(),
                                   std::to_string(nPolicies), nFirstPolicy == 0 ? "10" : "0",
                                   std::to_string(nClients), std::to_string(nFirstPolicy),
                                   std::to_string(nFirstClient)});
  if (nStatus != 0) std::fprintf(stderr, "seeding failed: see %s\n", Base().c_str());
  return nStatus == 0;
}

void ClientStep(benchmark::State& state) {
  for (auto _ : state) {
    std::string strJson;
    DWORD dwError = 1;
    std::set<DWORD> unsupported;
    if (!GetClientJsonFromORVServer(&strJson, &dwError, &unsupported)) {
      state.SkipWithError("the client step failed");
      break;
    }
    benchmark::DoNotOptimize(strJson.data());
  }
}

void PolicyStep(benchmark::State& state) {
  const fs::path folder = Base() / "Policy";
  orvbench::QuietStdout quiet;  // the progress line
  for (auto _ : state) {
    state.PauseTiming();  // a new folder for each step, as for each run
    fs::remove_all(folder);
    fs::create_directories(folder);
    state.ResumeTiming();
    DWORD dwError = 1;
    if (!GetPolicyJsonFromORVServer((folder.string() + "/").c_str(), &dwError, nullptr)) {
      state.SkipWithError("the policy step failed");
      break;
    }
  }
}

// The program with the default folder; the export folder is removed between
// runs, as each run starts without one.
void WholeRun(benchmark::State& state) {
  const std::string answers = (Base() / "answers.txt").string();
  FILE* pFile = std::fopen(answers.c_str(), "w");
  std::fputs("n\n\n", pFile);
  std::fclose(pFile);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(Export());
    state.ResumeTiming();
    if (RunProgram("lodestow", {}, answers) != 0) {
      state.SkipWithError("the run failed");
      break;
    }
  }
}

// Keeps the median of each benchmark of a size.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

std::map<std::string, double> RunSize(int nClients) {
  std::printf("\n%d clients, %d policies\n", nClients, nClients / 20);
  std::fflush(stdout);
  MedianReporter reporter;
  benchmark::ClearRegisteredBenchmarks();
  for (const auto& [pszName, pfn] :
       {std::pair<const char*, void (*)(benchmark::State&)>{"ClientStep", &ClientStep},
        {"PolicyStep", &PolicyStep},
        {"WholeRun", &WholeRun}})
    benchmark::RegisterBenchmark(pszName, pfn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(7)
        ->ReportAggregatesOnly(false);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return reporter.medians;
}

int Measure(int argc, char** argv) {
  setenv("ORV_LODESTOW_LOG_FILE", (Base() / "lodestow.log").c_str(), 1);
  benchmark::Initialize(&argc, argv);
  if (!Seed(kSmallClients, kSmallPolicies, 0, 0)) return 1;
  const std::map<std::string, double> small = RunSize(kSmallClients);
  if (!Seed(kSmallClients, kSmallPolicies, kSmallClients, kSmallPolicies)) return 1;
  const std::map<std::string, double> large = RunSize(2 * kSmallClients);
  benchmark::Shutdown();
  bool bLinear = true;
  for (const auto& [name, dSmall] : small) {
    const auto it = large.find(name);
    if (it == large.end() || dSmall <= 0) continue;
    const double dRatio = it->second / dSmall;
    std::fprintf(stderr, "%s: the double size takes %.2f times the single (at most 2.2)\n",
                 name.c_str(), dRatio);
    bLinear = bLinear && dRatio <= 2.2;
  }
  return bLinear ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv(kBaseVariable) != nullptr) return Measure(argc, argv);
  char pattern[] = "/tmp/lodestow-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  setenv(kBaseVariable, pattern, 1);
  setenv("ORV_REGISTRY_FILE", (Base() / "registry.ini").c_str(), 1);
  setenv("ORV_MODULE_DIR", (Base() / "modules").c_str(), 1);
  setenv("ORV_RUNTIME_DIR", (Base() / "runtime").c_str(), 1);
  int nResult = 1;
  if (RunProgram("lodestow_seed", {"install", pattern, LODESTOW_BENCH_BIN_DIR}) == 0 &&
      MySqlFixture("start") == 0) {
    const pid_t pid = fork();
    if (pid == 0) {
      execv("/proc/self/exe", argv);
      _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
      nResult = WEXITSTATUS(status);
    MySqlFixture("stop");
  } else {
    std::fprintf(stderr, "cannot lay down the installation or start the server (%s)\n", pattern);
  }
  if (nResult == 0) {
    std::error_code ec;
    fs::remove_all(pattern, ec);
  }
  return nResult;
}
