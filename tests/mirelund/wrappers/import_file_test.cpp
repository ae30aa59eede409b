// A connection on a file the caller names (CppSQLite3DB::openImportFile):
// SQLite opens the pinned file where it lies, under its own locks, and
// nothing else, also by a path longer than SQLite takes; attached to
// another connection, the file is changed in place inside that
// connection's transactions where its journal can lie beside it, else a
// snapshot of it is; and the waits for another connection's locks.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "deep_path.h"
#include "file_locks.h"
#include "open_descriptors.h"
#include "orv_test_env.h"
#include "outside_writer.h"
#include "path_swap.h"
#include "test_paths.h"
#include "wrappers/CppSQLite3.h"

namespace {

namespace fs = std::filesystem;

std::string FirstText(CppSQLite3DB& db, const char* pszSql) {
  CppSQLite3Table table = db.loadTable(pszSql);
  return table.numRows() > 0 ? table.fieldText(0) : "";
}

class ImportFileTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(path_); }

  static void Make(const fs::path& path) {
    CppSQLite3DB db;
    db.open(path.c_str());
    db.runStatement("create table t (x integer); insert into t values (1), (2);");
  }

  // A file made under a short name and moved to the path, which may be too
  // long for SQLite to make a file there.
  static void MakeAt(const fs::path& path, const fs::path& scratch) {
    Make(scratch);
    fs::rename(scratch, path);
  }

  static plat::PinnedFile Pinned(const fs::path& path) {
    plat::PinnedFile file;
    EXPECT_TRUE(file.Pin(path.string()));
    return file;
  }

  // The code the open threw, 0 when it opened.
  static int OpenCode(CppSQLite3DB& db, plat::PinnedFile file) {
    try {
      db.openImportFile(std::move(file));
      return 0;
    } catch (const CppSQLite3Exception& e) {
      return e.code();
    }
  }

  orvtest::TempFolder folder_{"mirelund_import_file"};
  const fs::path path_ = folder_.Path() / "file.db";
};

// The file is read where it lies, by its full name, and never written
// through the connection; nothing pinned fails as a missing file does.
TEST_F(ImportFileTest, ReadsThePinnedFileWhereItLies) {
  CppSQLite3DB db;
  db.openImportFile(Pinned(path_));
  EXPECT_EQ(db.runScalar("select count(*) from t;"), 2);
  EXPECT_EQ(std::string(db.fileName()), fs::canonical(path_).string());
  EXPECT_THROW(db.runStatement("insert into t values (3);"), CppSQLite3Exception);
  db.close();
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 1);
  EXPECT_EQ(OpenCode(db, plat::PinnedFile()), SQLITE_CANTOPEN);
}

// Another file put over the path after it was pinned is never read: a
// FIFO is opened without waiting for a writer, and refused like any other.
TEST_F(ImportFileTest, AnotherFileAtThePathIsRefusedWithoutWaiting) {
  const fs::path fifo = folder_.Path() / "swap.fifo";
  for (const bool bFifo : {false, true}) {
    SCOPED_TRACE(bFifo ? "a FIFO" : "another database");
    fs::remove(path_);
    Make(path_);
    plat::PinnedFile pinned = Pinned(path_);
    const fs::path other = folder_.Path() / "other.db";
    if (bFifo) {
      ASSERT_TRUE(orvtest::MakeFifo(other));
    } else {
      Make(other);
    }
    fs::rename(other, path_);
    CppSQLite3DB db;
    int nCode = -1;
    EXPECT_TRUE(orvtest::ReturnsWithin(std::chrono::seconds(20),
                                       [&] { nCode = OpenCode(db, std::move(pinned)); }, path_))
        << "the open waits on the FIFO put over the path";
    EXPECT_EQ(nCode, CPPSQLITE_OTHER_FILE);
  }
}

