// Client counts by platform, the dashboard, the policy-status list and the
// policy state written by column.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "clientdb/clientdb.h"
#include "clientdb_fixture.h"

namespace clientdb_test {
namespace {

class ClientCounts : public ClientDbTest {
 protected:
  // A client with all three parts; type, InstallationStatus and VdbDate set
  // afterwards.
  void AddClient(const std::string& guid, DWORD status, WORD platform, DWORD type = 1,
                 int installation = 1, long long vdbDate = 0) {
    ClientValues values{guid};
    values.status = status;
    values.osPlatform = platform;
    Insert(MakeClientRecord(values));
    // The insert goes through the library, then client_type and the clientav columns are
    // overwritten by plain SQL.
    db_.exec("update client_master set client_type = " + std::to_string(type) + " where guid = '" +
             guid + "'");
    db_.exec("update clientav set InstallationStatus = " + std::to_string(installation) +
             ", VdbDate = " + std::to_string(vdbDate) + " where guid = '" + guid + "'");
  }
};

TEST_F(ClientCounts, ByPlatformSelector) {
  AddClient("w1", 1, 0);
  AddClient("w2", 0, 0);
  AddClient("l1", 0, 1);
  AddClient("m1", 0, 2);
  AddClient("del", 8, 0);
  // 'bare' has only a client_master row, with no clientos or clientav row.
  db_.exec("insert into client_master (guid, client_status) values ('bare', 0)");
  // Each pair is a selector and its expected count. Selector 0 and the negative -5 both expect 5
  // of the six client_master rows, and 8 expects none.
  const std::pair<int, DWORD> cases[] = {{0, 5}, {-5, 5}, {8, 0}, {3, 3}, {4, 1}, {7, 4}};
  for (const auto& [selector, expected] : cases) {
    SCOPED_TRACE(selector);
    // The 77 sentinels show the call writes both outputs.
    DWORD dwCount = 77, dwError = 77;
    ASSERT_TRUE(DBGetClientRecordCountByType(selector, &dwCount, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(dwCount, expected);
  }
}

// 2026-01-31 12:00:00 UTC, the database's clock during the dashboard test.
constexpr long long kNow = 1769860800;
constexpr long long kHour = 3600, kDay = 24 * kHour;

TEST_F(ClientCounts, DashboardOnAFixedClock) {
  // Pinning the server clock makes the VdbDate ages below, from one hour to forty days before
  // kNow, stable against the database's notion of now.
  db_.exec("update server_clock set fixed_time = '2026-01-31 12:00:00'");
  AddClient("u1", 1, 0, 1, 1, kNow - kHour);
  AddClient("b1", 2, 0, 1, 1, kNow - 60 * kHour);
  AddClient("b2", 32, 0, 1, 1, kNow - 4 * kDay);
  AddClient("b3", 1, 0, 1, 1, kNow - 10 * kDay);
  AddClient("b4", 0, 0, 1, 1, kNow - 20 * kDay);
  AddClient("b5", 0, 0, 1, 1, kNow - 40 * kDay);
  AddClient("x1", 0, 0, 5, 1, kNow - kHour);  // client type with bit 4
  AddClient("f1", 0, 0, 1, 2, kNow - kHour);  // deployment failed
  AddClient("del", 9, 0, 1, 1, kNow - kHour);
  db_.exec("insert into client_master (guid, client_status, client_type) values ('bare', 1, 1)");
  using Counts = std::array<DWORD, 12>;
  // Only the hours argument differs. Only slots 3, 4 and 7 move with it: 1,1,1 at 48 hours, 0,2,2
  // at 12 and 2,0,0 at 72. The other nine slots are independent of the window.
  const std::pair<DWORD, Counts> cases[] = {
      {48, {8, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {12, {8, 1, 2, 0, 2, 1, 1, 2, 1, 1, 1, 1}},
      {72, {8, 1, 2, 2, 0, 1, 1, 0, 1, 1, 1, 1}},
  };
  for (const auto& [hours, expected] : cases) {
    SCOPED_TRACE(hours);
    CLIENT_DASHBOARD_COUNTS counts;
    // Filling with 0xFF makes any slot the call leaves unwritten a visible mismatch.
    std::memset(&counts, 0xFF, sizeof(counts));
    DWORD dwError = 77;
    ASSERT_TRUE(DBGetClientCountForDashbord(&counts, hours, &dwError)) << dwError;
    Counts got;
    // Copying into std::array lets one EXPECT_EQ compare and print all twelve slots.
    std::memcpy(got.data(), counts.dwCount, sizeof(counts.dwCount));
    EXPECT_EQ(got, expected);
  }
}

class PolicyStatus : public ClientCounts {
 protected:
  // The groups and policy tables are emptied so only policies 7 and 8 exist. Groups 10 and 11 use
  // policy 7 and group 12 uses policy 8. Each client gets its group and status through the record,
  // and its policy_status by SQL afterwards.
  void SetUp() override {
    ClientCounts::SetUp();
    db_.exec("delete from groups");
    db_.exec("delete from policy");
    db_.exec("insert into policy (PolicyId, PolicyName) values (7, 'Seven'), (8, 'Eight')");
    db_.exec(
        "insert into groups (GroupId, ParentGrpId, PolicyId, GroupName) values "
        "(10, 0, 7, 'Ten'), (11, 0, 7, 'Eleven'), (12, 0, 8, 'Twelve')");
    const struct {
      const char* guid;
      int group, state, status;
    } clients[] = {{"s1", 10, 1, 1}, {"s3", 11, 3, 0},    {"s4", 10, 4, 0},
                   {"s2", 10, 2, 0}, {"s3del", 10, 3, 8}, {"other", 12, 1, 0}};
    for (const auto& c : clients) {
      ClientValues values{c.guid};
      values.groupId = static_cast<WORD>(c.group);
      values.status = static_cast<DWORD>(c.status);
      Insert(MakeClientRecord(values));
      db_.exec("update client_master set policy_status = " + std::to_string(c.state) +
               " where guid = '" + c.guid + "'");
    }
  }
};

// Sorting makes the check independent of the returned order. The array is freed here, so the
// caller must not touch pClients afterwards.
std::vector<std::string> TakeSorted(CLIENTTABLEREC_EX* pClients, DWORD dwCount) {
  std::vector<std::string> guids;
  for (DWORD i = 0; i < dwCount; ++i) guids.push_back(pClients[i].ClientRec.AgentInfo.guid);
  std::sort(guids.begin(), guids.end());
  EXPECT_TRUE(DBDeleteClientArrEx(&pClients));
  return guids;
}

TEST_F(PolicyStatus, StateOneAsksForOneThreeAndFour) {
  // State 1 expects the clients in states 1, 3 and 4. States 3 and 2 expect only their own state.
  const std::pair<BYTE, std::vector<std::string>> cases[] = {
      {1, {"s1", "s3", "s4"}}, {3, {"s3"}}, {2, {"s2"}}};
  for (const auto& [state, expected] : cases) {
    SCOPED_TRACE(static_cast<int>(state));
    CLIENTTABLEREC_EX* pClients = nullptr;
    DWORD dwCount = 0, dwError = 77;
    ASSERT_TRUE(DBGetClientsForPolicyStatus(7, state, &pClients, &dwCount, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(TakeSorted(pClients, dwCount), expected);
  }
}

TEST_F(PolicyStatus, RecordsCarryTheAgentPartAndNamesOnly) {
  CLIENTTABLEREC_EX* pClients = nullptr;
  DWORD dwCount = 0, dwError = 77;
  ASSERT_TRUE(DBGetClientsForPolicyStatus(7, 3, &pClients, &dwCount, &dwError));
  ASSERT_EQ(dwCount, 1u);
  const CLIENTTABLEREC_EX& rec = pClients[0];
  EXPECT_STREQ(rec.ClientRec.AgentInfo.guid, "s3");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(rec.GroupName)), u"Eleven");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(rec.PolicyName)), u"Seven");
  // One zero buffer as large as both parts together covers either memcmp.
  const std::vector<BYTE> zeros(sizeof(CLIENTAVINFO) + sizeof(CLIENTOSINFO), 0);
  EXPECT_EQ(std::memcmp(&rec.ClientRec.OSInfo, zeros.data(), sizeof(CLIENTOSINFO)), 0);
  EXPECT_EQ(std::memcmp(&rec.ClientRec.AVInfo, zeros.data(), sizeof(CLIENTAVINFO)), 0);
  EXPECT_TRUE(DBDeleteClientArrEx(&pClients));
}

TEST_F(PolicyStatus, NoClientInTheStateGivesTrueWith11) {
  // A non-null dummy shows the call resets the output to nullptr when no client of policy 7 is in
  // state 5. The true return with error 11 marks an empty result.
  CLIENTTABLEREC_EX* pClients = reinterpret_cast<CLIENTTABLEREC_EX*>(1);
  DWORD dwCount = 77, dwError = 77;
  EXPECT_TRUE(DBGetClientsForPolicyStatus(7, 5, &pClients, &dwCount, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(pClients, nullptr);
  EXPECT_EQ(dwCount, 0u);
}

TEST_F(PolicyStatus, ColumnWriteSetsThePolicyStateOnly) {
  CLIENTTABLEREC rec = MakeClientRecord({"s2"});
  rec.AgentInfo.policy_status = 4;
  DWORD dwError = 77;
  ASSERT_TRUE(DBSetClientDataByColumn("s2", 1, &rec, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Value("select policy_status from client_master where guid = 's2'"), "4");
  rec.AgentInfo.policy_status = 9;
  // Selector 2 returns true with error 0 yet leaves the value set by selector 1 in place.
  ASSERT_TRUE(DBSetClientDataByColumn("s2", 2, &rec, &dwError));  // no column named
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Value("select policy_status from client_master where guid = 's2'"), "4");
  // An unknown guid is accepted with error 0.
  ASSERT_TRUE(DBSetClientDataByColumn("nobody", 1, &rec, &dwError));
  EXPECT_EQ(dwError, 0u);
  ASSERT_TRUE(DBSetClientDataByColumn(kQuoteGuid, 1, &rec, &dwError));
  // With an apostrophe in the guid, s1 must still hold its policy_status 1.
  EXPECT_EQ(Value("select policy_status from client_master where guid = 's1'"), "1");
  // A null guid is refused with error 1.
  EXPECT_FALSE(DBSetClientDataByColumn(nullptr, 1, &rec, &dwError));
  EXPECT_EQ(dwError, 1u);
}

}  // namespace
}  // namespace clientdb_test
