// A client stored whole or in parts through the client exports, read back
// through the row readers; the deleted guard; deletion and its clean-up.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "clientdb/clientdb.h"
#include "clientdb_fixture.h"

namespace clientdb_test {
namespace {

// Adds nothing to ClientDbTest; the helpers below are free functions shared by the round-trip
// tests.
class ClientRecords : public ClientDbTest {};

// Every date of the record zero.
void ClearDates(CLIENTTABLEREC& rec) {
  // Every RECORD_DATE in the three parts is listed, so the "zero dates" trip checks that all-zero
  // dates survive both write paths.
  RECORD_DATE* dates[] = {&rec.AgentInfo.connection_time,
                          &rec.AgentInfo.info_time,
                          &rec.OSInfo.SystemDate,
                          &rec.AVInfo.InstallationDate,
                          &rec.AVInfo.VdbDate,
                          &rec.AVInfo.LastScanDate,
                          &rec.AVInfo.LastTuneUpDate,
                          &rec.AVInfo.LastVulnerabilityScanDate};
  for (RECORD_DATE* pDate : dates) std::memset(pDate, 0, sizeof(*pDate));
}

// The records of the round trips: what each is written with, and what it
// reads back as.
struct RoundTrip {
  // One round trip: values shapes the record before it is built, and adjust changes fields of the
  // built record that ClientValues does not set.
  const char* name;
  std::function<void(ClientValues&)> values;
  std::function<void(CLIENTTABLEREC&)> adjust;  // applied to the written record
  // OsID comes back derived from the other OS fields. It is 100 for the default values, and 1014
  // for platform 2 with version 10 and 14.
  WORD expectedOsId;
};

std::vector<RoundTrip> RoundTrips() {
  return {
      {"windows", [](ClientValues&) {}, [](CLIENTTABLEREC&) {}, 100},
      // Values above the signed range of their fields' widths.
      {"wide values",
       [](ClientValues& v) {
         v.groupId = 40000;
         v.ipAddress = 0xC801A8C0;  // 192.168.1.200
         v.ipFromClient = 0xFFFFFFFE;
       },
       [](CLIENTTABLEREC& rec) {
         // Each value sets the top bit of its field or fills it; offline_task -2 checks that a
         // negative value survives.
         rec.AgentInfo.client_status = 0x80000001u;
         rec.AVInfo.ModuleStatus = 0xFFFFFFFFu;
         rec.AVInfo.InstallationStatus = 65535;
         rec.OSInfo.Locale = 0x80000409u;
         rec.AgentInfo.policy_status = 255;
         rec.AgentInfo.client_inst_netwk = 200;
         rec.AgentInfo.offline_task = -2;
       },
       100},
      {"mac",
       [](ClientValues& v) {
         v.osPlatform = 2;
         v.osMajor = 10;
         v.osMinor = 14;
       },
       [](CLIENTTABLEREC&) {}, 1014},
      {"zero dates", [](ClientValues&) {}, ClearDates, 100},
  };
}

// values runs before MakeClientRecord and adjust after it, so adjust wins for any field both
// touch.
CLIENTTABLEREC RecordFor(const RoundTrip& trip, const std::string& guid) {
  ClientValues values{guid};
  trip.values(values);
  CLIENTTABLEREC rec = MakeClientRecord(values);
  trip.adjust(rec);
  return rec;
}

TEST_F(ClientRecords, InsertedRecordReadsBackByteForByte) {
  for (const RoundTrip& trip : RoundTrips()) {
    SCOPED_TRACE(trip.name);
    // Each trip gets its own GUID, so the four records share one table without a duplicate insert.
    const std::string guid = std::string("guid-") + trip.name;
    CLIENTTABLEREC rec = RecordFor(trip, guid);
    Insert(rec);
    CLIENTTABLEREC expected = rec;
    expected.OSInfo.OsID = trip.expectedOsId;
    EXPECT_TRUE(SameRecord(expected, ReadBack(guid)));
  }
}

TEST_F(ClientRecords, TwinRecordReadsBackByteForByte) {
  for (const RoundTrip& trip : RoundTrips()) {
    SCOPED_TRACE(trip.name);
    const std::string guid = std::string("guid-") + trip.name;
    CLIENTTABLEREC rec = RecordFor(trip, guid);
    DWORD dwError = 77;
    // The record goes through the twin tables and is checked twice: once through ReadBack's twin
    // path and once through RpDBGetClientTableRecByGUID.
    ASSERT_TRUE(RpDBAddClientTableRecByGUID(&rec, &dwError)) << dwError;
    CLIENTTABLEREC expected = rec;
    expected.OSInfo.OsID = trip.expectedOsId;
    EXPECT_TRUE(SameRecord(expected, ReadBack(guid, true)));
    CLIENTTABLEREC viaExport;
    std::memset(&viaExport, 0, sizeof(viaExport));
    ASSERT_TRUE(RpDBGetClientTableRecByGUID(guid.c_str(), &viaExport, &dwError)) << dwError;
    EXPECT_TRUE(SameRecord(expected, viaExport));
  }
}

TEST_F(ClientRecords, UnsignedValuesAreStoredAsTheirValues) {
  ClientValues values{"wide"};
  values.groupId = 40000;
  values.ipAddress = 0xC801A8C0;  // 192.168.1.200
  Insert(MakeClientRecord(values));
  // 40000 is above the signed 16-bit range, and 0xC801A8C0 = 3355551936 is above INT32_MAX. Both
  // are stored as positive numbers, so both IN and = find the row.
  EXPECT_EQ(Value("select GroupId from client_master"), "40000");
  EXPECT_EQ(Value("select ip_address from client_master"), "3355551936");
  EXPECT_EQ(Number("select count(*) from client_master where GroupId IN (40000)"), 1);
  EXPECT_EQ(Number("select count(*) from client_master where ip_address = 3355551936"), 1);
}

struct StoredAddressCase {
  DWORD status;
  bool allZero;
  const char* expected;
};

TEST_F(ClientRecords, StoresTheAddressTextOfTheAddressRule) {
  const StoredAddressCase cases[] = {
      {32, false, "192.168.1.12"},  // roaming only: the proxy's address
      {33, false, "192.168.1.11"},  // online and roaming: the client's own
      {0, false, "192.168.1.11"},
      {0, true, "0.0.0.0"},
  };
  // The counter gives each case its own GUID: addr-0, addr-1, and so on.
  int n = 0;
  for (const StoredAddressCase& c : cases) {
    const std::string guid = "addr-" + std::to_string(n++);
    ClientValues values{guid};
    values.status = c.status;
    // All three address sources are zero, so the address text falls back to 0.0.0.0.
    if (c.allZero) values.ipAddress = values.ipFromClient = values.ipFromProxy = 0;
    Insert(MakeClientRecord(values));
    EXPECT_EQ(Value("select str_ip_address from client_master where guid = '" + guid + "'"),
              c.expected)
        << c.status;
  }
}

TEST_F(ClientRecords, DuplicateInsertFailsWith10AfterRemovingTheTwinRows) {
  CLIENTTABLEREC rec = MakeClientRecord({"dup"});
  DWORD dwError = 77;
  ASSERT_TRUE(RpDBAddClientTableRecByGUID(&rec, &dwError)) << dwError;
  Insert(rec);  // the first insert takes the twin rows away
  EXPECT_EQ(Number("select count(*) from RpClients"), 0);
  // The twin rows are added again so that the failing insert below has twin rows to remove.
  ASSERT_TRUE(RpDBAddClientTableRecByGUID(&rec, &dwError)) << dwError;

  CLIENTTABLEREC second = MakeClientRecord({"dup", u"OTHER"});
  // A second insert under an existing GUID fails with 10, yet it still removes the twin rows. The
  // first record stays as it was, so the OTHER name is not written.
  EXPECT_FALSE(DBInsertClientRecord(&second, &dwError));
  EXPECT_EQ(dwError, 10u);
  EXPECT_EQ(Number("select count(*) from RpClients") + Number("select count(*) from RpClientos") +
                Number("select count(*) from RpClientav"),
            0);
  EXPECT_TRUE(SameRecord(rec, ReadBack("dup")));
}

TEST_F(ClientRecords, FailingThirdWriterLeavesNoRow) {
  // Without the Browser column the clientos write fails. The insert reports 6 and leaves no row in
  // any of the three tables, including those written before it.
  db_.exec("alter table clientos drop column Browser");
  CLIENTTABLEREC rec = MakeClientRecord({"half"});
  DWORD dwError = 77;
  EXPECT_FALSE(DBInsertClientRecord(&rec, &dwError));
  EXPECT_EQ(dwError, 6u);
  for (const char* table : {"client_master", "clientav", "clientos"})
    EXPECT_EQ(Number(std::string("select count(*) from ") + table), 0) << table;
}

TEST_F(ClientRecords, UpdateRewritesAllPartsOfAnExistingClient) {
  Insert(MakeClientRecord({"upd"}));
  ClientValues changed{"upd", u"RENAMED"};
  changed.seed = 9;
  changed.groupId = 7;
  CLIENTTABLEREC rec = MakeClientRecord(changed);
  DWORD dwError = 77;
  ASSERT_TRUE(DBUpdateClientRecord("upd", &rec, 0, &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  EXPECT_TRUE(SameRecord(rec, ReadBack("upd")));
}

TEST_F(ClientRecords, UpdateOfAMissingClientFailsWith7) {
  CLIENTTABLEREC rec = MakeClientRecord({"missing"});
  DWORD dwError = 77;
  // An update of an unknown GUID fails with 7 and creates no row.
  EXPECT_FALSE(DBUpdateClientRecord("missing", &rec, 0, &dwError));
  EXPECT_EQ(dwError, 7u);
  EXPECT_EQ(Number("select count(*) from client_master"), 0);
}

TEST_F(ClientRecords, UpdateStopsAtAFailingPartAndKeepsTheEarlierOnes) {
  Insert(MakeClientRecord({"part"}));
  // The client_master part is rewritten before the clientos part fails. The RENAMED name stays,
  // and the code is 7, the same as for a missing client.
  db_.exec("alter table clientos drop column Browser");
  CLIENTTABLEREC rec = MakeClientRecord({"part", u"RENAMED"});
  DWORD dwError = 77;
  EXPECT_FALSE(DBUpdateClientRecord("part", &rec, 0, &dwError));
  EXPECT_EQ(dwError, 7u);
  EXPECT_EQ(Value("select computer_name from client_master"), "RENAMED");
}

TEST_F(ClientRecords, PartWritersUpdateWithoutAnExistenceCheck) {
  CLIENTTABLEREC rec = MakeClientRecord({"nobody"});
  DWORD dwError = 77;
  // The part writers return true with 0 for a GUID that has no rows, and create none.
  EXPECT_TRUE(DBSetAVInfo("nobody", &rec.AVInfo, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_TRUE(DBSetOSInfo("nobody", &rec.OSInfo, &dwError));
  EXPECT_TRUE(DBSetClientInfo("nobody", &rec.AgentInfo, &dwError));
  EXPECT_EQ(Number("select count(*) from clientav") + Number("select count(*) from clientos") +
                Number("select count(*) from client_master"),
            0);

  Insert(MakeClientRecord({"someone"}));
  ClientValues changed{"someone"};
  changed.seed = 5;
  CLIENTTABLEREC next = MakeClientRecord(changed);
  ASSERT_TRUE(DBSetAVInfo("someone", &next.AVInfo, &dwError));
  ASSERT_TRUE(DBSetOSInfo("someone", &next.OSInfo, &dwError));
  // Overwrite flag 0 is enough here, because the stored status is not 8.
  ASSERT_TRUE(DBSetClientInfoEx("someone", &next.AgentInfo, 0, &dwError));
  EXPECT_TRUE(SameRecord(next, ReadBack("someone")));
}

struct GuardCase {
  DWORD existing;
  DWORD written;
  // Passed to DBSetClientInfoEx as its overwrite argument.
  BYTE overwrite;
  // Whether the stored computer name becomes REWRITTEN.
  bool rewritten;
  // Whether the scan rows and the association flag set by AddCleanUpRows are cleared.
  bool cleanedUp;
};

// Marking a client deleted (status exactly 8) without the overwrite flag
// leaves a row that is marked already; bit 8 always runs the clean-up.
TEST_F(ClientRecords, DeletedGuardAndCleanUp) {
  // Stored 8 written as 8 is skipped without overwrite but rewritten with it. A new 8 on a
  // status-1 client and a 9 over an 8 are both rewritten. Writing 1 over 8 is rewritten without
  // clean-up, so two scan rows and flag "1" remain.
  const GuardCase cases[] = {
      {8, 8, 0, false, true}, {8, 8, 1, true, true},
      {1, 8, 0, true, true},  {8, 9, 0, true, true},  // online and deleted: no guard
      {8, 1, 0, true, false},
  };
  int n = 0;
  for (const GuardCase& c : cases) {
    const std::string guid = "guard-" + std::to_string(n++);
    SCOPED_TRACE(guid);
    ClientValues values{guid};
    values.status = c.existing;
    Insert(MakeClientRecord(values));
    AddCleanUpRows(guid);
    values.status = c.written;
    values.computerName = u"REWRITTEN";
    CLIENTTABLEREC rec = MakeClientRecord(values);
    DWORD dwError = 77;
    // The call returns true with 0 even when the guard skips the rewrite.
    ASSERT_TRUE(DBSetClientInfoEx(guid.c_str(), &rec.AgentInfo, c.overwrite, &dwError));
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Value("select computer_name from client_master where guid = '" + guid + "'"),
              c.rewritten ? "REWRITTEN" : "PC-0001");
    EXPECT_EQ(ScanRows(guid), c.cleanedUp ? 0 : 2);
    EXPECT_EQ(AssocFlag(guid), c.cleanedUp ? "0" : "1");
  }
}

TEST_F(ClientRecords, DeleteMarksCountsAndCleansUp) {
  ClientValues values{"del"};
  // 1 | 4 | 32 = 37 becomes exactly 8. The OS version's statistics row gets IsUpdating 0, and the
  // clientos row stays.
  values.status = 1 | 4 | 32;
  values.osVersion = u"Windows Server 2019";
  Insert(MakeClientRecord(values));
  AddCleanUpRows("del");
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteClientRecord("del", &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Value("select client_status from client_master"), "8");
  EXPECT_EQ(Value("select IsUpdating from orvStatOsInfo where OsVersion = 'Windows Server 2019'"),
            "0");
  EXPECT_EQ(ScanRows("del"), 0);
  EXPECT_EQ(AssocFlag("del"), "0");
  EXPECT_EQ(Number("select count(*) from clientos"), 1);  // the rows stay
}

TEST_F(ClientRecords, DeleteWithoutOsRowMarksAndCleansUpOnly) {
  Insert(MakeClientRecord({"noos"}));
  // With the clientos row gone, no statistics row is written, but the status mark and the clean-up
  // still happen.
  db_.exec("delete from clientos");
  AddCleanUpRows("noos");
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteClientRecord("noos", &dwError)) << dwError;
  EXPECT_EQ(Value("select client_status from client_master"), "8");
  EXPECT_EQ(Number("select count(*) from orvStatOsInfo"), 0);
  EXPECT_EQ(ScanRows("noos"), 0);
}

TEST_F(ClientRecords, DeleteRecordsTheVersionWithAPoolOfOne) {
  // With the pool limited to one connection, the delete must still complete and record the OS
  // version.
  LimitPool(1);
  ClientValues values{"single"};
  values.osVersion = u"macOS 14";
  Insert(MakeClientRecord(values));
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteClientRecord("single", &dwError)) << dwError;
  EXPECT_EQ(Number("select count(*) from orvStatOsInfo where OsVersion = 'macOS 14'"), 1);
}

TEST_F(ClientRecords, DeleteAllEmptiesTheClientTablesAndSparesTheTwins) {
  Insert(MakeClientRecord({"a"}));
  Insert(MakeClientRecord({"b"}));
  CLIENTTABLEREC twin = MakeClientRecord({"twin"});
  DWORD dwError = 77;
  ASSERT_TRUE(RpDBAddClientTableRecByGUID(&twin, &dwError));
  // Only the three main tables are emptied; each twin table keeps its one row for "twin".
  ASSERT_TRUE(DBDeleteAllClientRecords(&dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  for (const char* table : {"client_master", "clientav", "clientos"})
    EXPECT_EQ(Number(std::string("select count(*) from ") + table), 0) << table;
  for (const char* table : {"RpClients", "RpClientav", "RpClientos"})
    EXPECT_EQ(Number(std::string("select count(*) from ") + table), 1) << table;
}

}  // namespace
}  // namespace clientdb_test
