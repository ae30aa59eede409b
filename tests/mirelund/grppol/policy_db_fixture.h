// A temporary policy database for the schema, copy and delete tests, with
// helpers that read whole tables back as comparable rows.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "wrappers/CppSQLite3.h"
#include "orv_test_env.h"

namespace polschema_test {

using Row = std::vector<std::string>;  // SQL NULL reads as "<NULL>"
using Rows = std::vector<Row>;         // sorted
using Snapshot = std::map<std::string, Rows>;

// One column as a create statement declares it.
struct DeclaredColumn {
  std::string strName;
  std::string strType;
  bool bNotNull;
  bool bPrimaryKey;
  std::string strDefault;  // empty: none
};

// The columns of a "create table ... ( ... );" text, table constraints left out.
std::vector<DeclaredColumn> ParseDeclaredColumns(const std::string& strCreateSql);

// A fresh SQLite file in a folder of its own, open with foreign keys on.
class TempDbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::vector<std::string> TableNames();
  Rows Select(const std::string& strSql);
  // Every row of every table.
  Snapshot TakeSnapshot();

  orvtest::TempFolder m_folder{"polschema"};
  std::string m_strPath;
  CppSQLite3DB m_db;
};

// The policy database with every table of the id space and policies 1 to 9.
class PolicyDbTest : public TempDbTest {
 protected:
  void SetUp() override;

  // Tables of the id space that hold rows of a policy by its PolicyId (every
  // per-policy table with that column).
  static std::vector<std::string> PolicyTables();
  // Rows for wPolicyId in every such table (two in list tables), each value
  // derived from nSeed, plus two resolved addresses of each restricted site.
  void FillPolicy(int nPolicyId, int nSeed);
  // The policy's rows of a table without PolicyId (and without URLID for
  // the restricted sites).
  Rows PolicyRows(const std::string& strTable, int nPolicyId);
  std::vector<std::string> RestrictedSiteIds(int nPolicyId);
  int CountAddressesOf(int nPolicyId);
};

}  // namespace polschema_test
