// Client counts by platform, the dashboard, the policy-status list and the
// policy state written by column.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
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
    // MakeClientRecord and Insert write the three parts. The updates then set the fields
    // ClientValues does not carry here.
    ClientValues values{guid};
    values.status = status;
    values.osPlatform = platform;
    Insert(MakeClientRecord(values));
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
  db_.exec("insert into client_master (guid, client_status) values ('bare', 0)");
  // Pairs of selector and expected count. "bare" has only a client_master row. -5 gives the same
  // count as 0, and 8 matches no client.
  const std::pair<int, DWORD> cases[] = {{0, 5}, {-5, 5}, {8, 0}, {3, 3}, {4, 1}, {7, 4}};
  for (const auto& [selector, expected] : cases) {
    SCOPED_TRACE(selector);
    DWORD dwCount = 77, dwError = 77;
    ASSERT_TRUE(DBGetClientRecordCountByType(selector, &dwCount, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(dwCount, expected);
  }
}

// 2026-01-31 12:00:00 UTC, the database's clock during the dashboard test.
constexpr long long kNow = 1769860800;
// Seconds, for placing VdbDate relative to kNow.
constexpr long long kHour = 3600, kDay = 24 * kHour;

TEST_F(ClientCounts, DashboardOnAFixedClock) {
  // The database's GetCurrentDateTime reads this fixed time, so day bands do not move while the
  // test runs.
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
  // Only a client_master row, so the three-table join in every count leaves it out.
  db_.exec("insert into client_master (guid, client_status, client_type) values ('bare', 1, 1)");
  using Counts = std::array<DWORD, 12>;
  // Hours are cut to whole days. For 48 (2 days), count 3 holds u1 at 1h and count 4 holds b1 at
  // 60h. For 12 (0 days), both go to count 4, giving 0 and 2. For 72 (3 days), both go to count 3,
  // giving 2 and 0. x1 and f1 fail the signature conditions, and del is excluded from all.
  const std::pair<DWORD, Counts> cases[] = {
      {48, {8, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {12, {8, 1, 2, 0, 2, 1, 1, 2, 1, 1, 1, 1}},
      {72, {8, 1, 2, 2, 0, 1, 1, 0, 1, 1, 1, 1}},
  };
  for (const auto& [hours, expected] : cases) {
    SCOPED_TRACE(hours);
    CLIENT_DASHBOARD_COUNTS counts;
    // Filled with 0xFF, so a count the call leaves unwritten cannot pass as a real one.
    std::memset(&counts, 0xFF, sizeof(counts));
    DWORD dwError = 77;
    ASSERT_TRUE(DBGetClientCountForDashbord(&counts, hours, &dwError)) << dwError;
    Counts got;
    std::memcpy(got.data(), counts.dwCount, sizeof(counts.dwCount));
    EXPECT_EQ(got, expected);
  }
}

// The dashboard's counts as one statement each, the date asked in every
// row: the reference the single statement must agree with.
std::array<long long, 12> DashboardOneByOne(const std::function<long long(const std::string&)>& number,
                                            unsigned uDays) {
  // An inner join on guid across all three tables, so a client missing a row in any of them is
  // never counted.
  const std::string strBase =
      "select count(*) from client_master, clientav, clientos where (client_master.guid = "
      "clientav.guid AND client_master.guid = clientos.guid AND ";
  // A client counts for the signature bands only if it is not status bit 8, has type bit 1 but not
  // bit 4, and has InstallationStatus 1.
  const std::string strSignature =
      "client_master.client_status & 8 != 8 AND ( client_master.client_type & 1 = 1) AND "
      "(client_master.client_type & 4 != 4) AND (clientav.InstallationStatus = 1) AND ";
  // Days are taken back from GetCurrentDateTime, so the fixed clock applies here as in the
  // function under test.
  auto back = [](unsigned d) {
    return "unix_timestamp(GetCurrentDateTime() + interval -" + std::to_string(d) + " day)";
  };
  // VdbDate at most `from` days back and later than `to` days back. Bands (3,7] and (7,15]
  // therefore share no second.
  auto band = [&](unsigned from, unsigned to) {
    return strBase + strSignature + "(clientav.VdbDate <= " + back(from) +
           " AND clientav.VdbDate > " + back(to) + ") );";
  };
  // Any client whose status has bit n, unless it has bit 8.
  auto bit = [&](int n) {
    return strBase + "client_master.client_status & " + std::to_string(n) +
           " AND client_master.client_status & 8 != 8);";
  };
  // Ordered as dwCount. Entries 4 and 7 are the same band from the threshold back to 3 days.
  const std::string statements[12] = {
      strBase + "client_master.client_status & 8 != 8);",
      strBase + "clientav.InstallationStatus = 2 AND client_master.client_status & 8 != 8);",
      bit(1),
      strBase + strSignature + "(clientav.VdbDate > " + back(uDays) + " ) );",
      band(uDays, 3),
      bit(2),
      bit(32),
      band(uDays, 3),
      band(3, 7),
      band(7, 15),
      band(15, 30),
      strBase + strSignature + "(clientav.VdbDate <= " + back(30) + ") );",
  };
  std::array<long long, 12> counts{};
  for (int i = 0; i < 12; ++i) counts[i] = number(statements[i]);
  return counts;
}

// Signature dates on and beside every band's edges, for thresholds below,
// inside and beyond the bands, with the other values a client row may hold.
TEST_F(ClientCounts, DashboardAgreesWithOneCountAStatementOnTheEdges) {
  db_.exec("update server_clock set fixed_time = '2026-01-31 12:00:00'");
  int nClient = 0;
  for (long long llDays : {0LL, 1LL, 2LL, 3LL, 5LL, 7LL, 15LL, 30LL, 31LL}) {
    for (long long llSeconds : {-1LL, 0LL, 1LL}) {
      const std::string guid = "c" + std::to_string(nClient++);
      // nClient was already incremented, so status runs through 1, 34 and 2. 34 carries bits 2 and
      // 32 together. Every fifth client gets type 5 and drops out of the signature counts.
      const DWORD status = static_cast<DWORD>(nClient % 4 == 0 ? 1 : nClient % 4 == 1 ? 34 : 2);
      // One second before, on, and after each day edge.
      AddClient(guid, status, 0, nClient % 5 == 0 ? 5 : 1, 1, kNow - llDays * kDay + llSeconds);
    }
  }
  AddClient("never", 1, 0);  // signatures of 1970
  // InstallationStatus 3 is neither deployed nor failed, so the client counts only in the totals
  // and status bits.
  AddClient("installing", 3, 1, 1, 3, kNow - 4 * kDay);
  // A date ahead of the clock falls in the newer-than-threshold count for every threshold.
  AddClient("future", 2, 1, 1, 1, kNow + kDay);
  AddClient("failed", 0, 2, 1, 2, kNow - 4 * kDay);
  AddClient("deleted", 9, 0, 1, 1, kNow - 4 * kDay);
  // 0 and 23 both cut to 0 days. 1000 hours reaches past the 30-day edge.
  for (DWORD hours : {0u, 23u, 24u, 48u, 72u, 100u, 200u, 1000u}) {
    SCOPED_TRACE(hours);
    CLIENT_DASHBOARD_COUNTS counts;
    std::memset(&counts, 0xFF, sizeof(counts));
    DWORD dwError = 77;
    ASSERT_TRUE(DBGetClientCountForDashbord(&counts, hours, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    // hours / 24 is the same whole-day cut as in the function.
    const std::array<long long, 12> expected = DashboardOneByOne([this](const std::string& q) { return Number(q); }, hours / 24);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(counts.dwCount[i], expected[i]) << "count " << i;
  }
}

TEST_F(ClientCounts, DashboardOfNoClientsIsAllZero) {
  CLIENT_DASHBOARD_COUNTS counts;
  std::memset(&counts, 0xFF, sizeof(counts));
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetClientCountForDashbord(&counts, 48, &dwError)) << dwError;
  // Every field must have been written over the 0xFF fill.
  for (DWORD dwCount : counts.dwCount) EXPECT_EQ(dwCount, 0u);
}

class PolicyStatus : public ClientCounts {
 protected:
  void SetUp() override {
    ClientCounts::SetUp();
    // Replaces the base fixture's groups and policies, so only policies 7 and 8 and groups 10 to
    // 12 exist.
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

std::vector<std::string> TakeSorted(CLIENTTABLEREC_EX* pClients, DWORD dwCount) {
  std::vector<std::string> guids;
  for (DWORD i = 0; i < dwCount; ++i) guids.push_back(pClients[i].ClientRec.AgentInfo.guid);
  std::sort(guids.begin(), guids.end());
  // The block is released here, so callers keep only the sorted guids.
  EXPECT_TRUE(DBDeleteClientArrEx(&pClients));
  return guids;
}

TEST_F(PolicyStatus, StateOneAsksForOneThreeAndFour) {
  // State 1 also returns the clients in states 3 and 4 under policy 7. s3del and "other" stay out.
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
  // A single zero buffer long enough for either part serves both comparisons.
  const std::vector<BYTE> zeros(sizeof(CLIENTAVINFO) + sizeof(CLIENTOSINFO), 0);
  EXPECT_EQ(std::memcmp(&rec.ClientRec.OSInfo, zeros.data(), sizeof(CLIENTOSINFO)), 0);
  EXPECT_EQ(std::memcmp(&rec.ClientRec.AVInfo, zeros.data(), sizeof(CLIENTAVINFO)), 0);
  EXPECT_TRUE(DBDeleteClientArrEx(&pClients));
}

TEST_F(PolicyStatus, NoClientInTheStateGivesTrueWith11) {
  CLIENTTABLEREC_EX* pClients = reinterpret_cast<CLIENTTABLEREC_EX*>(1);
  DWORD dwCount = 77, dwError = 77;
  // No client in state 5 is still a success: TRUE with code 11, no block and a count of 0.
  EXPECT_TRUE(DBGetClientsForPolicyStatus(7, 5, &pClients, &dwCount, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(pClients, nullptr);
  EXPECT_EQ(dwCount, 0u);
}

TEST_F(PolicyStatus, ColumnWriteSetsThePolicyStateOnly) {
  CLIENTTABLEREC rec = MakeClientRecord({"s2"});
  rec.AgentInfo.policy_status = 4;
  DWORD dwError = 77;
  // Column 1 writes AgentInfo.policy_status from the record.
  ASSERT_TRUE(DBSetClientDataByColumn("s2", 1, &rec, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Value("select policy_status from client_master where guid = 's2'"), "4");
  rec.AgentInfo.policy_status = 9;
  // Column 2 writes nothing, so state 9 is not stored.
  ASSERT_TRUE(DBSetClientDataByColumn("s2", 2, &rec, &dwError));  // no column named
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Value("select policy_status from client_master where guid = 's2'"), "4");
  // An unknown guid changes no row but still succeeds with code 0.
  ASSERT_TRUE(DBSetClientDataByColumn("nobody", 1, &rec, &dwError));
  EXPECT_EQ(dwError, 0u);
  ASSERT_TRUE(DBSetClientDataByColumn(kQuoteGuid, 1, &rec, &dwError));
  // The quote in kQuoteGuid is matched as data, so s1 keeps state 1.
  EXPECT_EQ(Value("select policy_status from client_master where guid = 's1'"), "1");
  // A null guid gives FALSE with code 1.
  EXPECT_FALSE(DBSetClientDataByColumn(nullptr, 1, &rec, &dwError));
  EXPECT_EQ(dwError, 1u);
}

}  // namespace
}  // namespace clientdb_test
