// The clients a policy change reaches, a client's install network and the
// OS platforms of a group's clients.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "clientdb/clientdb.h"
#include "clientdb_fixture.h"

namespace clientdb_test {
namespace {

// Groups 1 (policy 5) with 2 below it (policy 5) and 3 below 2 (policy 6).
class ClientLookups : public ClientDbTest {
 protected:
  // Each run replaces the groups table with the tree in the class comment, then adds six clients
  // across it.
  void SetUp() override {
    ClientDbTest::SetUp();
    db_.exec("delete from groups");
    db_.exec(
        "insert into groups (GroupId, ParentGrpId, PolicyId, GroupName) values "
        "(1, 0, 5, 'one'), (2, 1, 5, 'two'), (3, 2, 6, 'three')");
    // Arguments are guid, group, client_status and OS platform. For example, "on" sits in group 2
    // with status 1 and platform 1.
    AddClient("off", 1, 0, 0);
    AddClient("on", 2, 1, 1);
    AddClient("excl", 1, 5, 2);
    AddClient("del", 2, 9, 0);
    AddClient("deep", 3, 1, 2);
    // "noos" has only a client_master row, with no AV or OS rows.
    db_.exec("insert into client_master (guid, GroupId, client_status) values ('noos', 1, 0)");
  }
  void AddClient(const std::string& guid, WORD group, DWORD status, WORD platform) {
    ClientValues values{guid};
    values.groupId = group;
    values.status = status;
    values.osPlatform = platform;
    Insert(MakeClientRecord(values));
  }
};

TEST_F(ClientLookups, PolicyChangeListsOnlineFirstNeverExcludedOrDeleted) {
  const WORD wPolicy = 5;
  CLIENT_INFO* pClients = nullptr;
  DWORD dwCount = 0, dwError = 77;
  // Policy 5 reaches groups 1 and 2; "deep" is in group 3, which has policy 6. "excl" (status 5)
  // and "del" (status 9) are left out, leaving three clients. "on", with status 1, must come
  // first; the order of the other two is not checked, so they are sorted.
  ASSERT_TRUE(DBGetClientsInfoFor(10, &wPolicy, nullptr, &pClients, &dwCount, &dwError));
  EXPECT_EQ(dwError, 0u);
  ASSERT_EQ(dwCount, 3u);
  EXPECT_STREQ(pClients[0].guid, "on");
  std::vector<std::string> rest = {pClients[1].guid, pClients[2].guid};
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"noos", "off"}));
  EXPECT_TRUE(DBFreeClientInfo(pClients));
  EXPECT_FALSE(DBFreeClientInfo(nullptr));
}

TEST_F(ClientLookups, PolicyWithoutClientsGivesTrueWith11) {
  const WORD wPolicy = 77;
  // A non-null placeholder, so the test can see the export reset the pointer to nullptr.
  CLIENT_INFO* pClients = reinterpret_cast<CLIENT_INFO*>(1);
  DWORD dwCount = 77, dwError = 77;
  ASSERT_TRUE(DBGetClientsInfoFor(10, &wPolicy, nullptr, &pClients, &dwCount, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(pClients, nullptr);
  EXPECT_EQ(dwCount, 0u);
  // A null policy pointer is refused with 1, unlike the empty result above, which returns true.
  EXPECT_FALSE(DBGetClientsInfoFor(10, nullptr, nullptr, &pClients, &dwCount, &dwError));
  EXPECT_EQ(dwError, 1u);
}

TEST_F(ClientLookups, OsPlatformsOfAGroupAndItsSubtree) {
  const struct {
    BYTE recursive;
    std::vector<std::pair<std::string, WORD>> expected;
  } cases[] = {
      {0, {{"excl", 2}, {"off", 0}}},
      {1, {{"deep", 2}, {"excl", 2}, {"off", 0}, {"on", 1}}},
  };
  // Group 1 alone gives "off" and "excl". Adding the subtree brings in "on" (group 2) and "deep"
  // (group 3). "del" and "noos" appear in neither list.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.recursive));
    CLIENT_OS_PLATFORM_INFO* pInfo = nullptr;
    DWORD dwCount = 0, dwError = 77;
    ASSERT_TRUE(DBGetClientOSPlatformInfo(1, &pInfo, &dwCount, c.recursive, &dwError)) << dwError;
    std::vector<std::pair<std::string, WORD>> got;
    for (DWORD i = 0; i < dwCount; ++i) got.emplace_back(pInfo[i].guid, pInfo[i].OsPlatform);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected);
    EXPECT_TRUE(DBFreeClientOSPlatformInfo(&pInfo));
  }
  CLIENT_OS_PLATFORM_INFO* pInfo = reinterpret_cast<CLIENT_OS_PLATFORM_INFO*>(1);
  DWORD dwCount = 77, dwError = 77;
  // An unknown group returns false with 11 and clears the pointer. DBGetClientsInfoFor returns
  // true for its empty case.
  EXPECT_FALSE(DBGetClientOSPlatformInfo(99, &pInfo, &dwCount, 1, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(pInfo, nullptr);
  EXPECT_FALSE(DBFreeClientOSPlatformInfo(nullptr));
}

TEST_F(ClientLookups, InstallNetworkOfOneClient) {
  db_.exec("update client_master set client_inst_netwk = 2 where guid = 'on'");
  DWORD dwFlag = 77, dwError = 77;
  ASSERT_TRUE(DBGetClientInstallNetwork("on", &dwFlag, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(dwFlag, 2u);
  dwFlag = 77;
  // A missing client leaves dwFlag at the 77 set just above.
  EXPECT_FALSE(DBGetClientInstallNetwork("nobody", &dwFlag, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(dwFlag, 77u);
  // No client here has kQuoteGuid, so it behaves like any other unknown GUID.
  EXPECT_FALSE(DBGetClientInstallNetwork(kQuoteGuid, &dwFlag, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_FALSE(DBGetClientInstallNetwork("on", nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBGetClientInstallNetwork("on", &dwFlag, nullptr));
}

}  // namespace
}  // namespace clientdb_test
