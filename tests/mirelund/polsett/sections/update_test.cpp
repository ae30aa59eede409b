// The update section: the policy's update managers in Position order, or,
// when it has none, every update manager added to the product in the
// fixture's MariaDB database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "grppol/schema.h"
#include "polsett/sections/update_section.h"
#include "polsett_mysql_fixture.h"
#include "section_samples.h"
#include "msqlpool/pool_pointer.h"

namespace {

using namespace polsett_test;

UM_BASIC_INFO Um(const std::string& strGuid, const std::string& strName,
                 const std::string& strUrl) {
  UM_BASIC_INFO um;
  strGuid.copy(um.szGuid, sizeof(um.szGuid) - 1);
  um.strUmName = strName;
  um.strUrl = strUrl;
  return um;
}

std::vector<std::string> Guids(const std::vector<UM_BASIC_INFO>& vtList) {
  std::vector<std::string> vtGuids;
  for (const UM_BASIC_INFO& um : vtList) vtGuids.push_back(um.szGuid);
  return vtGuids;
}

class PolsettUpdateTest : public PolsettMySqlTest {
 protected:
  void SetUp() override {
    PolsettMySqlTest::SetUp();
    DWORD dwError = 0;
    mysql_.exec(
        "insert into um_master (guid, um_name, url, is_added_to_orv) values "
        "('{um-b}', 'Beta', 'http://beta:8080', 1), ('{um-a}', 'Alpha', 'http://alpha', 1), "
        "('{um-c}', 'Gamma', 'http://gamma', 0);");
    // Policy 2 has update settings and no update managers of its own.
    ASSERT_TRUE(CreatePolicySettingTable(&Db(), POLSETT_TABLE_ID_UPDATE_SETTINGS, &dwError));
    ASSERT_TRUE(CreatePolicySettingTable(&Db(), POLSETT_TABLE_ID_UPDATE_URLS, &dwError));
    Exec("insert into UpdateSettings values (2, 1, 0, 1, 3, 30, 6, 4);");
  }
  UPDATE_SETTINGS Read(WORD wPolicyId) {
    UPDATE_SETTINGS s;
    DWORD dwError = 77;
    EXPECT_TRUE(ReadSection(&GetUpdateSetting, &s, wPolicyId, &dwError)) << NewLog();
    EXPECT_EQ(dwError, 0u);
    return s;
  }
  void Write(const UPDATE_SETTINGS& s, WORD wPolicyId) {
    DWORD dwError = 77;
    ASSERT_TRUE(WriteSection(PolicyTable(POLSETT_TABLE_ID_UPDATE_SETTINGS), &SetUpdateSetting, s,
                             wPolicyId, &dwError))
        << NewLog();
    EXPECT_EQ(dwError, 0u);
  }
  // The policy's rows as "position guid".
  std::vector<std::string> StoredRows(WORD wPolicyId) {
    CppSQLite3Table t = Db().loadTable(("select Position, guid from UpdateURLs where PolicyId=" +
                                        std::to_string(wPolicyId) + " order by rowid;")
                                           .c_str());
    std::vector<std::string> vtRows;
    for (int i = 0; i < t.numRows(); ++i) {
      t.setRow(i);
      vtRows.push_back(std::string(t.fieldText(0)) + " " + t.fieldText(1));
    }
    return vtRows;
  }
};

TEST_F(PolsettUpdateTest, OwnUpdateManagersReadInPositionOrder) {
  Exec("insert into UpdateSettings values (3, 0, 0, 0, 0, 0, 0, 0);");
  Exec(
      "insert into UpdateURLs values (2, 'http://three', 3, '{3}', 'Three'), "
      "(2, 'http://one', 1, '{1}', 'One'), (2, 'http://two', 2, '{2}', 'Two'), "
      "(3, 'http://other', 0, '{0}', 'Other');");
  const UPDATE_SETTINGS s = Read(2);
  EXPECT_EQ(Guids(s.vtUpdateURLs), (std::vector<std::string>{"{1}", "{2}", "{3}"}));
  EXPECT_EQ(s.vtUpdateURLs[0], Um("{1}", "One", "http://one"));
  EXPECT_EQ(s.UpdateStartTimeMin, 30);
  EXPECT_EQ(s.UpdateMode, 4);
}

// Without update managers of its own a policy gets the product's; written
// back, they become its own, numbered from 1, and later changes of the
// product's list no longer reach it.
TEST_F(PolsettUpdateTest, PolicyWithoutItsOwnTakesTheProductsUpdateManagers) {
  const UPDATE_SETTINGS first = Read(2);
  std::vector<std::string> vtGuids = Guids(first.vtUpdateURLs);
  std::sort(vtGuids.begin(), vtGuids.end());
  EXPECT_EQ(vtGuids, (std::vector<std::string>{"{um-a}", "{um-b}"}));
  const auto beta = std::find(first.vtUpdateURLs.begin(), first.vtUpdateURLs.end(),
                              Um("{um-b}", "Beta", "http://beta:8080"));
  EXPECT_NE(beta, first.vtUpdateURLs.end());

  Write(first, 2);
  const std::vector<std::string> vtExpected = {"1 " + Guids(first.vtUpdateURLs)[0],
                                               "2 " + Guids(first.vtUpdateURLs)[1]};
  EXPECT_EQ(StoredRows(2), vtExpected);
  mysql_.exec("update um_master set is_added_to_orv=1 where guid='{um-c}';");
  EXPECT_EQ(Read(2), first);
}

// The update managers of a list as "guid name url" lines in GUID order.
std::string SortedText(const std::vector<UM_BASIC_INFO>& vtList) {
  std::vector<std::string> vtLines;
  for (const UM_BASIC_INFO& um : vtList)
    vtLines.push_back(std::string(um.szGuid) + " " + um.strUmName + " " + um.strUrl + "\n");
  std::sort(vtLines.begin(), vtLines.end());
  std::string strText;
  for (const std::string& strLine : vtLines) strText += strLine;
  return strText;
}

// Another process's change of the product's update managers (the fixture's
// own connection, which is what another process is) shows in the very next
// read, however soon it comes: a changed name and URL, one taken out of the
// product and one added, then none at all.
TEST_F(PolsettUpdateTest, AnotherProcesssChangeShowsInTheNextRead) {
  const struct {
    const char* pszChange;
    const char* pszRead;
  } steps[] = {
      {"update um_master set um_name='Beta 2', url='http://beta2' where guid='{um-b}';",
       "{um-a} Alpha http://alpha\n{um-b} Beta 2 http://beta2\n"},
      {"update um_master set is_added_to_orv=0 where guid='{um-a}';"
       "update um_master set is_added_to_orv=1 where guid='{um-c}';",
       "{um-b} Beta 2 http://beta2\n{um-c} Gamma http://gamma\n"},
      {"delete from um_master;", ""},
  };
  ASSERT_EQ(SortedText(Read(2).vtUpdateURLs),
            "{um-a} Alpha http://alpha\n{um-b} Beta http://beta:8080\n");
  for (const auto& step : steps) {
    mysql_.exec(step.pszChange);
    EXPECT_EQ(SortedText(Read(2).vtUpdateURLs), step.pszRead) << step.pszChange;
  }
}

TEST_F(PolsettUpdateTest, UnreachableMySqlLeavesTheListEmpty) {
  MYSQL_SETTINGS settings = orvtest::MySqlSettingsFor(mysql_);
  std::snprintf(settings.server, sizeof(settings.server), "127.0.0.1");
  settings.port = 1;  // nothing listens there
  DWORD dwError = 0;
  ASSERT_TRUE(DBSetMySqlSettings(&settings, &dwError));
  DestroyMySQLConnectionPool();
  const UPDATE_SETTINGS s = Read(2);
  EXPECT_TRUE(s.vtUpdateURLs.empty());
  EXPECT_EQ(s.UpdateRepeatHr, 6);
  EXPECT_NE(NewLog().find("[WARN]  GetUMBasicInfoList failed (Error: "), std::string::npos)
      << NewLog();
  EXPECT_NE(NewLog().find(") but not returning.."), std::string::npos);
}

TEST_F(PolsettUpdateTest, StoredGuidIsCutToItsField) {
  const std::string strGuid(45, 'g');
  Exec("insert into UpdateURLs values (2, 'http://long', 1, '" + strGuid + "', 'Long');");
  const UPDATE_SETTINGS s = Read(2);
  ASSERT_EQ(s.vtUpdateURLs.size(), 1u);
  EXPECT_EQ(std::string(s.vtUpdateURLs[0].szGuid), std::string(39, 'g'));
  EXPECT_EQ(s.vtUpdateURLs[0].strUrl, "http://long");
}

}  // namespace
