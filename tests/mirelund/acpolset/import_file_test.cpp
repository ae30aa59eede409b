// The file an import names is never opened by a connection of the library:
// a live database named so keeps every lock of the process, imports of one
// file at once all finish, and the imports work whatever copies of the
// library come and go and whatever layer is SQLite's default.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "acadmnst/acadmnst.h"
#include "acpolset/acpolset.h"
#include "import_file_fixture.h"
#include "test_paths.h"
#include "msqlpool/msqlpool.h"
#include "polsett/dlp/dlp_admnsett_records.h"
#include "polsett/polsett.h"

namespace {

using namespace import_file_test;

// Whether another process is refused the write lock SQLite takes on the
// file (its "reserved" byte): a child asks the system who holds it.
bool OtherProcessRefusedWriteLock(const fs::path& file) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000001;  // SQLite's reserved byte
    probe.l_len = 1;
    const bool bHeld = fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    _exit(bHeld ? 0 : 1);
  }
  int nStatus = 0;
  return waitpid(child, &nStatus, 0) == child && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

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
// an import names it, by its path and by a link: the import refuses it
// with 1, another process is still refused the write lock, and the
// writer's commit leaves the file whole.
TEST_F(ImportFileTest, ALiveDatabaseNamedAsTheFileKeepsItsLocks) {
  BecomeImportingServer();
  for (const char* pszLive : {"rizuvu.db", "hestoril.db"}) {
    const fs::path live = Live(pszLive);
    const fs::path link = folder_.Path() / (std::string("link-") + pszLive);
    ASSERT_EQ(symlink(live.c_str(), link.c_str()), 0);
    {
      CppSQLite3DB setup;
      setup.open(live.c_str());
      setup.runStatement("create table if not exists held_probe (x integer);");
    }
    for (const LiveImport& c : kLiveImports) {
      for (const fs::path& named : {live, link}) {
        SCOPED_TRACE(std::string(c.pszName) + " of " + named.string());
        CppSQLite3DB writer;
        writer.open(live.c_str());
        writer.runStatement("begin immediate; insert into held_probe values (1);");
        DWORD dwError = 99;
        EXPECT_FALSE(c.import(named, &dwError));
        EXPECT_EQ(dwError, 1u) << NewLog();
        EXPECT_TRUE(OtherProcessRefusedWriteLock(live)) << "the import dropped the writer's lock";
        writer.runStatement("insert into held_probe values (2); commit;");
        writer.close();
        EXPECT_EQ(Integrity(live), "ok|\n");
      }
    }
  }
}

// --- One file imported by two threads at once.

TEST_F(ImportFileTest, TwoThreadsImportingOneFileBothFinish) {
  const fs::path file = Export({3, 5});
  BecomeImportingServer();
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
  // The file holds the server's ids of its devices.
  CppSQLite3DB copy;
  copy.openReadOnly(file.c_str());
  EXPECT_EQ(export_test::Dump(copy, "select DeviceId from DcGlobalDevices where DeviceName = 'v3';"),
            "43|\n");
  EXPECT_EQ(export_test::FilesWithPrefix("impcpy"), 0);
}

// --- Copies of the library, and a default file-system layer of another
// component.

// The call in a child process; its exit code (-1 when it did not exit).
int InChild(const std::function<int()>& call) {
  DestroyMySQLConnectionPool();  // no connection shared with the child
  const pid_t child = fork();
  if (child == 0) _exit(call());
  int nStatus = 0;
  if (waitpid(child, &nStatus, 0) != child || !WIFEXITED(nStatus)) return -1;
  return WEXITSTATUS(nStatus);
}

using ReadPoliciesFn = bool (*)(const WCHAR*, std::vector<ACPOLICY>**, DWORD*);
using FreePoliciesFn = bool (*)(std::vector<ACPOLICY>*);
using ImportPoliciesFn = bool (*)(std::vector<WORD>*, const WCHAR*, DWORD*);

