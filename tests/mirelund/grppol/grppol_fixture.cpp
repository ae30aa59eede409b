/*
 * Each SetUp drops the MySQL connection pool and empties every table of the shared "rizuvu.db". It
 * then lets the library rebuild that file through OpenDatabase, stores the MariaDB test settings
 * and opens one pooled handle, so the fixed groups are refilled before the test body runs. Helpers
 * write rows into either store directly, with SQLite names in blob-encoded UTF-16 text, and read
 * single values or counts back. The Insert helpers go through the library's exports instead.
 * TearDown destroys the pool and closes the test's own SQLite connection.
 */
#include "grppol_fixture.h"

#include <algorithm>
#include <cstring>

#include "installation_env.h"
#include "dbconn/dbconn.h"
#include "internal/internal.h"
#include "msqlpool/msqlpool.h"
#include "mysql_test_settings.h"
#include "msqlpool/pool_pointer.h"

namespace grppol_test {

using mirelund_test::ServerEnvironment;

namespace {

// Takes two bytes per UTF-16 unit, so u"ab" becomes a 4-byte blob that CppSQLite3BlobBuffer turns
// into text.
std::string Encoded(const std::u16string& text) {
  CppSQLite3BlobBuffer blob;
  blob.setBinary(reinterpret_cast<const unsigned char*>(text.data()),
                 static_cast<int>(text.size() * 2));
  return blob.getEncoded();
}

std::u16string DecodedName(const char* pszEncoded) {
  // A NULL column becomes "<null>" so it cannot be mistaken for an empty name.
  if (pszEncoded == nullptr) return u"<null>";
  return mirelund_test::DecodeName(pszEncoded);
}

}  // namespace

// Copies exactly cchField units (cchField * 2 bytes) and cuts at the first zero; with no zero,
// find gives npos and the whole field is kept.
std::u16string WideText(const void* pvField, size_t cchField) {
  std::u16string text(cchField, u'\0');
  std::memcpy(&text[0], pvField, cchField * 2);
  return text.substr(0, text.find(u'\0'));
}

ACGROUP_INFO MakeGroup(WORD wId, WORD wParent, WORD wPolicy, const std::u16string& name) {
  ACGROUP_INFO group;
  std::memset(&group, 0, sizeof(group));
  group.GroupID = wId;
  group.ParentID = wParent;
  group.PolicyID = wPolicy;
  // The record is zeroed first and at most 255 units are copied, so a name is always followed by a
  // zero in the 256-unit field the tests read.
  std::memcpy(group.GroupName, name.data(), std::min<size_t>(name.size(), 255) * 2);
  return group;
}

PooledHandle::PooledHandle() {
  DWORD dwError = 0;
  // ok_ records whether the open worked, and only then does the destructor close the handle; the
  // error code is dropped.
  ok_ = OpenMySQLDatabase(&db_, &dwError);
}

PooledHandle::~PooledHandle() {
  if (ok_) CloseMySQLDatabase(&db_);
}

void GrpPolTest::SetUp() {
  // Destroying the pool first stops a connection from the previous test from carrying over.
  DestroyMySQLConnectionPool();
  // The library keeps its shared connection to "rizuvu.db" for the life of
  // the process, so the file stays and only its tables are made afresh.
  sqlite_.open((ServerEnvironment::Config() / "rizuvu.db").c_str());
  CppSQLite3Table tables =
      sqlite_.loadTable("select name from sqlite_master where type='table' and name not like "
                        "'sqlite_%';");
  // The query excludes sqlite_ internal tables, so only the schema's own tables are dropped.
  for (int i = 0; i < tables.numRows(); ++i) {
    tables.setRow(i);
    sqlite_.runStatement(("drop table \"" + std::string(tables.fieldText(0)) + "\";").c_str());
  }
  // Opening through the library after the drops makes it rebuild its schema; the connection is
  // closed right away.
  CppSQLite3DB fresh;
  DWORD dwError = 0;
  ASSERT_TRUE(OpenDatabase(&fresh, DB_TYPE_RIZUVU, &dwError)) << dwError;
  CloseDatabase(&fresh);

  ASSERT_TRUE(orvtest::StoreMySqlSettings(db_, &dwError)) << dwError;
  // The first handle refills the empty MySQL policy and groups tables.
  PooledHandle first;
  ASSERT_TRUE(first.ok());
  // The count of 2 confirms that the fixed groups 0 and 1 were refilled.
  ASSERT_EQ(MySqlCount("select count(*) from groups"), 2);
}

void GrpPolTest::TearDown() {
  DestroyMySQLConnectionPool();
  sqlite_.close();
}

int GrpPolTest::SqliteCount(const std::string& sql) { return sqlite_.runScalar(sql.c_str()); }

std::string GrpPolTest::SqliteText(const std::string& sql) {
  CppSQLite3Table t = sqlite_.loadTable(sql.c_str());
  if (t.numRows() == 0) return "<none>";
  t.setRow(0);
  const char* p = t.fieldText(0);
  return p ? p : "<null>";
}

void GrpPolTest::AddPolicyRow(int nId, const std::u16string& name, const std::string& guid) {
  CppSQLite3FormatBuffer sql;
  sqlite_.runStatement(sql.format(
      "insert into policy values (%d, 0, %Q, NULL, %Q, 'x', 'x', NULL);", nId,
      Encoded(name).c_str(), guid.c_str()));
}

// One prepared statement is bound and reset per id inside a single transaction; names are plain
// "n<id>" text, not encoded. For example, (1, 5, 3) inserts 1, 2, 4 and 5.
void GrpPolTest::AddPolicyRows(int nFirst, int nLast, int nSkip) {
  sqlite_.runStatement("begin;");
  CppSQLite3Statement insert = sqlite_.prepareStatement(
      "insert into policy values (?, 0, ?, NULL, 'g', 'x', 'x', NULL);");
  for (int nId = nFirst; nId <= nLast; ++nId) {
    if (nId == nSkip) continue;
    const std::string name = "n" + std::to_string(nId);
    insert.bind(1, nId);
    insert.bind(2, name.c_str());
    insert.runStatement();
    insert.reset();
  }
  insert.finalize();
  sqlite_.runStatement("commit;");
}

// Writes only to the mirror, so a group can exist in SQLite without a MySQL row.
void GrpPolTest::AddMirrorGroupRow(int nId, int nParent, int nPolicy, const std::u16string& name,
                                   const std::string& guid) {
  CppSQLite3FormatBuffer sql;
  sqlite_.runStatement(sql.format("insert into groups values (%d, %d, %d, %Q, %Q);", nId, nParent,
                                  nPolicy, Encoded(name).c_str(), guid.c_str()));
}

std::u16string GrpPolTest::StoredPolicyName(int nId) {
  CppSQLite3FormatBuffer sql;
  CppSQLite3Table t =
      sqlite_.loadTable(sql.format("select PolicyName from policy where PolicyId=%d;", nId));
  if (t.numRows() == 0) return u"<none>";
  t.setRow(0);
  return DecodedName(t.fieldText(0));
}

std::u16string GrpPolTest::StoredGroupName(int nId) {
  CppSQLite3FormatBuffer sql;
  CppSQLite3Table t =
      sqlite_.loadTable(sql.format("select GroupName from groups where GroupId=%d;", nId));
  if (t.numRows() == 0) return u"<none>";
  t.setRow(0);
  return DecodedName(t.fieldText(0));
}

void GrpPolTest::AddGroup(int nId, int nParent, int nPolicy, const std::string& nameUtf8,
                          const std::string& guid) {
  CppSQLite3FormatBuffer sql;
  // CppSQLite3FormatBuffer only builds the text here; %Q wraps a value in single quotes and
  // doubles any quote inside.
  db_.exec(sql.format("insert into groups values (%d, %d, %d, %Q, %Q)", nId, nParent, nPolicy,
                      nameUtf8.c_str(), guid.c_str()));
}

void GrpPolTest::AddClient(const std::string& guid, int nGroup, int nPolicyStatus,
                           int nClientStatus) {
  CppSQLite3FormatBuffer sql;
  db_.exec(sql.format(
      "insert into client_master (guid, GroupId, policy_status, client_status) values (%Q, %d, "
      "%d, %d)",
      guid.c_str(), nGroup, nPolicyStatus, nClientStatus));
}

std::string GrpPolTest::ClientValue(const std::string& guid, const std::string& column) {
  auto value = db_.queryValue("select " + column + " from client_master where guid = '" + guid + "'");
  // Gives "<null>" when the query yields no value.
  return value ? *value : "<null>";
}

int GrpPolTest::MySqlCount(const std::string& sql) {
  auto value = db_.queryValue(sql);
  // Gives -1 when the query yields no value, a count no real query returns.
  return value ? std::stoi(*value) : -1;
}

void GrpPolTest::InsertPolicy(WORD wId, const std::u16string& name, WORD wRef) {
  ACPOLICY policy = SamplePolicy(wId, name);
  DWORD dwError = 77;
  // A failed insert reports its error code in the assertion message.
  ASSERT_TRUE(DBInsertPolicy(&policy, wRef, &dwError)) << dwError;
  ASSERT_EQ(dwError, 0u);
}

void GrpPolTest::InsertGroup(WORD wId, WORD wParent, WORD wPolicy, const std::u16string& name) {
  ACGROUP_INFO group = MakeGroup(wId, wParent, wPolicy, name);
  DWORD dwError = 77;
  ASSERT_TRUE(DBInsertGroup(&group, &dwError)) << dwError;
  ASSERT_EQ(dwError, 0u);
}

}  // namespace grppol_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new mirelund_test::ServerEnvironment());
  return RUN_ALL_TESTS();
}
