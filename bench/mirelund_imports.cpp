// Every import of the database library, each on a file that the library's
// own export made on an exporting server, into an importing server, with
// the server's files ("rizuvu.db", "hestoril.db", the configuration and
// temp folders) and the import files on the disk of the system's temporary
// folder, where every commit is synced:
//
//   DBImportPolicies              policies 3 and 5 of a policies file
//   DBImportGroupsAndPolicies     group 10 and its policy 3 (mode 1)
//   DBImportSinglePolicyFromCloud a file of policy 3 alone
//   DBImportWebConUser            1,000 web-console users
//   DBImportFirewallExceptions    30 rules of a policy, merged into policy 2's
//   DBDlpAdmnSettImport           200 entries of the DLP application allow-list
//   DlpImportDictionary           a dictionary of 300 keywords
//   DBReadDBForPolicies           the list of the policies file
//   DBReadDBForPolicies/large     the list of a file of 3,300 policies (115 MiB),
//                                 each with its settings rows
//                                 (bench/support/policy_copies.h)
//   DBImportPolicies/large        the first and the last policy of that file
//
// The servers are those of the policy import tests
// (bench/support/exporting_server.h, bench/support/importing_server.h);
// the policy imports mirror to a private MariaDB server. Each iteration
// imports a fresh copy of its file, written out to the disk before the
// timing resumes (bench/support/fresh_copy.h); the imports that add rows
// (users, allow-list entries, the dictionary) have them taken out again
// untimed, so every iteration adds the same. A priming import of each
// policy file before the benchmarks leaves its policies there, so every
// timed policy import finds them by name and replaces their settings.
// Repetitions are interleaved (10 unless --benchmark_repetitions=N is
// given); the program ends with each import's median, minimum and maximum.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/fresh_copy.h"
#include "bench/support/import_calls.h"
#include "bench/support/mirelund_bench.h"
#include "bench/support/prepared_imports.h"
#include "bench/support/spread_reporter.h"