// The policy list of the file through a loaded copy of the library: 0 when
// it reads policies 3 and 5, else a code of its own.
int ReadThrough(void* pLibrary, const fs::path& file) {
  auto pRead = reinterpret_cast<ReadPoliciesFn>(dlsym(pLibrary, "DBReadDBForPolicies"));
  auto pFree = reinterpret_cast<FreePoliciesFn>(dlsym(pLibrary, "DBFreePolicyVector"));
  if (pRead == nullptr || pFree == nullptr) return 10;
  std::vector<ACPOLICY>* pvtPolicies = nullptr;
  DWORD dwError = 99;
  if (!pRead(Wide(file).c_str(), &pvtPolicies, &dwError)) return 20 + static_cast<int>(dwError);
  const bool bBoth = pvtPolicies->size() == 2;
  pFree(pvtPolicies);
  return bBoth ? 0 : 11;
}

void* Load(const fs::path& library) { return dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL); }

// A copy of the library loaded beside the first imports after the first is
// unloaded, and while it is: its policy import waits for "rizuvu.db"'s
// write lock as the first copy goes.
TEST_F(ImportFileTest, ASecondCopyOfTheLibraryImportsOnceTheFirstIsGone) {
  const fs::path file = Export({3, 5});
  BecomeImportingServer();
  const fs::path first = fs::path(orvtest::TestBinDir()) / "libmirelund.so";
  const fs::path second = folder_.Path() / "libmirelund-second.so";
  fs::copy_file(first, second);
  const int nExit = InChild([&] {
    void* pFirst = Load(first);
    void* pSecond = Load(second);
    if (pFirst == nullptr || pSecond == nullptr || pFirst == pSecond) return 2;
    if (ReadThrough(pSecond, file) != 0) return 3;
    auto pImport = reinterpret_cast<ImportPoliciesFn>(dlsym(pSecond, "DBImportPolicies"));
    if (pImport == nullptr) return 4;
    CppSQLite3DB holder;
    holder.open(Live("rizuvu.db").c_str());
    holder.runStatement("begin immediate;");
    DWORD dwError = 99;
    bool bImported = false;
    std::thread importer([&] {
      std::vector<WORD> vtIds = {3, 5};
      bImported = pImport(&vtIds, Wide(file).c_str(), &dwError);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    dlclose(pFirst);
    holder.runStatement("commit;");
    importer.join();
    if (!bImported || dwError != 0) return 5;
    const int nRead = ReadThrough(pSecond, file);
    if (nRead != 0) return nRead;
    dlclose(pSecond);
    return 0;
  });
  EXPECT_EQ(nExit, 0) << NewLog();
}

// Another component's layer, made SQLite's default before the library
// loads: an older version of the interface (no system calls to change),
// passing every call to the layer it wraps.
sqlite3_vfs g_otherLayer;

TEST_F(ImportFileTest, ImportsThroughAnotherComponentsDefaultLayer) {
  const fs::path file = Export({3, 5});
  BecomeImportingServer();
  const int nExit = InChild([&] {
    sqlite3_vfs* pUnix = sqlite3_vfs_find(nullptr);
    if (pUnix == nullptr) return 2;
    g_otherLayer = *pUnix;
    g_otherLayer.iVersion = 2;
    g_otherLayer.zName = "other-component";
    g_otherLayer.xSetSystemCall = nullptr;
    g_otherLayer.xGetSystemCall = nullptr;
    g_otherLayer.xNextSystemCall = nullptr;
    if (sqlite3_vfs_register(&g_otherLayer, 1) != SQLITE_OK) return 3;
    void* pLibrary = Load(fs::path(orvtest::TestBinDir()) / "libmirelund.so");
    if (pLibrary == nullptr) return 4;
    const int nRead = ReadThrough(pLibrary, file);
    if (nRead != 0) return nRead;
    auto pImport = reinterpret_cast<ImportPoliciesFn>(dlsym(pLibrary, "DBImportPolicies"));
    std::vector<WORD> vtIds = {3, 5};
    DWORD dwError = 99;
    if (pImport == nullptr || !pImport(&vtIds, Wide(file).c_str(), &dwError) || dwError != 0)
      return 5;
    return sqlite3_vfs_find(nullptr) == &g_otherLayer ? 0 : 6;
  });
  EXPECT_EQ(nExit, 0) << NewLog();
}

}  // namespace
