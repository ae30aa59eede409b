// The file an import names: a live database named so is never opened and
// keeps every lock of the process, imports of one file at once all finish,
// and the imports work whatever copies of the library come and go and
// whatever layer is SQLite's default.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "acadmnst/acadmnst.h"
#include "acpolset/acpolset.h"
#include "built_program.h"
#include "file_locks.h"
#include "open_descriptors.h"
#include "import_file_fixture.h"
#include "msqlpool/msqlpool.h"
#include "polsett/dlp/dlp_admnsett_records.h"
#include "polsett/polsett.h"
#include "test_paths.h"

extern char** environ;

namespace {

using namespace import_file_test;

// --- A live database named as the file to import.

struct LiveImport {
  const char* pszName;
  std::function<bool(const fs::path&, DWORD*)> import;
};

const LiveImport kLiveImports[] = {
    {"policies", [](const fs::path& file, DWORD* pdwError) -> bool {
       std::vector<WORD> vtIds = {3};
       return DBImportPolicies(&vtIds, Wide(file).c_str(), pdwError);
     }},
    {"groups", [](const fs::path& file, DWORD* pdwError) -> bool {
       std::vector<WORD> vtIds;
       return DBImportGroupsAndPolicies(&vtIds, Wide(file).c_str(), 1, 0, pdwError);
     }},
    {"single policy", [](const fs::path& file, DWORD* pdwError) -> bool {
       return DBImportSinglePolicyFromCloud(nullptr, nullptr, Wide(file).c_str(), pdwError);
     }},
    {"users", [](const fs::path& file, DWORD* pdwError) -> bool {
       return DBImportWebConUser(Wide(file).c_str(), pdwError);
     }},
    {"DLP list", [](const fs::path& file, DWORD* pdwError) -> bool {
       return DBDlpAdmnSettImport(DLP_ADMNSETT_TYPE_APP_WHITE_LIST, Wide(file).c_str(), pdwError);
     }},
    {"firewall exceptions", [](const fs::path& file, DWORD* pdwError) -> bool {
       std::vector<FIREWALL_EXCEPTION>* pvtExceptions = nullptr;
       const bool bDone = DBImportFirewallExceptions(2, Wide(file).c_str(), &pvtExceptions, pdwError);
       if (pvtExceptions != nullptr) FreePointerEx(pvtExceptions, 4);
       return bDone;
     }},
    {"policy list", [](const fs::path& file, DWORD* pdwError) -> bool {
       std::vector<ACPOLICY>* pvtPolicies = nullptr;
       const bool bDone = DBReadDBForPolicies(Wide(file).c_str(), &pvtPolicies, pdwError);
       if (pvtPolicies != nullptr) DBFreePolicyVector(pvtPolicies);
       return bDone;
     }},
};

// A writer of this process holds "BEGIN IMMEDIATE" on a live database while
// an import names it, by its path, by a symbolic link and by a hard link:
// the import refuses it with 1, another process is still refused the write
// lock, and the writer's commit leaves the file whole.
TEST_F(ImportFileTest, ALiveDatabaseNamedAsTheFileKeepsItsLocks) {
  BecomeImportingServer();
  for (const char* pszLive : {"rizuvu.db", "hestoril.db"}) {
    const fs::path live = Live(pszLive);
    const fs::path link = folder_.Path() / (std::string("link-") + pszLive);
    ASSERT_EQ(symlink(live.c_str(), link.c_str()), 0);
    // Beside the configuration folder: a hard link stays on its file system.
    const fs::path hard = live.parent_path().parent_path() / (std::string("hard-") + pszLive);
    fs::create_hard_link(live, hard);
    {
      CppSQLite3DB setup;
      setup.open(live.c_str());
      setup.runStatement("create table if not exists held_probe (x integer);");
    }
    for (const LiveImport& c : kLiveImports) {
      for (const fs::path& named : {live, link, hard}) {
        SCOPED_TRACE(std::string(c.pszName) + " of " + named.string());
        CppSQLite3DB writer;
        writer.open(live.c_str());
        writer.runStatement("begin immediate; insert into held_probe values (1);");
        DWORD dwError = 99;
        EXPECT_FALSE(c.import(named, &dwError));
        EXPECT_EQ(dwError, 1u) << NewLog();
        EXPECT_TRUE(orvtest::OtherProcessRefusedWriteLock(live)) << "the import dropped the writer's lock";
        writer.runStatement("insert into held_probe values (2); commit;");
        writer.close();
        EXPECT_EQ(Integrity(live), "ok|\n");
      }
    }
    fs::remove(hard);
  }
}

// --- Descriptors.

// An import, a policy list and a refused import leave no descriptor of the
// process open (the pooled MySQL connections are made by a first import).
TEST_F(ImportFileTest, ImportsLeaveNoDescriptorOpen) {
  const fs::path exported = Export({3, 5});
  BecomeImportingServer();
  const fs::path file = folder_.Path() / "import.db";
  fs::copy_file(exported, file);
  std::vector<WORD> vtIds = {3, 5};
  DWORD dwError = 99;
  ASSERT_TRUE(DBImportPolicies(&vtIds, Wide(file).c_str(), &dwError)) << NewLog();
  const int nBefore = orvtest::OpenDescriptors();
  for (const LiveImport& c : kLiveImports) {
    SCOPED_TRACE(c.pszName);
    for (const fs::path& named : {file, Live("rizuvu.db")}) {
      c.import(named, &dwError);
      EXPECT_EQ(orvtest::OpenDescriptors(), nBefore) << named;
    }
  }
}

// --- One file imported by two threads at once.

TEST_F(ImportFileTest, TwoThreadsImportingOneFileBothFinish) {
  const fs::path file = Export({3, 5});
  BecomeImportingServer();
  const std::set<std::string> temp = TempEntries();
  std::atomic<int> nDone{0};
  std::vector<DWORD> vtErrors(2, 99);
  std::vector<std::thread> threads;
  for (DWORD& dwError : vtErrors)
    threads.emplace_back([&] {
      std::vector<WORD> vtIds = {3, 5};
      if (DBImportPolicies(&vtIds, Wide(file).c_str(), &dwError)) ++nDone;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(nDone.load(), 2) << NewLog();
  EXPECT_EQ(vtErrors, (std::vector<DWORD>{0, 0}));
  EXPECT_EQ(Integrity(file), "ok|\n");
  EXPECT_EQ(Integrity(Live("rizuvu.db")), "ok|\n");
  // The file holds the server's ids of its devices; nothing is left in
  // the temp folder.
  EXPECT_EQ(DeviceV3(file), "43|\n");
  EXPECT_EQ(TempEntries(), temp);
}

// --- Copies of the library, and a default file-system layer of another
// component, in a host program that links no copy of the library (a copy
// linked into the test program would stay loaded and come first).

// How the host program ended, run with the arguments: "exit N" (the step
// that failed, see import_host.cpp) or "signal N".
std::string RunHost(std::vector<std::string> args) {
  const orvtest::BuiltProgram program("mirelund_import_host", std::move(args));
  pid_t child = -1;
  if (posix_spawn(&child, program.Path(), nullptr, nullptr, program.Argv(), environ) != 0)
    return "not started";
  int nStatus = 0;
  if (waitpid(child, &nStatus, 0) != child) return "lost";
  if (WIFSIGNALED(nStatus)) return "signal " + std::to_string(WTERMSIG(nStatus));
  return "exit " + std::to_string(WEXITSTATUS(nStatus));
}

const fs::path kLibrary = fs::path(orvtest::TestBinDir()) / "libmirelund.so";

// A copy of the library loaded beside the first imports once the first is
// unloaded, and while it is (its policy import waits for "rizuvu.db"'s
// write lock as the first copy goes), and reads the file after.
TEST_F(ImportFileTest, ASecondCopyOfTheLibraryImportsOnceTheFirstIsGone) {
  const fs::path file = Export({3, 5});
  BecomeImportingServer();
  const fs::path second = folder_.Path() / "libmirelund-second.so";
  fs::copy_file(kLibrary, second);
  // What a copy allocates as it loads and keeps for the life of the
  // process is lost with it when it is unloaded: not what this test is about.
  const char* pszAsan = std::getenv("ASAN_OPTIONS");
  orvtest::ScopedEnv noLeakCheck("ASAN_OPTIONS",
                                 std::string(pszAsan ? pszAsan : "") + ":detect_leaks=0");
  for (const char* pszWhen : {"copy-gone-before", "copy-gone-mid-import"}) {
    EXPECT_EQ(RunHost({pszWhen, kLibrary, second, file, Live("rizuvu.db")}), "exit 0")
        << pszWhen << "\n" << NewLog();
  }
}

// Another component's layer, made SQLite's default before the library
// loads: an older version of the interface (no system calls to change),
// passing every call to the layer it wraps; it stays the default.
TEST_F(ImportFileTest, ImportsThroughAnotherComponentsDefaultLayer) {
  const fs::path file = Export({3, 5});
  BecomeImportingServer();
  EXPECT_EQ(RunHost({"other-layer", kLibrary, file}), "exit 0") << NewLog();
}

}  // namespace
