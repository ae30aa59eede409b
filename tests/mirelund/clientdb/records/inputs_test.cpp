// Every export's answer to null inputs, and guids with an apostrophe,
// which must reach SQL as data and touch nothing but their own rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clientdb/clientdb.h"
#include "clientdb_fixture.h"

namespace clientdb_test {
namespace {

// Adds nothing to ClientDbTest; every TEST_F in this group runs on that fixture's setup unchanged.
class Inputs : public ClientDbTest {};

// One row of the null-input table. name is streamed into each failed expectation, and call takes
// the pdwError pointer so that one call can be tried with a real DWORD and again with nullptr.
struct NullCase {
  const char* name;
  std::function<bool(DWORD*)> call;
};

// Each call misses one input; each is made with and without pdwError.
TEST_F(Inputs, NullInputsGiveFalseWith1) {
  // Valid values for every argument that is not under test, so each case fails only through the
  // one input its name gives; rec supplies the AgentInfo, AVInfo and OSInfo parts.
  CLIENTTABLEREC rec = MakeClientRecord({"g"});
  std::vector<std::string> guids = {"g"};
  // Besides null, an empty list is expected to be refused too: RpDBMoveClientTableRecByGUIDs given
  // &empty must also fail with 1.
  std::vector<std::string> empty;
  std::vector<CLIENTAGENTINFO> clients;
  std::string guid = "g";
  DWORD dwCount = 0;
  char buffer[8];
  // Stays null; the "count" case passes its address, so the only missing input there is the count
  // pointer.
  CLIENTTABLEREC* pRecords = nullptr;
  // The id cases pass 0 and are expected to fail with 1, just as null pointers do.
  // DBSetClientOfflineTaskBit takes pdwError as its third argument, not its last.
  const NullCase cases[] = {
      {"DBInsertClientRecord", [&](DWORD* e) { return DBInsertClientRecord(nullptr, e); }},
      {"DBUpdateClientRecord guid",
       [&](DWORD* e) { return DBUpdateClientRecord(nullptr, &rec, 0, e); }},
      {"DBUpdateClientRecord record",
       [&](DWORD* e) { return DBUpdateClientRecord("g", nullptr, 0, e); }},
      {"DBSetClientInfo guid",
       [&](DWORD* e) { return DBSetClientInfo(nullptr, &rec.AgentInfo, e); }},
      {"DBSetClientInfo part", [&](DWORD* e) { return DBSetClientInfo("g", nullptr, e); }},
      {"DBSetClientInfoEx part", [&](DWORD* e) { return DBSetClientInfoEx("g", nullptr, 1, e); }},
      {"DBSetAVInfo guid", [&](DWORD* e) { return DBSetAVInfo(nullptr, &rec.AVInfo, e); }},
      {"DBSetAVInfo part", [&](DWORD* e) { return DBSetAVInfo("g", nullptr, e); }},
      {"DBSetOSInfo guid", [&](DWORD* e) { return DBSetOSInfo(nullptr, &rec.OSInfo, e); }},
      {"DBSetOSInfo part", [&](DWORD* e) { return DBSetOSInfo("g", nullptr, e); }},
      {"DBDeleteClientRecord", [&](DWORD* e) { return DBDeleteClientRecord(nullptr, e); }},
      {"DBRPGetClientData guid",
       [&](DWORD* e) { return DBRPGetClientData(nullptr, 1, 1, buffer, 4, e); }},
      {"DBRPGetClientData id",
       [&](DWORD* e) { return DBRPGetClientData("g", 0, 1, buffer, 4, e); }},
      {"DBRPGetClientData buffer",
       [&](DWORD* e) { return DBRPGetClientData("g", 1, 1, nullptr, 4, e); }},
      {"DBRPSetClientData guid",
       [&](DWORD* e) { return DBRPSetClientData(nullptr, 1, 2, "x", 2, e); }},
      {"DBRPSetClientData id", [&](DWORD* e) { return DBRPSetClientData("g", 0, 2, "x", 2, e); }},
      {"DBRPSetClientData data",
       [&](DWORD* e) { return DBRPSetClientData("g", 1, 2, nullptr, 2, e); }},
      {"RpDBGetClientRecordCount", [&](DWORD* e) { return RpDBGetClientRecordCount(nullptr, e); }},
      {"RpDBDeleteClientRecord", [&](DWORD* e) { return RpDBDeleteClientRecord(nullptr, e); }},
      {"RpDBGetClientTableRecByGUID guid",
       [&](DWORD* e) { return RpDBGetClientTableRecByGUID(nullptr, &rec, e); }},
      {"RpDBGetClientTableRecByGUID record",
       [&](DWORD* e) { return RpDBGetClientTableRecByGUID("g", nullptr, e); }},
      {"RpDBUpdateClientTableRecByGUID guid",
       [&](DWORD* e) { return RpDBUpdateClientTableRecByGUID(nullptr, &rec, e); }},
      {"RpDBUpdateClientTableRecByGUID record",
       [&](DWORD* e) { return RpDBUpdateClientTableRecByGUID("g", nullptr, e); }},
      {"RpDBMoveClientTableRecByGUIDs list",
       [&](DWORD* e) { return RpDBMoveClientTableRecByGUIDs(nullptr, e); }},
      {"RpDBMoveClientTableRecByGUIDs empty",
       [&](DWORD* e) { return RpDBMoveClientTableRecByGUIDs(&empty, e); }},
      {"RpDBAddClientTableRecByGUID",
       [&](DWORD* e) { return RpDBAddClientTableRecByGUID(nullptr, e); }},
      {"RpDBGetClientRecords records",
       [&](DWORD* e) { return RpDBGetClientRecords(nullptr, &dwCount, e); }},
      {"RpDBGetClientRecords count",
       [&](DWORD* e) { return RpDBGetClientRecords(&pRecords, nullptr, e); }},
      {"DBAddOrvStatisticsData", [&](DWORD* e) { return DBAddOrvStatisticsData(nullptr, e); }},
      {"DBGetOrvStatisticsData", [&](DWORD* e) { return DBGetOrvStatisticsData(nullptr, e); }},
      {"DBFreeOrvStatisticsData", [&](DWORD* e) { return DBFreeOrvStatisticsData(nullptr, 1, e); }},
      {"DBMoveClientsToNewGroupById list",
       [&](DWORD* e) { return DBMoveClientsToNewGroupById(nullptr, 3, &empty, e); }},
      {"DBMoveClientsToNewGroupById out",
       [&](DWORD* e) { return DBMoveClientsToNewGroupById(&guids, 3, nullptr, e); }},
      {"DBUpdateClientStatusBit",
       [&](DWORD* e) { return DBUpdateClientStatusBit(nullptr, 8, 1, e); }},
      {"DBDeleteClientRecordsByGUIDs",
       [&](DWORD* e) { return DBDeleteClientRecordsByGUIDs(nullptr, e); }},
      {"DBMarkDeleteClientPendingTask guid",
       [&](DWORD* e) { return DBMarkDeleteClientPendingTask(nullptr, &clients, e); }},
      {"DBMarkDeleteClientPendingTask list",
       [&](DWORD* e) { return DBMarkDeleteClientPendingTask(&guid, nullptr, e); }},
      {"DBSetClientOfflineTaskBit",
       [&](DWORD* e) { return DBSetClientOfflineTaskBit(nullptr, 1, e, 0, 0, 0, nullptr); }},
  };
  for (const NullCase& c : cases) {
    // 77 is not a code any case should produce, so the check below proves the export wrote 1
    // instead of leaving the variable alone.
    DWORD dwError = 77;
    EXPECT_FALSE(c.call(&dwError)) << c.name;
    EXPECT_EQ(dwError, 1u) << c.name;
    // With pdwError null as well, the export has nowhere to put a code, but it must still return
    // false for the missing input.
    EXPECT_FALSE(c.call(nullptr)) << c.name;
  }
}

// Exports whose only pointer is pdwError.
TEST_F(Inputs, NullErrorPointerIsRefused) {
  // guids holds one entry, so DBDeleteClientRecordsByGUIDs can fail only because of its null error
  // pointer; the same holds for the other calls, whose other arguments are valid.
  std::vector<std::string> guids = {"g"};
  EXPECT_FALSE(DBDeleteAllClientRecords(nullptr));
  EXPECT_FALSE(RpDBRemoveDuplicateClients(nullptr));
  EXPECT_FALSE(DBDeleteClientRecordsByGUIDs(&guids, nullptr));
  EXPECT_FALSE(DBSetClientOfflineTaskBit("g", 1, nullptr, 0, 0, 0, nullptr));
}

// The inner apostrophe is doubled and the whole value quoted, so an effect query can append kQ
// straight after "guid = " and match the single row stored under kQuoteGuid.
const std::string kQ = "'o''brien-0000-0000-0000-000000000000'";  // kQuoteGuid in SQL

// One call made with the quoted GUID. It gives the rows seeded before the call and a query whose
// first value, read afterwards, proves the call reached the quoted client's own rows.
struct QuoteCase {
  const char* name;
  bool inMain;   // the quote client is in the main tables before the call
  bool inTwins;  // and in the twins
  std::function<bool(DWORD*)> call;
  std::string effectSql;  // its value afterwards
  // Expected text of that value. Counts and bit tests are compared as strings too, for example "1"
  // or "65536".
  const char* effect;
};

// Adds a snapshot of the victim client, which lets every quote case check that it changed nothing
// outside its own rows.
class ApostropheGuids : public ClientDbTest {
 protected:
  // The victim's rows in every client table, as text.
  std::string VictimRows() {
    // Every column of every victim row in the six client tables is joined into one string, with
    // "<null>" for SQL NULL and "|" after each value. A changed, added or removed victim row
    // therefore shows up as a string difference.
    std::string rows;
    for (const char* table :
         {"client_master", "clientav", "clientos", "RpClients", "RpClientav", "RpClientos"})
      for (const orvtest::SqlRow& row :
           db_.query(std::string("select * from ") + table + " where guid = '" + kVictimGuid + "'"))
        for (const auto& value : row) rows += value.value_or("<null>") + "|";
    return rows;
  }
};

TEST_F(ApostropheGuids, TouchOnlyTheirOwnRows) {
  // The computer name QUOTED is what the insert, update, agent and twin cases look for afterwards.
  CLIENTTABLEREC rec = MakeClientRecord({kQuoteGuid, u"QUOTED"});
  std::vector<std::string> quoted = {kQuoteGuid};
  std::vector<std::string> changed;
  std::vector<CLIENTAGENTINFO> clients;
  std::string guid = kQuoteGuid;
  char buffer[8] = {};
  CLIENTTABLEREC readBack;
  // The status effects start from the seeded client_status of 1. Deleting by GUID leaves exactly
  // 8. The status-bit case ORs in 16, giving 17. Deleting by list keeps bit 1, giving 9.
  const QuoteCase cases[] = {
      {"insert", false, false, [&](DWORD* e) { return DBInsertClientRecord(&rec, e); },
       "select computer_name from client_master where guid = " + kQ, "QUOTED"},
      {"update", true, false,
       [&](DWORD* e) { return DBUpdateClientRecord(kQuoteGuid, &rec, 0, e); },
       "select computer_name from client_master where guid = " + kQ, "QUOTED"},
      {"agent", true, false,
       [&](DWORD* e) { return DBSetClientInfoEx(kQuoteGuid, &rec.AgentInfo, 1, e); },
       "select computer_name from client_master where guid = " + kQ, "QUOTED"},
      {"av", true, false, [&](DWORD* e) { return DBSetAVInfo(kQuoteGuid, &rec.AVInfo, e); },
       "select count(*) from clientav where guid = " + kQ, "1"},
      {"os", true, false, [&](DWORD* e) { return DBSetOSInfo(kQuoteGuid, &rec.OSInfo, e); },
       "select count(*) from clientos where guid = " + kQ, "1"},
      {"delete", true, false, [&](DWORD* e) { return DBDeleteClientRecord(kQuoteGuid, e); },
       "select client_status from client_master where guid = " + kQ, "8"},
      {"status bit", true, false,
       [&](DWORD* e) { return DBUpdateClientStatusBit(&quoted, 16, 1, e); },
       "select client_status from client_master where guid = " + kQ, "17"},
      {"delete by list", true, false,
       [&](DWORD* e) { return DBDeleteClientRecordsByGUIDs(&quoted, e); },
       "select client_status from client_master where guid = " + kQ, "9"},
      {"mark delete", true, false,
       [&](DWORD* e) { return DBMarkDeleteClientPendingTask(&guid, &clients, e); },
       "select offline_task & 65536 from client_master where guid = " + kQ, "65536"},
      {"offline task", true, false,
       [&](DWORD* e) {
         // The task bit is 1 << 50, beyond 32 bits, so the effect query shifts offline_task right
         // by 50 and masks 1.
         return DBSetClientOfflineTaskBit(kQuoteGuid, 1ull << 50, e, 0, 0, 0, nullptr);
       },
       "select offline_task >> 50 & 1 from client_master where guid = " + kQ, "1"},
      {"group move", true, false,
       [&](DWORD* e) { return DBMoveClientsToNewGroupById(&quoted, 9, &changed, e); },
       "select GroupId from client_master where guid = " + kQ, "9"},
      {"twin add", false, false, [&](DWORD* e) { return RpDBAddClientTableRecByGUID(&rec, e); },
       "select computer_name from RpClients where guid = " + kQ, "QUOTED"},
      {"twin update", false, true,
       [&](DWORD* e) { return RpDBUpdateClientTableRecByGUID(kQuoteGuid, &rec, e); },
       "select computer_name from RpClients where guid = " + kQ, "QUOTED"},
      {"twin read", false, true,
       [&](DWORD* e) { return RpDBGetClientTableRecByGUID(kQuoteGuid, &readBack, e); },
       "select count(*) from RpClients where guid = " + kQ, "1"},
      {"twin delete", false, true, [&](DWORD* e) { return RpDBDeleteClientRecord(kQuoteGuid, e); },
       "select count(*) from RpClients where guid = " + kQ, "0"},
      {"twin move", false, true,
       [&](DWORD* e) { return RpDBMoveClientTableRecByGUIDs(&quoted, e); },
       "select count(*) from client_master where guid = " + kQ, "1"},
      {"data item", false, false,
       [&](DWORD* e) {
         // The set runs first and && skips the read if it fails. Both must succeed, and the stored
         // Data must be the text v.
         return DBRPSetClientData(kQuoteGuid, 1, 2, "v", 2, e) &&
                DBRPGetClientData(kQuoteGuid, 1, 2, buffer, sizeof(buffer), e);
       },
       "select Data from RpClientData where ClientGUID = " + kQ, "v"},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All seven tables are emptied at the start of each case, so rows left by one case can't
    // satisfy or disturb the next. RpClientData is cleared here even though VictimRows does not
    // read it.
    for (const char* table : {"client_master", "clientav", "clientos", "RpClients", "RpClientav",
                              "RpClientos", "RpClientData"})
      db_.exec(std::string("delete from ") + table);
    // The victim has rows in both the main tables and the twins, so a call that strays in either
    // set of tables changes VictimRows.
    Insert(MakeClientRecord({kVictimGuid}));
    CLIENTTABLEREC victimTwin = MakeClientRecord({kVictimGuid});
    DWORD dwError = 77;
    ASSERT_TRUE(RpDBAddClientTableRecByGUID(&victimTwin, &dwError));
    CLIENTTABLEREC quoteOld = MakeClientRecord({kQuoteGuid});
    // Status 1 is the base for the expected 8, 17 and 9 of the status cases.
    quoteOld.AgentInfo.client_status = 1;
    // The insert and twin add cases start without the quoted client, so the call itself must
    // create it. The twin read, update, delete and move cases need the twin rows first.
    if (c.inMain) Insert(quoteOld);
    if (c.inTwins) {
      ASSERT_TRUE(RpDBAddClientTableRecByGUID(&quoteOld, &dwError));
    }
    // The snapshot is taken after all seeding, so only the call under test can make the final
    // comparison fail.
    const std::string before = VictimRows();

    // The error code is streamed so that a failing call shows what it reported.
    EXPECT_TRUE(c.call(&dwError)) << dwError;
    EXPECT_EQ(Value(c.effectSql), c.effect);
    EXPECT_EQ(VictimRows(), before);
  }
}

}  // namespace
}  // namespace clientdb_test
