// The policy import's part around the merge of an export file's global
// catalogues: "rizuvu.db" on a connection of its own with the file
// attached as "ImportedDB", the file opened once more as the source, and
// one "BEGIN IMMEDIATE TRANSACTION;" until End. The merge's steps and
// their results are the test's.
#ifndef MIRELUND_POLSETT_TEST_IMPORT_SESSION_H
#define MIRELUND_POLSETT_TEST_IMPORT_SESSION_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "internal/internal.h"
#include "wrappers/CppSQLite3.h"

namespace polsett_test {

struct ImportSession {
  CppSQLite3DB rizuvu;
  CppSQLite3DB source;
  DWORD dwRead = 99, dwAdd = 99, dwChange = 99;
  bool bRead = false, bAdd = false, bChange = false;

  void Begin(const std::filesystem::path& file) {
    DWORD dwError = 0;
    ASSERT_TRUE(OpenDatabase(&rizuvu, DB_TYPE_RIZUVU, &dwError));
    rizuvu.runStatement(("attach '" + file.string() + "' as ImportedDB;").c_str());
    source.open(file.c_str());
    rizuvu.runStatement("BEGIN IMMEDIATE TRANSACTION;");
  }

  void End(bool bCommit) {
    rizuvu.runStatement(bCommit ? "COMMIT TRANSACTION;" : "ROLLBACK;");
    source.close();
    CloseDatabase(&rizuvu);
  }
};

}  // namespace polsett_test

#endif
