// The file an import names, shared with whoever else uses it: the import
// reads it and changes it where it lies, under the file's own locks, as
// another SQLite program would. Another program's commits are never lost,
// its uncommitted pages never read, the caller's own lock is waited for,
// a file in WAL mode is refused unchanged, the file keeps its inode, owner,
// links and attributes, and nothing of the import goes to the temp folder.
// A file that cannot be changed with its journal beside it (a path longer
// than SQLite takes among them) is imported from a snapshot and left as it
// was; and while the import waits for another program's lock on the file,
// the server's "rizuvu.db" is not held up.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "acpolset/acpolset.h"
#include "busy_timeout_cap.h"
#include "deep_path.h"
#include "file_locks.h"
#include "import_file_fixture.h"
#include "installation_env.h"
#include "msqlpool/msqlpool.h"
#include "outside_writer.h"
#include "sqlite_peer.h"
#include "write_counter.h"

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

BOOL ImportGroups(const fs::path& file, DWORD* pdwError) {
  std::vector<WORD> vtIds;
  return DBImportGroupsAndPolicies(&vtIds, Wide(file).c_str(), 1, 0, pdwError);
}

const Reader kPolicies = {"policies", ImportPolicies};
const Reader kGroups = {"groups", ImportGroups};
const Reader kPolicyList = {"policy list", ReadPolicyList};

// What a call in a child process gave: its result and code.
struct ChildCall {
  BOOL bDone = FALSE;
  DWORD dwError = 99;
};

// The call in a child process, once prepare() has made the child's
// surroundings; nothing when prepare() could not (the machine does not
// allow it).
std::optional<ChildCall> CallInChild(bool (*prepare)(), const Reader& reader,
                                     const fs::path& file) {
  DestroyMySQLConnectionPool();  // no connection shared with the child
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    ChildCall result;
    result.bDone = -1;  // not prepared
    if (prepare()) result.bDone = reader.call(file, &result.dwError) ? TRUE : FALSE;
    _exit(write(pipeFds[1], &result, sizeof(result)) == sizeof(result) ? 0 : 2);
  }
  close(pipeFds[1]);
  ChildCall result;
  const bool bRead = read(pipeFds[0], &result, sizeof(result)) == sizeof(result);
  close(pipeFds[0]);
  int nStatus = 0;
  const bool bEnded = waitpid(child, &nStatus, 0) == child && WIFEXITED(nStatus);
  EXPECT_TRUE(bEnded && WEXITSTATUS(nStatus) == 0 && bRead) << "the child ended with " << nStatus;
  if (result.bDone == -1) return std::nullopt;
  return result;
}

// A child that the modes of files and folders keep out as they keep out a
// user who is not root.
bool AsUserNotRoot() { return orvtest::ObeyFileModes(); }

// A child that sees no /proc (an empty file system mounted over it in a
// mount namespace of its own).
bool WithoutProc() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("orvtest", "/proc", "tmpfs", 0, "size=16k") == 0;
}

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

