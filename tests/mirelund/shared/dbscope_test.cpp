// The read scope of a SQLite connection: one transaction over its reads,
// other threads' statements on the connection kept out until it ends, and
// a reader's write made outside its read transaction.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "orv_test_env.h"
#include "outside_writer.h"
#include "shared/dbscope.h"

namespace {

class ReadScope : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.open(path_.c_str());
    db_.runStatement("create table t (Id integer primary key, Name varchar);"
                     "insert into t values (1, 'one');");
  }
  void TearDown() override { db_.close(); }

  orvtest::TempFolder folder_{"mirelund_dbscope"};
  const std::string path_ = (folder_.Path() / "scope.db").string();
  CppSQLite3DB db_;
};

TEST_F(ReadScope, SpansItsReadsWithOneTransactionAndEndsIt) {
  {
    dbscope::CSqliteReadScope scope(&db_);
    EXPECT_TRUE(db_.inTransaction());
    EXPECT_EQ(db_.runScalar("select count(*) from t;"), 1);
    EXPECT_EQ(db_.loadTable("select Name from t;").numRows(), 1);
  }
  EXPECT_FALSE(db_.inTransaction());
}

// A connection in its owner's transaction keeps it: the scope neither
// begins nor ends one, and the owner's change stays its own to commit.
TEST_F(ReadScope, LeavesTheCallersTransactionAlone) {
  dbscope::CSqliteTransaction transaction(&db_);
  db_.runStatement("insert into t values (2, 'two');");
  {
    dbscope::CSqliteReadScope scope(&db_);
    EXPECT_EQ(db_.runScalar("select count(*) from t;"), 2);
  }
  EXPECT_TRUE(db_.inTransaction());
  transaction.Commit();
  EXPECT_EQ(db_.runScalar("select count(*) from t;"), 2);
}

TEST(ReadScopeClosed, ReadsOnAClosedConnectionStillThrowAsBefore) {
  CppSQLite3DB db;
  dbscope::CSqliteReadScope scope(&db);
  EXPECT_FALSE(db.inTransaction());
  EXPECT_THROW(db.runScalar("select 1;"), CppSQLite3Exception);
}

// Another thread's write on the connection waits for the scope's end, so
// it neither lands in the read transaction nor fails inside it.
TEST_F(ReadScope, AnotherThreadsWriteWaitsForTheEnd) {
  std::atomic<bool> bWritten{false};
  std::thread writer;
  {
    dbscope::CSqliteReadScope scope(&db_);
    writer = std::thread([&] {
      db_.runStatement("insert into t values (3, 'three');");
      bWritten = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(bWritten);
    EXPECT_EQ(db_.runScalar("select count(*) from t;"), 1);
  }
  writer.join();
  EXPECT_TRUE(bWritten);
  EXPECT_FALSE(db_.inTransaction());
  CppSQLite3DB other;
  other.open(path_.c_str());
  EXPECT_EQ(other.runScalar("select count(*) from t;"), 2);
}

// A reader's write in the scope (a missing table made) waits for another
// connection's write lock instead of failing at once, lands on its own,
// and the reads after it go on in a read transaction.
TEST_F(ReadScope, AReadersWriteWaitsForAnotherWritersLock) {
  mirelund_test::OutsideWriteLock other(path_);
  ASSERT_TRUE(other.Held());
  std::thread release = other.ReleaseAfter(std::chrono::milliseconds(500));
  {
    dbscope::CSqliteReadScope scope(&db_);
    EXPECT_EQ(db_.runScalar("select count(*) from t;"), 1);
    {
      dbscope::CSqliteReaderWrite write(&db_);
      db_.runStatement("create table Made (x integer);");
      write.Commit();
    }
    EXPECT_TRUE(db_.inTransaction());
    EXPECT_TRUE(db_.hasTable("Made"));
  }
  release.join();
  EXPECT_FALSE(db_.inTransaction());
  CppSQLite3DB reader;
  reader.open(path_.c_str());
  EXPECT_TRUE(reader.hasTable("Made"));
}

// Inside a writer's transaction the write is the writer's: it goes when
// the writer rolls back.
TEST_F(ReadScope, AReadersWriteInAWritersTransactionIsTheWriters) {
  {
    dbscope::CSqliteTransaction transaction(&db_);
    dbscope::CSqliteReadScope scope(&db_);
    dbscope::CSqliteReaderWrite write(&db_);
    db_.runStatement("create table Made (x integer);");
    write.Commit();
    EXPECT_TRUE(db_.inTransaction());
  }
  EXPECT_FALSE(db_.hasTable("Made"));
}

}  // namespace
