// The schema cache of the policy export: written by the first export, used
// as it is while it holds this release's tables, made anew otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "acpolset/acpolset.h"
#include "export_test_util.h"
#include "installation_env.h"

namespace {

namespace fs = std::filesystem;
using export_test::Dump;
using export_test::ExportFile;
using mirelund_test::ServerEnvironment;

fs::path CachePath() { return ServerEnvironment::Config() / "polschma.dat"; }

struct Stamp {
  ino_t ino = 0;
  long long llModifiedNs = 0;
  bool operator==(const Stamp& o) const { return ino == o.ino && llModifiedNs == o.llModifiedNs; }
};

Stamp StampOf(const fs::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  return {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

// The schema of a database as its CREATE texts.
std::string Schema(CppSQLite3DB& db) {
  return Dump(db, "select type, name, sql from sqlite_master order by type, name;");
}

int AsideFiles() {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(ServerEnvironment::Config()))
    if (entry.path().filename().string().rfind("polschma", 0) == 0 &&
        entry.path().extension() == ".tmp")
      ++n;
  return n;
}

class SchemaCacheTest : public export_test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    export_test::SeedPolicyTables(Db());
    fs::remove_all(CachePath());
  }

  // An export of policies 3 and 5 that must succeed; the file's schema.
  std::string ExportAndReadSchema() {
    DWORD dwError = 99;
    EXPECT_TRUE(DBExportPoliciesEx(&ids_, path_, MAX_PATH, &dwError));
    EXPECT_EQ(dwError, 0u);
    ExportFile file(path_);
    EXPECT_EQ(file.Count("ScanSettings"), 2);
    EXPECT_EQ(file.Count("ORVExportDB"), 1);
    return Schema(file.Db());
  }

  std::vector<WORD> ids_ = {3, 5};
};

TEST_F(SchemaCacheTest, FirstExportWritesItAndTheNextOnesOnlyReadIt) {
  const std::string strSchema = ExportAndReadSchema();
  ASSERT_TRUE(fs::exists(CachePath()));
  {
    CppSQLite3DB cache;
    cache.openReadOnly(CachePath().c_str());
    EXPECT_EQ(Schema(cache), strSchema);
    EXPECT_EQ(cache.runScalar("select count(*) from ORVExportDB;"), 0);
    EXPECT_EQ(cache.runScalar("select count(*) from policy;"), 0);
  }
  const Stamp before = StampOf(CachePath());
  const size_t nLog = NewLog().size();
  EXPECT_EQ(ExportAndReadSchema(), strSchema);
  EXPECT_EQ(ExportAndReadSchema(), strSchema);
  EXPECT_TRUE(StampOf(CachePath()) == before);
  EXPECT_NE(NewLog().find("File present.", nLog), std::string::npos);
  EXPECT_EQ(NewLog().find("making them anew", nLog), std::string::npos);
  EXPECT_EQ(AsideFiles(), 0);
}

// A cache that no longer fits is not used: the export makes the tables
// and goes on, and (where it can) leaves a fitting cache behind.
struct StaleCase {
  const char* pszName;
  void (*pfnSpoil)();
  bool bRenewed;           // a fitting cache is in place afterwards
  const char* pszLogged;
};

void LackAColumn() {
  CppSQLite3DB cache;
  cache.open(CachePath().c_str());
  cache.runStatement("drop table ScanExclusion; drop table ScanSettings;");
  cache.runStatement("create table ScanSettings (PolicyId integer PRIMARY KEY NOT NULL);");
}
void NoDatabase() { std::ofstream(CachePath(), std::ios::trunc) << "not a database at all"; }
void Unreadable() {
  fs::remove(CachePath());
  fs::create_directory(CachePath());
}

TEST_F(SchemaCacheTest, StaleCacheIsMadeAnew) {
  const StaleCase cases[] = {
      {"lacks a column", LackAColumn, true, "making them anew"},
      {"no database", NoDatabase, true, "making them anew"},
      {"cannot be copied", Unreadable, false, "CopyFileW Failed. so continue with new file"},
  };
  const std::string strSchema = ExportAndReadSchema();
  for (const StaleCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    ExportAndReadSchema();  // a fitting cache to spoil
    c.pfnSpoil();
    const size_t nLog = NewLog().size();
    EXPECT_EQ(ExportAndReadSchema(), strSchema);
    EXPECT_NE(NewLog().find(c.pszLogged, nLog), std::string::npos);
    if (c.bRenewed) {
      CppSQLite3DB cache;
      cache.openReadOnly(CachePath().c_str());
      EXPECT_EQ(Schema(cache), strSchema);
    }
    EXPECT_EQ(AsideFiles(), 0);
    fs::remove_all(CachePath());
  }
}

}  // namespace
