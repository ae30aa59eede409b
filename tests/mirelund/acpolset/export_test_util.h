// Helpers of the settings export tests: rows made from a table's own
// columns, the policy table set seeded in the live "rizuvu.db", and export
// files read back.
#ifndef MIRELUND_ACPOLSET_TEST_EXPORT_UTIL_H
#define MIRELUND_ACPOLSET_TEST_EXPORT_UTIL_H

#include <platform/win32.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "polsett_fixture.h"
#include "wrappers/CppSQLite3.h"

namespace export_test {

namespace fs = std::filesystem;

// Values of chosen columns, as SQL literals ("'x'", "6").
using Overrides = std::map<std::string, std::string>;

// One row of index n: every integer column n, every other column 'v<n>',
// unless overridden. Parents and children made this way meet each other's
// foreign keys, since every key of row n is n.
void InsertIndexedRow(CppSQLite3DB& db, const std::string& strTable, int n,
                      const Overrides& overrides = {});

// An SQL literal of a text.
std::string Quoted(const std::string& strText);

// Rows nFirst to nLast of every settings table of the policy table set
// (policy and alt_update_manager aside), in copy order, in one transaction.
void InsertSettingsRows(CppSQLite3DB& db, int nFirst, int nLast);

// Every table of the policy table set made in db, rows 1 to 9 in each
// (alt_update_manager aside, which the exports fill from MySQL).
void SeedPolicyTables(CppSQLite3DB& db);

// The rows of a query, a line each, values separated by '|' (NULL "<null>").
std::string Dump(CppSQLite3DB& db, const std::string& strSql);

// The names of the user tables of a database, sorted.
std::vector<std::string> TableNames(CppSQLite3DB& db);

// An export file read back through a connection of the test's own.
class ExportFile {
 public:
  explicit ExportFile(const std::u16string& wstrPath);
  CppSQLite3DB& Db() { return db_; }
  int Count(const std::string& strTable);
  std::string Dump(const std::string& strTable) { return export_test::Dump(db_, "select * from " + strTable + ";"); }
  int Type() { return db_.runScalar("select ExportType from ORVExportDB;"); }
  fs::path Path() const { return path_; }

 private:
  fs::path path_;
  CppSQLite3DB db_;
};

// The export files of the temp folder whose names start with the prefix.
int FilesWithPrefix(const std::string& strPrefix);

// A fresh "rizuvu.db" with policies 0 to 9 (the policy settings' fixture),
// the server's temp folder, and a path buffer for the exports.
class ExportTest : public polsett_test::PolsettTest {
 protected:
  void SetUp() override;
  // The path the last export named, as the file system names it.
  fs::path ExportedPath() const;

  WCHAR path_[MAX_PATH] = {};
};

}  // namespace export_test

#endif
