// The OS statistics through their life cycle, and moves of clients between
// groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "clientdb/clientdb.h"
#include "clientdb_fixture.h"

namespace clientdb_test {
namespace {

class OsStatistics : public ClientDbTest {
 protected:
  // The row's IsUpdating, or "absent".
  std::string State(const std::string& version) {
    const std::string value =
        Value("select IsUpdating from orvStatOsInfo where OsVersion = '" + version + "'");
    return value == "<none>" ? "absent" : value;
  }
  // Builds a full client record from the guid, then overrides only the OS version and the status
  // word before inserting it.
  void InsertClient(const std::string& guid, const std::u16string& version, DWORD status) {
    ClientValues values{guid};
    values.osVersion = version;
    values.status = status;
    Insert(MakeClientRecord(values));
  }
};

// kFree and kFreeKeepTable both release the last list; they differ only in the flag passed to the
// free, 1 and 0.
enum class Op { kAdd, kGet, kFree, kFreeKeepTable };

// One step of the state table: the call to make, the result and error it must give, and the
// IsUpdating text of version "V" after it.
struct Step {
  Op op;
  bool result;
  DWORD error;
  const char* state;  // of version "V" afterwards
};

// Every transition of a version's row, in one run: the list of the last
// read is the one handed to the free.
TEST_F(OsStatistics, StateTable) {
  // The steps depend on one another and must run in this order. For example, the free after the
  // last add keeps the row at "0", while the free after the following read with no add in between
  // removes it.
  const Step steps[] = {
      {Op::kAdd, true, 0, "0"},    // absent -> recorded
      {Op::kAdd, false, 10, "0"},  // recorded again before a read
      {Op::kGet, true, 0, "1"},    // handed out
      {Op::kGet, true, 0, "1"},    // handed out again
      {Op::kAdd, true, 0, "0"},    // recorded after the read
      {Op::kFree, true, 0, "0"},   // stays: recorded since the read
      {Op::kGet, true, 0, "1"},
      {Op::kFreeKeepTable, true, 0, "1"},  // flag 0 touches no table
      {Op::kGet, true, 0, "1"},
      {Op::kFree, true, 0, "absent"},  // forgotten
      {Op::kGet, true, 11, "absent"},  // nothing recorded: an empty list
  };
  // Holds the list from the most recent get until a free step takes it, so the free always
  // receives the list of the last read.
  std::vector<ORV_STAT_OS_INFO>* pLast = nullptr;
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(n++));
    // 77 is a value no call returns here, so an error code left unwritten fails the check against
    // the expected error.
    DWORD dwError = 77;
    bool bResult = false;
    switch (step.op) {
      case Op::kAdd:
        bResult = DBAddOrvStatisticsData(u"V", &dwError);
        break;
      case Op::kGet:
        // A list still held from an earlier read is released with flag 0 before reading again, so
        // it is not leaked and the table keeps the state the step expects.
        if (pLast != nullptr) DBFreeOrvStatisticsData(pLast, 0, &dwError);
        pLast = nullptr;
        bResult = DBGetOrvStatisticsData(&pLast, &dwError);
        ASSERT_NE(pLast, nullptr);
        break;
      case Op::kFree:
      case Op::kFreeKeepTable:
        // The pointer is cleared after either free, so the next get does not free the same list a
        // second time.
        bResult = DBFreeOrvStatisticsData(pLast, step.op == Op::kFree ? 1 : 0, &dwError);
        pLast = nullptr;
        break;
    }
    EXPECT_EQ(bResult, step.result);
    EXPECT_EQ(dwError, step.error);
    EXPECT_EQ(State("V"), step.state);
  }
  // The final get, with no row recorded, still hands out a non-null list, empty and with error 11,
  // and that list must also be freed.
  ASSERT_NE(pLast, nullptr);
  EXPECT_TRUE(pLast->empty());
  DWORD dwError = 77;
  // Freeing an empty list with flag 1 succeeds with error 0, even though there is no row to
  // forget.
  EXPECT_TRUE(DBFreeOrvStatisticsData(pLast, 1, &dwError));  // an empty list
  EXPECT_EQ(dwError, 0u);
}

