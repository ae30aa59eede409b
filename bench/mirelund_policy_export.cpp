// Cost of a policy export of 50 policies (export 76): starting from the
// schema cache "polschma.dat", and without it (the ninety tables made
// anew, the cache rewritten). The floor is the same work on the bare
// SQLite C API: the cache's bytes copied, the live file attached, the
// export's marker row and one insert-select per table (the statements an
// export ran, recorded from its connections) in one transaction.
//
// The program makes a private installation (registry, "ver.cnf", root
// folder) with a "rizuvu.db" of every table of the schema (made before the
// library opens it) and 50 policies holding one row in every table of the
// export's set (the tables of the cache a first export writes), and names
// its root before the library reads it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "acpolset/acpolset.h"
#include "orv_test_env.h"
#include "support/schema_tables.h"
#include "support/sqlite_file.h"
#include "support/statement_floor.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPolicies = 50;

orvtest::ServerInstallation* g_installation = nullptr;
std::vector<WORD> g_policyIds;

fs::path Config() { return g_installation->Config(); }
fs::path Cache() { return Config() / "polschma.dat"; }

bool IsInteger(std::string type) {
  std::transform(type.begin(), type.end(), type.begin(), ::toupper);
  return type.find("INT") != std::string::npos;
}

// A row of index n in every column: integers n, texts 'v<n>'.
void InsertRow(orvbench::SqliteFile& db, const std::string& table, int n) {
  std::string values;
  for (const auto& column : db.Rows("select type from pragma_table_info('" + table + "');")) {
    values += values.empty() ? "" : ", ";
    values += IsInteger(column[0]) ? std::to_string(n) : "'v" + std::to_string(n) + "'";
  }
  db.Run("insert or ignore into " + table + " values (" + values + ");");
}

// One export; the file removed again.
bool ExportOnce() {
  WCHAR wszPath[MAX_PATH] = {};
  DWORD dwError = 0;
  const bool bOk = DBExportPoliciesEx(&g_policyIds, wszPath, MAX_PATH, &dwError);
  DeleteFileW(wszPath);
  return bOk;
}

// The tables of the export's set: those of the schema cache.
std::vector<std::string> ExportedTables() {
  orvbench::SqliteFile cache(Cache().string());
  std::vector<std::string> vtTables;
  for (const auto& row : cache.Rows("select name from sqlite_master where type='table' and "
                                    "name != 'ORVExportDB' order by rowid;"))
    vtTables.push_back(row[0]);
  return vtTables;
}

// Every table of the schema, then policies 2 to 51, one row of each in
// every table of the export's set but the update managers, which an
// export takes from the product's list.
bool SeedServer() {
  for (int n = 2; n < 2 + kPolicies; ++n) g_policyIds.push_back(static_cast<WORD>(n));
  if (!orvbench::MakeSchemaTables(Config() / "rizuvu.db") || !ExportOnce() || !fs::exists(Cache()))
    return false;
  const std::vector<std::string> vtTables = ExportedTables();
  orvbench::SqliteFile db((Config() / "rizuvu.db").string());
  db.Run("begin transaction;");
  for (int n = 2; n < 2 + kPolicies; ++n)
    for (const std::string& table : vtTables)
      if (table != "alt_update_manager") InsertRow(db, table, n);
  db.Run("commit transaction;");
  return true;
}

void BM_ExportWithCache(benchmark::State& state) {
  if (!ExportOnce() || !fs::exists(Cache())) state.SkipWithError("no cache written");
  for (auto _ : state)
    if (!ExportOnce()) state.SkipWithError("export failed");
}
BENCHMARK(BM_ExportWithCache)->Unit(benchmark::kMillisecond);

void BM_ExportWithoutCache(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(Cache());
    state.ResumeTiming();
    if (!ExportOnce()) state.SkipWithError("export failed");
  }
}
BENCHMARK(BM_ExportWithoutCache)->Unit(benchmark::kMillisecond);

bool Exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The floor: the cache's bytes into a new file, then the export's inserts.
bool BareExport(const std::vector<std::string>& vtInserts) {
  const fs::path file = g_installation->Root() / "temp" / "bare.tmp";
  fs::copy_file(Cache(), file, fs::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK && Exec(db, "PRAGMA foreign_keys=ON;");
  char* attach = sqlite3_mprintf("attach database %Q as xyz;", (Config() / "rizuvu.db").c_str());
  ok = ok && Exec(db, attach) && Exec(db, "begin transaction;");
  sqlite3_free(attach);
  for (const std::string& sql : vtInserts) ok = ok && Exec(db, sql);
  ok = ok && Exec(db, "commit transaction;") && Exec(db, "detach xyz;");
  sqlite3_close(db);
  fs::remove(file);
  return ok;
}

// What one export with the cache inserts into its file, in order: the
// marker row of ORVExportDB and the copy of every table.
std::vector<std::string> RecordInserts() {
  std::vector<std::string> vtInserts;
  for (const std::string& sql : statementfloor::Record(&ExportOnce))
    if (sql.rfind("insert into ", 0) == 0) vtInserts.push_back(sql);
  return vtInserts;
}

void BM_FloorBareSqlite(benchmark::State& state) {
  if (!ExportOnce() || !fs::exists(Cache())) state.SkipWithError("no cache written");
  const std::vector<std::string> vtInserts = RecordInserts();
  if (vtInserts.empty()) state.SkipWithError("cannot record the export");
  for (auto _ : state)
    if (!BareExport(vtInserts)) state.SkipWithError("bare export failed");
  state.counters["statements"] = static_cast<double>(vtInserts.size());
}
BENCHMARK(BM_FloorBareSqlite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  statementfloor::TraceEveryConnection();
  orvtest::ServerInstallation installation("mirelund_bench");
  g_installation = &installation;
  fs::create_directories(installation.Root() / "temp");
  orvtest::WriteText(installation.Root() / "dorwin.dll",
                     "ORV-STRINGTABLE 1\n3038 Root\n3039 Default\n");
  try {
    if (!installation.NameRoot() || !SeedServer()) {
      std::fprintf(stderr, "cannot make the server\n");
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot make the server: %s\n", e.what());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
