// The many policies of a large server: policies 10 onwards, each with the
// settings rows of policy 3 (bench/support/policy_rows.h) under its own id,
// a list table's row repeated, its texts told apart by the copy's id and
// the entry's number (short enough for the narrowest field a reader takes
// them into), so that each list holds several entries. The selections
// among them (device exceptions, custom applications, the DLP lists'
// selections) are what a policy import rewrites through the whole file.
#ifndef ORV_BENCH_POLICY_COPIES_H
#define ORV_BENCH_POLICY_COPIES_H

#include <platform/win32.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "bench/support/blob_text.h"
#include "bench/support/mirelund_bench.h"
#include "bench/support/policy_rows.h"
#include "bench/support/sqlite_file.h"

namespace orvbench {

inline constexpr int kFirstCopy = 10;
inline constexpr int kCopiedPolicy = 3;

// A prepared statement, finalized at the end of its scope; a failure to
// prepare or to run it throws.
class PreparedStatement {
 public:
  PreparedStatement(sqlite3* pDB, const std::string& strSql) : m_pDB(pDB) {
    if (sqlite3_prepare_v2(pDB, strSql.c_str(), -1, &m_pStmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(pDB));
  }
  ~PreparedStatement() { sqlite3_finalize(m_pStmt); }
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;

  sqlite3_stmt* get() const { return m_pStmt; }
  // Runs it once with the values bound, then resets it.
  void Run() {
    const int nStep = sqlite3_step(m_pStmt);
    sqlite3_reset(m_pStmt);
    if (nStep != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(m_pDB));
  }

 private:
  sqlite3* m_pDB;
  sqlite3_stmt* m_pStmt = nullptr;
};

// The policy rows kFirstCopy to nLast, named PolicyName.
inline void AddCopiedPolicies(SqliteFile& db, int nLast) {
  PreparedStatement insert(
      db.get(), "insert into policy select ?1, ExFlags, ?2, NULL, 'guid-' || ?1, RpPolicyInfo, "
                "CpPolicyInfo, PolicyDescription from policy where PolicyId = " +
                    std::to_string(kCopiedPolicy) + ";");
  for (int nId = kFirstCopy; nId <= nLast; ++nId) {
    const std::string strName = Encoded(plat::ToU16(PolicyName(nId)));
    sqlite3_bind_int(insert.get(), 1, nId);
    sqlite3_bind_text(insert.get(), 2, strName.c_str(), -1, SQLITE_TRANSIENT);
    insert.Run();
  }
}

// The select list of a copy: PolicyId the copy's id (n.i), a list's texts
// followed by the copy's id and the entry's number (k.j).
inline std::string CopiedColumns(SqliteFile& db, const std::string& strTable, bool bList) {
  std::string strColumns;
  for (const auto& [strName, strType] : Columns(db, strTable)) {
    std::string strValue = "\"" + strName + "\"";
    if (strName == "PolicyId")
      strValue = "n.i";
    else if (bList && !IsIntegerType(strType))
      strValue += " || printf('-%05d-%02d', n.i, k.j)";
    strColumns += (strColumns.empty() ? "" : ", ") + strValue;
  }
  return strColumns;
}

// Whether the table holds one row a policy (its key is PolicyId).
inline bool OneRowAPolicy(SqliteFile& db, const std::string& strTable) {
  return db.Scalar("select count(*) from pragma_table_info('" + strTable +
                   "') where pk > 0 and name = 'PolicyId';") == 1;
}

// Policy 3's rows of the table copied to policies kFirstCopy to nLast; a
// list's row nEntries times.
inline void CopyTableRows(SqliteFile& db, const std::string& strTable, int nLast, int nEntries) {
  const bool bList = !OneRowAPolicy(db, strTable);
  db.Run("with recursive n(i) as (select " + std::to_string(kFirstCopy) +
         " union all select i + 1 from n where i < " + std::to_string(nLast) +
         "), k(j) as (select 1 union all select j + 1 from k where j < " +
         std::to_string(bList ? nEntries : 1) + ") insert into \"" + strTable + "\" select " +
         CopiedColumns(db, strTable, bList) + " from \"" + strTable +
         "\", n, k where \"" + strTable + "\".PolicyId = " + std::to_string(kCopiedPolicy) + ";");
}

// The copies of policy 3, in one transaction. The restricted sites, whose
// key is a number of their own that their addresses refer to, stay with
// policy 3.
inline void AddPolicyCopies(SqliteFile& db, int nLast, int nEntries) {
  db.Run("begin;");
  AddCopiedPolicies(db, nLast);
  for (const policy_table_set::Table& table : policy_table_set::Tables()) {
    const std::string& strTable = table.strName;
    if (!table.bPolicyList || strTable == "policy" ||
        strTable == "WebSecRestrictedSites" || strTable == "WebSecURLIP")
      continue;
    CopyTableRows(db, strTable, nLast, nEntries);
  }
  db.Run("commit;");
}

}  // namespace orvbench

#endif  // ORV_BENCH_POLICY_COPIES_H
