// The limit of a read: the rows a call reads, fetched the fastest honest way
// through the SQLite C API: one query a table the call's statements name
// (the policy's rows of a table with a PolicyId column, every row of a
// catalogue), every value taken as text, and the policy's selected
// (SubCatId, CountryId) pairs matched in memory against the catalogue's
// country map. A floor of "the same statements" cannot show that the
// statements themselves are the cost; this one can.
#ifndef ORV_BENCH_LIMIT_READ_H
#define ORV_BENCH_LIMIT_READ_H

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace limitread {

struct Table {
  std::string strName;
  bool bPerPolicy;  // has a PolicyId column
};

inline bool HasPolicyColumn(sqlite3* pDB, const std::string& strTable) {
  sqlite3_stmt* pStmt = nullptr;
  const std::string strSql = "select 1 from pragma_table_info('" + strTable + "') where name='PolicyId';";
  bool bHas = false;
  if (sqlite3_prepare_v2(pDB, strSql.c_str(), -1, &pStmt, nullptr) == SQLITE_OK)
    bHas = sqlite3_step(pStmt) == SQLITE_ROW;
  sqlite3_finalize(pStmt);
  return bHas;
}

// The tables of the file that the statements name as a word.
inline std::vector<Table> TablesOf(sqlite3* pDB, const std::vector<std::string>& vtStatements) {
  std::set<std::string> words;
  for (const std::string& strSql : vtStatements) {
    std::string strWord;
    for (char ch : strSql + " ") {
      if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') {
        strWord += ch;
      } else if (!strWord.empty()) {
        words.insert(strWord);
        strWord.clear();
      }
    }
  }
  std::vector<Table> vtTables;
  sqlite3_stmt* pStmt = nullptr;
  if (sqlite3_prepare_v2(pDB, "select name from sqlite_master where type='table';", -1, &pStmt,
                         nullptr) != SQLITE_OK)
    return vtTables;
  while (sqlite3_step(pStmt) == SQLITE_ROW) {
    const std::string strName = reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0));
    if (words.count(strName) != 0) vtTables.push_back({strName, false});
  }
  sqlite3_finalize(pStmt);
  for (Table& table : vtTables) table.bPerPolicy = HasPolicyColumn(pDB, table.strName);
  return vtTables;
}

// The rows of one table as text, a row a vector.
inline std::vector<std::vector<std::string>> Rows(sqlite3* pDB, const Table& table, int nPolicy) {
  std::string strSql = "select * from " + table.strName;
  if (table.bPerPolicy) strSql += " where PolicyId=" + std::to_string(nPolicy);
  std::vector<std::vector<std::string>> vtRows;
  sqlite3_stmt* pStmt = nullptr;
  if (sqlite3_prepare_v2(pDB, strSql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK) return vtRows;
  const int nColumns = sqlite3_column_count(pStmt);
  while (sqlite3_step(pStmt) == SQLITE_ROW) {
    std::vector<std::string>& row = vtRows.emplace_back();
    for (int i = 0; i < nColumns; ++i) {
      const unsigned char* pszValue = sqlite3_column_text(pStmt, i);
      row.emplace_back(pszValue != nullptr ? reinterpret_cast<const char*>(pszValue) : "");
    }
  }
  sqlite3_finalize(pStmt);
  return vtRows;
}

inline uint64_t Pair(const std::string& strSub, const std::string& strCountry) {
  return (std::stoull("0" + strSub) << 32) | std::stoull("0" + strCountry);
}

// One read of the tables in one read transaction; the country statuses
// matched in memory.
inline void Read(sqlite3* pDB, const std::vector<Table>& vtTables, int nPolicy) {
  sqlite3_exec(pDB, "BEGIN;", nullptr, nullptr, nullptr);
  std::vector<std::unordered_set<uint64_t>> vtSelections;
  std::vector<std::vector<std::string>> vtMap;
  for (const Table& table : vtTables) {
    std::vector<std::vector<std::string>> vtRows = Rows(pDB, table, nPolicy);
    const bool bSelection = table.bPerPolicy &&
                            table.strName.find("CDataCountrySettings") != std::string::npos;
    if (bSelection) {
      std::unordered_set<uint64_t>& pairs = vtSelections.emplace_back();
      for (const auto& row : vtRows) pairs.insert(Pair(row[1], row[2]));  // PolicyId,SubCatId,CountryId
    } else if (table.strName == "DlpGlobalCDataCountryMap") {
      vtMap = std::move(vtRows);
    }
    benchmark::DoNotOptimize(vtRows.data());
  }
  size_t nSelected = 0;
  for (const auto& pairs : vtSelections)
    for (const auto& row : vtMap) nSelected += pairs.count(Pair(row[0], row[1]));
  benchmark::DoNotOptimize(nSelected);
  sqlite3_exec(pDB, "COMMIT;", nullptr, nullptr, nullptr);
}

}  // namespace limitread

#endif
