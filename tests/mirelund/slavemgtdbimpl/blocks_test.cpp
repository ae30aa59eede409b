// The summary blocks counted from the endpoint tables: which endpoint lands
// in which count, the definition ages against the database's clock, and the
// per-OS counts of a large server.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "slavemgt_fixture.h"
#include "slavemgtdbimpl/blocks.h"

// The list entries compared and printed by value: their fields are unaligned.
inline bool operator==(const SLAVE_OS_COUNT& a, const SLAVE_OS_COUNT& b) {
  return a.OsID == b.OsID && a.count == b.count;
}

inline std::ostream& operator<<(std::ostream& os, const SLAVE_OS_COUNT& c) {
  return os << "{" << WORD{c.OsID} << ", " << WORD{c.count} << "}";
}

namespace slavemgt_test {
namespace {

using OsList = std::vector<SLAVE_OS_COUNT>;

class BlocksTest : public ConsolidationTest {
 protected:
  void SetUp() override {
    ConsolidationTest::SetUp();
    SetClock("2024-06-15 12:00:00");
  }
  // Counts every block; the blocks start filled with garbage.
  void CountAll() {
    std::memset(&status_, 0xCD, sizeof(status_));
    std::memset(&security_, 0xCD, sizeof(security_));
    asset_.vtWindows.assign(2, SLAVE_OS_COUNT{1, 1});
    asset_.platform_mac = 99;
    DWORD dwError = 77;
    ASSERT_TRUE(DBGetSlaveDataCounts(&handle_, &status_, &security_, &asset_, &dwError));
    EXPECT_EQ(dwError, 0u);
  }
  std::vector<DWORD> StatusWords() {
    std::vector<DWORD> words(sizeof(status_) / sizeof(DWORD));
    std::memcpy(words.data(), &status_, sizeof(status_));
    return words;
  }