// A file in WAL mode is refused before anything of its WAL is touched:
// its bytes, its WAL's and the lack of a shared-memory file stay as they
// were, and a connection using it goes on.
TEST_F(ImportFileTest, AFileInWalModeIsRefusedUnchanged) {
  struct Case {
    const char* pszName;
    bool bKeepWriter;  // a connection keeps the file open, its commits in the WAL
  };
  for (const Case& c : {Case{"WAL mode, closed", false}, Case{"commits in its WAL", true}}) {
    SCOPED_TRACE(c.pszName);
    fs::remove(path_);
    Make(path_);
    CppSQLite3DB writer;
    writer.open(path_.c_str());
    writer.runStatement("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
    writer.runStatement("insert into t values (3);");
    if (!c.bKeepWriter) writer.close();
    const fs::path wal = path_.string() + "-wal", shm = path_.string() + "-shm";
    const std::string strFile = orvtest::ReadText(path_), strWal = orvtest::ReadText(wal);
    const bool bShm = fs::exists(shm);
    CppSQLite3DB db;
    EXPECT_EQ(OpenCode(db, Pinned(path_)), SQLITE_CANTOPEN);
    EXPECT_EQ(orvtest::ReadText(path_), strFile);
    EXPECT_EQ(orvtest::ReadText(wal), strWal);
    EXPECT_EQ(fs::exists(shm), bShm);
    if (c.bKeepWriter) {
      writer.runStatement("insert into t values (4);");
      EXPECT_EQ(writer.runScalar("select sum(x) from t;"), 10);
    }
  }
}

// Attached to another connection, the file itself is written there inside
// that connection's transactions, rolled back or committed, with a journal
// of its own beside it (both files commit together): the same inode, so a
// link to it and the connection on it see what was committed.
TEST_F(ImportFileTest, AttachedFileIsChangedInPlaceInTheOtherConnectionsTransaction) {
  const fs::path link = folder_.Path() / "link.db";
  fs::create_hard_link(path_, link);
  struct stat before;
  ASSERT_EQ(stat(path_.c_str(), &before), 0);
  CppSQLite3DB file;
  file.openImportFile(Pinned(path_));
  CppSQLite3DB live;
  live.open((folder_.Path() / "live.db").c_str());
  live.runStatement("create table own (y integer);");
  file.attachTo(live, "Imported");
  EXPECT_EQ(FirstText(live, "PRAGMA Imported.journal_mode;"), "delete");
  live.runStatement("begin immediate; insert into own values (1); insert into Imported.t values (3);");
  EXPECT_TRUE(fs::exists(path_.string() + "-journal"));
  live.runStatement("rollback;");
  EXPECT_EQ(file.runScalar("select count(*) from t;"), 2);
  live.runStatement(
      "begin immediate; insert into own values (1); insert into Imported.t values (4); commit;");
  EXPECT_EQ(file.runScalar("select sum(x) from t;"), 7);
  live.runStatement("detach Imported;");
  file.close();
  struct stat after;
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  CppSQLite3DB linked;
  linked.openReadOnly(link.c_str());
  EXPECT_EQ(linked.runScalar("select sum(x) from t;"), 7);
  EXPECT_FALSE(fs::exists(path_.string() + "-journal"));
}

// Each reason a file cannot be changed where it lies, said for it: it is
// read all the same, never attached to be written, and stays as it was.
TEST_F(ImportFileTest, InPlaceChangeSaysWhyNot) {
  const fs::path closed = folder_.Path() / "closed";
  const fs::path mounted = folder_.Path() / "mounted";
  fs::create_directory(closed);
  fs::create_directory(mounted);
  const fs::path scratch = folder_.Path() / "scratch.db";
  const fs::path inClosed = closed / "file.db", inMounted = mounted / "file.db";
  const fs::path longName = folder_.Path() / (std::string(250, 'n') + ".db");
  const fs::path longPath = orvtest::DeepPath(folder_.Path(), 600, "file.db");
  for (const fs::path& path : {inClosed, inMounted, longName, longPath}) MakeAt(path, scratch);
  orvtest::ClosedFolder closing(closed);
  orvtest::ReadOnlyMount mounting(mounted);
  struct Case {
    const char* pszName;
    fs::path path;
    CppSQLite3InPlace eExpected;
    bool bWorks;  // the machine allows the case
  };
  const Case cases[] = {
      {"a plain file", path_, CppSQLite3InPlace::Possible, true},
      {"a folder closed to the process", inClosed, CppSQLite3InPlace::FolderClosed,
       closing.Works()},
      {"a read-only mount", inMounted, CppSQLite3InPlace::FileReadOnly, mounting.Works()},
      {"a name of 254 characters", longName, CppSQLite3InPlace::JournalNameTooLong, true},
      {"a path of 600 bytes", longPath, CppSQLite3InPlace::PathTooLong, true},
  };
  const int nDescriptors = orvtest::OpenDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    if (!c.bWorks) {
      std::printf("%s cannot be made here: case left out\n", c.pszName);
      continue;
    }
    const std::string strBytes = orvtest::ReadText(c.path);
    CppSQLite3DB file;
    file.openImportFile(Pinned(c.path));
    EXPECT_EQ(file.inPlaceChange(), c.eExpected);
    EXPECT_EQ(file.runScalar("select sum(x) from t;"), 3);
    CppSQLite3DB live;
    live.open((folder_.Path() / "live.db").c_str());
    if (c.eExpected != CppSQLite3InPlace::Possible) {
      EXPECT_THROW(file.attachTo(live, "Imported"), CppSQLite3Exception);
      EXPECT_EQ(live.runScalar("select count(*) from pragma_database_list where name='Imported';"),
                0);
    }
    file.close();
    EXPECT_TRUE(orvtest::ReadText(c.path) == strBytes) << "the file changed";
  }
  EXPECT_EQ(orvtest::OpenDescriptors(), nDescriptors);
  // The layer of the short names is registered only while one opens: an
  // unloaded copy of the library leaves none in SQLite.
  for (sqlite3_vfs* pVfs = sqlite3_vfs_find(nullptr); pVfs != nullptr; pVfs = pVfs->pNext)
    EXPECT_EQ(std::string(pVfs->zName).rfind("orv-", 0), std::string::npos) << pVfs->zName;
}

