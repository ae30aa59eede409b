// A process killed at any write of a policy import leaves the caller's
// file as it was or as committed, whole, and "rizuvu.db" whole; a file
// that cannot be changed with its journal beside it exactly as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "acpolset/acpolset.h"
#include "file_locks.h"
#include "import_file_fixture.h"
#include "installation_env.h"
#include "msqlpool/msqlpool.h"
#include "write_counter.h"

namespace {

using namespace import_file_test;

// The rows of "rizuvu.db" put back as they were (a backup of a saved copy,
// which SQLite writes under its own locks and journal).
void Restore(const fs::path& saved, const fs::path& live) {
  sqlite3* pFrom = nullptr;
  sqlite3* pTo = nullptr;
  ASSERT_EQ(sqlite3_open(saved.c_str(), &pFrom), SQLITE_OK);
  ASSERT_EQ(sqlite3_open(live.c_str(), &pTo), SQLITE_OK);
  sqlite3_busy_timeout(pTo, 10000);
  sqlite3_backup* pBackup = sqlite3_backup_init(pTo, "main", pFrom, "main");
  ASSERT_NE(pBackup, nullptr);
  EXPECT_EQ(sqlite3_backup_step(pBackup, -1), SQLITE_DONE);
  sqlite3_backup_finish(pBackup);
  sqlite3_close(pTo);
  sqlite3_close(pFrom);
}

constexpr int kKilled = 77;
constexpr int kFinished = 78;

// Where an import writes (and removes its journals): the caller's folder
// (the file and its journal), the server's temp folder (nothing, for a
// file of this version) and configuration folder ("rizuvu.db", its journal
// and the super-journal that commits both files together).
std::vector<std::string> ImportFolders(const fs::path& file) {
  const fs::path root = mirelund_test::ServerEnvironment::Root();
  std::vector<std::string> vtFolders;
  for (const fs::path& folder : {file.parent_path(), root / "temp", root / "config"})
    vtFolders.push_back(fs::canonical(folder).string());
  return vtFolders;
}

// The policy import of the file in a child process, which dies at its
// K-th write to a file of the import's folders (0: never); the child's
// exit code, and in *pnWrites the writes counted by a child that finished.
int ImportInChild(const fs::path& file, long nKillAt, long* pnWrites = nullptr) {
  const std::vector<std::string> vtFolders = ImportFolders(file);
  DestroyMySQLConnectionPool();  // no connection shared with the child
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    orvtest::ArmWriteCounter(nKillAt, kKilled, vtFolders);
    std::vector<WORD> vtIds = {3, 5};
    DWORD dwError = 99;
    const bool bDone = DBImportPolicies(&vtIds, Wide(file).c_str(), &dwError);
    const long nWrites = orvtest::DisarmWriteCounter();
    if (write(pipeFds[1], &nWrites, sizeof(nWrites)) != sizeof(nWrites)) _exit(2);
    _exit(bDone && dwError == 0 ? kFinished : 3);
  }
  close(pipeFds[1]);
  long nWrites = 0;
  const bool bRead = read(pipeFds[0], &nWrites, sizeof(nWrites)) == sizeof(nWrites);
  close(pipeFds[0]);
  int nStatus = 0;
  if (waitpid(child, &nStatus, 0) != child || !WIFEXITED(nStatus)) return -1;
  if (pnWrites != nullptr && bRead) *pnWrites = nWrites;
  return WEXITSTATUS(nStatus);
}

// Whether the import committed to "rizuvu.db" (the server had 3 policies).
bool Committed(const fs::path& live) {
  CppSQLite3DB db;
  db.openReadOnly(live.c_str());
  return db.runScalar("select count(*) from policy;") > 3;
}

// The writes to kill at: spread over all of them, and each of the last
// few, where the import commits both files; every one of them when
// ORV_TEST_KILL_AT_EVERY_WRITE is set (minutes under the sanitizers, so
// not in the suite's run).
std::vector<long> KillPoints(long nWrites) {
  constexpr long kSpread = 10, kLast = 6;
  std::vector<long> vtPoints;
  if (std::getenv("ORV_TEST_KILL_AT_EVERY_WRITE") != nullptr) {
    for (long nAt = 1; nAt <= nWrites; ++nAt) vtPoints.push_back(nAt);
    return vtPoints;
  }
  const long nStride = (nWrites + kSpread - 1) / kSpread;
  for (long nAt = 1; nAt <= nWrites - kLast; nAt += nStride) vtPoints.push_back(nAt);
  for (long nAt = std::max(1L, nWrites - kLast + 1); nAt <= nWrites; ++nAt) vtPoints.push_back(nAt);
  return vtPoints;
}

// The names in a folder, but for the journal SQLite may leave beside a
// database of it once nothing in the journal is to be rolled back (a
// journal that was never made hot): the next transaction there uses it.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder))
    entries.insert(entry.path().filename().string());
  constexpr char kJournal[] = "-journal";
  for (auto it = entries.begin(); it != entries.end();) {
    const std::string& strName = *it;
    const size_t nBase = strName.size() - std::min(strName.size(), sizeof(kJournal) - 1);
    const bool bJournal = strName.compare(nBase, std::string::npos, kJournal) == 0 &&
                          entries.count(strName.substr(0, nBase)) != 0;
    it = bJournal ? entries.erase(it) : std::next(it);
  }
  return entries;
}

