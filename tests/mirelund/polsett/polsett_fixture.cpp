#include "internal/dbhandles.h"
#include "polsett_fixture.h"

#include <string>

#include "grppol/schema.h"
#include "installation_env.h"
#include "internal/internal.h"
#include "log_env.h"
#include "shared/dbscope.h"

namespace polsett_test {

using mirelund_test::ServerEnvironment;

namespace {

std::string Encoded(const std::u16string& text) {
  CppSQLite3BlobBuffer blob;
  blob.setBinary(reinterpret_cast<const unsigned char*>(text.data()),
                 static_cast<int>(text.size() * sizeof(char16_t)));
  return blob.getEncoded();
}

}  // namespace

MainTableCreator PolicyTable(DWORD dwTableId) {
  return [dwTableId](CppSQLite3DB* pDB, DWORD* pdwError) {
    return CreatePolicySettingTable(pDB, dwTableId, pdwError) != FALSE;
  };
}

void PolsettTest::SetUp() {
  nLogAtStart_ = log_test::LogEnvironment::Text().size();
  db_.open((ServerEnvironment::Config() / "rizuvu.db").c_str());
  db_.enableForeignKeys();
  db_.runStatement("PRAGMA foreign_keys=OFF;");
  CppSQLite3Table tables = db_.loadTable(
      "select name from sqlite_master where type='table' and name not like 'sqlite_%';");
  for (int i = 0; i < tables.numRows(); ++i) {
    tables.setRow(i);
    db_.runStatement(("drop table \"" + std::string(tables.fieldText(0)) + "\";").c_str());
  }
  db_.runStatement("PRAGMA foreign_keys=ON;");
  // The opening makes the policy and group tables with policies 0 and 1.
  CppSQLite3DB fresh;
  DWORD dwError = 0;
  ASSERT_TRUE(OpenDatabase(&fresh, DB_TYPE_RIZUVU, &dwError)) << dwError;
  CloseDatabase(&fresh);
  ASSERT_TRUE(OpenShared(&dwError)) << dwError;
  CppSQLite3FormatBuffer sql;
  for (int nId = 2; nId <= 9; ++nId) {
    const std::u16string name = u"policy " + std::u16string(1, static_cast<char16_t>(u'0' + nId));
    db_.runStatement(sql.format("insert into policy values (%d, 0, %Q, NULL, %Q, 'x', 'x', NULL);",
                                nId, Encoded(name).c_str(),
                                ("guid-" + std::to_string(nId)).c_str()));
  }
  ASSERT_EQ(Count("select count(*) from policy where PolicyId between 0 and 9;"), 10);
}

void PolsettTest::TearDown() { db_.close(); }

void PolsettTest::Exec(const std::string& strSql) { db_.runStatement(strSql.c_str()); }

int PolsettTest::Count(const std::string& strSql) { return db_.runScalar(strSql.c_str()); }

std::string PolsettTest::Text(const std::string& strSql) {
  CppSQLite3Table t = db_.loadTable(strSql.c_str());
  if (t.numRows() == 0) return "<none>";
  const char* pszText = t.fieldText(0);
  return pszText != nullptr ? pszText : "<null>";
}

std::string PolsettTest::NewLog() const {
  return log_test::LogEnvironment::Text().substr(nLogAtStart_);
}

bool PolsettTest::OpenShared(DWORD* pdwError) { return OpenDatabase(pdwError); }

BOOL PolsettTest::WriteThroughFrontDoor(const MainTableCreator& createMain,
                                        const std::function<BOOL(CppSQLite3DB*, DWORD*)>& writer,
                                        DWORD* pdwError) {
  dbscope::CSqliteFile file;
  if (!file.Open(DB_TYPE_RIZUVU, pdwError)) return FALSE;
  dbscope::CSqliteTransaction transaction(file.get());
  if (!createMain(file.get(), pdwError)) return FALSE;
  if (!writer(file.get(), pdwError)) return FALSE;  // the scope's end rolls back
  transaction.Commit();
  return TRUE;
}

}  // namespace polsett_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new log_test::LogEnvironment());
  ::testing::AddGlobalTestEnvironment(new mirelund_test::ServerEnvironment());
  return RUN_ALL_TESTS();
}
