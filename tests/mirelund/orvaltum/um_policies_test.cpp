// The update URL lists of the policies in "rizuvu.db" follow the update
// managers; policies in update mode 4 get a new GUID that is mirrored to
// MySQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "wrappers/CppSQLite3.h"
#include "grppol/grppol.h"
#include "internal/internal.h"
#include "orvaltum/orvaltum.h"
#include "orvaltum/policy_ums.h"
#include "orvaltum_env.h"
#include "grppol/schema.h"

namespace orvaltum_test {
namespace {

// Checks how update-manager changes reach the update URL lists of the policies in the SQLite
// "rizuvu.db", and how the GUIDs of mode-4 policies are renewed and mirrored to MySQL. SetUp
// builds the same five policies each time and syncs the MySQL mirror. Each test snapshots GUIDs
// with Guids and URL rows with Rows, calls an add, rename or delete entry point, and compares
// afterwards. Changed names the policies whose GUID moved, and MySqlGuid reads the mirror.
std::string Encoded(const void* pBytes, int nLen) {
  // Turns raw bytes into CppSQLite3's blob text encoding so they can be put into a formatted SQL
  // statement with %Q.
  CppSQLite3BlobBuffer blob;
  blob.setBinary(static_cast<const unsigned char*>(pBytes), nLen);
  return blob.getEncoded();
}

UM_BASIC_INFO Um(const char* guid, const char* name, const char* url) {
  // Builds the basic record that the policy-list calls take.
  UM_BASIC_INFO um;
  std::strncpy(um.szGuid, guid, sizeof(um.szGuid) - 1);
  um.strUmName = name;
  um.strUrl = url;
  return um;
}

// One UpdateURLs row as "policy:position:guid:name:url".
using UrlRows = std::vector<std::string>;

// Policies 0 and 1 (made by the library) and 2 to 4. Update modes: 0 -> 4,
// 1 -> 4, 2 -> 1, 3 -> 4; policy 4 has no update settings. Policy 2 lists
// three update sources.
class UmPoliciesTest : public MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    DWORD dwError = 0;
    ASSERT_TRUE(OpenDatabase(&rizuvu_, DB_TYPE_RIZUVU, &dwError)) << dwError;
    ASSERT_TRUE(CreatePolicySettingTable(&rizuvu_, POLSETT_TABLE_ID_UPDATE_SETTINGS, &dwError));
    ASSERT_TRUE(CreatePolicySettingTable(&rizuvu_, POLSETT_TABLE_ID_UPDATE_URLS, &dwError));
    // Clears earlier runs' rows and drops every policy above 1, so each test starts from policies
    // 0 and 1 plus the three inserted next.
    rizuvu_.runStatement(
        "delete from UpdateURLs; delete from UpdateSettings; delete from policy where PolicyId>1;");
    for (int id = 2; id <= 4; ++id) InsertPolicy(id);
    // A distinct GUID per policy lets Changed see exactly which ones were renewed.
    for (int id = 0; id <= 4; ++id) SetGuid(id, "guid-" + std::to_string(id));
    // Each pair is (PolicyId, update mode), the mode going into the last column of UpdateSettings;
    // policy 4 gets no row.
    const int modes[][2] = {{0, 4}, {1, 4}, {2, 1}, {3, 4}};
    for (const auto& m : modes) {
      CppSQLite3FormatBuffer sql;
      rizuvu_.runStatement(
          sql.format("insert into UpdateSettings values (%d, 0, 0, 0, 0, 0, 0, %d);", m[0], m[1]));
    }
    // Policy 2 starts with positions 1 to 3 taken, so a manager appended to it lands at 4.
    for (int pos = 1; pos <= 3; ++pos) AddUrlRow(2, pos, "old-" + std::to_string(pos), "Old", "u");
    ASSERT_TRUE(DBSyncGroupsAndPolicies(&dwError)) << dwError;  // MySQL mirror as it stands
  }
  void TearDown() override {
    CloseDatabase(&rizuvu_);
    MySqlTest::TearDown();
  }

