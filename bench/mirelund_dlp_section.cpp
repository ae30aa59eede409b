// Cost of reading a policy's DLP settings section (DBGetPolicySettings of
// section 14, then DBFreePolicySettings) over catalogues of a server's
// size: 1,000 applications in 20 categories, 300 file types, 5
// confidential-data categories of 20 sub-categories each applying to 50
// of 200 countries, 200 dictionaries, and white lists of 100 applications,
// 100 domains and 50 network shares; about half of every list selected.
// Argument: the number of policies holding such selections. Beside the
// section's reader the export adds its entry and exit lines, the test that
// the section's main table has rows, and the record's allocation and release.
//
// The floor runs the very statements one read runs (recorded from the
// library's connection) through the SQLite C API, reading every column of
// every row as text: what the read costs the database alone.
//
// The program runs itself again with a private runtime folder, so that no
// other process changes the shared log level while it measures.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <platform/win32.h>
#include <sandrel/sandrel.h>

#include "orv_test_env.h"
#include "polsett/polsett.h"
#include "support/dlp_catalogue.h"
#include "support/own_runtime.h"
#include "support/settings_installation.h"
#include "support/sqlite_file.h"
#include "support/statement_floor.h"

namespace fs = std::filesystem;
using namespace dlpbench;

namespace {

// A policy of every argument's selections.
constexpr WORD kReadPolicy = 1;

bool Write(const DLP_SETTINGS& settings, WORD wPolicyId) {
  DWORD dwError = 0;
  return DBSetPolicySettings(wPolicyId, SECTION_DLP_SETTINGS, &settings, nullptr, &dwError);
}

// The section as the export hands it out, released again; its record
// copied to *pSettings when one is given.
bool Read(WORD wPolicyId, DLP_SETTINGS* pSettings = nullptr) {
  DWORD dwError = 0;
  void* pvData = nullptr;
  if (!DBGetPolicySettings(wPolicyId, SECTION_DLP_SETTINGS, &pvData, nullptr, &dwError) ||
      pvData == nullptr)
    return false;
  if (pSettings != nullptr) *pSettings = *static_cast<const DLP_SETTINGS*>(pvData);
  return DBFreePolicySettings(SECTION_DLP_SETTINGS, &pvData, nullptr, &dwError);
}

// The installation, the catalogues and the selections of the policies
// written so far (policies 0 to 9 exist).
class Catalogue {
 public:
  bool Prepare() {
    if (!base_.Open("mirelund_dlp_bench")) return false;
    DLP_SETTINGS seed;
    seed.vtAppCategories = Applications();
    seed.vtFileTypeCategories = FileTypes();
    seed.vtCDataCategories = ConfidentialData();
    if (!Write(seed, 0)) return false;
    orvbench::SqliteFile db(File().string());
    FillAdministratorLists(db);
    db.Close();
    if (!Read(0, &selection_)) return false;
    SelectHalf(selection_);
    return true;
  }

  // Writes the selections of policies 0 to n - 1 that are not there yet.
  bool SelectIn(int nPolicies) {
    for (; nWritten_ < nPolicies; ++nWritten_) {
      if (!Write(selection_, static_cast<WORD>(nWritten_))) return false;
    }
    return true;
  }

  fs::path File() const { return base_.File(); }

 private:
  orvbench::SettingsInstallation base_;
  DLP_SETTINGS selection_;
  int nWritten_ = 0;
};

Catalogue* g_pCatalogue = nullptr;

bool Ready(benchmark::State& state) {
  if (g_pCatalogue->SelectIn(static_cast<int>(state.range(0)))) return true;
  state.SkipWithError("cannot write the selections");
  return false;
}

void BM_DBGetPolicySettingsDlp(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    if (!Read(kReadPolicy)) {
      state.SkipWithError("DBGetPolicySettings failed");
      return;
    }
  }
}

// The same statements on the C API, every value read as text.
void BM_FloorSameStatements(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::vector<std::string> vtStatements =
      statementfloor::Record([] { return Read(kReadPolicy); });
  sqlite3* pDB = nullptr;
  if (vtStatements.empty() || sqlite3_open_v2(g_pCatalogue->File().c_str(), &pDB, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(pDB);
    state.SkipWithError("cannot record the statements");
    return;
  }
  for (auto _ : state) statementfloor::Replay(pDB, vtStatements);
  state.counters["statements"] = static_cast<double>(vtStatements.size());
  sqlite3_close(pDB);
}
// The selections only grow: each argument's read and floor run before the
// next argument writes more policies.
BENCHMARK(BM_DBGetPolicySettingsDlp)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorSameStatements)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DBGetPolicySettingsDlp)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorSameStatements)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<Catalogue> catalogue;
  return orvbench::RunInOwnRuntime(argc, argv, "MIRELUND_DLP_BENCH_RUNTIME",
                                   "/tmp/mirelund-dlp-bench-XXXXXX", "prepare the catalogues", [&] {
                                     catalogue = std::make_unique<Catalogue>();
                                     g_pCatalogue = catalogue.get();
                                     return catalogue->Prepare();
                                   });
}
