// The dashboard's server lists through DBGetDashboardDetails: which servers
// each id and selector lists with which count, the unusable selectors, and
// the lists that keep to the master and the approved slaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dashboard_fixture.h"

namespace slavemgt_test {
namespace {

using Lines = std::vector<std::string>;

// One request to DBGetDashboardDetails: the id, the selector's subId and value, and the lines
// DescribeSorted must give for the result.
struct ListCase {
  DWORD id;
  BYTE subId;
  uint64_t value;
  Lines expected;  // sorted
};

// Each line begins with "id|srvtype|". The third server's id, 4294967299, is 2^32 + 3, so its key
// has a high word as well.
const std::string kM = "1|1|";
const std::string kA = "2|2|";
const std::string kP = "4294967299|2|";
const std::string kMName = "|master|10.0.0.1";
const std::string kAName = "|approved|10.0.0.2";
// The pending server has no IP, so its line ends with an empty field after the last bar.
const std::string kPName = "|pending|";

// Each expected line is a prefix, the count the list reports for that server, and a suffix. A
// server whose count does not qualify is simply absent.
const ListCase kCountLists[] = {
    // Status columns: servers whose column is not 0, whatever their status.
    {2, 0, 1, {kM + "10" + kMName, kA + "20" + kAName, kP + "40" + kPName}},
    {2, 0, 3, {kM + "1" + kMName, kP + "3" + kPName}},
    {2, 0, 7, {kA + "7" + kAName, kP + "9" + kPName}},
    {2, 0, 13, {kM + "2" + kMName, kP + "7" + kPName}},
    {2, 0, 0x100000006ULL, {kM + "5" + kMName, kP + "1" + kPName}},  // code: low 32 bits
    {2, 30, 14, {kM + "2" + kMName, kP + "7" + kPName}},
    {2, 0, 14, {kM + "5" + kMName}},
    // Endpoints of a platform per server, or of one OS.
    {4, 0, 0, {kM + "125535" + kMName, kA + "10001" + kAName}},
    {4, 11, 0, {kM + "65535" + kMName, kA + "1" + kAName}},
    {4, 0, 1, {kP + "5" + kPName}},
    {4, 0, 0x102, {kM + "3" + kMName}},  // the platform is the low byte
    // Incidents of one category over all dates.
    {5, 3, 0, {kM + "5" + kMName, kP + "5" + kPName}},
    {5, 4, 0, {kA + "109" + kAName}},
    {6, 41, 0, {kM + "50" + kMName, kP + "5" + kPName}},
    {6, 99, 0, {}},
    // Modules switched off, zeros included.
    {7, 7, 0, {kM + "1" + kMName, kA + "2" + kAName, kP + "4" + kPName}},
    {7, 8, 0, {kM + "0" + kMName, kA + "0" + kAName, kP + "5" + kPName}},
    {7, 9, 0, {kM + "3" + kMName, kA + "0" + kAName, kP + "6" + kPName}},
    // Missing patches of one severity (0 low to 4 unspecified).
    {8, 1, 0, {kM + "4" + kMName, kA + "6" + kAName}},
    {8, 4, 0, {kM + "1" + kMName, kA + "0" + kAName}},
    // Connection states and failed deployments, zeros included.
    {10, 2, 0, {kM + "4" + kMName, kA + "6" + kAName, kP + "8" + kPName}},
    {10, 3, 0, {kM + "0" + kMName, kA + "7" + kAName, kP + "9" + kPName}},
    {10, 4, 0, {kM + "5" + kMName, kA + "0" + kAName, kP + "1" + kPName}},
    {11, 0, 0, {kM + "1" + kMName, kA + "0" + kAName, kP + "3" + kPName}},
};

class ServerListsTest : public DashboardTest {
 protected:
  // The request's result; *pbDone and *pdwError as the export left them.
  void* Get(DWORD id, BYTE subId, uint64_t value, bool* pbDone, DWORD* pdwError) {
    DASHBOARD_SELECTOR selector{subId, value};
    // pResult starts as a non-null dummy and the error as 77. An expected nullptr or 0 can
    // therefore only pass if the export itself wrote it.
    void* pResult = reinterpret_cast<void*>(0x1);
    *pdwError = 77;
    *pbDone = DBGetDashboardDetails(id, &selector, &pResult, pdwError);
    return pResult;
  }
  // Frees with the same id the list was fetched with. The free must succeed and must reset the
  // error from 77 to 0.
  void Free(DWORD id, void* pResult) {
    DWORD dwError = 77;
    EXPECT_TRUE(DBFreeDashboardDetails(id, pResult, &dwError));
    EXPECT_EQ(dwError, 0u);
  }
};

TEST_F(ServerListsTest, EachIdAndSelectorListsItsServers) {
  for (const ListCase& c : kCountLists) {
    SCOPED_TRACE("id " + std::to_string(c.id) + " sub " + std::to_string(c.subId) + " value " +
                 std::to_string(c.value));
    bool bDone = false;
    DWORD dwError = 0;
    void* pResult = Get(c.id, c.subId, c.value, &bDone, &dwError);
    ASSERT_TRUE(bDone);
    EXPECT_EQ(dwError, 0u);
    // An empty expectation means the export hands back nullptr rather than an empty vector, so
    // there is nothing to free.
    if (c.expected.empty()) {
      EXPECT_EQ(pResult, nullptr);
      continue;
    }
    ASSERT_NE(pResult, nullptr);
    // Every id in kCountLists answers with a vector of SLAVE_SERVER_COUNT.
    EXPECT_EQ(DescribeSorted(*static_cast<std::vector<SLAVE_SERVER_COUNT>*>(pResult)),
              c.expected);
    Free(c.id, pResult);
  }
}

TEST_F(ServerListsTest, UnusableSelectorsFail) {
  const struct {
    DWORD id;
    BYTE subId;
    uint64_t value;
    DWORD error;
  } kCases[] = {
      {7, 10, 0, 9}, {7, 6, 0, 9},  {10, 5, 0, 9}, {10, 1, 0, 9}, {8, 5, 0, 9},
      {2, 0, 15, 1}, {2, 0, 0, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("id " + std::to_string(c.id) + " sub " + std::to_string(c.subId));
    // bDone starts true, so the false it must end with comes from the export.
    bool bDone = true;
    DWORD dwError = 0;
    EXPECT_EQ(Get(c.id, c.subId, c.value, &bDone, &dwError), nullptr);
    EXPECT_FALSE(bDone);
    EXPECT_EQ(dwError, c.error);
  }
}

TEST_F(ServerListsTest, NullSlaveIpAfterOneWithAnIpIsEmpty) {
  bool bDone = false;
  DWORD dwError = 0;
  // Filled in the registry's order: the pending slave comes after the others.
  auto* pList = static_cast<std::vector<SLAVE_SERVER_COUNT>*>(Get(2, 0, 1, &bDone, &dwError));
  ASSERT_NE(pList, nullptr);
  ASSERT_EQ(pList->size(), 3u);
  EXPECT_STREQ(pList->back().slave_name, "pending");
  EXPECT_STREQ(pList->back().slave_ip, "");
  Free(2, pList);
}

TEST_F(ServerListsTest, TodaysVulnerabilitySummaryPerServer) {
  bool bDone = false;
  DWORD dwError = 0;
  auto* pList = static_cast<std::vector<SLAVE_VULN_POPUP_INFO>*>(Get(9, 0, 0, &bDone, &dwError));
  ASSERT_TRUE(bDone);
  ASSERT_NE(pList, nullptr);
  Lines lines;
  for (const SLAVE_VULN_POPUP_INFO& e : *pList)
    lines.push_back(std::to_string(uint64_t{e.slave_id}) + "|" + std::to_string(e.srvtype) + "|" +
                    std::to_string(DWORD{e.low}) + "|" + std::to_string(DWORD{e.medium}) + "|" +
                    std::to_string(DWORD{e.high}) + "|" + std::to_string(DWORD{e.total}) + "|" +
                    std::to_string(DWORD{e.affected}) + "|" + e.slave_name + "|" + e.slave_ip);
  // The export's row order is not fixed, so the lines are compared sorted.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (Lines{"1|1|25|25|50|10|3|master|10.0.0.1",
                          "2|2|100|0|0|5|1|approved|10.0.0.2"}));
  Free(9, pList);
}

