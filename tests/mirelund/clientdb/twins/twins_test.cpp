// The roaming-proxy twins: one client's rows, every twin record, moves into
// the main tables, duplicate removal and the typed data items.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clientdb/clientdb.h"
#include "clientdb_fixture.h"

namespace clientdb_test {
namespace {

class Twins : public ClientDbTest {
 protected:
  // Builds a record from the given values, adds it as a twin and returns exactly what was written,
  // so tests can compare it with SameRecord later. dwError starts at 77 so a call that never sets
  // it shows up in the failure message.
  CLIENTTABLEREC AddTwin(ClientValues values) {
    CLIENTTABLEREC rec = MakeClientRecord(values);
    DWORD dwError = 77;
    EXPECT_TRUE(RpDBAddClientTableRecByGUID(&rec, &dwError)) << dwError;
    return rec;
  }
  // Sums the rows for one guid over the three twin tables. A fully written twin has one row in
  // each, so it counts 3. The guid is placed between quotes as is, so tests only pass plain guids.
  long long TwinRows(const std::string& guid) {
    long long n = 0;
    for (const char* table : {"RpClients", "RpClientav", "RpClientos"})
      n += Number(std::string("select count(*) from ") + table + " where guid = '" + guid + "'");
    return n;
  }
  // Same count over the three main tables, client_master, clientav and clientos. 0 means the
  // client never reached them.
  long long MainRows(const std::string& guid) {
    long long n = 0;
    for (const char* table : {"client_master", "clientav", "clientos"})
      n += Number(std::string("select count(*) from ") + table + " where guid = '" + guid + "'");
    return n;
  }
};

// A second add under a taken guid must fail with 10 and leave the first twin whole: still 3 rows,
// with the first record's values.
TEST_F(Twins, AddOfAnExistingTwinFailsWith10AndWritesNothing) {
  const CLIENTTABLEREC first = AddTwin({"t"});
  // Same guid "t" as the first record but a different second value, so any overwrite would show in
  // the read-back.
  CLIENTTABLEREC second = MakeClientRecord({"t", u"OTHER"});
  DWORD dwError = 77;
  EXPECT_FALSE(RpDBAddClientTableRecByGUID(&second, &dwError));
  EXPECT_EQ(dwError, 10u);
  EXPECT_EQ(TwinRows("t"), 3);
  EXPECT_TRUE(SameRecord(first, ReadBack("t", true)));
}

// The update replaces every column of the twin, even with status 8. An unknown guid fails with 7
// and does not turn into an insert.
TEST_F(Twins, UpdateRewritesEveryColumnOfAnExistingTwinOnly) {
  ClientValues values{"t"};
  values.status = 8;
  AddTwin(values);
  values.seed = 4;
  values.computerName = u"REWRITTEN";
  CLIENTTABLEREC rec = MakeClientRecord(values);  // marked deleted: rewritten all the same
  DWORD dwError = 77;
  ASSERT_TRUE(RpDBUpdateClientTableRecByGUID("t", &rec, &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  EXPECT_TRUE(SameRecord(rec, ReadBack("t", true)));

  EXPECT_FALSE(RpDBUpdateClientTableRecByGUID("missing", &rec, &dwError));
  EXPECT_EQ(dwError, 7u);
  // Still one twin row: the failed update of "missing" added none.
  EXPECT_EQ(Number("select count(*) from RpClients"), 1);
}

// The client sits in the main tables with clean-up rows. Writing a twin with status 8 for the same
// guid must leave those rows alone: two scan rows and the association flag "1".
TEST_F(Twins, WritingATwinNeverRunsTheDeletionCleanUp) {
  Insert(MakeClientRecord({"c"}));
  AddCleanUpRows("c");
  ClientValues values{"c"};
  values.status = 8;
  AddTwin(values);
  EXPECT_EQ(ScanRows("c"), 2);
  EXPECT_EQ(AssocFlag("c"), "1");
}

// Deleting a removes its rows from all three twin tables and leaves b's three rows.
TEST_F(Twins, DeleteRemovesOnlyThatClientsRows) {
  AddTwin({"a"});
  AddTwin({"b"});
  DWORD dwError = 77;
  ASSERT_TRUE(RpDBDeleteClientRecord("a", &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(TwinRows("a"), 0);
  EXPECT_EQ(TwinRows("b"), 3);
  EXPECT_TRUE(RpDBDeleteClientRecord("a", &dwError));  // nothing to delete is no failure
}

// With no twins the count is 0, but the list read fails with 11 and clears the out pointer. Once
// two twins exist, both come back in one malloc-style block that the caller frees.
TEST_F(Twins, CountsAndListsTheTwinRecords) {
  DWORD dwCount = 77;
  DWORD dwError = 77;
  ASSERT_TRUE(RpDBGetClientRecordCount(&dwCount, &dwError));
  EXPECT_EQ(dwCount, 0u);
  // A non-null sentinel, so the test sees the failing call reset it to nullptr.
  CLIENTTABLEREC* pRecords = reinterpret_cast<CLIENTTABLEREC*>(1);
  EXPECT_FALSE(RpDBGetClientRecords(&pRecords, &dwCount, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(pRecords, nullptr);

  const CLIENTTABLEREC a = AddTwin({"a"});
  ClientValues values{"b"};
  values.seed = 3;
  const CLIENTTABLEREC b = AddTwin(values);
  ASSERT_TRUE(RpDBGetClientRecordCount(&dwCount, &dwError));
  EXPECT_EQ(dwCount, 2u);
  ASSERT_TRUE(RpDBGetClientRecords(&pRecords, &dwCount, &dwError)) << dwError;
  ASSERT_EQ(dwCount, 2u);
  // The list order is not fixed, so the position of "a" decides which slot holds which record.
  const bool bAFirst = std::strcmp(pRecords[0].AgentInfo.guid, "a") == 0;
  EXPECT_TRUE(SameRecord(a, pRecords[bAFirst ? 0 : 1]));
  EXPECT_TRUE(SameRecord(b, pRecords[bAFirst ? 1 : 0]));
  std::free(pRecords);
}

// Reading an unknown guid fails with code 11, the same not-found code the empty list gives.
TEST_F(Twins, ReadOfAMissingTwinFailsWith11) {
  CLIENTTABLEREC rec;
  DWORD dwError = 77;
  EXPECT_FALSE(RpDBGetClientTableRecByGUID("none", &rec, &dwError));
  EXPECT_EQ(dwError, 11u);
}

// a and c exist only as twins, b exists in both places, and "nowhere" in neither. The move copies
// a and c to the main tables and drops their twins. b's twin stays and its main row keeps
// "PC-0001". The unknown guid is skipped without error.
TEST_F(Twins, MoveTakesTheListedClientsIntoTheMainTables) {
  ClientValues a{"a"};
  a.osVersion = u"OS A";
  ClientValues b{"b"};
  b.osVersion = u"OS B";
  ClientValues c{"c"};
  c.osVersion = u"OS C";
  const CLIENTTABLEREC twinA = AddTwin(a);
  // b reaches the main tables before its twin is written with the other computer name. The check
  // at the end then shows which copy survived.
  Insert(MakeClientRecord(b));
  b.computerName = u"TWIN OF B";
  AddTwin(b);
  const CLIENTTABLEREC twinC = AddTwin(c);
  std::vector<std::string> guids = {"a", "b", "c", "nowhere"};
  DWORD dwError = 77;
  ASSERT_TRUE(RpDBMoveClientTableRecByGUIDs(&guids, &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);

  EXPECT_TRUE(SameRecord(twinA, ReadBack("a")));
  EXPECT_TRUE(SameRecord(twinC, ReadBack("c")));
  EXPECT_EQ(TwinRows("a") + TwinRows("c"), 0);
  EXPECT_EQ(TwinRows("b"), 3);  // already in the main tables: its twin stays
  EXPECT_EQ(Value("select computer_name from client_master where guid = 'b'"), "PC-0001");
  EXPECT_EQ(MainRows("nowhere"), 0);
  // Three distinct client ids: each of a, b and c ends up with its own id.
  EXPECT_EQ(Number("select count(distinct client_id) from client_master"), 3);
  // Every listed client with a clientos row is counted, b included.
  EXPECT_EQ(Value("select group_concat(OsVersion order by OsVersion) from orvStatOsInfo"),
            "OS A,OS B,OS C");
}

// With one pooled connection the move still records the OS version. It does not wait for a second
// connection.
TEST_F(Twins, MoveRecordsTheVersionsWithAPoolOfOne) {
  LimitPool(1);
  AddTwin({"a"});
  std::vector<std::string> guids = {"a"};
  DWORD dwError = 77;
  ASSERT_TRUE(RpDBMoveClientTableRecByGUIDs(&guids, &dwError)) << dwError;
  EXPECT_EQ(Number("select count(*) from orvStatOsInfo"), 1);
}

// The extra clientav column breaks the copy of twin rows into the main tables. The move then fails
// with 6, and neither client keeps any main row. a's three twin rows are still there.
TEST_F(Twins, FailedMoveRollsEveryClientBack) {
  AddTwin({"a"});
  AddTwin({"b"});
  db_.exec(
      "alter table clientav add column extra int not null default 0");  // select * no longer fits
  std::vector<std::string> guids = {"a", "b"};
  DWORD dwError = 77;
  EXPECT_FALSE(RpDBMoveClientTableRecByGUIDs(&guids, &dwError));
  EXPECT_EQ(dwError, 6u);
  EXPECT_EQ(MainRows("a") + MainRows("b"), 0);
  EXPECT_EQ(TwinRows("a"), 3);
}

// Runs first on empty twin tables, where it succeeds with 0. Then "dup" gets bare main rows while
// "own" does not. Only the twin of "dup" is removed.
TEST_F(Twins, RemoveDuplicatesDeletesTwinsOfClientsInTheMainTables) {
  DWORD dwError = 77;
  ASSERT_TRUE(RpDBRemoveDuplicateClients(&dwError));  // empty twins
  EXPECT_EQ(dwError, 0u);
  AddTwin({"dup"});
  AddTwin({"own"});
  db_.exec("insert into client_master (guid) values ('dup')");
  db_.exec("insert into clientav (guid) values ('dup')");
  db_.exec("insert into clientos (guid) values ('dup')");
  ASSERT_TRUE(RpDBRemoveDuplicateClients(&dwError)) << dwError;
  EXPECT_EQ(TwinRows("dup"), 0);
  EXPECT_EQ(TwinRows("own"), 3);
}

// --- Data items --------------------------------------------------------------

class TwinData : public ClientDbTest {
 protected:
  // Set and Get fix the client name to "client". Tests pass only the item id, type, buffer and
  // length.
  bool Set(DWORD dwId, DWORD dwType, const void* pData, DWORD dwLength, DWORD* pdwError) {
    return DBRPSetClientData("client", dwId, dwType, pData, dwLength, pdwError);
  }
  bool Get(DWORD dwId, DWORD dwType, void* pBuffer, DWORD dwLength, DWORD* pdwError) {
    return DBRPGetClientData("client", dwId, dwType, pBuffer, dwLength, pdwError);
  }
};

// Types 1 (four-byte integer), 2 (text) and 3 (bytes) each keep the later write in one row, so
// there are 3 rows in all. Type 4 is accepted and stores nothing.
TEST_F(TwinData, EachTypeWrittenTwiceKeepsTheSecondValue) {
  DWORD dwError = 77;
  const int32_t nFirst = 11, nSecond = -7;
  ASSERT_TRUE(Set(1, 1, &nFirst, 4, &dwError));
  ASSERT_TRUE(Set(1, 1, &nSecond, 4, &dwError));
  // The length 6 counts the terminator of "first"; "second" likewise takes 7.
  ASSERT_TRUE(Set(1, 2, "first", 6, &dwError));
  ASSERT_TRUE(Set(1, 2, "second", 7, &dwError));
  const unsigned char bytesFirst[] = {1, 0, 2};
  const unsigned char bytesSecond[] = {9, 0, 8, 0};
  ASSERT_TRUE(Set(1, 3, bytesFirst, 3, &dwError));
  ASSERT_TRUE(Set(1, 3, bytesSecond, 4, &dwError));
  ASSERT_TRUE(Set(1, 4, "x", 1, &dwError));  // no such type: nothing stored
  ASSERT_TRUE(Set(1, 4, "y", 1, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Number("select count(*) from RpClientData"), 3);

  int32_t nValue = 0;
  ASSERT_TRUE(Get(1, 1, &nValue, 4, &dwError));
  EXPECT_EQ(nValue, -7);
  char szText[16] = {};
  ASSERT_TRUE(Get(1, 2, szText, sizeof(szText), &dwError));
  EXPECT_STREQ(szText, "second");
  unsigned char bytes[8] = {};
  ASSERT_TRUE(Get(1, 3, bytes, sizeof(bytes), &dwError));
  EXPECT_EQ(0, std::memcmp(bytes, bytesSecond, 4));
  // A row of a type no export writes is found, and moves no data.
  db_.exec("insert into RpClientData values ('client', 1, 4, 'zzz')");
  // Pre-filled so the test can show that the type 4 read moves no bytes.
  char szUntouched[4] = "abc";
  ASSERT_TRUE(Get(1, 4, szUntouched, sizeof(szUntouched), &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_STREQ(szUntouched, "abc");
}

// Every read stops at the given length. The integer fills 2 bytes, and byte 2 stays 0xEE. The text
// is cut to 3 characters plus a terminator in a 4-byte buffer. Bytes that do not fit fail with 1
// and write nothing.
TEST_F(TwinData, ReadsNeverPassTheBuffer) {
  DWORD dwError = 77;
  const int32_t nValue = 0x11223344;
  ASSERT_TRUE(Set(2, 1, &nValue, 4, &dwError));
  ASSERT_TRUE(Set(2, 2, "abcdefgh", 9, &dwError));
  const unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(Set(2, 3, bytes, sizeof(bytes), &dwError));

  unsigned char buffer[8];
  std::memset(buffer, 0xEE, sizeof(buffer));
  ASSERT_TRUE(Get(2, 1, buffer, 2, &dwError));  // the integer's first bytes
  EXPECT_EQ(buffer[0], 0x44);
  EXPECT_EQ(buffer[1], 0x33);
  EXPECT_EQ(buffer[2], 0xEE);

  std::memset(buffer, 0xEE, sizeof(buffer));
  ASSERT_TRUE(Get(2, 2, buffer, 4, &dwError));  // cut and terminated
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "abc");
  EXPECT_EQ(buffer[4], 0xEE);

  std::memset(buffer, 0xEE, sizeof(buffer));
  EXPECT_FALSE(Get(2, 3, buffer, 5, &dwError));  // six bytes do not fit five
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(buffer[0], 0xEE);
}

// A 2-byte integer is refused with 1 and stores no row. The text write copies only 3 of the 6
// unterminated characters, so "abc" is stored and the count is 1.
TEST_F(TwinData, WritesReadNoFurtherThanTheirLength) {
  DWORD dwError = 77;
  const int16_t nShort = 5;
  EXPECT_FALSE(Set(3, 1, &nShort, 2, &dwError));  // an integer is four bytes
  EXPECT_EQ(dwError, 1u);
  const char szLong[] = {'a', 'b', 'c', 'd', 'e', 'f'};  // no terminator
  ASSERT_TRUE(Set(3, 2, szLong, 3, &dwError));
  EXPECT_EQ(Value("select Data from RpClientData where DataType = 2"), "abc");
  EXPECT_EQ(Number("select count(*) from RpClientData"), 1);
}

// Code 11 comes both from an empty table and from a table that holds only another type for the
// same id.
TEST_F(TwinData, MissingItemsAndAnEmptyTableGive11) {
  DWORD dwError = 77;
  char buffer[8];
  EXPECT_FALSE(Get(1, 1, buffer, 4, &dwError));  // empty table
  EXPECT_EQ(dwError, 11u);
  ASSERT_TRUE(Set(1, 2, "x", 2, &dwError));
  EXPECT_FALSE(Get(1, 1, buffer, 4, &dwError));
  EXPECT_EQ(dwError, 11u);
}

// The trigger refuses every insert. The text rewrite then fails with 9 and the earlier "old" row
// survives. The refused bytes write reports 1 instead.
TEST_F(TwinData, AFailedWriteKeepsTheOldValue) {
  DWORD dwError = 77;
  ASSERT_TRUE(Set(4, 2, "old", 4, &dwError));
  db_.exec(
      "create trigger refuse_items before insert on RpClientData for each row "
      "signal sqlstate '45000' set message_text = 'refused'");
  EXPECT_FALSE(Set(4, 2, "new", 4, &dwError));
  EXPECT_EQ(dwError, 9u);
  const unsigned char bytes[2] = {1, 2};
  EXPECT_FALSE(Set(5, 3, bytes, 2, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(Value("select Data from RpClientData where DataId = 4"), "old");
}

}  // namespace
}  // namespace clientdb_test
