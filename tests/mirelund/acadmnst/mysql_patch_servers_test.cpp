// The patch-management server list and the reset of patch downloads
// against the fixture's MariaDB. The pool holds one connection, so every
// call reuses the connection the one before gave back.
#include <string>
#include <vector>

#include "acadmnst/acadmnst.h"
#include "admin_mysql_fixture.h"

namespace acadmnst_test {
namespace {

class PatchServersTest : public AdminMySqlTest {
 protected:
  // With a pool of one, a call that did not give its connection back would make every later call
  // in the test fail.
  void SetUp() override {
    AdminMySqlTest::SetUp();
    mirelund_test::SetPoolLimit(1);
  }
  // Reads the counter whose growth shows how many resets ran during a call.
  int64_t Resets() { return Number("select reset_count from pm_download_resets"); }
};

TEST_F(PatchServersTest, ListLeavesOutTheDefaultServer) {
  std::vector<PATCH_SERVER_INFO> servers(2);
  DWORD dwError = 0;
  // An empty server table makes the call fail with error 11.
  EXPECT_FALSE(DBGetAdmnPatchMgmtServers(&servers, &dwError));
  EXPECT_EQ(dwError, 11u);

  db_.exec("insert into pm_server_info values ('default', 'g-0', 'Built-in', 1, 10, NULL),"
           " ('srv1', 'g-1', 'First', 2, 1700000000, '10.0.0.1')");
  // The vector holds three entries before the call but one after it, so the call replaces the
  // contents rather than appending; the 'default' row is left out.
  servers.assign(3, PATCH_SERVER_INFO{});
  EXPECT_TRUE(DBGetAdmnPatchMgmtServers(&servers, &dwError));
  EXPECT_EQ(dwError, 0u);
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(servers[0].pm_server, "srv1");
  EXPECT_EQ(servers[0].pm_server_guid, "g-1");
  EXPECT_EQ(servers[0].pm_server_name, "First");
  EXPECT_EQ(servers[0].status_update_time, 1700000000);

  EXPECT_FALSE(DBGetAdmnPatchMgmtServers(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBGetAdmnPatchMgmtServers(&servers, nullptr));
  db_.exec("drop table pm_server_info");
  EXPECT_FALSE(DBGetAdmnPatchMgmtServers(&servers, &dwError));
  // Once the table is gone, the query failure is reported as error 9.
  EXPECT_EQ(dwError, 9u);
}

PM_LANGUAGE_ENTRY Language(int32_t id, uint8_t selected) {
  // Each language is named "Lang" plus its id, which the log checks below rely on.
  return PM_LANGUAGE_ENTRY{id, "Lang" + std::to_string(id), selected};
}

// The server "g-1" synchronises languages 1 and 2.
TEST_F(PatchServersTest, ResetRunsOnceForANewlySelectedLanguage) {
  // Server g-1 already has languages 1 and 2.
  db_.exec("insert into pm_sync_languages values ('g-1', 1), ('g-1', 2)");
  const struct {
    const char* name;
    PM_LANGUAGE_SELECTION selection;
    bool result;
    DWORD error;
    int64_t resets;
  } cases[] = {
      {"two new languages", {"g-1", {Language(1, 1), Language(3, 1), Language(4, 1)}}, true, 0, 1},
      {"known languages", {"g-1", {Language(1, 1), Language(2, 1)}}, true, 0, 0},
      {"new ones not selected", {"g-1", {Language(1, 1), Language(3, 0), Language(4, 2)}},
       true, 0, 0},
      {"no languages", {"g-1", {}}, true, 0, 0},
      {"server without languages", {"g-9", {Language(3, 1)}}, false, 11, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t before = Resets();
    PM_LANGUAGE_SELECTION selection = c.selection;
    // Starting at 99 shows that each case sets the error, including to 0 on success.
    DWORD dwError = 99;
    EXPECT_EQ(DBResetPatchDownloadStatus(&selection, &dwError), c.result);
    EXPECT_EQ(dwError, c.error);
    EXPECT_EQ(Resets() - before, c.resets);
  }
  // Lang3 is logged with the reset; Lang4 never appears, though it was also new and selected in
  // the first case, so only the first new language is named.
  EXPECT_NE(Log().find("New language added.(Lang3) Resetting download status for patch"),
            std::string::npos);
  EXPECT_EQ(Log().find("New language added.(Lang4)"), std::string::npos);
  EXPECT_NE(Log().find("No language ids configured."), std::string::npos);
}

TEST_F(PatchServersTest, ResetFailures) {
  DWORD dwError = 0;
  EXPECT_FALSE(DBResetPatchDownloadStatus(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  PM_LANGUAGE_SELECTION selection{"g-1", {Language(5, 1)}};
  EXPECT_FALSE(DBResetPatchDownloadStatus(&selection, nullptr));

  db_.exec("insert into pm_sync_languages values ('g-1', 1)");
  // Dropping the procedure makes the reset call fail while the language check before it still
  // succeeds.
  db_.exec("drop procedure pm_all_reset_patch_download_status");
  EXPECT_FALSE(DBResetPatchDownloadStatus(&selection, &dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_NE(Log().find("Update Query: CALL pm_all_reset_patch_download_status();"),
            std::string::npos);

  // The pool's one connection still serves the next calls.
  std::vector<PATCH_SERVER_INFO> servers;
  db_.exec("insert into pm_server_info (pm_server) values ('srv1')");
  // This call succeeds, so the failed call gave its only connection back to the pool.
  EXPECT_TRUE(DBGetAdmnPatchMgmtServers(&servers, &dwError));
  EXPECT_EQ(servers.size(), 1u);
}

}  // namespace
}  // namespace acadmnst_test