std::string DescribeUnprotected(const SLAVE_UNPROTECTED_CLIENT& e) {
  // An endpoint without a domain shows as an empty field, as in "pc-a1|approved||Ubuntu".
  return std::string(e.comp_name) + "|" + e.slave_name + "|" + e.domain_name + "|" + e.os_name;
}

TEST_F(ServerListsTest, UnprotectedEndpointsOfTheMasterAndApprovedSlaves) {
  // A second approved slave whose id shares its low 32 bits with slave 2.
  db_.exec("insert into orv_slave_mgt (slave_id, srvtype, status, slave_name) values "
           "(4294967298, 2, 2, 'big');"
           "insert into unprotect_master_slave_list (slave_id, comp_name, os_name, visible) "
           "values (4294967298, 'pc-b1', 'Windows', 1)");
  const struct {
    uint64_t value;
    Lines expected;
  } kCases[] = {
      {0, {"pc-a1|approved||Ubuntu", "pc-b1|big||Windows", "pc-m1|master|corp|Windows 11"}},
      {4294967298ULL, {"pc-b1|big||Windows"}},
      {2, {"pc-a1|approved||Ubuntu"}},
      {kPending, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    bool bDone = false;
    DWORD dwError = 0;
    auto* pList =
        static_cast<std::vector<SLAVE_UNPROTECTED_CLIENT>*>(Get(12, 0, c.value, &bDone, &dwError));
    ASSERT_TRUE(bDone);
    Lines lines;
    // A nullptr result counts as an empty list.
    if (pList != nullptr)
      for (const auto& e : *pList) lines.push_back(DescribeUnprotected(e));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, c.expected);
    if (pList != nullptr) Free(12, pList);
  }
}

