// A connection on a private copy of a file (plat::PrivateCopy): SQLite
// reads and attaches the copy, never the file itself, and removes the copy
// when it closes.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "orv_test_env.h"
#include "test_paths.h"
#include "wrappers/CppSQLite3.h"

namespace {

class PrivateCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CppSQLite3DB db;
    db.open(path_.c_str());
    db.runStatement("create table t (x integer); insert into t values (1), (2);");
  }

  // The file copied, then a FIFO renamed over its path.
  plat::PrivateCopy CopiedThenSwapped() {
    plat::PrivateCopy copy;
    EXPECT_TRUE(copy.Pin(path_));
    std::ofstream(copyPath_.string()).close();
    EXPECT_TRUE(copy.CopyTo(copyPath_.string()));
    const std::string strFifo = path_ + ".fifo";
    EXPECT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    EXPECT_EQ(std::rename(strFifo.c_str(), path_.c_str()), 0);
    return copy;
  }

  orvtest::TempFolder folder_{"mirelund_copy"};
  const std::string path_ = (folder_.Path() / "file.db").string();
  const std::filesystem::path copyPath_ = folder_.Path() / "copy.db";
};

TEST_F(PrivateCopyTest, ReadsTheCopyAndRemovesItWhenClosed) {
  CppSQLite3DB db;
  db.openCopy(CopiedThenSwapped());
  EXPECT_EQ(db.runScalar("select count(*) from t;"), 2);
  EXPECT_EQ(std::string(db.fileName()), copyPath_.string());
  EXPECT_THROW(db.runStatement("insert into t values (3);"), CppSQLite3Exception);
  db.close();
  EXPECT_FALSE(std::filesystem::exists(copyPath_));

  // A copy of nothing fails as a missing file does.
  try {
    db.openCopy(plat::PrivateCopy());
    ADD_FAILURE() << "opened nothing";
  } catch (const CppSQLite3Exception& e) {
    EXPECT_EQ(e.code(), SQLITE_CANTOPEN);
  }
}

// Attached to another connection, the copy is written there inside that
// connection's transactions, rolled back or committed, with a journal of
// its own beside it (both files commit together); written back, the file
// holds what was committed.
TEST_F(PrivateCopyTest, AttachedCopyIsWrittenInTheOtherConnectionsTransaction) {
  plat::PrivateCopy copy;
  ASSERT_TRUE(copy.Pin(path_));
  std::ofstream(copyPath_.string()).close();
  ASSERT_TRUE(copy.CopyTo(copyPath_.string()));
  CppSQLite3DB file;
  file.openCopy(std::move(copy));
  CppSQLite3DB live;
  live.open((folder_.Path() / "live.db").string().c_str());
  live.runStatement("create table own (y integer);");
  file.attachTo(live, "Imported");
  EXPECT_EQ(std::string(live.loadTable("PRAGMA Imported.journal_mode;").fieldText(0)), "delete");
  live.runStatement(
      "begin immediate; insert into own values (1); insert into Imported.t values (3); rollback;");
  EXPECT_EQ(file.runScalar("select count(*) from t;"), 2);
  live.runStatement(
      "begin immediate; insert into own values (1); insert into Imported.t values (4); commit;");
  EXPECT_EQ(file.runScalar("select sum(x) from t;"), 7);
  live.runStatement("detach Imported;");
  ASSERT_TRUE(file.privateCopy().WriteBack());
  file.close();
  CppSQLite3DB written;
  written.openReadOnly(path_.c_str());
  EXPECT_EQ(written.runScalar("select sum(x) from t;"), 7);
}

// A copy of the library loaded and closed again (the export tool checks a
// server root's copy so) leaves nothing behind in SQLite: every later open
// works, in a child process.
TEST_F(PrivateCopyTest, ALibraryCopyLoadedAndClosedLeavesOpensWorking) {
  EXPECT_EXIT(
      {
        const std::string strLibrary = std::string(orvtest::TestBinDir()) + "/libmirelund.so";
        void* pCopy = dlopen(strLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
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
