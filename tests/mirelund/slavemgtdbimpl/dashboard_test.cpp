// The dashboard's front door and totals: the dispatcher's answers to bad
// requests, the consolidated tab totals, the OS-wise counts (id 1) and the
// security tab (id 3), and every result released by its id.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dashboard_fixture.h"

namespace slavemgt_test {
namespace {

using Lines = std::vector<std::string>;

class DispatchTest : public DashboardTest {
 protected:
  // The error word is set to 77 before each call, so the test can see whether the callee wrote it.
  bool Get(DWORD id, const DASHBOARD_SELECTOR* pSelector, void** ppResult, DWORD* pdwError) {
    *pdwError = 77;
    return DBGetDashboardDetails(id, pSelector, ppResult, pdwError);
  }
};

// Each case starts the result at a non-null sentinel and expects it cleared whether the call
// succeeds or not. Ids 0 and 14 succeed with error 0 and no result, and so does id 2 with this
// selector. Each selector-taking id given a null selector fails with error 1.
TEST_F(DispatchTest, BadRequestsAnswerWithoutAResult) {
  void* const kUntouched = reinterpret_cast<void*>(0x1);
  const DASHBOARD_SELECTOR selector{0, 2};  // id 2: the unprotected endpoints' code
  const struct {
    DWORD id;
    const DASHBOARD_SELECTOR* pSelector;
    bool done;
    DWORD error;
  } kCases[] = {
      {0, &selector, true, 0},   {14, &selector, true, 0},  {2, &selector, true, 0},
      {1, nullptr, false, 1},    {2, nullptr, false, 1},    {4, nullptr, false, 1},
      {5, nullptr, false, 1},    {6, nullptr, false, 1},    {7, nullptr, false, 1},
      {8, nullptr, false, 1},    {10, nullptr, false, 1},   {11, nullptr, false, 1},
      {12, nullptr, false, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    void* pResult = kUntouched;
    DWORD dwError = 0;
    EXPECT_EQ(Get(c.id, c.pSelector, &pResult, &dwError), c.done);
    EXPECT_EQ(dwError, c.error);
    EXPECT_EQ(pResult, nullptr);
  }
  // A null result pointer fails with error 1, a null error pointer fails with nowhere to report,
  // and freeing a null result fails.
  DWORD dwError = 77;
  EXPECT_FALSE(DBGetDashboardDetails(3, nullptr, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  void* pResult = nullptr;
  EXPECT_FALSE(DBGetDashboardDetails(3, nullptr, &pResult, nullptr));
  EXPECT_FALSE(DBFreeDashboardDetails(3, nullptr, &dwError));
}

TEST_F(DispatchTest, IdsWithoutSelectorRunWithoutOne) {
  // These ids take a null selector and still hand out a result, which goes back through the free
  // call with the same id.
  for (DWORD id : {3u, 9u, 13u}) {
    SCOPED_TRACE(id);
    void* pResult = nullptr;
    DWORD dwError = 0;
    ASSERT_TRUE(Get(id, nullptr, &pResult, &dwError));
    EXPECT_EQ(dwError, 0u);
    ASSERT_NE(pResult, nullptr);
    EXPECT_TRUE(DBFreeDashboardDetails(id, pResult, &dwError));
  }
}

TEST_F(DispatchTest, OsWiseCountsSumEveryServerAndKeepLargeSums) {
  const DASHBOARD_SELECTOR windows{0, 0};
  void* pResult = nullptr;
  DWORD dwError = 0;
  // Selector {0, 0} asks for Windows; each count is the sum over the seeded servers, held at
  // 65535.
  ASSERT_TRUE(Get(1, &windows, &pResult, &dwError));
  EXPECT_EQ(dwError, 0u);
  auto* pList = static_cast<std::vector<SLAVE_OS_COUNT>*>(pResult);
  ASSERT_NE(pList, nullptr);
  Lines lines;
  for (const SLAVE_OS_COUNT& c : *pList)
    lines.push_back(std::to_string(WORD{c.OsID}) + ":" + std::to_string(WORD{c.count}));
  // os 10: 70,000 kept at 65535; os 11: 65536, which a 16-bit sum lost;
  // os 12: 0, left out.
  EXPECT_EQ(lines, (Lines{"10:65535", "11:65535"}));
  EXPECT_TRUE(DBFreeDashboardDetails(1, pResult, &dwError));

  // With the only platform-1 row gone, Linux has no rows: the call fails with error 11 and still
  // clears the sentinel.
  db_.exec("delete from orv_slave_os_stats where platform_id = 1");
  const DASHBOARD_SELECTOR linux{0, 1};
  pResult = reinterpret_cast<void*>(0x1);
  EXPECT_FALSE(Get(1, &linux, &pResult, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(pResult, nullptr);
}

TEST_F(DispatchTest, TabTotalsHoldTheMasterAndTheApprovedSlaves) {
  SLAVE_STATUS_DATA status;
  // Filling with 0xCD makes any word the call leaves unwritten show up in the comparison.
  std::memset(&status, 0xCD, sizeof(status));
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetMastSlaveTabInfo(SLAVE_TAB_ID_STATUS, &status, &dwError));
  EXPECT_EQ(dwError, 0u);
  std::vector<DWORD> words(sizeof(status) / sizeof(DWORD));
  std::memcpy(words.data(), &status, sizeof(status));
  std::vector<DWORD> expected(words.size(), 0);
  // deployed, unprotected, failed, online, offline, roaming, disconnected,
  // up to date, 1, 3, 7, 15, 30 days; the histogram stays zero.
  const DWORD kCounts[] = {30, 0, 1, 0, 10, 5, 7, 0, 0, 0, 0, 0, 2};
  // The totals are 10 + 20 deployed, 1 + 0 failed, 4 + 6 offline, 5 + 0 roaming, 0 + 7
  // disconnected and 2 + 0 at thirty days; the pending row adds nothing.
  std::copy(std::begin(kCounts), std::end(kCounts), expected.begin());
  EXPECT_EQ(words, expected);

  // vp sums 1 + 2 and pp 3 + 0; below, win sums 20 + 30, mac 21 + 31 and linux 22 + 32.
  SLAVE_SECURITY_DATA security{9, 9, 9};
  ASSERT_TRUE(DBGetMastSlaveTabInfo(SLAVE_TAB_ID_SECURITY, &security, &dwError));
  EXPECT_EQ((std::vector<DWORD>{security.sec_vp_off, security.sec_bp_off, security.sec_pp_off}),
            (std::vector<DWORD>{3, 0, 3}));

  SLAVE_ASSET_DATA asset;
  // The list is prefilled to show that the tab totals empty it rather than leave it as it was.
  asset.vtMac.assign(3, SLAVE_OS_COUNT{1, 1});
  ASSERT_TRUE(DBGetMastSlaveTabInfo(SLAVE_TAB_ID_ASSET, &asset, &dwError));
  EXPECT_EQ((std::vector<DWORD>{asset.platform_win, asset.platform_mac, asset.platform_linux}),
            (std::vector<DWORD>{50, 52, 54}));
  EXPECT_TRUE(asset.vtMac.empty());

  // An unknown tab id and a null output both fail with error 1.
  EXPECT_FALSE(DBGetMastSlaveTabInfo(4, &security, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBGetMastSlaveTabInfo(SLAVE_TAB_ID_STATUS, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
}

TEST_F(DispatchTest, TabTotalsWithoutRowsAreZeroAndWithoutRegistryGive11) {
  // With no count rows the call still succeeds with zeros; it fails with error 11 only once the
  // server table is empty.
  db_.exec("delete from orv_slave_status_cnt");
  SLAVE_SECURITY_DATA security{9, 9, 9};
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetMastSlaveTabInfo(SLAVE_TAB_ID_SECURITY, &security, &dwError));
  EXPECT_EQ(security.sec_vp_off + security.sec_bp_off + security.sec_pp_off, 0u);
  db_.exec("delete from orv_slave_mgt");
  EXPECT_FALSE(DBGetMastSlaveTabInfo(SLAVE_TAB_ID_SECURITY, &security, &dwError));
  EXPECT_EQ(dwError, 11u);
}

std::string DescribeWeb(const SLAVE_WEB_CATEGORY_COUNT& c) {
  return std::to_string(WORD{c.category_id}) + ":" + c.cat_name + ":" +
         std::to_string(DWORD{c.cnt});
}

TEST_F(DispatchTest, SecurityTabGathersEveryServersFigures) {
  void* pResult = nullptr;
  DWORD dwError = 0;
  ASSERT_TRUE(Get(3, nullptr, &pResult, &dwError));
  auto* pInfo = static_cast<SLAVE_SECURITY_TAB_INFO*>(pResult);
  ASSERT_NE(pInfo, nullptr);
  // Modules off of the consolidated servers.
  EXPECT_EQ((std::vector<DWORD>{pInfo->sec_vp_off, pInfo->sec_bp_off, pInfo->sec_pp_off}),
            (std::vector<DWORD>{3, 0, 3}));
  // Web security of the last seven days, the four largest, largest first:
  // seven days back (1000) and tomorrow (2000) left out.
  Lines web;
  for (const auto& c : pInfo->vtWebSecurity) web.push_back(DescribeWeb(c));
  // Games is 50 from the master plus 5 from the pending server; Chat (10) is the fifth largest and
  // is dropped.
  EXPECT_EQ(web, (Lines{"41:Games:55", "42:News:40", "43:Mail:30", "44:Shop:20"}));
  Lines dlp;
  for (const auto& c : pInfo->vtDlp)
    dlp.push_back(std::to_string(WORD{c.category_id}) + ":" + std::to_string(DWORD{c.cnt}));
  // DLP of the last seven days, every category, largest first.
  EXPECT_EQ(dlp, (Lines{"3:10", "4:9"}));
  // Today's vulnerabilities (yesterday's left out): high 2, medium 1, low 5.
  EXPECT_EQ((std::vector<DWORD>{pInfo->vuln_high_percent, pInfo->vuln_medium_percent,
                                pInfo->vuln_low_percent, pInfo->vuln_total,
                                pInfo->vuln_affected}),
            (std::vector<DWORD>{25, 13, 63, 15, 4}));
  // Patch totals add the master and approved rows, for example moderate 4 + 6 = 10; the pending
  // server has no patch row.
  EXPECT_EQ((std::vector<DWORD>{pInfo->patch_low, pInfo->patch_moderate, pInfo->patch_critical,
                                pInfo->patch_important, pInfo->patch_unspecified}),
            (std::vector<DWORD>{5, 10, 2, 3, 1}));
  EXPECT_TRUE(DBFreeDashboardDetails(3, pResult, &dwError));
}

TEST_F(DispatchTest, SecurityTabWithoutSeveritiesGivesZeroPercent) {
  db_.exec("update orv_slave_dash_vulscan_cnt set high = 0, medium = 0, low = 0");
  void* pResult = nullptr;
  DWORD dwError = 0;
  ASSERT_TRUE(Get(3, nullptr, &pResult, &dwError));
  auto* pInfo = static_cast<SLAVE_SECURITY_TAB_INFO*>(pResult);
  EXPECT_EQ(pInfo->vuln_high_percent + pInfo->vuln_medium_percent + pInfo->vuln_low_percent, 0u);
  EXPECT_EQ(pInfo->vuln_total, 15u);
  EXPECT_TRUE(DBFreeDashboardDetails(3, pResult, &dwError));
}

// Each id, given a selector that the seeded rows can answer, hands out a result that its own free
// call releases with error 0.
TEST_F(DispatchTest, EveryIdReleasesWhatItHandedOut) {
  const struct {
    DWORD id;
    DASHBOARD_SELECTOR selector;
  } kCases[] = {
      {1, {0, 0}},  {2, {0, 1}},  {3, {0, 0}}, {4, {0, 0}},  {5, {3, 0}},  {6, {41, 0}},
      {7, {7, 0}},  {8, {1, 0}},  {9, {0, 0}}, {10, {2, 0}}, {11, {0, 0}}, {12, {0, 0}},
      {13, {0, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    void* pResult = nullptr;
    DWORD dwError = 0;
    ASSERT_TRUE(Get(c.id, &c.selector, &pResult, &dwError));
    ASSERT_NE(pResult, nullptr);
    dwError = 77;
    EXPECT_TRUE(DBFreeDashboardDetails(c.id, pResult, &dwError));
    EXPECT_EQ(dwError, 0u);
  }
  // An unknown id frees nothing (the sanitizer would see a leak of ours).
  int unowned = 0;
  DWORD dwError = 77;
  // Id 14 is unknown, so the free call reports success with error 0 and leaves the stack int
  // alone.
  EXPECT_TRUE(DBFreeDashboardDetails(14, &unowned, &dwError));
  EXPECT_EQ(dwError, 0u);
}

}  // namespace
}  // namespace slavemgt_test
