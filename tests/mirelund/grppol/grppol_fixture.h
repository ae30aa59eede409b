// One fixture for every test of this folder: a private server installation
// (installation_env.h) whose "rizuvu.db" is rebuilt with its default rows for each
// test, a fresh MariaDB database stored as the library's MySQL settings,
// and helpers that write and read both stores directly.
#ifndef MIRELUND_GRPPOL_TEST_FIXTURE_H
#define MIRELUND_GRPPOL_TEST_FIXTURE_H

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "wrappers/CppMySql.h"
#include "wrappers/CppSQLite3.h"
#include "grppol/grppol.h"
#include "mysql_test_db.h"
#include "sample_policy.h"

namespace grppol_test {

using mirelund_test::SamplePolicy;
std::u16string WideText(const void* pvField, size_t cchField);
ACGROUP_INFO MakeGroup(WORD wId, WORD wParent, WORD wPolicy, const std::u16string& name);

// A pooled MySQL handle for the internal functions that take one.
class PooledHandle {
 public:
  PooledHandle();
  ~PooledHandle();
  CppMySqlDB* get() { return &db_; }
  bool ok() const { return ok_; }

 private:
  CppMySqlDB db_;
  bool ok_ = false;
};

class GrpPolTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // --- "rizuvu.db", on a connection of the test's own.
  CppSQLite3DB& Sqlite() { return sqlite_; }
  int SqliteCount(const std::string& sql);
  // First column of the first row ("<none>" without a row, "<null>" for NULL).
  std::string SqliteText(const std::string& sql);
  // A policy row written directly (name in the stored text form).
  void AddPolicyRow(int nId, const std::u16string& name, const std::string& guid = "g");
  // Many rows in one transaction: ids [nFirst, nLast] except nSkip.
  void AddPolicyRows(int nFirst, int nLast, int nSkip = -1);
  void AddMirrorGroupRow(int nId, int nParent, int nPolicy, const std::u16string& name,
                         const std::string& guid);
  std::u16string StoredPolicyName(int nId);
  std::u16string StoredGroupName(int nId);

  // --- MySQL.
  void AddGroup(int nId, int nParent, int nPolicy, const std::string& nameUtf8,
                const std::string& guid);
  void AddClient(const std::string& guid, int nGroup, int nPolicyStatus, int nClientStatus = 0);
  std::string ClientValue(const std::string& guid, const std::string& column);
  std::optional<std::string> MySqlValue(const std::string& sql) { return db_.queryValue(sql); }
  int MySqlCount(const std::string& sql);

  // --- Through the library.
  void InsertPolicy(WORD wId, const std::u16string& name, WORD wRef = 1);
  void InsertGroup(WORD wId, WORD wParent, WORD wPolicy, const std::u16string& name);

  orvtest::MySqlTestDatabase db_;
  CppSQLite3DB sqlite_;
};

}  // namespace grppol_test

#endif
