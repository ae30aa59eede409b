// The update managers of the policy and groups exports come from the
// fixture's MariaDB database: those added to the product.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acpolset/acpolset.h"
#include "dbconn/dbconn.h"
#include "export_test_util.h"
#include "msqlpool/msqlpool.h"
#include "mysql_test_db.h"
#include "mysql_test_settings.h"
#include "msqlpool/pool_pointer.h"

namespace {

class UpdateManagersTest : public export_test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    export_test::SeedPolicyTables(Db());
    DestroyMySQLConnectionPool();
    DWORD dwError = 0;
    ASSERT_TRUE(orvtest::StoreMySqlSettings(mysql_, &dwError)) << dwError;
    // Three update managers are stored: {um-a} and {um-b} are added to the product, Gamma ({um-c})
    // is not, and the doubled quote stores the name Beta's.
    mysql_.exec(
        "insert into um_master (guid, um_name, url, is_added_to_orv) values "
        "('{um-b}', 'Beta''s', 'http://beta:8080', 1), ('{um-a}', 'Alpha', 'http://alpha', 1), "
        "('{um-c}', 'Gamma', 'http://gamma', 0);");
  }
  void TearDown() override {
    DestroyMySQLConnectionPool();
    ExportTest::TearDown();
  }

  // Builds the expected dump text: one line per added row, with each field followed by '|',
  // ordered by guid so {um-a} comes before {um-b}.
  std::string AddedUpdateManagers() {
    std::string strRows;
    for (const orvtest::SqlRow& row : mysql_.query(
             "select guid, um_name, url from um_master where is_added_to_orv = 1 order by guid;"))
      strRows += *row[0] + "|" + *row[1] + "|" + *row[2] + "|\n";
    return strRows;
  }

  orvtest::MySqlTestDatabase mysql_;
};

// Both exports write to the same path_; the first ExportFile goes out of scope before the second
// export writes to the file.
TEST_F(UpdateManagersTest, FilesHoldTheUpdateManagersAddedToTheProduct) {
  const std::vector<WORD> vtPolicies = {3, 5};
  // Starting at 99 shows that the export itself sets the code to 0.
  DWORD dwError = 99;
  ASSERT_TRUE(DBExportPoliciesEx(&vtPolicies, path_, MAX_PATH, &dwError));
  EXPECT_EQ(dwError, 0u);
  {
    export_test::ExportFile file(path_);
    EXPECT_EQ(export_test::Dump(file.Db(), "select * from alt_update_manager order by guid;"),
              AddedUpdateManagers());
  }
  ASSERT_TRUE(DBExportGroupsAndPolicies(path_, MAX_PATH, 2, &dwError, 1));
  export_test::ExportFile file(path_);
  EXPECT_EQ(export_test::Dump(file.Db(), "select * from alt_update_manager order by guid;"),
            AddedUpdateManagers());
  // Two rows, because Gamma is not added and so is left out.
  EXPECT_EQ(file.Count("alt_update_manager"), 2);
}

}  // namespace
