// The surroundings of the tests of the file an import names: an exporting
// server's policies, then the importing server with a device of its own
// and its MariaDB database, and the files read back.
#ifndef MIRELUND_ACPOLSET_TEST_IMPORT_FILE_FIXTURE_H
#define MIRELUND_ACPOLSET_TEST_IMPORT_FILE_FIXTURE_H

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "export_test_util.h"
#include "mysql_test_db.h"
#include "orv_test_env.h"

namespace import_file_test {

namespace fs = std::filesystem;

std::u16string Wide(const fs::path& path);
// Every table of a database with its rows, read by a connection of its own.
std::string AllRows(const fs::path& file);
// PRAGMA integrity_check of the file, a line a row ("ok|\n" when whole).
std::string Integrity(const fs::path& file);
// The id the file gives its device "v3": 3 as exported, 43 once an import
// has rewritten the file's ids to the importing server's.
std::string DeviceV3(const fs::path& file);
// The names in the server's temp folder.
std::set<std::string> TempEntries();

class ImportFileTest : public export_test::ExportTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The exporting server's policies in a new file of export 53.
  fs::path Export(std::vector<WORD> vtIds);
  // The exporting server's groups and policies: a group of policy 3.
  fs::path ExportGroups();
  // The importing server, with a device of its own under id 40: the
  // file's devices 1 to 9 become 41 to 49 there, and the import rewrites
  // the file's ids so.
  void BecomeImportingServer();
  // A live database of the server ("rizuvu.db", "hestoril.db").
  static fs::path Live(const char* pszName);

  orvtest::MySqlTestDatabase mysql_;
  orvtest::TempFolder folder_{"import_file"};
};

}  // namespace import_file_test

#endif