// A snapshot is changed in the other connection's transactions while the
// file stays as it was, byte for byte: a file of another page size than a
// database in memory has too. The connection keeps the file's read lock,
// and reads what was copied, until it closes.
TEST_F(ImportFileTest, ASnapshotIsChangedWhileTheFileStaysAsItWas) {
  fs::remove(path_);
  {
    CppSQLite3DB db;
    db.open(path_.c_str());
    db.runStatement("PRAGMA page_size=1024; create table t (x integer); insert into t values (1), (2);");
  }
  const std::string strBytes = orvtest::ReadText(path_);
  CppSQLite3DB file;
  file.openImportFile(Pinned(path_));
  CppSQLite3DB live;
  live.open((folder_.Path() / "live.db").c_str());
  file.snapshotTo(live, "Imported");
  live.runStatement("begin immediate; insert into Imported.t values (4); commit;");
  EXPECT_EQ(live.runScalar("select sum(x) from Imported.t;"), 7);
  EXPECT_EQ(file.runScalar("select sum(x) from t;"), 3);
  EXPECT_TRUE(orvtest::OtherProcessRefusedLock(path_, 0x40000002)) << "the read lock is not held";
  live.runStatement("detach Imported;");
  file.close();
  EXPECT_FALSE(orvtest::OtherProcessRefusedLock(path_, 0x40000002)) << "the read lock stayed";
  EXPECT_TRUE(orvtest::ReadText(path_) == strBytes) << "the file changed";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 2);
}

