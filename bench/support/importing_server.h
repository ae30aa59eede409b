// The exporting server made the importing one, in the same installation, as
// the policy import tests make it: policies 0, 1 and 2 (named "POLICY 5",
// which the file's policy 5 matches), groups 0 and 1, every other table of
// the policy table set empty but the device categories and types 1 to 9 (the
// product's catalogue), a device of the server's own under id 40 and its
// own custom application 50 named as the file's application 3. An import
// of a file from the exporting server then rewrites the file's device and
// application ids to the server's ones. MySQL is the private MariaDB
// server, filled from "rizuvu.db" at its first connection.
#ifndef ORV_BENCH_IMPORTING_SERVER_H
#define ORV_BENCH_IMPORTING_SERVER_H

#include <string>
#include <vector>

#include "bench/support/exporting_server.h"
#include "bench/support/mirelund_bench.h"
#include "bench/support/policy_rows.h"
#include "bench/support/sqlite_file.h"
#include "msqlpool/msqlpool.h"

namespace orvbench {

// Every table of the set emptied, children before parents; the policies
// and groups of a fresh server kept.
inline void EmptyPolicyTables(SqliteFile& db) {
  const std::vector<policy_table_set::Table> vtTables = policy_table_set::Tables();
  for (auto it = vtTables.rbegin(); it != vtTables.rend(); ++it) {
    if (it->strName == "policy") continue;
    db.Run("delete from \"" + it->strName + "\";");
  }
  db.Run("delete from groups where GroupId > 1;");
  db.Run("delete from policy where PolicyId > 2;");
}

// The catalogue rows the importing server has of its own.
inline void AddOwnCatalogue(SqliteFile& db) {
  for (int n = 1; n <= 9; ++n) {
    InsertIndexedRow(db, "DcGlobalDevCat", n);
    InsertIndexedRow(db, "DcGlobalDevTypes", n);
  }
  InsertIndexedRow(db, "DcGlobalDevices", 40, {{"DevTypeId", "3"}, {"DevGuid", "'own'"}});
  InsertIndexedRow(db, "AppCtrlCustomApps", 50, {{"ApplicationName", "'v3'"}});
}

// Statements that fail throw; false when MySQL cannot be set.
inline bool BecomeImportingServer(const std::string& strLive) {
  SqliteFile db(strLive);
  db.Run("begin;");
  EmptyPolicyTables(db);
  db.Run(Sql("update policy set PolicyName = %s where PolicyId = 2;",
             WideLiteral("POLICY 5").c_str()));
  AddOwnCatalogue(db);
  db.Run("commit;");
  // A server that never held the exporting server's policies.
  db.Run("vacuum;");
  if (!StoreMySqlSettings(ReadMySqlServer())) return false;
  DestroyMySQLConnectionPool();
  return true;
}

}  // namespace orvbench

#endif  // ORV_BENCH_IMPORTING_SERVER_H