  void InsertPolicy(int id) {
    // The name is "Policy N" in UTF-16, stored as its raw bytes (two per character, no
    // terminator); the single digit fits ids 0 to 9.
    const std::u16string name = u"Policy " + std::u16string(1, char16_t(u'0' + id));
    // RpPolicyInfo and CpPolicyInfo both get the same 145 zero bytes.
    const std::string info = Encoded(std::string(145, '\0').data(), 145);
    CppSQLite3FormatBuffer sql;
    // GUID is written as 'x' here and overwritten by SetGuid in SetUp.
    rizuvu_.runStatement(sql.format(
        "insert into policy (PolicyId, ExFlags, PolicyName, OldPolicyName, GUID, RpPolicyInfo, "
        "CpPolicyInfo, PolicyDescription) values (%d, 0, %Q, '', 'x', %Q, %Q, '');",
        id, Encoded(name.data(), static_cast<int>(name.size() * 2)).c_str(), info.c_str(),
        info.c_str()));
  }
  void SetGuid(int id, const std::string& guid) {
    CppSQLite3FormatBuffer sql;
    rizuvu_.runStatement(
        sql.format("update policy set GUID=%Q where PolicyId=%d;", guid.c_str(), id));
  }
  void AddUrlRow(int policy, int pos, const std::string& guid, const std::string& name,
                 const std::string& url) {
    CppSQLite3FormatBuffer sql;
    // UpdateURLs takes PolicyId, URL, Position, guid, um_name in that order, unlike the order Rows
    // prints.
    rizuvu_.runStatement(sql.format("insert into UpdateURLs values (%d, %Q, %d, %Q, %Q);", policy,
                                    url.c_str(), pos, guid.c_str(), name.c_str()));
  }
  std::map<int, std::string> Guids() {
    std::map<int, std::string> out;
    // Maps PolicyId to the GUID stored in SQLite.
    CppSQLite3Table t = rizuvu_.loadTable("select PolicyId, GUID from policy;");
    for (int i = 0; i < t.numRows(); ++i) {
      t.setRow(i);
      out[t.getIntField(0)] = t.fieldText(1);
    }
    return out;
  }
  UrlRows Rows() {
    UrlRows out;
    // Ordered by policy and position so whole vectors compare exactly.
    CppSQLite3Table t = rizuvu_.loadTable(
        "select PolicyId, Position, guid, um_name, URL from UpdateURLs order by PolicyId, "
        "Position;");
    for (int i = 0; i < t.numRows(); ++i) {
      t.setRow(i);
      out.push_back(std::string(t.fieldText(0)) + ":" + t.fieldText(1) + ":" + t.fieldText(2) +
                    ":" + t.fieldText(3) + ":" + t.fieldText(4));
    }
    return out;
  }
  // Which policies have a GUID other than before.
  std::vector<int> Changed(const std::map<int, std::string>& before) {
    std::vector<int> out;
    for (const auto& entry : Guids())
      if (before.at(entry.first) != entry.second) out.push_back(entry.first);
    return out;
  }
  std::string MySqlGuid(int id) {
    return Value("select GUID from policy where PolicyId=" + std::to_string(id));
  }

  CppSQLite3DB rizuvu_;
};

// Policies 1, 2 and 3 get the row and policy 0 does not despite mode 4; policy 4 has no settings.
// The position is one past the last used: 1 in the empty policies 1 and 3, 4 in policy 2. Only the
// mode-4 policies given a row, 1 and 3, get new GUIDs; policy 2 (mode 1) keeps guid-2 in MySQL
// too.
TEST_F(UmPoliciesTest, AddedUpdateManagerIsAppendedToEveryPolicyWithUpdateSettingsButZero) {
  const auto before = Guids();
  ALT_UM_MASTER um;
  um.strUmName = "Branch";
  um.strUrl = "http://branch/";
  um.byIsAddedToOrv = 1;
  DWORD dwError = 77;
  ASSERT_TRUE(DBAddUpdateManagerMaster(&um, &dwError));
  EXPECT_EQ(dwError, 0u);
  const std::string guid = Value("select guid from um_master");
  const std::string tail = ":" + guid + ":Branch:http://branch/";
  EXPECT_EQ(Rows(), (UrlRows{"1:1" + tail, "2:1:old-1:Old:u", "2:2:old-2:Old:u", "2:3:old-3:Old:u",
                             "2:4" + tail, "3:1" + tail}));
  EXPECT_EQ(Changed(before), (std::vector<int>{1, 3}));
  const auto after = Guids();
  EXPECT_EQ(MySqlGuid(1), after.at(1));
  EXPECT_EQ(MySqlGuid(3), after.at(3));
  EXPECT_EQ(MySqlGuid(2), "guid-2");
}

// List order fixes positions within each policy: in policy 2 a takes 4 and b 5, in the empty
// policy 1 a takes 1 and b 2.
TEST_F(UmPoliciesTest, SeveralUpdateManagersTakeConsecutivePositionsInListOrder) {
  const std::vector<UM_BASIC_INFO> list = {Um("a", "A", "http://a/"), Um("b", "B", "http://b/")};
  DWORD dwError = 77;
  ASSERT_TRUE(AddUMInfoListToPolicies(list, &dwError));
  EXPECT_EQ(dwError, 0u);
  const UrlRows rows = Rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "2:4:a:A:http://a/"), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "2:5:b:B:http://b/"), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "1:2:b:B:http://b/"), rows.end());

  const std::vector<UM_BASIC_INFO> none;
  // An empty list is refused with code 11.
  EXPECT_FALSE(AddUMInfoListToPolicies(none, &dwError));
  EXPECT_EQ(dwError, 11u);
}

