// The file an import names, shared with whoever else uses it: the import
// reads it and changes it where it lies, under the file's own locks, as
// another SQLite program would. Another program's commits are never lost,
// its uncommitted pages never read, the caller's own lock is waited for,
// a file in WAL mode is refused unchanged, the file keeps its inode, owner,
// links and attributes, and nothing of the import goes to the temp folder.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acpolset/acpolset.h"
#include "busy_timeout_cap.h"
#include "file_locks.h"
#include "import_file_fixture.h"
#include "installation_env.h"
#include "outside_writer.h"
#include "sqlite_peer.h"

namespace {

using namespace import_file_test;
using std::chrono::milliseconds;

BOOL ImportPolicies(const fs::path& file, DWORD* pdwError) {
  std::vector<WORD> vtIds = {3, 5};
  return DBImportPolicies(&vtIds, Wide(file).c_str(), pdwError);
}

BOOL ReadPolicyList(const fs::path& file, DWORD* pdwError) {
  std::vector<ACPOLICY>* pvtPolicies = nullptr;
  const BOOL bDone = DBReadDBForPolicies(Wide(file).c_str(), &pvtPolicies, pdwError);
  if (pvtPolicies != nullptr) DBFreePolicyVector(pvtPolicies);
  return bDone;
}

// One call that reads the file, with its name.
struct Reader {
  const char* pszName;
  std::function<BOOL(const fs::path&, DWORD*)> call;
};

const Reader kPolicies = {"policies", ImportPolicies};
const Reader kPolicyList = {"policy list", ReadPolicyList};

class ImportSharingTest : public ImportFileTest {
 protected:
  // The exporting server's file of policies 3 and 5, put on the test's own
  // folder (an ordinary disk), and the importing server.
  fs::path ExportedFile(const std::string& strName = "import.db") {
    exported_ = Export({3, 5});
    BecomeImportingServer();
    return FreshCopy(strName);
  }
  // Another copy of the exported file in the test's folder.
  fs::path FreshCopy(const std::string& strName) {
    const fs::path file = folder_.Path() / strName;
    fs::copy_file(exported_, file, fs::copy_options::overwrite_existing);
    return file;
  }
  // What the import writes to "rizuvu.db": its policies and devices.
  std::string Imported() {
    return export_test::Dump(Db(), "select PolicyId from policy order by PolicyId;") +
           export_test::Dump(Db(), "select DeviceName from DcGlobalDevices order by DeviceId;");
  }
  int UncommittedDevices() {
    return Db().runScalar(
        "select count(*) from DcGlobalDevices where DeviceName like '%UNCOMMITTED%';");
  }

