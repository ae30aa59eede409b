// Cost of a policy export of 50 policies (export 76): starting from the
// schema cache "polschma.dat", and without it (the ninety tables made
// anew, the cache rewritten). The floor is the same work on the bare
// SQLite C API: the cache's bytes copied, the live file attached, one
// insert-select per table in one transaction.
//
// The program makes a private installation (registry, "ver.cnf", root
// folder) with a "rizuvu.db" of 50 policies holding one row in every
// settings table, and names its root before the library reads it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "acpolset/acpolset.h"
#include "acpolset/exportdb.h"
#include "acpolset/tableset.h"
#include "internal/internal.h"
#include "orv_test_env.h"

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
void InsertRow(CppSQLite3DB& db, const std::string& table, int n) {
  CppSQLite3Table columns = db.loadTable(("PRAGMA table_info(" + table + ");").c_str());
  std::string values;
  for (int i = 0; i < columns.numRows(); ++i) {
    columns.setRow(i);
    values += i == 0 ? "" : ", ";
    values += IsInteger(columns.getStringField("type")) ? std::to_string(n)
                                                        : "'v" + std::to_string(n) + "'";
  }
  db.runStatement(("insert or ignore into " + table + " values (" + values + ");").c_str());
}

// Policies 2 to 51, one row of each in every table of the set.
bool SeedServer() {
  DWORD dwError = 0;
  if (!OpenDatabase(&dwError)) return false;
  CppSQLite3DB& db = g_RizUvuDB;
  polsett::SectionCall call(DBLOG_HERE, &db, &dwError);
  db.runStatement("begin transaction;");
  for (const acpolset::TableMaker& maker : acpolset::PolicyTableCreation())
    if (!acpolset::MakeTable(call, maker)) return false;
  for (int n = 2; n < 2 + kPolicies; ++n) {
    g_policyIds.push_back(static_cast<WORD>(n));
    for (const acpolset::ExportTable& table : acpolset::PolicyTableCopies()) {
      const std::string name = acpolset::TableName(table.maker);
      if (name != "alt_update_manager") InsertRow(db, name, n);
    }
  }
  db.runStatement("commit transaction;");
  return true;
}

// One export; the file removed again.
bool ExportOnce() {
  WCHAR wszPath[MAX_PATH] = {};
  DWORD dwError = 0;
  const bool bOk = DBExportPoliciesEx(&g_policyIds, wszPath, MAX_PATH, &dwError);
  DeleteFileW(wszPath);
  return bOk;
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

// The floor: the cache's bytes into a new file, then the copies.
bool BareExport(const std::string& inList) {
  const fs::path file = g_installation->Root() / "temp" / "bare.tmp";
  fs::copy_file(Cache(), file, fs::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK && Exec(db, "PRAGMA foreign_keys=ON;");
  char* attach = sqlite3_mprintf("attach database %Q as xyz;", (Config() / "rizuvu.db").c_str());
  ok = ok && Exec(db, attach) && Exec(db, "begin transaction;") &&
       Exec(db, "insert into ORVExportDB (ExportType,ORVVersion ) values (1, '7.4');");
  sqlite3_free(attach);
  for (const acpolset::ExportTable& table : acpolset::PolicyTableCopies()) {
    const std::string name = acpolset::TableName(table.maker);
    if (!ok || name == "alt_update_manager") continue;
    std::string sql;
    if (table.pszCopySql != nullptr) {  // its own statement, the IN-list its one value
      sql = table.pszCopySql;
      sql.replace(sql.find("%s"), 2, inList);
    } else {
      const bool whole = table.eRows == acpolset::Rows::Whole;
      sql = "insert into " + name + " select * from xyz." + name +
            (whole ? ";" : " where PolicyId IN " + inList + ";");
    }
    ok = Exec(db, sql);
  }
  ok = ok && Exec(db, "commit transaction;") && Exec(db, "detach xyz;");
  sqlite3_close(db);
  fs::remove(file);
  return ok;
}

void BM_FloorBareSqlite(benchmark::State& state) {
  const std::string inList = acpolset::PolicyInList(g_policyIds);
  if (!ExportOnce() || !fs::exists(Cache())) state.SkipWithError("no cache written");
  for (auto _ : state)
    if (!BareExport(inList)) state.SkipWithError("bare export failed");
}
BENCHMARK(BM_FloorBareSqlite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  orvtest::ServerInstallation installation("mirelund_bench");
  g_installation = &installation;
  fs::create_directories(installation.Root() / "temp");
  orvtest::WriteText(installation.Root() / "dorwin.dll",
                     "ORV-STRINGTABLE 1\n3038 Root\n3039 Default\n");
  if (!installation.NameRoot() || !SeedServer()) {
    std::fprintf(stderr, "cannot make the server\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
