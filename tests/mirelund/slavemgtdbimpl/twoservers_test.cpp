// Consolidation as it spans servers: a member server counts its blocks on
// its own MariaDB server; the test, as the server's processes, registers
// it on the master, approves it and writes its blocks as its rows; the
// master writes its own rows and answers the dashboard over both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dashboard_fixture.h"
#include "slavemgtdbimpl/dashboard.h"
#include "msqlpool/pool_pointer.h"

namespace slavemgt_test {
namespace {

using Lines = std::vector<std::string>;

// The master's product guid, used both to create its registry entry and to write its status rows.
const char kMasterGuid[] = "{MASTER}";

// A server's three blocks as DBGetSlaveChangedData counted them.
struct Blocks {
  SLAVE_STATUS_DATA status{};
  SLAVE_SECURITY_DATA security{};
  SLAVE_ASSET_DATA asset;
  // Holds SlaveBlockChanged for status, security and asset, in that order.
  bool changed[3] = {};
};

// Reads the first 13 DWORD-sized words of the status block through memcpy, so two blocks can be
// compared or summed word by word.
std::vector<DWORD> Words(const SLAVE_STATUS_DATA& status) {
  std::vector<DWORD> words(13);
  for (size_t i = 0; i < words.size(); ++i)
    std::memcpy(&words[i], reinterpret_cast<const BYTE*>(&status) + i * sizeof(DWORD),
                sizeof(DWORD));
  return words;
}

class TwoServersTest : public ConsolidationTest {
 protected:
  // The member's database comes from the config file named by ORV_TEST_MYSQL_MEMBER_CNF.
  TwoServersTest() : member_(std::getenv("ORV_TEST_MYSQL_MEMBER_CNF")) {}

  void SetUp() override {
    ConsolidationTest::SetUp();
    // On the same port both databases would live on one server, and nothing would be tested across
    // servers.
    ASSERT_NE(member_.port(), db_.port()) << "the member needs a server of its own";
  }

  // The library's pool on one server's database, as that server's own
  // process would have it.
  void UsePool(const orvtest::MySqlTestDatabase& db) {
    // Drops the library's pool and stored settings, then stores those of db. Every library call
    // after this runs against that database until the next UsePool.
    DestroyMySQLConnectionPool();
    mirelund_test::ServerEnvironment::ClearConfig();
    DWORD dwError = 0;
    ASSERT_TRUE(orvtest::StoreMySqlSettings(db, &dwError)) << dwError;
  }

  // The blocks are copied, and SlaveBlockChanged is read, before DBFreeSlaveChangedData releases
  // them. If no status block comes back, a default Blocks with every flag false is returned.
  Blocks Count() {
    Blocks b;
    SLAVE_STATUS_DATA* pStatus = nullptr;
    SLAVE_SECURITY_DATA* pSecurity = nullptr;
    SLAVE_ASSET_DATA* pAsset = nullptr;
    DWORD dwError = 77;
    EXPECT_TRUE(DBGetSlaveChangedData(&pStatus, &pSecurity, &pAsset, &dwError)) << dwError;
    if (pStatus == nullptr) return b;
    b.status = *pStatus;
    b.security = *pSecurity;
    b.asset = *pAsset;
    b.changed[0] = SlaveBlockChanged(pStatus);
    b.changed[1] = SlaveBlockChanged(pSecurity);
    b.changed[2] = SlaveBlockChanged(pAsset);
    DBFreeSlaveChangedData(pStatus, pSecurity, pAsset);
    return b;
  }

  // Writes straight into db, not through the library. Odd endpoints have every module on and even
  // ones none. Definition dates are i*30 hours before that database's clock, so five endpoints are
  // 0, 30, 60, 90 and 120 hours old.
  void AddEndpointsTo(orvtest::MySqlTestDatabase& db, const std::string& prefix, int count,
                      int platform, int osId) {
    for (int i = 0; i < count; ++i) {
      const std::string guid = "'" + prefix + std::to_string(i) + "'";
      db.exec("insert into client_master (guid, client_status) values (" + guid + ", 1);"
              "insert into clientav (guid, InstallationStatus, ModuleStatus, VdbDate) values (" +
              guid + ", 1, " + std::to_string(i % 2 ? kAllModules : 0) +
              ", UNIX_TIMESTAMP(GetCurrentDateTime()) - " + std::to_string(i * 30) + " * 3600);"
              "insert into clientos (guid, OsPlatform, OsID) values (" + guid + ", " +
              std::to_string(platform) + ", " + std::to_string(osId) + ")");
    }
  }