TEST_F(UmPoliciesTest, AddingUnderAnUnknownGuidTouchesNoPolicy) {
  const auto before = Guids();
  const UrlRows rowsBefore = Rows();
  ALT_UM_MASTER um;
  std::strcpy(um.szGuid, "not-in-um-master");
  um.strUmName = "Ghost";
  um.byIsAddedToOrv = 1;
  DWORD dwError = 77;
  // The add stops with code 11 at the missing um_master row, and no URL row or policy GUID moves.
  EXPECT_FALSE(DBAddUpdateManagerMaster(&um, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(Rows(), rowsBefore);
  EXPECT_TRUE(Changed(before).empty());
}

TEST_F(UmPoliciesTest, RenameCarriesIntoEveryPolicyAndCaseOnlyChangesWriteNothing) {
  db_.exec(
      "insert into um_master (guid, um_name, url, is_added_to_orv) values "
      "('um-x', 'Office', 'http://Office/', 1)");
  AddUrlRow(1, 1, "um-x", "Office", "http://Office/");
  AddUrlRow(2, 4, "um-x", "Office", "http://Office/");
  const auto before = Guids();
  const UrlRows rowsBefore = Rows();

  ALT_UM_DETAILS d;
  d.strUmName = "OFFICE";
  d.strUrl = "http://office/";
  DWORD dwError = 77;
  ASSERT_TRUE(DBSetUpdateManagerDetails("um-x", UM_DETAILS_NAME_URL, &d, &dwError));
  EXPECT_EQ(Rows(), rowsBefore);
  EXPECT_TRUE(Changed(before).empty());

  d.strUmName = "Office 2";
  ASSERT_TRUE(DBSetUpdateManagerDetails("um-x", UM_DETAILS_NAME_URL, &d, &dwError));
  EXPECT_EQ(dwError, 0u);
  const UrlRows rows = Rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "1:1:um-x:Office 2:http://office/"), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "2:4:um-x:Office 2:http://office/"), rows.end());
  EXPECT_EQ(Changed(before), (std::vector<int>{0, 1, 3}));

  // An update manager that no policy lists changes nothing.
  const auto later = Guids();
  const std::vector<UM_BASIC_INFO> unlisted = {Um("unlisted", "U", "http://u/")};
  // With flag 0, a GUID that no policy lists leaves every GUID as it was.
  ASSERT_TRUE(UpdateUMInfoListToPolicies(unlisted, &dwError, 0));
  EXPECT_TRUE(Changed(later).empty());
}

