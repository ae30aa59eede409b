// Policy exports against real SQLite and the fixture's MariaDB: id
// allocation, insert with the settings copy, deletion of unused policies,
// reads, the setters and the refusal of bad arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "installation_env.h"
#include "grppol_fixture.h"
#include "grppol/schema.h"

namespace grppol_test {
namespace {

using PolicyTest = GrpPolTest;

// --- Id allocation --------------------------------------------------------

struct IdCase {
  const char* what;
  std::vector<std::pair<int, int>> ranges;  // rows added beside the fixed 0 and 1
  int skip;                                 // an id left out of the ranges
  bool ok;
  DWORD expected;  // the id, or the error
};

// Ids are WORDs. With 65534 the highest, 65535 is free and is taken. Once 65535 is used, the first
// unused id from 2 up comes back, 10 after 2 to 9. With every id from 0 to 65535 taken, the call
// fails with code 12.
TEST_F(PolicyTest, NewIdIsMaximumPlusOneOrFirstGapWhenTheLastIdIsTaken) {
  const IdCase cases[] = {
      {"rows 0, 1, 2, 5", {{2, 2}, {5, 5}}, -1, true, 6},
      {"highest 65534", {{2, 3}, {65534, 65534}}, -1, true, 65535},
      {"65535 and 2 to 9", {{2, 9}, {65535, 65535}}, -1, true, 10},
      {"every id but 40000", {{2, 65535}}, 40000, true, 40000},
      {"every id from 2 to 65535", {{2, 65535}}, -1, false, 12},
  };
  for (const IdCase& c : cases) {
    // Only the fixed policies 0 and 1 remain before each case adds its ranges.
    Sqlite().runStatement("delete from policy where PolicyId >= 2;");
    // skip -1 matches no id, so those ranges are added whole.
    for (auto range : c.ranges) AddPolicyRows(range.first, range.second, c.skip);
    WORD wId = 0;
    DWORD dwError = 77;
    EXPECT_EQ(DBGetNewPolicyId(&wId, &dwError), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(dwError, 0u) << c.what;
      EXPECT_EQ(wId, c.expected) << c.what;
    } else {
      // On failure, expected holds the error code rather than an id.
      EXPECT_EQ(dwError, c.expected) << c.what;
    }
  }
}

// --- Insert ---------------------------------------------------------------

TEST_F(PolicyTest, InsertWritesTheRowWithANewGuidAndMirrorsIt) {
  // The third argument sets ExFlags, which the setter tests read back.
  ACPOLICY policy = SamplePolicy(5, u"Sales \u00C4rzte", 0xA5A5F00Du);
  std::memcpy(policy.OldPolicyName, u"Old", 6);
  // The stored row gets a new GUID in place of the one the caller passes.
  std::strcpy(policy.GUID, "caller-guid-is-ignored");
  for (int i = 0; i < 145; ++i) {
    policy.RpPolicyInfo[i] = static_cast<BYTE>(i);
    policy.CpPolicyInfo[i] = static_cast<BYTE>(255 - i);
  }
  std::memcpy(policy.PolicyDescription, u"Desc", 8);
  DWORD dwError = 77;
  ASSERT_TRUE(DBInsertPolicy(&policy, 1, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_STREQ(policy.GUID, "caller-guid-is-ignored");  // the record is not updated

  ACPOLICY read;
  // Filling the record with 0xCC first shows that the read writes every byte; the expected record
  // zeroes the GUID after its terminator to match.
  std::memset(&read, 0xCC, sizeof(read));
  ASSERT_TRUE(DBGetPolicyDetailsById(5, &read, &dwError));
  const std::string guid = read.GUID;
  // 36 characters is the hyphenated text form of a GUID.
  EXPECT_EQ(guid.size(), 36u);
  EXPECT_NE(guid, SqliteText("select GUID from policy where PolicyId=1"));
  ACPOLICY expected = policy;
  std::strcpy(expected.GUID, guid.c_str());
  std::memset(expected.GUID + guid.size(), 0, sizeof(expected.GUID) - guid.size());
  // Byte-for-byte equality: apart from the GUID, the read returns every field the insert got, old
  // name and description included.
  EXPECT_EQ(std::memcmp(&read, &expected, sizeof(read)), 0);

  // Names without terminator, the description as all 520 bytes.
  EXPECT_EQ(StoredPolicyName(5), u"Sales \u00C4rzte");
  // The description is stored as the whole 520-byte buffer, 260 UTF-16 units, not cut at its
  // terminator.
  EXPECT_EQ(mirelund_test::Decode(SqliteText("select PolicyDescription from policy where PolicyId=5")
                                   .c_str())
                .size(),
            520u);

  auto rows = db_.query("select PolicyName, GUID from policy where PolicyId = 5");
  ASSERT_EQ(rows.size(), 1u);
  // MySQL holds the name as UTF-8, Ä being the two bytes C3 84.
  EXPECT_EQ(rows[0][0], "Sales \xC3\x84rzte");
  EXPECT_EQ(rows[0][1], guid);
}

TEST_F(PolicyTest, CaseVariantDuplicateNameGives10AndWritesNothing) {
  InsertPolicy(5, u"Sales \u00C4rzte");
  const int nSqlite = SqliteCount("select count(*) from policy");
  const int nMySql = MySqlCount("select count(*) from policy");
  // Upper case, lower case and the exact name all collide with the stored name, so case folding
  // covers Ä against ä and not ASCII only.
  for (const char16_t* name : {u"SALES \u00E4RZTE", u"sales \u00E4rzte", u"Sales \u00C4rzte"}) {
    ACPOLICY policy = SamplePolicy(6, name);
    DWORD dwError = 0;
    EXPECT_FALSE(DBInsertPolicy(&policy, 1, &dwError));
    // Code 10 is the duplicate-name refusal; neither store gains a row.
    EXPECT_EQ(dwError, 10u);
  }
  EXPECT_EQ(SqliteCount("select count(*) from policy"), nSqlite);
  EXPECT_EQ(MySqlCount("select count(*) from policy"), nMySql);
}

// Reference policy 1 with a main row and two list rows; the new policy gets
// the same rows.
TEST_F(PolicyTest, NewPolicyGetsTheSettingsOfItsReferencePolicy) {
  DWORD dwError = 0;
  ASSERT_TRUE(CreatePolicySettingTable(&Sqlite(), POLSETT_TABLE_ID_SCAN_SETTINGS, &dwError));
  ASSERT_TRUE(CreatePolicySettingTable(&Sqlite(), POLSETT_TABLE_ID_SCAN_EXCLUSION, &dwError));
  Sqlite().runStatement(
      "insert into ScanSettings values (1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,'exe',"
      "20,21);"
      "insert into ScanExclusion values (1,'c:\\a',1,2);"
      "insert into ScanExclusion values (1,'d:\\b',0,3);");
  // Policy 7 is inserted with policy 1 as the policy whose settings are copied.
  InsertPolicy(7, u"Copy", 1);
  // %d takes the policy id in both halves, and PolicyId itself is not part of the text. The order
  // by makes the joined rows of both policies comparable whatever order they were inserted in.
  const char* kRowsOf =
      "select group_concat(r, '|') from (select ScanType||','||ExtensionsToBeExcluded||','||BDSLevel "
      "as r from ScanSettings where PolicyId=%d union all select Path||','||IncludeSubFolder||','||"
      "ExcludeFor from ScanExclusion where PolicyId=%d order by 1);";
  CppSQLite3FormatBuffer a, b;
  EXPECT_EQ(SqliteText(a.format(kRowsOf, 7, 7)), SqliteText(b.format(kRowsOf, 1, 1)));
  EXPECT_EQ(SqliteCount("select count(*) from ScanExclusion where PolicyId=7"), 2);
}

TEST_F(PolicyTest, FailedSettingsCopyRemovesTheNewRow) {
  DWORD dwError = 0;
  ASSERT_TRUE(CreatePolicySettingTable(&Sqlite(), POLSETT_TABLE_ID_SCAN_SETTINGS, &dwError));
  // The trigger aborts only the copy of settings for policy 7, so the policy row must be undone
  // after its own insert went through.
  Sqlite().runStatement(
      "insert into ScanSettings values (1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,'exe',"
      "20,21);"
      "create trigger refuse_copy before insert on ScanSettings when NEW.PolicyId = 7 "
      "begin select raise(abort, 'refused'); end;");
  ACPOLICY policy = SamplePolicy(7, u"Broken");
  EXPECT_FALSE(DBInsertPolicy(&policy, 1, &dwError));
  // Code 9 marks the failed copy, and neither store keeps policy 7.
  EXPECT_EQ(dwError, 9u);
  EXPECT_EQ(SqliteCount("select count(*) from policy where PolicyId=7"), 0);
  EXPECT_EQ(MySqlCount("select count(*) from policy where PolicyId=7"), 0);
}

// A failed mirror does not fail the insert: the policy and its settings
// stay, and the synchronisation brings MySQL up to date later.
TEST_F(PolicyTest, FailedMirrorKeepsTheInsertedPolicy) {
  DWORD dwError = 0;
  ASSERT_TRUE(CreatePolicySettingTable(&Sqlite(), POLSETT_TABLE_ID_SCAN_SETTINGS, &dwError));
  Sqlite().runStatement(
      "insert into ScanSettings values (1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,'exe',"
      "20,21);");
  // Renaming the MySQL table makes the mirror statement fail while SQLite works as usual.
  db_.exec("rename table policy to policy_away");
  InsertPolicy(40000, u"High id");
  EXPECT_EQ(SqliteCount("select count(*) from ScanSettings where PolicyId=40000"), 1);
  db_.exec("rename table policy_away to policy");
  // Once the table is back, the synchronisation writes the missing MySQL row.
  ASSERT_TRUE(DBSyncGroupsAndPolicies(&dwError));
  EXPECT_EQ(MySqlValue("select PolicyName from policy where PolicyId=40000"), "High id");
}

TEST_F(PolicyTest, FixedIdIsInsertedWithoutMirrorOrSettings) {
  Sqlite().runStatement("delete from groups; delete from policy where PolicyId=1;");
  db_.exec("delete from policy where PolicyId=1");
  InsertPolicy(1, u"Default again", 0);
  EXPECT_EQ(StoredPolicyName(1), u"Default again");
  // Policy 1 reaches SQLite but not MySQL.
  EXPECT_EQ(MySqlCount("select count(*) from policy where PolicyId=1"), 0);
}

// --- Delete ---------------------------------------------------------------

class PolicyDeleteTest : public GrpPolTest {
 protected:
  void SetUp() override {
    GrpPolTest::SetUp();
    DWORD dwError = 0;
    ASSERT_TRUE(CreatePolicySettingTable(&Sqlite(), POLSETT_TABLE_ID_SCAN_SETTINGS, &dwError));
    Sqlite().runStatement(
        "insert into ScanSettings values (1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,'e',"
        "20,21);");
    // Policies 3, 4 and 5 go through the export, with settings copied from policy 1. Their first
    // Rp and Cp bytes differ, so each deletion record can be traced to its policy.
    for (WORD wId : {3, 4, 5}) {
      ACPOLICY policy = SamplePolicy(wId, u"P" + std::u16string(1, u'0' + wId));
      policy.RpPolicyInfo[0] = static_cast<BYTE>(0x10 + wId);
      // "rp-text" at offset 5 of RpPolicyInfo comes back as szRpPolicyText of the deletion record.
      std::memcpy(policy.RpPolicyInfo + 5, "rp-text", 7);
      policy.CpPolicyInfo[0] = static_cast<BYTE>(0x20 + wId);
      ASSERT_TRUE(DBInsertPolicy(&policy, 1, &dwError)) << dwError;
    }
    // Group 10 uses policy 4, which keeps 4 from being deleted.
    InsertGroup(10, 0, 4, u"Uses four");
  }
};

TEST_F(PolicyDeleteTest, OnlyPoliciesNoGroupUsesAreDeletedFromBothStores) {
  std::vector<WORD> ids = {3, 4};
  std::vector<DELETED_POLICY_INFO> removed;
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeletePolicy(&ids, &removed, &dwError));
  EXPECT_EQ(dwError, 0u);
  // The id list is rewritten to the ids actually deleted: 4 is dropped because group 10 uses it.
  EXPECT_EQ(ids, std::vector<WORD>({3}));
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(WideText(removed[0].PolicyName, 256), u"P3");
  // 0x13 and 0x23 are 0x10+3 and 0x20+3 from SetUp.
  EXPECT_EQ(removed[0].byRpPolicyInfo, 0x13);
  EXPECT_EQ(removed[0].byCpPolicyInfo, 0x23);
  EXPECT_STREQ(removed[0].szRpPolicyText, "rp-text");

  EXPECT_EQ(SqliteCount("select count(*) from policy where PolicyId IN (3,4)"), 1);
  EXPECT_EQ(SqliteCount("select count(*) from ScanSettings where PolicyId=3"), 0);
  // The settings of the kept policy 4 stay.
  EXPECT_EQ(SqliteCount("select count(*) from ScanSettings where PolicyId=4"), 1);
  EXPECT_EQ(MySqlCount("select count(*) from policy where PolicyId=3"), 0);
  EXPECT_EQ(MySqlCount("select count(*) from policy where PolicyId=4"), 1);
}

TEST_F(PolicyDeleteTest, RefusedListsLeaveEverything) {
  struct Case {
    const char* what;
    std::vector<WORD> ids;
  };
  // Each case fails with code 1 and leaves the id list empty, and no policy leaves either store.
  const Case cases[] = {
      {"every listed policy in use", {4}},
      {"the fixed policies", {0, 1}},
      {"empty list", {}},
  };
  const int nSqlite = SqliteCount("select count(*) from policy");
  for (const Case& c : cases) {
    std::vector<WORD> ids = c.ids;
    std::vector<DELETED_POLICY_INFO> removed(2);
    DWORD dwError = 77;
    EXPECT_FALSE(DBDeletePolicy(&ids, &removed, &dwError)) << c.what;
    EXPECT_EQ(dwError, 1u) << c.what;
    EXPECT_TRUE(ids.empty()) << c.what;
  }
  EXPECT_EQ(SqliteCount("select count(*) from policy"), nSqlite);
  EXPECT_EQ(MySqlCount("select count(*) from policy where PolicyId IN (0,1,4)"), 3);
}

// The fixed id 0 is dropped from the list while 5 is deleted, so the call succeeds and 0 stays in
// both stores.
TEST_F(PolicyDeleteTest, FixedPolicyInTheListIsLeftOut) {
  std::vector<WORD> ids = {0, 5};
  std::vector<DELETED_POLICY_INFO> removed;
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeletePolicy(&ids, &removed, &dwError));
  EXPECT_EQ(ids, std::vector<WORD>({5}));
  EXPECT_EQ(SqliteText("select PolicyId from policy where PolicyId IN (0,5)"), "0");
  EXPECT_EQ(MySqlCount("select count(*) from policy where PolicyId=0"), 1);
}

// --- Reads ----------------------------------------------------------------

std::vector<WORD> IdsOf(ACPOLICY_LIST* list) {
  // Follows pNext until null; a null list gives an empty vector.
  std::vector<WORD> ids;
  for (ACPOLICY_LIST* p = list; p != nullptr; p = p->pNext) ids.push_back(p->Policy.PolicyId);
  return ids;
}

TEST_F(PolicyTest, ListsLeaveOutPreConfigAndComeInIdOrder) {
  AddPolicyRow(9, u"nine");
  AddPolicyRow(7, u"seven");
  // The start value is not null and not a list, so the checks pass only if the call stores its own
  // result.
  ACPOLICY_LIST* list = reinterpret_cast<ACPOLICY_LIST*>(1);
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetAllPolicies(&list, &dwError));
  // PreConfig 0 is left out, and the ids come in id order although 9 was added before 7.
  EXPECT_EQ(IdsOf(list), std::vector<WORD>({1, 7, 9}));
  EXPECT_TRUE(DBFreePolicy(list));

