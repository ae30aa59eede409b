// Status bits, clients marked deleted by list, and offline tasks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clientdb/clientdb.h"
#include "clientdb_fixture.h"

namespace clientdb_test {
namespace {

class StatusBits : public ClientDbTest {
 protected:
  void InsertClient(const std::string& guid, DWORD status, const std::u16string& version = u"OS") {
    ClientValues values{guid};
    values.status = status;
    values.osVersion = version;
    Insert(MakeClientRecord(values));
  }
  std::string Of(const std::string& column, const std::string& guid) {
    return Value("select " + column + " from client_master where guid = '" + guid + "'");
  }
};

// One case of the bit update: the bit, the set flag, and the expected decimal status text of
// clients a and b afterwards.
struct BitCase {
  DWORD bit;
  BYTE set;
  const char* a;  // status of a (was 9) and b (was 44) afterwards; c (was 8) never changes
  const char* b;
};

TEST_F(StatusBits, ABitChangesAloneOnTheListedClients) {
  // Worked numbers: a is 9 (binary 1001) and b is 44 (binary 101100). Clearing 8 gives 1 and 36,
  // and setting 16 gives 25 and 60. Setting the top bit adds 2147483648, giving 2147483657 and
  // 2147483692. Client c is not listed and keeps 8 in every case.
  const BitCase cases[] = {
      {8, 0, "1", "36"},
      {16, 1, "25", "60"},
      {8, 7, "1", "36"},  // anything but 1 clears
      {0x80000000u, 1, "2147483657", "2147483692"},
  };
  for (const BitCase& c : cases) {
    SCOPED_TRACE(c.bit);
    // The rows are recreated for each case, so every case starts from 9, 44 and 8 instead of from
    // the previous result.
    db_.exec("delete from client_master");
    db_.exec(
        "insert into client_master (guid, client_status) values ('a', 9), ('b', 44), "
        "('c', 8)");
    std::vector<std::string> guids = {"a", "b"};
    DWORD dwError = 77;
    ASSERT_TRUE(DBUpdateClientStatusBit(&guids, c.bit, c.set, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Of("client_status", "a"), c.a);
    EXPECT_EQ(Of("client_status", "b"), c.b);
    EXPECT_EQ(Of("client_status", "c"), "8");
  }
}

TEST_F(StatusBits, TopBitClearsAlone) {
  // 2147483657 is 0x80000009, above the signed 32-bit range. Clearing the top bit must leave
  // exactly 9, with the low bits untouched.
  db_.exec("insert into client_master (guid, client_status) values ('a', 2147483657)");
  std::vector<std::string> guids = {"a"};
  DWORD dwError = 77;
  ASSERT_TRUE(DBUpdateClientStatusBit(&guids, 0x80000000u, 0, &dwError)) << dwError;
  EXPECT_EQ(Of("client_status", "a"), "9");
}

// An empty guid list fails with error 1 and changes no client.
TEST_F(StatusBits, EmptyListFailsWith1AndRunsNothing) {
  db_.exec("insert into client_master (guid, client_status) values ('a', 9)");
  std::vector<std::string> guids;
  DWORD dwError = 77;
  EXPECT_FALSE(DBUpdateClientStatusBit(&guids, 8, 0, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(Of("client_status", "a"), "9");
}

// Marking adds bit 8 to the status: 5 becomes 13 and 2 becomes 10, while c (1) is not listed. The
// OS versions of a and b are recorded in the statistics table, their scan rows are removed, and
// their association flag is cleared. Client c keeps its two scan rows and its flag 1.
TEST_F(StatusBits, DeleteByListMarksCountsAndCleansUpEveryClient) {
  InsertClient("a", 1 | 4, u"Linux");
  InsertClient("b", 2, u"macOS");
  InsertClient("c", 1, u"Solaris");
  AddCleanUpRows("a");
  AddCleanUpRows("b");
  AddCleanUpRows("c");
  std::vector<std::string> guids = {"a", "b"};
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteClientRecordsByGUIDs(&guids, &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Of("client_status", "a"), "13");  // the bit is added
  EXPECT_EQ(Of("client_status", "b"), "10");
  EXPECT_EQ(Of("client_status", "c"), "1");
  EXPECT_EQ(Value("select group_concat(OsVersion order by OsVersion) from orvStatOsInfo"),
            "Linux,macOS");
  EXPECT_EQ(ScanRows("a") + ScanRows("b"), 0);
  EXPECT_EQ(ScanRows("c"), 2);
  EXPECT_EQ(AssocFlag("a") + AssocFlag("b") + AssocFlag("c"), "001");

  // Again on clients marked already: every step runs once more.
  db_.exec("update orvStatOsInfo set IsUpdating = 1");
  db_.exec(
      "insert into pm_patch_scan_fact (client_id, patch_id) select client_id, 1 from "
      "client_master where guid = 'a'");
  db_.exec("update um_master set is_assoc_client = 1");
  ASSERT_TRUE(DBDeleteClientRecordsByGUIDs(&guids, &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Number("select count(*) from orvStatOsInfo where IsUpdating = 0"), 2);
  EXPECT_EQ(ScanRows("a"), 0);
  EXPECT_EQ(AssocFlag("a"), "0");
}

TEST_F(StatusBits, DeleteByListWithAPoolOfOne) {
  // With LimitPool(1) the delete must still complete and record the client's version.
  LimitPool(1);
  InsertClient("a", 1, u"Linux");
  std::vector<std::string> guids = {"a"};
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteClientRecordsByGUIDs(&guids, &dwError)) << dwError;
  EXPECT_EQ(Number("select count(*) from orvStatOsInfo"), 1);
}

// An empty list fails with error 8 here, not with error 1 as the status-bit update does.
TEST_F(StatusBits, DeleteByAnEmptyListFailsWith8) {
  std::vector<std::string> guids;
  DWORD dwError = 77;
  EXPECT_FALSE(DBDeleteClientRecordsByGUIDs(&guids, &dwError));
  EXPECT_EQ(dwError, 8u);
}

TEST_F(StatusBits, MarkDeleteAppendsTheClientAndSetsItsTask) {
  ClientValues values{"m"};
  // The non-ASCII computer name checks that the wide text reaches the appended entry unchanged.
  values.computerName = u"R\u00e9ception";
  Insert(MakeClientRecord(values));
  // offline_task starts at 1, so the expected 1 + 65536 shows that bit 65536 is ORed in and the
  // existing bit is kept.
  db_.exec("update client_master set offline_task = 1");
  std::vector<CLIENTAGENTINFO> clients(1);
  // The entry is zeroed first, so the copied guid is terminated and its other fields hold defined
  // values.
  std::memset(&clients[0], 0, sizeof(CLIENTAGENTINFO));
  std::strcpy(clients[0].guid, "earlier");
  std::string guid = "m";
  DWORD dwError = 77;
  // The found client is appended after the existing "earlier" entry rather than replacing the
  // vector's contents.
  ASSERT_TRUE(DBMarkDeleteClientPendingTask(&guid, &clients, &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_STREQ(clients[0].guid, "earlier");
  EXPECT_STREQ(clients[1].guid, "m");
  EXPECT_EQ(clientrec_test::WideText(clients[1].computer_name, 260), u"R\u00e9ception");
  EXPECT_EQ(DWORD{clients[1].client_status}, 0u);
  EXPECT_EQ(Of("offline_task", "m"), std::to_string(1 + 65536));

  // A guid with no row still succeeds, but appends nothing.
  std::string unknown = "unknown";
  ASSERT_TRUE(DBMarkDeleteClientPendingTask(&unknown, &clients, &dwError));
  EXPECT_EQ(clients.size(), 2u);
}

TEST_F(StatusBits, OfflineTasksAbove32BitsAndTheirCounterTasks) {
  // The task sets bit 40 and bit 0, and the counter task is bit 41. Both lie above 32 bits, so the
  // column must hold a 64-bit value.
  const unsigned long long kTask = (1ull << 40) | 1;
  const unsigned long long kCounter = 1ull << 41;
  db_.exec("insert into client_master (guid, offline_task, boot_scan_mode) values ('o', " +
           std::to_string(kCounter | 4) + ", 0), ('other', 0, 0)");
  BYTE bBootScanMode = 2;
  DWORD dwError = 77;
  // The row starts at kCounter | 4. Setting kTask clears the counter bit and keeps bit 4, giving
  // kTask | 4. With 1 in the sixth argument, boot_scan_mode is written as 2. The row "other" is
  // untouched.
  ASSERT_TRUE(DBSetClientOfflineTaskBit("o", kTask, &dwError, 0, kCounter, 1, &bBootScanMode));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Of("offline_task", "o"), std::to_string(kTask | 4));
  EXPECT_EQ(Of("boot_scan_mode", "o"), "2");
  EXPECT_EQ(Of("offline_task", "other"), "0");

  bBootScanMode = 5;
  // With 2 in the sixth argument, boot_scan_mode keeps 2 instead of taking 5, while bit 8 is still
  // set, giving kTask | 4 | 8.
  ASSERT_TRUE(DBSetClientOfflineTaskBit("o", 8, &dwError, 0, 0, 2, &bBootScanMode));  // no extra
  EXPECT_EQ(Of("boot_scan_mode", "o"), "2");
  // A fourth argument of 1 clears kTask, including bit 0, from kTask | 4 | 8, which leaves 4 | 8 =
  // 12.
  ASSERT_TRUE(DBSetClientOfflineTaskBit("o", kTask, &dwError, 1, 0, 0, nullptr));
  EXPECT_EQ(Of("offline_task", "o"), "12");
  // A client without a row changes nothing and is no failure.
  EXPECT_TRUE(DBSetClientOfflineTaskBit("none", 1, &dwError, 0, 0, 0, nullptr));
  EXPECT_EQ(dwError, 0u);
}

}  // namespace
}  // namespace clientdb_test