namespace {

namespace fs = std::filesystem;
using orvbench::PreparedFiles;

PreparedFiles g_files;

// One import: its file, the call on a copy of it (bench/support/
// import_calls.h; it succeeded when it returned true with code 0), the
// imports timed in one repetition, whether it is a policy import (primed),
// and what takes the rows it added out again (nothing for most).
struct Import {
  std::string strName;
  fs::path prepared;
  std::function<bool(const std::u16string&, DWORD&)> call;
  int nIterations;
  bool bPolicies = false;
  std::function<void()> undo = {};
};

// Whether the import succeeded on the file; the reason given to the state
// when not.
bool Imported(benchmark::State& state, const Import& import, const std::u16string& wstrFile) {
  DWORD dwError = 0;
  if (import.call(wstrFile, dwError) && dwError == 0) return true;
  state.SkipWithError(("the import failed (code " + std::to_string(dwError) + ")").c_str());
  return false;
}

// Runs the statement on one of the server's databases.
std::function<void()> Undo(const char* pszDatabase, std::string strSql) {
  return [pszDatabase, strSql] { orvbench::SqliteFile(orvbench::Live(pszDatabase).string()).Run(strSql); };
}

std::vector<Import> Imports() {
  using namespace std::placeholders;
  using orvbench::Policies;
  const WORD wFirst = orvbench::kFirstCopy, wLast = orvbench::kLastCopy;
  const std::string strAddedApps = orvbench::Sql(
      "delete from DlpGlobalAppWhiteList where ApplicationName like '%q%%';", orvbench::kAllowedAppPrefix);
  const std::string strAddedDictionary = orvbench::Sql(
      "delete from DlpGlobalDictionary where DictionaryName = %Q;", orvbench::kDictionaryName);
  return {
      {"DBImportPolicies", g_files.policies, std::bind(Policies, std::vector<WORD>{3, 5}, _1, _2), 10, true},
      {"DBImportGroupsAndPolicies", g_files.groups, orvbench::GroupsAndPolicies, 10, true},
      {"DBImportSinglePolicyFromCloud", g_files.single, orvbench::SinglePolicy, 10, true},
      {"DBImportWebConUser", g_files.users, orvbench::WebUsers, 10, false,
       Undo("hestoril.db", "delete from WebConUsers where UserType != 0;")},
      {"DBImportFirewallExceptions", g_files.firewall, orvbench::FirewallRules, 10},
      {"DBDlpAdmnSettImport", g_files.allowedApps, orvbench::AllowedApps, 10, false,
       Undo("rizuvu.db", strAddedApps)},
      {"DlpImportDictionary", g_files.dictionary, orvbench::Dictionary, 10, false,
       Undo("rizuvu.db", strAddedDictionary)},
      {"DBReadDBForPolicies", g_files.policies, orvbench::PolicyList, 10},
      {"DBReadDBForPolicies/large", g_files.large, orvbench::PolicyList, 5},
      {"DBImportPolicies/large", g_files.large,
       std::bind(Policies, std::vector<WORD>{wFirst, wLast}, _1, _2), 3, true},
  };
}

// Runs the step with the timing paused; false when it fails or throws.
bool Untimed(benchmark::State& state, const std::function<bool()>& step) {
  state.PauseTiming();
  bool bDone = false;
  try {
    bDone = step();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  state.ResumeTiming();
  return bDone;
}

void TimeImport(benchmark::State& state, const Import& import) {
  const fs::path work = orvbench::Base() / "import" / import.prepared.filename();
  const std::u16string wstrWork = plat::ToU16(work.string());
  for (auto _ : state) {
    if (!Untimed(state, [&] { return orvbench::FreshCopy(import.prepared, work); })) {
      state.SkipWithError("cannot copy the file");
      break;
    }
    if (!Imported(state, import, wstrWork)) break;
    if (import.undo && !Untimed(state, [&] { return import.undo(), true; })) {
      state.SkipWithError("cannot take the imported rows out");
      break;
    }
  }
}

// One untimed import of each policy file, so that the timed ones find
// their policies; false (named) when one fails.
bool Prime(const std::vector<Import>& vtImports) {
  for (const Import& import : vtImports) {
    if (!import.bPolicies) continue;
    const fs::path work = orvbench::Base() / "import" / import.prepared.filename();
    DWORD dwError = 0;
    if (orvbench::FreshCopy(import.prepared, work) &&
        import.call(plat::ToU16(work.string()), dwError) && dwError == 0)
      continue;
    std::fprintf(stderr, "the priming import %s failed (code %lu)\n", import.strName.c_str(),
                 static_cast<unsigned long>(dwError));
    return false;
  }
  return true;
}

void PrintSizes() {
  for (const fs::path* p : {&g_files.policies, &g_files.groups, &g_files.single, &g_files.firewall,
                            &g_files.allowedApps, &g_files.dictionary, &g_files.users, &g_files.large})
    std::printf("%s: %ju bytes\n", p->filename().c_str(), static_cast<uintmax_t>(fs::file_size(*p)));
}

int Run(int argc, char** argv) {
  try {
    if (!orvbench::PrepareFiles(g_files)) return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot prepare the files: %s\n", e.what());
    return 1;
  } catch (const CppSQLite3Exception& e) {
    std::fprintf(stderr, "cannot prepare the files: %s\n", e.message());
    return 1;
  }
  PrintSizes();
  fs::create_directories(orvbench::Base() / "import");
  static const std::vector<Import> vtImports = Imports();
  if (!Prime(vtImports)) return 1;
  for (const Import& import : vtImports)
    benchmark::RegisterBenchmark(import.strName.c_str(), TimeImport, import)
        ->Iterations(import.nIterations)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  orvbench::InitializeRepeated(std::vector<char*>(argv, argv + argc), 10);
  orvbench::SpreadReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return orvbench::RunPrivately(argc, argv, true, Run); }
