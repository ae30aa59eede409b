/*
 * Builds the two servers and reads files back for the import tests. SetUp seeds the exporting
 * server's policy tables, and Export or ExportGroups writes a file from them.
 * BecomeImportingServer then turns the same test into the importing server, so tests call it after
 * exporting. The free helpers each open a connection of their own to the named file.
 */
#include "import_file_fixture.h"

#include "acpolset/acpolset.h"
#include "acpolset/tableset.h"
#include "shared/blobtext.h"
#include "installation_env.h"
#include "msqlpool/msqlpool.h"
#include "mysql_test_settings.h"

namespace import_file_test {

std::u16string Wide(const fs::path& path) { return plat::ToU16(path.string()); }

std::string AllRows(const fs::path& file) {
  CppSQLite3DB db;
  db.openReadOnly(file.c_str());
  std::string strAll;
  // Each table's rows follow its name, so two dumps differ whenever any row of any table differs.
  for (const std::string& strTable : export_test::TableNames(db))
    strAll += strTable + ":\n" + export_test::Dump(db, "select * from \"" + strTable + "\";");
  return strAll;
}

std::string Integrity(const fs::path& file) {
  CppSQLite3DB db;
  // This one is opened writable, while the other readers here open read-only.
  db.open(file.c_str());
  return export_test::Dump(db, "PRAGMA integrity_check;");
}

std::string DeviceV3(const fs::path& file) {
  CppSQLite3DB db;
  db.openReadOnly(file.c_str());
  return export_test::Dump(db, "select DeviceId from DcGlobalDevices where DeviceName = 'v3';");
}

std::set<std::string> TempEntries() {
  std::set<std::string> entries;
  const fs::path folder = mirelund_test::ServerEnvironment::Root() / "temp";
  std::error_code error;
  // With the error_code overload, a missing temp folder yields an empty set instead of throwing.
  for (const auto& entry : fs::directory_iterator(folder, error))
    entries.insert(entry.path().filename().string());
  return entries;
}

void ImportFileTest::SetUp() {
  ExportTest::SetUp();
  export_test::SeedPolicyTables(Db());
}

void ImportFileTest::TearDown() {
  DestroyMySQLConnectionPool();
  ExportTest::TearDown();
}

fs::path ImportFileTest::Export(std::vector<WORD> vtIds) {
  DWORD dwError = 99;
  // A failed export is only recorded as a test failure, and the expected path is still returned.
  EXPECT_TRUE(DBExportPolicies(&vtIds, path_, MAX_PATH, &dwError)) << dwError;
  return ExportedPath();
}

fs::path ImportFileTest::ExportGroups() {
  Exec("insert into groups values (10, 0, 3, " +
       export_test::Quoted(EncodeWideText(u"Sales")) + ", 'g-10');");
  DWORD dwError = 99;
  EXPECT_TRUE(DBExportGroupsAndPolicies(path_, MAX_PATH, 1, &dwError, 1)) << dwError;
  return ExportedPath();
}

void ImportFileTest::BecomeImportingServer() {
  // The exporting server's connection is closed before PolsettTest::SetUp sets the server up
  // again.
  Db().close();
  PolsettTest::SetUp();
  Exec("delete from policy where PolicyId > 2;");
  DWORD dwError = 0;
  polsett::SectionCall call(DBLOG_HERE, &Db(), &dwError);
  Exec("begin;");
  // The policy tables are all made inside the one transaction begun above.
  for (const acpolset::TableMaker& maker : acpolset::PolicyTableCreation())
    ASSERT_TRUE(acpolset::MakeTable(call, maker));
  Exec("commit;");
  for (int n = 1; n <= 9; ++n) {
    export_test::InsertIndexedRow(Db(), "DcGlobalDevCat", n);
    export_test::InsertIndexedRow(Db(), "DcGlobalDevTypes", n);
  }
  export_test::InsertIndexedRow(Db(), "DcGlobalDevices", 40,
                                {{"DevTypeId", "3"}, {"DevGuid", "'own'"}});
  MYSQL_SETTINGS settings = orvtest::MySqlSettingsFor(mysql_);
  ASSERT_TRUE(DBSetMySqlSettings(&settings, &dwError)) << dwError;
  // This runs after the settings are stored, so the pool holds none of this setup's connections.
  DestroyMySQLConnectionPool();
}

fs::path ImportFileTest::Live(const char* pszName) {
  return mirelund_test::ServerEnvironment::Config() / pszName;
}

}  // namespace import_file_test
