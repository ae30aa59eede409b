// The export tool on a seeded installation and a private MariaDB server:
// the client step, the policy step (both through the library, in this
// process) and the whole run of the program without prompts, at 1000
// clients with 50 policies and at 2000 clients with 100 (the test
// catalogues). With --server-dlp the installation holds DLP catalogues of a
// server's size (lodestow_seed seed --server-dlp: 1,000 applications, 300
// file types, 100 confidential-data sub-categories applying to 50 of 200
// countries, 200 dictionaries, about half of each list selected in every
// policy) and the sizes are 100, 500 and 1,000 policies with ten clients a
// policy. Each step must stay linear: its run at the last size may take at
// most 2.2 times its run at the one before, which has half as many policies
// and clients; the program checks that after the measurements (exit status
// 1 when it does not hold). Each step's median, minimum and maximum are
// listed at the end.
//
// The parent lays down the installation (lodestow_seed install), starts the
// server (scripts/mysql-fixture) and runs itself again inside them, since
// the library reads its surroundings once a process. The child seeds the
// first size, measures it, then seeds the clients and policies the next
// size adds and measures that, and so on.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lodestow_policy/clientjson.h"
#include "bench/support/private_server.h"
#include "bench/support/quiet_stdout.h"
#include "lodestow_policy/policyexport.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {

const char kBaseVariable[] = "LODESTOW_BENCH_BASE";
const char kServerDlpFlag[] = "--server-dlp";

struct Size {
  int nClients, nPolicies;
};
const std::vector<Size> kTestSizes = {{1000, 50}, {2000, 100}};
const std::vector<Size> kServerSizes = {{1000, 100}, {5000, 500}, {10000, 1000}};
// Fewer rounds at the server's sizes, whose whole run takes minutes.
const int kTestRepetitions = 7, kServerRepetitions = 3;

fs::path Base() { return fs::path(std::getenv(kBaseVariable)); }
fs::path Export() { return Base() / "server" / "Export"; }

// Runs a program of the build with standard input and output on files;
// its exit status, or -1.
int RunProgram(const std::string& name, std::vector<std::string> args,
               const std::string& input = "/dev/null") {
  const std::string program = std::string(orvtest::TestBinDir()) + "/" + name;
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

// The clients and policies of size beyond those of the size before.
bool Seed(const Size& size, const Size& before, bool bServerDlp) {
  std::vector<std::string> args = {"seed"};
  if (bServerDlp) args.push_back(kServerDlpFlag);
  for (const std::string& arg :
       {(Base() / "mysql" / "connection.cnf").string(),
        std::to_string(size.nPolicies - before.nPolicies),
        std::string(before.nPolicies == 0 ? "10" : "0"),
        std::to_string(size.nClients - before.nClients), std::to_string(before.nPolicies),
        std::to_string(before.nClients)})
    args.push_back(arg);
  const int nStatus = RunProgram("lodestow_seed", args);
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

struct Figures {
  double dMedian = 0, dMin = 0, dMax = 0;
};

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Keeps the median, minimum and maximum of each benchmark of a size.
class FiguresReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      Figures& figures = figures_[run.run_name.function_name];
      if (run.aggregate_name == "median") figures.dMedian = run.GetAdjustedRealTime();
      if (run.aggregate_name == "min") figures.dMin = run.GetAdjustedRealTime();
      if (run.aggregate_name == "max") figures.dMax = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, Figures>& figures() const { return figures_; }

 private:
  std::map<std::string, Figures> figures_;
};

std::map<std::string, Figures> RunSize(const Size& size, int nRepetitions) {
  std::printf("\n%d clients, %d policies\n", size.nClients, size.nPolicies);
  std::fflush(stdout);
  FiguresReporter reporter;
  benchmark::ClearRegisteredBenchmarks();
  for (const auto& [pszName, pfn] :
       {std::pair<const char*, void (*)(benchmark::State&)>{"ClientStep", &ClientStep},
        {"PolicyStep", &PolicyStep},
        {"WholeRun", &WholeRun}})
    benchmark::RegisterBenchmark(pszName, pfn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(nRepetitions)
        ->ComputeStatistics("min", Min)
        ->ComputeStatistics("max", Max)
        ->ReportAggregatesOnly(false);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return reporter.figures();
}

// The figures of every size, then the check of the last two sizes.
bool Report(const std::vector<Size>& sizes,
            const std::vector<std::map<std::string, Figures>>& figures) {
  std::fprintf(stderr, "\n");
  for (size_t i = 0; i < sizes.size(); ++i)
    for (const auto& [name, f] : figures[i])
      std::fprintf(stderr, "%s at %d clients, %d policies: median %.0f ms (min %.0f, max %.0f)\n",
                   name.c_str(), sizes[i].nClients, sizes[i].nPolicies, f.dMedian, f.dMin, f.dMax);
  bool bLinear = true;
  const std::map<std::string, Figures>& small = figures[figures.size() - 2];
  const std::map<std::string, Figures>& large = figures.back();
  for (const auto& [name, f] : small) {
    const auto it = large.find(name);
    if (it == large.end() || f.dMedian <= 0) continue;
    const double dRatio = it->second.dMedian / f.dMedian;
    std::fprintf(stderr, "%s: the double size takes %.2f times the single (at most 2.2)\n",
                 name.c_str(), dRatio);
    bLinear = bLinear && dRatio <= 2.2;
  }
  return bLinear;
}

// Whether the arguments hold the flag, which is taken out of them.
bool TakeFlag(int& argc, char** argv, const char* pszFlag) {
  char** const end = argv + argc;
  char** const kept = std::remove_if(
      argv + 1, end, [&](const char* pszArg) { return std::strcmp(pszArg, pszFlag) == 0; });
  const bool bFound = kept != end;
  *kept = nullptr;
  argc = static_cast<int>(kept - argv);
  return bFound;
}

int Measure(int argc, char** argv) {
  setenv("ORV_LODESTOW_LOG_FILE", (Base() / "lodestow.log").c_str(), 1);
  const bool bServerDlp = TakeFlag(argc, argv, kServerDlpFlag);
  benchmark::Initialize(&argc, argv);
  const std::vector<Size>& sizes = bServerDlp ? kServerSizes : kTestSizes;
  std::vector<std::map<std::string, Figures>> figures;
  Size before{0, 0};
  for (const Size& size : sizes) {
    if (!Seed(size, before, bServerDlp)) return 1;
    figures.push_back(RunSize(size, bServerDlp ? kServerRepetitions : kTestRepetitions));
    before = size;
  }
  benchmark::Shutdown();
  return Report(sizes, figures) ? 0 : 1;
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
  bool bStopped = true;
  bool bReady = RunProgram("lodestow_seed", {"install", pattern, orvtest::TestBinDir()}) == 0;
  if (bReady) {
    orvbench::PrivateServer server(Base() / "mysql", Base());
    bReady = server.started();
    if (bReady) nResult = orvbench::RunAgain(argv);
    bStopped = server.Stop();
  }
  if (!bReady)
    std::fprintf(stderr, "cannot lay down the installation or start the server (%s)\n", pattern);
  // A server that did not stop is found through its state folder, inside.
  if (nResult == 0 && bStopped) {
    std::error_code ec;
    fs::remove_all(pattern, ec);
  }
  return nResult;
}
