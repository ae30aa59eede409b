// DBInsertPolicy of a new policy copied from the default policy, with 100,
// 1,000 and 4,000 policies in "rizuvu.db", against its floor: the same
// policy-row INSERT and the 56 INSERT...SELECTs of the settings copy run
// through the SQLite C API in one transaction on a connection kept open.
//
// Every policy has the settings of the default policy, which has rows in
// every per-policy table (one in a main table, two in a list table) and
// refers to one row of every catalogue. After each call the new policy is
// taken out again (not timed), so every call inserts into the same data.
// DBInsertPolicy mirrors the new policy to MySQL, so the program starts a
// private MariaDB server for it.
#include <mysql.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bench/support/mirelund_bench.h"
#include "grppol/copy_statements.h"
#include "grppol/grppol.h"
#include "grppol/schema.h"
#include "internal/schema_tables.h"
#include "internal/internal.h"

namespace {

CppSQLite3DB g_db;
MYSQL* g_mysql = nullptr;
int g_nNewId = 0;
std::vector<std::string> g_policyTables;  // per-policy tables with a PolicyId column

struct Column {
  std::string name, type;
  bool bCatalogueKey;
};

std::vector<Column> ColumnsOf(const std::string& table) {
  std::set<std::string> keys;
  CppSQLite3Table fk = g_db.loadTable(("pragma foreign_key_list(" + table + ");").c_str());
  for (int r = 0; r < fk.numRows(); ++r) {
    fk.setRow(r);
    if (std::string(fk.getStringField("from")) != "PolicyId") keys.insert(fk.getStringField("from"));
  }
  std::vector<Column> columns;
  CppSQLite3Table info = g_db.loadTable(("pragma table_info(" + table + ");").c_str());
  for (int r = 0; r < info.numRows(); ++r) {
    info.setRow(r);
    const std::string name = info.getStringField("name");
    columns.push_back({name, info.getStringField("type"), keys.count(name) != 0});
  }
  return columns;
}

bool HasPolicyId(const std::vector<Column>& columns) {
  for (const Column& c : columns)
    if (c.name == "PolicyId") return true;
  return false;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A value of a settings row (nRow 0 or 1) or, with nPolicyId 0, of a
// catalogue's one row; rows point at catalogue entry 1.
std::string ValueOf(const Column& c, int nPolicyId, int nRow) {
  if (c.name == "PolicyId") return std::to_string(nPolicyId);
  const std::string type = Upper(c.type);
  const bool bInteger = type == "INTEGER" || type == "BIGINT";
  if (c.bCatalogueKey || (nPolicyId == 0 && bInteger)) return "1";
  if (c.name == "URLID") return std::to_string(100 + nRow);
  if (bInteger) return std::to_string(nRow + 3);
  if (type == "REAL") return "1.25";
  return "'" + c.name + " value " + std::to_string(nRow) + "'";
}

std::string InsertOf(const std::string& table, const std::vector<Column>& columns, int nPolicyId,
                     int nRow) {
  std::string names, values;
  for (const Column& c : columns) {
    names += (names.empty() ? "\"" : ",\"") + c.name + "\"";
    values += (values.empty() ? "" : ",") + ValueOf(c, nPolicyId, nRow);
  }
  return "insert into " + table + " (" + names + ") values (" + values + ");";
}

// Every table, one row in every catalogue and the default policy's settings.
bool MakeSchema() {
  DWORD dwError = 0;
  if (!OpenDatabase(&dwError)) return false;
  g_db.open((orvbench::ConfigFolder() / "rizuvu.db").c_str());
  g_db.runStatement("BEGIN IMMEDIATE TRANSACTION; PRAGMA defer_foreign_keys=ON;");
  for (DWORD id = 0; id <= POLSCHEMA_MAX_TABLE_ID; ++id) {
    const POLSCHEMA_TABLE* t = GetPolSchemaTable(id);
    const bool bMade = t->eKind == TableKind::Global ? CreateGlobalTable(&g_db, id, &dwError)
                                                     : CreatePolicySettingTable(&g_db, id, &dwError);
    if (!bMade) return false;
  }
  for (DWORD id = 0; id <= POLSCHEMA_MAX_TABLE_ID; ++id) {
    const std::string table = GetPolSchemaTable(id)->pszTableName;
    const std::vector<Column> columns = ColumnsOf(table);
    if (HasPolicyId(columns)) {
      g_policyTables.push_back(table);
      const bool bMain = g_db.runScalar(("select count(*) from pragma_table_info('" + table +
                                         "') where name='PolicyId' and pk=1;").c_str()) == 1;
      for (int r = 0; r < (bMain ? 1 : 2); ++r) g_db.runStatement(InsertOf(table, columns, 1, r).c_str());
    } else if (table != "WebSecURLIP") {
      g_db.runStatement(InsertOf(table, columns, 0, 0).c_str());
    }
  }
  g_db.runStatement("COMMIT TRANSACTION;");
  return true;
}

// The policies 0 to nPolicies - 1, every one with the default's settings.
bool LoadPolicies(int nPolicies) {
  try {
    CppSQLite3FormatBuffer sql;
    g_db.runStatement("BEGIN IMMEDIATE TRANSACTION;");
    for (const std::string& table : g_policyTables)
      g_db.runStatement(("delete from " + table + " where PolicyId >= 2;").c_str());
    g_db.runStatement("delete from policy where PolicyId >= 2;"
                      "create temp table if not exists ids (id integer primary key);"
                      "delete from temp.ids;");
    for (int nId = 2; nId < nPolicies; ++nId) {
      g_db.runStatement(orvbench::PolicyRowInsert(sql, nId, orvbench::PolicyName(nId)));
      g_db.runStatement(sql.format("insert into temp.ids values (%d);", nId));
    }
    for (const std::string& table : g_policyTables) {
      std::string select;
      for (const Column& c : ColumnsOf(table)) {
        const std::string value = c.name == "PolicyId" ? "temp.ids.id"
                                  : (table == "WebSecRestrictedSites" && c.name == "URLID")
                                      ? "NULL"
                                      : table + ".\"" + c.name + "\"";
        select += (select.empty() ? "" : ",") + value;
      }
      g_db.runStatement(("insert into " + table + " select " + select + " from " + table +
                         ", temp.ids where " + table + ".PolicyId=1;")
                            .c_str());
    }
    g_db.runStatement("COMMIT TRANSACTION; analyze;");
  } catch (CppSQLite3Exception& e) {
    std::fprintf(stderr, "%s\n", e.message());
    return false;
  }
  g_nNewId = nPolicies;
  return true;
}

// Takes the new policy out of both stores (not timed).
bool RemoveNewPolicy(bool bMySql) {
  CppSQLite3FormatBuffer sql;
  g_db.runStatement("BEGIN IMMEDIATE TRANSACTION;");
  for (const std::string& table : g_policyTables)
    g_db.runStatement(sql.format("delete from %s where PolicyId=%d;", table.c_str(), g_nNewId));
  g_db.runStatement(sql.format("delete from policy where PolicyId=%d; COMMIT TRANSACTION;",
                               g_nNewId));
  return !bMySql ||
         mysql_query(g_mysql, sql.format("delete from policy where PolicyId=%d", g_nNewId)) == 0;
}

void DBInsertPolicy(benchmark::State& state) {
  const std::u16string name = u"New branch office";
  ACPOLICY policy;
  std::memset(&policy, 0, sizeof(policy));
  policy.PolicyId = static_cast<WORD>(g_nNewId);
  name.copy(reinterpret_cast<char16_t*>(policy.PolicyName), name.size());
  policy.RpPolicyInfo[0] = 1;
  for (auto _ : state) {
    DWORD dwError = 0;
    if (!DBInsertPolicy(&policy, 1, &dwError)) {
      state.SkipWithError("DBInsertPolicy failed");
      break;
    }
    state.PauseTiming();
    const bool bRemoved = RemoveNewPolicy(true);
    state.ResumeTiming();
    if (!bRemoved) {
      state.SkipWithError("cannot take the new policy out");
      break;
    }
  }
}

void CApiInsert(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2((orvbench::ConfigFolder() / "rizuvu.db").c_str(), &db, SQLITE_OPEN_READWRITE,
                  nullptr);
  sqlite3_busy_timeout(db, 60000);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FKEY, 1, nullptr);
  size_t nSteps = 0;
  const POLCOPY_STEP* pSteps = GetPolicyCopySteps(&nSteps);
  CppSQLite3FormatBuffer row;
  for (auto _ : state) {
    bool bOk = sqlite3_exec(db, "BEGIN IMMEDIATE TRANSACTION;", nullptr, nullptr, nullptr) == 0 &&
               sqlite3_exec(db, orvbench::PolicyRowInsert(row, g_nNewId, "New branch office"),
                            nullptr, nullptr, nullptr) == 0;
    for (size_t i = 0; bOk && i < nSteps; ++i) {
      char* pszSql = sqlite3_mprintf(pSteps[i].pszInsertSelect, g_nNewId, 1);
      bOk = sqlite3_exec(db, pszSql, nullptr, nullptr, nullptr) == 0;
      sqlite3_free(pszSql);
    }
    bOk = bOk && sqlite3_exec(db, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr) == 0;
    state.PauseTiming();
    if (!bOk) sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    const bool bRemoved = RemoveNewPolicy(false);
    state.ResumeTiming();
    if (!bOk || !bRemoved) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
  }
  sqlite3_close_v2(db);
}

BENCHMARK(DBInsertPolicy)
    ->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CApiInsert)
    ->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

bool ConnectMySql() {
  const orvbench::MySqlServer server = orvbench::ReadMySqlServer();
  g_mysql = orvbench::ConnectToServer(server);
  return g_mysql != nullptr && orvbench::StoreMySqlSettings(server);
}

int Run(int argc, char** argv) {
  try {
    if (!ConnectMySql() || !MakeSchema()) {
      std::fprintf(stderr, "cannot set up the databases\n");
      return 1;
    }
  } catch (CppSQLite3Exception& e) {
    std::fprintf(stderr, "%s\n", e.message());
    return 1;
  }
  orvbench::FloorReporter reporter("DBInsertPolicy", {"CApiInsert"});
  const int nResult = orvbench::RunSizes(argc, argv, {100, 1000, 4000}, LoadPolicies, reporter);
  mysql_close(g_mysql);
  return nResult;
}

}  // namespace

int main(int argc, char** argv) { return orvbench::RunPrivately(argc, argv, true, Run); }