// The delete removes um-x's rows from policies 1 and 2 but keeps policy 2's old rows. It renews
// the GUIDs of the mode-4 policies 0, 1 and 3, and the MySQL mirror takes the new ones.
TEST_F(UmPoliciesTest, DeleteRemovesTheRowsAndReGuidsEveryModeFourPolicy) {
  db_.exec(
      "insert into um_master (guid, um_name, url, is_added_to_orv) values "
      "('um-x', 'X', 'http://x/', 1), ('client-only', '', '', 0)");
  AddUrlRow(1, 1, "um-x", "X", "http://x/");
  AddUrlRow(2, 4, "um-x", "X", "http://x/");
  const auto before = Guids();
  const std::vector<std::string> guids = {"um-x"};
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteUpdateManager(&guids, 0, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Rows(), (UrlRows{"2:1:old-1:Old:u", "2:2:old-2:Old:u", "2:3:old-3:Old:u"}));
  EXPECT_EQ(Changed(before), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(MySqlGuid(3), Guids().at(3));

  // Removing an update manager that was never added leaves the policies.
  const auto later = Guids();
  const std::vector<std::string> client = {"client-only"};
  // client-only has is_added_to_orv 0 and no URL rows; deleting it with flag 1 renews no GUID.
  ASSERT_TRUE(DBDeleteUpdateManager(&client, 1, &dwError));
  EXPECT_TRUE(Changed(later).empty());
}

TEST_F(UmPoliciesTest, FailedAddWritesNoPolicyAtAll) {
  // Any insert into UpdateURLs for policy 3 aborts, which makes the add fail partway through the
  // policies.
  rizuvu_.runStatement(
      "create trigger refuse_policy_3 before insert on UpdateURLs when NEW.PolicyId=3 "
      "begin select raise(abort, 'refused'); end;");
  const auto before = Guids();
  const UrlRows rowsBefore = Rows();
  const std::vector<UM_BASIC_INFO> list = {Um("a", "A", "http://a/")};
  DWORD dwError = 77;
  EXPECT_FALSE(AddUMInfoListToPolicies(list, &dwError));
  // Dropped straight after the call so no later statement on UpdateURLs runs into it.
  rizuvu_.runStatement("drop trigger refuse_policy_3;");
  EXPECT_EQ(dwError, 9u);
  EXPECT_EQ(Rows(), rowsBefore);  // policies 1 and 2 came before 3: rolled back too
  EXPECT_TRUE(Changed(before).empty());
}

// um-1 is removed whole: master row and URL rows. um-2 is refused at its um_scheduler delete, so
// its um_status delete is undone and its master and URL rows stay. The call returns false with
// code 7 while um-1's removal stands.
TEST_F(UmPoliciesTest, FailedDeleteKeepsTheFailingUpdateManagerWholeAndUnlistsTheRemovedOne) {
  db_.exec(
      "insert into um_master (guid, um_name, url, is_added_to_orv) values "
      "('um-1', 'One', 'http://1/', 1), ('um-2', 'Two', 'http://2/', 1)");
  db_.exec(
      "insert into um_status (guid) values ('um-1'), ('um-2');"
      "insert into um_scheduler (guid) values ('um-1'), ('um-2')");
  // A MySQL trigger raises SQLSTATE 45000 for um-2's scheduler row only.
  db_.exec(
      "DELIMITER //\n"
      "create trigger refuse_um_2 before delete on um_scheduler for each row "
      "begin if OLD.guid = 'um-2' then signal sqlstate '45000' set message_text = "
      "'refused'; end if; end//\n"
      "DELIMITER ;");
  AddUrlRow(1, 1, "um-1", "One", "http://1/");
  AddUrlRow(1, 2, "um-2", "Two", "http://2/");
  const std::vector<std::string> guids = {"um-1", "um-2"};
  DWORD dwError = 77;
  EXPECT_FALSE(DBDeleteUpdateManager(&guids, 0, &dwError));
  EXPECT_EQ(dwError, 7u);
  EXPECT_EQ(Count("select count(*) from um_master where guid='um-1'"), 0);
  EXPECT_EQ(Count("select count(*) from um_status where guid='um-2'"), 1);  // rolled back
  EXPECT_EQ(Count("select count(*) from um_master where guid='um-2'"), 1);
  const UrlRows rows = Rows();
  EXPECT_EQ(
      std::count_if(rows.begin(), rows.end(),
                    [](const std::string& r) { return r.find(":um-1:") != std::string::npos; }),
      0);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "1:2:um-2:Two:http://2/"), rows.end());
}

TEST_F(UmPoliciesTest, DeletedGuidsAreQuotedOneByOne) {
  // A GUID holding an apostrophe has to be quoted on its own to match.
  AddUrlRow(1, 1, "it's", "Q", "http://q/");
  AddUrlRow(1, 2, "um-y", "Y", "http://y/");
  AddUrlRow(3, 1, "um-z", "Z", "http://z/");
  const std::vector<UM_BASIC_INFO> list = {Um("it's", "", ""), Um("um-y", "", "")};
  DWORD dwError = 77;
  // Flag 1 removes the rows of both listed GUIDs; four remain: policy 2's three old rows and um-z
  // in policy 3.
  ASSERT_TRUE(UpdateUMInfoListToPolicies(list, &dwError, 1));
  EXPECT_EQ(dwError, 0u);
  const UrlRows rows = Rows();
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "3:1:um-z:Z:http://z/"), rows.end());
}

TEST_F(UmPoliciesTest, BasicListHoldsTheAddedUpdateManagersOnly) {
  std::vector<UM_BASIC_INFO> list = {Um("stale", "S", "s")};
  DWORD dwError = 77;
  // The stale entry is cleared even though the call fails with code 11 on the empty table.
  EXPECT_FALSE(GetUMBasicInfoList(list, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_TRUE(list.empty());
  db_.exec(
      "insert into um_master (guid, um_name, url, is_added_to_orv) values "
      "('a', 'A', 'http://a/', 1), ('c', 'C', 'http://c/', 0)");
  // Only rows with is_added_to_orv 1 are listed, so 'c' is left out.
  ASSERT_TRUE(GetUMBasicInfoList(list, &dwError));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list[0].szGuid, "a");
  EXPECT_EQ(list[0].strUmName, "A");
  EXPECT_EQ(list[0].strUrl, "http://a/");
}

}  // namespace
}  // namespace orvaltum_test