// Where the file can be changed with its journal beside it, the import
// changes it in place; where it cannot (a journal's name too long for the
// folder, a folder the process cannot write, a read-only mount, a file a
// server that is not root may not write), the import works from a
// snapshot, leaves the file as it was, byte for byte, and the log says
// why. The policy import refuses a file the server may not write, as its
// access check says.
TEST_F(ImportSharingTest, TheFileIsChangedInPlaceOnlyWithItsJournalBesideIt) {
  const fs::path policies = Export({3, 5});
  const fs::path groups = ExportGroups();
  BecomeImportingServer();
  enum Setting { Open, Closed, Mounted, ModesObeyed };
  struct Case {
    const char* pszName;
    Reader reader;
    fs::path exported;
    std::string strFolder;  // under the test's folder
    std::string strName;
    Setting eSetting;
    const char* pszWhy;  // logged when the file is left as it was; null: changed in place
    DWORD dwError;
  };
  const Case cases[] = {
      {"a name of 247 characters", kPolicies, policies, "open", std::string(244, 'n') + ".db",
       Open, nullptr, 0},
      {"a name of 252 characters", kPolicies, policies, "open", std::string(249, 'n') + ".db",
       Open, "its journal's name would be too long", 0},
      {"a folder the process cannot write", kPolicies, policies, "closed", "import.db", Closed,
       "no journal can be made in its folder", 0},
      {"a read-only mount", kGroups, groups, "mounted", "import.db", Mounted,
       "it cannot be written", 0},
      {"a 0444 file in a 0555 folder, a server that is not root", kGroups, groups, "modes",
       "groups.db", ModesObeyed, "it cannot be written", 0},
      {"the policy import of such a file", kPolicies, policies, "modes", "policies.db",
       ModesObeyed, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    const fs::path folder = folder_.Path() / c.strFolder;
    const fs::path file = folder / c.strName;
    fs::create_directories(folder);
    fs::copy_file(c.exported, file);
    const std::string strBytes = orvtest::ReadText(file);
    std::unique_ptr<orvtest::ClosedFolder> closing;
    std::unique_ptr<orvtest::ReadOnlyMount> mounting;
    bool bWorks = true;
    if (c.eSetting == Closed) {
      closing = std::make_unique<orvtest::ClosedFolder>(folder);
      bWorks = closing->Works();
    } else if (c.eSetting == Mounted) {
      mounting = std::make_unique<orvtest::ReadOnlyMount>(folder);
      bWorks = mounting->Works();
    } else if (c.eSetting == ModesObeyed) {
      fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    if (!bWorks) {
      std::printf("%s cannot be made here: case left out\n", c.pszName);
      continue;
    }
    const size_t nLogBefore = NewLog().size();
    DWORD dwError = 99;
    BOOL bDone = FALSE;
    if (c.eSetting == ModesObeyed) {
      const std::optional<ChildCall> call = CallInChild(AsUserNotRoot, c.reader, file);
      ASSERT_TRUE(call) << "the child could not give up root's power over files";
      bDone = call->bDone;
      dwError = call->dwError;
    } else {
      bDone = c.reader.call(file, &dwError);
    }
    const std::string strLog = NewLog().substr(nLogBefore);
    EXPECT_EQ(dwError, c.dwError) << strLog;
    EXPECT_EQ(bDone, c.dwError == 0);
    if (c.dwError != 0) {
      EXPECT_NE(strLog.find("DB file does not exist"), std::string::npos) << strLog;
      EXPECT_TRUE(orvtest::ReadText(file) == strBytes) << "the file changed";
    } else if (c.pszWhy == nullptr) {
      EXPECT_EQ(strLog.find("left as it is"), std::string::npos) << strLog;
      EXPECT_EQ(DeviceV3(file), "43|\n");
    } else {
      EXPECT_NE(strLog.find(std::string("left as it is, ") + c.pszWhy), std::string::npos)
          << strLog;
      EXPECT_TRUE(orvtest::ReadText(file) == strBytes) << "the file changed";
    }
    EXPECT_EQ(Integrity(file), "ok|\n");
  }
}

// A file at a path longer than SQLite's own layer takes (from 505 bytes)
// is read where it lies, under its own locks: the policy list and the
// import work as for a shorter path, the import from a snapshot, which
// leaves the file as it was and says why.
TEST_F(ImportSharingTest, APathLongerThanSQLiteTakesIsReadWhereItLies) {
  ExportedFile();
  for (const size_t nBytes : {500, 510, 1000, 4000}) {
    SCOPED_TRACE(std::to_string(nBytes) + " bytes");
    const fs::path base = folder_.Path() / std::to_string(nBytes);
    fs::create_directory(base);
    const fs::path file = orvtest::DeepPath(base, nBytes, "i.db");
    fs::copy_file(exported_, file);
    const std::string strBytes = orvtest::ReadText(file);
    const bool bInPlace =
        fs::canonical(file).string().size() <= static_cast<size_t>(CppSQLite3DB::longestPathInPlace());
    const size_t nLogBefore = NewLog().size();
    for (const Reader& reader : {kPolicyList, kPolicies}) {
      SCOPED_TRACE(reader.pszName);
      DWORD dwError = 99;
      EXPECT_TRUE(reader.call(file, &dwError)) << NewLog().substr(nLogBefore);
      EXPECT_EQ(dwError, 0u);
    }
    const std::string strLog = NewLog().substr(nLogBefore);
    if (bInPlace) {
      EXPECT_EQ(DeviceV3(file), "43|\n");
    } else {
      EXPECT_TRUE(orvtest::ReadText(file) == strBytes) << "the file changed";
      EXPECT_NE(strLog.find("left as it is, its path is longer than the database engine takes"),
                std::string::npos)
          << strLog;
    }
  }
}

// Where no short name can be made for such a path (no /proc, as in a
// mount namespace that hides it), the policy list and the import refuse
// the file with 1 and a line that names the limit, and change nothing.
TEST_F(ImportSharingTest, APathTooLongWithoutAShortNameIsRefusedWithItsLimit) {
  ExportedFile();
  const fs::path file = orvtest::DeepPath(folder_.Path(), 1000, "i.db");
  fs::copy_file(exported_, file);
  const std::string strBytes = orvtest::ReadText(file), strImported = Imported();
  for (const Reader& reader : {kPolicyList, kPolicies}) {
    SCOPED_TRACE(reader.pszName);
    const size_t nLogBefore = NewLog().size();
    const std::optional<ChildCall> call = CallInChild(WithoutProc, reader, file);
    if (!call) {
      std::printf("/proc cannot be hidden here: case left out\n");
      return;
    }
    EXPECT_FALSE(call->bDone);
    EXPECT_EQ(call->dwError, 1u);
    const std::string strLine = "Import file path is too long for the database engine (" +
                                std::to_string(CppSQLite3DB::longestPathInPlace()) +
                                " bytes at most): " + file.string();
    EXPECT_NE(NewLog().substr(nLogBefore).find(strLine), std::string::npos)
        << NewLog().substr(nLogBefore);
  }
  EXPECT_TRUE(orvtest::ReadText(file) == strBytes) << "the file changed";
  EXPECT_EQ(Imported(), strImported);
}

// --- Another program holding the file while the import waits for it.

// How long the statements of the other user of "rizuvu.db" waited at most
// (mirelund_sqlite_peer live), read from its report; -1 for a report that
// does not read so.
struct LiveWaits {
  long nReadMs = -1;
  long nWriteMs = -1;
};

LiveWaits EndLive(SqlitePeer& server) {
  server.EndInput();
  LiveWaits waits;
  const std::string strLongest = server.ReadLine(), strFailed = server.ReadLine();
  EXPECT_EQ(std::sscanf(strLongest.c_str(), "longest read %ld write %ld", &waits.nReadMs,
                        &waits.nWriteMs),
            2)
      << strLongest;
  EXPECT_EQ(strFailed, "failed 0");
  EXPECT_EQ(server.Wait(), 0);
  std::printf("rizuvu.db's other user waited %ld ms at most to read, %ld ms to write\n",
              waits.nReadMs, waits.nWriteMs);
  return waits;
}

// What the reader holds the file for, and the longest wait for "rizuvu.db"
// it may cause: a wait as long as the reader's would be "rizuvu.db" held
// for it; a shorter one is the import's own commit (with the brief wait of
// a commit that finds the file taken), stretched on a loaded machine.
constexpr milliseconds kReaderHolds{4000};
constexpr long kLongestWaitMs = 2000;

// Another process holds a read transaction on the file (a console showing
// its rows) while a third reads and writes "rizuvu.db" all the while: the
// import waits for the file without holding anything of "rizuvu.db" (no
// read or write of the third waits long while the reader stays), and goes
// on once the reader has gone (then the third's writes wait for the
// import's own, its reads only for the commit); a reader that stays makes
// the import end, once its wait is over, with 1 and a line that names the
// file as in use, changing nothing.
TEST_F(ImportSharingTest, AReaderOfTheFileNeverHoldsUpTheServersDatabase) {
  ExportedFile();
  struct Case {
    const char* pszName;
    bool bReaderStays;
  };
  for (const Case& c : {Case{"the reader stays", true}, Case{"the reader goes after 4 s", false}}) {
    SCOPED_TRACE(c.pszName);
    const fs::path file = FreshCopy(c.bReaderStays ? "stays.db" : "goes.db");
    const std::string strBytes = orvtest::ReadText(file), strImported = Imported();
    SqlitePeer reader({"reads", file.string()});
    SqlitePeer server({"live", Live("rizuvu.db").string()});
    ASSERT_TRUE(reader.Tell("read"));
    ASSERT_EQ(reader.ReadLine(), "reading");
    ASSERT_EQ(server.ReadLine(), "started");
    std::thread ending;
    if (!c.bReaderStays)
      ending = std::thread([&] {
        std::this_thread::sleep_for(kReaderHolds);
        reader.Tell("end");
      });
    DWORD dwError = 99;
    BOOL bDone = FALSE;
    {
      orvtest::ScopedBusyTimeoutCap cap(6000);
      bDone = ImportPolicies(file, &dwError);
    }
    if (ending.joinable()) ending.join();
    const LiveWaits waits = EndLive(server);
    reader.EndInput();
    EXPECT_EQ(reader.Wait(), 0);
    EXPECT_LT(waits.nReadMs, kLongestWaitMs) << "rizuvu.db was held while the import waited";
    if (c.bReaderStays) {
      EXPECT_LT(waits.nWriteMs, kLongestWaitMs) << "rizuvu.db was held while the import waited";
      EXPECT_FALSE(bDone);
      EXPECT_EQ(dwError, 1u);
      EXPECT_NE(NewLog().find("Import file is in use by another program: " + file.string()),
                std::string::npos);
      EXPECT_TRUE(orvtest::ReadText(file) == strBytes) << "the file changed";
      EXPECT_EQ(Imported(), strImported);
    } else {
      EXPECT_TRUE(bDone) << NewLog();
      EXPECT_EQ(dwError, 0u);
      EXPECT_EQ(DeviceV3(file), "43|\n");
    }
  }
}

// Another process begins reading the file after the import waited for it,
// in the midst of the import's writes, and reads on for 4 s: the import's
// commit waits for it only briefly while it holds "rizuvu.db", rolls
// everything back and starts again, waiting for the file with nothing of
// "rizuvu.db" held, and then imports; no read of "rizuvu.db" waits for the
// reader.
TEST_F(ImportSharingTest, AReaderComingMidwayMakesTheImportStartAgain) {
  const fs::path file = ExportedFile();
  SqlitePeer reader({"reads", file.string()});
  SqlitePeer server({"live", Live("rizuvu.db").string()});
  ASSERT_EQ(server.ReadLine(), "started");
  std::thread ending;
  // The import's first write to "rizuvu.db" (its journal): its transaction
  // has begun.
  const std::string strConfig = fs::canonical(Live("rizuvu.db").parent_path()).string();
  orvtest::CallAtWrite(1, [&] {
    reader.Tell("read");
    EXPECT_EQ(reader.ReadLine(), "reading");
    ending = std::thread([&] {
      std::this_thread::sleep_for(kReaderHolds);
      reader.Tell("end");
    });
  }, {strConfig});
  DWORD dwError = 99;
  const BOOL bDone = ImportPolicies(file, &dwError);
  orvtest::DisarmWriteCounter();
  if (ending.joinable()) ending.join();
  const LiveWaits waits = EndLive(server);
  reader.EndInput();
  EXPECT_EQ(reader.ReadLine(), "ended");
  EXPECT_EQ(reader.Wait(), 0);
  EXPECT_TRUE(bDone) << NewLog();
  EXPECT_EQ(dwError, 0u);
  EXPECT_NE(NewLog().find("the import starts again: " + file.string()), std::string::npos);
  EXPECT_EQ(DeviceV3(file), "43|\n");
  EXPECT_EQ(Integrity(file), "ok|\n");
  EXPECT_LT(waits.nReadMs, kLongestWaitMs) << "rizuvu.db was held while the import waited";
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
