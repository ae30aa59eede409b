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
#include "internal/internal.h"
#include "orv_test_env.h"
#include "polsett/polsett.h"
#include "whole_policy_data.h"

namespace fs = std::filesystem;

namespace {

constexpr WORD kReadPolicy = 3;

// --- Statements the library's connections run, while recording.

bool g_bRecording = false;
std::vector<std::string> g_vtStatements;

int TraceStatement(unsigned, void*, void*, void* pSql) {
  if (g_bRecording) g_vtStatements.emplace_back(static_cast<const char*>(pSql));
  return 0;
}

// Every connection opened from now on (the library's too) reports the
// statements it starts.
int TraceEveryConnection(sqlite3* pDB, const char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(pDB, SQLITE_TRACE_STMT, TraceStatement, nullptr);
  return SQLITE_OK;
}

// The installation with the catalogues and the two whole policies.
class Installation {
 public:
  bool Prepare() {
    installation_ = std::make_unique<orvtest::ServerInstallation>("mirelund_whole_policy_bench");
    orvtest::WriteText(installation_->Root() / "dorwin.dll",
                       "ORV-STRINGTABLE 1\n3038 Root\n3039 Default\n");
    if (!installation_->NameRoot()) return false;
    const fs::path log = installation_->Base() / "bench.log";
    SetEventLoggerOptions(plat::ToU16(log.string()).c_str(),
                          plat::ToU16((installation_->Base() / "bench.bak").string()).c_str(), 1,
                          64u << 20);
    DWORD dwError = 0;
    if (!OpenDatabase(&dwError)) return false;
    CppSQLite3DB db;
    if (!OpenDatabase(&db, DB_TYPE_RIZUVU, &dwError)) return false;
    CppSQLite3FormatBuffer sql;
    for (int nId = 2; nId <= 9; ++nId)
      db.runStatement(sql.format("insert into policy values (%d, 0, %Q, NULL, %Q, 'x', 'x', NULL);",
                                 nId, ("p" + std::to_string(nId)).c_str(),
                                 ("guid-" + std::to_string(nId)).c_str()));
    const bool bReady = polsett_test::RegisterCatalogues(db) &&
                        polsett_test::WriteWholePolicy(0, 1, &dwError);
    if (bReady) polsett_test::FillDictionaries(db);
    CloseDatabase(&db);
    return bReady && polsett_test::WriteWholePolicy(kReadPolicy, 3, &dwError);
  }

  fs::path File() const { return installation_->Config() / "rizuvu.db"; }

 private:
  std::unique_ptr<orvtest::ServerInstallation> installation_;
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
  g_vtStatements.clear();
  g_bRecording = true;
  const bool bRead = ReadWhole();
  g_bRecording = false;
  sqlite3* pDB = nullptr;
  if (!bRead || sqlite3_open_v2(g_pInstallation->File().c_str(), &pDB, SQLITE_OPEN_READONLY,
                                nullptr) != SQLITE_OK) {
    sqlite3_close(pDB);
    state.SkipWithError("cannot record the statements");
    return;
  }
  for (auto _ : state) {
    for (const std::string& strSql : g_vtStatements) {
      sqlite3_stmt* pStmt = nullptr;
      if (sqlite3_prepare_v2(pDB, strSql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK) continue;
      std::vector<std::string> vtValues;
      const int nColumns = sqlite3_column_count(pStmt);
      while (sqlite3_step(pStmt) == SQLITE_ROW) {
        for (int i = 0; i < nColumns; ++i) {
          const unsigned char* pszValue = sqlite3_column_text(pStmt, i);
          vtValues.emplace_back(pszValue != nullptr ? reinterpret_cast<const char*>(pszValue) : "");
        }
      }
      sqlite3_finalize(pStmt);
      benchmark::DoNotOptimize(vtValues.data());
    }
  }
  state.counters["statements"] = static_cast<double>(g_vtStatements.size());
  sqlite3_close(pDB);
}

BENCHMARK(BM_WholePolicyRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorSameStatements)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("MIRELUND_WHOLE_POLICY_BENCH_RUNTIME") == nullptr) {
    char pattern[] = "/tmp/mirelund-whole-policy-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    setenv("MIRELUND_WHOLE_POLICY_BENCH_RUNTIME", pattern, 1);
    setenv("ORV_RUNTIME_DIR", pattern, 1);
    execv("/proc/self/exe", argv);
    return 1;
  }
  sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(TraceEveryConnection));
  Installation installation;
  g_pInstallation = &installation;
  benchmark::Initialize(&argc, argv);
  try {
    if (!installation.Prepare()) {
      std::fprintf(stderr, "cannot write the whole policies\n");
      return 1;
    }
  } catch (const CppSQLite3Exception& e) {
    std::fprintf(stderr, "cannot write the whole policies: %s\n", e.message());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(std::getenv("MIRELUND_WHOLE_POLICY_BENCH_RUNTIME"), ec);
  return 0;
}
