// The settings list tables of a "rizuvu.db" made before their PolicyId
// indexes gain them when the file is opened, and keep their rows.
#include <gtest/gtest.h>

#include <string>

#include "grppol/schema.h"
#include "internal/internal.h"
#include "polsett/polsett.h"
#include "polsett_fixture.h"
#include "section_samples.h"

namespace {

using namespace polsett_test;

class PolicyIndexesTest : public PolsettTest {};

TEST_F(PolicyIndexesTest, OpeningAFileMadeBeforeTheIndexesAddsThem) {
  const SCAN_SETTINGS scan = ScanSample(3);
  DWORD dwError = 77;
  ASSERT_TRUE(DBSetPolicySettings(4, SECTION_SCAN_SETTINGS, &scan, nullptr, &dwError));
  const char* pszIndexCount =
      "select count(*) from sqlite_master where type='index' and name='ScanExclusion_PolicyId';";
  EXPECT_EQ(Count(pszIndexCount), 1);
  // The file as an earlier release left it.
  Exec("drop index ScanExclusion_PolicyId;");
  const std::string strTable = Text("select sql from sqlite_master where name='ScanExclusion';");
  CppSQLite3DB db;
  ASSERT_TRUE(OpenDatabase(&db, DB_TYPE_RIZUVU, &dwError)) << dwError;
  CloseDatabase(&db);
  EXPECT_EQ(Count(pszIndexCount), 1);
  EXPECT_EQ(Text("select sql from sqlite_master where name='ScanExclusion';"), strTable);
  EXPECT_EQ(Count("select count(*) from ScanExclusion where PolicyId=4;"), 3);
  const auto pRead = GetSection<SCAN_SETTINGS>(4, SECTION_SCAN_SETTINGS, &dwError);
  ASSERT_NE(pRead, nullptr) << dwError;
  EXPECT_TRUE(*pRead == scan);
}

}  // namespace
