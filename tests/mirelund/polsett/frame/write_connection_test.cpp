// The section writes' connection, kept open between calls: it follows the
// installation's "rizuvu.db" when the file is replaced or removed, and no
// call leaves a transaction open on it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

#include "grppol/writedb.h"
#include "installation_env.h"
#include "polsett/polsett.h"
#include "polsett_fixture.h"
#include "section_samples.h"
#include "wrappers/CppSQLite3.h"

namespace {

namespace fs = std::filesystem;
using namespace polsett_test;
using mirelund_test::ServerEnvironment;

fs::path Installed() { return ServerEnvironment::Config() / "rizuvu.db"; }

BOOL WriteGeneral(WORD wPolicyId, int nSeed, DWORD* pdwError) {
  const GENERAL_SETTINGS record = GeneralSample(nSeed);
  return DBSetPolicySettings(wPolicyId, SECTION_GENERAL_SETTINGS, &record, nullptr, pdwError);
}

// The rows of the policy's general settings in the file at path.
int GeneralRows(const fs::path& path, WORD wPolicyId) {
  CppSQLite3DB db;
  db.open(path.c_str());
  if (!db.hasTable("GeneralSettings")) return 0;
  return db.runScalar(
      ("select count(*) from GeneralSettings where PolicyId=" + std::to_string(wPolicyId) + ";")
          .c_str());
}

// Whether another connection can take the write lock at once, as it can
// only when no connection of the file holds a transaction that wrote.
bool WriteLockIsFree() {
  sqlite3* pDB = nullptr;
  const bool bOpened = sqlite3_open(Installed().c_str(), &pDB) == SQLITE_OK;
  const bool bFree =
      bOpened && sqlite3_exec(pDB, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (bFree) sqlite3_exec(pDB, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(pDB);
  return bFree;
}

// The original file moved aside for the test and put back afterwards: the
// library's shared reading connection and the fixture's stay on it.
class OriginalAside {
 public:
  OriginalAside() : aside_(ServerEnvironment::Config() / "rizuvu.aside") {
    fs::rename(Installed(), aside_);
  }
  ~OriginalAside() { fs::rename(aside_, Installed()); }
  OriginalAside(const OriginalAside&) = delete;
  OriginalAside& operator=(const OriginalAside&) = delete;
  const fs::path& path() const { return aside_; }

 private:
  fs::path aside_;
};

class WriteConnectionTest : public PolsettTest {};

struct Replacement {
  const char* pszName;
  // Puts the new installed file in place (the original already moved aside).
  std::function<void(const fs::path& original)> install;
  // A policy the new file holds.
  WORD wPolicyId;
};

TEST_F(WriteConnectionTest, KeptConnectionFollowsTheInstalledFile) {
  const Replacement cases[] = {
      {"replaced by a copy",
       [](const fs::path& original) { fs::copy_file(original, Installed()); }, 5},
      // The write makes a new file with policies 0 and 1.
      {"removed", [](const fs::path&) {}, 1},
  };
  for (const Replacement& c : cases) {
    SCOPED_TRACE(c.pszName);
    DWORD dwError = 77;
    ASSERT_TRUE(WriteGeneral(4, 2, &dwError)) << NewLog();
    {
      OriginalAside original;
      c.install(original.path());
      dwError = 77;
      ASSERT_TRUE(WriteGeneral(c.wPolicyId, 3, &dwError)) << NewLog();
      EXPECT_EQ(dwError, 0u);
      EXPECT_EQ(GeneralRows(Installed(), c.wPolicyId), 1);
      EXPECT_EQ(GeneralRows(original.path(), c.wPolicyId), 0);
      EXPECT_EQ(GeneralRows(original.path(), 4), 1);
    }
    // The original is back in place: the next write reaches it again.
    ASSERT_TRUE(WriteGeneral(6, 2, &dwError)) << NewLog();
    EXPECT_EQ(Count("select count(*) from GeneralSettings where PolicyId=6;"), 1);
    Exec("delete from GeneralSettings;");
  }
}

TEST_F(WriteConnectionTest, FailedWriteLeavesNoTransactionOpen) {
  const struct {
    const char* pszName;
    const char* pszSetUp;  // run before the failing write, or null
    WORD wPolicyId;
  } cases[] = {
      {"policy without a row", nullptr, 50},
      {"row refused by the file",
       "create trigger RefuseGeneral before insert on GeneralSettings "
       "begin select RAISE(ABORT, 'general refused'); end;",
       4},
  };
  DWORD dwError = 0;
  ASSERT_TRUE(WriteGeneral(3, 1, &dwError)) << NewLog();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    if (c.pszSetUp != nullptr) Exec(c.pszSetUp);
    dwError = 77;
    EXPECT_FALSE(WriteGeneral(c.wPolicyId, 2, &dwError));
    EXPECT_EQ(dwError, 1u);
    EXPECT_TRUE(WriteLockIsFree());
    Exec("drop trigger if exists RefuseGeneral;");
    dwError = 77;
    EXPECT_TRUE(WriteGeneral(5, 4, &dwError)) << NewLog();
    EXPECT_EQ(dwError, 0u);
    const auto pRead = GetSection<GENERAL_SETTINGS>(5, SECTION_GENERAL_SETTINGS, &dwError);
    ASSERT_NE(pRead, nullptr);
    EXPECT_TRUE(*pRead == GeneralSample(4));
    EXPECT_EQ(Count("select count(*) from GeneralSettings;"), 2);
  }
}

// A scope that ends inside a transaction (its rollback failed) gives the
// transaction up with the connection; the next scope opens it again.
TEST_F(WriteConnectionTest, ScopeEndingInATransactionClosesTheConnection) {
  DWORD dwError = 77;
  {
    grppol::CPolicyWriteDb writer;
    ASSERT_TRUE(writer.Open(&dwError)) << dwError;
    writer.get()->runStatement("BEGIN IMMEDIATE TRANSACTION;");
    writer.get()->runStatement("create table LeftOpen (a integer);");
    EXPECT_FALSE(WriteLockIsFree());
  }
  EXPECT_TRUE(WriteLockIsFree());
  EXPECT_EQ(Count("select count(*) from sqlite_master where name='LeftOpen';"), 0);
  EXPECT_NE(NewLog().find("A transaction was left open on the policy database"),
            std::string::npos);
  ASSERT_TRUE(WriteGeneral(2, 1, &dwError)) << NewLog();
  EXPECT_EQ(dwError, 0u);
}

}  // namespace
