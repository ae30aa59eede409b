// The export tool's policy step at 50 and 100 policies: each policy's whole
// document built from a policy's settings (the thirteen sections, records
// with list entries) and written as its file in the policy folder, with the
// console progress. The step must stay linear: the run at 100 policies may
// take at most 2.2 times the run at 50, which the program checks after the
// measurements (exit status 1 when it does not hold).
//
// The settings come from records built here, in place of the library's
// whole-policy read; the policy list and the files are real.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <platform/win32.h>

#include "bench/support/quiet_stdout.h"
#include "lodestow_policy/policyjson.h"
#include "lodestow_policy/policystep.h"
#include "section_records.h"

namespace fs = std::filesystem;

namespace {

fs::path g_dir;
lodestow_test::Records* g_pRecords = nullptr;
ALL_POLICY_SETTINGS g_all;

// A policy whose lists are not empty: exclusions, URLs and rules.
void FillRecords(lodestow_test::Records& records) {
  for (int i = 0; i < 20; ++i) {
    DLP_DOMAIN_WHITELIST_STATUS domain;
    domain.domain_id = DWORD(i);
    domain.domain_name = "example" + std::to_string(i) + ".org";
    domain.status = BYTE(i & 1);
    records.dlp.vtDomainWhiteList.push_back(domain);
    records.fam.vtExclusionPaths.push_back("C:\\Data\\Folder" + std::to_string(i));
  }
}

bool Settings(WORD, ALL_POLICY_SETTINGS** ppAll, DWORD* pdwError) {
  g_all = g_pRecords->All();
  *ppAll = &g_all;
  *pdwError = 0;
  return true;
}
void FreeSettings(ALL_POLICY_SETTINGS** ppAll) { *ppAll = nullptr; }
bool Details(WORD wPolicyId, ACPOLICY* pPolicy, DWORD* pdwError) {
  pPolicy->PolicyId = wPolicyId;
  const std::string name = "Policy " + std::to_string(wPolicyId);
  for (size_t i = 0; i < name.size(); ++i) pPolicy->PolicyName[i] = name[i];
  *pdwError = 0;
  return true;
}
const PolicyReads kReads = {&Settings, &FreeSettings, &Details};

bool Document(const ACPOLICY* pPolicy, DWORD* pdwError, std::string* pstrJson) {
  return BuildPolicyJson(kReads, pPolicy, pdwError, pstrJson);
}

void BM_PolicyStep(benchmark::State& state) {
  std::vector<ACPOLICY> policies(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < policies.size(); ++i) {
    std::memset(&policies[i], 0, sizeof(ACPOLICY));
    DWORD dwIgnored = 0;
    Details(WORD(i + 2), &policies[i], &dwIgnored);
  }
  const fs::path folder = g_dir / "Policy";
  CToolLog log(u"GetPolicyJsonFromORVServer");
  orvbench::QuietStdout quiet;  // the progress line
  for (auto _ : state) {
    state.PauseTiming();  // a new folder for each step, as for each run
    fs::remove_all(folder);
    fs::create_directories(folder);
    state.ResumeTiming();
    if (!ExportPolicyFiles(log, folder.c_str(), policies, &Document)) {
      state.SkipWithError("the policy step failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PolicyStep)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Repetitions(9);

// Keeps the median of each run, to compare the sizes afterwards.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "median") medians[run.run_name.args] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/lodestow-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  g_dir = pattern;
  setenv("ORV_LODESTOW_LOG_FILE", "", 1);  // no log file: its writes are not the step's cost
  lodestow_test::Records records;
  FillRecords(records);
  g_pRecords = &records;
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(g_dir, ec);
  const double n = reporter.medians["50"], twice = reporter.medians["100"];
  if (n <= 0 || twice <= 0) return 0;  // filtered out
  std::fprintf(stderr, "policy step: 100 policies take %.2f times 50 (at most 2.2)\n", twice / n);
  return twice / n <= 2.2 ? 0 : 1;
}