  // What the server's processes write on the master for a slave's blocks.
  void WriteMemberRows(uint64_t id, const Blocks& b) {
    const std::string lead = std::to_string(id) + ", 2, ";
    std::string columns = "slave_id, srvtype";
    std::string values = std::to_string(id) + ", 2";
    // Column names and values are appended in the same pass over kStatusColumns. The member
    // pointer pField reads each value from the status block, so the two lists stay in step.
    for (const slavemgt::StatusColumn& c : slavemgt::kStatusColumns) {
      columns += std::string(", ") + c.pszName;
      values += ", " + std::to_string(b.status.*c.pField);
    }
    columns += ", sec_vp_off, sec_bp_off, sec_pp_off, platform_win, platform_mac, platform_linux";
    for (DWORD v : {b.security.sec_vp_off, b.security.sec_bp_off, b.security.sec_pp_off,
                    b.asset.platform_win, b.asset.platform_mac, b.asset.platform_linux})
      values += ", " + std::to_string(v);
    db_.exec("insert into orv_slave_status_cnt (" + columns + ") values (" + values + ")");
    const struct {
      int platform;
      const std::vector<SLAVE_OS_COUNT>* list;
    } kLists[] = {{0, &b.asset.vtWindows}, {1, &b.asset.vtLinux}, {2, &b.asset.vtMac}};
    for (const auto& l : kLists)
      for (const SLAVE_OS_COUNT& c : *l.list)
        db_.exec("insert into orv_slave_os_stats (slave_id, srvtype, platform_id, os_id, "
                 "oscount) values (" + lead + std::to_string(l.platform) + ", " +
                 std::to_string(WORD{c.OsID}) + ", " + std::to_string(WORD{c.count}) + ")");
    // One row per day, 0 to 30, from upd_older_than.
    for (int day = 0; day < 31; ++day)
      db_.exec("insert into orv_slave_update_cnt (slave_id, srvtype, upd_older_than, cnt) "
               "values (" + lead + std::to_string(day) + ", " +
               std::to_string(b.status.upd_older_than[day]) + ")");
  }

  std::vector<DWORD> StatusTotals() {
    SLAVE_STATUS_DATA totals{};
    DWORD dwError = 77;
    // The status tab fills a SLAVE_STATUS_DATA with the totals over the servers the master answers
    // for.
    EXPECT_TRUE(DBGetMastSlaveTabInfo(SLAVE_TAB_ID_STATUS, &totals, &dwError)) << dwError;
    return Words(totals);
  }

  // Server names become "id|name" lines and every other list goes through DescribeSorted. Each
  // result is freed before the lines are returned.
  Lines ListOf(DWORD id, BYTE subId, uint64_t value) {
    DASHBOARD_SELECTOR selector{subId, value};
    void* pResult = nullptr;
    DWORD dwError = 77;
    EXPECT_TRUE(DBGetDashboardDetails(id, &selector, &pResult, &dwError)) << dwError;
    Lines lines;
    if (pResult == nullptr) return lines;
    if (id == SLAVE_DASH_SERVER_NAMES) {
      for (const auto& e : *static_cast<std::vector<SLAVE_SERVER_NAME>*>(pResult))
        lines.push_back(std::to_string(uint64_t{e.slave_id}) + "|" + e.slave_name);
      std::sort(lines.begin(), lines.end());
    } else {
      lines = DescribeSorted(*static_cast<std::vector<SLAVE_SERVER_COUNT>*>(pResult));
    }
    EXPECT_TRUE(DBFreeDashboardDetails(id, pResult, &dwError));
    return lines;
  }

