// The connection settings, the connection pool, pooled handles with the
// refill of the MySQL policy and group tables, and the MySQL forms of the
// table helpers, against the fixture's MariaDB and a private installation.
#include <gtest/gtest.h>

#include <platform/win32.h>

#include <errmsg.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "client_alloc_failure.h"
#include "installation_env.h"
#include "shared/dbcipher.h"
#include "dbconn/dbconn.h"
#include "id_cases.h"
#include "internal/internal.h"
#include "msqlpool/msqlpool.h"
#include "msqlpool/pool.h"
#include "mysql_core_fixture.h"
#include "mysql_test_db.h"
#include "msqlpool/pool_pointer.h"

namespace mirelund_test {
namespace {

::testing::Environment* const g_server =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment());

CppSQLite3DB* OpenAdminFile(CppSQLite3DB& db) {
  db.open((ServerEnvironment::Config() / "hestoril.db").c_str());
  return &db;
}

// --- Settings ----------------------------------------------------------

TEST_F(MySqlCoreTest, SettingsRoundTripWithOnlyEncipheredTextStored) {
  MYSQL_SETTINGS settings = SettingsFor(db_);
  std::memset(settings.password, 0, sizeof(settings.password));
  std::strcpy(settings.password, "S3cret\\pass'word");
  for (size_t i = 0; i < sizeof(settings.reserved); ++i)
    settings.reserved[i] = static_cast<BYTE>(i * 7);
  const MYSQL_SETTINGS original = settings;
  DWORD dwError = 77;
  ASSERT_TRUE(DBSetMySqlSettings(&settings, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(std::memcmp(&settings, &original, sizeof(settings)), 0);  // caller's record untouched

  MYSQL_SETTINGS read;
  ASSERT_TRUE(DBGetMySqlSettings(&read, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(std::memcmp(&read, &original, sizeof(read)), 0);

  CppSQLite3DB admin;
  CppSQLite3Table rows = OpenAdminFile(admin)->loadTable("select * from MySqlSettings;");
  ASSERT_EQ(rows.numRows(), 1);
  const std::string stored = rows.fieldText("Settings");
  EXPECT_EQ(stored.find("S3cret"), std::string::npos);
  const std::vector<uint8_t> bytes = Decode(stored.c_str());
  ASSERT_EQ(bytes.size(), sizeof(MYSQL_SETTINGS));
  MYSQL_SETTINGS storedRecord;
  std::memcpy(&storedRecord, bytes.data(), sizeof(storedRecord));
  std::string cipher;
  ASSERT_TRUE(EncryptData("S3cret\\pass'word", cipher));
  EXPECT_STREQ(storedRecord.password, cipher.c_str());
  EXPECT_EQ(std::memcmp(storedRecord.reserved, original.reserved, sizeof(original.reserved)), 0);
  EXPECT_STREQ(storedRecord.database, original.database);
}

TEST_F(MySqlCoreTest, OverlongPasswordIsRefusedAndNothingWritten) {
  MYSQL_SETTINGS settings = SettingsFor(db_);
  std::memset(settings.password, 'p', 71);  // cipher text of 96 characters: fits
  DWORD dwError = 0;
  ASSERT_TRUE(DBSetMySqlSettings(&settings, &dwError));
  MYSQL_SETTINGS read;
  ASSERT_TRUE(DBGetMySqlSettings(&read, &dwError));
  EXPECT_EQ(std::string(read.password), std::string(71, 'p'));

  MYSQL_SETTINGS longer = SettingsFor(db_);
  std::strcpy(longer.user, "someone-else");
  std::memset(longer.password, 'q', 72);  // cipher text of 108 characters: does not fit
  dwError = 0;
  EXPECT_FALSE(DBSetMySqlSettings(&longer, &dwError));
  EXPECT_EQ(dwError, 1u);
  ASSERT_TRUE(DBGetMySqlSettings(&read, &dwError));
  EXPECT_STREQ(read.user, db_.user().c_str());
  EXPECT_EQ(std::string(read.password), std::string(71, 'p'));

  // A password that fills its field to the last byte is read up to it.
  MYSQL_SETTINGS full = SettingsFor(db_);
  std::memset(full.password, 'r', sizeof(full.password));
  EXPECT_FALSE(DBSetMySqlSettings(&full, &dwError));
  EXPECT_EQ(dwError, 1u);
}

TEST_F(MySqlCoreTest, SettingsErrors) {
  MYSQL_SETTINGS read;
  DWORD dwError = 0;
  EXPECT_FALSE(DBGetMySqlSettings(&read, nullptr));
  EXPECT_FALSE(DBSetMySqlSettings(&read, nullptr));
  EXPECT_FALSE(DBGetMySqlSettings(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBSetMySqlSettings(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  {
    CppSQLite3DB admin;
    OpenAdminFile(admin)->runStatement("delete from MySqlSettings;");
  }
  EXPECT_FALSE(DBGetMySqlSettings(&read, &dwError));
  EXPECT_EQ(dwError, 11u);
  {
    CppSQLite3DB admin;
    OpenAdminFile(admin)->runStatement("drop table MySqlSettings;");
  }
  EXPECT_FALSE(DBGetMySqlSettings(&read, &dwError));
  EXPECT_EQ(dwError, 4u);
  // Without settings the pool cannot start; opens fail and retry later.
  CppMySqlDB handle;
  EXPECT_FALSE(OpenMySQLDatabase(&handle, &dwError));
  EXPECT_EQ(g_pMySQLConPool.load(), nullptr);
}

// A stored password that does not decipher is not handed out: the caller
// gets the rest of the record with an empty password, never the cipher text.
TEST_F(MySqlCoreTest, UndecipherablePasswordIsHandedOutEmpty) {
  MYSQL_SETTINGS stored = SettingsFor(db_);
  std::memset(stored.password, 0, sizeof(stored.password));
  std::strcpy(stored.password, "not*cipher*text");
  {
    CppSQLite3DB admin;
    CppSQLite3BlobBuffer blob;
    blob.setBinary(reinterpret_cast<const unsigned char*>(&stored), sizeof(stored));
    CppSQLite3FormatBuffer sql;
    OpenAdminFile(admin)->runStatement(
        sql.format("update MySqlSettings set Settings = %Q;", blob.getEncoded()));
  }
  MYSQL_SETTINGS read;
  std::memset(read.password, 'x', sizeof(read.password));
  DWORD dwError = 0;
  EXPECT_FALSE(DBGetMySqlSettings(&read, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(std::string(read.password, sizeof(read.password)),
            std::string(sizeof(read.password), '\0'));
  EXPECT_STREQ(read.user, stored.user);
  EXPECT_STREQ(read.database, stored.database);
}

// --- Pool ----------------------------------------------------------------

TEST_F(MySqlCoreTest, LimitReuseAndDoubleRelease) {
  SetPoolLimit(2);
  CMySQLConnectionPool* pool = Pool();
  ASSERT_NE(pool, nullptr);
  POOLED_DB_OBJECT* first = pool->GrabObj();
  POOLED_DB_OBJECT* second = pool->GrabObj();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(pool->GrabObj(), nullptr);
  EXPECT_EQ(first->dbObj.runScalar("select @@session.time_zone = '+00:00';"), 1);

  ASSERT_TRUE(pool->ReleaseObj(first->dbObj.connection()));
  EXPECT_TRUE(pool->ReleaseObj(first->dbObj.connection()));  // already free
  EXPECT_FALSE(pool->ReleaseObj(nullptr));
  EXPECT_EQ(pool->GrabObj(), first);
  EXPECT_EQ(pool->GrabObj(), nullptr);  // the double release freed it once
  pool->ReleaseObj(first->dbObj.connection());
  pool->ReleaseObj(second->dbObj.connection());
}

TEST_F(MySqlCoreTest, ReleasingTheSixteenthFreeConnectionClosesFive) {
  SetPoolLimit(20);
  CMySQLConnectionPool* pool = Pool();
  ASSERT_NE(pool, nullptr);
  std::vector<POOLED_DB_OBJECT*> objects;
  for (int i = 0; i < 16; ++i) {
    objects.push_back(pool->GrabObj());
    ASSERT_NE(objects.back(), nullptr) << i;
  }
  std::vector<int> ids;
  for (POOLED_DB_OBJECT* o : objects) ids.push_back(o->dbObj.runScalar("select connection_id();"));
  for (POOLED_DB_OBJECT* o : objects) ASSERT_TRUE(pool->ReleaseObj(o->dbObj.connection()));
  // The first five in creation order are gone; the next grab gets the sixth.
  POOLED_DB_OBJECT* next = pool->GrabObj();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->dbObj.runScalar("select connection_id();"), ids[5]);
  pool->ReleaseObj(next->dbObj.connection());
}

TEST_F(MySqlCoreTest, ConnectionKilledOnTheServerIsReplaced) {
  CMySQLConnectionPool* pool = Pool();
  ASSERT_NE(pool, nullptr);
  POOLED_DB_OBJECT* object = pool->GrabObj();
  ASSERT_NE(object, nullptr);
  const int killedId = object->dbObj.runScalar("select connection_id();");
  pool->ReleaseObj(object->dbObj.connection());
  db_.exec("KILL " + std::to_string(killedId));

  POOLED_DB_OBJECT* replacement = pool->GrabObj();
  ASSERT_NE(replacement, nullptr);
  const int newId = replacement->dbObj.runScalar("select connection_id();");
  EXPECT_NE(newId, killedId);
  EXPECT_EQ(replacement->dbObj.runScalar("select @@session.time_zone = '+00:00';"), 1);
  pool->ReleaseObj(replacement->dbObj.connection());
}

// A server that accepts the connection but refuses every statement (here an
// account out of its hourly statements) ends the grab after a few restarts.
TEST_F(MySqlCoreTest, GrabGivesUpWhenEverySessionSetupFails) {
  const std::string user = "lim" + std::to_string(GetCurrentProcessId());
  for (const char* host : {"localhost", "127.0.0.1"}) {
    db_.exec("CREATE USER '" + user + "'@'" + host + "' IDENTIFIED BY 'pw' WITH MAX_QUERIES_PER_HOUR 1");
    db_.exec("GRANT ALL PRIVILEGES ON *.* TO '" + user + "'@'" + host + "'");
  }
  {
    mysqlpp::Connection use(false);
    ASSERT_TRUE(use.connect(db_.name().c_str(), db_.host().c_str(), user.c_str(), "pw", db_.port()));
    use.query("select 1").store();  // the account's one statement this hour
  }
  MYSQL_SETTINGS settings = SettingsFor(db_);
  std::strcpy(settings.user, user.c_str());
  std::strcpy(settings.password, "pw");
  DWORD dwError = 0;
  ASSERT_TRUE(DBSetMySqlSettings(&settings, &dwError));
  CMySQLConnectionPool* pool = Pool();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->GrabObj(), nullptr);
  DestroyMySQLConnectionPool();
  for (const char* host : {"localhost", "127.0.0.1"})
    db_.exec("DROP USER '" + user + "'@'" + host + "'");
}

TEST_F(MySqlCoreTest, UnloadWaitsForConnectionsAndReturns) {
  CMySQLConnectionPool* pool = Pool();
  ASSERT_NE(pool, nullptr);
  POOLED_DB_OBJECT* held = pool->GrabObj();
  POOLED_DB_OBJECT* idle = pool->GrabObj();
  ASSERT_NE(held, nullptr);
  ASSERT_NE(idle, nullptr);
  pool->ReleaseObj(idle->dbObj.connection());
  std::atomic<bool> unloaded{false};
  std::thread unloader([&] {
    DestroyMySQLConnectionPool();
    unloaded = true;
  });
  // The held connection still works until it is given back.
  EXPECT_EQ(held->dbObj.runScalar("select 2;"), 2);
  pool->ReleaseObj(held->dbObj.connection());
  unloader.join();
  EXPECT_TRUE(unloaded);
  EXPECT_EQ(g_pMySQLConPool.load(), nullptr);
}

// --- Handles ---------------------------------------------------------------

TEST_F(MySqlCoreTest, CloseTwiceFreesOnceAndClearsTheHandle) {
  SetPoolLimit(1);
  CppMySqlDB handle;
  DWORD dwError = 77;
  ASSERT_TRUE(OpenMySQLDatabase(&handle, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(handle.runScalar("select 3;"), 3);
  ASSERT_TRUE(CloseMySQLDatabase(&handle));
  EXPECT_EQ(handle.connection(), nullptr);
  EXPECT_TRUE(CloseMySQLDatabase(&handle));

  // The one connection went to another handle; the first one can't reach it.
  CppMySqlDB other;
  ASSERT_TRUE(OpenMySQLDatabase(&other, &dwError));
  EXPECT_THROW(handle.runScalar("select 1;"), mysqlpp::Exception);
  EXPECT_TRUE(CloseMySQLDatabase(&handle));
  EXPECT_EQ(other.runScalar("select 4;"), 4);  // still held by other
  CppMySqlDB third;
  EXPECT_FALSE(OpenMySQLDatabase(&third, &dwError));  // limit 1, other holds it
  ASSERT_TRUE(CloseMySQLDatabase(&other));
  ASSERT_TRUE(OpenMySQLDatabase(&third, &dwError));
  CloseMySQLDatabase(&third);
}

// The connection of the next open: its id, and whether a statement on it
// gets its own answer.
int NextOpenConnectionId(long nIndex) {
  CppMySqlDB handle;
  DWORD dwError = 0;
  EXPECT_TRUE(OpenMySQLDatabase(&handle, &dwError)) << "allocation " << nIndex;
  int nId = 0;
  try {
    EXPECT_EQ(handle.runScalar("select 7;"), 7) << "allocation " << nIndex;
    nId = handle.runScalar("select connection_id();");
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << "; allocation " << nIndex;
  }
  CloseMySQLDatabase(&handle);
  return nId;
}

// A call that ends in an error of the client library itself (here an
// allocation of it failing while a long answer arrives) may leave part of
// the answer unread: the handle then refuses every later statement, and the
// pool closes the connection when it is given back, so that the next open
// gets a new one that is in step with the server. A refusal of the server
// leaves the connection as it is. The pool holds one connection.
TEST_F(MySqlCoreTest, ConnectionLeftOutOfStepIsClosedAndReplaced) {
  SetPoolLimit(1);
  ASSERT_TRUE(ClientAllocationsCanFail());
  const struct {
    const char* pszSql;
    bool bFailAllocations;
  } cases[] = {
      {"select repeat('x', 70000) as a union all select repeat('y', 70000);", true},
      {"select * from nosuchtable;", false},
  };
  int nClientFailures = 0;
  for (const auto& c : cases) {
    for (long n = 0; n < 1000; ++n) {
      CppMySqlDB handle;
      DWORD dwError = 0;
      ASSERT_TRUE(OpenMySQLDatabase(&handle, &dwError)) << "allocation " << n;
      const int nId = handle.runScalar("select connection_id();");
      if (c.bFailAllocations) FailClientAllocation(n);
      // A refusal of the server carries its code; a failure of the client
      // library carries one of the library's own, or none.
      bool bClientFailure = false;
      unsigned int uErrno = 0;
      try {
        handle.runQuery(c.pszSql);
      } catch (const mysqlpp::BadQuery& e) {
        uErrno = static_cast<unsigned int>(e.errnum());
        bClientFailure = uErrno == 0 || (uErrno >= CR_MIN_ERROR && uErrno <= CR_MAX_ERROR);
      }
      const bool bFired = DisarmClientAllocationFailure();
      if (bClientFailure) {
        ++nClientFailures;
        EXPECT_THROW(handle.runScalar("select 1;"), mysqlpp::Exception) << "allocation " << n;
      }
      EXPECT_TRUE(CloseMySQLDatabase(&handle));
      EXPECT_EQ(NextOpenConnectionId(n) != nId, bClientFailure)
          << c.pszSql << ", allocation " << n << ", error " << uErrno;
      if (HasFailure() || !bFired) break;
    }
  }
  EXPECT_GT(nClientFailures, 0);
}

TEST_F(MySqlCoreTest, OpenAndCloseExports) {
  SetPoolLimit(1);
  EXPECT_FALSE(DBOpenMySQLDatabase(nullptr));
  EXPECT_FALSE(DBCloseMySQLDatabase(nullptr));
  CppMySqlDB* none = nullptr;
  EXPECT_FALSE(DBCloseMySQLDatabase(&none));

  CppMySqlDB* handle = nullptr;
  ASSERT_TRUE(DBOpenMySQLDatabase(&handle));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->runScalar("select 5;"), 5);

  // Pool full: the caller's pointer stays as it was.
  CppMySqlDB* sentinel = reinterpret_cast<CppMySqlDB*>(0x1234);
  CppMySqlDB* second = sentinel;
  EXPECT_FALSE(DBOpenMySQLDatabase(&second));
  EXPECT_EQ(second, sentinel);

  ASSERT_TRUE(DBCloseMySQLDatabase(&handle));
  EXPECT_EQ(handle, nullptr);
  ASSERT_TRUE(DBOpenMySQLDatabase(&second));
  ASSERT_TRUE(DBCloseMySQLDatabase(&second));
}

// Adds a group to "rizuvu.db" (which the library creates with its defaults).
void AddSQLiteGroup(int id, int parent, const std::u16string& name, const char* guid) {
  CppSQLite3DB db;
  DWORD dwError = 0;
  ASSERT_TRUE(OpenDatabase(&db, DB_TYPE_RIZUVU, &dwError));
  CppSQLite3BlobBuffer blob;
  blob.setBinary(reinterpret_cast<const unsigned char*>(name.data()),
                 static_cast<int>(name.size() * 2));
  CppSQLite3FormatBuffer sql;
  db.runStatement(sql.format("insert into groups values (%d, %d, 1, %Q, %Q);", id, parent,
                             blob.getEncoded(), guid));
  CloseDatabase(&db);
}

TEST_F(MySqlCoreTest, EmptyTablesAreRefilledFromRizuvuInIdOrder) {
  AddSQLiteGroup(5, 1, u"Ventes \u00e9t\u00e9", "guid-5");
  CppMySqlDB handle;
  DWORD dwError = 77;
  ASSERT_TRUE(OpenMySQLDatabase(&handle, &dwError));
  EXPECT_EQ(dwError, 0u);
  CloseMySQLDatabase(&handle);

  auto groups = db_.query("select GroupId, ParentGrpId, PolicyId, GroupName, GroupGUID from groups order by GroupId");
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0][0], "0");
  EXPECT_EQ(groups[0][1], "0");  // the root's NULL parent
  EXPECT_EQ(groups[0][3], "Root");
  EXPECT_EQ(groups[1][0], "1");
  EXPECT_EQ(groups[1][3], "Default");
  EXPECT_EQ(groups[2][0], "5");
  EXPECT_EQ(groups[2][1], "1");
  EXPECT_EQ(groups[2][3], "Ventes \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(groups[2][4], "guid-5");

  auto policies = db_.query("select PolicyId, PolicyName, GUID from policy order by PolicyId");
  ASSERT_EQ(policies.size(), 2u);
  EXPECT_EQ(policies[0][1], "PreConfig");
  EXPECT_EQ(policies[1][1], "Default");
  EXPECT_EQ(policies[0][2], policies[1][2]);
  EXPECT_EQ(policies[0][2]->size(), 36u);

  // Tables that hold rows are left alone.
  db_.exec("delete from groups where GroupId = 5");
  ASSERT_TRUE(OpenMySQLDatabase(&handle, &dwError));
  CloseMySQLDatabase(&handle);
  EXPECT_EQ(db_.queryValue("select count(*) from groups"), "2");
}

TEST_F(MySqlCoreTest, PolicyWithoutNameIsNotCopied) {
  {
    // An older file whose policy table allows a missing name.
    CppSQLite3DB db;
    db.open((ServerEnvironment::Config() / "rizuvu.db").c_str());
    db.runStatement(
        "create table policy (PolicyId integer PRIMARY KEY, ExFlags integer, PolicyName blob, "
        "OldPolicyName blob, GUID varchar, RpPolicyInfo blob, CpPolicyInfo blob, "
        "PolicyDescription blob);");
    db.runStatement("insert into policy (PolicyId, PolicyName, GUID) values (1, 'x', 'g1');");
    db.runStatement("insert into policy (PolicyId, PolicyName, GUID) values (2, NULL, 'g2');");
    db.runStatement("insert into policy (PolicyId, PolicyName, GUID) values (3, 'x', NULL);");
  }
  CppMySqlDB handle;
  DWORD dwError = 0;
  ASSERT_TRUE(OpenMySQLDatabase(&handle, &dwError));
  CloseMySQLDatabase(&handle);
  auto policies = db_.query("select PolicyId, PolicyName, GUID from policy order by PolicyId");
  ASSERT_EQ(policies.size(), 2u);
  EXPECT_EQ(policies[0][0], "1");
  EXPECT_EQ(policies[0][1], "");  // "x" is the empty text
  EXPECT_EQ(policies[1][0], "3");
  EXPECT_EQ(policies[1][2], "");  // NULL GUID as empty text
}

// Names MySQL's "utf8" can't store skip their rows; the other rows are
// copied and the open succeeds.
TEST_F(MySqlCoreTest, RowsWithNamesMySqlCantStoreAreNotCopied) {
  AddSQLiteGroup(5, 1, u"Smile \U0001F600", "guid-5");
  AddSQLiteGroup(6, 1, u"Six", "guid-6");
  {
    CppSQLite3DB db;
    DWORD dwError = 0;
    ASSERT_TRUE(OpenDatabase(&db, DB_TYPE_RIZUVU, &dwError));
    const std::u16string name = u"\U00010000";
    CppSQLite3BlobBuffer blob;
    blob.setBinary(reinterpret_cast<const unsigned char*>(name.data()),
                   static_cast<int>(name.size() * 2));
    CppSQLite3FormatBuffer sql;
    db.runStatement(sql.format("insert into policy (PolicyId, PolicyName, GUID, RpPolicyInfo, "
                               "CpPolicyInfo) values (2, %Q, 'g2', 'x', 'x');",
                               blob.getEncoded()));
    CloseDatabase(&db);
  }
  CppMySqlDB handle;
  DWORD dwError = 77;
  ASSERT_TRUE(OpenMySQLDatabase(&handle, &dwError));
  EXPECT_EQ(dwError, 0u);
  CloseMySQLDatabase(&handle);
  EXPECT_EQ(db_.queryValue("select group_concat(GroupId order by GroupId) from groups"), "0,1,6");
  EXPECT_EQ(db_.queryValue("select group_concat(PolicyId order by PolicyId) from policy"), "0,1");
}

TEST_F(MySqlCoreTest, FailedRefillRollsBackAndGivesTheConnectionBack) {
  SetPoolLimit(1);
  AddSQLiteGroup(7, 1, u"Too long", std::string(100, 'g').c_str());  // GroupGUID holds 64
  CppMySqlDB handle;
  DWORD dwError = 0;
  EXPECT_FALSE(OpenMySQLDatabase(&handle, &dwError));
  EXPECT_EQ(handle.connection(), nullptr);
  EXPECT_EQ(db_.queryValue("select count(*) from groups"), "0");
  EXPECT_EQ(db_.queryValue("select count(*) from policy"), "2");  // committed before

  // The one connection came back to the pool.
  CMySQLConnectionPool* pool = Pool();
  POOLED_DB_OBJECT* object = pool->GrabObj();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->dbObj.runScalar("select IS_USED_LOCK(CONCAT(DATABASE(), '.refill_groups')) IS NULL;"), 1);
  pool->ReleaseObj(object->dbObj.connection());
}

// Threads that find the tables empty together: every open succeeds and the
// rows are copied once (a few rounds, as the threads meet differently).
TEST_F(MySqlCoreTest, ConcurrentOpensRefillOnce) {
  SetPoolLimit(8);
  const int kThreads = 8;
  for (int round = 0; round < 4; ++round) {
    db_.exec("delete from groups; delete from policy;");
    std::vector<int> results(kThreads, -1);
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        ++ready;
        while (ready.load() < kThreads) std::this_thread::yield();
        CppMySqlDB handle;
        DWORD dwError = 0;
        results[i] = OpenMySQLDatabase(&handle, &dwError) ? 0 : static_cast<int>(dwError) + 100;
        CloseMySQLDatabase(&handle);
      });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(results[i], 0) << "round " << round << " thread " << i;
    EXPECT_EQ(db_.queryValue("select count(*) from policy"), "2") << "round " << round;
    EXPECT_EQ(db_.queryValue("select count(*) from groups"), "2") << "round " << round;
  }
}

// --- MySQL forms of the table helpers -----------------------------------------

class MySqlHelperTest : public MySqlCoreTest {
 protected:
  void SetUp() override {
    MySqlCoreTest::SetUp();
    DWORD dwError = 0;
    ASSERT_TRUE(OpenMySQLDatabase(&handle_, &dwError));
  }
  void TearDown() override {
    CloseMySQLDatabase(&handle_);
    MySqlCoreTest::TearDown();
  }
  CppMySqlDB handle_;
};

TEST_F(MySqlHelperTest, NextFreeValueOfIdSequences) {
  int n = 0;
  for (const IdCase& c : IdCases()) {
    const std::string table = "ids" + std::to_string(n++);
    db_.exec("create table " + table + " (Id int)");
    std::string insert = "insert into " + table + " select seq from seq_" +
                         std::to_string(c.first < 0 ? 0 : c.first) + "_to_" +
                         std::to_string(c.last) + " where 1";
    for (int32_t m : c.missing) insert += " and seq <> " + std::to_string(m);
    if (c.first <= c.last) db_.exec(insert);
    for (int32_t v : c.extra) db_.exec("insert into " + table + " values (" + std::to_string(v) + ")");
    WORD wNext = 0;
    DWORD dwError = 77;
    const bool ok = GetNextValueForColumn(&handle_, &wNext, table.c_str(), "Id", &dwError);
    ASSERT_EQ(ok, c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(wNext, static_cast<WORD>(c.expected)) << c.name;
      EXPECT_EQ(dwError, 0u) << c.name;
    } else {
      EXPECT_EQ(dwError, 12u) << c.name;
    }
  }
  WORD wNext = 0;
  DWORD dwError = 0;
  EXPECT_FALSE(GetNextValueForColumn(&handle_, &wNext, "missing", "Id", &dwError));
  EXPECT_EQ(dwError, 5u);
  EXPECT_FALSE(GetNextValueForColumn(&handle_, nullptr, "groups", "GroupId", &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(GetNextValueForColumn(&handle_, &wNext, "groups", "GroupId", nullptr));
  ASSERT_TRUE(GetNextValueForColumn(&handle_, &wNext, "groups", "GroupId", &dwError));
  EXPECT_EQ(wNext, 2);
}

TEST_F(MySqlHelperTest, TableExistence) {
  db_.exec("create table emptytable (x int)");
  DWORD dwError = 77;
  EXPECT_EQ(IsTableExists(&handle_, &dwError, "emptytable"), 0);
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(IsTableExists(&handle_, &dwError, "groups"), 2);
  EXPECT_EQ(IsTableExists(&handle_, &dwError, "missing"), -1);
  EXPECT_EQ(dwError, 4u);
  // A handle without a connection can't tell: no answer reads as "empty".
  CppMySqlDB unconnected;
  dwError = 77;
  EXPECT_EQ(IsTableExists(&unconnected, &dwError, "groups"), -1);
  EXPECT_EQ(dwError, 4u);
}

TEST_F(MySqlHelperTest, TableRowPresence) {
  db_.exec("create table emptytable (x int)");
  CppMySqlDB unconnected;
  const struct {
    CppMySqlDB* handle;
    const char* table;
    int presence;
    DWORD error;
  } cases[] = {{&handle_, "emptytable", 0, 0},
               {&handle_, "groups", 1, 0},
               {&handle_, "missing", -1, 4},
               {&unconnected, "groups", -1, 4}};
  for (const auto& c : cases) {
    DWORD dwError = 77;
    EXPECT_EQ(TableRowPresence(c.handle, &dwError, c.table), c.presence) << c.table;
    EXPECT_EQ(dwError, c.error) << c.table;
  }
}

TEST_F(MySqlHelperTest, UpdateThroughPreparedStatement) {
  const char* name = "Neu \xC3\xBC \\ 'q'";
  const char* guid = "new-guid";
  std::vector<UPDATE_COLUMN_VALUE> columns = {{"PolicyName", {254, name, 0}},
                                              {"GUID", {254, guid, 0}}};
  ASSERT_TRUE(ExecuteUpdateQuery(&handle_, "policy", columns, "where PolicyId = 1"));
  EXPECT_EQ(db_.queryValue("select PolicyName from policy where PolicyId = 1"), name);
  EXPECT_EQ(db_.queryValue("select GUID from policy where PolicyId = 1"), guid);
  EXPECT_EQ(db_.queryValue("select count(*) from policy where GUID = 'new-guid'"), "1");

  // Without a where text every row is updated.
  ASSERT_TRUE(ExecuteUpdateQuery(&handle_, "policy", {{"GUID", {254, "all", 0}}}, ""));
  EXPECT_EQ(db_.queryValue("select count(*) from policy where GUID = 'all'"), "2");

  EXPECT_FALSE(ExecuteUpdateQuery(&handle_, "policy", {}, ""));
  EXPECT_FALSE(ExecuteUpdateQuery(&handle_, "policy", {{"NoSuchColumn", {254, "x", 0}}}, ""));
  int32_t id = 0;  // a key that policy 0 already holds
  EXPECT_FALSE(ExecuteUpdateQuery(&handle_, "policy", {{"PolicyId", {3, &id, 0}}},
                                  "where PolicyId = 1"));
}

}  // namespace
}  // namespace mirelund_test
