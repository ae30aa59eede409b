// A connection on a held file (plat::HeldFile): SQLite reads, attaches and
// locks the file that was opened, whatever its path names afterwards.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "orv_test_env.h"
#include "wrappers/CppSQLite3.h"
#include "test_paths.h"

namespace {

class HeldFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CppSQLite3DB db;
    db.open(path_.c_str());
    db.runStatement("create table t (x integer); insert into t values (1), (2);");
  }

  // The file held, then a FIFO renamed over its path.
  plat::HeldFile HeldThenSwapped() {
    plat::HeldFile held;
    EXPECT_TRUE(held.Open(path_));
    const std::string strFifo = path_ + ".fifo";
    EXPECT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    EXPECT_EQ(std::rename(strFifo.c_str(), path_.c_str()), 0);
    return held;
  }

  orvtest::TempFolder folder_{"mirelund_held"};
  const std::string path_ = (folder_.Path() / "held.db").string();
};

TEST_F(HeldFileTest, ReadsTheFileThatWasOpenedNotThePath) {
  CppSQLite3DB db;
  db.openReadOnly(HeldThenSwapped());
  EXPECT_EQ(db.runScalar("select count(*) from t;"), 2);
  EXPECT_EQ(std::string(db.fileName()).rfind("/proc/self/fd/", 0), 0u) << db.fileName();
  EXPECT_THROW(db.runStatement("insert into t values (3);"), CppSQLite3Exception);

  // A file that is not held fails as a missing one does.
  try {
    db.openReadOnly(plat::HeldFile());
    ADD_FAILURE() << "opened nothing";
  } catch (const CppSQLite3Exception& e) {
    EXPECT_EQ(e.code(), SQLITE_CANTOPEN);
  }
}

// Attached to another connection, the held file is read and written there
// inside that connection's transactions, rolled back or committed.
TEST_F(HeldFileTest, AttachedFileIsWrittenInTheOtherConnectionsTransaction) {
  CppSQLite3DB file;
  file.openReadOnly(HeldThenSwapped());
  CppSQLite3DB live;
  live.open((folder_.Path() / "live.db").string().c_str());
  live.runStatement("create table own (y integer);");
  file.attachTo(live, "Imported");
  live.runStatement(
      "begin immediate; insert into own values (1); insert into Imported.t values (3); rollback;");
  EXPECT_EQ(file.runScalar("select count(*) from t;"), 2);
  live.runStatement(
      "begin immediate; insert into own values (1); insert into Imported.t values (4); commit;");
  EXPECT_EQ(file.runScalar("select sum(x) from t;"), 7);
  live.runStatement("detach Imported;");
}

// The held name reaches the same file as its path: a reader's transaction
// on the held file keeps a writer on the path from committing, and the
// writer's rows are seen once it has.
TEST_F(HeldFileTest, LocksAreThoseOfTheFileItself) {
  plat::HeldFile held;
  ASSERT_TRUE(held.Open(path_));
  CppSQLite3DB reader;
  reader.openReadOnly(std::move(held));
  sqlite3* pWriter = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &pWriter, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_busy_timeout(pWriter, 0);
  reader.runStatement("begin; select count(*) from t;");
  ASSERT_EQ(sqlite3_exec(pWriter, "begin immediate; insert into t values (5);", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(pWriter, "commit;", nullptr, nullptr, nullptr), SQLITE_BUSY);
  reader.runStatement("commit;");
  EXPECT_EQ(sqlite3_exec(pWriter, "commit;", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(reader.runScalar("select count(*) from t;"), 3);
  sqlite3_close(pWriter);
}

// The held-file VFS changes the open call of SQLite's default VFS, which
// every connection of the process shares, as the library loads. A copy of
// the library loaded and closed again (the export tool checks a server
// root's copy so) leaves every later open working, in a child process.
TEST_F(HeldFileTest, ALibraryCopyLoadedAndClosedLeavesOpensWorking) {
  EXPECT_EXIT(
      {
        void* pCopy = dlopen((std::string(orvtest::TestBinDir()) + "/libmirelund.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (pCopy == nullptr) std::_Exit(2);
        dlclose(pCopy);
        sqlite3* pDb = nullptr;
        const int nOpened = sqlite3_open_v2(path_.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr);
        const int nRead = sqlite3_exec(pDb, "select count(*) from t;", nullptr, nullptr, nullptr);
        sqlite3_close(pDb);
        std::_Exit(nOpened == SQLITE_OK && nRead == SQLITE_OK ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