  orvtest::MySqlTestDatabase member_;
};

TEST_F(TwoServersTest, MasterAnswersForItselfAndItsApprovedMember) {
  SetClock("2024-06-15 12:00:00");
  // The member counts its endpoints on its own server.
  member_.exec("update server_clock set fixed_time = '2024-06-15 12:00:00'");
  AddEndpointsTo(member_, "mem", 5, SLAVE_PLATFORM_LINUX, 20);
  UsePool(member_);
  const Blocks member = Count();
  // A first count on a fresh member must report all three blocks as changed.
  ASSERT_TRUE(member.changed[0] && member.changed[1] && member.changed[2]);

  // The master registers the member, approves it and writes its rows.
  UsePool(db_);
  MASTER_ENTRY_INFO entry{};
  std::strcpy(entry.prod_guid, kMasterGuid);
  std::strcpy(entry.slave_name, "master");
  DWORD dwError = 77;
  ASSERT_TRUE(DBCreateMasterEntryForSlaveTables(&entry, &dwError));
  // 2^32 + 9, an id beyond 32 bits.
  const uint64_t memberId = (uint64_t{1} << 32) + 9;
  AddServer(memberId, SLAVE_SRVTYPE_SLAVE, 0, "member-request");
  SLAVE_EDIT_INFO edit{memberId, "member"};
  // The member is registered with status 0 under "member-request". After DBEditSlaveServer the
  // lists and totals below show it as "member".
  ASSERT_TRUE(DBEditSlaveServer(&edit, &dwError)) << dwError;
  WriteMemberRows(memberId, member);

  // The master's own rows from its own endpoints.
  AddEndpointsTo(db_, "mst", 3, SLAVE_PLATFORM_WINDOWS, 10);
  const Blocks master = Count();
  const std::vector<SLAVE_DASH_ITEM> noItems;
  ASSERT_TRUE(DBUpdateMasterStatusToSlaveTable(kMasterGuid, &noItems, 0, &dwError)) << dwError;
  // The master's id is whatever the server assigned to its srvtype 1 row.
  const uint64_t masterId =
      std::stoull(Value("select slave_id from orv_slave_mgt where srvtype = 1"));

  std::vector<DWORD> expected = Words(master.status);
  const std::vector<DWORD> memberWords = Words(member.status);
  // The expected totals are the word-by-word sum of the master's and the member's status blocks.
  for (size_t i = 0; i < expected.size(); ++i) expected[i] += memberWords[i];
  EXPECT_EQ(StatusTotals(), expected);
  SLAVE_ASSET_DATA asset;
  ASSERT_TRUE(DBGetMastSlaveTabInfo(SLAVE_TAB_ID_ASSET, &asset, &dwError));
  // The master has 3 Windows endpoints and the member 5 Linux ones.
  EXPECT_EQ((std::vector<DWORD>{asset.platform_win, asset.platform_linux}),
            (std::vector<DWORD>{3, 5}));

  const std::string m = std::to_string(masterId) + "|1|";
  const std::string s = std::to_string(memberId) + "|2|";
  // Both servers' endpoints are online, giving 3 for the master and 5 for the member.
  EXPECT_EQ(ListOf(SLAVE_DASH_STATUS_LIST, 0, 1), (Lines{m + "3|master|", s + "5|member|"}));
  EXPECT_EQ(ListOf(SLAVE_DASH_ASSET_LIST, 0, SLAVE_PLATFORM_LINUX), (Lines{s + "5|member|"}));
  // Under subId 10 with Windows selected, only the master lists its 3 endpoints.
  EXPECT_EQ(ListOf(SLAVE_DASH_ASSET_LIST, 10, SLAVE_PLATFORM_WINDOWS), (Lines{m + "3|master|"}));
  Lines names{std::to_string(masterId) + "|master", std::to_string(memberId) + "|member"};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(ListOf(SLAVE_DASH_SERVER_NAMES, 0, 0), names);

  // The master's process stores its digests; then the member stores its own.
  ASSERT_TRUE(DBWriteSlaveMd5Info(&master.status, &master.security, &master.asset, &dwError));
  const Lines masterDigests = RowsOf("select Dataid, Data from slavedatamd5 order by Dataid");
  UsePool(member_);
  ASSERT_TRUE(DBWriteSlaveMd5Info(&member.status, &member.security, &member.asset, &dwError));
  const Blocks again = Count();
  EXPECT_FALSE(again.changed[0] || again.changed[1] || again.changed[2]);
  EXPECT_EQ(RowsOf("select Dataid, Data from slavedatamd5 order by Dataid"), masterDigests);
  EXPECT_EQ(member_.query("select Dataid from slavedatamd5").size(), 3u);

  // A member no longer approved leaves the totals and the names.
  UsePool(db_);
  // Once the member leaves status 2, the totals fall back to the master's own block and the names
  // to the master alone.
  db_.exec("update orv_slave_mgt set status = 3 where slave_id = " + std::to_string(memberId));
  EXPECT_EQ(StatusTotals(), Words(master.status));
  EXPECT_EQ(ListOf(SLAVE_DASH_SERVER_NAMES, 0, 0),
            (Lines{std::to_string(masterId) + "|master"}));
}

}  // namespace
}  // namespace slavemgt_test