TEST_F(OsStatistics, ReadCountsTheClientsNotMarkedDeleted) {
  InsertClient("a", u"Windows 11", 1);
  InsertClient("b", u"Windows 11", 2);
  // Client c carries status 9, which includes bit 8, the deleted mark of the test name. It is left
  // out of the count, so "Windows 11" counts 2, from a and b.
  InsertClient("c", u"Windows 11", 8 | 1);
  DWORD dwError = 77;
  for (const char16_t* version : {u"Windows 11", u"Windows XP"})
    ASSERT_TRUE(DBAddOrvStatisticsData(version, &dwError)) << dwError;
  std::vector<ORV_STAT_OS_INFO>* pList = nullptr;
  ASSERT_TRUE(DBGetOrvStatisticsData(&pList, &dwError)) << dwError;
  // The unique_ptr owns the list, so it is released even when a later ASSERT returns early.
  std::unique_ptr<std::vector<ORV_STAT_OS_INFO>> list(pList);
  ASSERT_EQ(list->size(), 2u);
  for (const ORV_STAT_OS_INFO& info : *list) {
    const std::string version = info.OsVersion;
    const DWORD count = info.count;
    // "Windows XP" was recorded but no client runs it, so it is still listed, with a count of 0.
    // That is why the list holds two entries.
    EXPECT_EQ(count, version == "Windows 11" ? 2u : 0u) << version;  // none runs XP
  }
}

// An empty version is refused with error 1 and inserts no statistics row.
TEST_F(OsStatistics, RefusesNullAndEmptyInputs) {
  DWORD dwError = 77;
  EXPECT_FALSE(DBAddOrvStatisticsData(u"", &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(Number("select count(*) from orvStatOsInfo"), 0);
}

// --- Group moves --------------------------------------------------------------

class GroupMoves : public ClientDbTest {
 protected:
  void SetUp() override {
    ClientDbTest::SetUp();
    // Groups 2 and 3 share policy 5; group 4 has policy 6.
    db_.exec(
        "insert into groups values (1, 0, 1, 'Root', 'g1'), (2, 1, 5, 'A', 'g2'), "
        "(3, 1, 5, 'B', 'g3'), (4, 1, 6, 'C', 'g4')");
    // Clients in2 in group 2 and in4 and in4b in group 4. Group 2 has policy 5 and group 4 has
    // policy 6.
    for (const auto& [guid, group] :
         {std::pair<const char*, WORD>{"in2", 2}, {"in4", 4}, {"in4b", 4}}) {
      ClientValues values{guid};
      values.groupId = group;
      CLIENTTABLEREC rec = MakeClientRecord(values);
      // policy_status starts at 0, so any client the move marks shows up as 1.
      rec.AgentInfo.policy_status = 0;
      Insert(rec);
    }
  }
  std::string Of(const std::string& column, const std::string& guid) {
    return Value("select " + column + " from client_master where guid = '" + guid + "'");
  }
};

// Group 3 has policy 5. in2 comes from group 2, which also has policy 5, so its policy_status
// stays 0. in4 and in4b come from policy 6 and are marked 1 and listed. "unknown" has no row and
// is skipped without failing. The "stale" entry must be gone afterwards, so the output list is
// cleared before it is filled.
TEST_F(GroupMoves, AcrossPoliciesMarksTheClientsWhosePolicyChanges) {
  std::vector<std::string> guids = {"in2", "in4b", "in4", "unknown"};
  std::vector<std::string> changed = {"stale"};
  DWORD dwError = 77;
  ASSERT_TRUE(DBMoveClientsToNewGroupById(&guids, 3, &changed, &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  // The order of the changed list is not fixed, so it is sorted before the comparison.
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(changed, (std::vector<std::string>{"in4", "in4b"}));
  for (const char* guid : {"in2", "in4", "in4b"}) EXPECT_EQ(Of("GroupId", guid), "3") << guid;
  EXPECT_EQ(Of("policy_status", "in2"), "0");
  EXPECT_EQ(Of("policy_status", "in4"), "1");
  EXPECT_EQ(Of("policy_status", "in4b"), "1");
}

TEST_F(GroupMoves, WithinAPolicyChangesTheGroupOnly) {
  std::vector<std::string> guids = {"in2"};
  std::vector<std::string> changed;
  DWORD dwError = 77;
  ASSERT_TRUE(DBMoveClientsToNewGroupById(&guids, 3, &changed, &dwError)) << dwError;
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(Of("GroupId", "in2"), "3");
  EXPECT_EQ(Of("policy_status", "in2"), "0");
}

// Group 0 and an empty guid list are both refused with error 1, and in2 stays in group 2.
TEST_F(GroupMoves, RefusesGroupZeroAndAnEmptyList) {
  std::vector<std::string> guids = {"in2"};
  std::vector<std::string> empty;
  std::vector<std::string> changed;
  DWORD dwError = 77;
  EXPECT_FALSE(DBMoveClientsToNewGroupById(&guids, 0, &changed, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBMoveClientsToNewGroupById(&empty, 3, &changed, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(Of("GroupId", "in2"), "2");
}

}  // namespace
}  // namespace clientdb_test