// A writer that died inside its transaction left its pages in a file at a
// path longer than SQLite takes, and its hot journal beside it: read by
// its short name, the journal is found and rolled back before anything is
// read.
TEST_F(ImportFileTest, AHotJournalBesideALongPathIsRolledBackFirst) {
  const fs::path scratch = folder_.Path() / "hot.db";
  Make(scratch);
  const pid_t child = fork();
  if (child == 0) {
    sqlite3* pDb = nullptr;
    sqlite3_open(scratch.c_str(), &pDb);
    // More than the cache holds: the uncommitted pages reach the file.
    sqlite3_exec(pDb,
                 "PRAGMA cache_size=2; begin; update t set x = x + 100; create table fill (b); "
                 "insert into fill with recursive n(i) as (select 1 union all select i + 1 from n "
                 "where i < 500) select randomblob(1000) from n;",
                 nullptr, nullptr, nullptr);
    _exit(0);
  }
  int nStatus = 0;
  ASSERT_EQ(waitpid(child, &nStatus, 0), child);
  const fs::path journal = scratch.string() + "-journal";
  ASSERT_TRUE(fs::exists(journal));
  const fs::path longPath = orvtest::DeepPath(folder_.Path(), 1000, "hot.db");
  fs::rename(scratch, longPath);
  fs::rename(journal, longPath.string() + "-journal");
  CppSQLite3DB file;
  file.openImportFile(Pinned(longPath));
  EXPECT_EQ(file.inPlaceChange(), CppSQLite3InPlace::PathTooLong);
  EXPECT_EQ(file.runScalar("select sum(x) from t;"), 3);
  EXPECT_EQ(file.runScalar("select count(*) from sqlite_master where name='fill';"), 0);
  EXPECT_EQ(FirstText(file, "PRAGMA integrity_check;"), "ok");
  file.close();
  EXPECT_FALSE(fs::exists(longPath.string() + "-journal"));
}

// While the connection holds its main file's write lock, its wait for a
// lock on the attached file ends after the brief time, and says so; a wait
// for the main file itself lasts the busy time-out.
TEST_F(ImportFileTest, AWaitForTheAttachedFileIsBriefWhileTheMainFileIsHeld) {
  using Clock = std::chrono::steady_clock;
  const fs::path livePath = folder_.Path() / "live.db";
  CppSQLite3DB file;
  file.openImportFile(Pinned(path_));
  CppSQLite3DB live;
  live.open(livePath.c_str());
  live.runStatement("create table own (y integer);");
  file.attachTo(live, "Imported");
  live.waitBrieflyFor("Imported", 300);
  {
    mirelund_test::OutsideWriteLock writer(livePath.string());
    ASSERT_TRUE(writer.Held());
    std::thread release = writer.ReleaseAfter(std::chrono::milliseconds(1000));
    live.runStatement("begin immediate; insert into own values (1); commit;");
    release.join();
    EXPECT_GE(Clock::now(), writer.ReleasedAt()) << "the wait for the main file was cut short";
  }
  EXPECT_FALSE(live.gaveUpWaiting());
  CppSQLite3DB reader;
  reader.open(path_.c_str());
  reader.runStatement("begin; select count(*) from t;");
  live.runStatement("begin immediate; insert into own values (2); insert into Imported.t values (9);");
  const Clock::time_point start = Clock::now();
  try {
    live.runStatement("commit;");
    ADD_FAILURE() << "committed past the reader";
  } catch (const CppSQLite3Exception& e) {
    EXPECT_EQ(e.code() & 0xff, SQLITE_BUSY);
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20)) << "waited the busy time-out";
  EXPECT_TRUE(live.gaveUpWaiting());
  live.runStatement("rollback;");
  reader.runStatement("commit;");
  EXPECT_EQ(file.runScalar("select sum(x) from t;"), 3);
  EXPECT_EQ(live.runScalar("select count(*) from own;"), 1);
}

// The wait for the file's write lock ends false when another connection
// reads it all the while, and leaves that connection's lock alone; true
// once it has gone.
TEST_F(ImportFileTest, WaitUntilWritableWaitsForOtherConnectionsOnly) {
  CppSQLite3DB file;
  file.openImportFile(Pinned(path_));
  EXPECT_TRUE(file.waitUntilWritable(0));
  {
    CppSQLite3DB reader;
    reader.open(path_.c_str());
    reader.runStatement("begin; select count(*) from t;");
    EXPECT_FALSE(file.waitUntilWritable(300));
    EXPECT_NO_THROW(reader.runStatement("commit;"));
    reader.runStatement("begin; select count(*) from t;");
    std::thread ending([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      reader.runStatement("commit;");
    });
    EXPECT_TRUE(file.waitUntilWritable(20000));
    ending.join();
  }
  EXPECT_THROW(file.runStatement("insert into t values (3);"), CppSQLite3Exception)
      << "the connection writes after the wait";
  EXPECT_EQ(file.runScalar("select sum(x) from t;"), 3);
}

