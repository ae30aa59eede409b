/*
 * Implements the client-record test fixture. PooledHandle opens a pooled MySQL connection and
 * closes it only if the open succeeded. The test helpers read the per-test database through db_,
 * and ReadBack joins a client's three tables into a zeroed record via GetDataFromTable. Insert
 * goes through DBInsertClientRecord, and the clean-up helpers seed and count what client deletion
 * removes. main registers the server environment before running every test.
 */
#include "clientdb_fixture.h"

#include <filesystem>

#include "clientdb/clientdb.h"
#include "installation_env.h"
#include "internal/clientrows.h"
#include "internal/internal.h"
#include "msqlpool/msqlpool.h"
#include "mysql_core_fixture.h"
#include "msqlpool/pool_pointer.h"

namespace clientdb_test {

using mirelund_test::ServerEnvironment;

PooledHandle::PooledHandle() {
  DWORD dwError = 0;
  // The error code is dropped; only the boolean is kept, so the destructor and ok() can act on it.
  ok_ = OpenMySQLDatabase(&db_, &dwError);
}

PooledHandle::~PooledHandle() {
  if (ok_) CloseMySQLDatabase(&db_);
}

void ClientDbTest::TearDown() {
  std::filesystem::remove(ServerEnvironment::Config() / "acasadv.ini");
  PooledMySqlTest::TearDown();
}

std::string ClientDbTest::Value(const std::string& sql) {
  const std::vector<orvtest::SqlRow> rows = db_.query(sql);
  // Two different sentinels let a test tell a missing row from a NULL cell.
  if (rows.empty() || rows[0].empty()) return "<none>";
  return rows[0][0].value_or("<null>");
}

long long ClientDbTest::Number(const std::string& sql) { return std::stoll(Value(sql)); }

CLIENTTABLEREC ClientDbTest::ReadBack(const std::string& guid, bool bTwin) {
  CLIENTTABLEREC rec;
  std::memset(&rec, 0, sizeof(rec));
  PooledHandle handle;
  EXPECT_TRUE(handle.ok());
  // The joins need a row in all three tables, so a client missing any part gives zero rows and
  // fails the count check.
  const std::string m = bTwin ? "RpClients" : "client_master";
  const std::string o = bTwin ? "RpClientos" : "clientos";
  const std::string a = bTwin ? "RpClientav" : "clientav";
  CppMySqlTable tbl =
      handle.get()->runQuery(("select * from " + m + " join " + o + " using (guid) join " + a +
                              " using (guid) where " + m + ".guid = '" + guid + "'")
                                 .c_str());
  EXPECT_EQ(tbl.numRows(), 1) << guid;
  if (tbl.numRows() != 1) return rec;
  tbl.setRow(0);
  GetDataFromTable(tbl, TABLE_ID_CLIENTS, &rec.AgentInfo);
  GetDataFromTable(tbl, TABLE_ID_CLIENTAV, &rec.AVInfo);
  GetDataFromTable(tbl, TABLE_ID_CLIENTOS, &rec.OSInfo);
  return rec;
}

void ClientDbTest::Insert(const CLIENTTABLEREC& rec) {
  CLIENTTABLEREC copy = rec;
  // Starting at 77 makes the second assertion prove the call wrote 0 rather than leaving the value
  // untouched.
  DWORD dwError = 77;
  ASSERT_TRUE(DBInsertClientRecord(&copy, &dwError)) << dwError;
  ASSERT_EQ(dwError, 0u);
}

void ClientDbTest::LimitPool(unsigned nLimit) {
  // The pool is destroyed first so the next use builds it anew under the new limit.
  DestroyMySQLConnectionPool();
  mirelund_test::SetPoolLimit(nLimit);
}

void ClientDbTest::AddCleanUpRows(const std::string& guid) {
  db_.exec(
      "insert into pm_patch_scan_fact (client_id, patch_id) select client_id, p.n from "
      "client_master, (select 1 as n union select 2) as p where guid = '" +
      guid + "'");
  db_.exec("insert into um_master (guid, is_assoc_client) values ('" + guid + "', 1)");
}

long long ClientDbTest::ScanRows(const std::string& guid) {
  return Number(
      "select count(*) from pm_patch_scan_fact f join client_master c using (client_id) "
      "where c.guid = '" +
      guid + "'");
}

std::string ClientDbTest::AssocFlag(const std::string& guid) {
  return Value("select is_assoc_client from um_master where guid = '" + guid + "'");
}

}  // namespace clientdb_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new mirelund_test::ServerEnvironment());
  return RUN_ALL_TESTS();
}
