// Client action states: the batch along the allowed transitions, and the
// requests an agent server's restart leaves open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientdb/clientdb.h"
#include "clientdb_fixture.h"

namespace clientdb_test {
namespace {

// Fixture that reads and seeds client_action_Info directly, bypassing the exports under test.
class ClientActions : public ClientDbTest {
 protected:
  std::string Column(const std::string& column, const std::string& guid = "a") {
    return Value("select " + column + " from client_action_Info where guid = '" + guid + "'");
  }
  // Deletes and recreates the row first, so each call starts from the column defaults plus the
  // given assignments, and earlier loop cases leave nothing behind.
  void SetRow(const std::string& assignments, const std::string& guid = "a") {
    db_.exec("delete from client_action_Info where guid = '" + guid + "'");
    db_.exec("insert into client_action_Info (guid) values ('" + guid + "')");
    db_.exec("update client_action_Info set " + assignments + " where guid = '" + guid + "'");
  }
  // Takes the batch by value so tests can pass a brace list, then hands the export its address.
  bool Store(std::vector<CLIENT_ACTION_INFO> batch, BYTE bWriteTime, DWORD* pdwError) {
    return DBSetClientActionInfo(&batch, bWriteTime, pdwError);
  }
};

CLIENT_ACTION_INFO Action(const std::string& guid, DWORD type, DWORD status, INT64 time = 500,
                          DWORD rollback = 0) {
  // Value-initialised, so any field not set below is zero.
  CLIENT_ACTION_INFO action{};
  action.guid = guid;
  action.dwActionType = type;
  action.dwStatus = status;
  action.tNotificationTime = time;
  action.dwRollbackId = rollback;
  return action;
}

TEST_F(ClientActions, StatesMoveOnlyAlongTheAllowedTransitions) {
  // Each case gives the stored state, the requested state and the state expected afterwards. For
  // example, {2, 3, "2"} leaves a row in 2 at 2, yet the call still succeeds; a refused transition
  // is not an error.
  const struct {
    int present;
    DWORD next;
    const char* stored;
  } cases[] = {
      {5, 1, "1"},   {9, 2, "2"},  {7, 12, "12"}, {3, 13, "13"}, {1, 3, "3"}, {2, 3, "2"},
      {1, 14, "14"}, {4, 11, "4"}, {2, 4, "4"},   {1, 4, "1"},   {2, 8, "8"}, {0, 6, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.present) + " -> " + std::to_string(c.next));
    // Resets the row to the case's present state before each store.
    SetRow("scan_status = " + std::to_string(c.present));
    DWORD dwError = 77;
    ASSERT_TRUE(Store({Action("a", CLIENT_ACTION_TYPE_SCAN, c.next)}, 1, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Column("scan_status"), c.stored);
  }
}

TEST_F(ClientActions, FirstRowTakesItsKindsStateAndTime) {
  DWORD dwError = 77;
  // Even with the time flag at 0, a new row gets its notification time. The rollback id 9 is
  // dropped because this kind does not carry one.
  ASSERT_TRUE(Store({Action("a", CLIENT_ACTION_TYPE_VUL_SCAN, 5, 1234567890123, 9)}, 0, &dwError));
  EXPECT_EQ(Column("vulscan_status"), "5");
  EXPECT_EQ(Column("vulscan_notification_time"), "1234567890123");
  EXPECT_EQ(Column("updrollback_id"), "0");  // not a kind with a rollback id
  EXPECT_EQ(Column("scan_status"), "0");
  // A later element of another kind updates that row.
  ASSERT_TRUE(Store({Action("a", CLIENT_ACTION_TYPE_RW_SETTINGS, 1, 77)}, 1, &dwError));
  EXPECT_EQ(Column("rw_status"), "1");
  EXPECT_EQ(Column("rw_notification_time"), "77");
  EXPECT_EQ(Column("vulscan_status"), "5");
}

TEST_F(ClientActions, TimeIsWrittenToAnExistingRowOnlyWithTheFlag) {
  SetRow("tuneup_status = 5, tuneup_notification_time = 100");
  DWORD dwError = 77;
  // With the flag at 0 the existing row keeps its time of 100 rather than taking 200.
  ASSERT_TRUE(Store({Action("a", CLIENT_ACTION_TYPE_TUNEUP, 1, 200)}, 0, &dwError));
  EXPECT_EQ(Column("tuneup_notification_time"), "100");
  ASSERT_TRUE(Store({Action("a", CLIENT_ACTION_TYPE_TUNEUP, 2, 300)}, 1, &dwError));
  EXPECT_EQ(Column("tuneup_status"), "2");
  EXPECT_EQ(Column("tuneup_notification_time"), "300");
}

TEST_F(ClientActions, RollbackUsesTheUpdateColumnsAndKeepsAnIdOfZero) {
  SetRow("update_status = 5, updrollback_id = 41");
  DWORD dwError = 77;
  // A rollback writes the update columns, and its rollback id of 0 leaves the stored 41 in place.
  ASSERT_TRUE(Store({Action("a", CLIENT_ACTION_TYPE_ROLLBACK, 1, 600, 0)}, 1, &dwError));
  EXPECT_EQ(Column("update_status"), "1");
  EXPECT_EQ(Column("update_notification_time"), "600");
  EXPECT_EQ(Column("updrollback_id"), "41");
  // 3000000000 is above the signed 32-bit maximum, and it is stored unchanged.
  ASSERT_TRUE(Store({Action("a", CLIENT_ACTION_TYPE_UPDATE, 2, 700, 3000000000u)}, 1, &dwError));
  EXPECT_EQ(Column("updrollback_id"), "3000000000");
  ASSERT_TRUE(Store({Action("a", CLIENT_ACTION_TYPE_SCAN, 1, 800, 55)}, 1, &dwError));
  EXPECT_EQ(Column("updrollback_id"), "3000000000");  // only kinds 2 and 10 carry it
}

TEST_F(ClientActions, ABadElementRollsTheBatchBack) {
  SetRow("scan_status = 5", "b");
  // Row "b" already exists in state 5 and row "a" does not. Each third element is invalid in its
  // own way.
  const struct {
    const char* name;
    CLIENT_ACTION_INFO third;
  } cases[] = {
      {"kind 8", Action("c", 8, 1)},
      {"state 0 on an existing row", Action("b", CLIENT_ACTION_TYPE_SCAN, 0)},
      {"state 15 on an existing row", Action("b", CLIENT_ACTION_TYPE_SCAN, 15)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD dwError = 77;
    // Only the third element is bad. Afterwards "a" is still absent and "b" still holds 5, so the
    // two valid elements before it were undone.
    EXPECT_FALSE(Store(
        {Action("a", CLIENT_ACTION_TYPE_SCAN, 1), Action("b", CLIENT_ACTION_TYPE_SCAN, 1), c.third},
        1, &dwError));
    EXPECT_EQ(dwError, 1u);
    EXPECT_EQ(Column("scan_status", "a"), "<none>");
    EXPECT_EQ(Column("scan_status", "b"), "5");
  }
  DWORD dwError = 77;
  // An empty batch succeeds with error 0.
  EXPECT_TRUE(Store({}, 1, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_FALSE(DBSetClientActionInfo(nullptr, 1, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBSetClientActionInfo(nullptr, 1, nullptr));
}

TEST_F(ClientActions, RestartClosesRequestsNotifiedBeforeIt) {
  // The "old" row was notified before the restart time of 100, while the "new" row's scan was
  // notified at exactly 100.
  SetRow(
      "scan_status = 1, scan_notification_time = 99, patchscan_status = 2, "
      "patchscan_notification_time = 50, rw_status = 1, rw_notification_time = 10",
      "old");
  SetRow(
      "scan_status = 1, scan_notification_time = 100, rw_status = 2, "
      "rw_notification_time = 10, rmuninst_status = 2, rmuninst_notification_time = 1",
      "new");
  DWORD dwError = 77;
  // Requests notified before the time move from 1 to 7 and from 2 to 8. The exception, shown by
  // the "new" row, is a settings push in state 2.
  ASSERT_TRUE(DBUpdateClientActionStatus(100, &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Column("scan_status", "old"), "7");
  EXPECT_EQ(Column("patchscan_status", "old"), "8");
  EXPECT_EQ(Column("rw_status", "old"), "7");
  EXPECT_EQ(Column("scan_status", "new"), "1");  // notified at the start, not before
  EXPECT_EQ(Column("rw_status", "new"), "2");    // a settings push in 2 stays
  EXPECT_EQ(Column("rmuninst_status", "new"), "8");
  // With no limit, the scan notified at 100 now closes too, moving from 1 to 7.
  ASSERT_TRUE(DBUpdateClientActionStatus(0, &dwError));  // no time limit
  EXPECT_EQ(Column("scan_status", "new"), "7");
}

TEST_F(ClientActions, RestartNeedsTheTableWithRows) {
  DWORD dwError = 77;
  // An existing but empty table fails with error 0. Once the table is dropped, the failure reports
  // 4.
  EXPECT_FALSE(DBUpdateClientActionStatus(100, &dwError));
  EXPECT_EQ(dwError, 0u);
  db_.exec("drop table client_action_Info");
  EXPECT_FALSE(DBUpdateClientActionStatus(100, &dwError));
  EXPECT_EQ(dwError, 4u);
  EXPECT_FALSE(DBUpdateClientActionStatus(100, nullptr));
}

}  // namespace
}  // namespace clientdb_test