// The attach opens the file again by its path: another file put there
// since the first open is detached again, never written.
TEST_F(ImportFileTest, AttachRefusesAnotherFileAtThePath) {
  CppSQLite3DB file;
  file.openImportFile(Pinned(path_));
  const fs::path other = folder_.Path() / "other.db";
  Make(other);
  fs::rename(other, path_);
  CppSQLite3DB live;
  live.open((folder_.Path() / "live.db").c_str());
  try {
    file.attachTo(live, "Imported");
    ADD_FAILURE() << "attached another file";
  } catch (const CppSQLite3Exception& e) {
    EXPECT_EQ(e.code(), CPPSQLITE_OTHER_FILE);
  }
  EXPECT_EQ(live.runScalar("select count(*) from pragma_database_list where name='Imported';"), 0);
}

// The copy holds what was committed, not what a writer holding the write
// lock has written since; the writer's lock and the locks of the process
// survive the copy and the connection's close.
TEST_F(ImportFileTest, CopyHoldsTheCommittedStateAndLeavesOtherLocksAlone) {
  mirelund_test::OutsideWriteLock writer(path_.string());
  ASSERT_TRUE(writer.Held());
  ASSERT_TRUE(writer.Exec("insert into t values (100);"));
  const fs::path copy = folder_.Path() / "copy.db";
  {
    CppSQLite3DB file;
    file.openImportFile(Pinned(path_));
    file.copyTo(copy.c_str());
  }
  EXPECT_TRUE(orvtest::OtherProcessRefusedWriteLock(path_)) << "the writer's lock was dropped";
  CppSQLite3DB copied;
  copied.openReadOnly(copy.c_str());
  EXPECT_EQ(copied.runScalar("select sum(x) from t;"), 3);
  EXPECT_TRUE(writer.Release());
}

// Under the write lock on a file, the super-journals beside it that no
// journal names any more are removed; one a journal still names (a commit
// yet to be rolled back) stays, and so does every name that is not one of
// the file's super-journals.
TEST_F(ImportFileTest, StaleSuperJournalsAreRemovedUnderTheWriteLock) {
  const std::string strFolder = folder_.Path().string() + "/";
  const std::string strStale = strFolder + "file.db-mjA2BD74980";
  const std::string strNamed = strFolder + "file.db-mj966534959";
  const std::string strJournal = strFolder + "other.db-journal";
  const auto write = [](const std::string& strPath, const std::string& strBytes) {
    std::ofstream(strPath, std::ios::binary) << strBytes;
  };
  using namespace std::string_literals;
  write(strStale, strFolder + "file.db-journal\0"s + strFolder + "gone.db-journal\0"s);
  write(strNamed, strFolder + "file.db-journal\0"s + strJournal + "\0"s);
  write(strJournal, "pages..."s + strNamed + "\0\0\0\0"s);
  for (const char* pszKept : {"file.db-mjXYZ", "file.db-mj12", "other.db-mjA2BD74980"})
    write(strFolder + pszKept, "");
  CppSQLite3DB db;
  db.open(path_.c_str());
  db.runStatement("begin immediate;");
  db.removeStaleSuperJournals();
  db.runStatement("commit;");
  EXPECT_FALSE(fs::exists(strStale));
  for (const std::string& strKept : {strNamed, strJournal, strFolder + "file.db-mjXYZ",
                                     strFolder + "file.db-mj12", strFolder + "other.db-mjA2BD74980"})
    EXPECT_TRUE(fs::exists(strKept)) << strKept;
}

// A copy of the library loaded and closed again (the export tool checks a
// server root's copy so) leaves nothing behind in SQLite: every later open
// works, in a child process.
TEST_F(ImportFileTest, ALibraryCopyLoadedAndClosedLeavesOpensWorking) {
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
