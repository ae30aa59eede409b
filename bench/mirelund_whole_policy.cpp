// Cost of reading a whole policy (DBGetPolicySettings with section 1, then
// DBFreePolicySettings): every one of its twenty sections written through
// DBSetPolicySettings, the IDS/IPS detectors and the application-control
// category trees included, from the samples of the settings tests. Two
// policies hold such settings (the preconfigured policy and policy 3).
//
// The floor runs the very statements one whole read runs (recorded from
// the library's connection) through the SQLite C API on one connection,
// reading every column of every row as text: what the read costs the
// database alone.
//
// The program runs itself again with a private runtime folder, so that no
// other process changes the shared log level while it measures.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <platform/win32.h>
#include <sandrel/sandrel.h>

#include "dlp_test_data.h"
#include "orv_test_env.h"
#include "polsett/polsett.h"
#include "support/own_runtime.h"
#include "support/settings_installation.h"
#include "support/statement_floor.h"
#include "whole_policy_data.h"

namespace fs = std::filesystem;

namespace {

constexpr WORD kReadPolicy = 3;

// The installation with the catalogues and the two whole policies. The
// helpers of the settings tests write the catalogues and dictionaries through
// a connection of the library's wrapper of their own.
class Installation {
 public:
  bool Prepare() {
    if (!base_.Open("mirelund_whole_policy_bench")) return false;
    CppSQLite3DB db;
    db.open(base_.File().c_str());
    DWORD dwError = 0;
    const bool bReady = polsett_test::RegisterCatalogues(db) &&
                        polsett_test::WriteWholePolicy(0, 1, &dwError);
    if (bReady) polsett_test::FillDictionaries(db);
    db.close();
    return bReady && polsett_test::WriteWholePolicy(kReadPolicy, 3, &dwError);
  }

  fs::path File() const { return base_.File(); }

 private:
  orvbench::SettingsInstallation base_;
};

Installation* g_pInstallation = nullptr;

bool ReadWhole() {
  void* pvData = nullptr;
  DWORD dwError = 0;
  if (!DBGetPolicySettings(kReadPolicy, SECTION_ALL_SETTINGS, &pvData, nullptr, &dwError))
    return false;
  return DBFreePolicySettings(SECTION_ALL_SETTINGS, &pvData, nullptr, &dwError);
}

void BM_WholePolicyRead(benchmark::State& state) {
  for (auto _ : state) {
    if (!ReadWhole()) {
      state.SkipWithError("DBGetPolicySettings failed");
      return;
    }
  }
}

// The same statements on the C API, every value read as text.
void BM_FloorSameStatements(benchmark::State& state) {
  const std::vector<std::string> vtStatements = statementfloor::Record(&ReadWhole);
  sqlite3* pDB = nullptr;
  if (vtStatements.empty() || sqlite3_open_v2(g_pInstallation->File().c_str(), &pDB, SQLITE_OPEN_READONLY,
                                nullptr) != SQLITE_OK) {
    sqlite3_close(pDB);
    state.SkipWithError("cannot record the statements");
    return;
  }
  for (auto _ : state) statementfloor::Replay(pDB, vtStatements);
  state.counters["statements"] = static_cast<double>(vtStatements.size());
  sqlite3_close(pDB);
}

BENCHMARK(BM_WholePolicyRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorSameStatements)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<Installation> installation;
  return orvbench::RunInOwnRuntime(
      argc, argv, "MIRELUND_WHOLE_POLICY_BENCH_RUNTIME", "/tmp/mirelund-whole-policy-bench-XXXXXX",
      "write the whole policies", [&] {
        installation = std::make_unique<Installation>();
        g_pInstallation = installation.get();
        return installation->Prepare();
      });
}
