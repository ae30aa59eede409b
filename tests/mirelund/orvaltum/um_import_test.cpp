// The update managers of a policy export file entered into um_master, and
// the whole MySQL side data of a policy import.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "internal/dbhandles.h"
#include "wrappers/CppSQLite3.h"
#include "shared/sqlformat.h"
#include "guid_failure.h"
#include "orvaltum/orvaltum.h"
#include "orvaltum/policy_ums.h"
#include "orvaltum_env.h"
#include "orvaltum/util.h"
#include "grppol/schema.h"

namespace orvaltum_test {
namespace {

// A policy export file in a folder of its own.
class ImportTest : public MySqlTest {
 protected:
  // The export database is opened at a path in the test's own temporary folder; each test then
  // creates the tables it needs.
  void SetUp() override {
    MySqlTest::SetUp();
    file_.open((folder_.Path() / "export.db").c_str());
  }
  // Each row is given as guid, name and URL, in the order the tests use for the alternate table.
  void MakeAltTable(const std::vector<std::vector<std::string>>& rows) {
    DWORD dwError = 0;
    ASSERT_TRUE(CreateGlobalTable(&file_, GLOBAL_TABLE_ID_ALTERNATE_UPDATE_MANAGERS, &dwError));
    for (const auto& r : rows)
      file_.runStatement(
          mirelund_sql::FormatSql("insert into alt_update_manager values (%Q, %Q, %Q);",
                                  r[0].c_str(), r[1].c_str(), r[2].c_str())
              .c_str());
  }
  // IDs are numbered from 1 in the order of the URLs.
  void MakeGlobalUrls(const std::vector<std::string>& urls) {
    DWORD dwError = 0;
    ASSERT_TRUE(CreateGlobalTable(&file_, GLOBAL_TABLE_ID_UPDATE_URLS, &dwError));
    int id = 0;
    for (const auto& url : urls)
      file_.runStatement(mirelund_sql::FormatSql("insert into GlobalUpdateURLs values (%d, %Q);",
                                                 ++id, url.c_str())
                             .c_str());
  }
  // Runs the import on a pooled handle of its own.
  bool Import(std::vector<UM_BASIC_INFO>& list, BYTE& flag, DWORD& dwError) {
    // The handle is taken from the pool for this call only. If it cannot be opened, its code is
    // left in dwError.
    dbscope::CMySqlHandle mysql;
    if (!mysql.Open(&dwError)) return false;
    return ImportUMBasicInfoList(list, &dwError, &file_, mysql.get(), &flag);
  }
  std::string Row(const std::string& guid) {
    auto rows =
        db_.query("select um_name, url, is_added_to_orv from um_master where guid='" + guid + "'");
    if (rows.empty()) return "<none>";
    return *rows[0][0] + "|" + *rows[0][1] + "|" + *rows[0][2];
  }

  orvtest::TempFolder folder_{"orvaltum_import"};
  CppSQLite3DB file_;
};

TEST_F(ImportTest, OlderFileUrlsBecomeUpdateManagersNamedLikeTheirUrl) {
  MakeGlobalUrls({"http://one/", "http://two/"});
  db_.exec(
      "insert into um_master (guid, um_name, url, is_added_to_orv, is_assoc_client) values "
      "('have-two', 'http://two/', 'http://two/', 1, 0)");
  std::vector<UM_BASIC_INFO> list;
  BYTE flag = 9;
  DWORD dwError = 77;
  ASSERT_TRUE(Import(list, flag, dwError));
  EXPECT_EQ(dwError, 0u);
  // The file holds only GlobalUpdateURLs, which sets the flag to 1.
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(list.size(), 2u);
  // A URL with no update manager yet gets a new 36-character GUID, takes its URL as its name, and
  // is stored as added.
  EXPECT_EQ(std::strlen(list[0].szGuid), 36u);
  EXPECT_EQ(list[0].strUmName, "http://one/");
  EXPECT_EQ(list[0].strUrl, "http://one/");
  EXPECT_EQ(Row(list[0].szGuid), "http://one/|http://one/|1");
  EXPECT_STREQ(list[1].szGuid, "have-two");
  EXPECT_EQ(Count("select count(*) from um_master"), 2);
}

TEST_F(ImportTest, UrlThatNeedsANewGuidFailsWith1WhenNoneCanBeMade) {
  MakeGlobalUrls({"http://one/"});
  std::vector<UM_BASIC_INFO> list;
  BYTE flag = 9;
  DWORD dwError = 77;
  {
    // Within this scope GUID creation fails, so the first URL cannot get a guid. The import stops
    // with code 1 and stores nothing.
    orvtest::ScopedGuidFailure noGuids;
    EXPECT_FALSE(Import(list, flag, dwError));
  }
  EXPECT_EQ(dwError, 1u);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(Count("select count(*) from um_master"), 0);
}

TEST_F(ImportTest, TakenNamesGetTheNextFreeIndex) {
  // The local row already holds 'Main', so g-1 becomes Main_1. g-2 collides with Main and with the
  // Main_1 just given, so it gets Main_2. The local row keeps its name. The flag is 0 for a file
  // with the alternate table.
  MakeAltTable({{"g-1", "Main", "http://m1/"}, {"g-2", "Main", "http://m2/"}});
  db_.exec(
      "insert into um_master (guid, um_name, url, is_added_to_orv) values "
      "('local', 'Main', 'http://local/', 1)");
  std::vector<UM_BASIC_INFO> list;
  BYTE flag = 9;
  DWORD dwError = 77;
  ASSERT_TRUE(Import(list, flag, dwError));
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0].szGuid, "g-1");
  EXPECT_EQ(list[0].strUmName, "Main_1");
  EXPECT_EQ(list[1].strUmName, "Main_2");
  EXPECT_EQ(Row("g-1"), "Main_1|http://m1/|1");
  EXPECT_EQ(Row("g-2"), "Main_2|http://m2/|1");
  EXPECT_EQ(Row("local"), "Main|http://local/|1");
}

