// Patch-management servers and the policy of a client against the
// fixture's MariaDB.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/patchsrv.h"
#include "pooled_fixture.h"
#include "wrappers/CppMySql.h"

namespace mirelund_test {
namespace {

// handle_ connects with the database details of the base fixture's db_, after the base SetUp has
// run; a failed connect ends the test.
class PatchServerTest : public PooledMySqlTest {
 protected:
  void SetUp() override {
    PooledMySqlTest::SetUp();
    ASSERT_TRUE(handle_.connect(db_.name().c_str(), db_.host().c_str(), db_.user().c_str(),
                                db_.password().c_str(), db_.port()));
  }
  CppMySqlDB handle_;
};

TEST_F(PatchServerTest, ListLeavesOutOnlyTheExactDefaultRow) {
  // Three rows. The exact 'default' is left out of the list. 'Default' in another case is kept, so
  // the match is case-sensitive. The last row has a NULL name and address.
  db_.exec(
      "insert into pm_server_info values"
      " ('default', 'g-0', 'Built-in', 1, 10, '127.0.0.1'),"
      " ('Default', 'g-1', 'Upper', 2, 1700000000, '10.0.0.1'),"
      " ('srv2', 'g-2', NULL, 300, 5, NULL)");
  // Three entries to start with; a result size of 2 shows the list is cleared before it is filled.
  std::vector<PATCH_SERVER_INFO> list(3);  // emptied first
  DWORD dwError = 77;
  ASSERT_TRUE(GetAllPatchServerList(&handle_, &list, &dwError));
  EXPECT_EQ(dwError, 0u);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].pm_server, "Default");
  EXPECT_EQ(list[0].pm_server_guid, "g-1");
  EXPECT_EQ(list[0].pm_server_name, "Upper");
  EXPECT_EQ(list[0].status, 2);
  EXPECT_EQ(list[0].status_update_time, 1700000000);
  EXPECT_EQ(list[0].pm_server_local_ip, "10.0.0.1");
  EXPECT_EQ(list[1].pm_server, "srv2");
  // NULL columns come back as empty strings.
  EXPECT_EQ(list[1].pm_server_name, "");
  // 300 comes back as 300 % 256 = 44, so the status keeps only its low byte.
  EXPECT_EQ(list[1].status, 300 % 256);
  EXPECT_EQ(list[1].pm_server_local_ip, "");
}

TEST_F(PatchServerTest, ListOfOnlyDefaultIsEmptyAndAnEmptyTableFails) {
  std::vector<PATCH_SERVER_INFO> list;
  DWORD dwError = 0;
  // An empty table is a failure with 11. A table holding only the default row is a success with an
  // empty list.
  EXPECT_FALSE(GetAllPatchServerList(&handle_, &list, &dwError));
  EXPECT_EQ(dwError, 11u);

  db_.exec("insert into pm_server_info (pm_server) values ('default')");
  EXPECT_TRUE(GetAllPatchServerList(&handle_, &list, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_TRUE(list.empty());

  // A null list is refused with 1; a null error pointer is refused too.
  EXPECT_FALSE(GetAllPatchServerList(&handle_, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(GetAllPatchServerList(&handle_, &list, nullptr));
}

TEST_F(PatchServerTest, ListFailsWithNineWhenTheQueryFails) {
  // With the table dropped the query itself fails, giving code 9.
  db_.exec("drop table pm_server_info");
  std::vector<PATCH_SERVER_INFO> list;
  DWORD dwError = 0;
  EXPECT_FALSE(GetAllPatchServerList(&handle_, &list, &dwError));
  EXPECT_EQ(dwError, 9u);
}

TEST_F(PatchServerTest, NameByGuid) {
  // The doubled quote stores the GUID o'brien, so the lookup must pass quotes through intact.
  db_.exec("insert into pm_server_info values ('srv1', 'g-1', 'First', 0, 0, NULL),"
           " ('srv2', 'o''brien', 'Quoted', 0, 0, NULL)");
  // A GUID holding quotes and SQL text matches no row and gives 11. An empty GUID is refused with
  // 1 and leaves the name as it was.
  struct {
    std::string guid;
    bool result;
    DWORD error;
    std::string name;
  } const cases[] = {
      {"g-1", true, 0, "First"},
      {"o'brien", true, 0, "Quoted"},
      {"g-9", false, 11, ""},
      {"' or '1'='1", false, 11, ""},
      {"", false, 1, "unchanged"},
  };
  for (const auto& c : cases) {
    std::string name = "unchanged";
    DWORD dwError = 77;
    EXPECT_EQ(GetPatchServerNameByGUID(c.guid, &name, &dwError), c.result ? TRUE : FALSE) << c.guid;
    EXPECT_EQ(dwError, c.error) << c.guid;
    EXPECT_EQ(name, c.name) << c.guid;
  }
  DWORD dwError = 0;
  // A null name pointer is refused with 1.
  EXPECT_FALSE(GetPatchServerNameByGUID("g-1", nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
}

class PolicyOfClientTest : public PooledMySqlTest {
 protected:
  // Groups 0 and 1 use policy 1, and group 2 uses policy 5. c-lost points at group 9, which does
  // not exist. c-ac, of type 20 (16 + 4), is the only client with type bit 4 set.
  void SetUp() override {
    PooledMySqlTest::SetUp();
    db_.exec("insert into groups values (0, NULL, 1, 'Root', 'g0'), (1, 0, 1, 'Default', 'g1'),"
             " (2, 1, 5, 'Sales', 'g2')");
    db_.exec("insert into client_master (guid, GroupId, client_type) values"
             " ('c-sales', 2, 1), ('c-default', 1, 1), ('c-lost', 9, 1), ('c-ac', 2, 20)");
  }
};

TEST_F(PolicyOfClientTest, PolicyOfTheClientsGroup) {
  struct {
    const char* guid;
    bool result;
    DWORD error;
    WORD policy;
  } const cases[] = {
      {"c-sales", true, 0, 5},
      {"c-default", true, 0, 1},
      {nullptr, true, 0, 5},        // the one client with type bit 4
      {"c-unknown", false, 2, 77},  // not in client_master
      {"c-lost", false, 2, 77},     // its group does not exist
  };
  // On failure wPolicy keeps 77, so the policy is written only on success.
  for (const auto& c : cases) {
    WORD wPolicy = 77;
    DWORD dwError = 77;
    EXPECT_EQ(GetPolicyIdFromClientGUID(c.guid, &wPolicy, &dwError), c.result ? TRUE : FALSE)
        << (c.guid ? c.guid : "NULL");
    EXPECT_EQ(dwError, c.error) << (c.guid ? c.guid : "NULL");
    EXPECT_EQ(wPolicy, c.policy) << (c.guid ? c.guid : "NULL");
  }
}

TEST_F(PolicyOfClientTest, TwoDefaultClientsFailTheQuery) {
  // Type 4 gives c-ac2 the same bit as c-ac. Two matches make the null-GUID lookup fail with 9 and
  // leave the policy unwritten.
  db_.exec("insert into client_master (guid, GroupId, client_type) values ('c-ac2', 1, 4)");
  WORD wPolicy = 77;
  DWORD dwError = 0;
  EXPECT_FALSE(GetPolicyIdFromClientGUID(nullptr, &wPolicy, &dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_EQ(wPolicy, 77);
  EXPECT_FALSE(GetPolicyIdFromClientGUID("c-sales", nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
}

}  // namespace
}  // namespace mirelund_test