  fs::path exported_;
};

// --- Another program writing the file while it is imported.

// Another process commits a row at a time while the file is imported three
// times, the first import held up by a writer of "rizuvu.db" so that
// commits surely land between the file's checks and the import's own
// transaction: every row it was told was committed is in the file, none of
// its writes fails, and the file holds the import's changes too.
TEST_F(ImportSharingTest, AnotherProcessCommittingRowsLosesNone) {
  const fs::path file = ExportedFile();
  SqlitePeer peer({"rows", file.string()});
  ASSERT_TRUE(peer.Started());
  ASSERT_EQ(peer.ReadLine(), "started");
  for (int nImport = 0; nImport < 3; ++nImport) {
    SCOPED_TRACE("import " + std::to_string(nImport));
    std::unique_ptr<mirelund_test::OutsideWriteLock> holder;
    std::thread release;
    if (nImport == 0) {
      holder = std::make_unique<mirelund_test::OutsideWriteLock>(Live("rizuvu.db").string(), 60000);
      ASSERT_TRUE(holder->Held());
      release = holder->ReleaseAfter(milliseconds(1500));
    }
    DWORD dwError = 99;
    EXPECT_TRUE(ImportPolicies(file, &dwError)) << NewLog();
    EXPECT_EQ(dwError, 0u);
    if (release.joinable()) release.join();
  }
  peer.EndInput();
  const std::string strAcked = peer.ReadLine();
  const std::string strLastError = peer.ReadLine();
  EXPECT_EQ(peer.Wait(), 0);
  long nAcked = 0, nFailed = -1;
  ASSERT_EQ(std::sscanf(strAcked.c_str(), "acked %ld failed %ld", &nAcked, &nFailed), 2)
      << strAcked;
  EXPECT_EQ(nFailed, 0) << strLastError;
  CppSQLite3DB db;
  db.openReadOnly(file.c_str());
  EXPECT_EQ(db.runScalar("select count(*) from peer_rows;"), nAcked);
  EXPECT_EQ(db.runScalar("select max(n) from peer_rows;"), nAcked);
  EXPECT_EQ(DeviceV3(file), "43|\n");
  EXPECT_EQ(Integrity(file), "ok|\n");
}

// Another process is inside a transaction whose pages have reached the
// file when the import starts: the import waits for it, imports what was
// committed, and the other process rolls back and writes on.
TEST_F(ImportSharingTest, UncommittedPagesOfAnotherProcessAreNeverImported) {
  const fs::path file = ExportedFile();
  SqlitePeer peer({"uncommitted", file.string(), "1500"});
  ASSERT_EQ(peer.ReadLine(), "held");
  DWORD dwError = 99;
  EXPECT_TRUE(ImportPolicies(file, &dwError)) << NewLog();
  EXPECT_EQ(peer.ReadLine(), "rolled back");
  EXPECT_EQ(peer.ReadLine(), "wrote");
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_EQ(UncommittedDevices(), 0);
  EXPECT_EQ(DeviceV3(file), "43|\n");
  EXPECT_EQ(Integrity(file), "ok|\n");
}

// A writer killed inside its transaction left its pages in the file and
// its hot journal beside it: the journal is rolled back before anything is
// read, so only committed rows are imported, and the file is whole after.
TEST_F(ImportSharingTest, AHotJournalBesideTheFileIsRolledBackFirst) {
  const fs::path file = ExportedFile();
  SqlitePeer peer({"dies", file.string()});
  ASSERT_EQ(peer.ReadLine(), "held");
  EXPECT_EQ(peer.Wait(), 0);
  ASSERT_TRUE(fs::exists(file.string() + "-journal"));
  DWORD dwError = 99;
  EXPECT_TRUE(ImportPolicies(file, &dwError)) << NewLog();
  EXPECT_EQ(UncommittedDevices(), 0);
  EXPECT_EQ(DeviceV3(file), "43|\n");
  EXPECT_EQ(Integrity(file), "ok|\n");
  EXPECT_FALSE(fs::exists(file.string() + "-journal"));
}

// The caller's own connection, in this process, holds the file's write
// lock: the import waits for it within its busy wait. Released meanwhile,
// the import goes on after the caller's commit; held for good, the import
// is refused with 1 and changes nothing, and the caller's commit stays.
TEST_F(ImportSharingTest, TheCallersOwnWriteLockIsWaitedFor) {
  const fs::path file = ExportedFile();
  {
    mirelund_test::OutsideWriteLock caller(file.string());
    ASSERT_TRUE(caller.Held());
    ASSERT_TRUE(caller.Exec("create table caller_rows (x integer); insert into caller_rows values (1);"));
    std::thread release = caller.ReleaseAfter(milliseconds(1000));
    DWORD dwError = 99;
    EXPECT_TRUE(ImportPolicies(file, &dwError)) << NewLog();
    release.join();
  }
  EXPECT_EQ(DeviceV3(file), "43|\n");
  const std::string strImported = Imported();
  const fs::path held = FreshCopy("held.db");
  {
    orvtest::ScopedBusyTimeoutCap cap(1500);
    mirelund_test::OutsideWriteLock caller(held.string());
    ASSERT_TRUE(caller.Held());
    ASSERT_TRUE(caller.Exec("create table caller_rows (x integer); insert into caller_rows values (2);"));
    DWORD dwError = 99;
    EXPECT_FALSE(ImportPolicies(held, &dwError));
    EXPECT_EQ(dwError, 1u) << NewLog();
    EXPECT_TRUE(caller.Release());
  }
  EXPECT_EQ(Imported(), strImported);
  EXPECT_EQ(DeviceV3(held), "3|\n");
  for (const fs::path& path : {file, held}) {
    CppSQLite3DB db;
    db.openReadOnly(path.c_str());
    EXPECT_EQ(db.runScalar("select count(*) from caller_rows;"), 1) << path;
  }
}

// After the policy list of a file, the locks the caller's own connection
// holds on it are still its own: another process is still refused them.
TEST_F(ImportSharingTest, ThePolicyListKeepsTheCallersLocks) {
  const fs::path file = ExportedFile();
  struct Case {
    const char* pszName;
    const char* pszTake;  // run on the caller's connection
    off_t nByte;          // a byte of SQLite's lock that another process must be refused
  };
  const Case cases[] = {
      {"write lock", "begin immediate;", 0x40000001},
      {"read lock", "begin; select count(*) from policy;", 0x40000002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    CppSQLite3DB caller;
    caller.open(file.c_str());
    caller.runStatement(c.pszTake);
    DWORD dwError = 99;
    EXPECT_TRUE(ReadPolicyList(file, &dwError)) << NewLog();
    EXPECT_TRUE(orvtest::OtherProcessRefusedLock(file, c.nByte)) << "the caller's lock was dropped";
    caller.runStatement("commit;");
  }
}

// The import rewrites the file through its attachment while it reads the
// file through a connection of its own: pages of the rewrite that outgrow
// the attachment's cache must not be spilled into the file, whose write
// lock would then keep the import's own reads out until the wait ends. A
// file that asks for a small cache shows it without a large file.
TEST_F(ImportSharingTest, ARewriteLargerThanTheCacheStaysOutOfTheFileUntilTheCommit) {
  const fs::path file = ExportedFile();
  {
    CppSQLite3DB db;
    db.open(file.c_str());
    db.runStatement("PRAGMA default_cache_size=10;");
  }
  orvtest::ScopedBusyTimeoutCap cap(3000);
  DWORD dwError = 99;
  EXPECT_TRUE(ImportPolicies(file, &dwError)) << NewLog();
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(DeviceV3(file), "43|\n");
  EXPECT_EQ(Integrity(file), "ok|\n");
}

// --- A file in WAL mode.

// A file in WAL mode, with commits still in its WAL (kept there by a
// connection of this process, or used by another process), is refused by
// the import and by the policy list with 4: the file, its WAL, "rizuvu.db"
// and the temp folder stay as they were, and the other user writes on.
TEST_F(ImportSharingTest, AFileInWalModeIsRefusedUnchanged) {
  ExportedFile();
  for (const bool bOtherProcess : {false, true}) {
    SCOPED_TRACE(bOtherProcess ? "used by another process" : "commits in its WAL");
    const fs::path file = FreshCopy(bOtherProcess ? "other.db" : "own.db");
    std::unique_ptr<SqlitePeer> peer;
    CppSQLite3DB own;
    if (bOtherProcess) {
      peer = std::make_unique<SqlitePeer>(std::vector<std::string>{"wal", file.string()});
      ASSERT_EQ(peer->ReadLine(), "ready");
    } else {
      own.open(file.c_str());
      own.runStatement("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
      own.runStatement("create table own_rows (n integer); insert into own_rows values (1);");
    }
    const fs::path wal = file.string() + "-wal";
    const std::string strFile = orvtest::ReadText(file), strWal = orvtest::ReadText(wal);
    ASSERT_FALSE(strWal.empty());
    const std::string strImported = Imported();
    const std::set<std::string> temp = TempEntries();
    for (const Reader& reader : {kPolicies, kPolicyList}) {
      SCOPED_TRACE(reader.pszName);
      DWORD dwError = 99;
      EXPECT_FALSE(reader.call(file, &dwError));
      EXPECT_EQ(dwError, 4u) << NewLog();
    }
    EXPECT_EQ(orvtest::ReadText(file), strFile);
    EXPECT_EQ(orvtest::ReadText(wal), strWal);
    EXPECT_EQ(Imported(), strImported);
    EXPECT_EQ(TempEntries(), temp);
    if (bOtherProcess) {
      peer->EndInput();
      EXPECT_EQ(peer->ReadLine(), "wrote");
      EXPECT_EQ(peer->Wait(), 0);
    } else {
      EXPECT_NO_THROW(own.runStatement("insert into own_rows values (2);"));
    }
  }
}

// --- The caller's file, changed in place.

// A POSIX ACL as the system keeps it (version 2): the owner, a named user
// and the group may read and write, others read.
std::string AccessControlList() {
  struct Entry {
    uint16_t nTag, nPerm;
    uint32_t nId;
  };
  const uint32_t kNoId = 0xffffffffu;
  const Entry entries[] = {
      {0x01, 6, kNoId}, {0x02, 6, 65534}, {0x04, 6, kNoId}, {0x10, 6, kNoId}, {0x20, 4, kNoId}};
  const uint32_t nVersion = 2;
  std::string strAcl(reinterpret_cast<const char*>(&nVersion), sizeof(nVersion));
  strAcl.append(reinterpret_cast<const char*>(entries), sizeof(entries));
  return strAcl;
}

std::string Attribute(const fs::path& file, const char* pszName) {
  char buffer[256] = {};
  const ssize_t n = getxattr(file.c_str(), pszName, buffer, sizeof(buffer));
  return n < 0 ? std::string("<none>") : std::string(buffer, static_cast<size_t>(n));
}

// Every import that rewrites ids in the file changes that very file: the
// same inode, owner, mode, attributes and ACL, so a hard link and a
// descriptor the caller holds see the change.
TEST_F(ImportSharingTest, TheFileIsChangedInPlace) {
  const fs::path policies = Export({3, 5});
  const fs::path single = Export({3});
  const fs::path groups = ExportGroups();
  BecomeImportingServer();
  struct Case {
    const char* pszName;
    fs::path exported;
    std::function<BOOL(const fs::path&, DWORD*)> import;
  };
  const Case cases[] = {
      {"policies", policies, ImportPolicies},
      {"groups", groups,
       [](const fs::path& file, DWORD* pdwError) {
         std::vector<WORD> vtIds;
         return DBImportGroupsAndPolicies(&vtIds, Wide(file).c_str(), 1, 0, pdwError);
       }},
      {"single policy", single,
       [](const fs::path& file, DWORD* pdwError) {
         return DBImportSinglePolicyFromCloud(nullptr, nullptr, Wide(file).c_str(), pdwError);
       }},
  };
  const bool bRoot = geteuid() == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    const fs::path file = folder_.Path() / (std::string(c.pszName) + ".db");
    const fs::path link = folder_.Path() / (std::string(c.pszName) + "-link.db");
    fs::copy_file(c.exported, file);
    fs::create_hard_link(file, link);
    ASSERT_EQ(setxattr(file.c_str(), "user.orv", "kept", 4, 0), 0);
    const std::string strAcl = AccessControlList();
    const bool bAcl =
        setxattr(file.c_str(), "system.posix_acl_access", strAcl.data(), strAcl.size(), 0) == 0;
    if (bRoot) {
      ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);  // another user's file
      ASSERT_EQ(chmod(file.c_str(), 0664), 0);
    }
    struct stat before;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const std::string strAclBefore = Attribute(file, "system.posix_acl_access");
    const int fdHeld = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fdHeld, 0);
    DWORD dwError = 99;
    EXPECT_TRUE(c.import(file, &dwError)) << NewLog();
    EXPECT_EQ(dwError, 0u);
    struct stat after, held;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    ASSERT_EQ(fstat(fdHeld, &held), 0);
    close(fdHeld);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(held.st_ino, after.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(Attribute(file, "user.orv"), "kept");
    if (bAcl) {
      EXPECT_EQ(Attribute(file, "system.posix_acl_access"), strAclBefore);
    }
    EXPECT_EQ(DeviceV3(file), "43|\n");
    EXPECT_EQ(AllRows(link), AllRows(file));
  }
  if (!bRoot) std::printf("not root: another user's file left out\n");
}

// The file is changed wherever the file itself can be written: in a folder
// the process cannot write, and under a name of 247 characters, whose
// journal's name still fits beside it, or of 252, whose does not (the
// journal is then kept in memory, which the log says).
TEST_F(ImportSharingTest, TheFileIsChangedWhereverItCanBeWritten) {
  ExportedFile();
  const fs::path closed = folder_.Path() / "closed";
  fs::create_directory(closed);
  struct Case {
    const char* pszName;
    fs::path file;
    bool bJournalBeside;  // else kept in memory, with a warning
  };
  const Case cases[] = {
      {"a folder the process cannot write", closed / "import.db", false},
      {"a name of 247 characters", folder_.Path() / (std::string(244, 'n') + ".db"), true},
      {"a name of 252 characters", folder_.Path() / (std::string(249, 'n') + ".db"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    fs::copy_file(exported_, c.file);
    struct stat before;
    ASSERT_EQ(stat(c.file.c_str(), &before), 0);
    std::unique_ptr<orvtest::ClosedFolder> closing;
    if (c.file.parent_path() == closed) {
      closing = std::make_unique<orvtest::ClosedFolder>(closed);
      if (!closing->Works()) {
        std::printf("the folder cannot be closed to this process: case left out\n");
        continue;
      }
    }
    DWORD dwError = 99;
    const size_t nLogBefore = NewLog().size();
    EXPECT_TRUE(ImportPolicies(c.file, &dwError));
    const std::string strLog = NewLog().substr(nLogBefore);
    EXPECT_EQ(strLog.find("changed without a journal beside it") == std::string::npos,
              c.bJournalBeside)
        << strLog;
    EXPECT_EQ(DeviceV3(c.file), "43|\n");
    struct stat after;
    ASSERT_EQ(stat(c.file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
}

// --- The server's temp folder.

// The server's temp folder in a state where nothing can be made in it.
class SpoiledTempFolder {
 public:
  enum Kind { Missing, Closed, Full };

  explicit SpoiledTempFolder(Kind eKind)
      : folder_(mirelund_test::ServerEnvironment::Root() / "temp"), eKind_(eKind) {
    if (eKind == Missing) {
      fs::rename(folder_, aside_);
      bWorks_ = true;
    } else if (eKind == Closed) {
      closing_ = std::make_unique<orvtest::ClosedFolder>(folder_);
      bWorks_ = closing_->Works();
    } else {
      bWorks_ = mount("orvtest", folder_.c_str(), "tmpfs", 0, "size=64k") == 0;
      if (bWorks_) Fill();
    }
  }
  ~SpoiledTempFolder() {
    if (eKind_ == Missing) fs::rename(aside_, folder_);
    if (eKind_ == Full && bWorks_) umount2(folder_.c_str(), MNT_DETACH);
  }
  SpoiledTempFolder(const SpoiledTempFolder&) = delete;
  SpoiledTempFolder& operator=(const SpoiledTempFolder&) = delete;

  bool Works() const { return bWorks_; }

 private:
  // Every block taken.
  void Fill() {
    std::ofstream out(folder_ / "filler", std::ios::binary);
    const std::string strBlock(4096, 'x');
    for (int i = 0; i < 64 && out; ++i) out.write(strBlock.data(), strBlock.size());
  }

  fs::path folder_;
  fs::path aside_ = folder_.string() + ".aside";
  Kind eKind_;
  bool bWorks_ = false;
  std::unique_ptr<orvtest::ClosedFolder> closing_;
};

// Reading an import file needs nothing of the temp folder: with the folder
// missing, closed to the process or full, the import and the policy list
// work, and leave the folder as it was.
TEST_F(ImportSharingTest, ImportsNeedNothingOfTheTempFolder) {
  ExportedFile();
  struct Case {
    const char* pszName;
    SpoiledTempFolder::Kind eKind;
  };
  const Case cases[] = {{"missing", SpoiledTempFolder::Missing},
                        {"closed to the process", SpoiledTempFolder::Closed},
                        {"full", SpoiledTempFolder::Full}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    const fs::path file = FreshCopy(std::string("temp-") + std::to_string(c.eKind) + ".db");
    SpoiledTempFolder spoiled(c.eKind);
    if (!spoiled.Works()) {
      std::printf("the temp folder cannot be made %s here: case left out\n", c.pszName);
      continue;
    }
    const std::set<std::string> temp = TempEntries();
    for (const Reader& reader : {kPolicyList, kPolicies}) {
      SCOPED_TRACE(reader.pszName);
      DWORD dwError = 99;
      EXPECT_TRUE(reader.call(file, &dwError)) << NewLog();
      EXPECT_EQ(dwError, 0u);
    }
    EXPECT_EQ(DeviceV3(file), "43|\n");
    EXPECT_EQ(TempEntries(), temp);
  }
}

}  // namespace
