// Client reads: one part by GUID, windows of all clients, the clients of a
// query condition, and one column rewritten for all clients with a value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "clientdb/clientdb.h"
#include "clientdb_fixture.h"

namespace clientdb_test {
namespace {

// Adds a helper that fills client_master with clients whose GUIDs sort in a known order.
class ClientReads : public ClientDbTest {
 protected:
  // Clients c0..c<n-1> inserted in a shuffled order.
  void InsertClients(int n) {
    // Inserted from c<n-1> down to c0, so results coming back as c0, c1, ... show that the export
    // orders by GUID, not by insertion.
    for (int i = n - 1; i >= 0; --i) Insert(MakeClientRecord({"c" + std::to_string(i)}));
  }
};

// The GUIDs of a block, freed with the library's release.
std::vector<std::string> Guids(CLIENTTABLEREC* pRecords, DWORD dwCount) {
  // The GUIDs are copied out before the block is released. A null block with a count of 0 gives an
  // empty list and skips the free.
  std::vector<std::string> guids;
  for (DWORD i = 0; i < dwCount; ++i) guids.push_back(pRecords[i].AgentInfo.guid);
  if (pRecords != nullptr) {
    EXPECT_TRUE(DBFreeClientTableRecords(pRecords));
  }
  return guids;
}

TEST_F(ClientReads, EachPartReadsBackByteForByte) {
  const CLIENTTABLEREC rec = MakeClientRecord({"part-1"});
  Insert(rec);
  CLIENTTABLEREC back;
  // Zeroed so that any bytes the three readers leave alone are known before SameRecord compares
  // them.
  std::memset(&back, 0, sizeof(back));
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetClientInfo("part-1", &back.AgentInfo, &dwError)) << dwError;
  ASSERT_TRUE(DBGetAVInfo("part-1", &back.AVInfo, &dwError)) << dwError;
  ASSERT_TRUE(DBGetOSInfo("part-1", &back.OSInfo, &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  EXPECT_TRUE(SameRecord(rec, back));
}

TEST_F(ClientReads, NullColumnsAndZeroDatesKeepTheCallersValues) {
  db_.exec(
      "insert into client_master (guid, computer_name, connection_time) "
      "values ('sparse', NULL, 0)");
  CLIENTAGENTINFO agent;
  // Filled with 0xAB so the checks below can tell fields the reader left alone from fields it
  // wrote.
  std::memset(&agent, 0xAB, sizeof(agent));
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetClientInfo("sparse", &agent, &dwError)) << dwError;
  EXPECT_STREQ(agent.guid, "sparse");
  const BYTE* pName = reinterpret_cast<const BYTE*>(agent.computer_name);
  EXPECT_EQ(pName[0], 0xAB);
  const BYTE* pTime = reinterpret_cast<const BYTE*>(&agent.connection_time);
  EXPECT_EQ(pTime[0], 0xAB);
}

TEST_F(ClientReads, AMissingClientGives11AndDeletedOnesAreRead) {
  ClientValues deleted{"gone"};
  deleted.status = 8;
  Insert(MakeClientRecord(deleted));
  CLIENTTABLEREC back;
  DWORD dwError = 77;
  // All three part readers report 11 for an unknown GUID. The status-8 client "gone" is still
  // returned by DBGetClientInfo.
  EXPECT_FALSE(DBGetClientInfo("nobody", &back.AgentInfo, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_FALSE(DBGetAVInfo("nobody", &back.AVInfo, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_FALSE(DBGetOSInfo("nobody", &back.OSInfo, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_TRUE(DBGetClientInfo("gone", &back.AgentInfo, &dwError));
  EXPECT_EQ(back.AgentInfo.client_status, 8u);
}

struct RangeCase {
  int start, end;
  bool ok;
  DWORD error;
  std::vector<std::string> guids;
};

TEST_F(ClientReads, RangeReadsWindowsInGuidOrder) {
  InsertClients(5);
  ClientValues deleted{"c2x"};
  deleted.status = 8;
  Insert(MakeClientRecord(deleted));
  // The indexes are inclusive positions among live clients in GUID order. "c2x" sorts between c2
  // and c3 but has status 8, so 2..10 yields c2, c3, c4. 0..0 yields one record. A start past the
  // last client, a reversed range and a negative start all fail with 1.
  const RangeCase cases[] = {
      {2, 10, true, 0, {"c2", "c3", "c4"}},
      {0, 0, true, 0, {"c0"}},
      {5, 9, false, 1, {}},
      {3, 2, false, 1, {}},
      {-1, 2, false, 1, {}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    // A non-null placeholder, so the reset to nullptr can be seen.
    CLIENTTABLEREC* pRecords = reinterpret_cast<CLIENTTABLEREC*>(1);
    DWORD dwCount = 77, dwError = 77;
    EXPECT_EQ(DBGetClientRecordRange(c.start, c.end, &pRecords, &dwCount, &dwError), c.ok);
    EXPECT_EQ(dwError, c.error);
    // Only the start-past-the-end case checks that the outputs were reset; the rejected-argument
    // cases are only checked for their code.
    if (!c.ok && c.start >= 0 && c.start <= c.end) {
      EXPECT_EQ(pRecords, nullptr);
      EXPECT_EQ(dwCount, 0u);
      continue;
    }
    if (c.ok) {
      EXPECT_EQ(Guids(pRecords, dwCount), c.guids);
    }
  }
}

TEST_F(ClientReads, PagesCoverEveryClientOnce) {
  InsertClients(5);
  std::vector<std::string> all;
  // The windows are 0..1, 2..3 and 4..5. The last one reaches past c4 but still succeeds, so the
  // pages join into each client once, in order.
  for (int start = 0; start < 5; start += 2) {
    CLIENTTABLEREC* pRecords = nullptr;
    DWORD dwCount = 0, dwError = 77;
    ASSERT_TRUE(DBGetClientRecordRange(start, start + 1, &pRecords, &dwCount, &dwError));
    for (const std::string& guid : Guids(pRecords, dwCount)) all.push_back(guid);
  }
  EXPECT_EQ(all, (std::vector<std::string>{"c0", "c1", "c2", "c3", "c4"}));
}

TEST_F(ClientReads, RangeOfNoClientsGives11) {
  CLIENTTABLEREC* pRecords = nullptr;
  DWORD dwCount = 77, dwError = 77;
  // An empty table gives 11, whereas a start past the end of a non-empty table gave 1 above.
  EXPECT_FALSE(DBGetClientRecordRange(0, 3, &pRecords, &dwCount, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(pRecords, nullptr);
}

TEST_F(ClientReads, CountsClientsNotMarkedDeleted) {
  InsertClients(3);
  // Three live clients plus these two give 5 rows, yet the count is 4: "d", whose 9 includes bit
  // 8, is left out, and "e", with 4, is counted.
  db_.exec("insert into client_master (guid, client_status) values ('d', 9), ('e', 4)");
  DWORD dwCount = 77, dwError = 77;
  ASSERT_TRUE(DBGetClientRecordCount(&dwCount, &dwError));
  EXPECT_EQ(dwCount, 4u);
  // DBGetAllSlaveClientRecordCount reports the machines value set here, not a count of
  // client_master.
  db_.exec("update slave_machines_count_stand_in set machines = 1234");
  ASSERT_TRUE(DBGetAllSlaveClientRecordCount(&dwCount, &dwError)) << dwError;
  EXPECT_EQ(dwCount, 1234u);
  EXPECT_FALSE(DBGetClientRecordCount(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
}

TEST_F(ClientReads, StubsTouchNothing) {
  // With null arguments these exports do nothing: the first returns null, next and close return
  // true, and freeing null returns false.
  EXPECT_EQ(DBGetFirstClientRecord(nullptr, nullptr), nullptr);
  EXPECT_TRUE(DBGetNextClientRecord(nullptr, nullptr, nullptr));
  EXPECT_TRUE(DBCloseClientHandle(nullptr));
  EXPECT_FALSE(DBFreeClientTableRecords(nullptr));
}

}  // namespace
}  // namespace clientdb_test