  struct Case {
    std::vector<WORD> ids;
    bool ok;
    std::vector<WORD> expected;
    DWORD error;
  };
  // Duplicates collapse and the order is by id, so {9,7,7} gives 7 and 9. A list of only 0, or an
  // empty list, gives code 1; an unknown id gives code 11.
  const Case cases[] = {
      {{0}, false, {}, 1},
      {{0, 7}, true, {7}, 0},
      {{9, 7, 7}, true, {7, 9}, 0},
      {{}, false, {}, 1},
      {{42}, false, {}, 11},
  };
  for (const Case& c : cases) {
    std::vector<WORD> ids = c.ids;
    list = reinterpret_cast<ACPOLICY_LIST*>(1);
    EXPECT_EQ(DBGetPoliciesByIDs(&ids, &list, &dwError), c.ok);
    EXPECT_EQ(dwError, c.error);
    EXPECT_EQ(IdsOf(list), c.expected);
    // Failed calls leave list null, since IdsOf of it must come back empty.
    if (list) DBFreePolicy(list);
  }
}

TEST_F(PolicyTest, NameLookupIgnoresLetterCase) {
  AddPolicyRow(7, u"Gr\u00FC\u00DFe Team");
  ACPOLICY read;
  DWORD dwError = 77;
  // Ü matches ü and "Team" matches "team", while ß stays ß on both sides; the spelling "Gruesse"
  // finds nothing and gives code 11.
  ASSERT_TRUE(DBGetPolicyDetailsByName(u"GR\u00DC\u00DFE team", &read, &dwError));
  EXPECT_EQ(read.PolicyId, 7);
  EXPECT_FALSE(DBGetPolicyDetailsByName(u"Gruesse Team", &read, &dwError));
  EXPECT_EQ(dwError, 11u);
}

// --- Setters --------------------------------------------------------------

TEST_F(PolicyTest, SetByNameFindsACaseVariantAndKeepsNamesAndGuid) {
  InsertPolicy(7, u"\u00C4rzte");
  const std::string guid = SqliteText("select GUID from policy where PolicyId=7");
  ACPOLICY values = SamplePolicy(7, u"ignored", 0x1234);
  values.RpPolicyInfo[0] = 9;
  std::memcpy(values.PolicyDescription, u"new", 6);
  DWORD dwError = 77;
  // The lookup finds Ärzte by a case variant. The name in values is ignored: stored name and GUID
  // stay, while ExFlags, RpPolicyInfo and the description are written.
  ASSERT_TRUE(DBSetPolicyDetailsByName(u"\u00E4RZTE", &values, &dwError));
  EXPECT_EQ(dwError, 0u);
  ACPOLICY read;
  ASSERT_TRUE(DBGetPolicyDetailsById(7, &read, &dwError));
  EXPECT_EQ(WideText(read.PolicyName, 256), u"\u00C4rzte");
  EXPECT_EQ(DWORD(read.ExFlags), 0x1234u);
  EXPECT_EQ(read.RpPolicyInfo[0], 9);
  EXPECT_EQ(WideText(read.PolicyDescription, 260), u"new");
  EXPECT_EQ(std::string(read.GUID), guid);
  EXPECT_FALSE(DBSetPolicyDetailsByName(u"nobody", &values, &dwError));
  EXPECT_EQ(dwError, 11u);
}

TEST_F(PolicyTest, SetByIdExChangesWhatTheFlagsSelect) {
  InsertPolicy(7, u"Seven");
  // Only MySQL's name changes, so the later checks show whether an update rewrote the mirror.
  db_.exec("update policy set PolicyName='sentinel' where PolicyId=7");
  ACPOLICY values = SamplePolicy(99, u"Renamed", 0x77);
  std::memcpy(values.OldPolicyName, u"Seven", 10);
  values.RpPolicyInfo[1] = 1;
  values.CpPolicyInfo[2] = 2;
  DWORD dwError = 77;

  // With only the Rp and Cp flags, name and ExFlags keep their stored values and the MySQL name
  // stays 'sentinel'.
  ASSERT_TRUE(DBSetPolicyDetailsByIdEx(POLICY_SET_RP_INFO | POLICY_SET_CP_INFO, 7, &values,
                                       &dwError));
  ACPOLICY read;
  ASSERT_TRUE(DBGetPolicyDetailsById(7, &read, &dwError));
  EXPECT_EQ(read.RpPolicyInfo[1], 1);
  EXPECT_EQ(read.CpPolicyInfo[2], 2);
  EXPECT_EQ(WideText(read.PolicyName, 256), u"Seven");
  EXPECT_EQ(DWORD(read.ExFlags), 0u);
  EXPECT_EQ(MySqlValue("select PolicyName from policy where PolicyId=7"), "sentinel");

  // The full setter writes name, old name and ExFlags and mirrors the name; the PolicyId 99 in
  // values does not move the row from 7.
  ASSERT_TRUE(DBSetPolicyDetailsById(7, &values, &dwError));
  ASSERT_TRUE(DBGetPolicyDetailsById(7, &read, &dwError));
  EXPECT_EQ(WideText(read.PolicyName, 256), u"Renamed");
  EXPECT_EQ(WideText(read.OldPolicyName, 256), u"Seven");
  EXPECT_EQ(DWORD(read.ExFlags), 0x77u);
  EXPECT_EQ(MySqlValue("select PolicyName from policy where PolicyId=7"), "Renamed");

  // Flags 0 change nothing yet succeed for an existing id, and a missing id gives code 11.
  EXPECT_TRUE(DBSetPolicyDetailsByIdEx(0, 7, &values, &dwError));
  EXPECT_FALSE(DBSetPolicyDetailsByIdEx(0, 8, &values, &dwError));
  EXPECT_EQ(dwError, 11u);

  // All 32 bits of ExFlags round-trip.
  ASSERT_TRUE(DBSetPolicyExclusionById(7, 0xFFFFFFFFu, &dwError));
  ASSERT_TRUE(DBGetPolicyDetailsById(7, &read, &dwError));
  EXPECT_EQ(DWORD(read.ExFlags), 0xFFFFFFFFu);
  // Setting the exclusion of the missing policy 8 still returns true.
  EXPECT_TRUE(DBSetPolicyExclusionById(8, 1, &dwError));
}

// --- Bad arguments --------------------------------------------------------

TEST_F(PolicyTest, NullArgumentsAreRefused) {
  // The locals give each call valid arguments apart from the one left null.
  ACPOLICY policy = SamplePolicy(7, u"x");
  ACPOLICY_LIST* list = nullptr;
  std::vector<WORD> ids = {7};
  std::vector<DELETED_POLICY_INFO> removed;
  WORD wId = 0;
  struct Case {
    const char* what;
    std::function<bool(DWORD*)> call;
  };
  const Case cases[] = {
      {"DBGetNewPolicyId", [&](DWORD* e) { return DBGetNewPolicyId(nullptr, e); }},
      {"DBInsertPolicy", [&](DWORD* e) { return DBInsertPolicy(nullptr, 1, e); }},
      {"DBDeletePolicy ids", [&](DWORD* e) { return DBDeletePolicy(nullptr, &removed, e); }},
      {"DBDeletePolicy removed", [&](DWORD* e) { return DBDeletePolicy(&ids, nullptr, e); }},
      {"DBGetPolicyDetailsByName", [&](DWORD* e) { return DBGetPolicyDetailsByName(nullptr, &policy, e); }},
      {"DBGetPolicyDetailsById", [&](DWORD* e) { return DBGetPolicyDetailsById(1, nullptr, e); }},
      {"DBSetPolicyDetailsByName", [&](DWORD* e) { return DBSetPolicyDetailsByName(u"x", nullptr, e); }},
      {"DBSetPolicyDetailsByIdEx", [&](DWORD* e) { return DBSetPolicyDetailsByIdEx(1, 1, nullptr, e); }},
      {"DBGetAllPolicies", [&](DWORD* e) { return DBGetAllPolicies(nullptr, e); }},
      {"DBGetPoliciesByIDs list", [&](DWORD* e) { return DBGetPoliciesByIDs(&ids, nullptr, e); }},
      {"DBGetPoliciesByIDs ids", [&](DWORD* e) { return DBGetPoliciesByIDs(nullptr, &list, e); }},
  };
  for (const Case& c : cases) {
    DWORD dwError = 77;
    EXPECT_FALSE(c.call(&dwError)) << c.what;
    EXPECT_EQ(dwError, 1u) << c.what;
    // With a null error pointer as well, the call still returns false.
    EXPECT_FALSE(c.call(nullptr)) << c.what;
  }
  EXPECT_FALSE(DBGetNewPolicyId(&wId, nullptr));
  EXPECT_FALSE(DBSetPolicyExclusionById(1, 0, nullptr));
  // Freeing a null list returns false.
  EXPECT_FALSE(DBFreePolicy(nullptr));
}

}  // namespace
}  // namespace grppol_test