TEST_F(ImportTest, AddedUpdateManagersStayAsStoredAndClientOnesAreAdded) {
  // 'added' is stored as already added, while 'client' is only associated with a client and has an
  // empty name and URL.
  MakeAltTable({{"added", "File name", "http://file/"}, {"client", "Client UM", "http://c/"}});
  db_.exec(
      "insert into um_master (guid, um_name, url, is_added_to_orv, is_assoc_client) values "
      "('added', 'Stored', 'http://stored/', 1, 0), ('client', '', '', 0, 1)");
  std::vector<UM_BASIC_INFO> list;
  BYTE flag = 9;
  DWORD dwError = 77;
  ASSERT_TRUE(Import(list, flag, dwError));
  ASSERT_EQ(list.size(), 2u);
  // For an update manager already added, the stored name and URL win over the file's.
  EXPECT_EQ(list[0].strUmName, "Stored");
  EXPECT_EQ(list[0].strUrl, "http://stored/");
  EXPECT_EQ(Row("added"), "Stored|http://stored/|1");
  EXPECT_EQ(Row("client"), "Client UM|http://c/|1");  // updated in place
  EXPECT_EQ(Count("select count(*) from um_master"), 2);
}

TEST_F(ImportTest, EmptyTableLeavesTheListAlone) {
  MakeAltTable({});
  // This entry, preset by the caller, must survive an empty table.
  std::vector<UM_BASIC_INFO> list(1);
  std::strcpy(list[0].szGuid, "kept");
  BYTE flag = 9;
  DWORD dwError = 77;
  ASSERT_TRUE(Import(list, flag, dwError));
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list[0].szGuid, "kept");
}

TEST_F(ImportTest, FileWithoutEitherTableFailsWith9) {
  std::vector<UM_BASIC_INFO> list;
  BYTE flag = 9;
  DWORD dwError = 77;
  // With neither table present the import fails with 9, and the flag is still set to 1.
  EXPECT_FALSE(Import(list, flag, dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_EQ(flag, 1);
}

TEST_F(ImportTest, ImportDataHoldsUpdateManagersServersTextsAndExcludedIds) {
  MakeAltTable({{"g-1", "Branch", "http://b/"}});
  db_.exec(
      "insert into pm_server_info (pm_server, pm_server_guid, pm_server_name) values "
      "('default', 'd', 'Built-in'), ('pm.local', 'pm-1', 'Patch 1')");
  IMPORT_POL_MYSQL_DATA data;
  DWORD dwError = 77;
  // The result combines the update-manager import with the pm_server_info rows. The 'default' row
  // is left out, so only pm-1 is listed.
  ASSERT_TRUE(GetSetImportPolicyMySQLData(&data, &dwError, &file_));
  EXPECT_EQ(dwError, 0u);
  ASSERT_EQ(data.vtUmBasicInfo.size(), 1u);
  EXPECT_EQ(data.vtUmBasicInfo[0].strUmName, "Branch");
  EXPECT_EQ(data.byUmFromGlobalUpdateUrls, 0);
  ASSERT_EQ(data.vtPatchServers.size(), 1u);
  EXPECT_EQ(data.vtPatchServers[0].pm_server_guid, "pm-1");
  // Both texts come from the string table that ServerEnvironment writes into the installation
  // root.
  EXPECT_EQ(std::u16string(data.wszInbound), u"Inbound");
  EXPECT_EQ(std::u16string(data.wszOutbound), u"Outbound");
  EXPECT_EQ(data.strExcludedAppSubCategoryIds,
            "74,123,391,449,507,508,509,510,526,571,676,757,771,802,813,820,1023,1145,1275,1297,"
            "1735,1790,1857,2008,2094,2128");

  // A null data pointer is refused.
  EXPECT_FALSE(GetSetImportPolicyMySQLData(nullptr, &dwError, &file_));
}

}  // namespace
}  // namespace orvaltum_test