  SLAVE_STATUS_DATA status_;
  SLAVE_SECURITY_DATA security_;
  SLAVE_ASSET_DATA asset_;
};

// Every kind of endpoint once: each status bit and an online roaming one,
// each installation state, each module switched off once, every platform
// and one the blocks do not know.
const Endpoint kMixedEndpoints[] = {
    {"e01-online", kOnline, 1, kAllModules, 0, 10, 1},
    {"e02-offline-vp-off", 0, 1, kAllModules & ~1, 0, 10, 30},
    {"e03-disconnected", kDisconnected, 1, kAllModules & ~1024, 1, 20, 100},
    {"e04-excluded-pp-off", kExcluded, 1, kAllModules & ~64, 2, 30, 200},
    {"e05-deleted", kDeleted, 1, 0, 0, 10, 1},
    {"e06-roaming-offline", kRoaming, 0, kAllModules, 0, 11, 400},
    {"e07-roaming-online", kRoaming | kOnline, 2, 0, 1, 20, 800},
    {"e08-unknown-platform-bp-off", kOnline, 1, kAllModules & ~1024, 7, 99, 2},
    {"e09-mac-failed", 0, 2, kAllModules, 2, 30, 50},
    {"e10-unprotected", kOnline, 0, kAllModules, 0, 12, 10},
};

struct FieldCase {
  const char* field;
  size_t index;  // word of SLAVE_STATUS_DATA
  DWORD expected;
};

TEST_F(BlocksTest, MixedEndpointsLandInTheirCounts) {
  for (const Endpoint& e : kMixedEndpoints) AddEndpoint(e);
  CountAll();

  const FieldCase cases[] = {
      {"prot_deployed", 0, 5},       // e01 e02 e03 e04 e08: only deleted ones are left out
      {"prot_unprotected", 1, 2},    // e06 e10
      {"prot_deploy_failed", 2, 2},  // e07 e09
      {"conn_online", 3, 4},         // e01 e07 e08 e10
      {"conn_offline", 4, 2},        // e02 e09: roaming ones are not offline
      {"conn_roaming", 5, 2},        // e06 e07
      {"conn_disconnected", 6, 1},   // e03
      {"upd_uptodate", 7, 2},        // deployed only: e01 e08
      {"upd_noupdday1", 8, 1},       // e02
      {"upd_noupdday3", 9, 0},       {"upd_noupdday7", 10, 0},
      {"upd_noupdday15", 11, 0},     {"upd_noupdday30", 12, 0},
      {"days 0", 13 + 0, 3},         // e01 e08 e10, deployed or not
      {"days 1", 13 + 1, 1},         // e02
      {"days 2", 13 + 2, 1},         // e09
      {"days 16", 13 + 16, 1},       // e06
      {"days 30", 13 + 30, 1},       // e07, 33 days
  };
  std::vector<DWORD> expected(44, 0);
  for (const FieldCase& c : cases) expected[c.index] = c.expected;
  const std::vector<DWORD> words = StatusWords();
  for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(words[i], expected[i]) << "word " << i;

  EXPECT_EQ(DWORD{security_.sec_vp_off}, 1u);  // e02
  EXPECT_EQ(DWORD{security_.sec_bp_off}, 1u);  // e08 (e03 is disconnected)
  EXPECT_EQ(DWORD{security_.sec_pp_off}, 1u);  // e04: excluded ones still count here

  EXPECT_EQ(asset_.platform_win, 4u);
  EXPECT_EQ(asset_.platform_linux, 1u);
  EXPECT_EQ(asset_.platform_mac, 1u);
  EXPECT_EQ(asset_.vtWindows, (OsList{{10, 2}, {11, 1}, {12, 1}}));
  EXPECT_EQ(asset_.vtLinux, (OsList{{20, 1}}));
  EXPECT_EQ(asset_.vtMac, (OsList{{30, 1}}));
}

TEST_F(BlocksTest, NoEndpointsGiveZerosAndEmptyLists) {
  AddEndpoint({"deleted", kDeleted, 1, 0, 0, 10, 1});
  CountAll();
  EXPECT_EQ(StatusWords(), std::vector<DWORD>(44, 0));
  EXPECT_EQ(security_.sec_vp_off + security_.sec_bp_off + security_.sec_pp_off, 0u);
  EXPECT_EQ(asset_.platform_win + asset_.platform_linux + asset_.platform_mac, 0u);
  EXPECT_TRUE(asset_.vtWindows.empty());
  EXPECT_TRUE(asset_.vtMac.empty());
  EXPECT_TRUE(asset_.vtLinux.empty());
}

struct AgeCase {
  const char* name;
  const char* vdbDate;  // SQL, from the fixed clock
  size_t ageWord;       // 7 up to date ... 12 thirty days or more
  size_t day;           // histogram entry
};

TEST_F(BlocksTest, DefinitionAgesAgainstTheClock) {
  const std::string now = "UNIX_TIMESTAMP(GetCurrentDateTime())";
  const AgeCase cases[] = {
      {"now", "0", 7, 0},
      {"a second short of a day", "86399", 7, 0},
      {"1 day", "1 * 86400", 8, 1},
      {"3 days", "3 * 86400", 9, 3},
      {"7 days", "7 * 86400", 10, 7},
      {"15 days", "15 * 86400", 11, 15},
      {"30 days", "30 * 86400", 12, 30},
      {"45 days", "45 * 86400", 12, 30},
      {"tomorrow", "-86400", 7, 30},
  };
  for (const AgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    db_.exec("delete from client_master; delete from clientav; delete from clientos");
    AddEndpointDated({"aged", kOnline, 1, kAllModules, 0, 10, 0},
                     now + " - (" + c.vdbDate + ")");
    CountAll();
    std::vector<DWORD> expected(44, 0);
    expected[0] = 1;  // deployed
    expected[3] = 1;  // online
    expected[c.ageWord] = 1;
    expected[13 + c.day] = 1;
    EXPECT_EQ(StatusWords(), expected);
  }
}

TEST_F(BlocksTest, SeventyThousandEndpointsOfOneOsKeepTheirTotal) {
  db_.exec(
      "set session max_recursive_iterations = 70000;"
      "insert into client_master (guid, client_status) "
      "with recursive n(i) as (select 1 union all select i + 1 from n where i < 70000) "
      "select concat('g', i), 1 from n");
  db_.exec("insert into clientos (guid, OsPlatform, OsID) select guid, 1, 42 from client_master");
  SLAVE_ASSET_DATA asset;
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetSlaveDataCounts(&handle_, nullptr, nullptr, &asset, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(asset.vtLinux, (OsList{{42, 65535}}));
  EXPECT_EQ(asset.platform_linux, 70000u);
  EXPECT_EQ(asset.platform_win + asset.platform_mac, 0u);
}

TEST_F(BlocksTest, CountingNeedsAnErrorPointerAndAHandle) {
  DWORD dwError = 77;
  EXPECT_FALSE(DBGetSlaveDataCounts(nullptr, &status_, nullptr, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBGetSlaveDataCounts(&handle_, &status_, nullptr, nullptr, nullptr));

  db_.exec("drop table clientos");
  EXPECT_FALSE(DBGetSlaveDataCounts(&handle_, nullptr, nullptr, &asset_, &dwError));
  EXPECT_EQ(dwError, 9u);
}

}  // namespace
}  // namespace slavemgt_test
