// DBInsertPolicy of a new policy copied from the default policy, with 100,
// 1,000 and 4,000 policies in "rizuvu.db", against its floor: the same
// policy-row INSERT and the 56 INSERT...SELECTs of the settings copy run
// through the SQLite C API in one transaction on a connection kept open.
// The floor's INSERT...SELECTs are those a DBInsertPolicy ran (recorded from
// the library's connections, once a size); its policy row is the console's.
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

#include "bench/support/first_open.h"
#include "bench/support/mirelund_bench.h"
#include "bench/support/schema_tables.h"
#include "bench/support/statement_floor.h"
#include "grppol/grppol.h"

namespace {

orvbench::SqliteFile g_db;
std::vector<std::string> g_schemaTables;  // every table of the schema, in the order made
MYSQL* g_mysql = nullptr;
int g_nNewId = 0;
std::vector<std::string> g_policyTables;  // per-policy tables with a PolicyId column

struct Column {
  std::string name, type;
  bool bCatalogueKey;
};

std::vector<Column> ColumnsOf(const std::string& table) {
  std::set<std::string> keys;
  for (const auto& fk : g_db.Rows("select \"from\" from pragma_foreign_key_list('" + table + "');"))
    if (fk[0] != "PolicyId") keys.insert(fk[0]);
  std::vector<Column> columns;
  for (const auto& info : g_db.Rows("select name, type from pragma_table_info('" + table + "');"))
    columns.push_back({info[0], info[1], keys.count(info[0]) != 0});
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
// The tables are made before the library's first call opens the file.
bool MakeSchema() {
  const std::filesystem::path file = orvbench::ConfigFolder() / "rizuvu.db";
  if (!orvbench::MakeSchemaTables(file)) return false;
  g_db.Open(file.string());
  for (const auto& row : g_db.Rows("select name from sqlite_master where type='table' order by rowid;"))
    g_schemaTables.push_back(row[0]);
  if (!orvbench::OpenThroughLibrary()) return false;
  // The catalogue rows below replace the device categories and types the
  // schema program writes.
  g_db.Run("BEGIN IMMEDIATE TRANSACTION; PRAGMA defer_foreign_keys=ON;"
           "delete from DcGlobalDevTypes; delete from DcGlobalDevCat;");
  for (const std::string& table : g_schemaTables) {
    const std::vector<Column> columns = ColumnsOf(table);
    if (HasPolicyId(columns)) {
      g_policyTables.push_back(table);
      const bool bMain = g_db.Scalar("select count(*) from pragma_table_info('" + table +
                                     "') where name='PolicyId' and pk=1;") == 1;
      for (int r = 0; r < (bMain ? 1 : 2); ++r) g_db.Run(InsertOf(table, columns, 1, r));
    } else if (table != "WebSecURLIP") {
      g_db.Run(InsertOf(table, columns, 0, 0));
    }
  }
  g_db.Run("COMMIT TRANSACTION;");
  return true;
}

// The policies 0 to nPolicies - 1, every one with the default's settings.
bool LoadPolicies(int nPolicies) {
  try {
    g_db.Run("BEGIN IMMEDIATE TRANSACTION;");
    for (const std::string& table : g_policyTables)
      g_db.Run("delete from " + table + " where PolicyId >= 2;");
    g_db.Run("delete from policy where PolicyId >= 2;"
             "create temp table if not exists ids (id integer primary key);"
             "delete from temp.ids;");
    for (int nId = 2; nId < nPolicies; ++nId) {
      g_db.Run(orvbench::PolicyRowInsert(nId, orvbench::PolicyName(nId)));
      g_db.Run(orvbench::Sql("insert into temp.ids values (%d);", nId));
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
      g_db.Run("insert into " + table + " select " + select + " from " + table +
               ", temp.ids where " + table + ".PolicyId=1;");
    }
    g_db.Run("COMMIT TRANSACTION; analyze;");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return false;
  }
  g_nNewId = nPolicies;
  return true;
}

// Takes the new policy out of both stores (not timed).
bool RemoveNewPolicy(bool bMySql) {
  try {
    g_db.Run("BEGIN IMMEDIATE TRANSACTION;");
    for (const std::string& table : g_policyTables)
      g_db.Run(orvbench::Sql("delete from %s where PolicyId=%d;", table.c_str(), g_nNewId));
    g_db.Run(orvbench::Sql("delete from policy where PolicyId=%d; COMMIT TRANSACTION;", g_nNewId));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return false;
  }
  return !bMySql ||
         mysql_query(g_mysql, orvbench::Sql("delete from policy where PolicyId=%d", g_nNewId).c_str()) == 0;
}

bool InsertNewPolicy() {
  const std::u16string name = u"New branch office";
  ACPOLICY policy;
  std::memset(&policy, 0, sizeof(policy));
  policy.PolicyId = static_cast<WORD>(g_nNewId);
  name.copy(reinterpret_cast<char16_t*>(policy.PolicyName), name.size());
  policy.RpPolicyInfo[0] = 1;
  DWORD dwError = 0;
  return DBInsertPolicy(&policy, 1, &dwError);
}

// The INSERT...SELECTs of the settings copy that one DBInsertPolicy runs,
// in order; the new policy taken out again.
std::vector<std::string> RecordCopyStatements() {
  std::vector<std::string> vtCopies;
  for (const std::string& strSql : statementfloor::Record(&InsertNewPolicy))
    if (strSql.rfind("insert into ", 0) == 0 && strSql.rfind("insert into policy ", 0) != 0)
      vtCopies.push_back(strSql);
  if (!RemoveNewPolicy(true)) vtCopies.clear();
  return vtCopies;
}

void DBInsertPolicy(benchmark::State& state) {
  for (auto _ : state) {
    if (!InsertNewPolicy()) {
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
  const std::vector<std::string> vtCopies = RecordCopyStatements();
  if (vtCopies.empty()) state.SkipWithError("cannot record the copy");
  const std::string strRow = orvbench::PolicyRowInsert(g_nNewId, "New branch office");
  for (auto _ : state) {
    bool bOk = sqlite3_exec(db, "BEGIN IMMEDIATE TRANSACTION;", nullptr, nullptr, nullptr) == 0 &&
               sqlite3_exec(db, strRow.c_str(), nullptr, nullptr, nullptr) == 0;
    for (size_t i = 0; bOk && i < vtCopies.size(); ++i)
      bOk = sqlite3_exec(db, vtCopies[i].c_str(), nullptr, nullptr, nullptr) == 0;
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
  state.counters["copies"] = static_cast<double>(vtCopies.size());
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
  statementfloor::TraceEveryConnection();
  try {
    if (!ConnectMySql() || !MakeSchema()) {
      std::fprintf(stderr, "cannot set up the databases\n");
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  orvbench::FloorReporter reporter("DBInsertPolicy", {"CApiInsert"});
  const int nResult = orvbench::RunSizes(argc, argv, {100, 1000, 4000}, LoadPolicies, reporter);
  mysql_close(g_mysql);
  return nResult;
}

}  // namespace

int main(int argc, char** argv) { return orvbench::RunPrivately(argc, argv, true, Run); }