// Where the caller's file lies.
struct Place {
  const char* pszName;
  const char* pszFolder;  // in the test's folder ("" for the folder itself)
  size_t cchName;         // of the file's name, ".db" included
  bool bClosed;           // the folder closed to the process while it imports
  bool bInPlace;          // the import changes the file where it lies
};

std::ostream& operator<<(std::ostream& out, const Place& place) { return out << place.pszName; }

const Place kPlaces[] = {
    {"its journal beside it", "", 9, false, true},
    {"a name of 248 characters", "", 248, false, false},
    {"an immutable folder", "closed", 9, true, false},
};

class ImportCrashTest : public ImportFileTest, public ::testing::WithParamInterface<Place> {
 protected:
  // The file's place made, and a fresh copy of the exported file put there
  // (the folder opened for it, closed again after when the place asks).
  void PutCopy(const fs::path& exported, const fs::path& file) {
    closing_.reset();
    fs::create_directories(file.parent_path());
    fs::copy_file(exported, file, fs::copy_options::overwrite_existing);
    if (GetParam().bClosed) closing_ = std::make_unique<orvtest::ClosedFolder>(file.parent_path());
  }
  fs::path FileOf() const {
    const Place& place = GetParam();
    const std::string strName = std::string(place.cchName - 3, 'n') + ".db";
    return folder_.Path() / place.pszFolder / strName;
  }

  std::unique_ptr<orvtest::ClosedFolder> closing_;
};

// Killed at any write, the import leaves the caller's file exactly as it
// was or exactly as an import that finished leaves it, as "rizuvu.db" was
// left (both commit as one), and both files whole; a file it cannot change
// with its journal beside it exactly as it was at every point. Once SQLite
// has opened both files again (and rolled back what was hot) and the next
// import has run, nothing of the import is left in any folder (a kill
// after the commit's last write, at the removal of the journals, leaves
// the file as committed).
TEST_P(ImportCrashTest, AKillAtAnyWriteLeavesTheFileAsItWasOrAsCommitted) {
  const Place& place = GetParam();
  const fs::path exported = Export({3, 5});
  BecomeImportingServer();
  const fs::path live = Live("rizuvu.db");
  const fs::path saved = folder_.Path() / "saved.db";
  Restore(live, saved);
  const fs::path file = FileOf();
  const std::string strBefore = AllRows(exported), strBytes = orvtest::ReadText(exported);

  PutCopy(exported, file);
  if (closing_ && !closing_->Works())
    GTEST_SKIP() << "the folder cannot be made immutable here";
  long nWrites = 0;
  ASSERT_EQ(ImportInChild(file, 0, &nWrites), kFinished) << NewLog();
  const std::string strAfter = AllRows(file);
  if (place.bInPlace) {
    ASSERT_NE(strAfter, strBefore) << "the import did not rewrite the file's ids";
  } else {
    EXPECT_TRUE(orvtest::ReadText(file) == strBytes) << "the file changed";
  }
  ASSERT_GT(nWrites, 0);
  Restore(saved, live);

  const fs::path config = live.parent_path();
  const std::set<std::string> own = Entries(file.parent_path()), temp = TempEntries(),
                              configured = Entries(config);
  int nAsBefore = 0, nCommitted = 0;
  for (long nKillAt : KillPoints(nWrites)) {
    SCOPED_TRACE("killed at write " + std::to_string(nKillAt) + " of " + std::to_string(nWrites));
    PutCopy(exported, file);
    const int nExit = ImportInChild(file, nKillAt);
    EXPECT_TRUE(nExit == kKilled || nExit == kFinished) << nExit;
    if (!place.bInPlace) {
      EXPECT_TRUE(orvtest::ReadText(file) == strBytes) << "the file changed";
    }
    EXPECT_EQ(Integrity(file), "ok|\n");
    EXPECT_EQ(Integrity(live), "ok|\n");
    const bool bCommitted = Committed(live);
    const std::string strNow = AllRows(file);
    // The file changes with the import's commit, and only with it.
    EXPECT_TRUE(strNow == (bCommitted ? strAfter : strBefore))
        << "the file is "
        << (strNow == strBefore ? "as before" : strNow == strAfter ? "as committed" : "neither")
        << ", rizuvu.db " << (bCommitted ? "committed" : "as before");
    nAsBefore += strNow == strBefore;
    nCommitted += bCommitted;
    EXPECT_EQ(Entries(file.parent_path()), own);
    EXPECT_EQ(TempEntries(), temp);
    Restore(saved, live);
  }
  // A kill as the commit began may leave its super-journal, which the next
  // import removes.
  PutCopy(exported, file);
  EXPECT_EQ(ImportInChild(file, 0), kFinished) << NewLog();
  EXPECT_EQ(Entries(config), configured);
  closing_.reset();
  std::printf("%ld writes: the file as before %d times, the import committed %d times\n", nWrites,
              nAsBefore, nCommitted);
  EXPECT_GT(nAsBefore, 0);
  // "rizuvu.db" alone commits at its last write, the removal of its
  // journal, past which no kill comes; both files commit before that.
  if (place.bInPlace) {
    EXPECT_GT(nCommitted, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Places, ImportCrashTest, ::testing::ValuesIn(kPlaces));

}  // namespace
