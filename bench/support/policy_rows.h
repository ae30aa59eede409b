// Rows of the policy table set in "rizuvu.db", laid down as the settings
// tests lay them: row n of a table has every integer column n and every
// other column 'v<n>', so that parents and children of the same n meet
// each other's foreign keys.
#ifndef ORV_BENCH_POLICY_ROWS_H
#define ORV_BENCH_POLICY_ROWS_H

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/sqlite_file.h"
#include "policy_table_set.h"

namespace orvbench {

// Values of chosen columns, as SQL literals ("'x'", "6").
using Overrides = std::map<std::string, std::string>;

// Every table of the policy table set, made in the file by the library's
// own creators.
inline void MakePolicyTables(const std::string& strFile) {
  if (!policy_table_set::MakeTables(strFile))
    throw std::runtime_error("cannot make the policy table set in " + strFile);
}

// The names and types of a table's columns, in order.
inline std::vector<std::pair<std::string, std::string>> Columns(SqliteFile& db,
                                                                const std::string& strTable) {
  std::vector<std::pair<std::string, std::string>> vtColumns;
  for (const std::vector<std::string>& row : db.Rows("PRAGMA table_info(\"" + strTable + "\");"))
    vtColumns.emplace_back(row[1], row[2]);
  return vtColumns;
}

inline bool IsIntegerType(std::string strType) {
  std::transform(strType.begin(), strType.end(), strType.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return strType.find("INT") != std::string::npos;
}

// Row n of the table, with the overridden columns' values instead.
inline void InsertIndexedRow(SqliteFile& db, const std::string& strTable, int n,
                             const Overrides& overrides = {}) {
  std::string strValues;
  for (const auto& [strName, strType] : Columns(db, strTable)) {
    const auto it = overrides.find(strName);
    const std::string strValue = it != overrides.end() ? it->second
                                 : IsIntegerType(strType) ? std::to_string(n)
                                                          : "'v" + std::to_string(n) + "'";
    strValues += (strValues.empty() ? "" : ", ") + strValue;
  }
  db.Run("insert into \"" + strTable + "\" values (" + strValues + ");");
}

// Rows nFirst to nLast of every table of the set but "policy" and
// alt_update_manager (which the exports fill from MySQL), parents before
// children, in one transaction.
inline void InsertSettingsRows(SqliteFile& db, int nFirst, int nLast) {
  db.Run("begin;");
  for (const policy_table_set::Table& table : policy_table_set::Tables()) {
    if (table.strName == "policy" || table.strName == "alt_update_manager") continue;
    for (int n = nFirst; n <= nLast; ++n) InsertIndexedRow(db, table.strName, n);
  }
  db.Run("commit;");
}

}  // namespace orvbench

#endif  // ORV_BENCH_POLICY_ROWS_H
