// The mirrors: policies "rizuvu.db" -> MySQL, groups MySQL -> "rizuvu.db",
// and the two MySQL group inserts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grppol_fixture.h"
#include "grppol/mirror.h"

namespace grppol_test {
namespace {

using MirrorTest = GrpPolTest;

// The cases run in order on the same stores, each building on what the one before left: the insert
// case creates the MySQL row that the update and delete cases then find.
TEST_F(MirrorTest, PolicyMirrorCases) {
  AddPolicyRow(5, u"F\u00FCnf", "guid-5");
  AddGroup(30, 0, 5, "uses five", "g30");
  AddGroup(31, 30, 5, "uses five too", "g31");
  AddGroup(32, 0, 1, "other", "g32");
  AddClient("a", 30, 0);
  AddClient("b", 31, 0);
  AddClient("c", 32, 0);
  struct Case {
    const char* what;
    std::vector<WORD> ids;
    DB_ACTION action;
    bool ok;
    const char* mysqlName;   // of policy 5 afterwards ("-" no row)
    // This counts every client_master row with policy_status 1 after the case, not only the rows
    // it changed. The delete case still expects 2 because nothing clears the marks the update case
    // set.
    int markedClients;
  };
  const Case cases[] = {
      {"empty list", {}, DB_ACTION_UPDATE, true, "-", 0},
      {"only PreConfig", {0}, DB_ACTION_UPDATE, false, "-", 0},
      {"unknown action", {5}, static_cast<DB_ACTION>(3), false, "-", 0},
      {"missing from MySQL: inserted, no client marked", {5}, DB_ACTION_UPDATE, true,
       "F\xC3\xBCnf", 0},
      {"present: updated, clients of its groups marked", {5}, DB_ACTION_UPDATE, true, "F\xC3\xBCnf",
       2},
      {"delete", {5, 6}, DB_ACTION_DELETE, true, "-", 2},
  };
  for (const Case& c : cases) {
    if (c.markedClients == 2) {
      // The MySQL row is made stale before the cases with 2 marked clients, so the mirror has to
      // overwrite both name and GUID. The delete case also resets the row before removing it.
      db_.exec("update policy set PolicyName='old', GUID='old' where PolicyId=5");
    }
    // A copy, because the function takes a non-const pointer to the list.
    std::vector<WORD> ids = c.ids;
    DWORD dwError = 77;
    EXPECT_EQ(UpdatePolicyMetaDataToMySQL(&ids, c.action, &dwError), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(dwError, 0u) << c.what;
    }
    // The name is read only when exactly one row exists, so the dereference of queryValue's result
    // is reached only when the row is there.
    auto name = db_.queryValue("select count(*) from policy where PolicyId=5") == "1"
                    ? *db_.queryValue("select PolicyName from policy where PolicyId=5")
                    : std::string("-");
    EXPECT_EQ(name, c.mysqlName) << c.what;
    if (name != "-") {
      // An inserted or updated row carries the SQLite GUID, never the stale 'old'.
      EXPECT_EQ(db_.queryValue("select GUID from policy where PolicyId=5"), "guid-5") << c.what;
    }
    EXPECT_EQ(MySqlCount("select count(*) from client_master where policy_status=1"),
              c.markedClients)
        << c.what;
  }
  // Client c is in group 32, which uses policy 1, so no case marks it.
  EXPECT_EQ(ClientValue("c", "policy_status"), "0");
}

TEST_F(MirrorTest, GroupMirrorCases) {
  AddGroup(7, 0, 1, "Sieben \xC3\xA4", "guid-7");
  DWORD dwError = 77;
  // The UTF-8 name in MySQL comes back as UTF-16 in SQLite, along with the MySQL GUID.
  ASSERT_TRUE(UpdateSingleGroupInfoToSqliteDB(7, &dwError));
  EXPECT_EQ(StoredGroupName(7), u"Sieben \u00E4");
  EXPECT_EQ(SqliteText("select GroupGUID from groups where GroupId=7"), "guid-7");

  // An update keeps the mirror's GUID.
  db_.exec("update groups set GroupName='Renamed', ParentGrpId=1, GroupGUID='other' where "
           "GroupId=7");
  // Name and parent follow MySQL, while the GUID stays guid-7 from the first copy although MySQL
  // now holds 'other'.
  ASSERT_TRUE(UpdateGroupsInfoToSqliteDB({7}, DB_ACTION_UPDATE, &dwError));
  EXPECT_EQ(StoredGroupName(7), u"Renamed");
  EXPECT_EQ(SqliteText("select ParentGrpId||'/'||GroupGUID from groups where GroupId=7"),
            "1/guid-7");

  // A group gone from MySQL: no record, nothing changes.
  db_.exec("delete from groups where GroupId=7");
  // With group 7 gone from MySQL the call gives code 11, and the SQLite row keeps its last name.
  EXPECT_FALSE(UpdateSingleGroupInfoToSqliteDB(7, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(StoredGroupName(7), u"Renamed");

  // The delete succeeds although group 8 never existed; the next call, with only 8, shows an
  // absent id is no error.
  ASSERT_TRUE(UpdateGroupsInfoToSqliteDB({7, 8}, DB_ACTION_DELETE, &dwError));
  EXPECT_EQ(SqliteCount("select count(*) from groups where GroupId=7"), 0);
  EXPECT_TRUE(UpdateGroupsInfoToSqliteDB({8}, DB_ACTION_DELETE, &dwError));
  EXPECT_TRUE(UpdateGroupsInfoToSqliteDB({}, DB_ACTION_UPDATE, &dwError));
  // An unknown action is refused with code 1, while an empty list with update passes.
  EXPECT_FALSE(UpdateGroupsInfoToSqliteDB({1}, static_cast<DB_ACTION>(0), &dwError));
  EXPECT_EQ(dwError, 1u);
}

TEST_F(MirrorTest, FailedGroupInsertLeavesTheCallersHandleUsable) {
  PooledHandle handle;
  ASSERT_TRUE(handle.ok());
  ACGROUP_INFO group = MakeGroup(1, 0, 1, u"duplicate id");
  DWORD dwError = 77;
  // Group 1 already exists, so the insert fails with code 1. The count on the same handle then
  // shows it still runs statements and sees two groups.
  EXPECT_FALSE(InsertGroupToMySql(handle.get(), &group, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(handle.get()->runScalar("select count(*) from groups;"), 2);

  // An id above 32767 is stored as given, with its parent.
  group = MakeGroup(40000, 1, 1, u"high id");
  ASSERT_TRUE(InsertGroupToMySql(handle.get(), &group, &dwError));
  EXPECT_EQ(MySqlValue("select ParentGrpId from groups where GroupId=40000"), "1");
  // A null group is refused with code 1.
  EXPECT_FALSE(InsertGroupToMySql(handle.get(), nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
}

TEST_F(MirrorTest, GroupsOfRizuvuAreInsertedOrUpdatedInMySql) {
  // Group 1 is then replaced in SQLite by a renamed row with a GUID of its own.
  AddMirrorGroupRow(7, 0, 1, u"Seven \u00FC", "guid-7");
  Sqlite().runStatement("delete from groups where GroupId=1;");
  AddMirrorGroupRow(1, 0, 1, u"Default renamed", "ignored-guid");
  // Id 9 is in neither store and is skipped without failing the call.
  std::vector<WORD> ids = {7, 1, 9};
  DWORD dwError = 77;
  ASSERT_TRUE(InsertGroupsToMySQL_2(&ids, &dwError));
  auto rows = db_.query("select GroupId, ParentGrpId, PolicyId, GroupName, GroupGUID from groups "
                        "where GroupId IN (1, 7, 9) order by GroupId");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][3], "Default renamed");
  // For a group MySQL already has, the name is updated but the GUID is not taken from SQLite.
  EXPECT_NE(rows[0][4], "ignored-guid");
  EXPECT_EQ(rows[1][3], "Seven \xC3\xBC");
  // A group new to MySQL takes its SQLite GUID.
  EXPECT_EQ(rows[1][4], "guid-7");

  std::vector<WORD> none;
  // An empty list fails with code 1, unlike the empty list given to UpdatePolicyMetaDataToMySQL.
  EXPECT_FALSE(InsertGroupsToMySQL_2(&none, &dwError));
  EXPECT_EQ(dwError, 1u);
}

TEST_F(MirrorTest, FailedMirrorStatementIsReported) {
  AddPolicyRow(5, u"much too long", "guid-5");
  AddPolicyRow(6, u"six", "guid-6");
  // A name too long for the MySQL column makes that one insert fail.
  db_.exec("alter table policy modify PolicyName varchar(10)");
  std::vector<WORD> ids = {5, 6};
  DWORD dwError = 77;
  // Only policy 5's statement fails, yet the call reports failure with a nonzero code; policy 6,
  // after it in the list, still reaches MySQL.
  EXPECT_FALSE(UpdatePolicyMetaDataToMySQL(&ids, DB_ACTION_UPDATE, &dwError));
  EXPECT_NE(dwError, 0u);
  EXPECT_EQ(MySqlValue("select PolicyName from policy where PolicyId=6"), "six");
}

}  // namespace
}  // namespace grppol_test
