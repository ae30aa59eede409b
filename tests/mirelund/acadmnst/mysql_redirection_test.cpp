// The redirection and auto-reboot marks of endpoints against the fixture's
// MariaDB.
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "acadmnst/acadmnst.h"
#include "admin_mysql_fixture.h"

namespace acadmnst_test {
namespace {

using Guids = std::vector<std::string>;

class RedirectionTest : public AdminMySqlTest {
 protected:
  // The GUID goes through db_.quote, so GUIDs with quotes and backslashes can be inserted.
  void AddClient(const std::string& guid, int64_t status) {
    db_.exec("insert into client_master (guid, client_status) values (" + db_.quote(guid) +
             ", " + std::to_string(status) + ")");
  }
  int64_t Status(const std::string& guid) {
    return Number("select client_status from client_master where guid = " + db_.quote(guid));
  }
};

// Every bit of a 32-bit status but the two that the lists change, and one
// beyond 32 bits.
const int64_t kOtherBits = (int64_t{1} << 40) | 0xFFFFFF6Fll;

// One scenario: the starting rows, the four lists passed to the call, the statuses expected
// afterwards and the GUIDs expected in the not-found log.
struct Case {
  const char* name;
  std::vector<std::pair<std::string, int64_t>> rows;
  Guids addRedirection, removeRedirection, addReboot, removeReboot;
  std::vector<std::pair<std::string, int64_t>> expected;
  Guids notFound;  // GUIDs logged as not found
};

TEST_F(RedirectionTest, ListsChangeOnlyTheirBits) {
  const Case cases[] = {
      {"removals run before additions",
       {{"both-1", 0}, {"both-2", 144}},
       {"both-1", "both-2"}, {"both-1", "both-2"}, {"both-1", "both-2"}, {"both-1", "both-2"},
       {{"both-1", 144}, {"both-2", 144}},
       {}},
      {"other bits stay as they were",
       {{"other-1", kOtherBits}, {"other-2", kOtherBits | 144}},
       {"other-1"}, {"other-2"}, {"other-1"}, {"other-2"},
       {{"other-1", kOtherBits | 144}, {"other-2", kOtherBits}},
       {}},
      {"an unknown GUID is logged and no failure",
       {{"known-1", 0}},
       {"unknown-1", "known-1"}, {}, {}, {},
       {{"known-1", 16}},
       {"unknown-1"}},
      {"a bit already set changes no row",
       {{"set-1", 16}},
       {"set-1"}, {}, {}, {},
       {{"set-1", 16}},
       {"set-1"}},
      {"quotes and backslashes stay inside the GUID",
       {{"o'b\\x", 1}, {"o", 2}},
       {"o'b\\x"}, {}, {}, {},
       {{"o'b\\x", 17}, {"o", 2}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& row : c.rows) AddClient(row.first, row.second);
    // The lists are copied because the call takes non-const pointers.
    Guids add16 = c.addRedirection, remove16 = c.removeRedirection;
    Guids add128 = c.addReboot, remove128 = c.removeReboot;
    DWORD dwError = 99;
    EXPECT_TRUE(DBSetRedirectionClientList(&add16, &remove16, &add128, &remove128, &dwError));
    EXPECT_EQ(dwError, 0u);
    for (const auto& row : c.expected) EXPECT_EQ(Status(row.first), row.second) << row.first;
    for (const std::string& guid : c.notFound)
      EXPECT_NE(Log().find("Client GUID: " + guid + " not found."), std::string::npos) << guid;
  }
  // A GUID that was found is never logged as missing.
  EXPECT_EQ(Log().find("Client GUID: known-1 not found."), std::string::npos);
}

TEST_F(RedirectionTest, EmptyOrMissingListsTakeNoConnection) {
  // After this no connection can be opened, so each connection attempt leaves a kConnectFailed log
  // line.
  ForgetServer();
  Guids one = {"g-1"};
  DWORD dwError = 0;
  EXPECT_FALSE(DBSetRedirectionClientList(&one, &one, &one, &one, &dwError));
  // The count from this one call is the baseline; the later calls must not raise it.
  const size_t nOpens = LogCount(kConnectFailed);
  ASSERT_GT(nOpens, 0u);

  Guids empty;
  EXPECT_TRUE(DBSetRedirectionClientList(&empty, &empty, &empty, &empty, &dwError));
  // Four empty lists succeed with error 11 and open no connection.
  EXPECT_EQ(dwError, 11u);
  for (int nNull = 0; nNull < 4; ++nNull) {
    SCOPED_TRACE(nNull);
    Guids* lists[4] = {&one, &one, &one, &one};
    // Any one null list is refused with error 1.
    lists[nNull] = nullptr;
    dwError = 0;
    EXPECT_FALSE(DBSetRedirectionClientList(lists[0], lists[1], lists[2], lists[3], &dwError));
    EXPECT_EQ(dwError, 1u);
  }
  EXPECT_FALSE(DBSetRedirectionClientList(&one, &one, &one, &one, nullptr));
  EXPECT_EQ(LogCount(kConnectFailed), nOpens);
}

TEST_F(RedirectionTest, FailureInALaterPassRollsBackTheEarlierOnes) {
  AddClient("rem-16", 16);
  AddClient("rem-128", 128);
  AddClient("fails", 0);
  // The trigger refuses any update of the row 'fails', so the addition of bit 16 fails after both
  // removals have run.
  db_.exec(
      "DELIMITER //\n"
      "CREATE TRIGGER refuse_update BEFORE UPDATE ON client_master FOR EACH ROW\n"
      "IF NEW.guid = 'fails' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';"
      " END IF //\n"
      "DELIMITER ;\n");
  Guids add16 = {"fails"}, remove16 = {"rem-16"}, add128, remove128 = {"rem-128"};
  DWORD dwError = 0;
  EXPECT_FALSE(DBSetRedirectionClientList(&add16, &remove16, &add128, &remove128, &dwError));
  // Error 7 and both removed bits still set show that the earlier passes were rolled back.
  EXPECT_EQ(dwError, 7u);
  EXPECT_EQ(Status("rem-16"), 16);
  EXPECT_EQ(Status("rem-128"), 128);
  EXPECT_NE(Log().find("MySQL Exception: refused)"), std::string::npos);

  // The connection went back to the pool with no transaction left open.
  db_.exec("DROP TRIGGER refuse_update");
  // The retry with the same lists succeeds, so the failed call left no open transaction or lock on
  // the pooled connection.
  EXPECT_TRUE(DBSetRedirectionClientList(&add16, &remove16, &add128, &remove128, &dwError));
  EXPECT_EQ(Status("fails"), 16);
  EXPECT_EQ(Status("rem-16"), 0);
}

// Another connection sets bit 1 and holds its row lock while the call sets
// bit 16 of the same row: the call waits, and both changes stay.
TEST_F(RedirectionTest, ConcurrentChangeOfAnotherBitIsKept) {
  AddClient("shared", 0);
  // This connection keeps its transaction open, holding the row lock on 'shared' until the commit
  // below.
  db_.exec("start transaction; update client_master set client_status = client_status | 1"
           " where guid = 'shared'");
  // The call runs on another thread because it blocks on the row lock.
  auto call = std::async(std::launch::async, [] {
    Guids add16 = {"shared"}, none;
    DWORD dwError = 99;
    const bool bResult = DBSetRedirectionClientList(&add16, &none, &none, &none, &dwError);
    return std::make_pair(bResult, dwError);
  });
  // InnoDB refreshes its transaction table only when it was not read for
  // 0.1 s, so the poll waits longer than that between reads.
  const std::string waiting =
      "select count(*) from information_schema.innodb_trx t join information_schema.processlist p"
      " on p.id = t.trx_mysql_thread_id where t.trx_state = 'LOCK WAIT' and p.db = '" +
      db_.name() + "'";
  // The poll stops when the call shows up as waiting for a lock in this database, or after 30
  // seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  } while (Number(waiting) == 0 && std::chrono::steady_clock::now() < deadline);
  db_.exec("commit");
  const auto result = call.get();
  EXPECT_TRUE(result.first);
  EXPECT_EQ(result.second, 0u);
  // 17 is 1 from the other connection plus 16 from the call, so the call read the status only
  // after the lock was released.
  EXPECT_EQ(Status("shared"), 17);
}

}  // namespace
}  // namespace acadmnst_test