TEST_F(ServerListsTest, ServerNamesAreTheMasterAndTheApprovedSlaves) {
  bool bDone = false;
  DWORD dwError = 0;
  auto* pList = static_cast<std::vector<SLAVE_SERVER_NAME>*>(Get(13, 0, 0, &bDone, &dwError));
  ASSERT_NE(pList, nullptr);
  Lines lines;
  for (const auto& e : *pList)
    lines.push_back(std::to_string(uint64_t{e.slave_id}) + "|" + e.slave_name);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (Lines{"1|master", "2|approved"}));
  Free(13, pList);

  // After this status change slave 2 drops out of the names, leaving only the master.
  db_.exec("update orv_slave_mgt set status = 1 where slave_id = 2");
  pList = static_cast<std::vector<SLAVE_SERVER_NAME>*>(Get(13, 0, 0, &bDone, &dwError));
  ASSERT_NE(pList, nullptr);
  ASSERT_EQ(pList->size(), 1u);
  EXPECT_EQ(uint64_t{pList->front().slave_id}, kMaster);
  Free(13, pList);
}

TEST_F(ServerListsTest, ListsWithoutRowsHandOutNothing) {
  db_.exec("delete from orv_slave_mgt");
  // With the registry empty, every list id must hand back nullptr with bDone true and the error
  // reset from 77.
  for (DWORD id : {2u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u}) {
    SCOPED_TRACE(id);
    bool bDone = false;
    DWORD dwError = 77;
    // Uses selectors that are valid for each id: subId 7 for id 7, subId 2 for id 10 and value 1
    // for id 2. A failure here then comes from the empty registry, not from the selector.
    const BYTE subId = id == 7 ? 7 : id == 10 ? 2 : 0;
    EXPECT_EQ(Get(id, subId, id == 2 ? 1 : 0, &bDone, &dwError), nullptr);
    EXPECT_TRUE(bDone);
    EXPECT_EQ(dwError, 0u);
  }
}

}  // namespace
}  // namespace slavemgt_test
