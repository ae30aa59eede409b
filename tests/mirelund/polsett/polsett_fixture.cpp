/*
 * Gives each test a fresh "rizuvu.db" and keeps copies of it between tests. SetUp notes where the
 * log stands and asks RestoreOrMake for the "fresh" state. It then opens the test's own connection
 * with foreign keys on, and the library's shared one. The first time a state is asked for, its
 * maker runs and the file is copied aside. Later tests get that copy written back over the
 * installed file through SQLite's backup. WriteThroughFrontDoor wraps a section writer in a file
 * scope and transaction of its own.
 */
#include "internal/dbhandles.h"
#include "polsett_fixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "grppol/schema.h"
#include "installation_env.h"
#include "internal/internal.h"
#include "log_env.h"
#include "shared/dbscope.h"

namespace polsett_test {

using mirelund_test::ServerEnvironment;

namespace {

// The UTF-16 code units go in as raw bytes, two per unit in the machine's order, and the buffer's
// encoded text comes back for the %Q insert in MakeFresh; u"policy 2" has 8 units, so 16 bytes go
// in.
std::string Encoded(const std::u16string& text) {
  CppSQLite3BlobBuffer blob;
  blob.setBinary(reinterpret_cast<const unsigned char*>(text.data()),
                 static_cast<int>(text.size() * sizeof(char16_t)));
  return blob.getEncoded();
}

namespace fs = std::filesystem;

fs::path RizuvuPath() { return ServerEnvironment::Config() / "rizuvu.db"; }

// An SQLite connection of the copy's own, closed at its end.
struct RawConnection {
  sqlite3* pDB = nullptr;
  // The file is opened for reading and writing, and created when absent. The 10-second busy
  // timeout is set only on success; it makes the copy wait for locks other connections hold on the
  // file instead of failing at once.
  explicit RawConnection(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &pDB, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
        SQLITE_OK)
      sqlite3_busy_timeout(pDB, 10000);
  }
  ~RawConnection() { sqlite3_close(pDB); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
};

// The database of one file made the database of the other, whole, in one
// transaction of the target: connections open on the target (the
// library's own) see the new content as another connection's commit.
void CopyDatabase(const fs::path& from, const fs::path& to) {
  RawConnection source(from);
  RawConnection target(to);
  sqlite3_backup* pBackup = sqlite3_backup_init(target.pDB, "main", source.pDB, "main");
  ASSERT_NE(pBackup, nullptr) << sqlite3_errmsg(target.pDB);
  // -1 copies every page in a single step, so the target changes in one write. Finish runs before
  // the asserts, so the backup is released even when the step failed.
  const int nStep = sqlite3_backup_step(pBackup, -1);
  const int nFinish = sqlite3_backup_finish(pBackup);
  ASSERT_EQ(nStep, SQLITE_DONE) << sqlite3_errstr(nStep);
  ASSERT_EQ(nFinish, SQLITE_OK) << sqlite3_errmsg(target.pDB);
}

}  // namespace

MainTableCreator PolicyTable(DWORD dwTableId) {
  return [dwTableId](CppSQLite3DB* pDB, DWORD* pdwError) {
    return CreatePolicySettingTable(pDB, dwTableId, pdwError) != FALSE;
  };
}

void PolsettTest::SetUp() {
  nLogAtStart_ = log_test::LogEnvironment::Text().size();
  RestoreOrMake("fresh", [this] { MakeFresh(); });
  // An ASSERT inside RestoreOrMake or MakeFresh only returns from that function, so the failure is
  // checked here before the file is used.
  if (HasFatalFailure()) return;
  db_.open(RizuvuPath().c_str());
  db_.enableForeignKeys();
  DWORD dwError = 0;
  ASSERT_TRUE(OpenShared(&dwError)) << dwError;
  // Policies 0 and 1 come from the library's opening and 2 to 9 from MakeFresh, so ten rows show
  // the state arrived whole.
  ASSERT_EQ(Count("select count(*) from policy where PolicyId between 0 and 9;"), 10);
}

// Every table dropped, the tables the library's opening makes, and
// policies 2 to 9.
void PolsettTest::MakeFresh() {
  db_.open(RizuvuPath().c_str());
  db_.enableForeignKeys();
  // Foreign keys are off while dropping, so a table that others reference can go first; the
  // internal sqlite_ tables are left out of the list.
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
    // One digit character per id: nId 3 gives u"policy 3", which holds only while ids stay below
    // 10.
    const std::u16string name = u"policy " + std::u16string(1, static_cast<char16_t>(u'0' + nId));
    db_.runStatement(sql.format("insert into policy values (%d, 0, %Q, NULL, %Q, 'x', 'x', NULL);",
                                nId, Encoded(name).c_str(),
                                ("guid-" + std::to_string(nId)).c_str()));
  }
  db_.close();
}

void PolsettTest::RestoreOrMake(const std::string& strState, const std::function<void()>& make) {
  // The map lives for the whole process, so each state is made at most once per program run and
  // only copied back after that.
  static std::map<std::string, fs::path> kept;
  const auto found = kept.find(strState);
  if (found != kept.end()) {
    ASSERT_NO_FATAL_FAILURE(CopyDatabase(found->second, RizuvuPath()));
    return;
  }
  make();
  if (HasFatalFailure()) return;
  // Named by the process too: a child process of the program keeps its own.
  fs::path copy = ServerEnvironment::Base() /
                  ("rizuvu-" + std::to_string(::getpid()) + "-" + std::to_string(kept.size()) + ".db");
  // With pid 4242 and no state kept yet, the copy is "rizuvu-4242-0.db"; the count of kept states
  // keeps the names of several states apart.
  ASSERT_NO_FATAL_FAILURE(CopyDatabase(RizuvuPath(), copy));
  kept.emplace(strState, copy);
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
  // The transaction begins before the main table is created, so the table and the writer's rows
  // commit or roll back together.
  dbscope::CSqliteTransaction transaction(file.get());
  // A false return leaves the transaction uncommitted, and the end of its scope rolls it back,
  // just as for a failed writer.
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
